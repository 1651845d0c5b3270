// taviron-cli summary: the counters and the three lists of a recording.
#include <optional>

#include "cli/cli_commands.h"
#include "cli/cli_session.h"
#include "core/viewers/summary_rows.h"

namespace taviron {

int RunSummaryCommand(const CliArgs& argsIn, std::ostream& out, std::ostream& err) {
  CliArgs args = argsIn;
  CommonOptions common;
  bool countsOnly = false;
  std::string problem = ParseCommonOptions(args, common);
  CliArgs rest;
  for (const auto& a : args) {
    if (a == "--counts") {
      countsOnly = true;
    } else {
      rest.push_back(a);
    }
  }
  if (problem.empty() && rest.size() != 1) problem = "exactly one FILE is expected";
  if (!problem.empty()) {
    err << "taviron-cli summary: " << problem << "\n";
    return 2;
  }
  std::optional<Session> state;
  if (int rc = OpenSession(common, rest[0], state, err, "summary"); rc != 0) return rc;
  const PacketStore& s = state->Store();
  std::string buffer;
  buffer.reserve(1 << 16);
  auto flush = [&] {
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    buffer.clear();
  };
  buffer += "DataFileName=" + rest[0] + "\n";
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
      for (std::int64_t k = 1; k <= l.Count(); ++k) {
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
