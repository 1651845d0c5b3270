#pragma once

// Creates the child window of a WindowId.  Each subsystem adds its windows
// to the switch in window_factory_qt.cpp.

#include "app/shell/window_host.h"

namespace taviron {

// A new window for `id`, or nullptr when that window does not exist yet.
ViewerWindow* CreateWindow(WindowId id, EgseContext& context);

// Caption of the window (for the Window menu).
const char* WindowCaption(WindowId id);

}  // namespace taviron
