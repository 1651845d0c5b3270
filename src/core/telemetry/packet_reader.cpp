/*
 * Turns a packet entry and a byte offset into a value, taking it from one of two sources fixed by
 * the format at construction: a tokenizer for OSK text or a binary file. OSK reads pass through
 * Record, which finds the record by the offset index and keeps just the latest one parsed; binary
 * reads go to the file at the entry's position.
 */
#include "core/telemetry/packet_reader.h"

#include "core/telemetry/packet_ids.h"

namespace taviron {

namespace {
constexpr int kOskIdentifierValue = 5;
// Packet bytes below this are header fields of an OSK record.
constexpr int kFirstOskWordByte = 16;
}  // namespace

// The offset index is borrowed, not copied, so the vector must outlive the reader.
PacketReader::PacketReader(const std::string& path, FileFormat format, bool byteReverse,
                           const std::vector<std::int64_t>* oskRecordOffsets)
    : format_(format), byteReverse_(byteReverse), oskOffsets_(oskRecordOffsets) {
  if (path.empty()) return;
  if (format == FileFormat::OSK) {
    osk_ = std::make_unique<OskTokenizer>(path);
  } else if (IsBinaryFormat(format)) {
    binary_.Open(path);
  }
}

PacketReader::~PacketReader() = default;
PacketReader::PacketReader(PacketReader&&) noexcept = default;

bool PacketReader::IsOpen() const {
  if (format_ == FileFormat::OSK) return osk_ && osk_->IsOpen();
  return binary_.IsOpen();
}

// The result refers to the one cached record: a call for another lander packet overwrites it.
const std::vector<OskValue>& PacketReader::Record(const PacketEntry& entry) {
  static const std::vector<OskValue> kNone;
  if (format_ != FileFormat::OSK) return kNone;
  const std::int32_t landerPacket = entry.LanderPacketNumber;
  if (landerPacket == recordNumber_) return record_;
  // Set before the checks below, so a packet without a usable offset is cached as a blank record
  // too.
  recordNumber_ = landerPacket;
  record_.assign(kOskRecordValuesPlusOne, OskValue{});
  // Index 0 is the header record; with 11 offsets, packets 1 to 10 can be read.
  if (!osk_ || !osk_->IsOpen() || !oskOffsets_ || landerPacket < 1 ||
      landerPacket >= static_cast<std::int64_t>(oskOffsets_->size())) {
    return record_;
  }
  osk_->Seek((*oskOffsets_)[static_cast<size_t>(landerPacket)]);
  for (int k = 1; k <= kOskRecordValues; ++k) {
    double v = 0;
    std::int64_t offset = 0;
    std::string text;
    const auto status = osk_->Next(v, offset, &text);
    if (status == OskTokenizer::Status::End) break;
    OskValue& value = record_[static_cast<size_t>(k)];
    // A token that is neither a value nor the end counts as 0 but keeps its text.
    value.value = status == OskTokenizer::Status::Value ? v : 0;
    value.text = std::move(text);
  }
  return record_;
}

std::uint16_t PacketReader::Word(const PacketEntry& entry, int offset) {
  if (format_ == FileFormat::OSK) {
    if (offset < kFirstOskWordByte) return 0;
    return OskWordForByte(Record(entry), offset);
  }
  if (!binary_.IsOpen()) return 0;
  return binary_.Get_Word(entry.FilePosition + offset, byteReverse_);
}

std::uint8_t PacketReader::Byte(const PacketEntry& entry, int offset) {
  if (format_ == FileFormat::OSK) {
    if (offset < kFirstOskWordByte) return 0;
    return OskPacketByte(Record(entry), offset);
  }
  if (!binary_.IsOpen()) return 0;
  return binary_.Byte(PacketBytePosition(entry.FilePosition, offset, byteReverse_));
}

std::uint8_t PacketReader::FileByte(const PacketEntry& entry, int offset) {
  if (!binary_.IsOpen()) return 0;
  return binary_.Byte(entry.FilePosition + offset);
}

bool PacketReader::IsEventPacket(const PacketEntry& entry) {
  if (format_ == FileFormat::OSK) {
    // Record returns a full-length vector for OSK even when nothing could be read, so this index
    // stays in range.
    return Record(entry)[kOskIdentifierValue].value == kOskEventProcess;
  }
  return Word(entry, 0) == kEventId;
}

}  // namespace taviron
