// The drawing of the sensor trend: the user scale of the plot area, the
// envelope that keeps a spike, clipping to the plot area, axes and legend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/viewers/trend_plot.h"

namespace taviron {
namespace {

SensorTrend Trend(int sensor, const std::string& label, const std::string& units, int colour,
                  std::vector<TrendPoint> points) {
  SensorTrend t;
  t.sensor = sensor;
  t.label = label;
  t.units = units;
  t.colour = colour;
  t.points = std::move(points);
  return t;
}

std::vector<TrendPoint> Ramp(int n, double from, double to) {
  std::vector<TrendPoint> p;
  for (int i = 0; i < n; ++i) p.push_back({double(i), from + (to - from) * i / (n - 1)});
  return p;
}

TrendViewport WholeView(double t0, double t1) {
  TrendViewport v;
  v.SetExtent(t0, t1);
  return v;
}

std::vector<DisplayItem> LinesIn(const DisplayList& list, Rgb colour) {
  std::vector<DisplayItem> lines;
  for (const DisplayItem& item : list.Items()) {
    if (item.type == DisplayItem::Type::Line && item.color == colour) lines.push_back(item);
  }
  return lines;
}

TEST(TrendPlotTest, TheUserScaleMapsThePlotAreaOntoTheVisibleRanges) {
  const std::vector<SensorTrend> series = {Trend(1, "R1", "oC", 0, Ramp(1001, 10, 20))};
  const TrendPlotLayout layout;  // 900 x 500 pixels
  const TrendPlot plot = BuildTrendPlot(series, WholeView(0, 1000), layout, true);
  EXPECT_EQ(plot.t0, 0);
  EXPECT_EQ(plot.t1, 1000);
  EXPECT_DOUBLE_EQ(plot.v0, 9.5);  // 5 % margin below and above
  EXPECT_DOUBLE_EQ(plot.v1, 20.5);
  EXPECT_EQ(plot.columns, 900 - 76 - 190);
  ASSERT_TRUE(plot.list.Scale().has_value());
  const UserScale& s = *plot.list.Scale();
  const double tpp = 1000.0 / layout.PlotWidth();
  const double vpp = 11.0 / layout.PlotHeight();
  EXPECT_NEAR(s.left, -76 * tpp, 1e-9);
  EXPECT_NEAR(s.right, 1000 + 190 * tpp, 1e-9);
  EXPECT_NEAR(s.top, 20.5 + 14 * vpp, 1e-9);  // y grows upward
  EXPECT_NEAR(s.bottom, 9.5 - 46 * vpp, 1e-9);
}

// A line of the trace reaches `value` at x: an end of the line is there, or
// the line is the vertical envelope of that column and spans the value.
bool Reaches(const DisplayItem& line, double x, double value, double tolerance) {
  const auto at = [&](double lx, double ly) {
    return std::fabs(lx - x) < tolerance && std::fabs(ly - value) < 1e-9;
  };
  if (at(line.x, line.y) || at(line.x2, line.y2)) return true;
  return std::fabs(line.x - x) < tolerance && std::fabs(line.x2 - x) < tolerance &&
         std::min(line.y, line.y2) <= value && std::max(line.y, line.y2) >= value;
}

// The spike's column reaches its value at every zoom (as the envelope of a
// crowded column or as the peak of the lines joining single readings), and
// the fitted value range keeps it in view.
TEST(TrendPlotTest, ASpikeIsDrawnAtEveryZoom) {
  std::vector<TrendPoint> points = Ramp(100001, 20, 20);
  points[61803].value = 950;
  const std::vector<SensorTrend> series = {Trend(5, "R6", "oC", 3, points)};
  const Rgb colour = TrendColour(3);
  TrendPlotLayout layout;
  for (int width : {400, 900, 1900}) {
    layout.width = width;
    TrendViewport view = WholeView(0, 100000);
    for (double factor : {1.0, 10.0, 10.0, 10.0, 10.0, 10.0}) {
      view.ZoomTime(61803.3, factor);
      SCOPED_TRACE(testing::Message() << "width " << width << " span " << view.TimeSpan());
      const TrendPlot plot = BuildTrendPlot(series, view, layout, true);
      EXPECT_GT(plot.v1, 950);
      const double tpp = (plot.t1 - plot.t0) / plot.columns;
      const int column = static_cast<int>((61803 - plot.t0) / tpp);
      const double x = plot.t0 + (column + 0.5) * tpp;
      bool found = false;
      for (const DisplayItem& line : LinesIn(plot.list, colour)) {
        found = found || Reaches(line, x, 950, tpp * 1e-6);
      }
      EXPECT_TRUE(found);
    }
  }
}

TEST(TrendPlotTest, TracesAreClippedToThePlotArea) {
  std::vector<TrendPoint> points = {{0, 0}, {100, 500}, {200, -500}, {300, 50}, {400, 0}};
  const std::vector<SensorTrend> series = {Trend(30, "Nano", "uA", 1, points)};
  TrendViewport view = WholeView(0, 400);
  view.ZoomTime(200, 4);      // 150..250: readings 100 and 300 lie outside
  view.SetValues(-100, 100);  // the readings 500 and -500 too
  const TrendPlot plot = BuildTrendPlot(series, view, TrendPlotLayout{}, true);
  EXPECT_EQ(plot.v0, -100);
  EXPECT_EQ(plot.v1, 100);
  const std::vector<DisplayItem> lines = LinesIn(plot.list, TrendColour(1));
  // Legend sample lines sit right of the plot; the rest are the trace.
  int inside = 0;
  bool reachesBottom = false;
  for (const DisplayItem& l : lines) {
    if (l.x > plot.t1 + 1e-9) continue;
    ++inside;
    for (double x : {l.x, l.x2}) {
      EXPECT_GE(x, plot.t0 - 1e-9);
      EXPECT_LE(x, plot.t1 + 1e-9);
    }
    for (double y : {l.y, l.y2}) {
      EXPECT_GE(y, -100 - 1e-9);
      EXPECT_LE(y, 100 + 1e-9);
    }
    reachesBottom = reachesBottom || std::min(l.y, l.y2) <= -100 + 1e-9;
  }
  EXPECT_GT(inside, 0);
  EXPECT_TRUE(reachesBottom);  // the reading of -500 runs off the bottom edge
}

TEST(TrendPlotTest, NeighbouringColumnsAreJoinedFromLastToFirstValue) {
  // Two columns of two readings each, far apart.
  const std::vector<TrendPoint> points = {{0, 1}, {0.1, 3}, {9.9, 7}, {10, 5}};
  const std::vector<SensorTrend> series = {Trend(31, "Det", "kV", 0, points)};
  TrendPlotLayout layout;
  layout.width = 76 + 190 + 10;  // ten columns
  const TrendPlot plot = BuildTrendPlot(series, WholeView(0, 10), layout, true);
  ASSERT_EQ(plot.columns, 10);
  const DecimatedTrend& d = plot.decimated[0];
  ASSERT_EQ(d.columns.size(), 2u);
  bool joined = false;
  for (const DisplayItem& l : LinesIn(plot.list, TrendColour(0))) {
    if (std::fabs(l.x - 0.5) < 1e-9 && l.y == 3 && std::fabs(l.x2 - 9.5) < 1e-9 && l.y2 == 7) {
      joined = true;
    }
  }
  EXPECT_TRUE(joined);
}

TEST(TrendPlotTest, AxesCarryTickLabelsAndTheTimeCaption) {
  const std::vector<SensorTrend> series = {Trend(1, "R1", "oC", 0, Ramp(1001, 0, 100))};
  const TrendPlot plot = BuildTrendPlot(series, WholeView(0, 1000), TrendPlotLayout{}, true);
  for (const char* t : {"0", "200", "400", "600", "800", "1000"}) {
    const DisplayItem* label = plot.list.FindText(t);
    ASSERT_NE(label, nullptr) << t;
  }
  const DisplayItem* time = plot.list.FindText("400");
  EXPECT_EQ(time->anchor, Anchor::Center);
  EXPECT_EQ(time->x, 400);
  EXPECT_LT(time->y, plot.v0);  // below the plot area
  EXPECT_EQ(time->color, kBlue);
  const DisplayItem* value = plot.list.FindText("40");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->anchor, Anchor::Right);
  EXPECT_LT(value->x, plot.t0);  // left of the plot area
  const DisplayItem* caption = plot.list.FindText(kTrendTimeCaption);
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->anchor, Anchor::Center);
  EXPECT_EQ(caption->x, 500);
}

