// Campaign archive benchmark: housekeeping rows added per second from the
// 1 GiB benchmark recording into SQLite and into PostgreSQL (binary COPY),
// and an events query with a text filter over an archive of 100
// recordings of the simulated session (seeds 1..100).  The aims: 300,000
// housekeeping rows per second into each engine, the query under 100 ms.
//
//   archive_bench [FILE] [--config DIR] [--no-big] [--no-postgres] [--runs N]
//
// Without FILE the simulator's 1 GiB benchmark file is used (made once in
// /tmp).  PostgreSQL runs on a server of its own made with
// scripts/pg-test-server (with the server's default sync settings).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "big_file_fixture.h"
#include "core/archive/archive_facts.h"
#include "core/archive/campaign_archive.h"
#include "core/shell/session.h"
#include "simulator/scenario.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs the script, then reads the `state` file for the server's host. The result is a connection
// URL, or an empty string when the script fails, the file names no host or it holds a
// TAVIRON_PG_MISSING line.
std::string StartServer(const std::string& state) {
  const std::string cmd = "bash '" + std::string(TAVIRON_SOURCE_DIR) +
                          "/scripts/pg-test-server' start '" + state + "' --durable";
  if (std::system(cmd.c_str()) != 0) return "";
  std::ifstream in(state);
  std::string host;
  for (std::string line; std::getline(in, line);) {
    // rfind from position 0 can match only at the start of the line, so this is a prefix test. The
    // prefix is 16 characters long; what follows it is the host.
    if (line.rfind("TAVIRON_PG_HOST=", 0) == 0) host = line.substr(16);
    if (line.rfind("TAVIRON_PG_MISSING=", 0) == 0) return "";
  }
  return host.empty() ? "" : "postgresql:///postgres?host=" + host + "&user=taviron";
}

// Needs the same `state` path that StartServer was given. A failure is only reported, since the
// figures are already printed by then.
void StopServer(const std::string& state) {
  const std::string cmd =
      "bash '" + std::string(TAVIRON_SOURCE_DIR) + "/scripts/pg-test-server' stop '" + state + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "the server did not stop\n");
}

// An error is printed and ends this engine's part only, so main goes on with the next one. The
// archive is a local object and is gone on return, before main clears the database or deletes the
// file.
void BigAdd(const std::string& engine, const std::string& url, const taviron::Session& config,
            const std::string& path) {
  taviron::CampaignArchive::OpenResult opened = taviron::CampaignArchive::Open(url);
  if (!opened.archive) {
    std::fprintf(stderr, "%s\n", opened.error->message.c_str());
    return;
  }
  // The clock starts after Open, so the total covers Add alone.
  const auto t0 = Clock::now();
  const taviron::ArchiveAddOutcome r =
      opened.archive->Add({path, taviron::FileFormat::CSS, true, taviron::ConfigurationOf(config)});
  const double total = std::chrono::duration<double>(Clock::now() - t0).count();
  if (r.Failed()) {
    std::fprintf(stderr, "%s\n", r.error->message.c_str());
    return;
  }
  // The rate divides by the housekeeping seconds, not by the total: 3,000,000 rows in 10 s print
  // as 300000 rows/s even if the whole add took 25 s.
  std::printf(
      "%-10s add of the recording: %lld housekeeping rows in %.2f s = %.0f rows/s; "
      "%lld information rows; load %.2f s, hash %.2f s, write %.2f s, total %.2f s\n",
      engine.c_str(), static_cast<long long>(r.housekeepingRows), r.housekeepingSeconds,
      r.housekeepingRows / r.housekeepingSeconds, static_cast<long long>(r.informationRows),
      r.loadSeconds, r.hashSeconds, r.writeSeconds, total);
}

