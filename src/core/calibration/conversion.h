#pragma once

// The one place where readings become engineering units: ADC words and
// housekeeping bytes become voltages, channel identifiers become sensor
// numbers, and a sensor number with a voltage becomes a value with units.
// Thermocouples convert through the N-type table and can be corrected for
// the cold junction measured by the AD590 sensor.

#include <cstdint>
#include <string>

#include "core/calibration/config_tables.h"

namespace taviron {

// Sensor numbers with a rule of their own.
inline constexpr int kAd590Sensor = 28;
inline constexpr int kDockingStationSensor = 29;
inline constexpr int kPressureGaugeFirst = 22;
inline constexpr int kPressureGaugeLast = 26;
inline bool IsThermocoupleSensor(int s) { return (s >= 1 && s <= 21) || s == 27; }
inline bool IsPressureGauge(int s) { return s >= 22 && s <= 26; }

// Units texts.
inline constexpr const char* kUnitsCelsius = "oC";

// Value shown for a pressure gauge whose calibration row is missing or has
// equal atmosphere and vacuum readings: no division is made.
inline constexpr double kPressureInvalid = -999.0;

struct ConversionTables {
  const ThermocoupleTable* thermocouple = nullptr;
  const SensorTable* sensors = nullptr;
  const PressureCalibrationTable* pressure = nullptr;
};

// x > 32767 counts as x - 65536; voltage = x * 10 / 32768.
double ADC_Voltage(std::uint32_t word);

// Sign rule and voltage pair of a housekeeping byte for sensor s.
struct HousekeepingVoltage {
  std::int32_t RawReading = 0;
  double VoltageLow = 0;
  double VoltageHigh = 0;
};
HousekeepingVoltage HousekeepingReadingToVoltage(const SensorTable& sensors, int sensor,
                                                 std::uint8_t byte);
// The same, writing RawReading, VoltageLow and VoltageHigh into the record.
void HousekeepingReadingToVoltage(SensorTable& sensors, int sensor, std::uint8_t byte);

// Highest sensor number whose ChannelId equals `channel`; 0 when none.
int Get_Sensor_ID(const SensorTable& sensors, std::int64_t channel);

double NTypeEmfToTemperature(const ThermocoupleTable& table, double emfMicrovolts);
double NTypeTemperatureToEmf(const ThermocoupleTable& table, double celsius);

// value := engineering value of `voltage` for sensor s; units := its units
// (left as they were for a sensor number without a rule).  For pressure
// gauges the gauge signal above vacuum (millivolts) is written back into
// `voltage`.
void ConvertSensorVoltage(const ConversionTables& tables, int sensor, double& voltage,
                          double& value, std::string& units);

// Convenience: value and units of a sensor for a voltage, without write-back.
struct Converted {
  double value = 0;
  std::string units;
};
Converted ConvertSensor(const ConversionTables& tables, int sensor, double voltage);

// Units text of a sensor number ("" without a rule).
std::string SensorUnits(int sensor);
// Whether the conversion routines have a rule for the sensor number (1..36);
// ConvertSensor gives 0 without units for any other.
inline bool HasConversionRule(int sensor) { return !SensorUnits(sensor).empty(); }

double Log10(double x);

// The cold-junction EMF (microvolts) that an AD590 housekeeping byte gives:
// the low voltage of its reading converted as sensor 28, and the N-type EMF
// of that temperature.  0 when the sensor table holds no sensor 28.
double Ad590ByteColdJunctionEmf(const ConversionTables& tables, std::uint8_t ad590Byte);

// The voltage of a docking-station sensor sample word (0..65535 for 0..20 V).
inline double DockingStationSampleVoltage(std::uint16_t word) { return word * 20.0 / 65535.0; }

// Cold-junction rule: the voltage of a thermocouple channel corrected by the
// cold-junction EMF (microvolts): V + Ecj * 100 / 1e6.
inline double ColdJunctionCorrected(double voltage, double coldJunctionEmfMicrovolts) {
  return voltage + coldJunctionEmfMicrovolts * 100.0 / 1000000.0;
}

}  // namespace taviron
