// taviron-cli convert: one sensor number and voltage through the conversion
// routines, as the General Tests dialog does.
#include <cmath>
#include <optional>
#include <string>

#include "cli/cli_commands.h"
#include "cli/cli_parser.h"
#include "cli/cli_session.h"
#include "core/calibration/conversion.h"
#include "core/calibration/field_reader.h"
#include "core/display/number_format.h"
#include "core/telemetry/input_file.h"

namespace taviron {

// Settles everything the arguments alone can decide before a session is started. No telemetry file
// is loaded: the session only supplies the tables that ConvertSensor reads.
int RunConvertCommand(const CliArgs& args, std::ostream& out, std::ostream& err) {
  CommonOptions common;
  std::string sensorText;
  std::string voltageText;
  CommandParser parser("convert", "One sensor number and voltage through the conversion routines.");
  parser.AddBaseDirOption(common);
  parser.App().add_option("SENSOR", sensorText, "sensor number")->type_name("")->required();
  parser.App().add_option("VOLTAGE", voltageText, "voltage in volts")->type_name("")->required();
  if (std::optional<int> rc = parser.Parse(args, out, err)) return *rc;
  // The bounds are those of a signed 16-bit number, so the casts to int below lose nothing: 40000
  // is refused here, while 0 passes and is left to the rule check.
  const auto sensor = ParseWholeNumber(sensorText, -32768, 32767);
  if (!sensor) {
    return parser.OptionError(
        err, "SENSOR '" + Printable(sensorText) + "' is not a whole number from -32768 to 32767");
  }
  const auto voltage = ParseNumber(voltageText);
  if (!voltage) return parser.OptionError(err, "VOLTAGE " + NumberFaultText(voltageText));

  if (!HasConversionRule(static_cast<int>(*sensor))) {
    err << "taviron-cli convert: sensor " << *sensor
        << " has no conversion rule (the sensors are 1 to 36)\n";
    return 2;
  }
  // Empty until StartSession fills it, so a non-zero code has to return before state is
  // dereferenced.
  std::optional<Session> state;
  if (int rc = StartSession(common, state, err, "convert"); rc != 0) return rc;
  const Converted c = ConvertSensor(state->Tables(), static_cast<int>(*sensor), *voltage);
  // A NaN or an infinity ends with exit code 2 and a line on err, so out carries either one finite
  // number with its units or nothing.
  if (!std::isfinite(c.value)) {
    err << "taviron-cli convert: sensor " << *sensor << " at " << ShortestRoundTrip(*voltage)
        << " V gives no finite value\n";
    return 2;
  }
  out << ShortestRoundTrip(c.value) << "\t" << c.units << "\n";
  return 0;
}

}  // namespace taviron
