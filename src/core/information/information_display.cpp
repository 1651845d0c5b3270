#include "core/information/information_display.h"

#include "core/display/number_format.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

InformationWords Load_Information(const std::string& path, const PacketEntry& entry,
                                  bool byteReverse) {
  InformationWords words;
  if (entry.PacketLength <= 0) return words;
  TelemetryFile file(path, 4096);
  words.Load(file, entry, byteReverse);
  return words;
}

bool Load_Osk_Information(const std::string& path, const std::vector<std::int64_t>& recordOffsets,
                          const PacketEntry& entry, std::vector<OskValue>& out) {
  out.clear();
  if (entry.LanderPacketNumber < 1) return false;
  return ReadOskRecord(path, recordOffsets, entry.LanderPacketNumber, out);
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
  view.landerTimeText = Dec(entry.LanderTime);
  view.sequenceCountText = Dec(entry.SequenceCount);

  if (IsBinaryFormat(state.Format())) {
    view.words = Load_Information(state.DataFileName(), entry, state.ByteReverse());
    view.rawShown = true;
    view.rawWords = RawWordsDisplay(view.words);
    view.decoded = true;
    view.decoding = Translate_Information(view.kindLabel, view.words, state.Tables());
    view.decodedText = DecodedTextDisplay(view.decoding);
  } else if (state.Format() == FileFormat::OSK) {
    view.rawShown = true;
    if (Load_Osk_Information(state.DataFileName(), state.Store().OskRecordOffsets, entry,
                             view.oskRecord)) {
      view.rawWords = OskValuesDisplay(view.oskRecord);
    }
  }
  return view;
}

}  // namespace taviron
