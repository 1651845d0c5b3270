#pragma once

// Everything the information window shows for one information packet: the
// texts of its value labels, the raw-words grid and, for the byte-packet
// formats, the decoded text.  The window and taviron-cli build it the same
// way.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/display/display_list.h"
#include "core/information/information_decoder.h"
#include "core/information/information_words.h"
#include "core/shell/session.h"
#include "core/telemetry/osk_file.h"
#include "core/telemetry/packet_reader.h"

namespace taviron {

struct InformationDisplay {
  // False when `index` selects no entry: nothing is shown.
  bool valid = false;
  std::string kindLabel;

  // Value labels.
  std::string landerPacketText;       // "Lander Pkt  " + LanderPacketNumber
  std::string informationPacketText;  // "Information Pkt " + InformationIndex
  std::string landerTimeText;
  std::string sequenceCountText;

  // Raw-words area: redrawn when rawShown is set.
  bool rawShown = false;
  DisplayList rawWords;
  InformationWords words;           // byte-packet formats
  std::vector<OskValue> oskRecord;  // OSK: the record's values 1..136

  // Decoded-text area: redrawn when decoded is set (byte-packet formats
  // only; an OSK packet is not decoded).
  bool decoded = false;
  InformationDecoding decoding;
  DisplayList decodedText;
};

// Builds the view of information entry `index` (1-based) of the loaded file:
// reads the packet's words (or its OSK record) and decodes them.
InformationDisplay BuildInformationDisplay(const Session& state, std::int64_t index);

// What Copy of the information window puts on the clipboard: the raw-words
// grid (eight values to a line, tab-separated), then after an empty line the
// decoded lines up to the last one used, then after an empty line the
// listing rows.  "" when nothing is shown.
std::string InformationCopyText(const InformationDisplay& view);

// The decoding of information entry `entry` of a byte-packet file as the
// decoded-text area shows it: its words read with `reader` (returned in
// `words`) and translated with the session's conversion tables.
InformationDecoding DecodeInformationEntry(const Session& state, PacketReader& reader,
                                           const PacketEntry& entry, InformationWords& words);

struct InformationFact {
  std::int64_t entry = 0;
  const PacketEntry* packet = nullptr;
  // The packet's words (byte-packet formats; none for OSK files).
  InformationWords words;
  // Five empty black lines for packets that are not decoded (OSK files).
  InformationDecoding decoding;
};

// Decodes information entries from..Count() of the loaded file in order,
// reading the file once.  `visit` returns false to stop.
void VisitInformationFacts(const Session& state, std::int64_t from,
                           const std::function<bool(const InformationFact&)>& visit);

// Load_Information: the words of an entry of a byte-packet file.
InformationWords Load_Information(PacketReader& reader, const PacketEntry& entry);
// Load_Osk_Information: the 136 values of the entry's lander packet record
// (element 0 unused); empty when the entry has no record.
std::vector<OskValue> Load_Osk_Information(PacketReader& reader, const PacketEntry& entry);

}  // namespace taviron
