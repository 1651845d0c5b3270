#pragma once

// Byte and word access to a telemetry file at 1-based positions.  Bytes
// beyond the end of the file (or of a file that could not be opened) read as
// 0; that is no error.  Only regular files are opened (input_file.h).  Reads
// go through a block cache, so walking forward through a file costs one
// system call per block, not per word.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/telemetry/byte_order.h"

namespace taviron {

class PositionedFile;

class TelemetryFile {
 public:
  static constexpr size_t kDefaultBlock = size_t{1} << 16;

  TelemetryFile() = default;
  explicit TelemetryFile(const std::string& path, size_t blockSize = kDefaultBlock);
  ~TelemetryFile();
  TelemetryFile(const TelemetryFile&) = delete;
  TelemetryFile& operator=(const TelemetryFile&) = delete;
  TelemetryFile(TelemetryFile&& other) noexcept;
  TelemetryFile& operator=(TelemetryFile&& other) noexcept;

  bool Open(const std::string& path, size_t blockSize = kDefaultBlock);
  // Reads the file a load opened, through a descriptor of its own, as it
  // was then: Size() is its size at that open.
  bool Open(const PositionedFile& file, size_t blockSize = kDefaultBlock);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  // Length of the file in bytes when opened (0 when not open).
  std::int64_t Size() const { return size_; }
  // Re-queries the length (the file may have grown) and drops the cache.
  std::int64_t RefreshSize();

  // Byte at a 1-based position; 0 beyond the end or below 1.
  std::uint8_t Byte(std::int64_t position) {
    const std::int64_t i = position - 1;
    if (i >= blockStart_ && i < blockStart_ + static_cast<std::int64_t>(blockLen_)) {
      return block_[static_cast<size_t>(i - blockStart_)];
    }
    return SlowByte(position);
  }

  // The 16-bit word whose first byte is at `position`: A * 256 + B, or
  // B * 256 + A when byteReverse is set.  A position below 0 gives 0.
  std::uint16_t Get_Word(std::int64_t position, bool byteReverse) {
    if (position < 0) return 0;
    return WordOf(Byte(position), Byte(position + 1), byteReverse);
  }

  // Pointer to the `count` bytes from `position` when they all lie inside
  // the file (the block is moved to them if needed); nullptr otherwise, and
  // the caller reads byte by byte.
  const std::uint8_t* Span(std::int64_t position, size_t count) {
    const std::int64_t i = position - 1;
    if (i >= blockStart_ && i + static_cast<std::int64_t>(count) <=
                                blockStart_ + static_cast<std::int64_t>(blockLen_)) {
      return block_.data() + (i - blockStart_);
    }
    return SlowSpan(position, count);
  }

  // Copies `count` bytes from `position` into `out` (zeros beyond the end).
  void ReadBytes(std::int64_t position, std::uint8_t* out, size_t count);

 private:
  std::uint8_t SlowByte(std::int64_t position);
  const std::uint8_t* SlowSpan(std::int64_t position, size_t count);

  std::FILE* file_ = nullptr;
  std::int64_t size_ = 0;
  std::vector<std::uint8_t> block_;
  std::int64_t blockStart_ = 0;  // 0-based offset of block_[0]
  size_t blockLen_ = 0;
  size_t blockSize_ = kDefaultBlock;
};

// Length of a regular file in bytes (links followed); -1 when there is none
// (missing, or a directory, FIFO or device: nothing a reader may open).
std::int64_t FileLength(const std::string& path);

// Word read from a freshly opened file (opens, reads, closes).  For windows
// that show a handful of words.
std::uint16_t Get_Word(const std::string& path, std::int64_t position, bool byteReverse);

// Packet byte o of a packet starting at `filePosition`, honouring the byte
// order: FilePosition + o, or FilePosition + (o XOR 1) when reversed.
inline std::int64_t PacketBytePosition(std::int64_t filePosition, std::int64_t offset,
                                       bool byteReverse) {
  return filePosition + PacketByteOffset(offset, byteReverse);
}

}  // namespace taviron
