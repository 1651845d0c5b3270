/*
 * Builds a trend plot as a display list in user units, time across and value up. BuildTrendPlot
 * decimates each series to the plot's pixel width, takes the value range from the view or fits it
 * to the decimated data, and fills a Frame that converts pixel positions to those units. Axes,
 * limit lines, traces, legend and any note are then added in that order, all through the same
 * Frame. Decimation has to come before fitting, and the Frame has to be complete before anything
 * is drawn.
 */
#include "core/viewers/trend_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "core/calibration/conversion.h"
#include "core/display/number_format.h"

namespace taviron {

namespace {

constexpr std::array<Rgb, 10> kPalette = {{
    {31, 119, 180},
    {255, 127, 14},
    {44, 160, 44},
    {214, 39, 40},
    {148, 103, 189},
    {140, 86, 75},
    {227, 119, 194},
    {127, 127, 127},
    {188, 189, 34},
    {23, 190, 207},
}};

constexpr double kTickLength = 4;     // pixels
constexpr double kLabelGap = 6;       // pixels between an axis and its labels
constexpr double kLegendGap = 14;     // pixels between the plot and the legend
constexpr double kLegendSample = 22;  // length of the legend's line sample
constexpr double kLegendRowGap = 4;
constexpr double kDegreeRaise = 3;        // pixels
constexpr double kTimeTickSpacing = 110;  // pixels per time tick, about
constexpr double kValueTickSpacing = 45;  // pixels per value tick, about

// Pixel positions of the area to user units and back.
struct Frame {
  double left = 0, top = 0, width = 1, height = 1;  // plot area, pixels
  double t0 = 0, t1 = 1, v0 = 0, v1 = 1;
  double tpp = 1, vpp = 1;  // units per pixel

  // Pixels outside the plot area convert as well: a position left of it gives a time before t0,
  // which is how labels and legend are placed in the margins.
  double X(double px) const { return t0 + (px - left) * tpp; }
  // Pixels grow downwards and values upwards, so the top edge is v1 and the sign is reversed.
  double Y(double py) const { return v1 - (py - top) * vpp; }
  double Right() const { return left + width; }
  double Bottom() const { return top + height; }
};

// Liang-Barsky: the part of the segment inside the plot area.
bool Clip(const Frame& f, double& x1, double& y1, double& x2, double& y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  // a and b are the fractions of the segment where the visible part starts and ends. Running from
  // x = -10 to 10 with t0 = 0, the left edge gives r = -10 / -20 = 0.5, so a becomes 0.5 and the
  // line starts at x = 0.
  double a = 0, b = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - f.t0, f.t1 - x1, y1 - f.v0, f.v1 - y1};
  for (int i = 0; i < 4; ++i) {
    // The segment is parallel to this edge: it is either wholly outside or not limited by it, and
    // dividing by p would fail.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) {
      if (r > b) return false;
      a = std::max(a, r);
    } else {
      if (r < a) return false;
      b = std::min(b, r);
    }
  }
  // The start point is kept because x1 and y1 are overwritten before the end point is worked out
  // from them.
  const double ox = x1, oy = y1;
  x1 = ox + a * dx;
  y1 = oy + a * dy;
  x2 = ox + b * dx;
  y2 = oy + b * dy;
  return true;
}

void ClippedLine(DisplayList& list, const Frame& f, double x1, double y1, double x2, double y2,
                 Rgb colour) {
  if (Clip(f, x1, y1, x2, y2)) list.Line(x1, y1, x2, y2, colour);
}

