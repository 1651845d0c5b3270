#pragma once

// The one list of windows: a row per window with its name, caption and
// factory, whether a load closes and reopens it at its place, whether it
// follows real-time collection to the newest data, and the menu entry that
// shows it.  The main window builds its menus, reloads and updates from
// it; a new window is one row here plus its own files.

#include <string>
#include <vector>

#include "app/shell/window_host.h"

namespace taviron {

class Session;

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
  // Object name of the menu entry that shows it, or nullptr.
  const char* menuEntry = nullptr;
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

}  // namespace taviron
