// taviron-cli archive: adds recordings to the campaign archive, lists them,
// queries what they hold and removes them.
//
//   archive add --db URL --format FMT [--no-byte-reverse] [--base-dir DIR]
//          [--replace] [--lock-wait S] FILE...
//   archive remove --db URL [--lock-wait S] ID
//   archive list --db URL
//   archive query --db URL events|tests|items|housekeeping|spectra|limits
//          [--recording ID] [--kind K] [--text WORDS] [--sensor N...]
//          [--state S...] [--from T] [--to T] [--delimiter comma|tab|semicolon]
//   archive query --db URL compare ID ID... [--delimiter ...]
//
// URL is sqlite:PATH or postgresql://USER@HOST/DATABASE (the password comes
// from PGPASSWORD or ~/.pgpass, never from the URL); without --db the
// default archive file in the user's data folder is used.  Only add creates
// an archive; list and query only read one.  Query output is an analysis
// table on standard output.  A wait for a lock that another program holds
// is told on standard error after 2 s and lasts at most --lock-wait
// seconds.

#include "cli/cli_archive.h"

#include <algorithm>
#include <csignal>
#include <optional>

#include "cli/cli_export.h"
#include "cli/cli_parser.h"
#include "cli/cli_progress.h"
#include "cli/cli_session.h"
#include "core/archive/analysis_table.h"
#include "core/archive/archive_facts.h"
#include "core/archive/archive_url.h"
#include "core/display/plain_text.h"
#include "core/export/export_text.h"

