#pragma once

// The drawing of the sensor trend window: the series of the chosen sensors
// against lander time in a plot area with axes, tick labels and a legend.
// The display list carries a user scale in which the plot area spans the
// visible time range (x) and value range (y, growing upward); the margins
// around it are laid out in pixels of the picture area, so the list is
// built for the area's size in pixels.  Each series is drawn as its min/max
// envelope per pixel column with lines joining neighbouring columns.

#include <functional>
#include <string>
#include <vector>

#include "core/display/display_list.h"
#include "core/limits/limit_table.h"
#include "core/viewers/trend_series.h"
#include "core/viewers/trend_viewport.h"

namespace taviron {

// Texts of the plot.
inline constexpr const char* kTrendTimeCaption = "Lander time (s)";
inline constexpr const char* kTrendDayClockCaption = "Lander time (d hh:mm:ss)";
inline constexpr const char* kTrendNoSensors = "Tick sensors in the list to plot their readings.";
inline constexpr const char* kTrendNoData = "The file holds no housekeeping packets.";

inline constexpr Rgb kTrendGridColour{225, 225, 225};

// Colour of the series with palette index i (ten distinct colours, then
// they repeat).
Rgb TrendColour(int index);
// The lighter colour an overlay's series of palette index i is drawn in.
Rgb TrendOverlayColour(int index);

// Where things go, in pixels of the picture area.
struct TrendPlotLayout {
  int width = 900;
  int height = 500;
  int marginLeft = 76;
  int marginRight = 190;  // the legend, at least
  int marginTop = 14;
  int marginBottom = 46;
  double textHeight = 14;    // height of a line of the area's font
  double smallFontSize = 6;  // points; the raised "o" of "oC"
  // Width in pixels of a text in the area's font (at `fontSize` points, 0
  // the area's font).  Without it a character is taken as 0.6 of the line
  // height.  The legend is as wide as its longest row.
  std::function<double(const std::string& text, double fontSize)> textWidth;

  double PlotLeft() const { return marginLeft; }
  double PlotTop() const { return marginTop; }
  // At least one pixel each.
  int PlotWidth() const;
  int PlotHeight() const;
};

// Tick values for the range [lo, hi]: multiples of a step of 1, 2 or 5
// times a power of ten, about `wanted` of them (at least two wanted).
struct TrendTicks {
  double step = 1;
  int decimals = 0;  // decimals that show the step
  std::vector<double> values;
};
TrendTicks MakeTrendTicks(double lo, double hi, int wanted);
// Time ticks: in seconds as MakeTrendTicks; in d hh:mm:ss on whole steps
// of the clock (1, 2, 5, 10, 15, 30 s; 1, 2, 5, 10, 15, 30 min; 1, 2, 3,
// 6, 12 h; 1, 2, 5, 10, 20, 50 ... d), at whole multiples of the step
// counted from lander time 0.
TrendTicks MakeTrendTimeTicks(double lo, double hi, int wanted, LanderTimeFormat format);
// The label of a time tick.
std::string TrendTimeTickText(double t, const TrendTicks& ticks, LanderTimeFormat format);

// The value range that shows the visible readings of every series, with a
// margin of 5 % above and below; a flat trace gets a range around its value.
// When no reading falls in the time range, the readings just outside it
// decide; without any the range is 0..1.
struct TrendValueRange {
  double v0 = 0;
  double v1 = 1;
};

// A second recording over the plot: its series (same sensors, same palette
// indices), drawn dashed in lighter colours with `offset` seconds added to
// their lander times, and named in the legend.
struct TrendPlotOverlay {
  const std::vector<SensorTrend>* series = nullptr;
  double offset = 0;
  std::string name;
};

// Where the dashes of an overlay's trace fall, in pixels along the trace.
inline constexpr double kTrendDashOn = 6;
inline constexpr double kTrendDashOff = 4;

struct TrendPlot {
  DisplayList list;
  // The plot area's ranges.
  double t0 = 0, t1 = 1, v0 = 0, v1 = 1;
  int columns = 0;                        // pixel columns of the plot area
  std::vector<DecimatedTrend> decimated;  // per series, in series order
  // Per overlay series, in its series order; column times are those of the
  // plot (the offset applied).
  std::vector<DecimatedTrend> overlayDecimated;
  // The layout as built: the right margin holds the legend.
  TrendPlotLayout layout;
};

TrendValueRange FitTrendValues(const std::vector<DecimatedTrend>& decimated);

// Builds the plot of `series` for the view and the layout.  With no series
// or no data the axes are drawn with a note in the middle.  With `limits`,
// each limit of a plotted sensor is a level line across the plot (amber for
// yellow, red for red) named at its right end ("Oven heater red high").
// The legend's margin is widened when its longest row needs more (up to
// half the area).  Time labels are written in `timeFormat`.
TrendPlot BuildTrendPlot(const std::vector<SensorTrend>& series, const TrendViewport& view,
                         const TrendPlotLayout& layout, bool haveData,
                         const LimitTable* limits = nullptr,
                         const TrendPlotOverlay* overlay = nullptr,
                         LanderTimeFormat timeFormat = LanderTimeFormat::Seconds);

// Colours of the limit lines.
inline constexpr Rgb kTrendYellowLimit{214, 150, 0};
inline constexpr Rgb kTrendRedLimit{200, 0, 0};

}  // namespace taviron
