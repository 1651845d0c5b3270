#pragma once

// A telemetry file read only with positioned reads, so that several threads
// read it through one descriptor without sharing a file offset.  The size is
// taken when the file is opened: bytes past it read as 0, and so do bytes
// that a read does not deliver (a file cut short while it is read).

#include <cstdint>
#include <string>

namespace taviron {

class PositionedFile {
 public:
  PositionedFile() = default;
  explicit PositionedFile(const std::string& path) { Open(path); }
  ~PositionedFile();
  PositionedFile(const PositionedFile&) = delete;
  PositionedFile& operator=(const PositionedFile&) = delete;

  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // Length in bytes when opened (0 when not open).
  std::int64_t Size() const { return size_; }
  // Copies the `count` bytes from the 0-based offset `offset` (which may be
  // negative) into `out`; bytes outside the file read as 0.  Safe to call
  // from several threads at once.
  void Read(std::int64_t offset, std::uint8_t* out, std::int64_t count) const;

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
};

}  // namespace taviron
