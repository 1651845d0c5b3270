#pragma once

// The File menu's list of recently loaded files with their formats and the
// byte order they were read in.

#include <string>
#include <vector>

#include "core/telemetry/packet_store.h"

namespace taviron {

struct RecentFile {
  std::string path;
  FileFormat format = FileFormat::None;
  bool byteReverse = true;  // the Byte Reverse setting it was loaded with
  bool operator==(const RecentFile&) const = default;
};

class RecentFiles {
 public:
  static constexpr size_t kDefaultLimit = 8;
  explicit RecentFiles(size_t limit = kDefaultLimit) : limit_(limit) {}

  // Puts the file first; an entry for the same path moves up (with the new
  // format and byte order); the list keeps at most `limit` entries.
  void Add(const std::string& path, FileFormat format, bool byteReverse = true);
  void Remove(const std::string& path);
  // The entry of `path`, or nullptr.
  const RecentFile* Find(const std::string& path) const;
  const std::vector<RecentFile>& Items() const { return items_; }

  // One line per entry, "FMT|low|path" (Byte Reverse on: low byte first)
  // or "FMT|high|path", for settings.  Lines of the older form "FMT|path"
  // are read with Byte Reverse on, the start-up default.
  std::vector<std::string> Serialize() const;
  static RecentFiles Deserialize(const std::vector<std::string>& lines,
                                 size_t limit = kDefaultLimit);

 private:
  size_t limit_;
  std::vector<RecentFile> items_;
};

// The format a file's size or content suggests: a text of numbers is OSK;
// otherwise the record size (282 or 280) whose records start with known
// packet identifiers at byte 23 (either byte order), then a length that is a
// whole number of records.  CSS stands for 282-byte files, GRM for 280.
FileFormat SuggestFormat(const std::string& path);

}  // namespace taviron
