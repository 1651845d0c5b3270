#pragma once

// Fixtures of the sensor trend tests: CSS files of housekeeping packets, one
// per lander packet, with given lander times and sensor bytes, for the
// 36-sensor state of the housekeeping tests.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/shell/session.h"

namespace taviron::trendtest {

// Byte of sensor s (1..36) in the k-th packet written (0-based).
using ByteFn = std::function<std::uint8_t(int sensor, int k)>;

// Bytes that vary with the packet and the sensor: thermocouples run
// through negative and positive readings, the AD590 reads 30..45 (so the
// cold-junction temperature changes from packet to packet).
std::uint8_t VaryingByte(int sensor, int k);

// Writes (or, with append, adds to) a CSS file of one concise housekeeping
// packet per lander packet at the given times; packet k's sequence count
// is `firstSequence` + k.
void WriteHousekeepingFile(const std::string& path, const std::vector<std::int64_t>& times,
                           const ByteFn& bytes = VaryingByte, bool append = false,
                           int firstSequence = 0);

// Times start, start + step, ... (n of them).
std::vector<std::int64_t> Times(std::int64_t start, std::int64_t step, int n);

}  // namespace taviron::trendtest
