// Load benchmark: the time of a full load (count + classification + sensor
// bytes) of a 1 GiB CSS file against a plain sequential read of the same
// file, the memory of the store, the bytes per entry and the peak memory of
// the load against the store it leaves.
//
//   load_bench [FILE] [--format CSS|QM|GRM|FM|OSK] [--threads N] [--chunk RECORDS]
//              [--cli PATH-TO-taviron-cli --config DIR]
//
// Without FILE the simulator's 1 GiB benchmark file is made (once) in $TMPDIR
// (the same file as `taviron-sim big --format CSS --bytes 1073741824
// --byte-reverse $TMPDIR/taviron-bench-1g.css`).  --threads forces the load's
// thread count (1: the serial pass); by default it follows the machine.
// Peak memory is measured once, on the first load, before anything else of
// the size of a store was allocated.
#include <sys/resource.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "big_file_fixture.h"
#include "core/calibration/config_tables.h"
#include "core/telemetry/loader.h"
#include "core/telemetry/parallel_load.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

double PlainRead(const std::string& path) {
  std::vector<char> buf(size_t{4} << 20);
  auto t0 = std::chrono::steady_clock::now();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  size_t total = 0, got;
  unsigned sum = 0;
  while ((got = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
    total += got;
    sum += static_cast<unsigned char>(buf[got / 2]);
  }
  std::fclose(f);
  auto t1 = std::chrono::steady_clock::now();
  if (sum == 42) std::puts("");
  return Seconds(t0, t1);
}

long PeakRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

long CurrentRssKiB() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  std::string cli;
  std::string config = std::string(TAVIRON_SAMPLE_DIR);
  int threads = 0;
  long long chunk = 0;
  taviron::FileFormat format = taviron::FileFormat::CSS;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--format" && i + 1 < argc) {
      const auto f = taviron::ParseFormat(argv[++i]);
      if (!f) {
        std::fprintf(stderr, "load_bench: unknown format %s\n", argv[i]);
        return 2;
      }
      format = *f;
    } else if (a == "--cli" && i + 1 < argc) {
      cli = argv[++i];
    } else if (a == "--config" && i + 1 < argc) {
      config = argv[++i];
    } else if (a == "--threads" && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (a == "--chunk" && i + 1 < argc) {
      chunk = std::atoll(argv[++i]);
    } else {
      path = a;
    }
  }
  if (path.empty()) path = taviron::bench::BigCssFile();
  auto sensors = taviron::LoadSensorTable(config + "/EGSE_info/Sensors.txt");
  taviron::ClassifyOptions o;
  o.byteReverse = true;
  o.threads = threads;
  o.chunkRecords = chunk;
  if (sensors.table) o.sensorOffsets = sensors.table->ByteOffsets();

  PlainRead(path);  // warm the page cache
  double plain = 1e9;
  for (int i = 0; i < 3; ++i) plain = std::min(plain, PlainRead(path));
  const long rssBefore = CurrentRssKiB();
  long peakOfLoad = 0, rssWithStore = 0;
  double load = 1e9;
  size_t memory = 0;
  std::int64_t entries = 0, landers = 0;
  for (int i = 0; i < 3; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    taviron::LoadResult r = taviron::LoadTelemetryFile(path, format, o);
    auto t1 = std::chrono::steady_clock::now();
    load = std::min(load, Seconds(t0, t1));
    if (i == 0) {
      peakOfLoad = PeakRssKiB();
      rssWithStore = CurrentRssKiB();
    }
    if (r.store) {
      memory = r.store->MemoryBytes();
      entries = r.store->TotalEntries();
      landers = r.store->Counts.LanderPacketCount;
    }
  }
  const long rssAfter = PeakRssKiB();
  std::printf("file                 %s\n", path.c_str());
  std::printf("lander packets       %lld\n", static_cast<long long>(landers));
  std::printf("entries              %lld\n", static_cast<long long>(entries));
  std::printf("sensors per HK entry %zu\n", o.sensorOffsets.size());
  std::printf(
      "hardware threads     %u (load threads %d)\n", std::thread::hardware_concurrency(),
      format == taviron::FileFormat::OSK
          ? taviron::OskThreadCount(o, static_cast<std::int64_t>(std::filesystem::file_size(path)))
          : taviron::ClassifyThreadCount(o, landers));
  std::printf("plain read           %.3f s\n", plain);
  std::printf("load                 %.3f s\n", load);
  std::printf("load / plain read    %.2f\n", load / plain);
  std::printf("store memory         %.1f MiB\n", static_cast<double>(memory) / (1 << 20));
  std::printf("bytes per entry      %.1f (entries and sensor bytes)\n",
              entries ? static_cast<double>(memory) / static_cast<double>(entries) : 0.0);
  std::printf("peak RSS             %.1f MiB (%.1f MiB before the loads)\n", rssAfter / 1024.0,
              rssBefore / 1024.0);
  // The rise of the peak during the first load over the rise it leaves
  // behind (the store, as the system counts it).
  std::printf("peak during load     %.3f x the store left (%.1f MiB peak rise, %.1f MiB left)\n",
              rssWithStore > rssBefore ? static_cast<double>(peakOfLoad - rssBefore) /
                                             static_cast<double>(rssWithStore - rssBefore)
                                       : 0.0,
              (peakOfLoad - rssBefore) / 1024.0, (rssWithStore - rssBefore) / 1024.0);
  if (!cli.empty()) {
    // The command runs in the configuration folder: relative paths are
    // made absolute first, and a run that fails gives no figure.
    const auto absolute = [](const std::string& p) {
      return std::filesystem::absolute(p).string();
    };
    const std::string cmd = "cd '" + config + "' && '" + absolute(cli) + "' summary --format " +
                            std::string(taviron::FormatName(format)) + " --counts '" +
                            absolute(path) + "' > /dev/null";
    auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    auto t1 = std::chrono::steady_clock::now();
    if (rc != 0) {
      std::fprintf(stderr, "cli summary --counts failed (status %d): %s\n", rc, cmd.c_str());
      return 1;
    }
    std::printf("cli summary --counts %.3f s, / plain read %.2f\n", Seconds(t0, t1),
                Seconds(t0, t1) / plain);
  }
  return 0;
}