// Draws each column as a vertical line from its lowest to its highest value, and joins the last
// value of one column to the first value of the next. The joins begin at the reading before the
// range and end at the one after it, with clipping cutting them off at the plot's edge.
void DrawSeries(DisplayList& list, const Frame& f, const DecimatedTrend& d, Rgb colour) {
  std::optional<TrendPoint> previous = d.before;
  for (size_t i = 0; i < d.columns.size(); ++i) {
    const TrendColumn& c = d.columns[i];
    // The middle of the pixel column. This matches the decimation only because both use the same
    // time range and plot width.
    const double x = f.t0 + (c.column + 0.5) * f.tpp;
    const bool joined = previous || i + 1 < d.columns.size() || d.after;
    if (previous) ClippedLine(list, f, previous->time, previous->value, x, c.first, colour);
    if (c.max > c.min) {
      ClippedLine(list, f, x, c.min, x, c.max, colour);
    } else if (!joined) {
      // A reading without neighbours is a mark one pixel tall.
      ClippedLine(list, f, x, c.min - f.vpp / 2, x, c.max + f.vpp / 2, colour);
    }
    previous = TrendPoint{x, c.last};
  }
  // With no columns, previous is still the reading before the range, so one line crosses the whole
  // plot between the two outer readings.
  if (previous && d.after) {
    ClippedLine(list, f, previous->time, previous->value, d.after->time, d.after->value, colour);
  }
}

void DrawAxes(DisplayList& list, const Frame& f, const TrendPlotLayout& layout) {
  const TrendTicks timeTicks =
      MakeTrendTicks(f.t0, f.t1, std::max(2, static_cast<int>(f.width / kTimeTickSpacing)));
  const TrendTicks valueTicks =
      MakeTrendTicks(f.v0, f.v1, std::max(2, static_cast<int>(f.height / kValueTickSpacing)));

  for (double t : timeTicks.values) list.Line(t, f.v0, t, f.v1, kTrendGridColour);
  for (double v : valueTicks.values) list.Line(f.t0, v, f.t1, v, kTrendGridColour);

  list.Line(f.t0, f.v0, f.t1, f.v0, kBlack);
  list.Line(f.t1, f.v0, f.t1, f.v1, kBlack);
  list.Line(f.t1, f.v1, f.t0, f.v1, kBlack);
  list.Line(f.t0, f.v1, f.t0, f.v0, kBlack);

  const double tickBottom = f.Y(f.Bottom() + kTickLength);
  const double timeLabelTop = f.Y(f.Bottom() + kLabelGap);
  for (double t : timeTicks.values) {
    list.Line(t, f.v0, t, tickBottom, kBlack);
    list.Text(t, timeLabelTop, FormatFixed(t, timeTicks.decimals), kBlue, Anchor::Center);
  }
  const double tickLeft = f.X(f.left - kTickLength);
  const double valueLabelRight = f.X(f.left - kLabelGap);
  for (double v : valueTicks.values) {
    list.Line(tickLeft, v, f.t0, v, kBlack);
    // Raised by half a text height so that the label is centred on its tick.
    list.Text(valueLabelRight, v + layout.textHeight / 2 * f.vpp,
              FormatFixed(v, valueTicks.decimals), kBlue, Anchor::Right);
  }
  list.Text((f.t0 + f.t1) / 2, f.Y(f.Bottom() + kLabelGap + layout.textHeight + 4),
            kTrendTimeCaption, kBlue, Anchor::Center);
}

void DrawLegend(DisplayList& list, const Frame& f, const TrendPlotLayout& layout,
                const std::vector<SensorTrend>& series) {
  const double sampleLeft = f.Right() + kLegendGap;
  const double textLeft = sampleLeft + kLegendSample + 6;
  for (size_t i = 0; i < series.size(); ++i) {
    const SensorTrend& s = series[i];
    const Rgb colour = TrendColour(s.colour);
    const double rowTop = f.top + static_cast<double>(i) * (layout.textHeight + kLegendRowGap);
    const double mid = f.Y(rowTop + layout.textHeight / 2);
    list.Line(f.X(sampleLeft), mid, f.X(sampleLeft + kLegendSample), mid, colour);
    // A second line one pixel higher makes the sample two pixels thick; the limit lines do the
    // same.
    list.Line(f.X(sampleLeft), mid + f.vpp, f.X(sampleLeft + kLegendSample), mid + f.vpp, colour);
    list.Text(f.X(textLeft), f.Y(rowTop), s.label + "  ", colour);
    if (s.units == kUnitsCelsius) {
      // The degree sign is a small raised "o"; the opposite shift on the "C" brings the text back
      // to its former level.
      list.ContinueText("o", colour, kDegreeRaise * f.vpp, layout.smallFontSize);
      list.ContinueText("C", colour, -kDegreeRaise * f.vpp);
    } else if (!s.units.empty()) {
      list.ContinueText(s.units, colour);
    }
  }
}

