// Limits benchmark: evaluating the limits of all 36 sensors over the 1 GiB
// benchmark recording (some 5.65 M housekeeping entries) against loading
// it, both on 4 threads, and what one real-time poll of one new lander
// packet adds for the limits.
//
//   limits_bench [FILE] [--threads N]
//
// Without FILE the simulator's 1 GiB benchmark file is made (once) in $TMPDIR (/tmp without it).
// The bands of each sensor are taken from its own values in the file: the
// 5 % and 95 % points yellow, the 1 % and 99 % points red, persistence 2, so
// that every sensor changes state often (some 490 000 transitions); and,
// as a test engineer would set them, bands that only rare excursions cross.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "big_file_fixture.h"
#include "core/limits/limit_monitor.h"
#include "core/shell/session.h"
#include "core/telemetry/loader.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Bands between the given quantiles of each sensor's values.
struct Quantiles {
  double yellow, red;
  int persistence;
};

taviron::LimitTable BandsFromTheData(const taviron::Session& s, Quantiles q) {
  taviron::LimitTable table;
  const std::int64_t n = s.Counts().HousekeepingCount;
  for (int sensor = 1; sensor <= std::min(36, s.Sensors().Count()); ++sensor) {
    std::vector<double> v;
    for (std::int64_t h = 1; h <= n; h += 97) {
      if (s.Readings().Readable(s.Store(), sensor, h)) {
        v.push_back(s.Readings().Value(s.Store(), sensor, h));
      }
    }
    if (v.size() < 100) continue;
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[static_cast<size_t>(q * (v.size() - 1))]; };
    table.Set({.sensor = sensor,
               .yellowLow = at(q.yellow),
               .yellowHigh = at(1 - q.yellow),
               .redLow = at(q.red),
               .redHigh = at(1 - q.red),
               .persistence = q.persistence});
  }
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string source;
  int threads = 4;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--threads" && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else {
      source = a;
    }
  }
  if (source.empty()) source = taviron::bench::BigCssFile();
  if (source.empty()) return 1;
  // The session follows a copy, so that the poll can grow it.
  const std::string log = taviron::bench::TempPath("taviron-bench-limits.log");
  fs::copy_file(source, log, fs::copy_options::overwrite_existing);

  taviron::StartupResult start = taviron::StartUp(TAVIRON_SAMPLE_DIR);
  if (!start.session) {
    std::fprintf(stderr, "start-up: %s\n", start.error ? start.error->message.c_str() : "?");
    return 1;
  }
  taviron::Session& session = *start.session;
  session.SetByteReverse(true);
  taviron::ClassifyOptions o = session.MakeClassifyOptions();
  o.threads = threads;

  double load = 1e9;
  taviron::LoadResult loaded;
  for (int i = 0; i < 3; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    loaded = taviron::LoadTelemetryFile(log, taviron::FileFormat::CSS, o);
    auto t1 = std::chrono::steady_clock::now();
    load = std::min(load, Seconds(t0, t1));
  }
  if (!loaded.store) {
    std::fprintf(stderr, "load failed\n");
    return 1;
  }
  session.SetLimitTable(taviron::LimitTable{});
  session.Adopt(std::move(*loaded.store), log, taviron::FileFormat::CSS);
  const taviron::LimitTable bands = BandsFromTheData(session, {0.05, 0.01, 2});
  // Bands a test engineer would set: rare excursions.
  const taviron::LimitTable rare = BandsFromTheData(session, {0.01, 0.001, 3});

  taviron::LimitInputs in;
  in.store = &session.Store();
  in.readings = &session.Readings();
  in.limits = &bands;
  in.generation = session.Generation();
  in.entries = session.Counts().HousekeepingCount;
  const auto evaluate = [&](int n) {
    double best = 1e9;
    std::size_t transitions = 0;
    for (int i = 0; i < 3; ++i) {
      taviron::LimitMonitor m(n);
      auto t0 = std::chrono::steady_clock::now();
      m.Evaluate(in);
      auto t1 = std::chrono::steady_clock::now();
      best = std::min(best, Seconds(t0, t1));
      transitions = m.Transitions().size();
    }
    return std::make_pair(best, transitions);
  };
  const auto [parallel, transitions] = evaluate(threads);
  const auto [serial, serialTransitions] = evaluate(1);
  in.limits = &rare;
  const auto [rareParallel, rareTransitions] = evaluate(threads);
  in.limits = &bands;
  // As the session does it: a new generation with the table replaced.
  auto t0 = std::chrono::steady_clock::now();
  session.SetLimitTable(bands);
  auto t1 = std::chrono::steady_clock::now();
  const double inSession = Seconds(t0, t1);

  std::printf("file                       %s\n", source.c_str());
  std::printf("housekeeping entries       %lld\n",
              static_cast<long long>(session.Counts().HousekeepingCount));
  std::printf("sensors with limits        %d\n", bands.Count());
  std::printf("transitions                %zu (%zu on one thread)\n", transitions,
              serialTransitions);
  std::printf("load, %d threads            %.3f s\n", threads, load);
  std::printf("limits, %d threads          %.3f s (%.2f x the load)\n", threads, parallel,
              parallel / load);
  std::printf("limits, 1 thread           %.3f s\n", serial);
  std::printf("rare excursions, %d threads %.3f s (%.2f x the load, %zu transitions)\n", threads,
              rareParallel, rareParallel / load, rareTransitions);
  std::printf("limits replaced in session %.3f s (readings, evaluation, publication)\n", inSession);

  // Polls: one new lander packet each, the one that holds the last
  // housekeeping packet again.
  std::vector<char> record(282);
  {
    const taviron::EntryList& hk = session.Store().HousekeepingList;
    const std::int64_t position = hk[hk.Count()].FilePosition;  // 1-based
    std::ifstream in(log, std::ios::binary);
    in.seekg((position - 1) / 282 * 282);
    in.read(record.data(), 282);
  }
  const auto pollOnce = [&]() {
    std::ofstream(log, std::ios::binary | std::ios::app).write(record.data(), 282);
    auto a = std::chrono::steady_clock::now();
    const auto change = session.Poll();
    auto b = std::chrono::steady_clock::now();
    if (!change || change->Added(taviron::ListId::Housekeeping).Empty()) {
      std::fprintf(stderr, "a poll brought no housekeeping packet\n");
    }
    return std::chrono::duration<double, std::micro>(b - a).count();
  };
  const int rounds = 200;
  // A few polls first: the store's lists grow their capacity once, which
  // is no cost of the limits.
  for (int i = 0; i < 20; ++i) pollOnce();
  const auto polls = [&](const taviron::LimitTable& table) {
    session.SetLimitTable(table);
    std::vector<double> us;
    for (int i = 0; i < rounds; ++i) us.push_back(pollOnce());
    std::sort(us.begin(), us.end());
    return std::make_pair(us[us.size() / 2], us.back());
  };
  const auto [withMedian, withWorst] = polls(bands);
  const auto [withoutMedian, withoutWorst] = polls(taviron::LimitTable{});

  // The monitor alone, one entry at a time at the end of the store (the
  // readings of this generation).
  session.SetLimitTable(bands);
  in.readings = &session.Readings();
  in.entries = session.Counts().HousekeepingCount - rounds;
  in.generation = session.Generation();
  taviron::LimitMonitor m(threads);
  m.Evaluate(in);
  double extendWorst = 0, extendTotal = 0;
  for (int i = 0; i < rounds; ++i) {
    ++in.entries;
    auto a = std::chrono::steady_clock::now();
    m.Extend(in);
    auto b = std::chrono::steady_clock::now();
    const double us = std::chrono::duration<double, std::micro>(b - a).count();
    extendTotal += us;
    extendWorst = std::max(extendWorst, us);
  }
  std::printf(
      "poll of one record         %.2f us median, %.2f us worst with limits; %.2f us, "
      "%.2f us without\n",
      withMedian, withWorst, withoutMedian, withoutWorst);
  std::printf("monitor, one entry         %.2f us mean, %.2f us worst (%d entries)\n",
              extendTotal / rounds, extendWorst, rounds);
  fs::remove(log);
  return 0;
}
