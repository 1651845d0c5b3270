#include "core/telemetry/binary_reader.h"

#include "core/telemetry/packet_ids.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

namespace {

class BinaryPacketSource final : public PacketSource {
 public:
  BinaryPacketSource(const std::string& path, bool byteReverse) : byteReverse_(byteReverse) {
    if (!path.empty()) file_.Open(path);
  }
  bool IsOpen() const override { return file_.IsOpen(); }
  std::uint16_t Word(const PacketEntry& entry, int offset) override {
    if (!file_.IsOpen()) return 0;
    return file_.Get_Word(entry.FilePosition + offset, byteReverse_);
  }
  std::uint8_t Byte(const PacketEntry& entry, int offset) override {
    if (!file_.IsOpen()) return 0;
    return file_.Byte(PacketBytePosition(entry.FilePosition, offset, byteReverse_));
  }
  std::uint8_t FileByte(const PacketEntry& entry, int offset) override {
    if (!file_.IsOpen()) return 0;
    return file_.Byte(entry.FilePosition + offset);
  }
  const std::vector<OskValue>& Record(const PacketEntry&) override {
    static const std::vector<OskValue> kNone;
    return kNone;
  }
  bool IsEventPacket(const PacketEntry& entry) override { return Word(entry, 0) == kEventId; }

 private:
  bool byteReverse_;
  TelemetryFile file_;
};

class BinaryReader final : public TelemetryReader {
 public:
  explicit BinaryReader(int recordSize) : recordSize_(recordSize) {}

  std::int64_t CountLanderPackets(const std::string& path) const override {
    return CountBinaryLanderPackets(FileLength(path), recordSize_);
  }
  std::optional<LoadError> Load(PacketStore& store, const PositionedFile& file,
                                const std::string& path,
                                const ClassifyOptions& options) const override {
    return LoadBinaryFile(store, file, path, recordSize_, options);
  }
  void LoadSensorBytes(PacketStore& store, const PositionedFile& file,
                       const ClassifyOptions& options) const override {
    LoadBinarySensorBytes(store, file, options);
  }
  bool CanPoll() const override { return true; }
  std::int64_t PolledBytes(std::int64_t size) const override {
    return PolledBinaryBytes(size, recordSize_);
  }
  std::int64_t Poll(PacketStore& store, const PositionedFile& file,
                    const ClassifyOptions& options) const override {
    return PollBinaryFile(store, file, recordSize_, options);
  }
  bool ReadAfresh(PacketStore& store, const PositionedFile& file,
                  const ClassifyOptions& options) const override {
    return ReadBinaryFileAfresh(store, file, recordSize_, options);
  }
  std::unique_ptr<PacketSource> OpenPackets(
      const std::string& path, bool byteReverse,
      const std::vector<std::int64_t>* /*recordOffsets*/) const override {
    return std::make_unique<BinaryPacketSource>(path, byteReverse);
  }

 private:
  int recordSize_;
};

}  // namespace

std::unique_ptr<TelemetryReader> MakeBinaryReader(const TelemetryFormat& format) {
  return std::make_unique<BinaryReader>(format.recordSize);
}

}  // namespace taviron
