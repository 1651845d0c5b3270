#pragma once

// The main window: a frame with the menus, the area holding every child
// window, the load procedure, Byte Reverse and real-time collection.

#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "app/shell/window_host.h"
#include "core/display/user_dialogs.h"
#include "core/shell/egse_state.h"
#include "core/shell/recent_files.h"

class QAction;
class QLabel;
class QMdiSubWindow;
class QMenu;

namespace taviron {

class EGSE_MDI : public QMainWindow, public WindowHost {
  Q_OBJECT
 public:
  // `dialogs` answers message boxes and file dialogs (the Qt dialogs in the
  // workstation, a script in tests).
  EGSE_MDI(EgseState& state, UserDialogs& dialogs, QWidget* parent = nullptr);
  ~EGSE_MDI() override;

  EgseState& State() { return state_; }
  EgseContext& Context() { return ctx_; }
  QMdiArea* Area() const { return area_; }

  // ---- WindowHost
  ViewerWindow* ShowWindow(WindowId id, bool bringToFront = true) override;
  ViewerWindow* FindWindow(WindowId id) const override;
  void CloseWindow(WindowId id) override;
  void PlaceWindowTwips(ViewerWindow* w, int leftTwips, int topTwips) override;
  QPoint WindowPosition(ViewerWindow* w) const override;
  void MoveWindow(ViewerWindow* w, QPoint pos) override;
  bool RealTimeTimerEnabled() const override { return Timer1.isActive(); }
  void SetRealTimeTimerEnabled(bool enabled) override;

  // ---- menu actions (public so that tests can drive them)
  void Open_EGSE_File(FileFormat format);
  // Loads `path` as the load menu entries do after their file dialog.
  bool LoadFile(const std::string& path, FileFormat format);
  void ToggleByteReverse();
  void ToggleRealTimeCollection();
  void Reload_Open_Windows();
  void Update_Realtime_Windows();
  // One tick of Timer1.
  void Poll();
  void ShowExport(WindowId id);
  void ShowShortTests(const std::string& mode);

  QAction* Action(const QString& objectName) const;
  bool RealTimeOn() const;
  const RecentFiles& Recent() const { return recent_; }
  // Asks for the format of a dropped file (the suggestion preselected) and
  // loads it; false when cancelled.
  bool LoadDroppedFile(const std::string& path);
  // Progress is shown for loads longer than this (milliseconds); tests
  // set 0 to see the dialog at once.
  void SetProgressDelay(int ms) { progressDelayMs_ = ms; }
  // Called with each progress step of a load (tests cancel through it).
  std::function<bool(double)> progressHook;

 signals:
  void FileLoaded();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildWindowMenu();
  void RebuildRecentMenu();
  void UpdateStatusBar();
  void SaveWindowPlace(WindowId id, QPoint pos);
  void StopRealTime();
  void UpdateCaption();

  EgseState& state_;
  UserDialogs& dialogs_;
  EgseContext ctx_;
  QMdiArea* area_ = nullptr;
  QTimer Timer1;
  std::map<WindowId, QMdiSubWindow*> open_;
  QAction* mnuDisplayByteReverse = nullptr;
  QAction* mnuDisplayRealTimeDataCollection = nullptr;
  QMenu* recentMenu_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  RecentFiles recent_;
  int progressDelayMs_ = 500;
  bool loading_ = false;
  bool realTimeOn_ = false;
};

}  // namespace taviron
