#include "core/telemetry/osk_reader.h"

#include "core/telemetry/packet_ids.h"

namespace taviron {

namespace {

constexpr int kOskIdentifierValue = 5;
// Packet bytes below this are header fields of an OSK record.
constexpr int kFirstOskWordByte = 16;

class OskPacketSource final : public PacketSource {
 public:
  OskPacketSource(const std::string& path, const std::vector<std::int64_t>* recordOffsets)
      : offsets_(recordOffsets) {
    if (!path.empty()) tokenizer_ = std::make_unique<OskTokenizer>(path);
  }
  bool IsOpen() const override { return tokenizer_ && tokenizer_->IsOpen(); }
  // The bytes below 16 are header fields of the record, not packet words:
  // they read 0.
  std::uint16_t Word(const PacketEntry& entry, int offset) override {
    if (offset < kFirstOskWordByte) return 0;
    return OskWordForByte(Record(entry), offset);
  }
  std::uint8_t Byte(const PacketEntry& entry, int offset) override {
    if (offset < kFirstOskWordByte) return 0;
    return OskPacketByte(Record(entry), offset);
  }
  std::uint8_t FileByte(const PacketEntry&, int) override { return 0; }
  const std::vector<OskValue>& Record(const PacketEntry& entry) override;
  bool IsEventPacket(const PacketEntry& entry) override {
    return Record(entry)[kOskIdentifierValue].value == kOskEventProcess;
  }

 private:
  std::unique_ptr<OskTokenizer> tokenizer_;
  const std::vector<std::int64_t>* offsets_ = nullptr;
  std::vector<OskValue> record_;
  std::int32_t recordNumber_ = -1;
};

const std::vector<OskValue>& OskPacketSource::Record(const PacketEntry& entry) {
  const std::int32_t landerPacket = entry.LanderPacketNumber;
  if (landerPacket == recordNumber_) return record_;
  recordNumber_ = landerPacket;
  record_.assign(kOskRecordValuesPlusOne, OskValue{});
  if (!IsOpen() || !offsets_ || landerPacket < 1 ||
      landerPacket >= static_cast<std::int64_t>(offsets_->size())) {
    return record_;
  }
  tokenizer_->Seek((*offsets_)[static_cast<size_t>(landerPacket)]);
  for (int k = 1; k <= kOskRecordValues; ++k) {
    double v = 0;
    std::int64_t offset = 0;
    std::string text;
    const auto status = tokenizer_->Next(v, offset, &text);
    if (status == OskTokenizer::Status::End) break;
    OskValue& value = record_[static_cast<size_t>(k)];
    value.value = status == OskTokenizer::Status::Value ? v : 0;
    value.text = std::move(text);
  }
  return record_;
}

class OskReader final : public TelemetryReader {
 public:
  std::int64_t CountLanderPackets(const std::string& path) const override {
    return CountOskLanderPackets(path);
  }
  std::optional<LoadError> Load(PacketStore& store, const PositionedFile& file,
                                const std::string& path,
                                const ClassifyOptions& options) const override {
    if (auto err = Classify_OSK_Packets(store, file, path, options)) return err;
    LoadOskSensorBytes(store, file, options);
    return std::nullopt;
  }
  void LoadSensorBytes(PacketStore& store, const PositionedFile& file,
                       const ClassifyOptions& options) const override {
    LoadOskSensorBytes(store, file, options);
  }
  std::unique_ptr<PacketSource> OpenPackets(
      const std::string& path, bool /*byteReverse*/,
      const std::vector<std::int64_t>* recordOffsets) const override {
    return std::make_unique<OskPacketSource>(path, recordOffsets);
  }
};

}  // namespace

std::unique_ptr<TelemetryReader> MakeOskReader(const TelemetryFormat&) {
  return std::make_unique<OskReader>();
}

}  // namespace taviron
