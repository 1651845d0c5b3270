#pragma once

// The one list of windows: a row per window with its name, caption and
// factory, whether a load closes and reopens it at its place, whether it
// follows real-time collection to the newest data, and the menu entry that
// shows it.  The main window builds its menus, reloads and updates from
// it; a new window is one row here plus its own files.

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/window_host.h"

namespace taviron {

class Session;

// Where a window's menu entry stands: the groups of the Display menu, the
// Calibration, Test and Export menus.
enum class MenuPlace : std::uint8_t {
  None,
  DisplayViews,
  DisplayMonitors,
  Calibration,
  Test,
  Export
};

// The menu entry that shows a window.  The main window makes it from this
// row (the Export menu makes its own entries, named as here).
struct WindowMenuEntry {
  MenuPlace place = MenuPlace::None;
  // Its position among the entries of its place.
  int order = 0;
  const char* caption = nullptr;
  const char* objectName = nullptr;
  bool Present() const { return objectName != nullptr; }
};

struct WindowRow {
  WindowId id;          // object name of the window
  const char* caption;  // caption of its sub-window (and in the Window menu)
  // A new window; nullptr when it cannot open (a short test whose range
  // file is missing says so itself).
  ViewerWindow* (*create)(EgseContext& context);
  // Reload_Open_Windows closes and reopens it at its place after a load,
  // real-time switch-on and Byte Reverse.
  bool reopenOnLoad = false;
  // A real-time poll moves it to the newest data (Update_Realtime_Windows);
  // other windows only take in the new entries.
  bool followsRealTime = false;
  // The menu entry that shows it, if any.
  WindowMenuEntry menu;
  // The menu entry brings it to the front.
  bool bringToFront = true;
  // Export dialogs: the check before showing (the message to show, or
  // nullptr to go on); the dialog is then placed at 4000, 1000 twips.
  const char* (*exportCheck)(const Session& session) = nullptr;
};

// In the order of Reload_Open_Windows and Update_Realtime_Windows: raw
// data, summary, concise data, housekeeping, then the others.
const std::vector<WindowRow>& WindowRegistry();
// The row of a window, or nullptr.
const WindowRow* FindWindowRow(WindowId id);
// The rows whose menu entry stands at `place`, in menu order.
std::vector<const WindowRow*> MenuRows(MenuPlace place);

}  // namespace taviron
