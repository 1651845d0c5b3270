// taviron-cli summary: the counters and the three lists of a recording.
#include <optional>

#include "cli/cli_commands.h"
#include "cli/cli_json.h"
#include "cli/cli_parser.h"
#include "cli/cli_session.h"
#include "core/viewers/summary_rows.h"

namespace taviron {

namespace {

// The help text of the JSON option: EntryJson and the counts line in RunSummaryCommand have to
// keep to these keys, since a change there is not carried over here.
constexpr const char* kJsonKeys =
    "first {\"type\":\"counts\",\"file\",\"format\", then one key per counter, as "
    "\"LanderPacketCount\"}, then one {\"type\":\"housekeeping\"|\"science\"|"
    "\"information\",\"n\",\"kind\",\"sequence_count\",\"lander_time\","
    "\"lander_packet\"} per list entry (an isotope spectrum also has \"start\" and \"end\")";

// Builds one line for entry `k`, counted from 1 within its own list; `list` becomes the "type"
// value, so lines of the three lists can be told apart when read singly.
std::string EntryJson(const char* list, const PacketEntry& e, std::int64_t k) {
  JsonLine line;
  line.Text("type", list).Int("n", k).Text("kind", WithoutPadding(e.KindLabel()));
  line.Int("sequence_count", e.SequenceCount)
      .Int("lander_time", e.LanderTime)
      .Int("lander_packet", e.LanderPacketNumber);
  if (e.Kind == PacketKind::IsotopeSpectrum) {
    // Bit 1 of the flags marks the start and bit 0 the end: 2 gives start only, 1 end only, 3 both
    // in one packet, and 0 neither.
    line.Bool("start", (e.SequenceFlags & 2) != 0).Bool("end", (e.SequenceFlags & 1) != 0);
  }
  return line.Str();
}

}  // namespace

int RunSummaryCommand(const CliArgs& args, std::ostream& out, std::ostream& err) {
  CommonOptions common;
  bool countsOnly = false;
  std::string file;
  CommandParser parser("summary", "The counters and the three packet lists of a recording.");
  parser.AddLoadOptions(common);
  parser.App().add_flag("--counts", countsOnly, "print the counters only");
  bool json = false;
  parser.AddJsonOption(json, kJsonKeys);
  parser.App().add_option("FILE", file, "the telemetry file")->type_name("")->required();
  if (std::optional<int> rc = parser.Parse(args, out, err)) return *rc;

  std::optional<Session> state;
  // A non-zero code returns here, before `state` is dereferenced below.
  if (int rc = OpenSession(common, file, state, err, "summary"); rc != 0) return rc;
  const PacketStore& s = state->Store();
  std::string buffer;
  buffer.reserve(1 << 16);
  auto flush = [&] {
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    buffer.clear();
  };
  if (json) {
    JsonLine counts;
    counts.Text("type", "counts").Text("file", file).Text("format", state->FileFormatName());
    for (const auto& c : ListCounters(s.Counts)) counts.Int(c.name, c.value);
    buffer += counts.Str() + "\n";
  } else {
    buffer += "DataFileName=" + file + "\n";
    buffer += "FileFormat=" + std::string(state->FileFormatName()) + "\n";
    for (const auto& c : ListCounters(s.Counts)) {
      buffer.append(c.name);
      buffer += '=';
      buffer += std::to_string(c.value);
      buffer += '\n';
    }
  }
  if (!countsOnly) {
    // `l` is indexed from 1, so the loop runs up to and including Count(), and an empty list
    // prints its title alone in text mode and nothing in JSON.
    auto list = [&](const char* title, const char* type, ListId id, const EntryList& l) {
      if (!json) {
        buffer += title;
        buffer += '\n';
      }
      // A failed write ends the listing (the exit code tells).
      for (std::int64_t k = 1; k <= l.Count() && out; ++k) {
        buffer += json ? EntryJson(type, l[k], k) : SummaryRow(id, l[k], k);
        buffer += '\n';
        // Tested after a whole row, so the buffer may pass 65536 bytes by one row before it is
        // written.
        if (buffer.size() > (1 << 16)) flush();
      }
    };
    list("[Housekeeping]", "housekeeping", ListId::Housekeeping, s.HousekeepingList);
    list("[Science]", "science", ListId::Science, s.ScienceList);
    list("[Information]", "information", ListId::Information, s.InformationList);
  }
  // Writes what stayed below the threshold, which with --counts is usually the whole output.
  flush();
  out.flush();
  return 0;
}

}  // namespace taviron
