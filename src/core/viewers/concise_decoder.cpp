/*
 * Names the instrument packets inside one lander packet by walking the record directly in the
 * file. ConciseKinds opens a binary file and hands it to DecodeConcisePacket, which hops from
 * packet to packet by their length fields and asks ConciseKindText for each row's text. Other
 * formats give empty rows without any file being opened.
 */
#include "core/viewers/concise_decoder.h"

#include "core/telemetry/packet_ids.h"

namespace taviron {

namespace {

constexpr std::int64_t kFirstPacketByte = 23;
// The walk stops once the next packet would start beyond this record byte.
constexpr std::int64_t kLastStart = 250;
// A packet occupies its length field + 7 bytes.
constexpr std::int64_t kLengthExtra = 7;

}  // namespace

// Which subtype word counts depends on the identifier: offset 16 for housekeeping and science,
// offset 14 for events and acceptance. The views refer to string literals, so they stay valid.
std::string_view ConciseKindText(std::uint16_t identifier, std::uint16_t word14,
                                 std::uint16_t word16) {
  switch (identifier) {
    case kHousekeepingId:
      if (word16 == 1) return " Concise HK ";
      if (word16 == 2) return " Complete HK";
      return " Unknown  ";
    case kEventId:
      if (word14 == 0x0100) return " Normal Progress Event   ";
      if (word14 == 0x0200) return " Warning Anomalous Event ";
      if (word14 == 0x0A00) return " NPE - Memory Checksum   ";
      return " Unknown - progress event";
    case kAcceptanceId:
      if (word14 == 0x0100) return " Acceptance Success      ";
      if (word14 == 0x0200) return " Acceptance Failure      ";
      return " Unknown - acceptance    ";
    case kMemoryDumpId:
      return " Memory Dump ";
    case kScienceId:
      if (word16 == 1) return " Auxiliary Data   ";
      if (word16 == 2) return " GC spectrum      ";
      if (word16 == 3) return " Isotope spectrum ";
      return " Unknown          ";
    case kEmptyId:
      return " Empty ";
    default:
      return " Unknown ";
  }
}

ConciseRows DecodeConcisePacket(TelemetryFile& file, std::int64_t landerPacket, int recordSize,
                                bool byteReverse) {
  ConciseRows rows;
  if (landerPacket < 1 || recordSize <= 0) return rows;
  // A 0-based offset; adding the 1-based `pos` gives the 1-based position Get_Word expects. Packet
  // 3 of 1000-byte records starts at 2000, so its first instrument packet is at 2023.
  const std::int64_t recordStart = (landerPacket - 1) * recordSize;
  std::int64_t pos = kFirstPacketByte;
  int row = 0;
  do {
    const std::int64_t p = recordStart + pos;
    const std::uint16_t id = file.Get_Word(p, byteReverse);
    // The added 7 keeps the walk moving even when the field is 0.
    const std::int64_t length = file.Get_Word(p + 4, byteReverse) + kLengthExtra;
    const std::uint16_t word14 = file.Get_Word(p + 14, byteReverse);
    const std::uint16_t word16 = file.Get_Word(p + 16, byteReverse);
    rows[static_cast<size_t>(row)] = std::string(ConciseKindText(id, word14, word16));
    pos += length;
    ++row;
  } while (pos <= kLastStart && row < kConciseRows);
  return rows;
}

ConciseRows ConciseKinds(const std::string& path, FileFormat format, bool byteReverse,
                         std::int64_t landerPacket) {
  // Tested first because the walk needs the fixed record size of a binary format.
  if (!IsBinaryFormat(format)) return {};
  TelemetryFile file(path, 4096);
  return DecodeConcisePacket(file, landerPacket, RecordSize(format), byteReverse);
}

}  // namespace taviron
