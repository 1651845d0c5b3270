#pragma once

// What a store was built from, to tell later whether the file at its path
// is still that file: the file's stamp (device, inode, size, times) when it
// was read, how many of its bytes the store describes, and copies of its
// first and last lander packets (of an OSK file, its first and last bytes
// read).  A log that restarts, a file replaced by another or rewritten in
// place is then known for what it is instead of being read on as if it
// were the same.

#include <cstdint>
#include <string>

#include "core/telemetry/packet_store.h"
#include "core/telemetry/positioned_file.h"

namespace taviron {

struct SourceIdentity {
  FileStamp stamp;
  // The store describes bytes [0, readEnd) of the file.
  std::int64_t readEnd = 0;
  std::string head;  // the first lander packet read
  std::string tail;  // the last lander packet read
  bool operator==(const SourceIdentity&) const = default;
};

// The identity of `file` (opened for a load or a poll) whose first
// `readEnd` bytes were read.
SourceIdentity SourceIdentityOf(const PositionedFile& file, FileFormat format,
                                std::int64_t readEnd);

enum class FileMatch : std::uint8_t {
  Same,       // the file that was read, not written since (or only its metadata)
  Grown,      // the file that was read, longer, the bytes read unchanged at both ends
  Shorter,    // shorter than when it was read
  Replaced,   // another file (another inode or device) stands at the path
  Rewritten,  // the same file, but its first or last lander packet read changed,
              // or it was written without growing
};

// How `now` (the path opened again) compares with what was read.
FileMatch CompareWithIdentity(const SourceIdentity& was, const PositionedFile& now);

// True when the file is still the one that was read (Same or Grown).
inline bool IsStillTheFileRead(FileMatch m) {
  return m == FileMatch::Same || m == FileMatch::Grown;
}

}  // namespace taviron
