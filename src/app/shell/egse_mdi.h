#pragma once

// The main window: a frame with the menus, the area holding every child
// window, the load procedure, Byte Reverse and real-time collection.

#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/shell/window_host.h"
#include "app/shell/window_registry.h"
#include "core/display/user_dialogs.h"
#include "core/shell/recent_files.h"
#include "core/shell/session.h"

class QAction;
class QLabel;
class QMdiSubWindow;
class QMenu;

namespace taviron {

class LiveArchiver;

class AlarmBanner;
class LiveWatch;
class NoticeBar;
class SessionRelay;

class EGSE_MDI : public QMainWindow, public WindowHost {
  Q_OBJECT
 public:
  // `dialogs` answers message boxes and file dialogs (the Qt dialogs in the
  // workstation, a script in tests).
  EGSE_MDI(Session& session, UserDialogs& dialogs, QWidget* parent = nullptr);
  ~EGSE_MDI() override;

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
  bool LoadRecording(const std::string& path, FileFormat format, bool byteReverse) override;
  void ShowStatusNote(const std::string& note) override;
  const AlarmList* Alarms() const override;
  bool AcknowledgeAlarm(std::uint64_t id) override;
  int AcknowledgeAllAlarms() override;

  // ---- menu actions (public so that tests can drive them)
  void Open_EGSE_File(FileFormat format);
  // Loads `path` as the load menu entries do after their file dialog.
  bool LoadFile(const std::string& path, FileFormat format);
  // File > Add to Archive: the loaded file goes to the campaign archive of
  // the settings, with progress and Cancel as a load.  False when nothing
  // was added (no file, a fault, a cancel or an unchanged file).
  bool AddToArchive();
  void ToggleByteReverse();
  void ToggleRealTimeCollection();
  // During collection: reads the log again from lander packet 1 with Byte
  // Reverse set as given, and goes on collecting (the byte-order notice's
  // reload button).  False when nothing was read (a fault or a cancel).
  bool ReloadRealTimeLog(bool byteReverse);
  // The windows of the registry that a load reopens, in order: each open
  // one is closed and shown again at its place.
  void Reload_Open_Windows();
  // One tick of Timer1: a poll of the session.
  void Poll();
  // Looks whether the loaded file has shrunk or gone (the session tells
  // the windows when it has).
  void CheckLoadedFile();
  // What the window's menu entry does: the export check where its row has
  // one, then shows it (and places an export dialog).
  void ShowFromMenu(const WindowRow& row);
  void ShowShortTests(const std::string& mode);
  // Loads a file in the given byte order (Byte Reverse is set first), as a
  // Recent Files entry or a dropped file does.
  bool LoadFileAs(const std::string& path, FileFormat format, bool byteReverse);
  bool LoadRecent(const RecentFile& entry);
  // The Window menu's Tile and Cascade: windows keep the size they cannot
  // change, and every window stays inside the area.
  void TileWindows();
  void CascadeWindows();
  // The main window's place and size of the last run (a setting), brought
  // wholly onto the work area of a screen that is there now; and that fit
  // again (a monitor was unplugged).
  void RestoreMainWindowPlace();
  void FitMainWindowOnScreen();
  // Kept when the main window closes.
  void SaveMainWindowPlace() const;
  // The View zoom of every window: applied at once to the open windows and
  // kept in the settings.
  void SetZoom(double zoom);
  double Zoom() const;
  // The notice across the top of the work area (tests read it).
  NoticeBar* Notice() const { return notice_; }
  QLabel* StatusLabel() const { return statusLabel_; }
  // The link's age and STALE, the alarms (tests read and drive them).
  LiveWatch* Live() const { return live_; }
  AlarmBanner* Banner() const { return banner_; }
  // Display > Stale Link Time...: asks for the time without packets after
  // which the link is stale.
  void AskStaleTime();

  QAction* Action(const QString& objectName) const;
  bool RealTimeOn() const { return session_.RealTimeOn(); }
  const RecentFiles& Recent() const { return recent_; }
  // Asks for the format of a dropped file (the suggestion preselected) and
  // loads it; false when cancelled.
  bool LoadDroppedFile(const std::string& path);
  // Progress is shown for loads longer than this (milliseconds); tests
  // set 0 to see the dialog at once.
  void SetProgressDelay(int ms) { progressDelayMs_ = ms; }
  // Called with each progress step of a load (tests cancel through it).
  std::function<bool(double)> progressHook;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenus();
  void BuildWindowMenu();
  void BuildViewMenu();
  void BuildExportMenu();
  // The entries of the windows whose menu entry stands at `place`, in order.
  void AddWindowEntries(QMenu* menu, MenuPlace place);
  void RebuildRecentMenu();
  void UpdateStatusBar();
  void SaveWindowPlace(const QMdiSubWindow* sub);
  QMdiSubWindow* FindSubWindow(WindowId id) const;
  // The main window's part of a change: caption, check marks, the timer
  // and the windows a load reopens (before the windows are told).
  void SessionChanging(const ChangeRecord& change);
  // After a load, the start of collection and a restarted log: says so
  // when the file reads far better in the other byte order, and offers to
  // read it again that way (during collection, from its first packet, and
  // collection goes on).  A log too short to judge is looked at again
  // after each poll until it can be.
  void AdviseByteOrder();
  // Switching collection on (or reading the log again while it is on),
  // with progress and Cancel.
  bool StartCollection();
  // A poll found the log restarted: it is read again from lander packet 1
  // off this thread, with progress and Cancel (a cancel stops collection).
  void ReadRestartedLog();
  // The log read on a worker thread while the event loop runs, with the
  // progress dialog; nullopt and the fault or cancel in `error` otherwise.
  std::optional<LogRead> ReadLogOffThread(const LogReadRequest& request, const std::string& text,
                                          std::optional<LoadError>& error);
  // After Byte Reverse with a file loaded: offers to read the file again in
  // the new order.
  void OfferReloadInThisOrder();
  void ReportFileState();
  // Shrinks (not below what its content needs) and moves a window to lie
  // wholly inside the area.
  void FitIntoArea(QMdiSubWindow* sub) const;

  Session& session_;
  UserDialogs& dialogs_;
  EgseContext ctx_;
  QMdiArea* area_ = nullptr;
  NoticeBar* notice_ = nullptr;
  AlarmBanner* banner_ = nullptr;
  LiveWatch* live_ = nullptr;
  bool byteOrderDoubtful_ = false;
  bool byteOrderAdvicePending_ = false;
  // The last export's line; cleared by a load.
  QString statusNote_;
  SessionRelay* relay_ = nullptr;
  QTimer Timer1;
  // Looks at the loaded file now and then when no poll does.
  QTimer fileWatch_;
  QAction* mnuDisplayByteReverse = nullptr;
  QAction* mnuDisplayRealTimeDataCollection = nullptr;
  QAction* mnuViewLanderTimeDayClock = nullptr;
  QMenu* recentMenu_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  RecentFiles recent_;
  int progressDelayMs_ = 500;
  bool loading_ = false;
  bool archiving_ = false;
  // Archive while collecting: made at the start of collection when the
  // setting is on.
  std::unique_ptr<LiveArchiver> liveArchiver_;
  QAction* mnuFileArchiveWhileCollecting = nullptr;
};

}  // namespace taviron
