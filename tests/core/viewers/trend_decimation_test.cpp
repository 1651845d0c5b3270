// Min/max decimation of the sensor trend: every reading lands in its pixel
// column, a lone spike survives every zoom, and the points beside the range
// are kept so the trace reaches the edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/viewers/trend_decimation.h"

namespace taviron {
namespace {

// Readings at t = 0..n-1, flat at 20 with a little ripple, and one spike.
std::vector<TrendPoint> FlatWithSpike(int n, int spikeAt, double spike) {
  // The ripple runs through 20.0, 20.1 and 20.2. The spike replaces a reading instead of adding
  // one, so spikeAt is both its index and its time and must lie in 0..n-1.
  std::vector<TrendPoint> points;
  points.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) points.push_back({double(i), 20.0 + (i % 3) * 0.1});
  points[static_cast<size_t>(spikeAt)].value = spike;
  return points;
}

int ExpectedColumn(double t, double t0, double t1, int width) {
  // For t = 5 in 4.5..5.5 at width 4 this is 0.5 x 4 = column 2. A reading exactly at t1 comes out
  // as width and is clamped to the last column. The tests compare columns exactly, so regrouping
  // this arithmetic could move a reading that falls on a column border. t1 must be greater than
  // t0.
  const int c = static_cast<int>(std::floor((t - t0) * (width / (t1 - t0))));
  return std::clamp(c, 0, width - 1);
}

TEST(TrendDecimationTest, AnIsolatedSpikeSurvivesEveryZoom) {
  constexpr int kPoints = 200001;
  constexpr double kSpikeTime = 123457;
  const std::vector<TrendPoint> points = FlatWithSpike(kPoints, 123457, 950.0);
  // The spans go from 200000 s, the length of the whole data, down to 0.25 s, where the spike is
  // the only reading in range. With the wide spans some placements also push the range past the
  // ends of the data.
  const double spans[] = {200000, 65536, 10000, 997, 100, 10, 3, 1, 0.25};
  const int widths[] = {1, 2, 7, 640, 1500, 4000};
  // Where the spike sits in the range: left edge, inside, right edge.
  const double placements[] = {0.0, 0.001, 0.37, 0.5, 0.999, 1.0};
  for (double span : spans) {
    for (int width : widths) {
      for (double at : placements) {
        const double t0 = kSpikeTime - at * span;
        const double t1 = t0 + span;
        SCOPED_TRACE(testing::Message() << "span " << span << " width " << width << " at " << at);
        const DecimatedTrend d = DecimateTrend(points, t0, t1, width);
        ASSERT_FALSE(d.columns.empty());
        int withSpike = 0;
        for (const TrendColumn& c : d.columns) {
          EXPECT_GE(c.column, 0);
          EXPECT_LT(c.column, width);
          // Exact comparison works because the maximum is a reading passed through unchanged, not
          // a computed value.
          if (c.max == 950.0) {
            ++withSpike;
            EXPECT_EQ(c.column, ExpectedColumn(kSpikeTime, t0, t1, width));
          } else {
            // Without the spike a column cannot exceed the ripple's top of 20.2, so 21.0 leaves
            // room without letting a blended spike pass.
            EXPECT_LT(c.max, 21.0);
          }
          EXPECT_GE(c.min, 20.0);
        }
        // The spike is a single reading, so it must show up in one column: none would mean it was
        // lost, two that it was counted on both sides of a border.
        EXPECT_EQ(withSpike, 1);
        EXPECT_LE(static_cast<int>(d.columns.size()), width);
      }
    }
  }
}

TEST(TrendDecimationTest, ANegativeSpikeSetsItsColumnsMinimum) {
  std::vector<TrendPoint> points = FlatWithSpike(100000, 4321, -280.0);
  for (int width : {1, 13, 1500}) {
    const DecimatedTrend d = DecimateTrend(points, 0, 99999, width);
    // The start value lies above every reading, so an empty result fails the check instead of
    // passing unnoticed.
    double lowest = 1e9;
    for (const TrendColumn& c : d.columns) lowest = std::min(lowest, c.min);
    EXPECT_EQ(lowest, -280.0) << width;
  }
}

TEST(TrendDecimationTest, ASpikeJustOutsideTheRangeIsTheNeighbourThatTheTraceRunsTo) {
  const std::vector<TrendPoint> points = FlatWithSpike(1000, 500, 950.0);
  // The range ends half a second before the spike at 500 and starts half a second after 400, so
  // both neighbours lie outside it and neither may enter a column.
  const DecimatedTrend right = DecimateTrend(points, 400.5, 499.5, 100);
  // The assertion must come before the dereference below, since an empty optional has no value to
  // read.
  ASSERT_TRUE(right.after.has_value());
  EXPECT_EQ(*right.after, (TrendPoint{500, 950.0}));
  EXPECT_EQ(right.before->time, 400);
  const DecimatedTrend left = DecimateTrend(points, 500.5, 600, 100);
  ASSERT_TRUE(left.before.has_value());
  EXPECT_EQ(*left.before, (TrendPoint{500, 950.0}));
}

// The cases fill this struct by position, so the order of the fields matters. Each TrendColumn in
// them reads column, min, max, first, last, count: {2, -2, 7, 1, -2, 3} holds the readings 1, 7,
// -2 in that order.
struct EdgeCase {
  const char* name;
  std::vector<TrendPoint> points;
  double t0, t1;
  int width;
  std::vector<TrendColumn> columns;
  std::optional<TrendPoint> before, after;
  // This may exceed the sum of the column counts: the case with a NaN has 3 readings in range but
  // only 2 counted in its column.
  std::int64_t inRange;
};

TEST(TrendDecimationTest, EdgeCases) {
  // At 600 columns over 2 s, time 1 lands in 300 and time 2 in 600, clamped to 599. With t0 equal
  // to t1 there is no scale to divide by, so readings at that time go to column 0. A width below
  // one or a reversed range yields nothing at all, not even neighbours.
  const std::vector<EdgeCase> cases = {
      {"no points", {}, 0, 10, 10, {}, std::nullopt, std::nullopt, 0},
      {"range between two points",
       {{1, 5}, {2, 6}},
       1.2,
       1.8,
       10,
       {},
       TrendPoint{1, 5},
       TrendPoint{2, 6},
       0},
      {"range before every point",
       {{10, 1}, {11, 2}},
       0,
       5,
       10,
       {},
       std::nullopt,
       TrendPoint{10, 1},
       0},
      {"range after every point",
       {{10, 1}, {11, 2}},
       20,
       30,
       10,
       {},
       TrendPoint{11, 2},
       std::nullopt,
       0},
      {"single point", {{5, 3}}, 0, 10, 10, {{5, 3, 3, 3, 3, 1}}, std::nullopt, std::nullopt, 1},
      {"equal times share a column in entry order",
       {{4, 0}, {5, 1}, {5, 7}, {5, -2}, {6, 0}},
       4.5,
       5.5,
       4,
       {{2, -2, 7, 1, -2, 3}},
       TrendPoint{4, 0},
       TrendPoint{6, 0},
       3},
      {"edges belong to the range, t1 in the last column",
       {{0, 1}, {10, 2}},
       0,
       10,
       5,
       {{0, 1, 1, 1, 1, 1}, {4, 2, 2, 2, 2, 1}},
       std::nullopt,
       std::nullopt,
       2},
      {"empty span holds the points at t0 in column 0",
       {{3, 1}, {3, 9}, {4, 0}},
       3,
       3,
       50,
       {{0, 1, 9, 1, 9, 2}},
       std::nullopt,
       TrendPoint{4, 0},
       2},
      {"width below one", {{1, 1}}, 0, 2, 0, {}, std::nullopt, std::nullopt, 0},
      {"reversed range", {{1, 1}}, 2, 0, 10, {}, std::nullopt, std::nullopt, 0},
      {"values that are not finite are left out",
       {{1, std::numeric_limits<double>::quiet_NaN()}, {1.5, 4}, {2, 8}},
       0,
       3,
       1,
       {{0, 4, 8, 4, 8, 2}},
       std::nullopt,
       std::nullopt,
       3},
      {"one column per point when zoomed in",
       {{0, 1}, {1, 2}, {2, 3}},
       0,
       2,
       600,
       {{0, 1, 1, 1, 1, 1}, {300, 2, 2, 2, 2, 1}, {599, 3, 3, 3, 3, 1}},
       std::nullopt,
       std::nullopt,
       3},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const DecimatedTrend d = DecimateTrend(c.points, c.t0, c.t1, c.width);
    EXPECT_EQ(d.columns, c.columns);
    EXPECT_EQ(d.before, c.before);
    EXPECT_EQ(d.after, c.after);
    EXPECT_EQ(d.pointsInRange, c.inRange);
  }
}

// Reference: every point looked at, no binary search.
DecimatedTrend Reference(const std::vector<TrendPoint>& points, double t0, double t1, int width) {
  // Needs points in time order and t1 greater than t0, and it does not filter values that are not
  // finite, so it can stand as reference only for data like that of the random test.
  DecimatedTrend d;
  for (const TrendPoint& p : points) {
    if (p.time < t0) {
      // Overwritten on each earlier point, which leaves the last one before t0; the point after
      // the range is instead set once and kept.
      d.before = p;
      continue;
    }
    if (p.time > t1) {
      if (!d.after) d.after = p;
      continue;
    }
    ++d.pointsInRange;
    const int c = ExpectedColumn(p.time, t0, t1, width);
    // Looking at the last column is enough, because rising times never lead back to an earlier
    // column.
    if (d.columns.empty() || d.columns.back().column != c) {
      d.columns.push_back({c, p.value, p.value, p.value, p.value, 1});
    } else {
      // The first value stays as it was set when the column was opened; only min, max, last and
      // count move on.
      TrendColumn& col = d.columns.back();
      col.min = std::min(col.min, p.value);
      col.max = std::max(col.max, p.value);
      col.last = p.value;
      ++col.count;
    }
  }
  return d;
}

TEST(TrendDecimationTest, MatchesAPlainScanOnRandomData) {
  // The fixed seed makes a failing round repeatable with the same standard library.
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> value(-300, 2000);
  std::uniform_int_distribution<int> gap(0, 3);  // repeated times included
  std::vector<TrendPoint> points;
  double t = 36000;
  for (int i = 0; i < 20000; ++i) {
    t += gap(rng);
    points.push_back({t, value(rng)});
  }
  // Starts reach 1000 s before the first reading's neighbourhood and 1000 s past the last, so some
  // rounds have a missing neighbour or no reading in range.
  std::uniform_real_distribution<double> start(35000, t + 1000);
  std::uniform_real_distribution<double> span(0.5, 40000);
  std::uniform_int_distribution<int> width(1, 2000);
  for (int round = 0; round < 200; ++round) {
    const double t0 = start(rng);
    const double t1 = t0 + span(rng);
    const int w = width(rng);
    SCOPED_TRACE(testing::Message() << t0 << " " << t1 << " " << w);
    // Both results come from the same inputs, and the assertions stop at the first differing
    // round, whose range and width the trace prints.
    const DecimatedTrend got = DecimateTrend(points, t0, t1, w);
    const DecimatedTrend want = Reference(points, t0, t1, w);
    ASSERT_EQ(got.columns, want.columns);
    ASSERT_EQ(got.before, want.before);
    ASSERT_EQ(got.after, want.after);
    ASSERT_EQ(got.pointsInRange, want.pointsInRange);
  }
}

}  // namespace
}  // namespace taviron
