#include "support/trend_fixture.h"

#include <gtest/gtest.h>

#include "simulator/telemetry_builder.h"
#include "support/housekeeping_fixture.h"

namespace taviron::trendtest {

std::uint8_t VaryingByte(int sensor, int k) {
  if (sensor == kAd590Sensor) return static_cast<std::uint8_t>(30 + (k % 16));
  return static_cast<std::uint8_t>((k * 37 + sensor * 11) % 256);
}

void WriteHousekeepingFile(const std::string& path, const std::vector<std::int64_t>& times,
                           const ByteFn& bytes, bool append, int firstSequence) {
  sim::LanderFile file(282);
  for (size_t k = 0; k < times.size(); ++k) {
    sim::PacketBuilder p = sim::Housekeeping(1);
    p.Sequence(3, firstSequence + static_cast<int>(k)).Time(times[k]);
    for (int s = 1; s <= 36; ++s) {
      p.Byte(hktest::SensorByte(s), bytes(s, static_cast<int>(k)));
    }
    file.NewRecord();
    file.Add(p);
  }
  ASSERT_TRUE(append ? file.Append(path) : file.Write(path)) << path;
}

std::vector<std::int64_t> Times(std::int64_t start, std::int64_t step, int n) {
  std::vector<std::int64_t> times;
  for (int i = 0; i < n; ++i) times.push_back(start + step * i);
  return times;
}

}  // namespace taviron::trendtest
