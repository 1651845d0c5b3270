// taviron-cli summary: the counters and the three lists of a recording.
#include <optional>

#include "cli/cli_commands.h"
#include "cli/cli_parser.h"
#include "cli/cli_session.h"
#include "core/viewers/summary_rows.h"

namespace taviron {

int RunSummaryCommand(const CliArgs& args, std::ostream& out, std::ostream& err) {
  CommonOptions common;
  bool countsOnly = false;
  std::string file;
  CommandParser parser("summary", "The counters and the three packet lists of a recording.");
  parser.AddLoadOptions(common);
  parser.App().add_flag("--counts", countsOnly, "print the counters only");
  parser.App().add_option("FILE", file, "the telemetry file")->type_name("")->required();
  if (std::optional<int> rc = parser.Parse(args, out, err)) return *rc;

  std::optional<Session> state;
  if (int rc = OpenSession(common, file, state, err, "summary"); rc != 0) return rc;
  const PacketStore& s = state->Store();
  std::string buffer;
  buffer.reserve(1 << 16);
  auto flush = [&] {
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    buffer.clear();
  };
  buffer += "DataFileName=" + file + "\n";
  buffer += "FileFormat=" + std::string(state->FileFormatName()) + "\n";
  for (const auto& c : ListCounters(s.Counts)) {
    buffer.append(c.name);
    buffer += '=';
    buffer += std::to_string(c.value);
    buffer += '\n';
  }
  if (!countsOnly) {
    auto list = [&](const char* title, ListId id, const EntryList& l) {
      buffer += title;
      buffer += '\n';
      // A failed write ends the listing (the exit code tells).
      for (std::int64_t k = 1; k <= l.Count() && out; ++k) {
        buffer += SummaryRow(id, l[k], k);
        buffer += '\n';
        if (buffer.size() > (1 << 16)) flush();
      }
    };
    list("[Housekeeping]", ListId::Housekeeping, s.HousekeepingList);
    list("[Science]", ListId::Science, s.ScienceList);
    list("[Information]", ListId::Information, s.InformationList);
  }
  flush();
  out.flush();
  return 0;
}

}  // namespace taviron
