#pragma once

// What part of a spectrum the graph shows: the horizontal magnification,
// the first and last bin on show and the vertical scale step, with the six
// buttons that change them and the rules that disable each button at its
// limit.

#include <cstdint>
#include <optional>
#include <string>

namespace taviron {

enum class ViewButton : std::uint8_t {
  XRangeUp,    // zoom out
  XRangeDown,  // zoom in
  YScaleUp,
  YScaleDown,
  MoveLeft,
  MoveRight,
};
inline constexpr int kViewButtonCount = 6;

// Rounding to the nearest integer, halves to the even integer.
double RoundHalfEven(double x);

// The mouse on the graph, in terms of the buttons (no steps of its own): a
// wheel turn forward zooms in (X range down, or with `counts` Y scale down,
// which makes the peaks taller), backward zooms out.
ViewButton WheelButton(bool forward, bool counts);
// Dragging the graph by `dx` user units moves the view by one eighth of
// its range per eighth of the axis dragged (128 units): the number of
// presses, positive for "move left" (the graph dragged to the right).
int DragPresses(double dx);

class SpectrumView {
 public:
  // The whole range at scale 1.
  void Reset() { *this = SpectrumView{}; }

  double ZoomFactor() const { return zoom_; }
  double YScale() const { return yScale_; }
  std::int16_t FirstBin() const { return firstBin_; }
  double LastBin() const { return lastBin_; }

  // Whether the button may be pressed in the present view.
  bool Enabled(ViewButton b) const;
  // Applies the button's step; a disabled button changes nothing and
  // returns false.
  bool Press(ViewButton b);

  // Texts of the value labels.
  std::string XRangeText() const;    // LastBin - FirstBin
  std::string YMaximumText() const;  // 1000 * YScale
  std::string MinimumText() const;   // FirstBin
  std::string MaximumText() const;   // LastBin

  // The bin drawn at graph x (user units, 0 at the Y axis); nullopt left of
  // the axis or past the last bin on show.
  std::optional<std::int64_t> BinAtX(double x) const;

  // Sets the four values as they are (restoring a saved view).
  void Set(double zoom, double yScale, std::int16_t firstBin, double lastBin);

 private:
  double zoom_ = 1;
  double yScale_ = 1;
  std::int16_t firstBin_ = 0;
  double lastBin_ = 1024;
};

}  // namespace taviron
