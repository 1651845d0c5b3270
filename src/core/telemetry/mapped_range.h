#pragma once

// A run of bytes of a load's open file read through a read-only memory
// mapping instead of being copied out of the page cache.  A file cut short
// while it is mapped would raise SIGBUS at the first byte past its new end;
// here the page that faults is replaced by a page of zeros and the file
// remembers a short read, as PositionedFile::Read does for such bytes.  So
// a mapped read gives what a positioned read gives, and never ends the
// program.

#include <cstdint>

#include "core/telemetry/positioned_file.h"

namespace taviron {

class MappedRange {
 public:
  // Maps bytes [offset, offset + length) of `file`, which must lie inside
  // its size at the open; IsMapped() is false when they do not or the
  // mapping fails (the caller then reads them with positioned reads).
  MappedRange(const PositionedFile& file, std::int64_t offset, std::int64_t length);
  ~MappedRange();
  MappedRange(const MappedRange&) = delete;
  MappedRange& operator=(const MappedRange&) = delete;

  bool IsMapped() const { return data_ != nullptr; }
  // Byte `offset` of the file.
  const std::uint8_t* Data() const { return data_; }
  // Bytes [from, from + count) of the file (inside the mapped range) were
  // read: the whole pages among them leave the process's resident memory
  // (the page cache keeps them), so a load's memory is its store's.
  void Release(std::int64_t from, std::int64_t count) const;

 private:
  void* map_ = nullptr;
  std::size_t mapLength_ = 0;
  const std::uint8_t* data_ = nullptr;
  std::int64_t offset_ = 0;
  int slot_ = -1;
};

}  // namespace taviron
