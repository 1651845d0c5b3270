/*
 * Builds sensor, thermocouple and pressure tables in memory and joins them into a Session, so no
 * configuration files are needed. MakeState takes the table sizes, and LoadInto then reads a
 * recording into that session. TempPath supplies file names in a folder kept for the running test.
 */
#include "support/housekeeping_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "support/temp_dir.h"

namespace taviron::hktest {

std::string SensorLabel(int s) { return "S" + std::to_string(s); }

SensorTable MakeSensorTable(int count) {
  SensorTable t;
  for (int s = 1; s <= count; ++s) {
    SensorRecord r;
    r.Name = "sensor " + std::to_string(s);
    r.HkByteOffset = SensorByte(s);
    r.ChannelId = static_cast<std::int16_t>(SensorChannel(s));
    r.ScaleExponent = 8;
    r.Label = SensorLabel(s);
    t.Records.push_back(r);
  }
  return t;
}

ThermocoupleTable MakeLinearThermocouple() {
  ThermocoupleTable t;
  int n = 0;
  // Gives 71 rows stored from index 1. Row 11 is 0 EMF at 0 degrees and the last is 60000 at 2400,
  // so every 25 units of EMF are one degree.
  for (int emf = -10000; emf <= 60000; emf += 1000) {
    ++n;
    t.Emf[static_cast<size_t>(n)] = emf;
    t.Temperature[static_cast<size_t>(n)] = emf / 25.0;
  }
  t.RowCount = n;
  // Called last, once the rows and RowCount are filled in.
  t.DeriveColumns();
  return t;
}

PressureCalibrationTable MakePressureTable(int rows) {
  PressureCalibrationTable t;
  for (int r = 1; r <= rows; ++r) {
    // Row 1 belongs to channel 22, so five rows cover 22 to 26.
    t.Rows.push_back({static_cast<std::int16_t>(21 + r), 50.0, 2.0});
  }
  return t;
}

Session MakeState(int sensors, int pressureRows) {
  SessionConfiguration c;
  c.Sensors = MakeSensorTable(sensors);
  c.Thermocouple = MakeLinearThermocouple();
  c.Pressure = MakePressureTable(pressureRows);
  Session state(std::move(c));
  state.SetByteReverse(false);
  return state;
}

std::string TempPath(const std::string& name) {
  // One folder for each test, removed when the test program ends.
  static std::map<std::string, std::unique_ptr<test::TempDir>> folders;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string test =
      info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
  // Repeated calls in one test share a folder; calls outside a test share the one under the empty
  // key.
  std::unique_ptr<test::TempDir>& folder = folders[test];
  if (!folder) folder = std::make_unique<test::TempDir>("hkaux");
  return folder->Path(name);
}

ChangeRecord LoadInto(Session& state, const std::string& path, FileFormat format) {
  const LoadOutcome r = state.Load(path, format);
  EXPECT_FALSE(r.Failed()) << r.Message();
  // Without a change record the caller gets a default one, after a failed load too.
  return r.change.value_or(ChangeRecord{});
}

}  // namespace taviron::hktest
