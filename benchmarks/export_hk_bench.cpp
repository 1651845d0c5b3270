// Housekeeping export benchmark: every housekeeping entry of the 1 GiB
// benchmark file, calibrated with AD590 correction and all 36 sensors, as
// the Export_HK dialog writes it, in the sheet layout and in the analysis
// table.  Prints the median output rate of the runs beside its aim: the
// sheet is meant to reach at least 50 MB of output per second, the analysis
// table 500 MB/s.  Exits with 1 when an aim is not met, and with 1 and no
// figures when a load or an export fails.
//
//   export_hk_bench [FILE] [--config DIR] [--out PATH] [--runs N]
//                   [--layout sheet|analysis|both]
//
// Without FILE the simulator's 1 GiB benchmark file is used (made once in
// $TMPDIR, /tmp without it).  DIR is the folder that holds EGSE_info
// (default: the shipped sample folder).  The output goes to PATH (default
// in $TMPDIR) and is removed afterwards.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_timing.h"
#include "big_file_fixture.h"
#include "core/export/export_file.h"
#include "core/export/export_settings.h"
#include "core/export/housekeeping_export.h"
#include "core/shell/session.h"

namespace {

using taviron::bench::Median;
using taviron::bench::Since;
using taviron::bench::SteadyClock;

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  std::string config;
#ifdef TAVIRON_SAMPLE_DIR
  config = TAVIRON_SAMPLE_DIR;
#endif
  std::string outPath =
      taviron::bench::TempPath("taviron-export-hk-bench." + std::to_string(::getpid()) + ".txt");
  int runs = 5;
  std::string layouts = "both";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--layout" && i + 1 < argc) {
      layouts = argv[++i];
    } else if (a == "--config" && i + 1 < argc) {
      config = argv[++i];
    } else if (a == "--out" && i + 1 < argc) {
      outPath = argv[++i];
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else {
      path = a;
    }
  }
  if (path.empty()) path = taviron::bench::BigCssFile();
  if (path.empty()) return 1;

  taviron::StartupResult start = taviron::StartUp(config, config);
  if (!start.session) {
    std::fprintf(stderr, "start-up failed: %s\n",
                 start.error ? start.error->message.c_str() : "no configuration");
    return 1;
  }
  taviron::Session& state = *start.session;
  state.SetByteReverse(true);
  const auto l0 = SteadyClock::now();
  if (const taviron::LoadOutcome r = state.Load(path, taviron::FileFormat::CSS); r.Failed()) {
    std::fprintf(stderr, "load failed: %s\n", r.Message().c_str());
    return 1;
  }
  const double loaded = Since(l0);
  const std::int64_t entries = state.Store().HousekeepingList.Count();
  if (entries < 1) {
    std::fprintf(stderr, "%s holds no housekeeping entries\n", path.c_str());
    return 1;
  }

  struct Layout {
    const char* name;
    taviron::ExportLayout layout;
    double target;  // MB/s
  };
  const Layout all[] = {
      {"sheet", taviron::ExportLayout::Sheet, 50},
      {"analysis", taviron::ExportLayout::Analysis, 500},
  };
  struct Result {
    const Layout* layout;
    std::vector<double> seconds, rates;
    std::int64_t bytes = 0;
  };
  std::vector<Result> results;
  std::error_code ec;
  for (const Layout& l : all) {
    if (layouts != "both" && layouts != l.name) continue;
    taviron::HousekeepingExportRequest request;
    request.range = {1, entries};
    request.delimiter = '\t';
    request.layout = l.layout;
    request.format = taviron::HkDataFormat::CalibratedWithAd590;
    for (int s = 1; s <= taviron::kHkSensorBoxes; ++s) request.sensors.push_back(s);

    Result r{&l, {}, {}, 0};
    for (int run = 0; run < runs; ++run) {
      const auto t0 = SteadyClock::now();
      taviron::ExportFile out;
      std::optional<taviron::ExportError> e = out.Create(outPath);
      if (!e) e = taviron::WriteHousekeepingExport(state, request, out);
      const std::int64_t bytes = out.BytesWritten();
      if (!e) e = out.Commit();
      const double s = Since(t0);
      if (e) {
        std::fprintf(stderr, "export failed: %s\n", e->MessageText().c_str());
        std::filesystem::remove(outPath, ec);
        return 1;
      }
      r.seconds.push_back(s);
      r.rates.push_back(static_cast<double>(bytes) / 1e6 / s);
      r.bytes = bytes;
    }
    results.push_back(std::move(r));
  }
  std::filesystem::remove(outPath, ec);

  std::printf("file %s: %lld housekeeping entries, loaded in %.2f s\n", path.c_str(),
              static_cast<long long>(entries), loaded);
  bool met = true;
  for (const Result& r : results) {
    const double rate = Median(r.rates);
    std::printf(
        "housekeeping export, %s (calibrated, AD590 correction, 36 sensors): %lld bytes in "
        "%.3f s, %.1f MB/s (median of %d runs; aim at least %.0f MB/s: %s)\n",
        r.layout->name, static_cast<long long>(r.bytes), Median(r.seconds), rate, runs,
        r.layout->target, rate >= r.layout->target ? "met" : "NOT met");
    met = met && rate >= r.layout->target;
  }
  return met ? 0 : 1;
}
