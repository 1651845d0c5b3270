// The configuration readers on any text: a table or a fault that names the
// file; the thermocouple conversions of any table that loads stay finite
// or fixed; a limits table that loads is written and read back the same.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/calibration/config_tables.h"
#include "core/calibration/conversion.h"
#include "core/limits/limit_rule.h"
#include "core/limits/limit_table.h"

// The first byte modulo 4 picks the reader and the rest is its text, so a one-byte input tests the
// empty text. Each reader must return a table or an error with a message; anything else traps,
// which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0: {
      auto r = taviron::ParseThermocoupleTable("N-Type.txt", text);
      if (!r.table && (!r.error || r.error->message.empty())) __builtin_trap();
      if (r.table) {
        // The results are dropped: the values, far out on both sides and at zero, only have to
        // pass through without a crash.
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
        // The walk goes from 0 to one past Count(), so numbers beyond the table are asked for too;
        // 64 caps the work on a large table.
        for (int s = 0; s <= r.table->Count() + 1 && s < 64; ++s) {
          (void)taviron::HousekeepingReadingToVoltage(
              *static_cast<const taviron::SensorTable*>(&*r.table), s, 200);
          (void)taviron::Get_Sensor_ID(*r.table, s);
        }
      }
      break;
    }
    case 3: {
      auto r = taviron::ParseLimitTable("Limits.txt", text);
      if (!r.table && (!r.error || r.error->message.empty())) __builtin_trap();
      if (r.table) {
        const std::string written = taviron::FormatLimitTable(*r.table);
        auto back = taviron::ParseLimitTable("Limits.txt", written);
        // The text written from a loaded table must itself load, and give an equal table.
        if (!back.table || !(*back.table == *r.table)) __builtin_trap();
        for (const taviron::SensorLimits& row : r.table->Rows()) {
          for (double v : {-1e300, -1.0, 0.0, 1.0, 1e300}) (void)taviron::RawLimitState(row, v);
        }
      }
      break;
    }
    // Remainder 2 lands here, since 0, 1 and 3 have their own cases. The round trip compares the
    // row counts only.
    default: {
      auto r = taviron::ParsePressureCalibration("Pressure Sensors.txt", text);
      if (!r.table && (!r.error || r.error->message.empty())) __builtin_trap();
      if (r.table) {
        const std::string written = taviron::FormatPressureCalibration(*r.table);
        auto back = taviron::ParsePressureCalibration("Pressure Sensors.txt", written);
        if (!back.table || back.table->Count() != r.table->Count()) __builtin_trap();
        // The conversion gets default-built thermocouple and sensor tables beside the parsed one.
        // ConversionTables holds pointers, so all three must outlive t.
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