namespace taviron {

namespace {

// Starts the messages that this code itself writes to the error stream, so a line in a script's
// log names the command it came from.
constexpr const char* kPrefix = "taviron-cli archive: ";

// Reads an optional minus sign and decimal digits, nothing else: "+5", " 5", "2.5" and a lone "-"
// give no value. The limit of 18 characters keeps the sum below from overflowing, since 18 nines
// are still less than the 64-bit maximum of about 9.2e18. "-42" starts at index 1, builds 4 and
// then 42, and returns -42.
std::optional<std::int64_t> ParseWhole(const std::string& s) {
  if (s.empty() || s.size() > 18) return std::nullopt;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return s[0] == '-' ? -v : v;
}

std::optional<ArchiveTable> ParseTable(const std::string& s) {
  if (SameKeyword(s, "events")) return ArchiveTable::Events;
  if (SameKeyword(s, "tests")) return ArchiveTable::Tests;
  if (SameKeyword(s, "items")) return ArchiveTable::Items;
  if (SameKeyword(s, "housekeeping")) return ArchiveTable::Housekeeping;
  if (SameKeyword(s, "spectra")) return ArchiveTable::Spectra;
  if (SameKeyword(s, "limits")) return ArchiveTable::Limits;
  return std::nullopt;
}

// Returns the exit code for bad input along with printing, so a caller can report and leave in one
// return statement.
int Bad(std::ostream& err, const std::string& problem) {
  err << kPrefix << problem << "\n";
  return 2;
}

// An archive that an add or a removal cannot write is output that could
// not be written (3); every other fault is bad input (2).
int Failed(std::ostream& err, const ArchiveError& e, ArchiveAction action) {
  // The message is printed for every fault; only the exit code chosen below depends on the action
  // and the kind of fault.
  Bad(err, e.message);
  const bool writes = action == ArchiveAction::Add || action == ArchiveAction::Remove;
  return writes && (e.fault == DbFault::ReadOnly || e.fault == DbFault::DiskFull) ? 3 : 2;
}

// "+216 information packets (now 1,131)": what this add brought, and the
// recording's total after it where the archive keeps one.
std::string Brought(std::int64_t added, const std::string& what, std::optional<std::int64_t> now) {
  std::string text = "+" + GroupedNumber(added) + " " + what;
  // A total that is not known leaves the parenthesis out instead of showing a 0 that could be
  // taken for a count.
  if (now) text += " (now " + GroupedNumber(*now) + ")";
  return text;
}

// The line of one file that was added, grew, was replaced or was there.
std::string AddLine(const ArchiveAddOutcome& r, const std::string& file,
                    const ArchivedRecording* after) {
  // The fields are separated by tabs: kind, recording, file, details and, when there is one, a
  // note. Scripts can split on the tab, so a new detail belongs inside the fourth field.
  std::string line = std::string(AddKindName(r.kind)) + "\trecording " +
                     std::to_string(r.recordingId) + "\t" + file + "\t";
  if (r.kind == ArchiveAddKind::Unchanged) {
    line += "already archived";
    if (after != nullptr) {
      // Only Byte Reverse off is mentioned; a recording read with it on shows just its format.
      line += " as " + after->format + (after->byteReverse ? "" : " with Byte Reverse off");
    }
    line += " (recording " + std::to_string(r.recordingId) + ")";
  } else {
    // The totals stay empty when the recording was not found in the list, and the line then shows
    // only what this add brought.
    std::optional<std::int64_t> information;
    std::optional<std::int64_t> housekeeping;
    std::optional<std::int64_t> tests;
    if (after != nullptr) {
      information = after->counts.InformationCount;
      housekeeping = after->counts.HousekeepingCount;
      // The three outcomes are summed because the line tells how many short tests there are,
      // whatever their result: 5 passed, 1 failed and 2 not judged show as 8.
      tests = after->testsPassed + after->testsFailed + after->testsNotJudged;
    }
    line += Brought(r.informationRows, "information packets", information) + ", " +
            Brought(r.housekeepingRows, "housekeeping packets", housekeeping) + ", " +
            Brought(r.shortTests, "short tests", tests) + ", " +
            Brought(r.spectra, "spectra", std::nullopt) + ", " +
            Brought(r.limitTransitions, "limit transitions", std::nullopt);
  }
  if (!r.note.empty()) line += "\t" + r.note;
  return line;
}

int Add(CampaignArchive& archive, const ArchiveCliOptions& o, std::ostream& out,
        std::ostream& err) {
  // A file size limit makes a write fail (and the add report it) instead
  // of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::optional<Session> state;
  if (int rc = StartSession(o.common, state, err, "archive"); rc != 0) return rc;
  const auto format = ParseFormat(o.common.format);
  if (!format)
    return Bad(err, "unknown format '" + o.common.format + "' (" + FormatNameList() + ")");
  ProgressLine progress(err, "archive", ProgressLine::Wanted(o.quiet));
  int rc = 0;
  for (const std::string& file : o.files) {
    ArchiveAddRequest request{file, *format, o.common.byteReverse, ConfigurationOf(*state)};
    request.replace = o.replace;
    const ArchiveAddOutcome r =
        archive.Add(request, progress.Stage("adding " + PrintablePath(file)));
    progress.Clear();
    if (r.Failed() && r.replaceable != 0) {
      // The same bytes read another way: what the archive holds, and the way on.
      err << kPrefix << PrintablePath(file) << ": already archived as " << r.archivedAs
          << " (recording " << r.replaceable << "); add it with --replace to read it as "
          << FormatName(*format) << " with Byte Reverse " << (o.common.byteReverse ? "on" : "off")
          << "\n";
      rc = 2;
      continue;
    }
    if (r.Failed()) {
      rc = std::max(rc, Failed(err, *r.error, ArchiveAction::Add));
      continue;
    }
    if (o.quiet) continue;
    // The recording as the archive now holds it, for the totals.
    const CampaignArchive::ListResult list = archive.List();
    const ArchivedRecording* after = nullptr;
    for (const ArchivedRecording& a : list.recordings) {
      if (a.id == r.recordingId) after = &a;
    }
    out << AddLine(r, file, after) << "\n";
  }
  out.flush();
  return rc;
}

}  // namespace

namespace {

// An empty text means the value is accepted, any other text is the complaint. The wording is
// captured by copy because the validator is called long after this function has returned.
CLI::Validator WholeNumberCheck(const std::string& what) {
  return TextCheck(
      [what](const std::string& v) -> std::string { return ParseWhole(v) ? "" : "needs " + what; });
}

// The option tables of the three actions.
void DeclareArchiveOptions(CommandParser& parser, ArchiveCliOptions& o,
                           std::vector<std::string>& texts, std::vector<std::string>& sensors) {
  CLI::App& app = parser.App();
  app.require_subcommand(1);
  CLI::App* add = app.add_subcommand("add", "Adds recordings to the archive.");
  CLI::App* list = app.add_subcommand("list", "Lists the recordings of the archive.");
  CLI::App* query = app.add_subcommand("query", "Prints what the recordings hold, as a table.");
  CLI::App* remove =
      app.add_subcommand("remove", "Removes a recording and all that is archived of it.");
  CLI::App* annotate = app.add_subcommand(
      "annotate", "Sets the test name, unit, operator, notes or start time of a recording.");
  for (CLI::App* action : {add, list, query, remove, annotate}) {
    action->footer(kExitCodeTable);
    action->add_option("--db", o.db, "archive: sqlite:PATH or postgresql://USER@HOST/DATABASE")
        ->type_name("URL")
        ->check(TextCheck([](const std::string& v) -> std::string {
          return v.empty() ? "needs an archive URL; leave --db out for the default archive" : "";
        }));
    action
        ->add_option_function<std::string>(
            "--lock-wait",
            [&o](const std::string& v) { o.lockWaitSeconds = static_cast<double>(*ParseWhole(v)); },
            "wait at most this long for a lock another program holds (seconds, default 60)")
        ->type_name("S")
        ->check(TextCheck([](const std::string& v) -> std::string {
          const auto s = ParseWhole(v);
          return s && *s > 0 ? "" : "needs a number of seconds above 0";
        }));
  }
  add->parse_complete_callback([&o] { o.action = ArchiveAction::Add; });
  list->parse_complete_callback([&o] { o.action = ArchiveAction::List; });
  query->parse_complete_callback([&o] { o.action = ArchiveAction::Query; });
  remove->parse_complete_callback([&o] { o.action = ArchiveAction::Remove; });
  annotate->parse_complete_callback([&o] { o.action = ArchiveAction::Annotate; });
  for (CLI::App* action : {remove, annotate}) {
    action
        ->add_option_function<std::string>(
            "ID", [&o](const std::string& v) { o.recording = *ParseWhole(v); },
            "the recording's number (archive list)")
        ->type_name("")
        ->required()
        ->check(WholeNumberCheck("a recording number"));
  }
  const std::pair<const char*, std::optional<std::string>*> noteOptions[] = {
      {"--test", &o.notes.testName},
      {"--unit", &o.notes.unit},
      {"--operator", &o.notes.operatorName},
      {"--notes", &o.notes.notes}};
  for (const auto& [name, field] : noteOptions) {
    annotate->add_option(name, *field, "sets it (\"\" clears it)")->type_name("TEXT");
  }
  annotate
      ->add_option("--start", o.notes.startTime,
                   "wall-clock time of the first packet: 2026-12-18T22:51:23Z, 2026-12-18 "
                   "23:51+01:00 (UTC without a zone; \"\" clears it)")
      ->type_name("TIME")
      ->check(TextCheck([](const std::string& v) -> std::string {
        std::string error;
        return v.empty() || ParseArchiveTime(v, error) ? "" : error;
      }));
  list->add_option("--search", o.filter.text,
                   "only recordings whose path, test, operator or "
                   "notes hold these words")
      ->type_name("WORDS");
  list->add_option("--unit", o.filter.unit, "only recordings of this unit")->type_name("UNIT");
  list->add_option("--verdict", o.filter.verdict,
                   "only recordings whose tests: Passed, Fail or \"Not judged\"")
      ->type_name("V")
      ->check(TextCheck([](const std::string& v) -> std::string {
        return v == "Passed" || v == "Fail" || v == "Not judged"
                   ? ""
                   : "must be Passed, Fail or \"Not judged\"";
      }));
  for (const auto& [name, field] :
       {std::pair{"--since", &o.filter.fromDay}, std::pair{"--until", &o.filter.toDay}}) {
    list->add_option(name, *field,
                     "only recordings run on this day or " +
                         std::string(name[2] == 's' ? "later" : "earlier") + " (2026-12-18)")
        ->type_name("DAY")
        ->check(TextCheck([](const std::string& v) -> std::string {
          std::string error;
          return ParseArchiveTime(v, error) && v.size() == 10 ? "" : "needs a day: 2026-12-18";
        }));
  }
  add->add_flag("--replace", o.replace,
                "read again, in this format and byte order, the recording the file holds");

  add->add_option("--format", o.common.format, "file format: " + FormatNameList())
      ->type_name("FMT")
      ->required()
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParseFormat(v) ? "" : "unknown format '" + v + "' (" + FormatNameList() + ")";
      }));
  add->add_flag_callback(
      "--no-byte-reverse", [&o] { o.common.byteReverse = false; },
      "read words high byte first (Byte Reverse off)");
  add->add_option_function<std::string>(
         "--base-dir",
         [&o](const std::string& v) {
           o.common.baseDir = v;
           o.common.hasBaseDir = true;
         },
         "folder that holds EGSE_info (default: line 2 of Taviron_Files.txt)")
      ->type_name("DIR");
  add->add_option("FILE", o.files, "telemetry files")->type_name("")->required();
  add->add_flag("--quiet,-q", o.quiet,
                "no progress line on standard error and no line per file (faults are still "
                "told)");
  list->add_flag("--json", o.json,
                 "JSON Lines, one object a recording, its keys the table's column names in "
                 "lower case with \"_\" between words (\"recording\", \"path\", \"format\", "
                 "\"byte_reverse\", \"size_bytes\", \"sha_256\", \"added\", \"updated\", "
                 "one per counter as \"lander_packet_count\", \"tests_passed\", \"tests_failed\", "
                 "\"tests_not_judged\", \"worst_limit_state\")");
  query->add_flag("--json", o.json,
                  "JSON Lines, one object a row, its keys the table's column names in lower "
                  "case with \"_\" between words (\"Lander time [s]\" is \"lander_time_s\"); "
                  "numbers as numbers, an empty field as null");

  for (CLI::App* action : {list, query}) {
    action
        ->add_option_function<std::string>(
            "--delimiter",
            [&o](const std::string& v) {
              o.query.delimiter = DelimiterChar(*ParseDelimiterName(v));
            },
            "comma (default), tab or semicolon")
        ->type_name("D")
        ->check(TextCheck([](const std::string& v) -> std::string {
          return ParseDelimiterName(v) ? "" : "must be comma, tab or semicolon";
        }));
  }
  query
      ->add_option_function<std::string>(
          "TABLE",
          [&o](const std::string& v) {
            o.compare = SameKeyword(v, "compare");
            if (!o.compare) o.query.table = *ParseTable(v);
          },
          "events, tests, items, housekeeping, spectra or limits; or compare: the short tests "
          "of the recordings ID... side by side, item by item")
      ->type_name("")
      ->required()
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParseTable(v) || SameKeyword(v, "compare")
                   ? ""
                   : "unknown query '" + v +
                         "' (events, tests, items, housekeeping, spectra, limits or compare)";
      }));
  query
      ->add_option_function<std::vector<std::string>>(
          "ID",
          [&o](const std::vector<std::string>& v) {
            for (const std::string& id : v) o.compared.push_back(*ParseWhole(id));
          },
          "compare: the recordings' numbers (archive list)")
      ->type_name("")
      ->check(WholeNumberCheck("a recording number"));
  query
      ->add_option_function<std::string>(
          "--recording", [&o](const std::string& v) { o.query.recording = ParseWhole(v); },
          "only this recording")
      ->type_name("ID")
      ->check(WholeNumberCheck("a recording number"));
  query->add_option("--kind", o.query.kind, "only this kind of row")->type_name("K");
  query->add_option("--text", texts, "only rows holding these words")->type_name("WORDS");
  query
      ->add_option("--state", o.query.states,
                   "limits: only transitions into these states (GREEN, YELLOW, RED, "
                   "YELLOW_LOW, ...)")
      ->type_name("S");
  query->add_option("--sensor", sensors, "housekeeping, limits: these sensors, such as 1-5,22")
      ->type_name("LIST")
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParseSensorList(v) ? "" : "needs sensor numbers 1 to 36 (\"1-5,22\")";
      }));
  for (const char* name : {"--from", "--to"}) {
    const bool from = name[2] == 'f';
    query
        ->add_option_function<std::string>(
            name,
            [&o, from](const std::string& v) {
              (from ? o.query.from : o.query.to) = ParseWhole(v);
            },
            from ? "from this lander time (seconds)" : "up to this lander time (seconds)")
        ->type_name("T")
        ->check(WholeNumberCheck("a lander time in seconds"));
  }
}

}  // namespace