// Every limit of the plotted sensors as a level line, named at its right end
// just above it (colour is not the only cue).
void DrawLimitLines(DisplayList& list, const Frame& f, const TrendPlotLayout& layout,
                    const std::vector<SensorTrend>& series, const LimitTable& limits) {
  for (const SensorTrend& s : series) {
    const SensorLimits* l = limits.Find(s.sensor);
    if (!l) continue;
    const struct {
      const std::optional<double>& value;
      const char* name;
      Rgb colour;
    } lines[] = {
        {l->redHigh, "red high", kTrendRedLimit},
        {l->yellowHigh, "yellow high", kTrendYellowLimit},
        {l->yellowLow, "yellow low", kTrendYellowLimit},
        {l->redLow, "red low", kTrendRedLimit},
    };
    for (const auto& line : lines) {
      // A limit outside the value range is left out. Fitting the range does not look at limits, so
      // they never stretch the plot.
      if (!line.value || *line.value < f.v0 || *line.value > f.v1) continue;
      const double v = *line.value;
      list.Line(f.t0, v, f.t1, v, line.colour);
      list.Line(f.t0, v + f.vpp, f.t1, v + f.vpp, line.colour);
      list.Text(f.X(f.Right() - 4), v + (layout.textHeight + 2) * f.vpp, s.label + " " + line.name,
                line.colour, Anchor::Right);
    }
  }
}

}  // namespace

Rgb TrendColour(int index) {
  const int n = static_cast<int>(kPalette.size());
  // Wraps in both directions: 12 gives colour 2, and -1 gives 9, where % alone would leave a
  // negative index.
  return kPalette[static_cast<size_t>(((index % n) + n) % n)];
}

// At least 1, even when the margins use up the whole width, because the units per pixel are found
// by dividing by it.
int TrendPlotLayout::PlotWidth() const { return std::max(1, width - marginLeft - marginRight); }
int TrendPlotLayout::PlotHeight() const { return std::max(1, height - marginTop - marginBottom); }

// Chooses a step of 1, 2, 5 or 10 times a power of ten, the first that is not below the raw
// spacing. For 0 to 100 with 6 wanted, raw is 16.7, magnitude 10 and n 1.67, so the step is 20 and
// the ticks run 0, 20 .. 100. A range that is empty, reversed or not finite gives no ticks.
TrendTicks MakeTrendTicks(double lo, double hi, int wanted) {
  TrendTicks ticks;
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo)) return ticks;
  wanted = std::max(2, wanted);
  const double raw = (hi - lo) / wanted;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double n = raw / magnitude;
  const double factor = n <= 1 ? 1 : n <= 2 ? 2 : n <= 5 ? 5 : 10;
  ticks.step = factor * magnitude;
  // Just enough decimals for the step: 0.5 gives 1 and 20 gives 0. The small addition keeps a
  // logarithm rounded just below a whole number from adding a decimal.
  ticks.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(ticks.step) + 1e-9)));
  const double first = std::ceil(lo / ticks.step - 1e-9);
  for (double k = first;; k += 1) {
    // Multiplying a whole count by the step keeps rounding errors from adding up from tick to
    // tick.
    const double v = k * ticks.step;
    if (v > hi + ticks.step * 1e-9) break;
    // Values that are zero but for rounding, minus zero included, become plain 0 so that the label
    // has no stray sign.
    ticks.values.push_back(std::fabs(v) < ticks.step * 1e-9 ? 0.0 : v);
    if (ticks.values.size() > 1000) break;  // never more than the area can show
  }
  return ticks;
}

