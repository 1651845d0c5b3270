/*
 * Keeps the words of one packet both as numbers and as hex text, counted from 1, and lays words or
 * OSK values out in rows of eight. Load fills both forms together, and Word and Hex answer any
 * number outside 1..Count() with 0 and "0000".
 */
#include "core/information/information_words.h"

#include <algorithm>

#include "core/display/number_format.h"

namespace taviron {

namespace {

// Static, because Hex returns a reference that must stay valid after the call.
const std::string& MissingWordText() {
  static const std::string text = "0000";
  return text;
}

}  // namespace

std::uint16_t InformationWords::Word(int k) const {
  if (k < 1 || k > count_) return 0;
  return words_[static_cast<size_t>(k)];
}

const std::string& InformationWords::Hex(int k) const {
  if (k < 1 || k > count_) return MissingWordText();
  return texts_[static_cast<size_t>(k)];
}

void InformationWords::Clear() {
  words_.fill(0);
  for (auto& t : texts_) t.clear();
  count_ = 0;
}

void InformationWords::Load(PacketReader& reader, const PacketEntry& entry) {
  // Clearing comes first so that an entry without length leaves no words of the previous packet.
  Clear();
  if (entry.PacketLength <= 0) return;
  const bool byteReverse = reader.ByteReverse();
  const int n = std::min<std::int64_t>(entry.PacketLength, kMaxInformationBytes);
  const int whole = n / 2;
  for (int k = 1; k <= whole; ++k) {
    const std::uint16_t w = reader.Word(entry, 2 * (k - 1));
    words_[static_cast<size_t>(k)] = w;
    texts_[static_cast<size_t>(k)] = Hex4(w);
  }
  count_ = whole;
  // With 7 bytes, three whole words are followed by byte 6 as word 4. A last byte of 0x12 becomes
  // 0x1200, or 0x0012 with Byte Reverse, and its text is just "12".
  if (n % 2 == 1) {
    // The last byte alone; the byte after the packet is not read.
    const std::uint8_t b = reader.FileByte(entry, n - 1);
    count_ = whole + 1;
    words_[static_cast<size_t>(count_)] = byteReverse ? b : static_cast<std::uint16_t>(b * 256);
    texts_[static_cast<size_t>(count_)] = Hex2(b);
  }
}

DisplayList RawWordsDisplay(const InformationWords& words) {
  DisplayList list;
  for (int k = 1; k <= words.Count(); ++k) {
    const int row = (k - 1) / 8;
    double col = k - 8 * row;
    // Leaves a gap after the fourth column: word 13 is in row 1, column 5, drawn at 5.3.
    if (col > 4) col += 0.3;
    list.Text(col * kRawColumnWidth - 500, row * kRawRowHeight, words.Hex(k), kBlue);
  }
  return list;
}

DisplayList OskValuesDisplay(const std::vector<OskValue>& record) {
  DisplayList list;
  // An empty record gives -1, so nothing is drawn.
  const int last = std::min<int>(kOskRecordValues, static_cast<int>(record.size()) - 1);
  for (int k = 1; k <= last; ++k) {
    const int row = (k - 1) / 8;
    const int col = k - 8 * row;
    const OskValue& v = record[static_cast<size_t>(k)];
    list.Text(col * kRawColumnWidth - 500, row * kRawRowHeight,
              v.text.empty() ? FormatGeneral(v.value) : v.text, kBlue);
  }
  return list;
}

}  // namespace taviron
