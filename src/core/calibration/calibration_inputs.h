#pragma once

// What the AD590 temperature dialog and the General Tests dialog compute
// from their text boxes.

#include <optional>
#include <string>

#include "core/calibration/conversion.h"

namespace taviron {

// The AD590 dialog's box: the cold-junction temperature of `emfMicrovolts`,
// to two decimals.
std::string Ad590TemperatureText(const ThermocoupleTable& table, double emfMicrovolts);

// The EMF to store for the box text, or nullopt when the text is not a
// number (nothing changes then).
std::optional<double> Ad590EmfForText(const ThermocoupleTable& table, const std::string& text);

// Messages of the General Tests dialog for boxes that do not hold numbers.
inline constexpr const char* kSensorNumberFault =
    "The sensor number must be a whole number from -32768 to 32767";
inline constexpr const char* kVoltageFault = "The voltage must be a number";

struct ConversionTestResult {
  std::string value;  // value box
  std::string units;  // units box
  std::string fault;  // non-empty when a box did not hold a number
};

// The sensor box as a 16-bit integer and the voltage box as a number,
// through ConvertSensorVoltage with a value starting at 0 and empty units.
ConversionTestResult RunConversionTest(const ConversionTables& tables,
                                       const std::string& sensorText,
                                       const std::string& voltageText);

}  // namespace taviron
