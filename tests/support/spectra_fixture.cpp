#include "support/spectra_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "core/telemetry/loader.h"

namespace taviron::spectra_fixture {

namespace fs = std::filesystem;

PacketStore StoreOfKinds(const std::string& kinds, std::int64_t complete) {
  PacketStore store;
  std::int64_t starts = 0;
  std::int64_t position = 23;
  for (char k : kinds) {
    PacketEntry e;
    e.FilePosition = position;
    position += 282;
    e.LanderPacketNumber = static_cast<std::int32_t>(store.ScienceList.Count() + 1);
    e.PacketLength = 32;
    e.SequenceCount = 0;
    e.LanderTime = 0;
    switch (k) {
      case 'S':
        e.Kind = PacketKind::IsotopeSpectrum;
        e.SequenceFlags = 2;
        break;
      case 'E':
        e.Kind = PacketKind::IsotopeSpectrum;
        e.SequenceFlags = 3;
        break;
      case 'c':
        e.Kind = PacketKind::IsotopeSpectrum;
        e.SequenceFlags = 0;
        break;
      case 'e':
        e.Kind = PacketKind::IsotopeSpectrum;
        e.SequenceFlags = 1;
        break;
      case 'G':
        e.Kind = PacketKind::GcSpectrum;
        break;
      case 'a':
        e.Kind = PacketKind::AuxiliaryData;
        break;
      default:
        e.Kind = PacketKind::ScienceUnknown;
        break;
    }
    if (e.Kind == PacketKind::IsotopeSpectrum) {
      ++store.Counts.IsotopeSpectrumCount;
      if (e.SequenceFlags & 2) ++starts;
    }
    if (e.Kind == PacketKind::GcSpectrum) ++store.Counts.GcSpectrumCount;
    if (e.Kind == PacketKind::AuxiliaryData) ++store.Counts.AuxiliaryCount;
    store.ScienceList.Append(e);
  }
  store.Counts.ScienceCount = store.ScienceList.Count();
  store.Counts.CompleteSpectraCount = complete < 0 ? starts : complete;
  return store;
}

std::vector<std::uint16_t> RampWords(int count, int base) {
  std::vector<std::uint16_t> words;
  for (int j = 0; j < count; ++j) words.push_back(static_cast<std::uint16_t>(0x10 * (base + j)));
  return words;
}

sim::LanderFile OnePacketPerRecord(const std::vector<sim::PacketBuilder>& packets) {
  sim::LanderFile file(282);
  for (const sim::PacketBuilder& p : packets) {
    file.NewRecord();
    file.Add(p);
  }
  return file;
}

PacketStore WriteAndLoad(const sim::LanderFile& file, const std::string& path, bool byteReverse) {
  EXPECT_TRUE(file.Write(path, byteReverse)) << path;
  ClassifyOptions options;
  options.byteReverse = byteReverse;
  LoadResult r = LoadTelemetryFile(path, FileFormat::CSS, options);
  EXPECT_TRUE(r.store.has_value()) << (r.error ? r.error->message : std::string());
  return r.store ? std::move(*r.store) : PacketStore{};
}

}  // namespace taviron::spectra_fixture
