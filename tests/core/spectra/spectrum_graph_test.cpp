// The graph's display list: scale, axes, tick labels and the step outline.
#include "core/spectra/spectrum_graph.h"

#include <gtest/gtest.h>

namespace taviron {
namespace {

// The comparison is exact, with no tolerance. That holds because the coordinates expected in these
// tests are whole numbers.
struct Segment {
  double x1, y1, x2, y2;
  bool operator==(const Segment&) const = default;
};

// Keeps the drawing order and each line's direction, so a test can compare a whole outline or pick
// the first and last segment.
std::vector<Segment> Lines(const DisplayList& g, const Rgb& color) {
  std::vector<Segment> out;
  for (const DisplayItem& i : g.Items()) {
    if (i.type == DisplayItem::Type::Line && i.color == color)
      out.push_back({i.x, i.y, i.x2, i.y2});
  }
  return out;
}

// The pointers lead into the list's own items, so use them only while `g` exists and nothing more
// is drawn into it.
std::vector<const DisplayItem*> TextItems(const DisplayList& g) {
  std::vector<const DisplayItem*> out;
  for (const DisplayItem& i : g.Items()) {
    if (i.type == DisplayItem::Type::Text) out.push_back(&i);
  }
  return out;
}

// Takes a plain int for the first bin and narrows it here, so the cases need no casts.
SpectrumView ViewOf(double zoom, double yScale, int first, double last) {
  SpectrumView v;
  v.Set(zoom, yScale, static_cast<std::int16_t>(first), last);
  return v;
}

TEST(SpectrumGraphTest, AxesInTheGraphScale) {
  const DisplayList g = Draw_Graph_Axis(SpectrumView{});
  ASSERT_TRUE(g.Scale().has_value());
  // Y grows upwards, from -150 at the bottom to 1100 at the top. The plot itself takes 0..1024 by
  // 0..1000, and the rest is the margin for labels and caption.
  EXPECT_EQ(*g.Scale(), (UserScale{-100, 1100, 1100, -150}));
  const std::vector<Segment> black = Lines(g, kBlack);
  // Guards the two reads below; the axis lines are expected first, before any tick.
  ASSERT_GE(black.size(), 2u);
  EXPECT_EQ(black[0], (Segment{0, 0, 0, 1000}));
  EXPECT_EQ(black[1], (Segment{0, 0, 1024, 0}));
  // Nine X ticks and ten Y ticks.
  EXPECT_EQ(black.size(), 2u + 9u + 10u);
  // X ticks stand every 128 units from 0 to 1024 and are 10 high. The Y ticks below start at 100,
  // not 0, which is why there are ten of them over a range of 1000.
  for (int k = 0; k <= 8; ++k) {
    EXPECT_NE(std::find(black.begin(), black.end(), Segment{k * 128.0, 0, k * 128.0, 10}),
              black.end());
  }
  for (int k = 1; k <= 10; ++k) {
    EXPECT_NE(std::find(black.begin(), black.end(), Segment{0, 100.0 * k, 5, 100.0 * k}),
              black.end());
  }
  EXPECT_TRUE(Lines(g, kRed).empty());

  const DisplayItem* caption = g.FindText("Bin number");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->x, 400);
  EXPECT_EQ(caption->y, -50);
  EXPECT_EQ(caption->fontSize, 10);
  for (const DisplayItem* t : TextItems(g)) EXPECT_EQ(t->color, kBlue) << t->text;
}

// `x` must hold nine labels and `y` ten: the test reads them by index without checking their
// sizes.
struct LabelCase {
  const char* name;
  double zoom, yScale;
  int first;
  double last;
  std::vector<std::string> x, y;
};

class AxisLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(AxisLabelTest, LabelsFollowTheView) {
  const LabelCase& c = GetParam();
  const DisplayList g = Draw_Graph_Axis(ViewOf(c.zoom, c.yScale, c.first, c.last));
  const std::vector<const DisplayItem*> texts = TextItems(g);
  // Texts come in a fixed order: nine X labels at 0..8, the caption at 9, then ten Y labels from
  // 10. That is why the second loop, starting at k = 1, reads index 9 + k.
  ASSERT_EQ(texts.size(), 9u + 1u + 10u);
  for (int k = 0; k <= 8; ++k) {
    const DisplayItem& t = *texts[static_cast<size_t>(k)];
    // A label is first + k * 128 / zoom, while its position stays at k * 128. In ZoomFourMoved, k
    // = 3 gives 32 + 3 * 32 = 128, drawn at x = 384.
    EXPECT_EQ(t.text, c.x[static_cast<size_t>(k)]) << c.name << " x " << k;
    EXPECT_EQ(t.x, k * 128);
    EXPECT_EQ(t.y, -10);
    EXPECT_EQ(t.anchor, Anchor::Center);
    EXPECT_EQ(t.fontSize, 6);
  }
  for (int k = 1; k <= 10; ++k) {
    const DisplayItem& t = *texts[static_cast<size_t>(9 + k)];
    // A Y label is 100 * k * yScale: with a scale of 0.04 the third is 12. Scales such as 0.04
    // have no exact binary form, yet the text must be the plain whole number.
    EXPECT_EQ(t.text, c.y[static_cast<size_t>(k - 1)]) << c.name << " y " << k;
    EXPECT_EQ(t.x, -5);
    EXPECT_EQ(t.y, 100 * k + 20);
    EXPECT_EQ(t.anchor, Anchor::Right);
    EXPECT_EQ(t.fontSize, 6);
  }
}

// The last bin in each case is first + 1024 / zoom, as in 992 + 1024 / 32 = 1024, so the ninth
// label equals `last`.
INSTANTIATE_TEST_SUITE_P(
    Cases, AxisLabelTest,
    ::testing::Values(
        LabelCase{"Opening",
                  1,
                  1,
                  0,
                  1024,
                  {"0", "128", "256", "384", "512", "640", "768", "896", "1024"},
                  {"100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"}},
        LabelCase{"ZoomFour",
                  4,
                  1,
                  0,
                  256,
                  {"0", "32", "64", "96", "128", "160", "192", "224", "256"},
                  {"100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"}},
        LabelCase{"ZoomFourMoved",
                  4,
                  1,
                  32,
                  288,
                  {"32", "64", "96", "128", "160", "192", "224", "256", "288"},
                  {"100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"}},
        LabelCase{"ZoomThirtyTwo",
                  32,
                  0.01,
                  992,
                  1024,
                  {"992", "996", "1000", "1004", "1008", "1012", "1016", "1020", "1024"},
                  {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        LabelCase{"ScaleFortyHundredths",
                  1,
                  0.04,
                  0,
                  1024,
                  {"0", "128", "256", "384", "512", "640", "768", "896", "1024"},
                  {"4", "8", "12", "16", "20", "24", "28", "32", "36", "40"}},
        LabelCase{"ScaleHundred",
                  1,
                  100,
                  0,
                  1024,
                  {"0", "128", "256", "384", "512", "640", "768", "896", "1024"},
                  {"10000", "20000", "30000", "40000", "50000", "60000", "70000", "80000", "90000",
                   "100000"}}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return info.param.name; });

// Fills consecutive bins from firstBin and marks them as written. BinsRead is the number of
// counts, not the highest bin: ten counts from bin 500 give 10. The caller must keep firstBin plus
// the number of counts within the arrays.
SpectrumBins BinsOf(std::int64_t firstBin, const std::vector<double>& counts) {
  SpectrumBins b;
  for (size_t j = 0; j < counts.size(); ++j) {
    b.Counts[static_cast<size_t>(firstBin) + j] = counts[j];
    b.Written[static_cast<size_t>(firstBin) + j] = true;
  }
  b.BinsRead = static_cast<std::int64_t>(counts.size());
  return b;
}

TEST(SpectrumGraphTest, StepOutlineClampsTallBins) {
  // The count of 3000 is drawn at 2000, the limit for tall bins. That is twice the height of the Y
  // axis, so the outline still leaves the plot at the top.
  const SpectrumBins bins = BinsOf(0, {100, 300, 3000, 50});
  DisplayList g = Draw_Graph_Axis(SpectrumView{});
  Draw_Spectrum(g, SpectrumView{}, bins);
  // Each bin gives its flat segment and the step to the next bin; the bin
  // after the last one read closes the outline at 0.
  const std::vector<Segment> expected = {
      {0, 100, 1, 100}, {1, 100, 1, 300}, {1, 300, 2, 300}, {2, 300, 2, 2000}, {2, 2000, 3, 2000},
      {3, 2000, 3, 50}, {3, 50, 4, 50},   {4, 50, 4, 0},    {4, 0, 5, 0},      {5, 0, 5, 0}};
  EXPECT_EQ(Lines(g, kRed), expected);
}

TEST(SpectrumGraphTest, StepOutlineFollowsZoomScaleAndFirstBin) {
  const SpectrumBins bins = BinsOf(0, {10, 20, 30, 40, 50});
  // The view starts at bin 2 and spans 1024 / 4 = 256 bins. Each bin is 4 units wide, and a Y
  // scale of 2 draws a count of 30 at height 15.
  const SpectrumView view = ViewOf(4, 2, 2, 258);
  DisplayList g = Draw_Graph_Axis(view);
  Draw_Spectrum(g, view, bins);
  const std::vector<Segment> red = Lines(g, kRed);
  // Bins 2..5 are on show: x = (i - 2) * 4, heights halved.
  const std::vector<Segment> expected = {{0, 15, 4, 15}, {4, 15, 4, 20},  {4, 20, 8, 20},
                                         {8, 20, 8, 25}, {8, 25, 12, 25}, {12, 25, 12, 0},
                                         {12, 0, 16, 0}, {16, 0, 16, 0}};
  EXPECT_EQ(red, expected);
}

TEST(SpectrumGraphTest, DrawsOnlyTheBinsInTheView) {
  // 1025 counts fill bins 0..1024, so where the outline ends depends on the view and not on
  // missing data.
  std::vector<double> counts(1025, 7);
  const SpectrumBins bins = BinsOf(0, counts);
  // `segments` is two per bin drawn. In the view 100..132 both ends count, giving 33 bins, 66
  // segments and a right end of 33 * 32 = 1056, a little beyond the axis. The view 768..1024 stops
  // at bin 1023, so it has 256 bins and ends at 256 * 4 = 1024.
  struct Case {
    SpectrumView view;
    size_t segments;
    double firstX, lastX;
  } cases[] = {
      // The whole range stops at bin 1023: bin 1024 has no right neighbour.
      {ViewOf(1, 1, 0, 1024), 2 * 1024, 0, 1024},
      // A narrow view draws bins FirstBin..LastBin.
      {ViewOf(32, 1, 100, 132), 2 * 33, 0, 33 * 32},
      {ViewOf(4, 1, 768, 1024), 2 * 256, 0, 1024},
  };
  for (const Case& c : cases) {
    // No axes are drawn here: the outline does not need them, and the list holds nothing but the
    // outline.
    DisplayList g;
    Draw_Spectrum(g, c.view, bins);
    const std::vector<Segment> red = Lines(g, kRed);
    // Has to stop the test on a mismatch, because front() and back() below must not be called on
    // an empty vector.
    ASSERT_EQ(red.size(), c.segments) << c.view.ZoomFactor();
    EXPECT_EQ(red.front().x1, c.firstX);
    EXPECT_EQ(red.back().x2, c.lastX);
  }
}

TEST(SpectrumGraphTest, BinsWrittenAboveTheReadCountAreDrawn) {
  // A spectrum whose only sub-packet starts at bin 500: 10 bins read.
  const SpectrumBins bins = BinsOf(500, std::vector<double>(10, 40));
  DisplayList g;
  Draw_Spectrum(g, SpectrumView{}, bins);
  const std::vector<Segment> red = Lines(g, kRed);
  ASSERT_FALSE(red.empty());
  // If drawing went by the read count of 10 it would stop near bin 10 and miss the data. The end
  // comes from the highest written bin, 509, plus the closing bin 510, whose right edge is 511.
  EXPECT_EQ(red.back().x2, 511);  // bins 0..510 drawn, 500..509 at height 40
  EXPECT_NE(std::find(red.begin(), red.end(), Segment{509, 40, 510, 40}), red.end());
}

TEST(SpectrumGraphTest, NoBinsNoOutline) {
  DisplayList g;
  Draw_Spectrum(g, SpectrumView{}, SpectrumBins{});
  // With nothing read there is not even the closing segment at height 0 that follows the last bin
  // of other spectra.
  EXPECT_TRUE(g.Empty());
}

}  // namespace
}  // namespace taviron
