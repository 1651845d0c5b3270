#pragma once

// The sensor layout the simulated instrument reports with, the same one the
// shipped configuration folder describes: for each of the 36 sensors its
// housekeeping byte offset, the channel identifier of its auxiliary
// readings and its label; the pressure gauge calibration; and the inverse
// of the workstation's conversions, which turns a modelled engineering value
// into the voltage, ADC word or housekeeping byte the instrument would send.

#include <array>
#include <cstddef>
#include <cstdint>

namespace taviron::sim {

inline constexpr int kSensorCount = 36;
inline constexpr int kScaleExponent = 8;

struct SensorDefinition {
  const char* name;   // short name (Sensors.txt field 1)
  int hkByteOffset;   // packet byte of its housekeeping reading
  int channelId;      // channel identifier of its auxiliary readings
  const char* label;  // display label
};

// Sensor s (1..36) at index s; index 0 is empty.
const std::array<SensorDefinition, kSensorCount + 1>& Sensors();
inline int SensorOffset(int s) { return Sensors()[static_cast<size_t>(s)].hkByteOffset; }
inline int SensorChannel(int s) { return Sensors()[static_cast<size_t>(s)].channelId; }

// Sensor numbers by role.
namespace sensor {
inline constexpr int kReactor1 = 1, kReactor2 = 2, kReactor4 = 3, kReactor5 = 4, kReactor6 = 5;
inline constexpr int kReactor7 = 6, kReactor8 = 7, kReactor9 = 8, kReactor13 = 9, kReactor15 = 10;
inline constexpr int kLValve1 = 11, kLValve2 = 12, kLValve5 = 13, kLValve6 = 14, kLValve7 = 15;
inline constexpr int kGcHeater = 16, kManifold1 = 17, kManifold2 = 18, kIonTrap = 19;
inline constexpr int kOven = 20, kTransferPipe = 21;
inline constexpr int kGauge1 = 22, kGauge2 = 23, kGauge3 = 24, kGauge4 = 25, kGauge5 = 26;
inline constexpr int kReactor14 = 27, kAd590 = 28, kDockingStation = 29, kNanotip = 30;
inline constexpr int kDetectorVoltage = 31, kSupply5V = 32, kSupply28V = 33;
inline constexpr int kCurrent5V = 34, kCurrent28V = 35, kRfCalibration = 36;
}  // namespace sensor

inline bool IsThermocouple(int s) { return (s >= 1 && s <= 21) || s == 27; }
inline bool IsGauge(int s) { return s >= 22 && s <= 26; }

struct GaugeCalibration {
  double atmosphereMillivolts;
  double vacuumMillivolts;
};
// Gauges 1..5 (sensors 22..26) at index 0..4: the calibration in use
// (Pressure Sensors.txt) and the maker's default.
const std::array<GaugeCalibration, 5>& PressureCalibration();
const std::array<GaugeCalibration, 5>& DefaultPressureCalibration();

// Voltage at the ADC input that converts to `value` for sensor s: pressures
// in bar (mbar for gauge 5), temperatures in degrees Celsius, and so on.
// A thermocouple signal is taken against a cold junction whose EMF is
// `coldJunctionMicrovolts`.
double VoltageForValue(int s, double value, double coldJunctionMicrovolts);

// 16-bit two's-complement ADC word of a voltage (full scale +/-10 V).
std::uint16_t AdcWord(double volts);
// Housekeeping byte of a voltage for sensor s: the top bits of the ADC
// count, with the sign rule of the sensor (AD590 and docking station are
// unsigned, the rails and RF calibration read 211..255 as negative).
std::uint8_t HousekeepingByte(int s, double volts);

}  // namespace taviron::sim