TEST(TrendPlotTest, TheLegendNamesEachSensorWithItsUnitsInItsColour) {
  const std::vector<SensorTrend> series = {
      Trend(1, "Reactor 1", "oC", 0, Ramp(10, 0, 1)),
      Trend(26, "Pressure Gauge 5", "mbar", 4, Ramp(10, 0, 1)),
  };
  const TrendPlot plot = BuildTrendPlot(series, WholeView(0, 9), TrendPlotLayout{}, true);
  const auto& items = plot.list.Items();
  const auto at = [&](const std::string& text) {
    return std::find_if(items.begin(), items.end(),
                        [&](const DisplayItem& i) { return i.text == text; });
  };
  auto reactor = at("Reactor 1  ");
  ASSERT_NE(reactor, items.end());
  EXPECT_GT(reactor->x, plot.t1);  // right of the plot area
  EXPECT_EQ(reactor->color, TrendColour(0));
  // "oC": a small raised "o" and a "C" back on the line.
  ASSERT_LT(reactor + 2, items.end());
  EXPECT_EQ((reactor + 1)->text, "o");
  EXPECT_EQ((reactor + 1)->anchor, Anchor::Continue);
  EXPECT_GT((reactor + 1)->y, 0);  // up, in a scale growing upward
  EXPECT_GT((reactor + 1)->fontSize, 0);
  EXPECT_EQ((reactor + 2)->text, "C");
  EXPECT_DOUBLE_EQ((reactor + 2)->y, -(reactor + 1)->y);

  auto gauge = at("Pressure Gauge 5  ");
  ASSERT_NE(gauge, items.end());
  EXPECT_EQ(gauge->color, TrendColour(4));
  EXPECT_EQ((gauge + 1)->text, "mbar");
  EXPECT_LT(gauge->y, reactor->y);  // the second row is lower
  EXPECT_FALSE(LinesIn(plot.list, TrendColour(4)).empty());
  EXPECT_NE(TrendColour(0), TrendColour(4));
}

