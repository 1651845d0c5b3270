// Real-time poll benchmark: the cost of a tick on a 1 GiB log that did not
// grow, and of a tick after one new lander packet was appended.  Figures
// are medians.  The log is a copy of FILE (default: the simulator's 1 GiB
// benchmark file) in $TMPDIR (/tmp without it), named after the process so
// that two runs never share one, and removed afterwards.  Any poll that
// does not read what was appended ends the benchmark with status 1 and no
// figures.
//
//   poll_bench [FILE]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench_timing.h"
#include "big_file_fixture.h"
#include "core/calibration/config_tables.h"
#include "core/telemetry/loader.h"

namespace fs = std::filesystem;

namespace {

// A tick must leave the user-interface thread free within its 500 ms
// interval; these are the aims the workstation sets itself.
constexpr double kIdleTickAimUs = 100;
constexpr double kGrownTickAimUs = 1000;

using taviron::bench::Median;
using taviron::bench::Since;
using taviron::bench::SteadyClock;

// The log, removed on every way out.
struct Log {
  std::string path;
  ~Log() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const std::string source = argc > 1 ? argv[1] : taviron::bench::BigCssFile();
  if (source.empty()) return 1;
  const Log log{
      taviron::bench::TempPath("taviron-bench-poll." + std::to_string(::getpid()) + ".log")};
  std::error_code ec;
  fs::copy_file(source, log.path, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "poll_bench: cannot copy %s to %s: %s\n", source.c_str(), log.path.c_str(),
                 ec.message().c_str());
    return 1;
  }
  auto sensors =
      taviron::LoadSensorTable(std::string(TAVIRON_SAMPLE_DIR) + "/EGSE_info/Sensors.txt");
  taviron::ClassifyOptions o;
  o.byteReverse = true;
  if (sensors.table) o.sensorOffsets = sensors.table->ByteOffsets();

  taviron::PacketStore store;
  store.SensorBytes.Reset(static_cast<int>(o.sensorOffsets.size()));
  auto t0 = SteadyClock::now();
  const std::int64_t first = taviron::PollGrowingFile(store, log.path, taviron::FileFormat::CSS, o);
  taviron::Save_Packet_Counts(store);
  const double switchOn = Since(t0);
  if (first <= 0) {
    std::fprintf(stderr, "poll_bench: %s holds no complete lander packet\n", source.c_str());
    return 1;
  }

  // Ticks on a log that did not grow, timed in batches of 100.
  std::vector<double> idle;
  for (int batch = 0; batch < 100; ++batch) {
    t0 = SteadyClock::now();
    std::int64_t added = 0;
    for (int i = 0; i < 100; ++i) {
      added += taviron::PollGrowingFile(store, log.path, taviron::FileFormat::CSS, o);
    }
    idle.push_back(Since(t0) / 100 * 1e6);
    if (added != 0) {
      std::fprintf(stderr, "poll_bench: %lld lander packets in a log that did not grow\n",
                   static_cast<long long>(added));
      return 1;
    }
  }

  // One new lander packet: the first record of the log again.
  const taviron::bench::RecordAppender grow(log.path);
  std::vector<double> grown;
  for (int i = 0; i < 200; ++i) {
    grow.Append();
    t0 = SteadyClock::now();
    const auto n = taviron::PollGrowingFile(store, log.path, taviron::FileFormat::CSS, o);
    taviron::Save_Packet_Counts(store);
    grown.push_back(Since(t0) * 1e6);
    if (n != 1) {
      std::fprintf(stderr, "poll_bench: %lld new lander packets after one was appended\n",
                   static_cast<long long>(n));
      return 1;
    }
  }
  std::printf("log                      %s (%lld lander packets)\n", log.path.c_str(),
              static_cast<long long>(first));
  std::printf("switch-on load           %.3f s\n", switchOn);
  std::printf(
      "tick, log did not grow   %.2f us (median of 100 batches of 100; aim at most %.0f us)\n",
      Median(idle), kIdleTickAimUs);
  std::printf(
      "tick after one record    %.2f us median, %.2f us worst (200 ticks; aim at most %.0f us)\n",
      Median(grown), *std::max_element(grown.begin(), grown.end()), kGrownTickAimUs);
  return 0;
}
