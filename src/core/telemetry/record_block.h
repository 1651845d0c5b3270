#pragma once

// A run of whole lander packets of a binary file, read with one positioned
// read, with a margin on either side for sensor bytes that lie outside the
// packets.  The classification walks its records; the sensor byte copy
// reads through Span and Byte, as it does through a TelemetryFile.

#include <cstdint>
#include <vector>

#include "core/telemetry/positioned_file.h"

namespace taviron {

class RecordBlock {
 public:
  // Margins are clamped to 64 KiB; bytes beyond them are read one by one.
  RecordBlock(const PositionedFile& file, int recordSize, std::int64_t marginBefore,
              std::int64_t marginAfter);

  // Reads lander packets first..last (1-based).
  void Read(std::int64_t first, std::int64_t last);
  // The R bytes of lander packet n, one of those of the last Read; bytes
  // past the end of the file are 0.
  const std::uint8_t* Record(std::int64_t n) const {
    return data_ + ((n - 1) * recordSize_ - start_);
  }
  // The `count` bytes from the 1-based position when they lie in the block;
  // nullptr otherwise.
  const std::uint8_t* Span(std::int64_t position, size_t count) const {
    const std::int64_t i = position - 1 - start_;
    if (i < 0 || i + static_cast<std::int64_t>(count) > size_) return nullptr;
    return data_ + i;
  }
  // The byte at a 1-based position; 0 below 1 or past the end of the file.
  std::uint8_t Byte(std::int64_t position) const;

 private:
  const PositionedFile& file_;
  std::int64_t recordSize_;
  std::int64_t before_, after_;
  std::int64_t start_ = 0;  // 0-based file offset of bytes_[0]
  std::vector<std::uint8_t> bytes_;
  const std::uint8_t* data_ = nullptr;
  std::int64_t size_ = 0;
};

}  // namespace taviron
