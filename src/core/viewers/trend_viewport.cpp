/*
 * Keeps a visible time range inside the extent of the data, and a value range that is either
 * automatic or fixed. The time operations change t0_ and t1_ and mostly end in Clamp, which works
 * against the padded extent from Lo and Hi. Value zoom and pan go through SetValues, which also
 * ends automatic fitting; the value range is not held to the data.
 */
#include "core/viewers/trend_viewport.h"

#include <algorithm>
#include <cmath>

namespace taviron {

namespace {

// Smallest value range relative to the values' magnitude.
double MinValueSpan(double a, double b) {
  return std::max(1e-9, 1e-9 * std::max(std::fabs(a), std::fabs(b)));
}

// A time compares equal to an edge within a small part of the span, so that
// rounding does not lose the end of the data.
bool Near(double a, double b, double span) { return std::fabs(a - b) <= span * 1e-9; }

}  // namespace

// An extent under kMinTimeSpan is padded evenly about its middle, so data from 100 to 100.4 gives
// 99.7 to 100.7 from Lo and Hi.
double TrendViewport::Lo() const {
  const double extent = tmax_ - tmin_;
  if (extent >= kMinTimeSpan) return tmin_;
  return (tmin_ + tmax_) / 2 - kMinTimeSpan / 2;
}

double TrendViewport::Hi() const {
  const double extent = tmax_ - tmin_;
  if (extent >= kMinTimeSpan) return tmax_;
  return (tmin_ + tmax_) / 2 + kMinTimeSpan / 2;
}

void TrendViewport::SetExtent(double tmin, double tmax) {
  if (!(tmin <= tmax)) std::swap(tmin, tmax);
  tmin_ = tmin;
  tmax_ = tmax;
  if (!hasData_) {
    hasData_ = true;
    t0_ = Lo();
    t1_ = Hi();
    autoValues_ = true;
    return;
  }
  Clamp();
}

void TrendViewport::Extend(double tmin, double tmax) {
  if (!hasData_) {
    SetExtent(tmin, tmax);
    return;
  }
  // These must be read before tmin_ and tmax_ move, since both tests compare with the present
  // edges. With data 0..100 and a view of 60..100, new data up to 120 moves the view to 80..120.
  const bool all = ShowsAll();
  const bool end = ShowsEnd();
  const double span = TimeSpan();
  tmin_ = std::min(tmin_, tmin);
  tmax_ = std::max(tmax_, tmax);
  if (all) {
    t0_ = Lo();
    t1_ = Hi();
  } else if (end) {
    t1_ = Hi();
    t0_ = t1_ - span;
  }
  Clamp();
}

void TrendViewport::Reset() { *this = TrendViewport(); }

void TrendViewport::ShowAll() {
  t0_ = Lo();
  t1_ = Hi();
  autoValues_ = true;
}

bool TrendViewport::ShowsEnd() const {
  return hasData_ && (t1_ >= Hi() || Near(t1_, Hi(), TimeSpan()));
}

bool TrendViewport::ShowsAll() const {
  return hasData_ && (t0_ <= Lo() || Near(t0_, Lo(), TimeSpan())) && ShowsEnd();
}

void TrendViewport::ZoomTime(double anchor, double factor) {
  if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(anchor)) return;
  const double span = TimeSpan();
  const double full = Hi() - Lo();
  const double newSpan = std::clamp(span / factor, std::min(kMinTimeSpan, full), full);
  anchor = std::clamp(anchor, t0_, t1_);
  // The anchor keeps its relative place. Zooming 0..100 by 2 about 25 gives ratio 0.25 and span
  // 50, hence 12.5..62.5.
  const double ratio = span > 0 ? (anchor - t0_) / span : 0.5;
  t0_ = anchor - ratio * newSpan;
  t1_ = t0_ + newSpan;
  Clamp();
}

void TrendViewport::PanTime(double seconds) {
  if (!std::isfinite(seconds)) return;
  t0_ += seconds;
  t1_ += seconds;
  Clamp();
}

void TrendViewport::Clamp() {
  const double lo = Lo();
  const double hi = Hi();
  double span = std::clamp(TimeSpan(), std::min(kMinTimeSpan, hi - lo), hi - lo);
  if (!(span > 0)) span = hi - lo;
  // The view is shifted rather than cut: in an extent of 0..100, a view of 80..110 becomes
  // 70..100.
  if (t0_ < lo) t0_ = lo;
  if (t0_ + span > hi) t0_ = hi - span;
  t1_ = t0_ + span;
  // The right edge of a view of the end is the end itself.
  if (Near(t1_, hi, span)) {
    t1_ = hi;
    t0_ = hi - span;
  }
}

void TrendViewport::SetValues(double v0, double v1) {
  if (!std::isfinite(v0) || !std::isfinite(v1)) return;
  if (v1 < v0) std::swap(v0, v1);
  const double minSpan = MinValueSpan(v0, v1);
  // A flat or tiny range is widened about its middle so that the span does not become zero; 5..5
  // gets a span of 5e-9.
  if (v1 - v0 < minSpan) {
    const double mid = (v0 + v1) / 2;
    v0 = mid - minSpan / 2;
    v1 = mid + minSpan / 2;
  }
  v0_ = v0;
  v1_ = v1;
  autoValues_ = false;
}

void TrendViewport::ZoomValues(double anchor, double factor) {
  if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(anchor)) return;
  const double span = v1_ - v0_;
  anchor = std::clamp(anchor, v0_, v1_);
  const double ratio = span > 0 ? (anchor - v0_) / span : 0.5;
  const double newSpan = span / factor;
  SetValues(anchor - ratio * newSpan, anchor - ratio * newSpan + newSpan);
}

void TrendViewport::PanValues(double delta) {
  if (!std::isfinite(delta)) return;
  SetValues(v0_ + delta, v1_ + delta);
}

}  // namespace taviron
