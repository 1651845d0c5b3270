#pragma once

// A window host for the dialog tests: records the windows the dialogs ask
// to close and closes them.

#include <vector>

#include "app/shell/viewer_window.h"
#include "app/shell/window_host.h"
#include "core/display/user_dialogs.h"
#include "core/shell/session.h"

namespace taviron::calib_test {

class FakeWindowHost : public WindowHost {
 public:
  ViewerWindow* window = nullptr;
  std::vector<WindowId> closed;

  ViewerWindow* ShowWindow(WindowId, bool) override { return nullptr; }
  ViewerWindow* FindWindow(WindowId id) const override {
    return window && window->Id() == id ? window : nullptr;
  }
  void CloseWindow(WindowId id) override {
    closed.push_back(id);
    if (ViewerWindow* w = FindWindow(id)) w->close();
  }
  void PlaceWindowTwips(ViewerWindow*, int, int) override {}
  QPoint WindowPosition(ViewerWindow*) const override { return {}; }
  void MoveWindow(ViewerWindow*, QPoint) override {}
  bool RealTimeTimerEnabled() const override { return false; }
  void SetRealTimeTimerEnabled(bool) override {}
};

}  // namespace taviron::calib_test
