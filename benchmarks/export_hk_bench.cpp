// Housekeeping export benchmark: every housekeeping entry of the 1 GiB
// benchmark file, calibrated with AD590 correction and all 36 sensors, as
// the Export_HK dialog writes it, in the sheet layout and in the analysis
// table.  Prints the output rates; the sheet is meant to reach at least
// 50 MB of output per second, the analysis table 500 MB/s.
//
//   export_hk_bench [FILE] [--config DIR] [--out PATH] [--runs N]
//                   [--layout sheet|analysis|both]
//
// Without FILE the simulator's 1 GiB benchmark file is used (made once in
// /tmp).  DIR is the folder that holds EGSE_info (default: the shipped
// sample folder).  The output goes to PATH (default in /tmp) and is removed
// afterwards.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/export/export_file.h"
#include "core/export/export_settings.h"
#include "core/export/housekeeping_export.h"
#include "core/shell/session.h"

#if __has_include("big_file_fixture.h")
#include "big_file_fixture.h"
#define TAVIRON_HAVE_BIG_FILE_FIXTURE 1
#else
#include "simulator/scenario.h"
#endif

namespace {

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

std::string BenchmarkFile() {
#ifdef TAVIRON_HAVE_BIG_FILE_FIXTURE
  return taviron::bench::BigCssFile();
#else
  const std::string path =
      (std::filesystem::temp_directory_path() / "taviron-bench-1gib.css").string();
  if (!std::filesystem::exists(path)) {
    std::string error;
    std::printf("making %s ...\n", path.c_str());
    if (!taviron::sim::WriteBigFile(path, taviron::sim::SimFormat::CSS, std::int64_t{1} << 30, true,
                                    &error)) {
      std::fprintf(stderr, "cannot make the benchmark file: %s\n", error.c_str());
      return "";
    }
  }
  return path;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  std::string config;
#ifdef TAVIRON_SAMPLE_DIR
  config = TAVIRON_SAMPLE_DIR;
#endif
  std::string outPath =
      (std::filesystem::temp_directory_path() / "taviron-export-hk-bench.txt").string();
  int runs = 3;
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
  if (path.empty()) path = BenchmarkFile();
  if (path.empty()) return 1;

  taviron::StartupResult start = taviron::StartUp(config, config);
  if (!start.session) {
    std::fprintf(stderr, "start-up failed: %s\n",
                 start.error ? start.error->message.c_str() : "no configuration");
    return 1;
  }
  taviron::Session& state = *start.session;
  state.SetByteReverse(true);
  const auto l0 = std::chrono::steady_clock::now();
  if (const taviron::LoadOutcome r = state.Load(path, taviron::FileFormat::CSS); r.Failed()) {
    std::fprintf(stderr, "load failed: %s\n", r.Message().c_str());
    return 1;
  }
  const auto l1 = std::chrono::steady_clock::now();
  const std::int64_t entries = state.Store().HousekeepingList.Count();
  std::printf("file %s: %lld housekeeping entries, loaded in %.2f s\n", path.c_str(),
              static_cast<long long>(entries), Seconds(l0, l1));
  if (entries < 1) return 1;

  struct Layout {
    const char* name;
    taviron::ExportLayout layout;
    double target;  // MB/s
  };
  const Layout all[] = {
      {"sheet", taviron::ExportLayout::Sheet, 50},
      {"analysis", taviron::ExportLayout::Analysis, 500},
  };
  bool met = true;
  for (const Layout& l : all) {
    if (layouts != "both" && layouts != l.name) continue;
    taviron::HousekeepingExportRequest request;
    request.range = {1, entries};
    request.delimiter = '\t';
    request.layout = l.layout;
    request.format = taviron::HkDataFormat::CalibratedWithAd590;
    for (int s = 1; s <= taviron::kHkSensorBoxes; ++s) request.sensors.push_back(s);

    double best = 0;
    for (int run = 0; run < runs; ++run) {
      const auto t0 = std::chrono::steady_clock::now();
      taviron::ExportFile out;
      std::optional<taviron::ExportError> e = out.Create(outPath);
      if (!e) e = taviron::WriteHousekeepingExport(state, request, out);
      const std::int64_t bytes = out.BytesWritten();
      if (!e) e = out.Commit();
      const auto t1 = std::chrono::steady_clock::now();
      if (e) {
        std::fprintf(stderr, "export failed: %s\n", e->MessageText().c_str());
        return 1;
      }
      const double s = Seconds(t0, t1);
      const double rate = static_cast<double>(bytes) / 1e6 / s;
      best = std::max(best, rate);
      std::printf("%s run %d: %lld bytes in %.3f s = %.1f MB/s\n", l.name, run + 1,
                  static_cast<long long>(bytes), s, rate);
    }
    std::printf(
        "housekeeping export, %s (calibrated, AD590 correction, 36 sensors): %.1f MB/s "
        "(target %.0f MB/s: %s)\n",
        l.name, best, l.target, best >= l.target ? "met" : "NOT met");
    met = met && best >= l.target;
  }
  std::error_code ec;
  std::filesystem::remove(outPath, ec);
  return met ? 0 : 1;
}
