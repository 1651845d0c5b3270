#pragma once

// What the raw data window draws for one lander packet: the record's 16-bit
// words in hexadecimal (binary formats) or its 136 numbers (OSK), eight to
// a row, as a display list in twips.

#include <cstdint>
#include <string>
#include <vector>

#include "core/display/display_list.h"
#include "core/telemetry/osk_file.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

// Place of item k (1-based) of a raw packet: eight to a row, 700 twips
// apart, rows 250 twips apart; with `gap` the columns after the fourth move
// right by 0.3 of a column.
struct RawItemPlace {
  double x = 0;
  double y = 0;
};
RawItemPlace RawItemPosition(int k, bool gap);

// The text of word k (1-based) of a record: the digits of bytes 2k-1 and 2k,
// most significant byte first (the bytes swap when byteReverse is set).
std::string RawWordText(const std::vector<std::uint8_t>& recordBytes, int k, bool byteReverse);

// The words of one binary record (282 or 280 bytes): the lander packet's own
// header words 1-11 and its words from 140 on in red, the others in blue.
DisplayList BuildRawWordsDisplay(const std::vector<std::uint8_t>& recordBytes, bool byteReverse);

// The 136 values of an OSK record (1-based, as ReadOskRecord gives them) in
// blue, as they were read.
DisplayList BuildOskRecordDisplay(const std::vector<OskValue>& record);

// Lander packet n of `path`: reads only that record (for OSK files through
// the record offsets built at load) and builds its display.  Formats other
// than the five give an empty list; so does n below 1.
DisplayList RawLanderPacketDisplay(const std::string& path, FileFormat format, bool byteReverse,
                                   const std::vector<std::int64_t>& oskRecordOffsets,
                                   std::int64_t n);

}  // namespace taviron
