#pragma once

// What a window may ask of the main window: show, find or close another
// window, place a window in twips, and the real-time timer.  EGSE_MDI
// implements it; each window gets it through its EgseContext.

#include <QPoint>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/telemetry/packet_store.h"

namespace taviron {

class AlarmList;
class Session;
class UserDialogs;
class ViewerWindow;

// A window is named by its object name, the name of its row in the window
// registry ("Summary", "Housekeeping_form", ...).  Each window class holds
// its own as kId.
using WindowId = std::string_view;

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Opens the window if it is not open (running its opening logic), makes
  // it visible and, when asked, brings it to the front.
  virtual ViewerWindow* ShowWindow(WindowId id, bool bringToFront = true) = 0;
  // The open window, or nullptr.
  virtual ViewerWindow* FindWindow(WindowId id) const = 0;
  virtual void CloseWindow(WindowId id) = 0;
  // Left and top of a window in twips within the main window's client area.
  virtual void PlaceWindowTwips(ViewerWindow* w, int leftTwips, int topTwips) = 0;
  virtual QPoint WindowPosition(ViewerWindow* w) const = 0;
  virtual void MoveWindow(ViewerWindow* w, QPoint pos) = 0;
  // Timer1 of real-time collection.
  virtual bool RealTimeTimerEnabled() const = 0;
  virtual void SetRealTimeTimerEnabled(bool enabled) = 0;
  // Loads a recording as the File menu does, with the given byte order
  // (the campaign window's double click).  False when it did not load.
  virtual bool LoadRecording(const std::string& path, FileFormat format, bool byteReverse) {
    (void)path;
    (void)format;
    (void)byteReverse;
    return false;
  }
  // A line for the status bar that stays until the next one or the next
  // load ("Exported 322 rows, ...").
  virtual void ShowStatusNote(const std::string& note) { (void)note; }
  // The alarms of the run (nullptr where nothing keeps them) and their
  // acknowledgement; the open Limits window is told through Update.
  virtual const AlarmList* Alarms() const { return nullptr; }
  virtual bool AcknowledgeAlarm(std::uint64_t id) {
    (void)id;
    return false;
  }
  virtual int AcknowledgeAllAlarms() { return 0; }
};

struct EgseContext {
  Session& session;
  UserDialogs& dialogs;
  WindowHost& host;
};

}  // namespace taviron