TEST(TrendPlotTest, ANoteStandsInForMissingSensorsOrData) {
  const TrendPlot none = BuildTrendPlot({}, WholeView(0, 10), TrendPlotLayout{}, true);
  EXPECT_NE(none.list.FindText(kTrendNoSensors), nullptr);
  const TrendPlot empty = BuildTrendPlot({}, TrendViewport{}, TrendPlotLayout{}, false);
  EXPECT_NE(empty.list.FindText(kTrendNoData), nullptr);
  EXPECT_NE(empty.list.FindText(kTrendTimeCaption), nullptr);
  EXPECT_EQ(empty.v0, 0);
  EXPECT_EQ(empty.v1, 1);
}

TEST(TrendPlotTest, AReadingWithoutNeighboursIsAMarkOnePixelTall) {
  const std::vector<SensorTrend> series = {Trend(29, "DS", "mm", 2, {{5, 3}})};
  const TrendPlot plot = BuildTrendPlot(series, WholeView(5, 5), TrendPlotLayout{}, true);
  const double vpp = (plot.v1 - plot.v0) / TrendPlotLayout{}.PlotHeight();
  int marks = 0;
  for (const DisplayItem& l : LinesIn(plot.list, TrendColour(2))) {
    if (l.x > plot.t1) continue;  // the legend's sample
    ++marks;
    EXPECT_EQ(l.x, l.x2);
    EXPECT_NEAR(std::fabs(l.y2 - l.y), vpp, 1e-12);
    EXPECT_NEAR((l.y + l.y2) / 2, 3, 1e-12);
  }
  EXPECT_EQ(marks, 1);
}

TEST(TrendPlotTest, AFlatTraceGetsARangeAroundItsValue) {
  const std::vector<SensorTrend> series = {Trend(28, "AD590", "oC", 0, Ramp(5, 40, 40))};
  const TrendPlot plot = BuildTrendPlot(series, WholeView(0, 4), TrendPlotLayout{}, true);
  EXPECT_DOUBLE_EQ(plot.v0, 38);
  EXPECT_DOUBLE_EQ(plot.v1, 42);
}

struct TickCase {
  double lo, hi;
  int wanted;
  double step;
  int decimals;
  std::vector<double> values;
};