std::optional<int> ParseArchiveOptions(const CliArgs& args, ArchiveCliOptions& o, std::ostream& out,
                                       std::ostream& err) {
  CommandParser parser("archive", "The campaign archive: add recordings, list and query them.");
  std::vector<std::string> texts;
  std::vector<std::string> sensors;
  DeclareArchiveOptions(parser, o, texts, sensors);
  const bool help = !args.empty() && (args[0] == "--help" || args[0] == "-h");
  if (args.empty()) {
    return parser.OptionError(err, "add, list, query, annotate or remove is expected");
  }
  if (!help && args[0] != "add" && args[0] != "list" && args[0] != "query" && args[0] != "remove" &&
      args[0] != "annotate") {
    return parser.OptionError(
        err, "unknown action '" + args[0] + "' (add, list, query, annotate or remove)");
  }
  if (std::optional<int> rc = parser.Parse(args, out, err)) return rc;
  if (o.action == ArchiveAction::Query) {
    if (o.compare && o.compared.size() < 2) {
      return parser.OptionError(err, "compare needs two or more recording numbers");
    }
    if (!o.compare && !o.compared.empty()) {
      return parser.OptionError(err, "recording numbers follow compare only (use --recording)");
    }
  }
  for (const std::string& t : texts) o.query.text += (o.query.text.empty() ? "" : " ") + t;
  for (const std::string& list : sensors) {
    const std::vector<int> numbers = *ParseSensorList(list);
    o.query.sensors.insert(o.query.sensors.end(), numbers.begin(), numbers.end());
  }
  return std::nullopt;
}

