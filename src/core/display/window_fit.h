#pragma once

// Windows that fit: a window's place and size kept inside the work area of
// the screen (or the main window's area), a place kept from another screen
// brought back onto one that is there, the grid Tile falls back on when the
// windows at their own sizes would run past the area, and Cascade's steps.

#include <vector>

namespace taviron {

struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Box&) const = default;
};

struct Extent {
  int width = 0;
  int height = 0;
  bool operator==(const Extent&) const = default;
};

// `wanted` no larger than `area` (but never smaller than `minimum`) and
// moved the least to lie inside it.  A box that cannot shrink enough starts
// at the area's left or top edge, so that its title bar stays in reach.
Box FitBox(const Box& wanted, const Box& area, Extent minimum = {});

// The work area a kept place belongs to: of `areas` (the screens' work
// areas, the primary first), the one it overlaps most; the first when it
// overlaps none (it was kept on a monitor that is gone).  -1 without areas.
int WorkAreaOf(const Box& kept, const std::vector<Box>& areas);

// A kept place and size brought back: moved (and shrunk where it is larger)
// to lie wholly inside the work area it belongs to.  `kept` itself without
// areas.
Box RestoreBox(const Box& kept, const std::vector<Box>& areas, Extent minimum = {});

// `count` cells filling `area`: as many columns as rows or one more, the
// cells in reading order, the last row's cells as wide as the others.
std::vector<Box> GridTiles(int count, const Box& area);

// Cascade: each window of `sizes` (in stacking order, the bottom first) one
// `step` lower and to the right of the one before, so that every title bar
// stays in sight, and shrunk to the room left from there to the area's
// right and bottom edges (no smaller than its entry of `minimums`, which
// may be shorter than `sizes`); the cascade starts again at the top left
// when a window's smallest size no longer fits.
std::vector<Box> CascadeBoxes(const std::vector<Extent>& sizes, const Box& area, int step,
                              const std::vector<Extent>& minimums = {});

}  // namespace taviron
