/*
 * Computes window rectangles in whole pixels: one box fitted into an area, or a grid of equal
 * cells.
 */
#include "core/display/window_fit.h"

#include <algorithm>
#include <cmath>

namespace taviron {

Box FitBox(const Box& wanted, const Box& area) {
  Box b = wanted;
  // The size is clamped before the place, so that in an area of non-negative size the upper limits
  // for x and y never fall below the lower ones.
  b.width = std::clamp(b.width, 0, std::max(0, area.width));
  b.height = std::clamp(b.height, 0, std::max(0, area.height));
  b.x = std::clamp(b.x, area.x, area.x + area.width - b.width);
  b.y = std::clamp(b.y, area.y, area.y + area.height - b.height);
  return b;
}

std::vector<Box> GridTiles(int count, const Box& area) {
  std::vector<Box> cells;
  if (count < 1) return cells;
  const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
  // Rounds up: 5 windows give 3 columns and (5 + 2) / 3 = 2 rows.
  const int rows = (count + columns - 1) / columns;
  const int w = std::max(1, area.width / columns);
  const int h = std::max(1, area.height / rows);
  for (int i = 0; i < count; ++i) {
    cells.push_back({area.x + (i % columns) * w, area.y + (i / columns) * h, w, h});
  }
  return cells;
}

}  // namespace taviron
