#pragma once

// The concise data window's own small parser: the kinds of the instrument
// packets of one lander packet, read straight from the file (not from the
// packet store), as eight row texts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/telemetry/packet_store.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

inline constexpr int kConciseRows = 8;
using ConciseRows = std::array<std::string, kConciseRows>;

// The kind text of an instrument packet from its identifier (offset 0), its
// event or acceptance subtype word (offset 14) and its housekeeping or
// science subtype word (offset 16).
std::string_view ConciseKindText(std::uint16_t identifier, std::uint16_t word14,
                                 std::uint16_t word16);

// Lander packet `landerPacket` (1-based) of a binary file with records of
// `recordSize` bytes: the packets from record byte 23 on, each followed by
// the next at the position its length field gives, until the position
// passes 250 or eight rows are filled.  Rows not reached are "".
ConciseRows DecodeConcisePacket(TelemetryFile& file, std::int64_t landerPacket, int recordSize,
                                bool byteReverse);

// The rows of lander packet L of `path`; an OSK file (or no file) gives
// eight empty rows.
ConciseRows ConciseKinds(const std::string& path, FileFormat format, bool byteReverse,
                         std::int64_t landerPacket);

}  // namespace taviron
