// Windows that fit: a box kept inside the work area, a kept place brought
// back onto a screen, Tile's grid and Cascade's steps.
#include "core/display/window_fit.h"

#include <gtest/gtest.h>

namespace taviron {
namespace {

TEST(WindowFit, BoxesShrinkAndMoveIntoTheArea) {
  const struct {
    Box wanted, area, fitted;
  } cases[] = {
      // The main window's first size on a 1024 x 768 and a 1920 x 1200 work area.
      {{0, 0, 1280, 900}, {0, 0, 1024, 740}, {0, 0, 1024, 740}},
      {{0, 24, 1280, 900}, {0, 24, 1920, 1176}, {0, 24, 1280, 900}},
      // A place kept from a larger screen comes back inside.
      {{3000, 2000, 400, 300}, {0, 0, 1024, 768}, {624, 468, 400, 300}},
      {{-50, -10, 400, 300}, {100, 20, 1024, 768}, {100, 20, 400, 300}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitBox(c.wanted, c.area), c.fitted);
  }
}

TEST(WindowFit, ABoxThatCannotShrinkEnoughStartsAtTheAreasEdge) {
  const Box area{0, 30, 1024, 738};
  const struct {
    Box wanted;
    Extent minimum;
    Box fitted;
  } cases[] = {
      // Shrinks to the area, no further than its minimum.
      {{500, 400, 1500, 900}, {600, 400}, {0, 30, 1024, 738}},
      {{500, 400, 700, 500}, {1200, 300}, {0, 268, 1200, 500}},
      {{-300, -300, 700, 500}, {700, 900}, {0, 30, 700, 900}},
      // A minimum inside the area changes nothing.
      {{100, 100, 300, 200}, {50, 50}, {100, 100, 300, 200}},
  };
  for (const auto& c : cases) EXPECT_EQ(FitBox(c.wanted, area, c.minimum), c.fitted);
}

// Work areas of a 1920 x 1200 primary screen (a panel along its top) and of
// a 1024 x 768 screen to its right.
const std::vector<Box> kBoth = {{0, 32, 1920, 1168}, {1920, 0, 1024, 768}};
const std::vector<Box> kSmallOnly = {{0, 0, 1024, 768}};

TEST(WindowFit, AKeptPlaceComesBackWhollyOnAScreenThatIsThere) {
  const struct {
    const char* what;
    Box kept;
    std::vector<Box> areas;
    Box restored;
  } cases[] = {
      {"kept on the large screen, restored on the small one",
       {200, 150, 1600, 1000},
       kSmallOnly,
       {0, 0, 1024, 768}},
      {"the lower right of the large screen, on the small one",
       {1500, 900, 400, 300},
       kSmallOnly,
       {624, 468, 400, 300}},
      {"on the second monitor, now gone", {2100, 100, 800, 600}, kSmallOnly, {224, 100, 800, 600}},
      {"on the second monitor, still there", {2100, 100, 800, 600}, kBoth, {2100, 100, 800, 600}},
      {"across both: the screen it mostly lies on",
       {1700, 100, 800, 600},
       kBoth,
       {1920, 100, 800, 600}},
      {"far off every screen: the primary one", {-9000, -9000, 640, 480}, kBoth, {0, 32, 640, 480}},
      {"under the panel of the primary screen", {10, 0, 640, 480}, kBoth, {10, 32, 640, 480}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RestoreBox(c.kept, c.areas), c.restored) << c.what;
  }
  EXPECT_EQ(WorkAreaOf({2100, 100, 800, 600}, kBoth), 1);
  EXPECT_EQ(WorkAreaOf({2100, 100, 800, 600}, {}), -1);
  EXPECT_EQ(RestoreBox({5, 6, 7, 8}, {}), (Box{5, 6, 7, 8}));
}

TEST(WindowFit, CascadeKeepsEveryWindowInsideTheArea) {
  for (const Box& area : {Box{0, 0, 1024, 700}, Box{0, 0, 1920, 1130}}) {
    SCOPED_TRACE(area.width);
    const std::vector<Extent> sizes = {{600, 400}, {900, 650}, {1300, 900}, {300, 200},
                                       {700, 500}, {400, 300}, {800, 600},  {500, 450},
                                       {640, 480}, {200, 100}, {1000, 690}, {1920, 1200}};
    // The fourth cannot shrink below 1100 pixels wide.
    const std::vector<Extent> minimums = {{}, {}, {}, {1100, 50}};
    const std::vector<Box> boxes = CascadeBoxes(sizes, area, 25, minimums);
    ASSERT_EQ(boxes.size(), sizes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      const Box& b = boxes[i];
      SCOPED_TRACE(i);
      EXPECT_GE(b.x, area.x);
      EXPECT_GE(b.y, area.y);
      EXPECT_LE(b.y + b.height, area.y + area.height);
      if (i == 3 && area.width < 1100) {
        EXPECT_EQ(b.x, area.x) << "too wide to fit: at the left edge";
        EXPECT_EQ(b.width, 1100);
      } else {
        EXPECT_LE(b.x + b.width, area.x + area.width);
      }
    }
    // The first ones step down and to the right, each shrunk to the room
    // left rather than covering the title bars before it.
    EXPECT_EQ(boxes[0], (Box{0, 0, 600, 400}));
    EXPECT_EQ(boxes[1], (Box{25, 25, 900, std::min(650, area.height - 25)}));
    EXPECT_EQ(boxes[2],
              (Box{50, 50, std::min(1300, area.width - 50), std::min(900, area.height - 50)}));
    for (size_t i = 1; i < boxes.size(); ++i) {
      if (boxes[i].x == area.x) continue;  // the cascade started again
      EXPECT_EQ(boxes[i].x, boxes[i - 1].x + 25) << i;
      EXPECT_EQ(boxes[i].y, boxes[i - 1].y + 25) << i;
    }
  }
  EXPECT_TRUE(CascadeBoxes({}, {0, 0, 100, 100}, 20).empty());
}

TEST(WindowFit, GridCellsFillTheAreaWithoutOverlapping) {
  const Box area{0, 0, 1000, 700};
  for (int n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    const std::vector<Box> cells = GridTiles(n, area);
    ASSERT_EQ(cells.size(), static_cast<size_t>(n));
    for (size_t i = 0; i < cells.size(); ++i) {
      const Box& a = cells[i];
      EXPECT_GE(a.x, 0);
      EXPECT_GE(a.y, 0);
      EXPECT_LE(a.x + a.width, area.width);
      EXPECT_LE(a.y + a.height, area.height);
      for (size_t j = i + 1; j < cells.size(); ++j) {
        const Box& b = cells[j];
        const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                           b.y + b.height <= a.y;
        EXPECT_TRUE(apart) << i << " and " << j;
      }
    }
  }
  EXPECT_EQ(GridTiles(7, area)[6], (Box{0, 466, 333, 233}));
  EXPECT_TRUE(GridTiles(0, area).empty());
}

}  // namespace
}  // namespace taviron
