// The sensor trend on one million housekeeping packets: converting the
// series, decimating to the plot's pixel columns, building the display list
// and rendering it once offscreen; then the window itself (ticking a sensor,
// one zoom step).
//
//   trend_gui_bench [--points N] [--columns W]
//
// The store is synthetic (N housekeeping entries, one per second, with
// sensor bytes that swing like heater cycles and one spike); the
// configuration tables are those of the sample folder.  Times are
// wall-clock, in milliseconds; the target is well under a second in total.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "app/viewers/trend_plot_widget.h"
#include "app/viewers/trend_window.h"
#include "core/display/user_dialogs.h"
#include "core/shell/session.h"
#include "core/viewers/trend_decimation.h"
#include "core/viewers/trend_plot.h"
#include "core/viewers/trend_series.h"

#include "bench_host.h"

namespace {

using taviron::bench::Clock;
using taviron::bench::Ms;
using taviron::bench::NoHost;

void Synthetic(taviron::Session& state, std::int64_t n) {
  taviron::PacketStore s;
  s.HousekeepingList.Reserve(n);
  const int sensors = state.Sensors().Count();
  s.SensorBytes.Reset(sensors);
  s.SensorBytes.ResizeEntries(n);
  for (std::int64_t k = 1; k <= n; ++k) {
    taviron::PacketEntry e;
    e.Kind = taviron::PacketKind::Concise;
    e.FilePosition = 23 + (k - 1) * 282;
    e.LanderPacketNumber = static_cast<std::int32_t>(k);
    e.PacketLength = 64;
    e.SequenceCount = static_cast<std::int16_t>(k % 16384);
    e.LanderTime = static_cast<std::int32_t>(36000 + k);
    s.HousekeepingList.Append(e);
    std::uint8_t* row = s.SensorBytes.MutableRow(k);
    const double phase = std::sin(static_cast<double>(k) / 5000.0);
    for (int j = 1; j <= sensors; ++j) {
      int b = 20 + static_cast<int>(40 * phase) + (j % 5);
      if (j == 28) b = 38 + static_cast<int>(k % 3);  // AD590 near 25 degrees
      row[j - 1] = static_cast<std::uint8_t>(b & 0xFF);
    }
  }
  s.SensorBytes.Set(1, n / 2 + 12345, 127);  // one spike of reactor 1
  s.SensorBytes.SetFilledEntries(n);
  s.Counts.HousekeepingCount = s.Counts.ConciseCount = n;
  s.Counts.LanderPacketCount = n;
  state.Adopt(std::move(s), "(synthetic store)", taviron::FileFormat::CSS);
}

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::int64_t points = 1000000;
  int columns = 1500;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--points") && i + 1 < argc) {
      points = std::atoll(argv[++i]);
    } else if (!std::strcmp(argv[i], "--columns") && i + 1 < argc) {
      columns = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--points N] [--columns W]\n", argv[0]);
      return 2;
    }
  }

  auto started = taviron::StartUp(TAVIRON_SAMPLE_DIR);
  if (!started.session) {
    std::fprintf(stderr, "trend_gui_bench: %s\n", started.error->message.c_str());
    return 1;
  }
  taviron::Session& state = *started.session;
  Synthetic(state, points);

  // Core: series, decimation, display list.
  const auto a = Clock::now();
  taviron::TrendSeriesSet set;
  set.Extend(state);
  set.Add(state, 1);
  const auto b = Clock::now();
  const auto& trend = set.Series().front();
  const double t0 = trend.points.front().time, t1 = trend.points.back().time;
  const taviron::DecimatedTrend d = taviron::DecimateTrend(trend.points, t0, t1, columns);
  const auto c = Clock::now();
  taviron::TrendViewport view;
  view.SetExtent(t0, t1);
  taviron::TrendPlotLayout layout;
  layout.width = columns + layout.marginLeft + layout.marginRight;
  layout.height = 700;
  taviron::TrendPlot plot = taviron::BuildTrendPlot(set.Series(), view, layout, true);
  const auto e = Clock::now();

  // Rendering once offscreen.
  taviron::TrendPlotWidget widget;
  widget.resize(layout.width, layout.height);
  widget.SetDisplayList(std::move(plot.list));
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  const auto f = Clock::now();
  widget.render(&image);
  const auto g = Clock::now();

  std::printf("points %lld, %d columns (%zu filled)\n", static_cast<long long>(trend.points.size()),
              columns, d.columns.size());
  std::printf("  build series       %8.1f ms\n", Ms(a, b));
  std::printf("  decimate           %8.1f ms\n", Ms(b, c));
  std::printf("  display list       %8.1f ms (decimation included, %zu items)\n", Ms(c, e),
              widget.List().Items().size());
  std::printf("  render offscreen   %8.1f ms\n", Ms(f, g));
  std::printf("  total              %8.1f ms\n", Ms(a, b) + Ms(b, c) + Ms(c, e) + Ms(f, g));

  // The window: ticking a sensor converts it and draws; a zoom redraws.
  taviron::ScriptedDialogs dialogs;
  NoHost host;
  taviron::EgseContext ctx{state, dialogs, host};
  taviron::TrendWindow window(ctx);
  window.resize(layout.width + 200, layout.height + 60);
  window.show();
  QApplication::processEvents();
  const auto h = Clock::now();
  window.SetSensorChecked(3, true);
  window.Plot()->repaint();
  const auto i = Clock::now();
  window.ZoomAtPixel(QPointF(window.Layout().PlotLeft() + 400, 100), 1.25, false);
  window.Plot()->repaint();
  const auto j = Clock::now();
  std::printf("  window: tick a sensor %8.1f ms, zoom step %8.1f ms\n", Ms(h, i), Ms(i, j));
  return 0;
}
