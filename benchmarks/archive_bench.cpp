// Campaign archive benchmark, each figure beside its aim:
//
// - the whole add of the 1 GiB benchmark recording (open, load, hash,
//   write, commit), into a new SQLite file and into a new PostgreSQL
//   database, side by side with the database's own bulk import of the
//   recording's housekeeping analysis table (`taviron-cli export hk --layout
//   analysis --data 3 --sensors 1-36`): `sqlite3 NEW.db ".import --csv"`
//   and `psql -c "\copy"` into a new table with the same columns.  Aim: the
//   add takes at most the time of the import (ratio <= 1.00).
// - housekeeping rows written per second during the add (conversion
//   included).  Aim: 300,000 into each engine.
// - an events query with a text filter over an archive of 100 recordings
//   of the simulated session (seeds 1..100).  Aim: under 100 ms.
//
// Each figure is the median of its runs, the runs shown beside it.
//
//   archive_bench [FILE] [--config DIR] [--no-big] [--no-postgres]
//                 [--big-runs N] [--runs N]
//
// Without FILE the simulator's 1 GiB benchmark file is used (made once in
// $TMPDIR, /tmp without it); everything else the benchmark writes goes to
// a folder of its own there too, removed at the end.  Relative paths are
// taken from the working folder.  PostgreSQL runs on a server of its own
// made with scripts/pg-test-server (with the server's default sync
// settings); the references need the sqlite3 and psql programs (Debian
// packages sqlite3 and postgresql-client), and are left out without them.
// Pin with `taskset -c 4-7` for 4-core figures.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "big_file_fixture.h"
#include "core/archive/archive_facts.h"
#include "core/archive/campaign_archive.h"
#include "core/archive/postgres_engine.h"
#include "core/export/export_file.h"
#include "core/export/housekeeping_export.h"
#include "core/shell/session.h"
#include "simulator/scenario.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kRowsPerSecondAim = 300000;
constexpr double kQueryAimMs = 100;

double Seconds(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Runs(const std::vector<double>& v, const char* format) {
  std::string s;
  for (double x : v) {
    char text[32];
    std::snprintf(text, sizeof text, format, x);
    s += (s.empty() ? "" : ", ") + std::string(text);
  }
  return s;
}

// A word for the shell, in single quotes.
std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q.push_back(c);
    }
  }
  return q + "'";
}

