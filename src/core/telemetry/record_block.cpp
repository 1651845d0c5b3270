#include "core/telemetry/record_block.h"

#include <algorithm>

namespace taviron {

namespace {
constexpr std::int64_t kMaxMargin = 64 << 10;
}

RecordBlock::RecordBlock(const PositionedFile& file, int recordSize, std::int64_t marginBefore,
                         std::int64_t marginAfter)
    : file_(file),
      recordSize_(recordSize),
      before_(std::clamp<std::int64_t>(marginBefore, 0, kMaxMargin)),
      after_(std::clamp<std::int64_t>(marginAfter, 0, kMaxMargin)) {}

void RecordBlock::Read(std::int64_t first, std::int64_t last) {
  start_ = (first - 1) * recordSize_ - before_;
  const std::int64_t length = (last - first + 1) * recordSize_ + before_ + after_;
  size_ = std::max<std::int64_t>(length, 0);
  bytes_.resize(static_cast<size_t>(size_));
  file_.Read(start_, bytes_.data(), size_);
  data_ = bytes_.data();
}

std::uint8_t RecordBlock::Byte(std::int64_t position) const {
  if (const std::uint8_t* b = Span(position, 1)) return *b;
  std::uint8_t b = 0;
  file_.Read(position - 1, &b, 1);
  return b;
}

}  // namespace taviron
