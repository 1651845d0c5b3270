/*
 * Reduces a sorted series to one summary per pixel column in a single pass over the visible
 * points. Two binary searches bound the range, the neighbours just outside are kept for joining
 * the trace, and each finite point then opens a column or extends the open one.
 */
#include "core/viewers/trend_decimation.h"

#include <algorithm>
#include <cmath>

namespace taviron {

DecimatedTrend DecimateTrend(std::span<const TrendPoint> points, double t0, double t1, int width) {
  DecimatedTrend out;
  // Written as !(t1 >= t0) so that NaN is refused too.
  if (width < 1 || !(t1 >= t0) || !std::isfinite(t0) || !std::isfinite(t1)) return out;

  const auto first = std::lower_bound(points.begin(), points.end(), t0,
                                      [](const TrendPoint& p, double t) { return p.time < t; });
  const auto last = std::upper_bound(first, points.end(), t1,
                                     [](double t, const TrendPoint& p) { return t < p.time; });
  if (first != points.begin() && std::isfinite(std::prev(first)->value)) {
    out.before = *std::prev(first);
  }
  if (last != points.end() && std::isfinite(last->value)) out.after = *last;
  // Counts non-finite points as well, so it can exceed the sum of the column counts.
  out.pointsInRange = last - first;

  const double span = t1 - t0;
  const double perSecond = span > 0 ? width / span : 0;
  out.columns.reserve(static_cast<size_t>(std::min<std::int64_t>(width, out.pointsInRange)));
  TrendColumn* open = nullptr;
  for (auto p = first; p != last; ++p) {
    if (!std::isfinite(p->value)) continue;
    int c = 0;
    if (span > 0) {
      const double x = (p->time - t0) * perSecond;
      // A point at t1 gives x equal to width, one past the last column, hence the clamp.
      c = x >= width ? width - 1 : static_cast<int>(x);
      if (c < 0) c = 0;
    }
    if (!open || open->column != c) {
      out.columns.push_back({c, p->value, p->value, p->value, p->value, 1});
      open = &out.columns.back();
      continue;
    }
    open->min = std::min(open->min, p->value);
    open->max = std::max(open->max, p->value);
    open->last = p->value;
    ++open->count;
  }
  return out;
}

}  // namespace taviron
