// taviron-cli archive: adds recordings to the campaign archive, lists them
// and queries what they hold.
//
//   archive add --db URL --format FMT [--no-byte-reverse] [--base-dir DIR] FILE...
//   archive list --db URL
//   archive query --db URL events|tests|housekeeping|spectra [--recording ID]
//          [--kind K] [--text WORDS] [--sensor N...] [--from T] [--to T]
//
// URL is sqlite:PATH or postgresql://USER@HOST/DATABASE (the password comes
// from PGPASSWORD or ~/.pgpass, never from the URL); without --db the
// default archive file in the user's data folder is used.  Query output is
// an analysis table on standard output.

#include "cli/cli_archive.h"

#include <csignal>
#include <optional>

#include "cli/cli_export.h"
#include "cli/cli_session.h"
#include "core/archive/archive_facts.h"
#include "core/archive/archive_url.h"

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
          << " spectra";
    }
    out << "\n";
  }
  out.flush();
  return rc;
}

}  // namespace

std::string ParseArchiveOptions(const CliArgs& argsIn, ArchiveCliOptions& o) {
  if (argsIn.empty()) return "add, list or query is expected";
  const std::string& action = argsIn[0];
  if (action == "add") {
    o.action = ArchiveAction::Add;
  } else if (action == "list") {
    o.action = ArchiveAction::List;
  } else if (action == "query") {
    o.action = ArchiveAction::Query;
  } else {
    return "unknown action '" + action + "' (add, list or query)";
  }
  CliArgs args(argsIn.begin() + 1, argsIn.end());
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool takesValue = a == "--db" || a == "--format" || a == "--base-dir" ||
                            a == "--recording" || a == "--kind" || a == "--text" ||
                            a == "--sensor" || a == "--from" || a == "--to" || a == "--delimiter";
    if (takesValue && i + 1 >= args.size()) return a + " needs a value";
    if (a == "--db") {
      o.db = args[++i];
    } else if (a == "--format") {
      o.common.format = args[++i];
    } else if (a == "--base-dir") {
      o.common.baseDir = args[++i];
      o.common.hasBaseDir = true;
    } else if (a == "--no-byte-reverse") {
      o.common.byteReverse = false;
    } else if (a == "--recording") {
      o.query.recording = ParseWhole(args[++i]);
      if (!o.query.recording) return "--recording needs a recording number";
    } else if (a == "--kind") {
      o.query.kind = args[++i];
    } else if (a == "--text") {
      o.query.text += (o.query.text.empty() ? "" : " ") + args[++i];
    } else if (a == "--sensor") {
      const auto sensors = ParseSensorList(args[++i]);
      if (!sensors) return "--sensor needs sensor numbers 1 to 36 (\"1-5,22\")";
      o.query.sensors.insert(o.query.sensors.end(), sensors->begin(), sensors->end());
    } else if (a == "--from" || a == "--to") {
      const auto t = ParseWhole(args[++i]);
      if (!t) return a + " needs a lander time in seconds";
      (a == "--from" ? o.query.from : o.query.to) = t;
    } else if (a == "--delimiter") {
      const std::string& d = args[++i];
      if (d == "comma") {
        o.query.delimiter = ',';
      } else if (d == "tab") {
        o.query.delimiter = '\t';
      } else if (d == "semicolon") {
        o.query.delimiter = ';';
      } else {
        return "--delimiter must be comma, tab or semicolon";
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return "unknown option " + a;
    } else {
      positional.push_back(a);
    }
  }
  switch (o.action) {
    case ArchiveAction::Add:
      if (o.common.format.empty()) return "--format is required (CSS, QM, GRM, FM or OSK)";
      if (positional.empty()) return "at least one FILE is expected";
      o.files = positional;
      break;
    case ArchiveAction::List:
      if (!positional.empty()) return "list takes no FILE";
      break;
    case ArchiveAction::Query: {
      if (positional.size() != 1)
        return "one of events, tests, housekeeping or spectra is expected";
      const auto table = ParseTable(positional[0]);
      if (!table)
        return "unknown query '" + positional[0] + "' (events, tests, housekeeping or spectra)";
      o.query.table = *table;
      break;
    }
  }
  return "";
}

int RunArchive(const ArchiveCliOptions& o, std::ostream& out, std::ostream& err) {
  const std::string url = o.db.empty() ? DefaultArchiveUrl() : o.db;
  CampaignArchive::OpenResult opened = CampaignArchive::Open(url);
  if (!opened.archive) return Bad(err, opened.error->message);
  CampaignArchive& archive = *opened.archive;
  switch (o.action) {
    case ArchiveAction::Add:
      return Add(archive, o, out, err);
    case ArchiveAction::List: {
      CampaignArchive::ListResult list = archive.List();
      if (list.error) return Bad(err, list.error->message);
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
  if (std::string e = ParseArchiveOptions(args, options); !e.empty()) return Bad(err, e);
  return RunArchive(options, out, err);
}

}  // namespace taviron