TEST(TrendPlotTest, TicksAreRoundSteps) {
  const TickCase cases[] = {
      {0, 10, 5, 2, 0, {0, 2, 4, 6, 8, 10}},
      {36004, 41238, 6, 1000, 0, {37000, 38000, 39000, 40000, 41000}},
      {-0.013, 0.021, 4, 0.01, 2, {-0.01, 0, 0.01, 0.02}},
      {-300.6, 153, 10, 50, 0, {-300, -250, -200, -150, -100, -50, 0, 50, 100, 150}},
      {1, 1, 5, 1, 0, {}},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    const TrendTicks t = MakeTrendTicks(c.lo, c.hi, c.wanted);
    EXPECT_DOUBLE_EQ(t.step, c.step);
    EXPECT_EQ(t.decimals, c.decimals);
    ASSERT_EQ(t.values.size(), c.values.size());
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(t.values[i], c.values[i], 1e-12);
  }
}

}  // namespace
}  // namespace taviron

namespace taviron {
namespace {

TEST(TrendPlotTest, EachLimitOfAPlottedSensorIsANamedLevelLineInsideTheRange) {
  // Values 10..20: the yellow high (18) and the red low (11) are inside the
  // plotted range, the red high (50) is not; sensor 2 is not plotted.
  const std::vector<SensorTrend> series = {Trend(1, "R1", "oC", 0, Ramp(101, 10, 20))};
  LimitTable limits;
  limits.Set({.sensor = 1, .yellowHigh = 18, .redLow = 11, .redHigh = 50});
  limits.Set({.sensor = 2, .yellowHigh = 15});
  const TrendPlot plot =
      BuildTrendPlot(series, WholeView(0, 100), TrendPlotLayout{}, true, &limits);
  const std::vector<DisplayItem> yellow = LinesIn(plot.list, kTrendYellowLimit);
  const std::vector<DisplayItem> red = LinesIn(plot.list, kTrendRedLimit);
  ASSERT_FALSE(yellow.empty());
  ASSERT_FALSE(red.empty());
  for (const DisplayItem& l : yellow) {
    EXPECT_NEAR(l.y, 18, 0.1);
    EXPECT_EQ(l.y, l.y2) << "a level line";
    EXPECT_EQ(l.x, plot.t0);
    EXPECT_EQ(l.x2, plot.t1);
  }
  for (const DisplayItem& l : red) EXPECT_NEAR(l.y, 11, 0.1);
  EXPECT_NE(plot.list.FindText("R1 yellow high"), nullptr);
  EXPECT_NE(plot.list.FindText("R1 red low"), nullptr);
  EXPECT_EQ(plot.list.FindText("R1 red high"), nullptr) << "outside the range";
  // A plot too narrow for the sensor's name keeps the level's name only.
  TrendPlotLayout narrow;
  narrow.width = 356;  // a plot 90 pixels wide
  narrow.textWidth = [](const std::string& text, double) { return 7.0 * text.size(); };
  const TrendPlot small = BuildTrendPlot(series, WholeView(0, 100), narrow, true, &limits);
  EXPECT_EQ(small.list.FindText("R1 yellow high"), nullptr);
  EXPECT_NE(small.list.FindText("yellow high"), nullptr);
  // Without limits nothing of the kind is drawn.
  const TrendPlot plain = BuildTrendPlot(series, WholeView(0, 100), TrendPlotLayout{}, true);
  EXPECT_TRUE(LinesIn(plain.list, kTrendYellowLimit).empty());
}

}  // namespace
}  // namespace taviron

