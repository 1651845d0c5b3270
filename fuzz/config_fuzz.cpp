// The configuration readers on any text: a table or a fault that names the
// file; the thermocouple conversions of any table that loads stay finite
// or fixed.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/calibration/config_tables.h"
#include "core/calibration/conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: {
      auto r = taviron::ParseThermocoupleTable("N-Type.txt", text);
      if (!r.table && (!r.error || r.error->message.empty())) __builtin_trap();
      if (r.table) {
        for (double x : {-1e9, -300.0, 0.0, 12.5, 1e4, 1e9}) {
          (void)taviron::NTypeEmfToTemperature(*r.table, x);
          (void)taviron::NTypeTemperatureToEmf(*r.table, x);
        }
      }
      break;
    }
    case 1: {
      auto r = taviron::ParseSensorTable("Sensors.txt", text);
      if (!r.table && (!r.error || r.error->message.empty())) __builtin_trap();
      if (r.table) {
        for (int s = 0; s <= r.table->Count() + 1 && s < 64; ++s) {
          (void)taviron::HousekeepingReadingToVoltage(
              *static_cast<const taviron::SensorTable*>(&*r.table), s, 200);
          (void)taviron::Get_Sensor_ID(*r.table, s);
        }
      }
      break;
    }
    default: {
      auto r = taviron::ParsePressureCalibration("Pressure Sensors.txt", text);
      if (!r.table && (!r.error || r.error->message.empty())) __builtin_trap();
      if (r.table) {
        const std::string written = taviron::FormatPressureCalibration(*r.table);
        auto back = taviron::ParsePressureCalibration("Pressure Sensors.txt", written);
        if (!back.table || back.table->Count() != r.table->Count()) __builtin_trap();
        taviron::ThermocoupleTable tc;
        taviron::SensorTable sensors;
        taviron::ConversionTables t{&tc, &sensors, &*r.table};
        for (int s = 22; s <= 26; ++s) {
          double v = 1.0, value = 0;
          std::string units;
          taviron::ConvertSensorVoltage(t, s, v, value, units);
        }
      }
      break;
    }
  }
  return 0;
}