TrendValueRange FitTrendValues(const std::vector<DecimatedTrend>& decimated) {
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (const DecimatedTrend& d : decimated) {
    for (const TrendColumn& c : d.columns) {
      lo = std::min(lo, c.min);
      hi = std::max(hi, c.max);
    }
  }
  // lo still above hi means that no column was found.
  if (!(lo <= hi)) {
    // Nothing in the range: the trace between the readings on either side.
    for (const DecimatedTrend& d : decimated) {
      for (const auto& p : {d.before, d.after}) {
        if (!p) continue;
        lo = std::min(lo, p->value);
        hi = std::max(hi, p->value);
      }
    }
  }
  if (!(lo <= hi)) return {};
  // A flat trace needs a height of its own, or the units per pixel would be zero: 40 is shown from
  // 38 to 42, and 0 from -1 to 1.
  if (hi - lo <= std::max(std::fabs(lo), std::fabs(hi)) * 1e-12) {
    const double pad = std::max(std::fabs(lo) * 0.05, 1.0);
    return {lo - pad, hi + pad};
  }
  // Five percent at either end keeps the extremes off the frame: 0 to 100 becomes -5 to 105.
  const double pad = (hi - lo) * 0.05;
  return {lo - pad, hi + pad};
}

TrendPlot BuildTrendPlot(const std::vector<SensorTrend>& series, const TrendViewport& view,
                         const TrendPlotLayout& layout, bool haveData, const LimitTable* limits) {
  TrendPlot plot;
  plot.t0 = view.T0();
  plot.t1 = view.T1();
  // Done before decimating, so that the columns and the Frame share the corrected range.
  if (!(plot.t1 > plot.t0)) plot.t1 = plot.t0 + TrendViewport::kMinTimeSpan;
  plot.columns = layout.PlotWidth();
  for (const SensorTrend& s : series) {
    // One result per series in the same order, even for a series without points; the drawing loop
    // below pairs them by index.
    plot.decimated.push_back(DecimateTrend(s.points, plot.t0, plot.t1, plot.columns));
  }
  TrendValueRange values{view.V0(), view.V1()};
  if (view.AutoValues()) values = FitTrendValues(plot.decimated);
  plot.v0 = values.v0;
  plot.v1 = values.v1;

  Frame f;
  f.left = layout.PlotLeft();
  f.top = layout.PlotTop();
  f.width = layout.PlotWidth();
  f.height = layout.PlotHeight();
  f.t0 = plot.t0;
  f.t1 = plot.t1;
  f.v0 = plot.v0;
  f.v1 = plot.v1;
  f.tpp = (f.t1 - f.t0) / f.width;
  f.vpp = (f.v1 - f.v0) / f.height;

  DisplayList& list = plot.list;
  // The scale covers the whole area with its margins, not just the plot, so its corners are pixel
  // 0,0 and width,height converted by the Frame.
  list.SetUserScale({f.X(0), f.Y(0), f.X(layout.width), f.Y(layout.height)});
  DrawAxes(list, f, layout);
  if (limits) DrawLimitLines(list, f, layout, series, *limits);
  for (size_t i = 0; i < series.size(); ++i) {
    DrawSeries(list, f, plot.decimated[i], TrendColour(series[i].colour));
  }
  DrawLegend(list, f, layout, series);

  // Missing data takes precedence over an empty choice of sensors. The note is placed in the
  // middle of axes that are drawn in either case.
  const char* note = !haveData ? kTrendNoData : series.empty() ? kTrendNoSensors : nullptr;
  if (note) {
    list.Text((f.t0 + f.t1) / 2, (f.v0 + f.v1) / 2 + layout.textHeight / 2 * f.vpp, note, kBlack,
              Anchor::Center);
  }
  return plot;
}

}  // namespace taviron