// Fills the archive with the recordings, untimed, then times the same query `runs` times. `runs`
// must be at least 1, because the median and the extremes are read from the list of times. Any
// error returns before the result line is printed.
void EventsQuery(const std::string& engine, const std::string& url, const taviron::Session& config,
                 const std::vector<std::string>& recordings, int runs) {
  taviron::CampaignArchive::OpenResult opened = taviron::CampaignArchive::Open(url);
  if (!opened.archive) {
    std::fprintf(stderr, "%s\n", opened.error->message.c_str());
    return;
  }
  std::int64_t events = 0;
  for (const std::string& p : recordings) {
    const taviron::ArchiveAddOutcome r =
        opened.archive->Add({p, taviron::FileFormat::CSS, true, taviron::ConfigurationOf(config)});
    if (r.Failed()) {
      std::fprintf(stderr, "%s\n", r.error->message.c_str());
      return;
    }
    events += r.informationRows;
  }
  taviron::ArchiveQuery q;
  q.text = "limit reading";
  std::vector<double> ms;
  std::size_t rows = 0;
  for (int i = 0; i < runs; ++i) {
    // A new stream for each run, so that the rows counted below come from one run and not from all
    // runs so far.
    std::ostringstream out;
    const auto t0 = Clock::now();
    if (const auto e = opened.archive->Query(q, out)) {
      std::fprintf(stderr, "%s\n", e->message.c_str());
      return;
    }
    // Taken before the text is copied and scanned, which keeps the counting out of the query's
    // time.
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    const std::string text = out.str();
    // One line is taken off as the heading: 13 line ends give 12 rows.
    rows = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - 1;
  }
  // The order gives best, median and worst by index. With 20 runs the median is element 10, the
  // upper of the two middle values.
  std::sort(ms.begin(), ms.end());
  std::printf(
      "%-10s events query --text \"%s\" over %zu recordings (%lld events): %zu rows, "
      "median %.1f ms, best %.1f ms, worst %.1f ms\n",
      engine.c_str(), q.text.c_str(), recordings.size(), static_cast<long long>(events), rows,
      ms[ms.size() / 2], ms.front(), ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  std::string config = TAVIRON_SAMPLE_DIR;
  bool big = true;
  bool postgres = true;
  int runs = 20;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--config" && i + 1 < argc) {
      config = argv[++i];
    } else if (a == "--no-big") {
      big = false;
    } else if (a == "--no-postgres") {
      postgres = false;
    } else if (a == "--runs" && i + 1 < argc) {
      // atoi gives 0 for text that is no number; the lower bound turns that into one run, which
      // EventsQuery needs.
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      path = a;
    }
  }
  taviron::StartupResult start = taviron::StartUp(config, config);
  if (!start.session) {
    std::fprintf(stderr, "start-up failed\n");
    return 1;
  }
  // The process id keeps two benchmarks running at once out of each other's folder.
  const fs::path dir =
      fs::temp_directory_path() / ("taviron-archive-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string state = (dir / "pg.env").string();
  // From here on an empty URL means no PostgreSQL, whether it was switched off or did not start;
  // only the second case gets the message.
  const std::string pgUrl = postgres ? StartServer(state) : "";
  if (postgres && pgUrl.empty())
    std::fprintf(stderr, "no PostgreSQL server: its figures are left out\n");

  if (big) {
    if (path.empty()) path = taviron::bench::BigCssFile();
    if (path.empty()) return 1;
    BigAdd("SQLite", "sqlite:" + (dir / "big.sqlite").string(), *start.session, path);
    if (!pgUrl.empty()) {
      BigAdd("PostgreSQL", pgUrl, *start.session, path);
      // The campaign below goes into this same database, so the big recording has to leave first,
      // or the events query would search its rows too. SQLite needs no such step, as its campaign
      // has a file of its own.
      taviron::CampaignArchive::OpenResult o = taviron::CampaignArchive::Open(pgUrl);
      if (o.archive) {
        // Every table and view of the archive, whatever its schema version.
        o.archive->Engine().Execute("DROP SCHEMA public CASCADE");
        o.archive->Engine().Execute("CREATE SCHEMA public");
      }
    }
    // Removing a file that does not exist is no error here, so it does not matter whether the
    // write-ahead log is still there.
    fs::remove(dir / "big.sqlite");
    fs::remove(dir / "big.sqlite-wal");
  }

  std::vector<std::string> recordings;
  for (int seed = 1; seed <= 100; ++seed) {
    const std::string p = (dir / ("session_" + std::to_string(seed) + ".css")).string();
    taviron::sim::WriteScenario(p, taviron::sim::SimFormat::CSS, true,
                                static_cast<std::uint64_t>(seed));
    // The files are written once and both engines add the same list.
    recordings.push_back(p);
  }
  EventsQuery("SQLite", "sqlite:" + (dir / "campaign.sqlite").string(), *start.session, recordings,
              runs);
  if (!pgUrl.empty()) EventsQuery("PostgreSQL", pgUrl, *start.session, recordings, runs);
  // The state file lies in `dir`, so the server is stopped before the folder is removed.
  if (!pgUrl.empty()) StopServer(state);
  fs::remove_all(dir);
  return 0;
}
