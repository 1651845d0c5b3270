// Opening the summary window on a huge store and jumping to the last row.
//
//   summary_open_gui_bench [--file PATH [--format CSS]] [--rows N ...]
//
// Without --file it builds synthetic stores of 100 000, 1 000 000 and
// 5 000 000 housekeeping entries (plus a fifth as many science and twice as
// many information entries) and measures each, then the recording
// /tmp/taviron-bench-1g.css when the simulator's big-file generator has made
// it; with --file it loads and measures the recording named.  Times are wall-clock, in
// milliseconds; the target is under 500 ms each, independent of the rows.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QTabWidget>

#include "app/viewers/summary.h"
#include "app/viewers/summary_list_model.h"
#include "app/viewers/summary_list_view.h"
#include "core/display/user_dialogs.h"
#include "core/shell/session.h"
#include "core/telemetry/telemetry_file.h"

#include "bench_host.h"

namespace {

using taviron::bench::Clock;
using taviron::bench::Ms;
using taviron::bench::NoHost;

void Fill(taviron::EntryList& list, std::int64_t n, taviron::PacketKind kind) {
  list.Clear();
  list.Reserve(n);
  for (std::int64_t k = 1; k <= n; ++k) {
    taviron::PacketEntry e;
    e.Kind = kind;
    e.FilePosition = 23 + (k / 4) * 282;
    e.LanderPacketNumber = static_cast<std::int32_t>(k / 4 + 1);
    e.PacketLength = 64;
    e.SequenceCount = static_cast<std::int16_t>(k % 16384);
    e.LanderTime = static_cast<std::int32_t>(k * 2);
    list.Append(e);
  }
}

void Synthetic(taviron::Session& state, std::int64_t housekeeping) {
  taviron::PacketStore s;
  Fill(s.HousekeepingList, housekeeping, taviron::PacketKind::Complete);
  Fill(s.ScienceList, housekeeping / 5, taviron::PacketKind::AuxiliaryData);
  Fill(s.InformationList, housekeeping * 2, taviron::PacketKind::NormalProgressEvent);
  s.Counts.HousekeepingCount = s.Counts.CompleteCount = housekeeping;
  s.Counts.ScienceCount = s.Counts.AuxiliaryCount = housekeeping / 5;
  s.Counts.InformationCount = s.Counts.NormalEventCount = housekeeping * 2;
  s.Counts.LanderPacketCount = housekeeping / 4 + 1;
  state.Adopt(std::move(s), "(synthetic store)", taviron::FileFormat::CSS);
}

// Opens the window, shows it, jumps to the last row of each list.
void Measure(taviron::EgseContext& ctx, const char* what) {
  const std::int64_t rows = ctx.session.Store().TotalEntries();
  const auto t0 = Clock::now();
  auto* w = new taviron::Summary(ctx);
  w->resize(1000, 700);
  w->show();
  QApplication::processEvents();
  w->repaint();
  const auto t1 = Clock::now();

  double worstJump = 0;
  double worstTab = 0;
  for (taviron::ListId id :
       {taviron::ListId::Housekeeping, taviron::ListId::Science, taviron::ListId::Information}) {
    const auto s0 = Clock::now();
    w->Tabs()->setCurrentIndex(static_cast<int>(id));
    QApplication::processEvents();
    w->List(id)->viewport()->repaint();
    worstTab = std::max(worstTab, Ms(s0, Clock::now()));
    taviron::SummaryListView* view = w->List(id);
    const int last = view->model()->rowCount() - 1;
    const auto a = Clock::now();
    if (last >= 0) {
      view->setCurrentIndex(view->model()->index(last, 0));
      view->scrollTo(view->currentIndex());
    }
    QApplication::processEvents();
    view->viewport()->repaint();
    const auto b = Clock::now();
    worstJump = std::max(worstJump, Ms(a, b));
  }
  // A poll's refresh: labels, no new rows, last rows selected.
  const auto u0 = Clock::now();
  taviron::ChangeRecord poll;
  poll.kind = taviron::ChangeKind::Polled;
  poll.generation = ctx.session.Generation();
  for (taviron::EntryRange& r : poll.added) r = {ctx.session.Counts().HousekeepingCount + 1, 0};
  w->SessionChanged(poll);
  QApplication::processEvents();
  const auto u1 = Clock::now();
  delete w;
  std::printf(
      "%-26s entries %9lld  open+paint %7.1f ms  tab switch %7.1f ms  "
      "jump to last row %6.1f ms  refresh %6.1f ms\n",
      what, static_cast<long long>(rows), Ms(t0, t1), worstTab, worstJump, Ms(u0, u1));
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  std::string file;
  taviron::FileFormat format = taviron::FileFormat::CSS;
  std::vector<std::int64_t> sizes;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--file") && i + 1 < argc) {
      file = argv[++i];
    } else if (!std::strcmp(argv[i], "--format") && i + 1 < argc) {
      if (auto f = taviron::ParseFormat(argv[++i])) format = *f;
    } else if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) {
      sizes.push_back(std::atoll(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--file PATH [--format CSS]] [--rows N ...]\n", argv[0]);
      return 2;
    }
  }

  taviron::Session state;
  taviron::ScriptedDialogs dialogs;
  NoHost host;
  taviron::EgseContext ctx{state, dialogs, host};

  if (!file.empty()) {
    const auto a = Clock::now();
    if (const taviron::LoadOutcome r = state.Load(file, format); r.Failed()) {
      std::fprintf(stderr, "cannot load %s: %s\n", file.c_str(), r.Message().c_str());
      return 1;
    }
    std::printf("loaded %s in %.0f ms\n", file.c_str(), Ms(a, Clock::now()));
    Measure(ctx, "recording");
    return 0;
  }
  const bool defaults = sizes.empty();
  if (defaults) sizes = {100000, 1000000, 5000000};
  for (std::int64_t n : sizes) {
    Synthetic(state, n);
    char what[64];
    std::snprintf(what, sizeof what, "synthetic, %lld HK", static_cast<long long>(n));
    Measure(ctx, what);
  }
  // The simulator's big recording, when it has been made.
  const char* big = "/tmp/taviron-bench-1g.css";
  if (defaults && taviron::FileLength(big) > 0) {
    const auto a = Clock::now();
    if (!state.Load(big, taviron::FileFormat::CSS).Failed()) {
      std::printf("loaded %s in %.0f ms\n", big, Ms(a, Clock::now()));
      Measure(ctx, "recording");
    }
  }
  return 0;
}
