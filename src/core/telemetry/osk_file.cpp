#include "core/telemetry/osk_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace taviron {

namespace {

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

OskTokenizer::OskTokenizer(const std::string& path, size_t bufferSize)
    : buf_(std::max<size_t>(bufferSize, 256)) {
  file_ = std::fopen(path.c_str(), "rb");
}

OskTokenizer::~OskTokenizer() {
  if (file_) std::fclose(file_);
}

bool OskTokenizer::Fill() {
  if (!file_) return false;
  // Keep the unread tail.
  if (bufPos_ < bufLen_) {
    std::memmove(buf_.data(), buf_.data() + bufPos_, bufLen_ - bufPos_);
  }
  bufStart_ += static_cast<std::int64_t>(bufPos_);
  bufLen_ -= bufPos_;
  bufPos_ = 0;
  if (bufLen_ == buf_.size()) buf_.resize(buf_.size() * 2);
  const size_t got = std::fread(buf_.data() + bufLen_, 1, buf_.size() - bufLen_, file_);
  bufLen_ += got;
  return got > 0;
}

void OskTokenizer::Seek(std::int64_t offset) {
  if (!file_) return;
  if (offset >= bufStart_ && offset <= bufStart_ + static_cast<std::int64_t>(bufLen_)) {
    bufPos_ = static_cast<size_t>(offset - bufStart_);
    return;
  }
  fseeko(file_, static_cast<off_t>(offset), SEEK_SET);
  bufStart_ = offset;
  bufPos_ = 0;
  bufLen_ = 0;
}

OskTokenizer::Status OskTokenizer::Next(double& value, std::int64_t& offset, std::string* text) {
  // Skip blanks and at most one comma between values (a comma followed by
  // a line end counts as one separator).
  bool sawComma = false;
  for (;;) {
    if (bufPos_ >= bufLen_ && !Fill()) return Status::End;
    const char c = buf_[bufPos_];
    if (IsBlank(c)) {
      ++bufPos_;
      continue;
    }
    if (c == ',') {
      if (sawComma) {
        // Two commas in a row: an empty value.
        offset = Position();
        if (text) text->clear();
        ++bufPos_;
        ++valuesRead_;
        return Status::NotANumber;
      }
      sawComma = true;
      ++bufPos_;
      continue;
    }
    break;
  }
  // The token runs to the next separator; make sure it is whole in the buffer.
  bool eof = false;
  for (;;) {
    size_t end = bufPos_;
    while (end < bufLen_ && !IsBlank(buf_[end]) && buf_[end] != ',') ++end;
    if (end < bufLen_ || eof) {
      offset = Position();
      const char* first = buf_.data() + bufPos_;
      const char* last = buf_.data() + end;
      if (text) text->assign(first, last);
      const char* parseFirst = (first < last && *first == '+') ? first + 1 : first;
      auto [ptr, ec] = std::from_chars(parseFirst, last, value);
      bufPos_ = end;
      ++valuesRead_;
      if (ec != std::errc() || ptr != last || first == last) return Status::NotANumber;
      return Status::Value;
    }
    // The token may continue in the next block; at the end of the file
    // it ends where the file does.
    if (!Fill()) eof = true;
  }
}

bool ReadOskRecord(const std::string& path, const std::vector<std::int64_t>& recordOffsets,
                   std::int64_t n, std::vector<OskValue>& out) {
  out.assign(kOskRecordValuesPlusOne, OskValue{});
  OskTokenizer tok(path, size_t{1} << 14);
  if (!tok.IsOpen()) return false;
  if (n >= 0 && n < static_cast<std::int64_t>(recordOffsets.size())) {
    tok.Seek(recordOffsets[static_cast<size_t>(n)]);
  } else {
    // No index: skip the records before n.
    double v;
    std::int64_t off;
    for (std::int64_t k = 0; k < n * 136; ++k) {
      if (tok.Next(v, off) == OskTokenizer::Status::End) return true;
    }
  }
  for (int k = 1; k <= 136; ++k) {
    double v = 0;
    std::int64_t off = 0;
    std::string text;
    const auto st = tok.Next(v, off, &text);
    if (st == OskTokenizer::Status::End) break;
    out[static_cast<size_t>(k)].value = st == OskTokenizer::Status::Value ? v : 0;
    out[static_cast<size_t>(k)].text = std::move(text);
  }
  return true;
}

std::uint16_t OskWordForByte(const std::vector<OskValue>& record, int f) {
  if (f < 0) return 0;
  const int index = f / 2 + 9;
  if (index < 1 || index >= static_cast<int>(record.size()) || index > 136) return 0;
  double v = record[static_cast<size_t>(index)].value;
  if (v < 0) v += 65536;
  if (v < 0 || v > 65535) return 0;
  return static_cast<std::uint16_t>(static_cast<std::int64_t>(v));
}

std::uint8_t OskPacketByte(const std::vector<OskValue>& record, int f) {
  const std::uint16_t w = OskWordForByte(record, f);
  return (f % 2 == 0) ? static_cast<std::uint8_t>(w / 256) : static_cast<std::uint8_t>(w % 256);
}

}  // namespace taviron
