/*
 * Delivers packet words from a binary or an OSK file, the format choosing the path when the file
 * is opened and again on each read. Binary words are fetched by file position, while OSK words go
 * through Record, which parses a whole record and keeps it for further reads of the same packet.
 */
#include "core/shorttest/test_packet_reader.h"

namespace taviron {

namespace {
constexpr std::uint16_t kEventIdentifier = 0x0F37;
constexpr double kOskEventProcessId = 1847;
constexpr int kOskIdentifierValue = 5;
}  // namespace

// The offsets are held by pointer, not copied, so the vector must outlive the reader.
TestPacketReader::TestPacketReader(const std::string& path, FileFormat format, bool byteReverse,
                                   const std::vector<std::int64_t>* oskRecordOffsets)
    : format_(format), byteReverse_(byteReverse), oskOffsets_(oskRecordOffsets) {
  if (path.empty()) return;
  if (format == FileFormat::OSK) {
    osk_ = std::make_unique<OskTokenizer>(path);
  } else if (IsBinaryFormat(format)) {
    binary_.Open(path);
  }
}

TestPacketReader::~TestPacketReader() = default;

bool TestPacketReader::IsOpen() const {
  if (format_ == FileFormat::OSK) return osk_ && osk_->IsOpen();
  return binary_.IsOpen();
}

// Returns a reference to the one cached record; a call with another packet number overwrites what
// it refers to.
const std::vector<OskValue>& TestPacketReader::Record(std::int32_t landerPacket) {
  if (landerPacket == recordNumber_) return record_;
  // Set before loading, so a record that cannot be found is cached as default values too.
  recordNumber_ = landerPacket;
  record_.assign(kOskRecordValuesPlusOne, OskValue{});
  if (!osk_ || !osk_->IsOpen() || !oskOffsets_ || landerPacket < 1 ||
      landerPacket >= static_cast<std::int64_t>(oskOffsets_->size())) {
    return record_;
  }
  osk_->Seek((*oskOffsets_)[static_cast<size_t>(landerPacket)]);
  for (int k = 1; k <= kOskRecordValues; ++k) {
    double v = 0;
    std::int64_t offset = 0;
    const auto status = osk_->Next(v, offset);
    if (status == OskTokenizer::Status::End) break;
    // A token that is not a value still takes its place as 0, which keeps the later values at
    // their index.
    record_[static_cast<size_t>(k)].value = status == OskTokenizer::Status::Value ? v : 0;
  }
  return record_;
}

std::uint16_t TestPacketReader::Word(const PacketEntry& entry, int offset) {
  if (format_ == FileFormat::OSK) {
    // Bytes below 16 are header fields, not packet words, in an OSK record.
    if (offset < 16) return 0;
    return OskWordForByte(Record(entry.LanderPacketNumber), offset);
  }
  if (!binary_.IsOpen()) return 0;
  return binary_.Get_Word(entry.FilePosition + offset, byteReverse_);
}

bool TestPacketReader::IsEventPacket(const PacketEntry& entry) {
  if (format_ == FileFormat::OSK) {
    return Record(entry.LanderPacketNumber)[kOskIdentifierValue].value == kOskEventProcessId;
  }
  return Word(entry, 0) == kEventIdentifier;
}

}  // namespace taviron
