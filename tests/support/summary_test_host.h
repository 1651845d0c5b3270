#pragma once

// A stand-in for the main window in the overview viewers' window tests: it
// creates windows through a factory the test chooses, owns them, and
// records what was shown and closed; the real-time timer is a flag.

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app/shell/viewer_window.h"
#include "app/shell/window_host.h"
#include "app/shell/window_registry.h"
#include "core/display/user_dialogs.h"
#include "core/shell/session.h"
#include "support/temp_dir.h"

namespace taviron::testing {

// A detail window that counts the Update calls it receives.
class ProbeWindow : public ViewerWindow {
 public:
  ProbeWindow(WindowId id, EgseContext& context) : ViewerWindow(id, context) {}
  void Update() override { ++updates; }
  int updates = 0;
};

class FakeHost : public WindowHost {
 public:
  using Factory = std::function<ViewerWindow*(WindowId, EgseContext&)>;

  ~FakeHost() override { CloseAll(); }

  void SetContext(EgseContext* context) { context_ = context; }
  // Default: the window registry's factories.
  void SetFactory(Factory factory) { factory_ = std::move(factory); }

  ViewerWindow* ShowWindow(WindowId id, bool bringToFront = true) override {
    shown.push_back(id);
    fronted.push_back(bringToFront);
    if (ViewerWindow* w = FindWindow(id)) return w;
    const WindowRow* row = FindWindowRow(id);
    ViewerWindow* w = factory_ ? factory_(id, *context_) : row ? row->create(*context_) : nullptr;
    if (!w) return nullptr;
    created.push_back(id);
    open_[id] = w;
    w->show();
    return w;
  }
  ViewerWindow* FindWindow(WindowId id) const override {
    auto it = open_.find(id);
    return it == open_.end() ? nullptr : it->second;
  }
  void CloseWindow(WindowId id) override {
    auto it = open_.find(id);
    if (it == open_.end()) return;
    closed.push_back(id);
    delete it->second;
    open_.erase(it);
  }
  void CloseAll() {
    for (auto& [id, w] : open_) delete w;
    open_.clear();
  }
  void PlaceWindowTwips(ViewerWindow*, int, int) override {}
  QPoint WindowPosition(ViewerWindow* w) const override { return w ? w->pos() : QPoint(); }
  void MoveWindow(ViewerWindow* w, QPoint pos) override {
    if (w) w->move(pos);
  }
  bool RealTimeTimerEnabled() const override { return timer; }
  void SetRealTimeTimerEnabled(bool enabled) override { timer = enabled; }

  bool timer = false;
  std::vector<WindowId> shown;
  std::vector<bool> fronted;
  std::vector<WindowId> created;
  std::vector<WindowId> closed;

 private:
  EgseContext* context_ = nullptr;
  Factory factory_;
  std::map<WindowId, ViewerWindow*> open_;
};

// State, dialogs, host and a scratch folder for one window test.
class OverviewWindowTest : public ::testing::Test {
 protected:
  OverviewWindowTest() : ctx_{state_, dialogs_, host_} { host_.SetContext(&ctx_); }
  void TearDown() override { host_.CloseAll(); }
  std::string Path(const std::string& name) const { return tmp_.Path(name); }
  // Loads a file as the load menu entries do.
  void Load(const std::string& path, FileFormat format) {
    const LoadOutcome r = state_.Load(path, format);
    ASSERT_FALSE(r.Failed()) << r.Message();
  }

  Session state_;
  ScriptedDialogs dialogs_;
  FakeHost host_;
  EgseContext ctx_;
  test::TempDir tmp_{"overview"};
};

}  // namespace taviron::testing
