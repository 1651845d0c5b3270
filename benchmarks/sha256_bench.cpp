// SHA-256 benchmark: the digest of 1 GiB in memory, of the 1 GiB benchmark
// recording read from the page cache (what a report or an archive add
// reads), and of its first half as a report quotes a grown log.  The aim:
// a GiB in well under a second, so that a report never keeps anyone
// waiting.
//
//   sha256_bench [FILE] [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "big_file_fixture.h"
#include "core/telemetry/sha256.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void Report(const char* what, std::int64_t bytes, const std::vector<double>& seconds) {
  const double best = *std::min_element(seconds.begin(), seconds.end());
  std::printf("%-34s %6.3f s  %6.2f GiB/s  (best of %zu)\n", what, best,
              static_cast<double>(bytes) / best / (1 << 30), seconds.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      path = a;
    }
  }
  if (path.empty()) path = taviron::bench::BigCssFile();
  if (path.empty()) return 1;

  const std::string memory(std::size_t{1} << 30, '\x5A');
  std::vector<double> inMemory, whole, prefix;
  std::int64_t size = 0;
  for (int r = 0; r < runs; ++r) {
    auto t0 = Clock::now();
    taviron::Sha256Hex(memory);
    inMemory.push_back(Seconds(t0));
    t0 = Clock::now();
    if (!taviron::FileSha256Hex(path, &size)) {
      std::fprintf(stderr, "%s cannot be read\n", path.c_str());
      return 1;
    }
    whole.push_back(Seconds(t0));
    t0 = Clock::now();
    taviron::FilePrefixSha256(path, size / 2);
    prefix.push_back(Seconds(t0));
  }
  Report("1 GiB in memory", std::int64_t{1} << 30, inMemory);
  Report("the whole recording", size, whole);
  Report("its first half (a report's prefix)", size / 2, prefix);
  return 0;
}