bool HasProgram(const std::string& program) {
  return std::system(("command -v " + Quoted(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Seconds a shell command took; negative when it failed.
double TimeCommand(const std::string& command) {
  const auto t0 = Clock::now();
  const int rc = std::system(command.c_str());
  const double s = Seconds(t0);
  if (rc != 0) {
    std::fprintf(stderr, "archive_bench: failed: %s\n", command.c_str());
    return -1;
  }
  return s;
}

struct PgServer {
  std::string host;
  std::string Url(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + host + "&user=taviron";
  }
};

PgServer StartServer(const std::string& state) {
  const std::string cmd = "bash " +
                          Quoted(std::string(TAVIRON_SOURCE_DIR) + "/scripts/pg-test-server") +
                          " start " + Quoted(state) + " --durable";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream in(state);
  PgServer server;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("TAVIRON_PG_HOST=", 0) == 0) server.host = line.substr(16);
    if (line.rfind("TAVIRON_PG_MISSING=", 0) == 0) return {};
  }
  return server;
}

void StopServer(const std::string& state) {
  const std::string cmd = "bash " +
                          Quoted(std::string(TAVIRON_SOURCE_DIR) + "/scripts/pg-test-server") +
                          " stop " + Quoted(state);
  if (std::system(cmd.c_str()) != 0)
    std::fprintf(stderr, "archive_bench: the server did not stop\n");
}

// Runs SQL on the server's maintenance database (CREATE/DROP DATABASE).
bool ServerSql(const PgServer& server, const std::string& sql) {
  try {
    taviron::PostgresEngine db(server.Url("postgres"));
    db.Execute(sql);
    return true;
  } catch (const taviron::DbError& e) {
    std::fprintf(stderr, "archive_bench: %s\n", e.what());
    return false;
  }
}

std::string PsqlProgram() {
  const char* bin = std::getenv("TAVIRON_PG_BIN");
  const std::string own = std::string(bin && *bin ? bin : "/usr/lib/postgresql/15/bin") + "/psql";
  if (fs::exists(own)) return own;
  return HasProgram("psql") ? "psql" : "";
}

// The housekeeping analysis table of the recording, as `taviron-cli export
// hk --layout analysis --data 3 --sensors 1-36` writes it.
bool WriteHousekeepingCsv(const taviron::Session& config, const std::string& recording,
                          const std::string& csv) {
  taviron::Session state(taviron::ConfigurationOf(config));
  state.SetByteReverse(true);
  if (state.Load(recording, taviron::FileFormat::CSS).Failed()) return false;
  taviron::HousekeepingExportRequest r;
  r.layout = taviron::ExportLayout::Analysis;
  r.format = taviron::HkDataFormat::CalibratedWithAd590;
  r.range = {1, state.Store().HousekeepingList.Count()};
  for (int s = 1; s <= taviron::kHkSensorBoxes; ++s) r.sensors.push_back(s);
  taviron::ExportFile file;
  if (file.Create(csv)) return false;
  if (taviron::WriteHousekeepingExport(state, r, file)) return false;
  return !file.Commit();
}

struct AddFigures {
  std::vector<double> seconds;
  std::vector<double> rowsPerSecond;
  long long housekeepingRows = 0;
  long long informationRows = 0;
  std::vector<double> load, hash, write;
};

bool TimeAdd(const std::string& url, const taviron::Session& config, const std::string& path,
             AddFigures& f) {
  const auto t0 = Clock::now();
  taviron::CampaignArchive::OpenResult opened = taviron::CampaignArchive::Open(url);
  if (!opened.archive) {
    std::fprintf(stderr, "archive_bench: %s\n", opened.error->message.c_str());
    return false;
  }
  const taviron::ArchiveAddOutcome r =
      opened.archive->Add({path, taviron::FileFormat::CSS, true, taviron::ConfigurationOf(config)});
  opened.archive.reset();  // closed: SQLite's log is folded in
  const double total = Seconds(t0);
  if (r.Failed()) {
    std::fprintf(stderr, "archive_bench: %s\n", r.error->message.c_str());
    return false;
  }
  f.seconds.push_back(total);
  f.rowsPerSecond.push_back(static_cast<double>(r.housekeepingRows) / r.housekeepingSeconds);
  f.housekeepingRows = r.housekeepingRows;
  f.informationRows = r.informationRows;
  f.load.push_back(r.loadSeconds);
  f.hash.push_back(r.hashSeconds);
  f.write.push_back(r.writeSeconds);
  return true;
}

void ReportAdd(const char* engine, const AddFigures& add, const char* reference,
               const std::vector<double>& ref) {
  if (add.seconds.empty()) return;
  std::printf(
      "%-10s whole add: median %.2f s (runs %s); load %.2f s, hash %.2f s, write %.2f s; "
      "%lld housekeeping rows, %lld information rows\n",
      engine, Median(add.seconds), Runs(add.seconds, "%.2f").c_str(), Median(add.load),
      Median(add.hash), Median(add.write), add.housekeepingRows, add.informationRows);
  const double rows = Median(add.rowsPerSecond);
  std::printf("%-10s housekeeping rows/s: median %.0f (runs %s)   aim >= %.0f: %s\n", engine, rows,
              Runs(add.rowsPerSecond, "%.0f").c_str(), kRowsPerSecondAim,
              rows >= kRowsPerSecondAim ? "met" : "NOT met");
  if (ref.empty()) {
    std::printf("%-10s %s: left out\n", engine, reference);
    return;
  }
  const double ratio = Median(add.seconds) / Median(ref);
  std::printf("%-10s %s of the housekeeping CSV: median %.2f s (runs %s)\n", engine, reference,
              Median(ref), Runs(ref, "%.2f").c_str());
  std::printf("%-10s add / %s = %.2f   aim <= 1.00: %s\n", engine, reference, ratio,
              ratio <= 1.0 ? "met" : "NOT met");
}

void EventsQuery(const std::string& engine, const std::string& url, const taviron::Session& config,
                 const std::vector<std::string>& recordings, int runs) {
  taviron::CampaignArchive::OpenResult opened = taviron::CampaignArchive::Open(url);
  if (!opened.archive) {
    std::fprintf(stderr, "archive_bench: %s\n", opened.error->message.c_str());
    return;
  }
  std::int64_t events = 0;
  for (const std::string& p : recordings) {
    const taviron::ArchiveAddOutcome r =
        opened.archive->Add({p, taviron::FileFormat::CSS, true, taviron::ConfigurationOf(config)});
    if (r.Failed()) {
      std::fprintf(stderr, "archive_bench: %s\n", r.error->message.c_str());
      return;
    }
    events += r.informationRows;
  }
  taviron::ArchiveQuery q;
  q.text = "limit reading";
  std::vector<double> ms;
  std::size_t rows = 0;
  for (int i = 0; i < runs; ++i) {
    std::ostringstream out;
    const auto t0 = Clock::now();
    if (const auto e = opened.archive->Query(q, out)) {
      std::fprintf(stderr, "archive_bench: %s\n", e->message.c_str());
      return;
    }
    ms.push_back(Seconds(t0) * 1000);
    const std::string text = out.str();
    rows = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
  }
  const double median = Median(ms);
  std::printf(
      "%-10s events query --text \"%s\" over %zu recordings (%lld events): %zu rows, "
      "median %.1f ms of %d runs (%.1f to %.1f ms)   aim < %.0f ms: %s\n",
      engine.c_str(), q.text.c_str(), recordings.size(), static_cast<long long>(events), rows,
      median, runs, *std::min_element(ms.begin(), ms.end()),
      *std::max_element(ms.begin(), ms.end()), kQueryAimMs,
      median < kQueryAimMs ? "met" : "NOT met");
}

int CpusAllowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

}  // namespace

int main(int argc, char** argv) {
  // Each figure shows as soon as it is known, also into a file.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string path;
  std::string config = TAVIRON_SAMPLE_DIR;
  bool big = true;
  bool postgres = true;
  int runs = 20;
  int bigRuns = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--config" && i + 1 < argc) {
      config = argv[++i];
    } else if (a == "--no-big") {
      big = false;
    } else if (a == "--no-postgres") {
      postgres = false;
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--big-runs" && i + 1 < argc) {
      bigRuns = std::max(1, std::atoi(argv[++i]));
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr,
                   "usage: archive_bench [FILE] [--config DIR] [--no-big] [--no-postgres] "
                   "[--big-runs N] [--runs N]\n");
      return 2;
    } else {
      path = a;
    }
  }
  // Every path is used from other folders (the server's, the shell's).
  std::error_code ec;
  config = fs::absolute(config, ec).lexically_normal().string();
  if (!path.empty()) path = fs::absolute(path, ec).lexically_normal().string();

  taviron::StartupResult start = taviron::StartUp(config, config);
  if (!start.session) {
    std::fprintf(stderr, "archive_bench: start-up in %s failed\n", config.c_str());
    return 1;
  }
  std::printf("nproc %u, CPUs this process may use %d\n", std::thread::hardware_concurrency(),
              CpusAllowed());
  const fs::path dir =
      fs::path(taviron::bench::TempPath("taviron-archive-bench-" + std::to_string(::getpid())));
  fs::create_directories(dir);
  const std::string state = (dir / "pg.env").string();
  const PgServer server = postgres ? StartServer(state) : PgServer{};
  if (postgres && server.host.empty())
    std::fprintf(stderr, "archive_bench: no PostgreSQL server: its figures are left out\n");
  const bool sqlite3 = HasProgram("sqlite3");
  const std::string psql = PsqlProgram();

  if (big) {
    if (path.empty()) path = taviron::bench::BigCssFile();
    if (path.empty()) return 1;
    std::printf("recording %s, %lld bytes\n", path.c_str(),
                static_cast<long long>(fs::file_size(path, ec)));
    const std::string csv = (dir / "housekeeping.csv").string();
    const bool haveCsv = WriteHousekeepingCsv(*start.session, path, csv);
    if (!haveCsv) std::fprintf(stderr, "archive_bench: the housekeeping CSV was not written\n");
    std::string columns = "entry bigint, sequence_count bigint, lander_time bigint, kind text";
    for (int s = 1; s <= taviron::kHkSensorBoxes; ++s) {
      columns += ", s" + std::to_string(s) + " double precision";
    }
    AddFigures sqliteAdd, pgAdd;
    std::vector<double> import, copy;
    for (int run = 1; run <= bigRuns; ++run) {
      const fs::path archive = dir / "big.sqlite";
      TimeAdd("sqlite:" + archive.string(), *start.session, path, sqliteAdd);
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(archive.string() + suffix, ec);
      if (haveCsv && sqlite3) {
        const fs::path imported = dir / "import.sqlite";
        const double s = TimeCommand("sqlite3 " + Quoted(imported.string()) + " " +
                                     Quoted(".import --csv \"" + csv + "\" housekeeping"));
        if (s >= 0) import.push_back(s);
        fs::remove(imported, ec);
      }
      if (server.host.empty()) continue;
      const std::string db = "bench_" + std::to_string(run);
      if (ServerSql(server, "CREATE DATABASE " + db)) {
        TimeAdd(server.Url(db), *start.session, path, pgAdd);
        ServerSql(server, "DROP DATABASE " + db);
      }
      if (haveCsv && !psql.empty() && ServerSql(server, "CREATE DATABASE " + db)) {
        const std::string connect = Quoted(psql) + " -q -X -v ON_ERROR_STOP=1 -h " +
                                    Quoted(server.host) + " -U taviron -d " + db + " -c ";
        if (TimeCommand(connect + Quoted("CREATE TABLE housekeeping (" + columns + ")")) >= 0) {
          const double s = TimeCommand(
              connect + Quoted("\\copy housekeeping FROM '" + csv + "' WITH (FORMAT csv, HEADER)"));
          if (s >= 0) copy.push_back(s);
        }
        ServerSql(server, "DROP DATABASE " + db);
      }
    }
    fs::remove(csv, ec);
    ReportAdd("SQLite", sqliteAdd, "sqlite3 .import", import);
    if (!server.host.empty()) ReportAdd("PostgreSQL", pgAdd, "psql \\copy", copy);
  }

  std::vector<std::string> recordings;
  for (int seed = 1; seed <= 100; ++seed) {
    const std::string p = (dir / ("session_" + std::to_string(seed) + ".css")).string();
    taviron::sim::WriteScenario(p, taviron::sim::SimFormat::CSS, true,
                                static_cast<std::uint64_t>(seed));
    recordings.push_back(p);
  }
  EventsQuery("SQLite", "sqlite:" + (dir / "campaign.sqlite").string(), *start.session, recordings,
              runs);
  if (!server.host.empty()) {
    if (ServerSql(server, "CREATE DATABASE campaign")) {
      EventsQuery("PostgreSQL", server.Url("campaign"), *start.session, recordings, runs);
    }
    StopServer(state);
  }
  fs::remove_all(dir, ec);
  return 0;
}
