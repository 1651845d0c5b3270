// Windows that fit: a box kept inside the work area, and Tile's grid.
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
