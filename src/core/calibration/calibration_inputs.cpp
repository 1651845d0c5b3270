/*
 * Checks the text of the dialog boxes before any table lookup and formats what the conversions
 * return, so text that is no number ends in an empty optional or a fault message.
 */
#include "core/calibration/calibration_inputs.h"

#include "core/calibration/field_reader.h"
#include "core/display/number_format.h"

namespace taviron {

std::string Ad590TemperatureText(const ThermocoupleTable& table, double emfMicrovolts) {
  // Rounding to two decimals loses digits, so sending this text back through Ad590EmfForText may
  // give a slightly different EMF.
  return FormatFixed(NTypeEmfToTemperature(table, emfMicrovolts), 2);
}

std::optional<double> Ad590EmfForText(const ThermocoupleTable& table, const std::string& text) {
  const auto celsius = ParseNumber(text);
  if (!celsius) return std::nullopt;
  return NTypeTemperatureToEmf(table, *celsius);
}

ConversionTestResult RunConversionTest(const ConversionTables& tables,
                                       const std::string& sensorText,
                                       const std::string& voltageText) {
  ConversionTestResult result;
  // The sensor is checked first: when both boxes are wrong, its message is the one returned, with
  // value and units left empty.
  const auto sensor = ParseWholeNumber(sensorText, -32768, 32767);
  if (!sensor) {
    result.fault = kSensorNumberFault;
    return result;
  }
  const auto voltage = ParseNumber(voltageText);
  if (!voltage) {
    result.fault = kVoltageFault;
    return result;
  }
  double v = *voltage;
  double value = 0;
  std::string units;
  ConvertSensorVoltage(tables, static_cast<int>(*sensor), v, value, units);
  result.value = FormatGeneral(value);
  result.units = units;
  return result;
}

}  // namespace taviron
