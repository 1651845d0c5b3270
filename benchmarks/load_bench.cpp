// Load benchmark: a full load (count + classification + sensor bytes) of a
// big telemetry file against `cat` of the same file and against the serial
// pass, in interleaved rounds; the memory of the store, the bytes per
// entry and the peak memory of the load against the store it leaves.
// Figures are medians, each with its aim beside it.
//
//   load_bench [FILE] [--format CSS|QM|GRM|FM|OSK] [--rounds N] [--threads N]
//              [--chunk RECORDS] [--cli PATH-TO-taviron-cli] [--config DIR]
//
// Without FILE the simulator's 1 GiB benchmark file is made (once) in $TMPDIR
// (the same file as `taviron-sim big --format CSS --bytes 1073741824
// --byte-reverse $TMPDIR/taviron-bench-1g.css`).  --threads forces the load's
// thread count (1: the serial pass); by default it follows the CPUs the
// process may run on, so `taskset -c 4` compares one core with the serial
// pass.  Peak memory is measured on the first load, before anything else of
// the size of a store was allocated.  With --cli, `taviron-cli summary
// --counts` of the file is timed too, run in DIR (the configuration folder).
// Relative paths name files from the folder the benchmark runs in.  Any
// run that fails ends the benchmark with status 1 and no figures.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "big_file_fixture.h"
#include "core/calibration/config_tables.h"
#include "core/telemetry/loader.h"
#include "core/telemetry/parallel_load.h"

