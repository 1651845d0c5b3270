// Events feed benchmark: building the feed of every information packet of
// the 1 GiB recording (each decoded as the information window decodes it),
// and the cost of bringing it up to a poll that added one lander packet.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "big_file_fixture.h"
#include "core/information/event_feed.h"
#include "core/shell/session.h"

namespace fs = std::filesystem;

namespace {

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Resident memory of the process, in MiB.
double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The kernel gives this value in kB, so 204800 becomes 200 MiB. stod skips the blanks before
    // the number and stops at the unit. Without such a line the function returns 0.
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string source = argc > 1 ? argv[1] : taviron::bench::BigCssFile();
  if (source.empty()) return 1;
  const std::string log = taviron::bench::TempPath("taviron-bench-events.log");
  // The session follows a copy because the rounds below append to it. The source keeps its size,
  // which the shared benchmark file needs to be reused.
  fs::copy_file(source, log, fs::copy_options::overwrite_existing);
  taviron::StartupResult start = taviron::StartUp(".", std::string(TAVIRON_SAMPLE_DIR));
  if (!start.session) {
    std::fprintf(stderr, "events_bench: %s\n", start.error ? start.error->message.c_str() : "");
    return 1;
  }
  taviron::Session& session = *start.session;
  session.SetRealTimeLogPath(log);
  auto t0 = std::chrono::steady_clock::now();
  // This does the whole first load. Its change record is kept in `on` and later builds the feed.
  const taviron::LoadOutcome on = session.StartRealTime();
  if (on.Failed()) {
    std::fprintf(stderr, "events_bench: %s\n", on.Message().c_str());
    return 1;
  }
  std::printf("log                      %s (%lld lander packets, %lld information entries)\n",
              log.c_str(), static_cast<long long>(session.Counts().LanderPacketCount),
              static_cast<long long>(session.Store().InformationList.Count()));
  std::printf("switch-on load           %.3f s\n", Since(t0));

  taviron::EventFeed feed;
  // Read just before the feed is built; the difference printed afterwards is the growth of the
  // whole process in that step.
  const double before = ResidentMiB();
  t0 = std::chrono::steady_clock::now();
  // The change of the switch-on covers the full load, so this call fills an empty feed. The calls
  // in the loop pass only what one poll added.
  feed.Apply(session, *on.change);
  std::printf("feed built               %.3f s (%zu events, %.0f MiB)\n", Since(t0), feed.Size(),
              ResidentMiB() - before);

  taviron::EventFilter filter;
  filter.text = "safe limit";
  t0 = std::chrono::steady_clock::now();
  const std::size_t matches = taviron::FilterEvents(feed.Rows(), filter).size();
  std::printf("text filter              %.3f s (%zu match)\n", Since(t0), matches);

  // One new lander packet: the first record of the log again.
  const taviron::bench::RecordAppender grow(log);
  double worst = 0, total = 0;
  const int rounds = 200;
  for (int i = 0; i < rounds; ++i) {
    // One packet of 282 bytes for each poll, so that every update measured is as small as a live
    // one.
    grow.Append();
    const std::optional<taviron::ChangeRecord> poll = session.Poll();
    if (!poll) continue;
    // Started after the poll, so that reading and decoding the log's new bytes there stay out of
    // the feed's figure.
    t0 = std::chrono::steady_clock::now();
    feed.Apply(session, *poll);
    // Seconds to microseconds: 0.00002 s counts as 20 us.
    const double us = Since(t0) * 1e6;
    total += us;
    worst = std::max(worst, us);
  }
  std::printf("feed after one record    %.2f us mean, %.2f us worst (%d rounds)\n", total / rounds,
              worst, rounds);
  fs::remove(log);
  return 0;
}
