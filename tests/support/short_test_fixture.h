#pragma once

// Shared fixture of the short test tests: a configuration folder (linear
// N-type table, 36 sensors, pressure calibration, range files) and
// telemetry files holding short-form tests built from the reading map.
//
// Sensor s has channel s + 1, except the nanotip current (sensor 30,
// channel 64) and the 28 V supply current (sensor 35, channel 144), so the
// first packet of a Cruise Phase test carries the channel words 23
// (reading 1), 64 (reading 8), 0 (reading 27, unused) and 144 (reading 29).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/shell/session.h"
#include "core/shorttest/test_mode.h"
#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

namespace taviron::testing_shorttest {

std::uint16_t ChannelOfSensor(int sensor);

// Sensor numbers used by the reading map.
inline constexpr int k5VCurrentSensor = 34;
inline constexpr int k28VCurrentSensor = 35;

// Words of the fixture readings and the values they convert to.
inline constexpr std::uint16_t kOffCurrentWord5 = 1024;  // 312.5 mA
inline constexpr std::uint16_t kOnCurrentWord5 = 1280;   // 390.625 mA (+78.1)
inline constexpr std::uint16_t kOffCurrentWord28 = 512;  // 156.25 mA
inline constexpr std::uint16_t kOnCurrentWord28 = 768;   // 234.375 mA (+78.1)
inline constexpr std::uint16_t kAd590Word = 9728;        // 2.96875 V = 23.875 oC
inline constexpr std::uint16_t kInitialTempWord = 256;   // 781.25 uV
inline constexpr std::uint16_t kFinalTempWord = 1024;    // 3125 uV: +58.6 oC
inline constexpr std::uint16_t kRfWord = 1024;           // 462.20 kHz

// One reading of the fixture test: the channel word and the value word.
struct FixtureReading {
  std::uint16_t channel = 0;
  std::uint16_t word = 0;
};
using FixtureReadings = std::array<FixtureReading, 233>;  // 1..232

// The 232 readings of a test that passes the default range file: every
// reading number carries the sensor the reading map gives it.
FixtureReadings PassingReadings(ShortTestMode mode);

// A range file of 38 records with wide limits (-100000..100000) in every
// pair, except the RF frequency (380..700 kHz) and the records given.
using RangeLimits = std::array<double, 6>;
std::string RangeFileText(const std::map<int, RangeLimits>& records = {});

// The eight auxiliary data packets of a test (slot s has sequence count
// q0 + s - 1 and lander time t0 + 10 s); only the slots in `slots`.
std::vector<sim::PacketBuilder> TestPackets(const FixtureReadings& readings, int q0,
                                            std::int64_t t0,
                                            const std::vector<int>& slots = {1, 2, 3, 4, 5, 6, 7,
                                                                             8});
// An RF calibration report event carrying `rfWord` at offset 56.
sim::PacketBuilder RfReport(std::int64_t time, std::uint16_t rfWord);

class ShortTestFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  const std::string& BaseDir() const { return baseDir_; }
  Session& State() { return *state_; }

  // Writes the range file of a format and mode.
  void WriteRanges(const std::string& format, const std::string& mode, const std::string& text);
  // Writes the packets, one lander packet each, and loads the file.
  std::string LoadPackets(const std::vector<sim::PacketBuilder>& packets,
                          FileFormat format = FileFormat::CSS, bool byteReverse = false);
  // A whole test in packets: a housekeeping packet before it, the test
  // packets of `slots` and its RF report.
  std::vector<sim::PacketBuilder> WholeTest(const FixtureReadings& readings,
                                            const std::vector<int>& slots = {1, 2, 3, 4, 5, 6, 7,
                                                                             8});

  test::TempDir tmp_{"shorttest"};
  std::filesystem::path dir_ = tmp_.Path();
  std::string baseDir_;
  std::optional<Session> state_;
};

}  // namespace taviron::testing_shorttest
