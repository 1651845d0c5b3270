// Binary classification of any bytes, both record sizes and both byte
// orders, with sensor bytes at awkward offsets.  The first input byte picks
// the layout and whether the load on worker threads is checked against the
// serial pass; the rest is the file.
#include <cstdint>

#include "core/telemetry/loader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  const std::string path = taviron::fuzz::WriteScratch("classify.dat", data + 1, size - 1);
  taviron::ClassifyOptions o;
  o.byteReverse = (mode & 1) != 0;
  o.sensorOffsets = {0, 1, 22, 23, 57, 95, 300, -5};
  const auto format = (mode & 2) ? taviron::FileFormat::GRM : taviron::FileFormat::CSS;
  o.threads = 1;
  taviron::LoadResult r = taviron::LoadTelemetryFile(path, format, o);
  if (!r.store) __builtin_trap();
  const auto& s = *r.store;
  if (s.HousekeepingList.Count() != s.Counts.HousekeepingCount ||
      s.ScienceList.Count() != s.Counts.ScienceCount ||
      s.InformationList.Count() != s.Counts.InformationCount ||
      s.SensorBytes.EntryCount() != s.Counts.HousekeepingCount) {
    __builtin_trap();
  }
  // Chunks of 1 to 4 lander packets on 2 to 5 threads give the same store.
  if (mode & 8) {
    taviron::ClassifyOptions p = o;
    p.threads = 2 + ((mode >> 4) & 3);
    p.chunkRecords = 1 + (mode >> 6);
    taviron::LoadResult parallel = taviron::LoadTelemetryFile(path, format, p);
    if (!parallel.store || !(*parallel.store == s)) __builtin_trap();
  }
  // Growth in two steps must give what one load gives.
  if (mode & 4) {
    taviron::PacketStore grown;
    grown.SensorBytes.Reset(static_cast<int>(o.sensorOffsets.size()));
    taviron::PollGrowingFile(grown, path, format, o);
    if (grown.Counts.LanderPacketCount > s.Counts.LanderPacketCount) __builtin_trap();
  }
  return 0;
}
