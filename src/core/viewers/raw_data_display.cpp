#include "core/viewers/raw_data_display.h"

#include "core/display/number_format.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

namespace {

constexpr int kPerRow = 8;
constexpr double kColumnPitch = 700;
constexpr double kRowPitch = 250;
// Columns count from 1, so this puts the first one at x = 200.
constexpr double kLeftOffset = 500;
// Words 1-11 are the lander packet's header; words from 140 on its trailer.
constexpr int kLastHeaderWord = 11;
constexpr int kFirstTrailerWord = 140;

}  // namespace

RawItemPlace RawItemPosition(int k, bool gap) {
  // Item 8 ends row 0 and item 9 starts row 1 at x = 200, y = 250. With the gap, item 5 is at
  // column 5.3, x = 3210 instead of 3000.
  const int row = (k - 1) / kPerRow;
  double column = k - kPerRow * row;
  if (gap && column > 4) column += 0.3;
  return {kColumnPitch * column - kLeftOffset, kRowPitch * row};
}

std::string RawWordText(const std::vector<std::uint8_t>& recordBytes, int k, bool byteReverse) {
  const auto byteAt = [&](int i) -> std::uint8_t {  // 1-based; 0 beyond the record
    return i >= 1 && static_cast<size_t>(i) <= recordBytes.size()
               ? recordBytes[static_cast<size_t>(i - 1)]
               : 0;
  };
  const std::uint8_t first = byteAt(2 * k - 1);
  const std::uint8_t second = byteAt(2 * k);
  return byteReverse ? Hex2(second) + Hex2(first) : Hex2(first) + Hex2(second);
}

DisplayList BuildRawWordsDisplay(const std::vector<std::uint8_t>& recordBytes, bool byteReverse) {
  DisplayList list;
  // An odd last byte is not shown. A 282-byte record gives 141 words, a 280-byte record 140.
  const int words = static_cast<int>(recordBytes.size() / 2);
  for (int k = 1; k <= words; ++k) {
    const RawItemPlace at = RawItemPosition(k, true);
    const Rgb colour = (k <= kLastHeaderWord || k >= kFirstTrailerWord) ? kRed : kBlue;
    list.Text(at.x, at.y, RawWordText(recordBytes, k, byteReverse), colour);
  }
  return list;
}

DisplayList BuildOskRecordDisplay(const std::vector<OskValue>& record) {
  DisplayList list;
  for (int k = 1; k <= kOskRecordValues; ++k) {
    const RawItemPlace at = RawItemPosition(k, false);
    // Index 0 of the record is skipped, and a record that is too short leaves blank places rather
    // than ending the grid early.
    const std::string text =
        static_cast<size_t>(k) < record.size() ? record[static_cast<size_t>(k)].text : "";
    list.Text(at.x, at.y, text, kBlue);
  }
  return list;
}

DisplayList RawLanderPacketDisplay(const std::string& path, FileFormat format, bool byteReverse,
                                   const std::vector<std::int64_t>& oskRecordOffsets,
                                   std::int64_t n) {
  if (n < 1) return {};
  if (IsBinaryFormat(format)) {
    const int size = RecordSize(format);
    std::vector<std::uint8_t> bytes(static_cast<size_t>(size), 0);
    TelemetryFile file(path, 4096);  // a file that cannot be opened reads as zeros
    file.ReadBytes((n - 1) * size + 1, bytes.data(), bytes.size());
    return BuildRawWordsDisplay(bytes, byteReverse);
  }
  if (IsTextFormat(format)) {
    std::vector<OskValue> record;
    if (!ReadOskRecord(path, oskRecordOffsets, n, record)) return {};
    return BuildOskRecordDisplay(record);
  }
  return {};
}

}  // namespace taviron
