#pragma once

// A window host for the housekeeping and auxiliary window tests: it keeps
// no windows of its own, so a test drives the window it made directly.

#include <QPoint>

#include "app/shell/window_host.h"

namespace taviron::hktest {

class FakeHost : public WindowHost {
 public:
  ViewerWindow* ShowWindow(WindowId, bool) override { return nullptr; }
  ViewerWindow* FindWindow(WindowId) const override { return nullptr; }
  void CloseWindow(WindowId) override {}
  void PlaceWindowTwips(ViewerWindow*, int, int) override {}
  QPoint WindowPosition(ViewerWindow*) const override { return {}; }
  void MoveWindow(ViewerWindow*, QPoint) override {}
  bool RealTimeTimerEnabled() const override { return timer; }
  void SetRealTimeTimerEnabled(bool enabled) override { timer = enabled; }

  bool timer = false;
};

}  // namespace taviron::hktest
