// taviron-cli archive: adds recordings to the campaign archive, lists them,
// queries what they hold and removes them.
//
//   archive add --db URL --format FMT [--no-byte-reverse] [--base-dir DIR]
//          [--replace] [--lock-wait S] FILE...
//   archive remove --db URL [--lock-wait S] ID
//   archive list --db URL
//   archive query --db URL events|tests|housekeeping|spectra|limits
//          [--recording ID] [--kind K] [--text WORDS] [--sensor N...]
//          [--state S...] [--from T] [--to T] [--delimiter comma|tab|semicolon]
//
// URL is sqlite:PATH or postgresql://USER@HOST/DATABASE (the password comes
// from PGPASSWORD or ~/.pgpass, never from the URL); without --db the
// default archive file in the user's data folder is used.  Only add creates
// an archive; list and query only read one.  Query output is an analysis
// table on standard output.  A wait for a lock that another program holds
// is told on standard error after 2 s and lasts at most --lock-wait
// seconds.

#include "cli/cli_archive.h"

#include <csignal>
#include <optional>

#include "cli/cli_export.h"
#include "cli/cli_parser.h"
#include "cli/cli_session.h"
#include "core/archive/archive_facts.h"
#include "core/archive/archive_url.h"
#include "core/export/export_text.h"

namespace taviron {

namespace {

constexpr const char* kPrefix = "taviron-cli archive: ";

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
  if (s == "events") return ArchiveTable::Events;
  if (s == "tests") return ArchiveTable::Tests;
  if (s == "housekeeping") return ArchiveTable::Housekeeping;
  if (s == "spectra") return ArchiveTable::Spectra;
  if (s == "limits") return ArchiveTable::Limits;
  return std::nullopt;
}

int Bad(std::ostream& err, const std::string& problem) {
  err << kPrefix << problem << "\n";
  return 2;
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
    return Bad(err, "unknown format '" + o.common.format + "' (CSS, QM, GRM, FM or OSK)");
  int rc = 0;
  for (const std::string& file : o.files) {
    ArchiveAddRequest request{file, *format, o.common.byteReverse, ConfigurationOf(*state)};
    request.replace = o.replace;
    const ArchiveAddOutcome r = archive.Add(request);
    if (r.Failed()) {
      err << kPrefix << r.error->message << "\n";
      rc = 2;
      continue;
    }
    out << AddKindName(r.kind) << "\trecording " << r.recordingId << "\t" << file;
    if (r.kind != ArchiveAddKind::Unchanged) {
      out << "\t" << r.informationRows << " information packets, " << r.housekeepingRows
          << " housekeeping packets, " << r.shortTests << " short tests, " << r.spectra
          << " spectra, " << r.limitTransitions << " limit transitions";
    }
    if (!r.note.empty()) out << "\t" << r.note;
    out << "\n";
  }
  out.flush();
  return rc;
}

}  // namespace

namespace {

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

  add->add_option("--format", o.common.format, "file format: CSS, QM, GRM, FM or OSK")
      ->type_name("FMT")
      ->required()
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParseFormat(v) ? "" : "unknown format '" + v + "' (CSS, QM, GRM, FM or OSK)";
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
          "TABLE", [&o](const std::string& v) { o.query.table = *ParseTable(v); },
          "events, tests, housekeeping, spectra or limits")
      ->type_name("")
      ->required()
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParseTable(v)
                   ? ""
                   : "unknown query '" + v + "' (events, tests, housekeeping, spectra or limits)";
      }));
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
  if (!opened.archive) return Bad(err, opened.error->message);
  CampaignArchive& archive = *opened.archive;
  switch (o.action) {
    case ArchiveAction::Remove:
      if (const auto e = archive.Remove(o.recording)) return Bad(err, e->message);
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
      CampaignArchive::WriteRecordingTable(list.recordings, out, o.query.delimiter);
      out.flush();
      return 0;
    }
    case ArchiveAction::Query:
      if (const auto e = archive.Query(o.query, out)) return Bad(err, e->message);
      return 0;
  }
  return 2;
}

int RunArchiveCommand(const CliArgs& args, std::ostream& out, std::ostream& err) {
  ArchiveCliOptions options;
  if (std::optional<int> rc = ParseArchiveOptions(args, options, out, err)) return *rc;
  return RunArchive(options, out, err);
}

}  // namespace taviron
