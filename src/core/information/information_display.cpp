#include "core/information/information_display.h"

#include <algorithm>

#include "core/display/plain_text.h"

#include "core/display/number_format.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

InformationWords Load_Information(PacketReader& reader, const PacketEntry& entry) {
  InformationWords words;
  words.Load(reader, entry);
  return words;
}

std::vector<OskValue> Load_Osk_Information(PacketReader& reader, const PacketEntry& entry) {
  // An entry without a lander packet, or a reader with no open file, gives an empty record, which
  // BuildInformationDisplay tests before drawing.
  if (entry.LanderPacketNumber < 1 || !reader.IsOpen()) return {};
  return reader.Record(entry);
}

InformationDecoding DecodeInformationEntry(const Session& state, PacketReader& reader,
                                           const PacketEntry& entry, InformationWords& words) {
  // The words must be loaded before they are translated. They stay in the caller's object, which
  // also needs them for the raw grid.
  words.Load(reader, entry);
  return Translate_Information(entry.Kind, words, state.Tables());
}

void VisitInformationFacts(const Session& state, std::int64_t from,
                           const std::function<bool(const InformationFact&)>& visit) {
  const EntryList& list = state.Store().InformationList;
  // Information packets of the byte-packet formats are decoded; an OSK
  // packet is shown raw only.
  const bool decode = IsBinaryFormat(state.Format());
  PacketReader reader = OpenPacketReader(state);
  // One fact is reused for all entries, so a visitor must copy what it wants to keep. A start
  // below 1 is raised to 1, and a start past the last entry visits nothing.
  InformationFact fact;
  for (std::int64_t k = std::max<std::int64_t>(from, 1); k <= list.Count(); ++k) {
    fact.entry = k;
    fact.packet = &list[k];
    if (decode) fact.decoding = DecodeInformationEntry(state, reader, list[k], fact.words);
    if (!visit(fact)) return;
  }
}

InformationDisplay BuildInformationDisplay(const Session& state, std::int64_t index) {
  InformationDisplay view;
  const EntryList& list = state.Store().InformationList;
  if (!list.Valid(index)) return view;
  const PacketEntry& entry = list[index];
  view.valid = true;
  view.kindLabel = std::string(entry.KindLabel());
  view.landerPacketText = "Lander Pkt  " + Dec(entry.LanderPacketNumber);
  view.informationPacketText = "Information Pkt " + Dec(index);
  view.landerTimeText = state.LanderTimeText(entry.LanderTime);
  view.sequenceCountText = Dec(entry.SequenceCount);

  // Binary files show the packet's words and their decoding; an OSK file
  // shows the values of its record only.
  PacketReader reader = OpenPacketReader(state);
  if (IsBinaryFormat(state.Format())) {
    view.decoding = DecodeInformationEntry(state, reader, entry, view.words);
    view.rawShown = true;
    view.rawWords = RawWordsDisplay(view.words);
    view.decoded = true;
    view.decodedText = DecodedTextDisplay(view.decoding);
  } else if (IsTextFormat(state.Format())) {
    view.rawShown = true;
    view.oskRecord = Load_Osk_Information(reader, entry);
    if (!view.oskRecord.empty()) view.rawWords = OskValuesDisplay(view.oskRecord);
  }
  return view;
}

std::string InformationCopyText(const InformationDisplay& view) {
  if (!view.valid || !view.rawShown) return {};
  std::vector<std::string> values;
  if (!view.oskRecord.empty()) {
    // Element 0 of an OSK record is unused, so the values start at 1.
    for (std::size_t k = 1; k < view.oskRecord.size(); ++k)
      values.push_back(view.oskRecord[k].text);
  } else {
    for (int k = 1; k <= view.words.Count(); ++k) values.push_back(view.words.Hex(k));
  }
  std::vector<std::string> lines = WordGridLines(values);
  if (view.decoded) {
    int used = 0;
    for (int n = 1; n <= kDecodedLineCount; ++n) {
      if (!view.decoding.Line(n).text.empty()) used = n;
    }
    if (used > 0) {
      // The empty separator line is added only when something stands above it, so the copied text
      // does not begin with one.
      if (!lines.empty()) lines.emplace_back();
      for (int n = 1; n <= used; ++n) lines.push_back(view.decoding.Line(n).text);
    }
    std::vector<std::string> listing = DisplayListLines(view.decoding.listing);
    if (!listing.empty()) {
      if (!lines.empty()) lines.emplace_back();
      for (std::string& line : listing) lines.push_back(std::move(line));
    }
  }
  return JoinLines(lines);
}

}  // namespace taviron
