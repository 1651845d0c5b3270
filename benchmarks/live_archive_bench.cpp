// Live archiving benchmark: the time of one batch of new lander packets as
// the log grows, for a batch that appends only the new packets (the live
// archiver) and, side by side as the reference, an add of the whole grown
// log (what a batch did before).  The aim: the append's time stays flat
// while the reference's grows with the log.
//
//   live_archive_bench [--config DIR] [--batch N] [--steps N] [--packets N]
//
// The log is the simulator's big CSS file, written to a temporary folder
// up to each step's size; both archives are SQLite files there.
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

#include "core/archive/archive_facts.h"
#include "core/archive/campaign_archive.h"
#include "core/archive/live_archiver.h"
#include "core/shell/session.h"
#include "simulator/scenario.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr std::int64_t kPacket = 282;

double Seconds(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string config = TAVIRON_SAMPLE_DIR;
  std::int64_t batch = 100;
  std::int64_t steps = 5;
  std::int64_t packets = 160000;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--config") config = argv[i + 1];
    if (a == "--batch") batch = std::max<std::int64_t>(1, std::atoll(argv[i + 1]));
    if (a == "--steps") steps = std::max<std::int64_t>(1, std::atoll(argv[i + 1]));
    if (a == "--packets") packets = std::max<std::int64_t>(1000, std::atoll(argv[i + 1]));
  }
  taviron::StartupResult start = taviron::StartUp(config, config);
  if (!start.session) {
    std::fprintf(stderr, "start-up failed\n");
    return 1;
  }
  const fs::path dir =
      fs::temp_directory_path() / ("taviron-live-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string source = (dir / "whole.dat").string();
  std::string error;
  if (!taviron::sim::WriteBigFile(source, taviron::sim::SimFormat::CSS, packets * kPacket, true,
                                  &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string whole;
  {
    std::ifstream in(source, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    whole = s.str();
  }
  const std::string log = (dir / "tmlog.dat").string();
  taviron::LiveSource live;
  live.path = log;
  live.format = taviron::FileFormat::CSS;
  live.configuration = taviron::ConfigurationOf(*start.session);
  taviron::LiveArchiver archiver("sqlite:" + (dir / "live.sqlite").string(), {}, 0.001);
  taviron::CampaignArchive::OpenResult reference =
      taviron::CampaignArchive::Open("sqlite:" + (dir / "reference.sqlite").string());
  if (!reference.archive) return 1;

  std::ofstream out(log, std::ios::binary);
  std::int64_t written = 0;
  const auto grow = [&](std::int64_t to) {
    to = std::min<std::int64_t>(to, static_cast<std::int64_t>(whole.size()));
    out.write(whole.data() + written, to - written);
    out.flush();
    written = to;
    live.landerPackets = to / kPacket;
  };
  // The first batch adds the log as a file (both ways alike).
  grow(packets / steps / 2 * kPacket);
  archiver.OnChange(taviron::ChangeKind::RealTimeStarted, live);
  archiver.WaitUpToDate(600);
  reference.archive->Add({log, taviron::FileFormat::CSS, true, live.configuration});
  std::printf("batches of %lld lander packets\n", static_cast<long long>(batch));
  std::printf("%12s %14s %14s %8s\n", "log packets", "append [s]", "whole add [s]", "ratio");
  for (std::int64_t step = 1; step <= steps; ++step) {
    // Grown to the step's size, archived, then one batch measured each way.
    grow(packets * step / steps * kPacket - batch * kPacket);
    archiver.OnChange(taviron::ChangeKind::Polled, live);
    archiver.WaitUpToDate(600);
    reference.archive->Add({log, taviron::FileFormat::CSS, true, live.configuration});
    grow(written + batch * kPacket);
    const auto a0 = Clock::now();
    archiver.OnChange(taviron::ChangeKind::Polled, live);
    archiver.WaitUpToDate(600);
    const double append = Seconds(a0);
    const auto r0 = Clock::now();
    const taviron::ArchiveAddOutcome r =
        reference.archive->Add({log, taviron::FileFormat::CSS, true, live.configuration});
    const double full = Seconds(r0);
    if (r.Failed()) std::fprintf(stderr, "%s\n", r.error->message.c_str());
    std::printf("%12lld %14.4f %14.4f %8.1f\n", static_cast<long long>(written / kPacket), append,
                full, full / append);
  }
  const taviron::LiveArchiveStatus status = archiver.Status();
  std::printf("live archiver: %lld whole-log adds, %lld appends; %s\n",
              static_cast<long long>(status.wholeLogAdds), static_cast<long long>(status.appends),
              status.message.c_str());
  out.close();
  fs::remove_all(dir);
  return 0;
}
