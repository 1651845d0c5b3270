#include "core/display/window_fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace taviron {

namespace {

// One axis of FitBox: the length and the start.
void FitAxis(int& start, int& length, int areaStart, int areaLength, int minimum) {
  length = std::max(std::min(length, std::max(0, areaLength)), std::max(0, minimum));
  const int last = areaStart + areaLength - length;
  start = last < areaStart ? areaStart : std::clamp(start, areaStart, last);
}

std::int64_t Overlap(const Box& a, const Box& b) {
  const std::int64_t w =
      std::min<std::int64_t>(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width) -
      std::max(a.x, b.x);
  const std::int64_t h =
      std::min<std::int64_t>(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height) -
      std::max(a.y, b.y);
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

Box FitBox(const Box& wanted, const Box& area, Extent minimum) {
  Box b = wanted;
  FitAxis(b.x, b.width, area.x, area.width, minimum.width);
  FitAxis(b.y, b.height, area.y, area.height, minimum.height);
  return b;
}

int WorkAreaOf(const Box& kept, const std::vector<Box>& areas) {
  if (areas.empty()) return -1;
  int best = 0;
  std::int64_t most = 0;
  for (size_t i = 0; i < areas.size(); ++i) {
    const std::int64_t o = Overlap(kept, areas[i]);
    if (o > most) {
      most = o;
      best = static_cast<int>(i);
    }
  }
  return best;
}

Box RestoreBox(const Box& kept, const std::vector<Box>& areas, Extent minimum) {
  const int i = WorkAreaOf(kept, areas);
  if (i < 0) return kept;
  return FitBox(kept, areas[static_cast<size_t>(i)], minimum);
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

std::vector<Box> CascadeBoxes(const std::vector<Extent>& sizes, const Box& area, int step,
                              const std::vector<Extent>& minimums) {
  std::vector<Box> boxes;
  step = std::max(1, step);
  int k = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    const Extent minimum = i < minimums.size() ? minimums[i] : Extent{};
    // The room left from this step on; the window shrinks to it rather than
    // covering the title bars of the ones before, and the cascade starts
    // again at the top left only when even its smallest size does not fit.
    Box room{area.x + k * step, area.y + k * step, area.width - k * step, area.height - k * step};
    if (k > 0 && (room.width < std::max(minimum.width, step) ||
                  room.height < std::max(minimum.height, step))) {
      k = 0;
      room = area;
    }
    boxes.push_back(FitBox({room.x, room.y, sizes[i].width, sizes[i].height}, room, minimum));
    ++k;
  }
  return boxes;
}

}  // namespace taviron