int RunArchive(const ArchiveCliOptions& o, std::ostream& out, std::ostream& err) {
  const std::string url = o.db.empty() ? DefaultArchiveUrl() : o.db;
  DbWaitPolicy wait;
  wait.lockWaitSeconds = o.lockWaitSeconds;
  bool told = false;
  wait.onWait = [&](double waited) {
    if (waited >= 2 && !told) {
      err << kPrefix << "waiting for the archive, locked by another program\u2026 (at most "
          << o.lockWaitSeconds << " s, --lock-wait)" << std::endl;
      told = true;
    }
    return true;
  };
  const DbOpenMode mode = o.action == ArchiveAction::Add ? DbOpenMode::Create
                          : o.action == ArchiveAction::Remove || o.action == ArchiveAction::Annotate
                              ? DbOpenMode::Change
                              : DbOpenMode::Read;
  CampaignArchive::OpenResult opened = CampaignArchive::Open(url, mode, wait);
  if (!opened.archive) return Failed(err, *opened.error, o.action);
  CampaignArchive& archive = *opened.archive;
  switch (o.action) {
    case ArchiveAction::Remove:
      if (const auto e = archive.Remove(o.recording)) return Failed(err, *e, o.action);
      out << "Removed\trecording " << o.recording << "\n";
      out.flush();
      return 0;
    case ArchiveAction::Annotate:
      if (const auto e = archive.Annotate(o.recording, o.notes)) return Bad(err, e->message);
      out << "Annotated\trecording " << o.recording << "\n";
      out.flush();
      return 0;
    case ArchiveAction::Add:
      return Add(archive, o, out, err);
    case ArchiveAction::List: {
      CampaignArchive::ListResult list = archive.List();
      if (list.error) return Bad(err, list.error->message);
      std::erase_if(list.recordings,
                    [&](const ArchivedRecording& r) { return !MatchesFilter(r, o.filter); });
      CampaignArchive::WriteRecordingTable(list.recordings, out,
                                           o.json ? kJsonLines : o.query.delimiter);
      out.flush();
      return 0;
    }
    case ArchiveAction::Query: {
      if (o.compare) {
        const CampaignArchive::ComparisonResult r = archive.CompareShortTests(o.compared);
        if (r.error) return Bad(err, r.error->message);
        WriteComparisonTable(r.comparison, out, o.json ? kJsonLines : o.query.delimiter);
        return 0;
      }
      ArchiveQuery query = o.query;
      if (o.json) query.delimiter = kJsonLines;
      if (const auto e = archive.Query(query, out)) return Bad(err, e->message);
      return 0;
    }
  }
  return 2;
}

// Help and option errors return before any archive is opened, so a mistyped command cannot create
// or change one.
int RunArchiveCommand(const CliArgs& args, std::ostream& out, std::ostream& err) {
  ArchiveCliOptions options;
  if (std::optional<int> rc = ParseArchiveOptions(args, options, out, err)) return *rc;
  return RunArchive(options, out, err);
}

}  // namespace taviron
