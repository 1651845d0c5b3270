#pragma once

// A telemetry file read only with positioned reads, so that several threads
// read it through one descriptor without sharing a file offset.  It is
// opened once (only a regular file, input_file.h) and what fstat said of it
// then is kept: a load reads one file state through it, from the count to
// the sensor bytes, and compares that state with what fstat says after the
// passes.  Bytes past the size at the open read as 0, and so do bytes that a
// read does not deliver (a file cut short while it is read); such a short
// read is remembered.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "core/telemetry/input_file.h"

namespace taviron {

// Which file a path named and in what state: device and inode, size and
// the modification and change times (nanoseconds).
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;

  bool SameFile(const FileStamp& o) const { return device == o.device && inode == o.inode; }
  // The same file, neither written nor resized in between.
  bool SameState(const FileStamp& o) const {
    return SameFile(o) && size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs;
  }
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the regular file at `path` (links followed); nullopt when
// there is none.
std::optional<FileStamp> StampOfPath(const std::string& path);

class PositionedFile {
 public:
  PositionedFile() = default;
  explicit PositionedFile(const std::string& path) { Open(path); }
  ~PositionedFile();
  PositionedFile(const PositionedFile&) = delete;
  PositionedFile& operator=(const PositionedFile&) = delete;

  // False (and the fault) when `path` is no readable regular file.
  bool Open(const std::string& path, InputFault* fault = nullptr);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // Length in bytes when opened (0 when not open).
  std::int64_t Size() const { return stamp_.size; }
  // What fstat said when the file was opened, and what it says now.
  const FileStamp& Stamp() const { return stamp_; }
  FileStamp StampNow() const;
  // Copies the `count` bytes from the 0-based offset `offset` (which may be
  // negative) into `out`; bytes outside the file read as 0.  Safe to call
  // from several threads at once.
  void Read(std::int64_t offset, std::uint8_t* out, std::int64_t count) const;
  // The bytes [offset, offset + count) cut to the size at the open.
  std::string Bytes(std::int64_t offset, std::int64_t count) const;
  // True when a read met the end of the file before the size at the open:
  // the file was cut short while it was read.
  bool ShortRead() const { return shortRead_.load(std::memory_order_relaxed); }
  // Remembers a short read met outside Read (a mapped page past the end).
  // Safe in a signal handler.
  void NoteShortRead() const { shortRead_.store(true, std::memory_order_relaxed); }

 private:
  int fd_ = -1;
  FileStamp stamp_;
  mutable std::atomic<bool> shortRead_{false};
};

}  // namespace taviron
