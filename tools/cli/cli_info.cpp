// taviron-cli info: one information packet as the information window shows
// it: its kind label, its words and the five decoded lines.
#include <charconv>
#include <optional>

#include "cli/cli_commands.h"
#include "cli/cli_session.h"
#include "core/information/information_display.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

const char* ColourName(const Rgb& c) { return c == kRed ? "red" : "black"; }

}  // namespace

int RunInfoCommand(const CliArgs& argsIn, std::ostream& out, std::ostream& err) {
  CliArgs args = argsIn;
  CommonOptions common;
  std::string problem = ParseCommonOptions(args, common);
  if (problem.empty() && args.size() != 2) problem = "FILE and a packet number N are expected";
  std::int64_t n = 0;
  if (problem.empty()) {
    const std::string& text = args[1];
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) {
      problem = "packet number '" + Printable(text) + "' is not a whole number";
    }
  }
  if (!problem.empty()) {
    err << "taviron-cli info: " << problem << "\n";
    return 2;
  }
  std::optional<Session> state;
  if (int rc = OpenSession(common, args[0], state, err, "info"); rc != 0) return rc;
  const std::int64_t count = state->Store().InformationList.Count();
  if (n < 1 || n > count) {
    err << "taviron-cli info: " << PrintablePath(args[0]) << ": information packet " << n
        << " does not exist (the file has " << count << ")\n";
    return 2;
  }
  state->InformationIndex = n;
  const InformationDisplay view = BuildInformationDisplay(*state, n);
  std::string text = "KindLabel=" + view.kindLabel + "\nWords=";
  if (state->Format() == FileFormat::OSK) {
    for (size_t k = 1; k < view.oskRecord.size(); ++k) {
      if (k > 1) text += ' ';
      text += view.oskRecord[k].text.empty() ? "0" : view.oskRecord[k].text;
    }
  } else {
    for (int k = 1; k <= view.words.Count(); ++k) {
      if (k > 1) text += ' ';
      text += view.words.Hex(k);
    }
  }
  text += '\n';
  for (const DecodedLine& line : view.decoding.lines) {
    text += ColourName(line.color);
    text += '\t';
    text += line.text;
    text += '\n';
  }
  out << text;
  out.flush();
  return 0;
}

}  // namespace taviron
