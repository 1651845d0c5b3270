#include "core/telemetry/packet_reader.h"

#include "core/telemetry/telemetry_reader.h"

namespace taviron {

PacketReader::PacketReader(const std::string& path, FileFormat format, bool byteReverse,
                           const std::vector<std::int64_t>* oskRecordOffsets)
    : format_(format), byteReverse_(byteReverse) {
  if (path.empty()) return;
  if (const TelemetryReader* reader = ReaderOf(format)) {
    source_ = reader->OpenPackets(path, byteReverse, oskRecordOffsets);
  }
}

PacketReader::~PacketReader() = default;
PacketReader::PacketReader(PacketReader&&) noexcept = default;

bool PacketReader::IsOpen() const { return source_ && source_->IsOpen(); }

const std::vector<OskValue>& PacketReader::Record(const PacketEntry& entry) {
  static const std::vector<OskValue> kNone;
  return source_ ? source_->Record(entry) : kNone;
}

std::uint16_t PacketReader::Word(const PacketEntry& entry, int offset) {
  return source_ ? source_->Word(entry, offset) : 0;
}

std::uint8_t PacketReader::Byte(const PacketEntry& entry, int offset) {
  return source_ ? source_->Byte(entry, offset) : 0;
}

std::uint8_t PacketReader::FileByte(const PacketEntry& entry, int offset) {
  return source_ ? source_->FileByte(entry, offset) : 0;
}

bool PacketReader::IsEventPacket(const PacketEntry& entry) {
  return source_ && source_->IsEventPacket(entry);
}

}  // namespace taviron
