// taviron-cli convert: one sensor number and voltage through the conversion
// routines, as the General Tests dialog does.
#include <cmath>
#include <optional>
#include <string>

#include "cli/cli_commands.h"
#include "cli/cli_session.h"
#include "core/calibration/conversion.h"
#include "core/calibration/field_reader.h"
#include "core/display/number_format.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

constexpr const char* kUsage = "usage: convert [--base-dir DIR] SENSOR VOLTAGE";

int Bad(std::ostream& err, const std::string& text) {
  err << "taviron-cli convert: " << text << "\n";
  return 2;
}

}  // namespace

int RunConvertCommand(const CliArgs& args, std::ostream& out, std::ostream& err) {
  CommonOptions common;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsEnded && a == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && a == "--base-dir") {
      if (i + 1 >= args.size()) return Bad(err, "--base-dir needs a value; " + std::string(kUsage));
      common.baseDir = args[++i];
      common.hasBaseDir = true;
    } else if (!optionsEnded && a.rfind("--base-dir=", 0) == 0) {
      common.baseDir = a.substr(11);
      common.hasBaseDir = true;
    } else if (!optionsEnded && a.size() > 2 && a.rfind("--", 0) == 0) {
      return Bad(err, "unknown option '" + Printable(a) + "'; " + kUsage);
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return Bad(err, kUsage);
  const auto sensor = ParseWholeNumber(positional[0], -32768, 32767);
  if (!sensor) {
    return Bad(err, "SENSOR '" + Printable(positional[0]) +
                        "' is not a whole number from -32768 to 32767");
  }
  const auto voltage = ParseNumber(positional[1]);
  if (!voltage) return Bad(err, "VOLTAGE " + NumberFaultText(positional[1]));

  std::optional<Session> state;
  if (int rc = StartSession(common, state, err, "convert"); rc != 0) return rc;
  const Converted c = ConvertSensor(state->Tables(), static_cast<int>(*sensor), *voltage);
  if (!std::isfinite(c.value)) {
    return Bad(err, "sensor " + std::to_string(*sensor) + " at " + ShortestRoundTrip(*voltage) +
                        " V gives no finite value");
  }
  out << ShortestRoundTrip(c.value) << "\t" << c.units << "\n";
  return 0;
}

}  // namespace taviron
