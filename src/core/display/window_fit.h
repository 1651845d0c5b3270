#pragma once

// Windows that fit: a window's place and size kept inside the work area of
// the screen (or the main window's area), and the grid Tile falls back on
// when the windows at their own sizes would run past the area.

#include <vector>

namespace taviron {

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Box&) const = default;
};

// `wanted` no larger than `area` and moved the least to lie inside it.
Box FitBox(const Box& wanted, const Box& area);

// `count` cells filling `area`: as many columns as rows or one more, the
// cells in reading order, the last row's cells as wide as the others.
std::vector<Box> GridTiles(int count, const Box& area);

}  // namespace taviron
