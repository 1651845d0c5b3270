// Load benchmark side by side: a full load of one telemetry file against
// `cat` of the same file and against a read of the mapped file on four
// threads, in interleaved rounds (cat, mapped read, load), so that the page
// cache and the machine's other work treat each alike.  Medians are
// reported, with each aim beside its figure.  Run it warm and pinned, as
// scripts/bench-loads does (`taskset -c 4-7`).
//
//   format_load_bench FILE --format CSS|QM|GRM|FM|OSK [--rounds N]
//                     [--threads N] [--config DIR]
//   format_load_bench --make-osk BYTES OUT
//
// --make-osk writes an OSK file of about BYTES bytes: the sample file's
// header record, then its records again and again.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_timing.h"
#include "core/calibration/config_tables.h"
#include "core/telemetry/loader.h"
#include "core/telemetry/parallel_load.h"
#include "core/telemetry/telemetry_file.h"

namespace {

using Clock = taviron::bench::SteadyClock;
using taviron::bench::Median;
using taviron::bench::Since;

// Every 8-byte word of the mapped file summed on four threads.
double MappedRead(const std::string& path) {
  const auto t0 = Clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0) {
    if (fd >= 0) ::close(fd);
    return 0;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (map == MAP_FAILED) return 0;
  const auto* words = static_cast<const std::uint64_t*>(map);
  const size_t count = size / 8;
  std::atomic<std::uint64_t> total{0};
  {
    std::vector<std::jthread> crew;
    for (size_t t = 0; t < 4; ++t) {
      crew.emplace_back([&, t] {
        std::uint64_t sum = 0;
        for (size_t i = count * t / 4; i < count * (t + 1) / 4; ++i) sum += words[i];
        total += sum;
      });
    }
  }
  ::munmap(map, size);
  if (total.load() == 42) std::puts("");
  return Since(t0);
}

int MakeOsk(long long bytes, const std::string& out) {
  std::ifstream in(std::string(TAVIRON_SAMPLE_DIR) + "/osk_sample.txt", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  // The header record is the first 17 lines of 8 values.
  size_t header = 0;
  for (int line = 0; line < 17 && header != std::string::npos; ++line) {
    header = text.find('\n', header);
    if (header != std::string::npos) ++header;
  }
  if (header == std::string::npos || header >= text.size()) {
    std::fprintf(stderr, "the sample OSK file has no records\n");
    return 1;
  }
  const std::string partial = out + ".partial";
  std::FILE* f = std::fopen(partial.c_str(), "wb");
  if (!f) {
    std::perror(partial.c_str());
    return 1;
  }
  std::fwrite(text.data(), 1, header, f);
  const std::string records = text.substr(header);
  long long written = static_cast<long long>(header);
  while (written + static_cast<long long>(records.size()) <= bytes) {
    std::fwrite(records.data(), 1, records.size(), f);
    written += static_cast<long long>(records.size());
  }
  if (std::fclose(f) != 0 || std::rename(partial.c_str(), out.c_str()) != 0) {
    std::perror(out.c_str());
    return 1;
  }
  std::printf("%s: %lld bytes\n", out.c_str(), written);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string path, formatName = "CSS";
  std::string config = TAVIRON_SAMPLE_DIR;
  int rounds = 7, threads = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--make-osk" && i + 2 < argc) return MakeOsk(std::atoll(argv[i + 1]), argv[i + 2]);
    if (a == "--format" && i + 1 < argc) {
      formatName = argv[++i];
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--threads" && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (a == "--config" && i + 1 < argc) {
      config = argv[++i];
    } else {
      path = a;
    }
  }
  const auto format = taviron::ParseFormat(formatName);
  if (path.empty() || !format) {
    std::fprintf(stderr, "usage: format_load_bench FILE --format CSS|QM|GRM|FM|OSK [--rounds N]\n");
    return 2;
  }
  taviron::ClassifyOptions o;
  o.byteReverse = true;
  o.threads = threads;
  if (auto sensors = taviron::LoadSensorTable(config + "/EGSE_info/Sensors.txt"); sensors.table) {
    o.sensorOffsets = sensors.table->ByteOffsets();
  }
  if (!taviron::bench::Cat(path)) return 1;  // warms the page cache
  std::vector<double> cat, mapped, load, loadCpu;
  std::int64_t entries = 0;
  for (int r = 0; r < rounds; ++r) {
    const std::optional<double> c = taviron::bench::Cat(path);
    if (!c) return 1;
    cat.push_back(*c);
    mapped.push_back(MappedRead(path));
    const double cpu0 = taviron::bench::ProcessCpuSeconds();
    const auto t0 = Clock::now();
    const taviron::LoadResult result = taviron::LoadTelemetryFile(path, *format, o);
    load.push_back(Since(t0));
    loadCpu.push_back(taviron::bench::ProcessCpuSeconds() - cpu0);
    if (!result.store) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(),
                   result.error ? result.error->message.c_str() : "not loaded");
      return 1;
    }
    entries = result.store->TotalEntries();
  }
  const double c = Median(cat), m = Median(mapped), l = Median(load);
  const double aim = *format == taviron::FileFormat::OSK ? 3.0 : 1.2;
  std::printf("%s (%s), %lld entries, %d threads of %d usable CPUs, medians of %d rounds\n",
              path.c_str(), formatName.c_str(), static_cast<long long>(entries),
              threads > 0 ? threads : taviron::UsableCpuCount(), taviron::UsableCpuCount(), rounds);
  std::printf("  cat                 %7.3f s\n", c);
  std::printf("  mapped, 4 threads   %7.3f s  %5.2f x cat\n", m, c > 0 ? m / c : 0);
  std::printf("  load                %7.3f s  %5.2f x cat  (aim at most %.1f x)\n", l,
              c > 0 ? l / c : 0, aim);
  std::printf("  CPU per load        %7.3f s  (user and system, all threads)\n", Median(loadCpu));
  return 0;
}
