// taviron-cli limits: every limit transition of a recording and a summary
// per sensor, from the session's own limit monitor (what the windows show).
#include <optional>
#include <string>

#include "cli/cli_commands.h"
#include "cli/cli_parser.h"
#include "cli/cli_progress.h"
#include "cli/cli_session.h"
#include "core/limits/limit_report.h"

namespace taviron {

namespace {

constexpr const char* kDescription =
    "Every limit transition of a recording in entry order, then one summary line per sensor "
    "with limits (worst state, samples evaluated, samples out of limits, last state). The limits "
    "are BaseDirectory\\EGSE_info\\Limits.txt, or --limits FILE.\n"
    "Tab-separated text with a header line by default. With --json, JSON Lines: a transition is "
    "{\"entry\",\"lander_time\",\"sensor\",\"label\",\"value\",\"state\",\"previous\"} (states "
    "GREEN, YELLOW_LOW, YELLOW_HIGH, RED_LOW, RED_HIGH); a summary line is "
    "{\"type\":\"summary\",\"sensor\",\"label\",\"worst\",\"samples\",\"out_of_limits\","
    "\"current\"}.";

}  // namespace

// Loads the recording and then only reads what the session's monitor has gathered: all transitions
// first, then one line per sensor.
int RunLimitsCommand(const CliArgs& args, std::ostream& out, std::ostream& err) {
  CommonOptions common;
  std::optional<std::string> limitsFile;
  bool json = false;
  std::string file;
  CommandParser parser("limits", kDescription);
  parser.AddLoadOptions(common);
  parser.AddOptional("--limits", limitsFile, "the limits file (instead of the base directory's)")
      ->type_name("FILE");
  parser.App().add_flag("--json", json, "JSON Lines instead of tab-separated text");
  parser.App().add_option("FILE", file, "the telemetry file")->type_name("")->required();
  bool quiet = false;
  parser.AddQuietOption(quiet);
  if (std::optional<int> rc = parser.Parse(args, out, err)) return *rc;

  std::optional<Session> state;
  // The limits file has to be given here, before the recording is loaded, since no later step
  // takes one.
  if (int rc = StartSession(common, state, err, "limits", limitsFile); rc != 0) return rc;
  ProgressLine progress(err, "limits", ProgressLine::Wanted(quiet));
  if (int rc = LoadIntoSession(file, common, *state, err, "limits",
                               progress.Stage("loading " + PrintablePath(file)));
      rc != 0) {
    return rc;
  }
  // Removes the progress line before the report starts, so the two do not mix on a terminal.
  progress.Clear();

  const LimitMonitor& monitor = state->Monitor();
  std::string buffer;
  const auto line = [&](const std::string& text) {
    buffer += text;
    buffer += '\n';
    // Output goes out in blocks of a little over 65536 bytes. The size is tested after a whole
    // line has been added, so each block ends at a line end.
    if (buffer.size() > (1 << 16)) {
      out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      buffer.clear();
    }
  };
  if (!json) line(TransitionTextHeader());
  for (const LimitTransition& t : monitor.Transitions()) {
    line(json ? TransitionJson(t) : TransitionText(t));
  }
  // The blank line and second header separate the two text tables. JSON output gets neither, so
  // each of its lines stays an object.
  if (!json) {
    line("");
    line(SummaryTextHeader());
  }
  for (const SensorLimitStatus& s : monitor.Sensors()) line(json ? SummaryJson(s) : SummaryText(s));
  // Writes what is left below the threshold; a short report goes out entirely here.
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  out.flush();
  // Code 1 is a finding about the data, not a failure: the full report has been handed to out by
  // then.
  return monitor.AnyRed() ? 1 : 0;
}

}  // namespace taviron
