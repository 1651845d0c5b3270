// The graph view's steps and the rules that disable its buttons.
#include "core/spectra/spectrum_viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

namespace taviron {
namespace {

using B = ViewButton;

// The four values that make up a view's state. In the tables below last is first + 1024 / zoom,
// for example 32 + 256 = 288 at zoom 4; a new row has to keep to that for the expected views to be
// reachable.
struct View {
  double zoom, yScale;
  int first;
  double last;
};

// Sets the state directly, so a case can begin in the middle of the range or off the scale steps
// without pressing its way there.
SpectrumView Make(const View& v) {
  SpectrumView s;
  s.Set(v.zoom, v.yScale, static_cast<std::int16_t>(v.first), v.last);
  return s;
}

// Zoom and bins are compared exactly, since they are halved, doubled or moved by whole numbers.
// The scale may differ by a few units in the last place.
void ExpectView(const SpectrumView& s, const View& v, const std::string& what) {
  EXPECT_EQ(s.ZoomFactor(), v.zoom) << what;
  EXPECT_DOUBLE_EQ(s.YScale(), v.yScale) << what;
  EXPECT_EQ(s.FirstBin(), v.first) << what;
  EXPECT_EQ(s.LastBin(), v.last) << what;
}

// The default view shows the whole range of 0 to 1024, so there is nothing to zoom out to and no
// room to move. The vertical maximum reads 1000 times the scale.
TEST(SpectrumViewTest, OpeningViewDisablesZoomOutAndBothMoves) {
  const SpectrumView s;
  ExpectView(s, {1, 1, 0, 1024}, "open");
  EXPECT_FALSE(s.Enabled(B::XRangeUp));
  EXPECT_TRUE(s.Enabled(B::XRangeDown));
  EXPECT_TRUE(s.Enabled(B::YScaleUp));
  EXPECT_TRUE(s.Enabled(B::YScaleDown));
  EXPECT_FALSE(s.Enabled(B::MoveLeft));
  EXPECT_FALSE(s.Enabled(B::MoveRight));
  EXPECT_EQ(s.XRangeText(), "1024");
  EXPECT_EQ(s.YMaximumText(), "1000");
  EXPECT_EQ(s.MinimumText(), "0");
  EXPECT_EQ(s.MaximumText(), "1024");
}

// The presses run in order on one view and just the final state is compared with after.
struct StepCase {
  const char* name;
  View before;
  std::vector<B> presses;
  View after;
};

class StepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepTest, FollowsTheSteps) {
  const StepCase& c = GetParam();
  SpectrumView s = Make(c.before);
  // Press answers whether the button was enabled, not whether the view changed: in
  // ScaleOffTheStepsStays it returns true although the scale remains 5.
  for (B b : c.presses) EXPECT_TRUE(s.Press(b)) << c.name;
  ExpectView(s, c.after, c.name);
}

// A move shifts by an eighth of the visible range: 256 / 8 = 32 bins at zoom 4, 4 bins at zoom 32.
// Zooming keeps the first bin unless the wider range would pass 1024; from 768 at zoom 4 the new
// width is 512, so the first bin falls back to 512. Moves are clamped likewise: 500 + 64 at zoom 2
// stops at 512.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepTest,
    ::testing::Values(
        StepCase{"ZoomInOnce", {1, 1, 0, 1024}, {B::XRangeDown}, {2, 1, 0, 512}},
        StepCase{"ZoomInTwice", {1, 1, 0, 1024}, {B::XRangeDown, B::XRangeDown}, {4, 1, 0, 256}},
        StepCase{"ZoomInTwiceMoveRight",
                 {1, 1, 0, 1024},
                 {B::XRangeDown, B::XRangeDown, B::MoveRight},
                 {4, 1, 32, 288}},
        // Zooming out at the right end is clamped to bin 1024.
        StepCase{"ZoomOutClampedAtEnd", {4, 1, 768, 1024}, {B::XRangeUp}, {2, 1, 512, 1024}},
        StepCase{"ZoomOutKeepsFirstBin", {4, 1, 32, 288}, {B::XRangeUp}, {2, 1, 32, 544}},
        StepCase{"ZoomOutToWhole", {2, 1, 0, 512}, {B::XRangeUp}, {1, 1, 0, 1024}},
        StepCase{"ZoomInKeepsFirstBin", {2, 1, 300, 812}, {B::XRangeDown}, {4, 1, 300, 556}},
        StepCase{"MoveLeftByAnEighth", {4, 1, 64, 320}, {B::MoveLeft}, {4, 1, 32, 288}},
        StepCase{"MoveLeftClampedAtZero", {8, 1, 10, 138}, {B::MoveLeft}, {8, 1, 0, 128}},
        StepCase{"MoveRightClampedAtEnd", {2, 1, 500, 1012}, {B::MoveRight}, {2, 1, 512, 1024}},
        StepCase{
            "NarrowestRangeMoves", {32, 1, 0, 32}, {B::MoveRight, B::MoveRight}, {32, 1, 8, 40}},
        StepCase{"ZoomInToLimit",
                 {1, 1, 0, 1024},
                 {B::XRangeDown, B::XRangeDown, B::XRangeDown, B::XRangeDown, B::XRangeDown},
                 {32, 1, 0, 32}},
        StepCase{
            "ScaleUpFrom002", {1, 0.02, 0, 1024}, {B::YScaleUp, B::YScaleUp}, {1, 0.1, 0, 1024}},
        StepCase{"ScaleDownFrom01",
                 {1, 0.1, 0, 1024},
                 {B::YScaleDown, B::YScaleDown},
                 {1, 0.02, 0, 1024}},
        StepCase{"ScaleUpToLimit",
                 {1, 1, 0, 1024},
                 {B::YScaleUp, B::YScaleUp, B::YScaleUp, B::YScaleUp, B::YScaleUp, B::YScaleUp},
                 {1, 100, 0, 1024}},
        StepCase{"ScaleDownToLimit",
                 {1, 1, 0, 1024},
                 {B::YScaleDown, B::YScaleDown, B::YScaleDown, B::YScaleDown, B::YScaleDown,
                  B::YScaleDown},
                 {1, 0.01, 0, 1024}},
        // A value off the steps that lies in no doubling range stays.
        StepCase{"ScaleOffTheStepsStays", {1, 5, 0, 1024}, {B::YScaleUp}, {1, 5, 0, 1024}},
        StepCase{"ScaleOffTheStepsHalves", {1, 5, 0, 1024}, {B::YScaleDown}, {1, 2.5, 0, 1024}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return info.param.name; });

// Walks the whole scale up and down again. Within a decade the steps are 1, 2 and 4, and the step
// after 4 goes to 10 instead of 8.
TEST(SpectrumViewTest, ScaleStepsRunFrom001To100) {
  const std::vector<double> steps = {0.01, 0.02, 0.04, 0.1, 0.2, 0.4, 1, 2, 4, 10, 20, 40, 100};
  SpectrumView s = Make({1, 0.01, 0, 1024});
  EXPECT_FALSE(s.Enabled(B::YScaleDown));
  for (size_t i = 1; i < steps.size(); ++i) {
    ASSERT_TRUE(s.Press(B::YScaleUp));
    // Exact equality means the steps may not gather rounding errors on the way; each must land on
    // the same double as the literal.
    EXPECT_EQ(s.YScale(), steps[i]);
  }
  EXPECT_FALSE(s.Enabled(B::YScaleUp));
  EXPECT_FALSE(s.Press(B::YScaleUp));
  EXPECT_EQ(s.YScale(), 100);
  EXPECT_EQ(s.YMaximumText(), "100000");
  // The decrement happens in the test, so the body first sees the step below 100 and still runs
  // for index 0 without the unsigned counter wrapping.
  for (size_t i = steps.size() - 1; i-- > 0;) {
    ASSERT_TRUE(s.Press(B::YScaleDown));
    EXPECT_EQ(s.YScale(), steps[i]);
    // Rounded, not truncated, because 1000 times a decimal scale need not be a whole number in
    // binary. A scale of 0.02 reads "20".
    EXPECT_EQ(s.YMaximumText(), std::to_string(static_cast<int>(std::lround(1000 * steps[i]))));
  }
  EXPECT_FALSE(s.Enabled(B::YScaleDown));
}

// The rows come in pairs on either side of a limit. A single free bin is enough to enable a move:
// at zoom 4, first bin 767 still allows MoveRight and 768 doesn't, though a full move is 32 bins.
TEST(SpectrumViewTest, ButtonsDisableAtTheirLimits) {
  struct Case {
    View view;
    B button;
    bool enabled;
  } cases[] = {
      {{1, 1, 0, 1024}, B::XRangeUp, false},     {{2, 1, 0, 512}, B::XRangeUp, true},
      {{16, 1, 0, 64}, B::XRangeDown, true},     {{32, 1, 0, 32}, B::XRangeDown, false},
      {{1, 40, 0, 1024}, B::YScaleUp, true},     {{1, 100, 0, 1024}, B::YScaleUp, false},
      {{1, 0.02, 0, 1024}, B::YScaleDown, true}, {{1, 0.01, 0, 1024}, B::YScaleDown, false},
      {{4, 1, 0, 256}, B::MoveLeft, false},      {{32, 1, 1, 33}, B::MoveLeft, true},
      {{4, 1, 768, 1024}, B::MoveRight, false},  {{4, 1, 767, 1023}, B::MoveRight, true},
  };
  for (const Case& c : cases) {
    SpectrumView s = Make(c.view);
    EXPECT_EQ(s.Enabled(c.button), c.enabled)
        << static_cast<int>(c.button) << " at zoom " << c.view.zoom;
    // A disabled button changes nothing.
    if (!c.enabled) {
      EXPECT_FALSE(s.Press(c.button));
      ExpectView(s, c.view, "disabled press");
    }
  }
}

// A random walk from the opening view, looking for a sequence of presses that leaves the permitted
// zooms, scales or bins.
TEST(SpectrumViewTest, AnyEnabledPressKeepsTheViewInsideItsLimits) {
  const std::set<double> zooms = {1, 2, 4, 8, 16, 32};
  const std::set<double> scales = {0.01, 0.02, 0.04, 0.1, 0.2, 0.4, 1, 2, 4, 10, 20, 40, 100};
  // The fixed seed repeats the same presses in each run, so a reported step number can be
  // reproduced.
  std::mt19937 rng(7);
  SpectrumView s;
  for (int step = 0; step < 5000; ++step) {
    // Relies on the buttons being numbered from 0 to kViewButtonCount - 1 without gaps.
    const B b = static_cast<B>(rng() % kViewButtonCount);
    // The result is ignored on purpose: the walk often hits a disabled button, which must leave
    // the view as it was.
    s.Press(b);
    ASSERT_TRUE(zooms.count(s.ZoomFactor())) << step;
    ASSERT_TRUE(scales.count(s.YScale())) << step;
    ASSERT_GE(s.FirstBin(), 0) << step;
    ASSERT_LE(s.LastBin(), 1024) << step;
    // The width depends on the zoom alone, so clamping at either end has to shift the range and
    // never shorten it.
    ASSERT_EQ(s.LastBin() - s.FirstBin(), 1024 / s.ZoomFactor()) << step;
  }
}

// Halves go to the even neighbour: 0.5 to 0 and 2.5 to 2, where std::round would give 1 and 3. For
// -0.5 a result of negative zero passes too, as it compares equal to 0.
TEST(SpectrumViewTest, RoundsHalvesToEven) {
  struct Case {
    double x, r;
  } cases[] = {{0.5, 0},   {1.5, 2}, {2.5, 2}, {3.5, 4},   {-0.5, 0},
               {-1.5, -2}, {2.4, 2}, {2.6, 3}, {-2.6, -3}, {7, 7}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.r) << c.x;
}

}  // namespace
}  // namespace taviron
