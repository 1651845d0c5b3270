/*
 * Turns ADC words and housekeeping bytes into voltages, and voltages into engineering values with
 * units. A byte first gets its sign and the scale from the sensor table; the resulting voltage is
 * then converted by a rule chosen from the sensor number alone. Thermocouples go through one
 * interpolation routine that serves both directions by swapping columns, and it needs the derived
 * columns filled in beforehand. Missing tables or rows lead to fixed fallback values and not to
 * errors.
 */
#include "core/calibration/conversion.h"

#include <cmath>
#include <limits>

namespace taviron {

namespace {

// Limits the row count to what the arrays hold, since Interpolate indexes by it without further
// checks.
int UsableRows(const ThermocoupleTable& table) {
  if (table.RowCount < 0) return 0;
  return table.RowCount > kMaxThermocoupleRows ? kMaxThermocoupleRows : table.RowCount;
}

// Quadratic interpolation of column `to` over column `from`, rows 2..n-1.
// Inputs outside that range give `below` or `above`.
double Interpolate(const std::array<double, kMaxThermocoupleRows + 1>& from,
                   const std::array<double, kMaxThermocoupleRows + 1>& to,
                   const std::array<double, kMaxThermocoupleRows + 1>& slope,
                   const std::array<double, kMaxThermocoupleRows + 1>& curve, int n, double x,
                   double below, double above) {
  // An empty table has 0 in from[2], so a negative input gives `below` and any other gives
  // `above`.
  if (n < 3) return x < from[2] ? below : above;  // no inner rows to interpolate on
  if (x < from[2]) return below;
  if (x > from[n - 1]) return above;
  int j = 2;
  // Finds the last inner row not above x, which relies on an ascending column. At x equal to
  // from[n - 1] the distance is 0 and the row's own value comes back; a NaN stays at row 2 and
  // gives NaN.
  for (int i = 3; i <= n - 1 && from[i] <= x; ++i) j = i;
  const double d = x - from[j];
  return to[j] + slope[j] * d + curve[j] * d * d / 2;
}

const ThermocoupleTable& EmptyThermocouple() {
  static const ThermocoupleTable kEmpty;
  return kEmpty;
}

}  // namespace

double ADC_Voltage(std::uint32_t word) {
  // Only the low 16 bits count: 0x8000 becomes -32768 and gives -10 V, 0x7FFF gives just under 10
  // V.
  std::int32_t x = static_cast<std::int32_t>(word & 0xFFFFu);
  if (x > 32767) x -= 65536;
  return x * 10.0 / 32768.0;
}

HousekeepingVoltage HousekeepingReadingToVoltage(const SensorTable& sensors, int sensor,
                                                 std::uint8_t byte) {
  HousekeepingVoltage out;
  int r = byte;
  // Bytes above 127 are negative for most sensors: 200 becomes -56. The two exempt sensors use the
  // full 0 to 255, and sensors 32 to 36 turn negative only above 210, so there 200 stays 200 and
  // 211 becomes -45.
  if (byte > 127 && sensor != kAd590Sensor && sensor != kDockingStationSensor) {
    if (sensor >= 32 && sensor <= 36) {
      if (byte > 210) r = byte - 256;
    } else {
      r = byte - 256;
    }
  }
  out.RawReading = r;
  // A sensor missing from the table has no scale: its voltages stay 0.
  if (!sensors.Valid(sensor)) return out;
  const int exponent = sensors[sensor].ScaleExponent;
  // The pair brackets the step that one byte value covers. With exponent 8 and reading 100, the
  // low voltage is 25600 x 10 / 32768 = 7.8125 and the high one, from 101, is 7.890625.
  out.VoltageLow = std::ldexp(static_cast<double>(r), exponent) * 10.0 / 32768.0;
  out.VoltageHigh = std::ldexp(static_cast<double>(r + 1), exponent) * 10.0 / 32768.0;
  return out;
}

void HousekeepingReadingToVoltage(SensorTable& sensors, int sensor, std::uint8_t byte) {
  if (!sensors.Valid(sensor)) return;
  // The cast to const selects the overload that returns a value; without it the call would resolve
  // to this function again.
  const HousekeepingVoltage v =
      HousekeepingReadingToVoltage(static_cast<const SensorTable&>(sensors), sensor, byte);
  SensorRecord& rec = sensors[sensor];
  rec.RawReading = v.RawReading;
  rec.VoltageLow = v.VoltageLow;
  rec.VoltageHigh = v.VoltageHigh;
}

int Get_Sensor_ID(const SensorTable& sensors, std::int64_t channel) {
  int id = 0;
  for (int s = 1; s <= sensors.Count(); ++s) {
    // The search does not stop at a match, so the highest sensor wins among duplicates. The
    // comparison is made in 64 bits: channel 65537 does not match ChannelId 1.
    if (sensors[s].ChannelId == channel) id = s;
  }
  return id;
}

double NTypeEmfToTemperature(const ThermocoupleTable& table, double emfMicrovolts) {
  return Interpolate(table.Emf, table.Temperature, table.SlopeTemp, table.CurveTemp,
                     UsableRows(table), emfMicrovolts, -280.0, 2000.0);
}

double NTypeTemperatureToEmf(const ThermocoupleTable& table, double celsius) {
  return Interpolate(table.Temperature, table.Emf, table.SlopeEmf, table.CurveEmf,
                     UsableRows(table), celsius, -6600.0, 50000.0);
}

// HasConversionRule takes an empty text to mean that there is no rule, so a sensor given a rule
// needs units here as well.
std::string SensorUnits(int sensor) {
  if (IsThermocoupleSensor(sensor) || sensor == kAd590Sensor) return kUnitsCelsius;
  if (sensor >= 22 && sensor <= 25) return "bar";
  switch (sensor) {
    case 26:
      return "mbar";
    case 29:
      return "mm";
    case 30:
      return "uA";
    case 31:
      return "kV";
    case 32:
    case 33:
    case 36:
      return "V";
    case 34:
    case 35:
      return "mA";
    default:
      return "";
  }
}

void ConvertSensorVoltage(const ConversionTables& tables, int sensor, double& voltage,
                          double& value, std::string& units) {
  value = 0;
  const double v = voltage;
  if (IsThermocoupleSensor(sensor)) {
    const ThermocoupleTable& tc = tables.thermocouple ? *tables.thermocouple : EmptyThermocouple();
    // The factor turns volts into the microvolts of the table: 0.1 V is looked up as 1000.
    value = NTypeEmfToTemperature(tc, v * 10000.0);
    units = kUnitsCelsius;
    return;
  }
  if (IsPressureGauge(sensor)) {
    units = SensorUnits(sensor);
    // Rows are found by position, not by SensorNumber: gauge 22 uses row 1 and gauge 26 uses row
    // 5.
    const int row = sensor - 21;
    if (tables.pressure == nullptr || !tables.pressure->Valid(row)) {
      // No calibration row: nothing to subtract or divide by.
      value = kPressureInvalid;
      return;
    }
    const PressureCalibrationRow& cal = (*tables.pressure)[row];
    const double signal = 10.0 * v - cal.VacuumMillivolts;
    // Written back before the span is tested, so the caller gets the signal even when the value is
    // invalid.
    voltage = signal;
    const double span = cal.AtmosphereMillivolts - cal.VacuumMillivolts;
    if (span == 0 || !std::isfinite(span)) {
      value = kPressureInvalid;
      return;
    }
    // With vacuum 10, atmosphere 1010 and v = 51 the signal is 500 and the span 1000, giving 0.5
    // bar; the last gauge shows 500 mbar.
    value = signal / span;
    if (sensor == kPressureGaugeLast) value *= 1000.0;
    return;
  }
  switch (sensor) {
    case kAd590Sensor:
      value = 100.0 * v - 273.0;
      break;
    case kDockingStationSensor:
      value = 5.2 * v;
      break;
    case 30:
      value = 100.0 * v;
      break;
    case 31:
      value = v;
      break;
    case 32:
      value = 2.0 * v;
      break;
    case 33:
      value = 10.0 * v;
      break;
    case 34:
    case 35:
      value = 1000.0 * v;
      break;
    case 36:
      value = 100.0 * v;
      break;
    default:
      return;  // no rule: value 0, units left as they were
  }
  units = SensorUnits(sensor);
}

Converted ConvertSensor(const ConversionTables& tables, int sensor, double voltage) {
  Converted c;
  // Works on a copy, so the write-back for pressure gauges ends here.
  double v = voltage;
  ConvertSensorVoltage(tables, sensor, v, c.value, c.units);
  return c;
}

double Ad590ByteColdJunctionEmf(const ConversionTables& tables, std::uint8_t ad590Byte) {
  // Without sensor 28 the voltage would stay 0 and pass for -273 degrees, so 0 is returned before
  // converting.
  if (!tables.sensors || !tables.thermocouple || !tables.sensors->Valid(kAd590Sensor)) return 0.0;
  const HousekeepingVoltage v =
      HousekeepingReadingToVoltage(*tables.sensors, kAd590Sensor, ad590Byte);
  const double temperature = ConvertSensor(tables, kAd590Sensor, v.VoltageLow).value;
  return NTypeTemperatureToEmf(*tables.thermocouple, temperature);
}

double Log10(double x) {
  if (x > 0) return std::log(x) / std::log(10.0);
  if (x == 0) return -std::numeric_limits<double>::infinity();
  // Reached for negative numbers and also for NaN, which fails both comparisons above.
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace taviron
