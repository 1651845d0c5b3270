// Real-time poll benchmark: the cost of a tick on a 1 GiB log that did not
// grow, and of a tick after one new lander packet was appended.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "big_file_fixture.h"
#include "core/calibration/config_tables.h"
#include "core/telemetry/loader.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const std::string source = argc > 1 ? argv[1] : taviron::bench::BigCssFile();
  const std::string log = taviron::bench::TempPath("taviron-bench-poll.log");
  // The benchmark appends to its log, so it works on a copy and leaves the source as it was.
  // Overwriting also replaces a copy left by a run that ended early, with its extra records.
  fs::copy_file(source, log, fs::copy_options::overwrite_existing);
  auto sensors =
      taviron::LoadSensorTable(std::string(TAVIRON_SAMPLE_DIR) + "/EGSE_info/Sensors.txt");
  taviron::ClassifyOptions o;
  o.byteReverse = true;
  if (sensors.table) o.sensorOffsets = sensors.table->ByteOffsets();

  taviron::PacketStore store;
  // The number of sensors is taken from the same offsets that each later poll is given, so store
  // and options agree.
  store.SensorBytes.Reset(static_cast<int>(o.sensorOffsets.size()));
  auto t0 = std::chrono::steady_clock::now();
  // On an empty store the poll takes in the whole log. The same store goes into every later call,
  // which then has only the growth to add.
  taviron::PollGrowingFile(store, log, taviron::FileFormat::CSS, o);
  taviron::Save_Packet_Counts(store);
  auto t1 = std::chrono::steady_clock::now();
  std::printf("log                      %s (%lld lander packets)\n", log.c_str(),
              static_cast<long long>(store.Counts.LanderPacketCount));
  std::printf("switch-on load           %.3f s\n", std::chrono::duration<double>(t1 - t0).count());

  const int ticks = 10000;
  t0 = std::chrono::steady_clock::now();
  std::int64_t added = 0;
  // These ticks time the poll alone, without Save_Packet_Counts. The sum should stay 0, and it is
  // printed so that a tick that did add packets shows up.
  for (int i = 0; i < ticks; ++i)
    added += taviron::PollGrowingFile(store, log, taviron::FileFormat::CSS, o);
  t1 = std::chrono::steady_clock::now();
  std::printf("tick, log did not grow   %.2f us (mean of %d, %lld added)\n",
              std::chrono::duration<double, std::micro>(t1 - t0).count() / ticks, ticks,
              static_cast<long long>(added));

  // One new lander packet: the first record of the log again.
  const taviron::bench::RecordAppender grow(log);
  double worst = 0, total = 0;
  const int rounds = 200;
  for (int i = 0; i < rounds; ++i) {
    // The append comes before the clock starts, so writing the record is not part of the tick's
    // cost.
    grow.Append();
    t0 = std::chrono::steady_clock::now();
    const auto n = taviron::PollGrowingFile(store, log, taviron::FileFormat::CSS, o);
    taviron::Save_Packet_Counts(store);
    t1 = std::chrono::steady_clock::now();
    const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
    total += us;
    worst = std::max(worst, us);
    // A wrong count is only reported: the round still enters the mean and the worst, and the exit
    // status stays 0.
    if (n != 1) std::printf("unexpected: %lld new lander packets\n", static_cast<long long>(n));
  }
  std::printf("tick after one record    %.2f us mean, %.2f us worst (%d rounds)\n", total / rounds,
              worst, rounds);
  fs::remove(log);
  return 0;
}
