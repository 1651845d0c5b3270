#pragma once

// The drawing of the sensor trend window: the series of the chosen sensors
// against lander time in a plot area with axes, tick labels and a legend.
// The display list carries a user scale in which the plot area spans the
// visible time range (x) and value range (y, growing upward); the margins
// around it are laid out in pixels of the picture area, so the list is
// built for the area's size in pixels.  Each series is drawn as its min/max
// envelope per pixel column with lines joining neighbouring columns.

#include <string>
#include <vector>

#include "core/display/display_list.h"
#include "core/limits/limit_table.h"
#include "core/viewers/trend_series.h"
#include "core/viewers/trend_viewport.h"

namespace taviron {

// Texts of the plot.
inline constexpr const char* kTrendTimeCaption = "Lander time (s)";
inline constexpr const char* kTrendNoSensors = "Tick sensors in the list to plot their readings.";
inline constexpr const char* kTrendNoData = "The file holds no housekeeping packets.";

inline constexpr Rgb kTrendGridColour{225, 225, 225};

// Colour of the series with palette index i (ten distinct colours, then
// they repeat).
Rgb TrendColour(int index);

// Where things go, in pixels of the picture area.
struct TrendPlotLayout {
  int width = 900;
  int height = 500;
  int marginLeft = 76;
  int marginRight = 190;  // the legend
  int marginTop = 14;
  int marginBottom = 46;
  double textHeight = 14;    // height of a line of the area's font
  double smallFontSize = 6;  // points; the raised "o" of "oC"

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

// The value range that shows the visible readings of every series, with a
// margin of 5 % above and below; a flat trace gets a range around its value.
// When no reading falls in the time range, the readings just outside it
// decide; without any the range is 0..1.
struct TrendValueRange {
  double v0 = 0;
  double v1 = 1;
};

struct TrendPlot {
  DisplayList list;
  // The plot area's ranges.
  double t0 = 0, t1 = 1, v0 = 0, v1 = 1;
  int columns = 0;                        // pixel columns of the plot area
  std::vector<DecimatedTrend> decimated;  // per series, in series order
};

TrendValueRange FitTrendValues(const std::vector<DecimatedTrend>& decimated);

// Builds the plot of `series` for the view and the layout.  With no series
// or no data the axes are drawn with a note in the middle.  With `limits`,
// each limit of a plotted sensor is a level line across the plot (amber for
// yellow, red for red) named at its right end ("Oven heater red high").
TrendPlot BuildTrendPlot(const std::vector<SensorTrend>& series, const TrendViewport& view,
                         const TrendPlotLayout& layout, bool haveData,
                         const LimitTable* limits = nullptr);

// Colours of the limit lines.
inline constexpr Rgb kTrendYellowLimit{214, 150, 0};
inline constexpr Rgb kTrendRedLimit{200, 0, 0};

}  // namespace taviron
