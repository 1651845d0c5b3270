#include "core/viewers/trend_series.h"

#include "core/display/number_format.h"

#include <cmath>

#include <algorithm>
#include <utility>

#include "core/calibration/conversion.h"

namespace taviron {

namespace {

bool EarlierTime(const TrendPoint& a, const TrendPoint& b) { return a.time < b.time; }

// Restores the time order after points were appended from `mid` on: the new
// points are sorted among themselves and merged behind the old ones, equal
// times keeping their entry order.
void RestoreOrder(std::vector<TrendPoint>& points, size_t mid) {
  // The boundary comes in as an index because appending may have reallocated the vector, which
  // would invalidate an iterator taken earlier.
  const auto middle = points.begin() + static_cast<std::ptrdiff_t>(mid);
  if (!std::is_sorted(middle, points.end(), EarlierTime)) {
    std::stable_sort(middle, points.end(), EarlierTime);
  }
  // Merging is needed only if the first new point is earlier than the last old one: old times 10,
  // 20 and new 15, 30 become 10, 15, 20, 30. The first two tests keep std::prev and the
  // dereference inside the vector.
  if (mid > 0 && middle != points.end() && middle->time < std::prev(middle)->time) {
    std::inplace_merge(points.begin(), middle, points.end(), EarlierTime);
  }
}

}  // namespace

double TrendColdJunctionEmf(const TrendSource& source, std::int64_t h) {
  return source.session.Readings().ColdJunctionEmf(source.store.SensorBytes.Get(kAd590Sensor, h));
}

double TrendSensorValue(const TrendSource& source, int sensor, std::int64_t h) {
  if (source.stored) return source.stored->Value(sensor, h);
  const SensorByteTable& bytes = source.store.SensorBytes;
  return source.session.Readings().Value(sensor, bytes.Get(sensor, h), bytes.Get(kAd590Sensor, h),
                                         true);
}

std::int64_t TrendEntryCount(const TrendSource& source) {
  return std::clamp<std::int64_t>(source.store.Counts.HousekeepingCount, 0,
                                  source.store.HousekeepingList.Count());
}

bool TrendSeriesSet::Add(const TrendSource& source, int sensor, std::optional<int> colour) {
  const SensorTable& sensors = source.session.Sensors();
  if (!sensors.Valid(sensor) || Contains(sensor)) return false;
  SensorTrend trend;
  trend.sensor = sensor;
  trend.label = sensors[sensor].Label;
  trend.units = SensorUnits(sensor);
  trend.colour = colour ? *colour : FreeColour();
  series_.push_back(std::move(trend));
  std::vector<SensorTrend*> targets{&series_.back()};
  targets.front()->points.reserve(static_cast<size_t>(converted_));
  ConvertRange(source, 1, converted_, targets);
  return true;
}

bool TrendSeriesSet::Remove(int sensor) {
  const auto it = std::find_if(series_.begin(), series_.end(),
                               [sensor](const SensorTrend& t) { return t.sensor == sensor; });
  if (it == series_.end()) return false;
  series_.erase(it);
  return true;
}

bool TrendSeriesSet::Contains(int sensor) const { return Find(sensor) != nullptr; }

const SensorTrend* TrendSeriesSet::Find(int sensor) const {
  for (const SensorTrend& t : series_) {
    if (t.sensor == sensor) return &t;
  }
  return nullptr;
}

void TrendSeriesSet::Clear() {
  series_.clear();
  converted_ = 0;
  leftOut_ = 0;
  extent_.reset();
  generation_ = 0;
}

std::int64_t TrendSeriesSet::Extend(const TrendSource& source) {
  if (Stale(source)) {
    Rebuild(source);
    return converted_;
  }
  generation_ = source.session.Generation();
  const std::int64_t from = converted_ + 1;
  const std::int64_t to = TrendEntryCount(source);
  if (to < from) return 0;

  for (std::int64_t h = from; h <= to; ++h) {
    const PacketEntry& e = source.store.HousekeepingList[h];
    if (!CarriesSensorReadings(e)) {
      ++leftOut_;
      continue;
    }
    const double t = e.LanderTime;
    if (!extent_) {
      extent_ = Extent{t, t};
    } else {
      extent_->min = std::min(extent_->min, t);
      extent_->max = std::max(extent_->max, t);
    }
  }
  std::vector<SensorTrend*> targets;
  for (SensorTrend& t : series_) targets.push_back(&t);
  ConvertRange(source, from, to, targets);
  converted_ = to;
  return to - from + 1;
}

bool TrendSeriesSet::Stale(const TrendSource& source) const {
  return converted_ > 0 && source.session.Generation() != generation_;
}

void TrendSeriesSet::Rebuild(const TrendSource& source) {
  const SensorTable& sensors = source.session.Sensors();
  for (SensorTrend& t : series_) {
    t.points.clear();
    t.points.shrink_to_fit();
    if (sensors.Valid(t.sensor)) t.label = sensors[t.sensor].Label;
  }
  // Sensors the new table does not hold are dropped.
  std::erase_if(series_, [&sensors](const SensorTrend& t) { return !sensors.Valid(t.sensor); });
  converted_ = 0;
  leftOut_ = 0;
  extent_.reset();
  generation_ = source.session.Generation();
  Extend(source);
}

void TrendSeriesSet::ConvertRange(const TrendSource& source, std::int64_t from, std::int64_t to,
                                  std::vector<SensorTrend*>& targets) {
  if (targets.empty() || to < from) return;
  std::vector<size_t> mids;
  for (SensorTrend* t : targets) {
    mids.push_back(t->points.size());
    t->points.reserve(t->points.size() + static_cast<size_t>(to - from + 1));
  }
  for (std::int64_t h = from; h <= to; ++h) {
    const PacketEntry& e = source.store.HousekeepingList[h];
    if (!CarriesSensorReadings(e)) continue;
    const double time = e.LanderTime;
    for (SensorTrend* t : targets) {
      const double value = TrendSensorValue(source, t->sensor, h);
      if (!std::isnan(value)) t->points.push_back({time, value});
    }
  }
  for (size_t i = 0; i < targets.size(); ++i) RestoreOrder(targets[i]->points, mids[i]);
}

// Gives the lowest index not in use: with 0, 1 and 3 taken it returns 2, so the colour of a
// removed series is used again. The loop ends because n series can occupy at most n indexes.
int TrendSeriesSet::FreeColour() const {
  for (int c = 0;; ++c) {
    const bool used = std::any_of(series_.begin(), series_.end(),
                                  [c](const SensorTrend& t) { return t.colour == c; });
    if (!used) return c;
  }
}

const TrendPoint* TrendPointAtOrBefore(const SensorTrend& trend, double time) {
  // Finds the first point later than the time and steps back one. For times 10, 20, 20, 30 and
  // time 20 that is the second 20, so the later entry wins; for time 5 nothing precedes and the
  // result is nullptr.
  const auto after = std::upper_bound(trend.points.begin(), trend.points.end(), time,
                                      [](double t, const TrendPoint& p) { return t < p.time; });
  return after == trend.points.begin() ? nullptr : &*(after - 1);
}

std::string TrendReadout(const std::vector<SensorTrend>& series, double time,
                         LanderTimeFormat format, const TrendReadoutOverlay& overlay) {
  if (series.empty()) return {};
  const auto whole = static_cast<std::int64_t>(std::floor(time));
  std::string text = FormatLanderTime(whole, format);
  if (format == LanderTimeFormat::Seconds || whole < 0) text += " s";
  const auto values = [&text](const std::vector<SensorTrend>& set, double t) {
    for (const SensorTrend& trend : set) {
      text += "   " + trend.label + " ";
      const TrendPoint* p = TrendPointAtOrBefore(trend, t);
      text += p ? FormatFixed(p->value, 2) + (trend.units.empty() ? "" : " " + trend.units) : "-";
    }
  };
  values(series, time);
  if (overlay.series && !overlay.series->empty()) {
    text += "   Overlay:";
    values(*overlay.series, time - overlay.offset);
  }
  return text;
}

}  // namespace taviron