namespace {

using taviron::bench::Median;
using taviron::bench::Since;
using taviron::bench::SteadyClock;

constexpr double kLoadAim = 1.2;          // x cat
constexpr double kOneCoreAim = 1.0;       // x the serial pass
constexpr double kPeakAim = 1.1;          // x the store left
constexpr double kBytesPerEntryAim = 40;  // entries and sensor bytes

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  std::string cli;
  std::string config = std::string(TAVIRON_SAMPLE_DIR);
  std::string formatName = "CSS";
  int threads = 0, rounds = 5;
  long long chunk = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--cli" && i + 1 < argc) {
      cli = argv[++i];
    } else if (a == "--config" && i + 1 < argc) {
      config = argv[++i];
    } else if (a == "--format" && i + 1 < argc) {
      formatName = argv[++i];
    } else if (a == "--threads" && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--chunk" && i + 1 < argc) {
      chunk = std::atoll(argv[++i]);
    } else if (!a.empty() && a[0] == '-') {
      std::fprintf(stderr, "load_bench: unknown option %s\n", a.c_str());
      return 2;
    } else {
      path = a;
    }
  }
  const auto format = taviron::ParseFormat(formatName);
  if (!format) {
    std::fprintf(stderr, "load_bench: --format takes CSS, QM, GRM, FM or OSK\n");
    return 2;
  }
  if (path.empty() && *format != taviron::FileFormat::CSS) {
    std::fprintf(stderr, "load_bench: a file of that format must be named\n");
    return 2;
  }
  if (path.empty()) path = taviron::bench::BigCssFile();
  if (path.empty()) return 1;
  auto sensors = taviron::LoadSensorTable(config + "/EGSE_info/Sensors.txt");
  if (!sensors.table) {
    std::fprintf(stderr, "load_bench: no sensor table in %s/EGSE_info\n", config.c_str());
    return 1;
  }
  taviron::ClassifyOptions o;
  o.byteReverse = true;
  o.threads = threads;
  o.chunkRecords = chunk;
  o.sensorOffsets = sensors.table->ByteOffsets();
  taviron::ClassifyOptions serial = o;
  serial.threads = 1;

  const auto load = [&](const taviron::ClassifyOptions& with) -> std::optional<double> {
    const auto t0 = SteadyClock::now();
    const taviron::LoadResult r = taviron::LoadTelemetryFile(path, *format, with);
    const double s = Since(t0);
    if (!r.store) {
      std::fprintf(stderr, "load_bench: %s: %s\n", path.c_str(),
                   r.error ? r.error->message.c_str() : "not loaded");
      return std::nullopt;
    }
    return s;
  };

  // The first load alone, for its memory.
  const long rssBefore = taviron::bench::CurrentRssKiB();
  size_t memory = 0;
  std::int64_t entries = 0, landers = 0;
  long peakOfLoad = 0, rssWithStore = 0;
  {
    const taviron::LoadResult r = taviron::LoadTelemetryFile(path, *format, o);
    peakOfLoad = taviron::bench::PeakRssKiB();
    rssWithStore = taviron::bench::CurrentRssKiB();
    if (!r.store) {
      std::fprintf(stderr, "load_bench: %s: %s\n", path.c_str(),
                   r.error ? r.error->message.c_str() : "not loaded");
      return 1;
    }
    memory = r.store->MemoryBytes();
    entries = r.store->TotalEntries();
    landers = r.store->Counts.LanderPacketCount;
  }

  if (!taviron::bench::Cat(path)) return 1;  // warms the page cache
  std::vector<double> cat, loads, serials;
  for (int i = 0; i < rounds; ++i) {
    const auto c = taviron::bench::Cat(path);
    const auto l = load(o);
    const auto s = load(serial);
    if (!c || !l || !s) return 1;
    cat.push_back(*c);
    loads.push_back(*l);
    serials.push_back(*s);
  }
  std::optional<double> cliTime;
  if (!cli.empty()) {
    // The command runs in the configuration folder: the paths given
    // relative to this one are made absolute first.
    const std::string program =
        cli.find('/') == std::string::npos ? cli : taviron::bench::Absolute(cli);
    cliTime = taviron::bench::RunQuietly(
        {program, "summary", "--format", formatName, "--counts", taviron::bench::Absolute(path)},
        config);
    if (!cliTime) return 1;
  }

  const double c = Median(cat), l = Median(loads), s = Median(serials);
  const double perEntry =
      entries ? static_cast<double>(memory) / static_cast<double>(entries) : 0.0;
  const double peak = rssWithStore > rssBefore ? static_cast<double>(peakOfLoad - rssBefore) /
                                                     static_cast<double>(rssWithStore - rssBefore)
                                               : 0.0;
  std::printf("file                 %s (%s)\n", path.c_str(), formatName.c_str());
  std::printf("lander packets       %lld\n", static_cast<long long>(landers));
  std::printf("entries              %lld\n", static_cast<long long>(entries));
  std::printf("sensors per HK entry %zu\n", o.sensorOffsets.size());
  std::printf(
      "usable CPUs          %d (load threads %d); medians of %d interleaved rounds\n",
      taviron::UsableCpuCount(),
      taviron::IsTextFormat(*format)
          ? taviron::OskThreadCount(o, static_cast<std::int64_t>(std::filesystem::file_size(path)))
          : taviron::ClassifyThreadCount(o, landers),
      rounds);
  std::printf("cat                  %.3f s\n", c);
  std::printf("load                 %.3f s  %.2f x cat            (aim at most %.1f x)\n", l,
              c > 0 ? l / c : 0, kLoadAim);
  std::printf("serial pass          %.3f s  load %.2f x serial    (aim on 1 core at most %.1f x)\n",
              s, s > 0 ? l / s : 0, kOneCoreAim);
  std::printf("store memory         %.1f MiB\n", static_cast<double>(memory) / (1 << 20));
  std::printf("bytes per entry      %.1f                  (aim at most %.0f)\n", perEntry,
              kBytesPerEntryAim);
  // The rise of the peak during the first load over the rise it leaves
  // behind (the store, as the system counts it).
  std::printf(
      "peak during load     %.3f x the store left  (aim at most %.1f x; %.1f MiB peak rise, "
      "%.1f MiB left)\n",
      peak, kPeakAim, (peakOfLoad - rssBefore) / 1024.0, (rssWithStore - rssBefore) / 1024.0);
  if (cliTime) {
    std::printf("cli summary --counts %.3f s  %.2f x cat\n", *cliTime, c > 0 ? *cliTime / c : 0);
  }
  return 0;
}
