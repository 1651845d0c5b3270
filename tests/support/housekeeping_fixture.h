#pragma once

// Shared fixtures of the housekeeping and auxiliary data window tests: a
// small set of configuration tables built in code and a state loaded from a
// telemetry file written by the simulator.

#include <cstdint>
#include <string>

#include "core/shell/session.h"
#include "simulator/telemetry_builder.h"

namespace taviron::hktest {

// Sensor s: packet byte 21 + s, channel 100 + s, scale exponent 8, label
// "S<s>" (so 36 sensors sit at bytes 22..57).
inline constexpr int kFirstSensorByte = 22;
inline int SensorByte(int s) { return 21 + s; }
inline int SensorChannel(int s) { return 100 + s; }
std::string SensorLabel(int s);
SensorTable MakeSensorTable(int count = 36);

// A straight-line N-type table: Temperature = Emf / 25 (Emf -10000..60000
// microvolts in steps of 1000), so the EMF of T degrees is 25 T.
ThermocoupleTable MakeLinearThermocouple();

// `rows` gauges with atmosphere 50 mV and vacuum 2 mV.
PressureCalibrationTable MakePressureTable(int rows = 5);

// A state with the three tables above (36 sensors, 5 pressure rows),
// reading files in packet byte order (ByteReverse clear).
Session MakeState(int sensors = 36, int pressureRows = 5);

// A fresh path in the test's temporary folder.
std::string TempPath(const std::string& name);

// Loads `path` into the state; fails the test when the load fails.
ChangeRecord LoadInto(Session& state, const std::string& path, FileFormat format);

}  // namespace taviron::hktest
