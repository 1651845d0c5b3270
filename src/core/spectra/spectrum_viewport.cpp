/*
 * Keeps the visible window of a spectrum and steps it by button presses, within bins 0 to 1024.
 * Each horizontal step sets one end of the window and derives the other from the span, 1024 /
 * zoom, so the two ends and the zoom have to change together. The vertical scale moves separately
 * along a ladder of fixed steps. Wheel turns and drags are translated into the same presses.
 */
#include "core/spectra/spectrum_viewport.h"

#include <cmath>

#include "core/display/number_format.h"

namespace taviron {

namespace {

constexpr double kFullRange = 1024;

// The scale steps are reached by doubling, halving and fixed values, so
// they are exact; the tolerance only guards values set from elsewhere.
bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::fabs(b); }

bool Within(double x, double low, double high) {
  return (x >= low || Near(x, low)) && (x <= high || Near(x, high));
}

// Climbs the ladder 0.01, 0.02, 0.04, 0.1, 0.2, 0.4, 1 and so on to 100. Doubling covers the first
// two steps of each decade; the jump from 4 to 10 needs its own case.
double NextScaleUp(double y) {
  if (Within(y, 0.01, 0.03) || Within(y, 0.1, 0.3) || Within(y, 1, 3) || Within(y, 10, 30)) {
    return 2 * y;
  }
  if (Near(y, 0.04)) return 0.1;
  if (Near(y, 0.4)) return 1;
  if (Near(y, 4)) return 10;
  if (Near(y, 40)) return 100;
  return y;
}

// Walks the same ladder back: 10 goes to 4, then halving gives 2 and 1. The ranges leave out 0.1,
// 1, 10 and 100, which halving would take off the ladder.
double NextScaleDown(double y) {
  if (Within(y, 0.015, 0.09) || Within(y, 0.15, 0.9) || Within(y, 1.5, 9) || Within(y, 15, 90)) {
    return y / 2;
  }
  if (Near(y, 0.1)) return 0.04;
  if (Near(y, 1)) return 0.4;
  if (Near(y, 10)) return 4;
  if (Near(y, 100)) return 40;
  return y;
}

std::int16_t ToBin(double x) { return static_cast<std::int16_t>(RoundHalfEven(x)); }

}  // namespace

// 2.5 gives 2 and 3.5 gives 4.
double RoundHalfEven(double x) {
  const double lower = std::floor(x);
  const double diff = x - lower;
  if (diff < 0.5) return lower;
  if (diff > 0.5) return lower + 1;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

bool SpectrumView::Enabled(ViewButton b) const {
  switch (b) {
    case ViewButton::XRangeUp:
      return zoom_ > 1;
    case ViewButton::XRangeDown:
      // Doubling from 1 reaches 16, which still passes, and then 32, which does not.
      return zoom_ < 31;
    case ViewButton::YScaleUp:
      return yScale_ < 100 && !Near(yScale_, 100);
    case ViewButton::YScaleDown:
      return yScale_ > 0.01 && !Near(yScale_, 0.01);
    case ViewButton::MoveLeft:
      return firstBin_ >= 1;
    case ViewButton::MoveRight:
      return lastBin_ < kFullRange;
  }
  return false;
}

bool SpectrumView::Press(ViewButton b) {
  if (!Enabled(b)) return false;
  switch (b) {
    case ViewButton::XRangeUp:
      zoom_ = std::floor(zoom_ / 2);
      lastBin_ = kFullRange / zoom_ + firstBin_;
      // Near the right end the window slides left instead of shrinking: bins 768 to 1024 at zoom 4
      // become 512 to 1024 at zoom 2.
      if (lastBin_ > kFullRange) lastBin_ = kFullRange;
      firstBin_ = ToBin(lastBin_ - kFullRange / zoom_);
      break;
    case ViewButton::XRangeDown:
      zoom_ = std::floor(2 * zoom_);
      lastBin_ = kFullRange / zoom_ + firstBin_;
      break;
    case ViewButton::MoveLeft: {
      // The step is an eighth of the span, 32 bins at zoom 4; from bin 10 that gives -22, which is
      // held at 0.
      double first = RoundHalfEven(firstBin_ - kFullRange / (8 * zoom_));
      if (first < 0) first = 0;
      firstBin_ = static_cast<std::int16_t>(first);
      lastBin_ = kFullRange / zoom_ + firstBin_;
      break;
    }
    case ViewButton::MoveRight:
      lastBin_ = lastBin_ + kFullRange / (8 * zoom_);
      if (lastBin_ > kFullRange) lastBin_ = kFullRange;
      firstBin_ = ToBin(lastBin_ - kFullRange / zoom_);
      break;
    case ViewButton::YScaleUp:
      yScale_ = NextScaleUp(yScale_);
      break;
    case ViewButton::YScaleDown:
      yScale_ = NextScaleDown(yScale_);
      break;
  }
  return true;
}

std::string SpectrumView::XRangeText() const { return FormatGeneral(lastBin_ - firstBin_); }
// The Y axis is 1000 units high, so a scale of 0.04 reads 40 at its top.
std::string SpectrumView::YMaximumText() const { return FormatGeneral(1000 * yScale_); }
std::string SpectrumView::MinimumText() const { return Dec(firstBin_); }
std::string SpectrumView::MaximumText() const { return FormatGeneral(lastBin_); }

// Nothing is checked or clamped here; the values should already satisfy lastBin = firstBin + 1024
// / zoom, with a zoom of at least 1.
void SpectrumView::Set(double zoom, double yScale, std::int16_t firstBin, double lastBin) {
  zoom_ = zoom;
  yScale_ = yScale;
  firstBin_ = firstBin;
  lastBin_ = lastBin;
}

ViewButton WheelButton(bool forward, bool counts) {
  if (counts) return forward ? ViewButton::YScaleDown : ViewButton::YScaleUp;
  return forward ? ViewButton::XRangeDown : ViewButton::XRangeUp;
}

// The cast drops the fraction toward zero: 127 gives no press, 300 gives 2 and -200 gives -1.
int DragPresses(double dx) { return static_cast<int>(dx / 128.0); }

std::optional<std::int64_t> SpectrumView::BinAtX(double x) const {
  if (x < 0) return std::nullopt;
  // Inverts the drawing formula x = (bin - first) * zoom: x = 10 at zoom 4 with first bin 100
  // gives bin 102.
  const auto bin = static_cast<std::int64_t>(std::floor(x / zoom_)) + firstBin_;
  const auto last =
      std::min<std::int64_t>(static_cast<std::int64_t>(RoundHalfEven(lastBin_)), 1024);
  if (bin > last) return std::nullopt;
  return bin;
}

}  // namespace taviron
