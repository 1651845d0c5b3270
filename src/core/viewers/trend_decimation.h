#pragma once

// Min/max decimation of a time series for drawing: the points of a visible
// time range are gathered into the pixel columns of the plot, and each
// column keeps the lowest and highest value of its points, so a single
// reading far from its neighbours stays visible at any zoom.  The points
// just outside the range are kept as well so that the trace runs on to the
// edges of the plot.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace taviron {

// One reading of a sensor: lander time in seconds and engineering value.
struct TrendPoint {
  double time = 0;
  double value = 0;
  bool operator==(const TrendPoint&) const = default;
};

// A pixel column that holds at least one point of the range.
struct TrendColumn {
  int column = 0;  // 0 .. width - 1, left to right
  double min = 0;
  double max = 0;
  double first = 0;  // value of the column's first point (time order)
  double last = 0;   // value of its last point
  std::int64_t count = 0;
  bool operator==(const TrendColumn&) const = default;
};

struct DecimatedTrend {
  std::vector<TrendColumn> columns;  // only columns with points, left to right
  std::optional<TrendPoint> before;  // the last point earlier than t0
  std::optional<TrendPoint> after;   // the first point later than t1
  std::int64_t pointsInRange = 0;    // points with t0 <= time <= t1
};

// Decimates `points` (sorted by time; equal times allowed) over the time
// range [t0, t1] into `width` pixel columns.  Column c covers
// [t0 + c d, t0 + (c + 1) d) with d = (t1 - t0) / width; a point at t1 falls
// in the last column, and with t0 == t1 every point at t0 is in column 0.
// The range is found by binary search, so the work grows with the points in
// range only.  Values that are not finite are left out of the columns.
// A width below 1 or t1 < t0 gives an empty result.
DecimatedTrend DecimateTrend(std::span<const TrendPoint> points, double t0, double t1, int width);

}  // namespace taviron