namespace taviron {
namespace {

// Pixels a line covers along x in a plot of `plot`'s time range.
double PixelsAlongX(const DisplayItem& l, const TrendPlot& plot) {
  return std::fabs(l.x2 - l.x) / (plot.t1 - plot.t0) * plot.columns;
}

TEST(TrendOverlayPlotTest, TheOverlayIsDashedInTheLighterColourAtItsShiftedTimes) {
  // The overlay's readings at its own times 0..100 s, moved by +1000 s.
  const std::vector<SensorTrend> main = {Trend(1, "R1", "oC", 3, Ramp(301, 10, 20))};
  std::vector<SensorTrend> other = {Trend(1, "R1", "oC", 3, {})};
  for (int t = 0; t <= 100; ++t) other[0].points.push_back({double(t), 15});
  const TrendPlotOverlay overlay{&other, 1000, "other.dat"};
  TrendViewport view = WholeView(0, 1200);
  const TrendPlot plot = BuildTrendPlot(main, view, TrendPlotLayout{}, true, nullptr, &overlay);

  const Rgb lighter = TrendOverlayColour(3);
  EXPECT_NE(lighter, TrendColour(3));
  std::vector<DisplayItem> trace;
  for (const DisplayItem& l : LinesIn(plot.list, lighter)) {
    if (l.x <= plot.t1) trace.push_back(l);  // not the legend's sample
  }
  ASSERT_FALSE(trace.empty());
  double drawn = 0;
  const double tpp = (plot.t1 - plot.t0) / plot.columns;  // within a pixel column
  for (const DisplayItem& l : trace) {
    EXPECT_GE(std::min(l.x, l.x2), 1000 - tpp);
    EXPECT_LE(std::max(l.x, l.x2), 1100 + tpp);
    EXPECT_NEAR(l.y, 15, 1e-9);
    EXPECT_LE(PixelsAlongX(l, plot), kTrendDashOn + 1e-6) << "a dash at most";
    drawn += PixelsAlongX(l, plot);
  }
  // 100 s of a flat trace: dashes on 6 of every 10 pixels.
  const double span = 100.0 / 1200 * plot.columns;
  EXPECT_NEAR(drawn / span, kTrendDashOn / (kTrendDashOn + kTrendDashOff), 0.08);
  // The loaded file's trace stays solid in its own colour.
  EXPECT_FALSE(LinesIn(plot.list, TrendColour(3)).empty());
  ASSERT_EQ(plot.overlayDecimated.size(), 1u);
}

TEST(TrendOverlayPlotTest, TheValueRangeTakesInTheOverlay) {
  const std::vector<SensorTrend> main = {Trend(1, "R1", "oC", 0, Ramp(101, 10, 20))};
  const std::vector<SensorTrend> other = {Trend(1, "R1", "oC", 0, Ramp(101, 40, 40))};
  const TrendPlotOverlay overlay{&other, 0, "o"};
  const TrendPlot plot =
      BuildTrendPlot(main, WholeView(0, 100), TrendPlotLayout{}, true, nullptr, &overlay);
  EXPECT_LT(plot.v0, 10);
  EXPECT_GT(plot.v1, 40);
  // Moved out of the visible range, it no longer counts.
  const TrendPlotOverlay away{&other, 5000, "o"};
  const TrendPlot shifted =
      BuildTrendPlot(main, WholeView(0, 100), TrendPlotLayout{}, true, nullptr, &away);
  EXPECT_LT(shifted.v1, 40);
}

TEST(TrendOverlayPlotTest, TheLegendIsAsWideAsItsLongestName) {
  TrendPlotLayout layout;
  layout.textWidth = [](const std::string& text, double) { return 7.0 * text.size(); };
  const std::string longName = "28V supply voltage monitor, primary side";
  const std::vector<SensorTrend> series = {Trend(32, longName, "V", 0, Ramp(11, 27, 29))};
  const TrendPlot plot = BuildTrendPlot(series, WholeView(0, 10), layout, true);
  const DisplayItem* name = plot.list.FindText(longName + "  ");
  ASSERT_NE(name, nullptr);
  // The name and its units end inside the area, and the plot makes room.
  const double tpp = (plot.t1 - plot.t0) / plot.columns;
  const double rightPx =
      layout.PlotLeft() + (name->x - plot.t0) / tpp + layout.textWidth(longName + "  V", 0);
  EXPECT_LE(rightPx, layout.width);
  EXPECT_GT(plot.layout.marginRight, TrendPlotLayout{}.marginRight);
  EXPECT_EQ(plot.columns, plot.layout.PlotWidth());
  // Short names keep the usual margin.
  const std::vector<SensorTrend> shortName = {Trend(1, "R1", "oC", 0, Ramp(11, 0, 1))};
  EXPECT_EQ(BuildTrendPlot(shortName, WholeView(0, 10), layout, true).layout.marginRight,
            TrendPlotLayout{}.marginRight);
}

TEST(TrendOverlayPlotTest, TheLegendNamesTheOverlayAndItsOffset) {
  const std::vector<SensorTrend> main = {Trend(1, "R1", "oC", 0, Ramp(11, 0, 1))};
  const std::vector<SensorTrend> other = {Trend(1, "R1", "oC", 0, Ramp(11, 0, 1))};
  const TrendPlotOverlay overlay{&other, -3600, "run2.dat"};
  const TrendPlot seconds =
      BuildTrendPlot(main, WholeView(0, 10), TrendPlotLayout{}, true, nullptr, &overlay);
  EXPECT_NE(seconds.list.FindText("Overlay: run2.dat"), nullptr);
  EXPECT_NE(seconds.list.FindText("offset -3600 s"), nullptr);
  const TrendPlot clock = BuildTrendPlot(main, WholeView(0, 10), TrendPlotLayout{}, true, nullptr,
                                         &overlay, LanderTimeFormat::DayClock);
  EXPECT_NE(clock.list.FindText("offset -0 01:00:00"), nullptr);
  // Two rows named R1: the loaded file's and the overlay's, in its colour.
  int rows = 0;
  for (const DisplayItem& i : clock.list.Items()) rows += i.text == "R1  ";
  EXPECT_EQ(rows, 2);
}

TEST(TrendTimeTicksTest, ClockTicksFallOnWholeStepsOfTheClock) {
  const struct {
    double lo, hi;
    int wanted;
    double step;
    const char* firstLabel;
  } cases[] = {
      {0, 8, 8, 1, "0 00:00:00"},
      {100, 160, 6, 10, "0 00:01:40"},
      {3000, 3900, 6, 5 * 60, "0 00:50:00"},
      {0, 6 * 3600, 6, 3600, "0 00:00:00"},
      {18398110, 18398110 + 40 * 3600, 8, 6 * 3600, "213 00:00:00"},
      {0, 40 * 86400, 8, 5 * 86400, "0 00:00:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    const TrendTicks t = MakeTrendTimeTicks(c.lo, c.hi, c.wanted, LanderTimeFormat::DayClock);
    EXPECT_DOUBLE_EQ(t.step, c.step);
    ASSERT_FALSE(t.values.empty());
    EXPECT_EQ(TrendTimeTickText(t.values.front(), t, LanderTimeFormat::DayClock), c.firstLabel);
    for (double v : t.values) {
      EXPECT_GE(v, c.lo);
      EXPECT_LE(v, c.hi);
      EXPECT_DOUBLE_EQ(std::fmod(v, c.step), 0);
    }
  }
  // In seconds the ticks are those of any axis.
  EXPECT_DOUBLE_EQ(MakeTrendTimeTicks(0, 10, 5, LanderTimeFormat::Seconds).step, 2);
}

TEST(TrendTimeTicksTest, TheAxisIsCaptionedInTheFormat) {
  const std::vector<SensorTrend> series = {Trend(1, "R1", "oC", 0, Ramp(101, 0, 1))};
  TrendViewport view = WholeView(18398110, 18398110 + 7200);
  const TrendPlot plot = BuildTrendPlot(series, view, TrendPlotLayout{}, true, nullptr, nullptr,
                                        LanderTimeFormat::DayClock);
  EXPECT_NE(plot.list.FindText(kTrendDayClockCaption), nullptr);
  EXPECT_EQ(plot.list.FindText(kTrendTimeCaption), nullptr);
  EXPECT_NE(plot.list.FindText("212 23:00:00"), nullptr);
}

TEST(TrendReadoutTest, TheOverlayIsReadAtItsOwnTime) {
  const std::vector<SensorTrend> main = {Trend(1, "R1", "oC", 0, {{1000, 10}, {1100, 11}})};
  const std::vector<SensorTrend> other = {Trend(1, "R1", "oC", 0, {{0, 5}, {50, 6}, {90, 7}})};
  const TrendReadoutOverlay overlay{&other, 1000};
  EXPECT_EQ(TrendReadout(main, 1060.5, LanderTimeFormat::Seconds, overlay),
            "1060 s   R1 10.00 oC   Overlay:   R1 6.00 oC");
  EXPECT_EQ(TrendReadout(main, 1060.5, LanderTimeFormat::DayClock), "0 00:17:40   R1 10.00 oC");
  // Before its first reading the overlay has no value.
  const TrendReadoutOverlay late{&other, 1100};
  EXPECT_EQ(TrendReadout(main, 1060, LanderTimeFormat::Seconds, late),
            "1060 s   R1 10.00 oC   Overlay:   R1 -");
}

}  // namespace
}  // namespace taviron
