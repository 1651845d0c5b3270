// The view of the sensor trend: zoom about an anchor, pan inside the data,
// the value axis, and following the end of growing data.
#include <gtest/gtest.h>

#include "core/viewers/trend_viewport.h"

namespace taviron {
namespace {

TrendViewport View(double tmin, double tmax) {
  TrendViewport v;
  v.SetExtent(tmin, tmax);
  return v;
}

TEST(TrendViewportTest, TheFirstExtentShowsTheWholeFileWithFittedValues) {
  const TrendViewport v = View(36000, 41247);
  EXPECT_EQ(v.T0(), 36000);
  EXPECT_EQ(v.T1(), 41247);
  EXPECT_TRUE(v.AutoValues());
  EXPECT_TRUE(v.ShowsAll());
  EXPECT_TRUE(v.ShowsEnd());
}

// An extent of zero width is widened by half of kMinTimeSpan on each side, so the view never has a
// zero time span to divide by.
TEST(TrendViewportTest, ASingleTimeGetsTheNarrowestSpanAroundIt) {
  const TrendViewport v = View(500, 500);
  EXPECT_EQ(v.T0(), 500 - TrendViewport::kMinTimeSpan / 2);
  EXPECT_EQ(v.T1(), 500 + TrendViewport::kMinTimeSpan / 2);
}

TEST(TrendViewportTest, ZoomKeepsTheAnchorInPlace) {
  TrendViewport v = View(0, 1000);
  // The anchor keeps its relative place in the view. 250 lies a quarter of the way in, so the new
  // span of 1000 / 4 = 250 starts at 250 - 62.5 = 187.5. For the next zoom 300 lies at 0.45, and
  // the span of 500 starts at 300 - 225 = 75.
  v.ZoomTime(250, 4);
  EXPECT_DOUBLE_EQ(v.T0(), 187.5);
  EXPECT_DOUBLE_EQ(v.T1(), 437.5);
  v.ZoomTime(300, 0.5);
  EXPECT_DOUBLE_EQ(v.T0(), 75);
  EXPECT_DOUBLE_EQ(v.T1(), 575);
  EXPECT_FALSE(v.ShowsEnd());
}

TEST(TrendViewportTest, ZoomStopsAtTheNarrowestSpanAndAtTheWholeFile) {
  TrendViewport v = View(0, 1000);
  v.ZoomTime(500, 1e9);
  EXPECT_DOUBLE_EQ(v.TimeSpan(), TrendViewport::kMinTimeSpan);
  EXPECT_DOUBLE_EQ(v.T0(), 499.5);
  v.ZoomTime(10, 1e-9);
  EXPECT_EQ(v.T0(), 0);
  EXPECT_EQ(v.T1(), 1000);
  // Zooming out near an edge slides the view back into the data.
  v.ZoomTime(990, 10);
  v.ZoomTime(990, 0.25);
  EXPECT_LE(v.T1(), 1000);
  EXPECT_DOUBLE_EQ(v.TimeSpan(), 400);
}

TEST(TrendViewportTest, PanStaysInsideTheData) {
  TrendViewport v = View(0, 1000);
  v.ZoomTime(0, 10);  // 0..100
  v.PanTime(-50);
  EXPECT_EQ(v.T0(), 0);
  v.PanTime(450);
  EXPECT_DOUBLE_EQ(v.T0(), 450);
  // A pan past the end is cut short without narrowing the view: the span of 100 stays, so the
  // start is 1000 - 100 = 900.
  v.PanTime(1e6);
  EXPECT_EQ(v.T1(), 1000);
  EXPECT_DOUBLE_EQ(v.T0(), 900);
  EXPECT_TRUE(v.ShowsEnd());
  v.ShowAll();
  EXPECT_TRUE(v.ShowsAll());
}

struct GrowthCase {
  const char* name;
  double zoomAnchor, zoomFactor;  // factor 1: the whole file
  double newMax;
  double t0, t1;  // after the data grew
};

TEST(TrendViewportTest, NewDataIsFollowedWhenTheViewShowedTheEnd) {
  // Zooming by 4 about 1000 gives 750..1000, which touches the end and so moves to 1250..1500. The
  // views 0..250 and 375..625 don't touch it and stay put.
  const GrowthCase cases[] = {
      {"whole file keeps the whole file", 0, 1, 1500, 0, 1500},
      {"end moves on with the same span", 1000, 4, 1500, 1250, 1500},
      {"the start stays", 0, 4, 1500, 0, 250},
      {"the middle stays", 500, 4, 1500, 375, 625},
  };
  for (const GrowthCase& c : cases) {
    SCOPED_TRACE(c.name);
    TrendViewport v = View(0, 1000);
    v.ZoomTime(c.zoomAnchor, c.zoomFactor);
    v.Extend(0, c.newMax);
    EXPECT_DOUBLE_EQ(v.T0(), c.t0);
    EXPECT_DOUBLE_EQ(v.T1(), c.t1);
  }
}

TEST(TrendViewportTest, ValuesBecomeTheUsersOwnWhenZoomedOrPanned) {
  TrendViewport v = View(0, 10);
  v.SetValues(0, 100);
  EXPECT_FALSE(v.AutoValues());
  // 75 lies three quarters up 0..100, so the halved range of 50 starts at 75 - 37.5 = 37.5.
  v.ZoomValues(75, 2);
  EXPECT_DOUBLE_EQ(v.V0(), 37.5);
  EXPECT_DOUBLE_EQ(v.V1(), 87.5);
  v.PanValues(-37.5);
  EXPECT_DOUBLE_EQ(v.V0(), 0);
  v.SetValues(5, 5);  // never an empty range
  EXPECT_GT(v.V1(), v.V0());
  // ShowAll also gives up the user's value range, not just the time zoom.
  v.ShowAll();
  EXPECT_TRUE(v.AutoValues());
}

TEST(TrendViewportTest, DataArrivingForAnEmptyViewIsShownWhole) {
  TrendViewport v;
  EXPECT_FALSE(v.HasData());
  EXPECT_FALSE(v.ShowsEnd());
  // With no extent set before, Extend acts as the first SetExtent would.
  v.Extend(10, 20);
  EXPECT_EQ(v.T0(), 10);
  EXPECT_EQ(v.T1(), 20);
}

}  // namespace
}  // namespace taviron
