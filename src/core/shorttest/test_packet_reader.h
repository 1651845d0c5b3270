#pragma once

// Reads the words of instrument packets of the loaded telemetry file for
// the short tests.  Binary files are read with Get_Word at the entry's
// FilePosition plus the byte offset; OSK files hold one packet per record,
// and the word of packet byte f (f >= 16) is the record's value Int(f/2)+9.
// The file stays open while the reader lives.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/telemetry/osk_file.h"
#include "core/telemetry/packet_store.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

class TestPacketReader {
 public:
  // `oskRecordOffsets` is the store's record index (OSK files only).
  TestPacketReader(const std::string& path, FileFormat format, bool byteReverse,
                   const std::vector<std::int64_t>* oskRecordOffsets = nullptr);
  ~TestPacketReader();
  TestPacketReader(const TestPacketReader&) = delete;
  TestPacketReader& operator=(const TestPacketReader&) = delete;

  // False when the file could not be opened (every word then reads 0).
  bool IsOpen() const;

  // The 16-bit word at packet byte offset `offset` of the entry's packet.
  std::uint16_t Word(const PacketEntry& entry, int offset);
  // True when the entry's packet carries the event identifier (0x0F37, or
  // 1847 as an OSK record's application process identifier).
  bool IsEventPacket(const PacketEntry& entry);

 private:
  const std::vector<OskValue>& Record(std::int32_t landerPacket);

  FileFormat format_;
  bool byteReverse_;
  TelemetryFile binary_;
  std::unique_ptr<OskTokenizer> osk_;
  const std::vector<std::int64_t>* oskOffsets_ = nullptr;
  std::vector<OskValue> record_;
  std::int32_t recordNumber_ = -1;
};

}  // namespace taviron
