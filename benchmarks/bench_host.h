#pragma once

// Helpers of the window benchmarks: a clock in milliseconds and a window
// host that opens nothing.

#include <chrono>

#include "app/shell/window_host.h"

namespace taviron::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

class NoHost : public WindowHost {
 public:
  ViewerWindow* ShowWindow(WindowId, bool) override { return nullptr; }
  ViewerWindow* FindWindow(WindowId) const override { return nullptr; }
  void CloseWindow(WindowId) override {}
  void PlaceWindowTwips(ViewerWindow*, int, int) override {}
  QPoint WindowPosition(ViewerWindow*) const override { return {}; }
  void MoveWindow(ViewerWindow*, QPoint) override {}
  bool RealTimeTimerEnabled() const override { return false; }
  void SetRealTimeTimerEnabled(bool) override {}
};

}  // namespace taviron::bench
