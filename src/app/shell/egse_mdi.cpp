#include "app/shell/egse_mdi.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/archive/archive_setting.h"
#include "app/archive/campaign.h"
#include "app/display/picture_area_widget.h"
#include "app/export/export_dialogs.h"
#include "app/limits/limits_form.h"
#include "app/shell/live_watch.h"
#include "app/shell/notice_bar.h"
#include "app/shell/session_relay.h"
#include "app/shell/viewer_window.h"
#include "app/shell/window_scroller.h"
#include "app/shorttest/background_task.h"
#include "app/shorttest/short_message_load.h"
#include "core/archive/archive_add_job.h"
#include "core/archive/archive_facts.h"
#include "core/archive/campaign_archive.h"
#include "core/archive/live_archiver.h"
#include "core/display/window_fit.h"
#include "core/shell/paths.h"
#include "core/telemetry/byte_order.h"
#include "core/telemetry/input_file.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

namespace {

// Whether lander times are written as d hh:mm:ss.
constexpr const char* kDayClockSetting = "landerTimeDayClock";

// The object name is the entry's key. Action() searches by it, and BuildMenus uses it to tie an
// entry to its row of the window registry, so an entry renamed on one side alone no longer opens
// its window.
QAction* AddEntry(QMenu* menu, const QString& caption, const QString& name) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  return a;
}

// The description and number of a file that cannot be opened, in the old
// runtime's numbering (53 file not found, 75 path/file access error, 57
// device I/O error).  A folder, FIFO or device is no recording and is
// refused without being opened.
std::string OpenErrorText(const std::string& path) {
  const std::optional<InputFault> fault = CheckInputFile(path);
  // An empty text means that nothing was found against the file; the callers test for that and go
  // on to load.
  if (!fault) return "";
  const std::string shown = PrintablePath(path);
  switch (fault->kind) {
    case InputFaultKind::Missing:
      return "File not found: " + shown + "; Error number 53";
    case InputFaultKind::NotRegular:
      return "Path/File access error: " + fault->Text(path) + "; Error number 75";
    case InputFaultKind::Unreadable:
      // A refused permission is an access error (75). Other causes leave the switch and end in the
      // text below it, so EACCES gives 75 while EIO gives 57 with the system's own description.
      if (fault->error == EACCES || fault->error == EPERM) {
        return "Path/File access error: " + shown + "; Error number 75";
      }
      break;
    case InputFaultKind::TooLarge:
    case InputFaultKind::ReadFailed:
      break;
  }
  return std::string(std::strerror(fault->error)) + ": " + shown + "; Error number 57";
}

// A progress dialog with Cancel for a long pass: it appears only when the
// pass runs longer than the delay, and the window keeps repainting.
class ProgressScope {
 public:
  ProgressScope(QWidget* parent, const std::string& text, int delayMs,
                const std::function<bool(double)>& hook)
      : dialog_(QString::fromStdString(text), "Cancel", 0, 1000, parent), hook_(hook) {
    dialog_.setWindowTitle("Taviron EGSE");
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(delayMs);
    // With either of these on, the dialog would act by itself once the value reaches 1000,
    // although the pass may not have returned yet. Close() ends it instead.
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.setValue(0);
  }
  // False when the user cancelled.
  bool Step(double fraction) {
    // The fraction from 0 to 1 becomes 0 to 1000 on the bar, so 0.375 shows as 375. Handling
    // events here lets a click on Cancel arrive and the windows repaint, but timeouts are
    // delivered too, which is why the methods that load or poll check loading_ first. A hook that
    // returns false stops the pass just as Cancel does.
    dialog_.setValue(static_cast<int>(fraction * 1000));
    QCoreApplication::processEvents();
    if (hook_ && !hook_(fraction)) return false;
    return !dialog_.wasCanceled();
  }
  void Close() { dialog_.close(); }
  void SetText(const std::string& text) {
    // AddToArchive calls this at every step of the job, nearly always with the same text;
    // comparing first spares the dialog a new layout each time.
    if (dialog_.labelText().toStdString() != text)
      dialog_.setLabelText(QString::fromStdString(text));
  }

 private:
  QProgressDialog dialog_;
  // Held by reference, so the function passed to the constructor must outlive the scope. An empty
  // function is allowed, and Step then asks the dialog alone.
  const std::function<bool(double)>& hook_;
};

}  // namespace

EGSE_MDI::EGSE_MDI(Session& session, UserDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), session_(session), dialogs_(dialogs), ctx_{session, dialogs, *this} {
  setObjectName("EGSE_MDI");
  setWindowTitle("Taviron EGSE");
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  banner_ = new AlarmBanner(central);
  column->addWidget(banner_);
  notice_ = new NoticeBar(central);
  column->addWidget(notice_);
  area_ = new QMdiArea(central);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  column->addWidget(area_, 1);
  // The active window has the keys (Escape, the window's shortcuts), also
  // when it was brought forward while they were on a button of the banner.
  connect(area_, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow* sub) {
    QWidget* w = sub ? sub->widget() : nullptr;
    if (!w || w->isAncestorOf(QApplication::focusWidget())) return;
    QWidget* target = w;
    for (QWidget* c = w->nextInFocusChain(); c && c != w; c = c->nextInFocusChain()) {
      if (w->isAncestorOf(c) && c->isVisible() && c->isEnabled() &&
          (c->focusPolicy() & Qt::TabFocus)) {
        target = c;
        break;
      }
    }
    target->setFocus(Qt::ActiveWindowFocusReason);
  });
  setCentralWidget(central);
  Timer1.setInterval(500);
  connect(&Timer1, &QTimer::timeout, this, &EGSE_MDI::Poll);
  fileWatch_.setInterval(1000);
  connect(&fileWatch_, &QTimer::timeout, this, &EGSE_MDI::CheckLoadedFile);
  relay_ = new SessionRelay(session_, area_, this);
  connect(relay_, &SessionRelay::Changing, this, &EGSE_MDI::SessionChanging);
  connect(relay_, &SessionRelay::Changed, this, [this] { UpdateStatusBar(); });
  // The zoom kept from the last run, or one that makes the forms' smallest
  // text as large as the system's normal font.
  {
    const QVariant kept = QSettings().value("viewZoom");
    SetViewZoom(kept.isValid() ? kept.toDouble()
                               : DefaultViewZoom(QApplication::font().pointSizeF()));
  }
  BuildMenus();
  setAcceptDrops(true);
  statusLabel_ = new QLabel(this);
  // On a small screen the line wraps rather than losing its end (where
  // "FILE GONE" or "Archiving paused" stand).
  statusLabel_->setWordWrap(true);
  statusLabel_->setMaximumHeight(2 * statusLabel_->fontMetrics().lineSpacing() + 2);
  statusBar()->addWidget(statusLabel_, 1);
  live_ = new LiveWatch(session_, notice_, banner_, statusBar(), this);
  connect(live_, &LiveWatch::AlarmsChanged, this, [this] {
    if (ViewerWindow* limits = FindWindow(Limits_Form::kId)) limits->Update();
  });
  connect(banner_->ShowLimitsButton(), &QPushButton::clicked, this,
          [this] { ShowWindow(Limits_Form::kId, true); });
  QSettings settings;
  std::vector<std::string> lines;
  for (const QString& l : settings.value("recentFiles").toStringList())
    lines.push_back(l.toStdString());
  recent_ = RecentFiles::Deserialize(lines);
  RebuildRecentMenu();
  // Lander times as the last run wrote them.
  if (QSettings().value(kDayClockSetting).toBool()) {
    session_.SetTimeFormat(LanderTimeFormat::DayClock);
  }
  UpdateStatusBar();
  RestoreMainWindowPlace();
  // A monitor unplugged takes no window with it.
  connect(qApp, &QGuiApplication::screenRemoved, this,
          [this] { QTimer::singleShot(0, this, [this] { FitMainWindowOnScreen(); }); });
}

namespace {

bool FixedSize(const QMdiSubWindow* sub) {
  const ViewerWindow* w = ViewerOf(sub);
  return sub->minimumSize() == sub->maximumSize() || (w && w->minimumSize() == w->maximumSize());
}

Box BoxOf(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }
QRect RectOf(const Box& b) { return {b.x, b.y, b.width, b.height}; }

// The work areas of the screens there are now, the primary one first.
std::vector<Box> WorkAreas() {
  std::vector<Box> areas;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) {
    areas.push_back(BoxOf(primary->availableGeometry()));
  }
  for (const QScreen* s : QGuiApplication::screens()) {
    if (s != QGuiApplication::primaryScreen()) areas.push_back(BoxOf(s->availableGeometry()));
  }
  return areas;
}

constexpr const char* kMainPlaceSetting = "mainWindow/place";
constexpr const char* kMainMaximizedSetting = "mainWindow/maximized";

}  // namespace

void EGSE_MDI::RestoreMainWindowPlace() {
  // The place and size of the last run, or 1280 x 900 at the top left of
  // the primary screen; either wholly inside the work area of a screen
  // that is there now.
  const QSettings settings;
  const QRect kept = settings.value(kMainPlaceSetting).toRect();
  const std::vector<Box> areas = WorkAreas();
  Box wanted = kept.isValid() ? BoxOf(kept) : Box{0, 0, 1280, 900};
  if (!kept.isValid() && !areas.empty()) {
    wanted.x = areas.front().x;
    wanted.y = areas.front().y;
  }
  const Box fitted = RestoreBox(wanted, areas);
  setGeometry(RectOf(fitted));
  if (kept.isValid() && settings.value(kMainMaximizedSetting).toBool()) {
    setWindowState(windowState() | Qt::WindowMaximized);
  }
}

void EGSE_MDI::FitMainWindowOnScreen() {
  if (isMaximized() || isFullScreen()) return;
  // The frame (title bar and borders) counts: it is what must stay in sight.
  const QRect frame = frameGeometry();
  const QMargins margins(geometry().left() - frame.left(), geometry().top() - frame.top(),
                         frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
  const Box fitted = RestoreBox(BoxOf(frame), WorkAreas());
  setGeometry(RectOf(fitted).marginsRemoved(margins));
}

void EGSE_MDI::SaveMainWindowPlace() const {
  QSettings settings;
  settings.setValue(kMainPlaceSetting, isMaximized() ? normalGeometry() : geometry());
  settings.setValue(kMainMaximizedSetting, isMaximized());
}

EGSE_MDI::~EGSE_MDI() {
  // The timers go first, so that no timeout can ask for a poll or a file check while the parts it
  // would use are being taken down.
  Timer1.stop();
  fileWatch_.stop();
  live_->Timer().stop();
  // No change reaches the windows from here on.
  delete relay_;
  relay_ = nullptr;
  // Destroyed now, while the context they refer to still exists (a close
  // would only schedule their deletion).
  const QList<QMdiSubWindow*> subs = area_->subWindowList();
  // The loop walks a copy of the area's list, so it is not disturbed when a deleted window drops
  // out of the list itself.
  for (QMdiSubWindow* sub : subs) delete sub;
}

void EGSE_MDI::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File          ");
  file->setObjectName("mnuFile");
  // One load entry per telemetry format, from the format table.
  for (const TelemetryFormat& f : TelemetryFormats()) {
    const FileFormat format = f.id;
    connect(AddEntry(file, QString::fromUtf8(f.menuCaption.data(), f.menuCaption.size()),
                     QString::fromUtf8(f.menuEntry.data(), f.menuEntry.size())),
            &QAction::triggered, this, [this, format] { Open_EGSE_File(format); });
  }
  recentMenu_ = file->addMenu("Recent &Files");
  recentMenu_->setObjectName("mnuRecentFiles");
  // Files that went missing meanwhile are greyed at each opening.
  connect(recentMenu_, &QMenu::aboutToShow, this, &EGSE_MDI::RebuildRecentMenu);
  file->addSeparator();
  connect(AddEntry(file, "Add to &Archive", "mnuFileAddToArchive"), &QAction::triggered, this,
          [this] { AddToArchive(); });
  mnuFileArchiveWhileCollecting =
      AddEntry(file, "Archive &while collecting", "mnuFileArchiveWhileCollecting");
  mnuFileArchiveWhileCollecting->setCheckable(true);
  mnuFileArchiveWhileCollecting->setChecked(ArchiveWhileCollectingSetting());
  connect(mnuFileArchiveWhileCollecting, &QAction::toggled, this, [this](bool on) {
    SetArchiveWhileCollectingSetting(on);
    // Switched off: the packets told of so far are still written.
    if (!on) liveArchiver_.reset();
    UpdateStatusBar();
  });
  file->addSeparator();
  connect(AddEntry(file, "E&xit", "mnuExit"), &QAction::triggered, this, [this] {
    Timer1.stop();
    // The places of the open windows are kept for the next run.
    for (QMdiSubWindow* sub : area_->subWindowList()) SaveWindowPlace(sub);
    area_->closeAllSubWindows();
    close();
  });

  QMenu* display = menuBar()->addMenu("&Display          ");
  display->setObjectName("mnuDisplay");
  AddWindowEntries(display, MenuPlace::DisplayViews);
  display->addSeparator();
  mnuDisplayByteReverse = AddEntry(display, "&Byte Reverse", "mnuDisplayByteReverse");
  mnuDisplayByteReverse->setCheckable(true);
  mnuDisplayByteReverse->setChecked(session_.ByteReverse());
  connect(mnuDisplayByteReverse, &QAction::triggered, this, [this] { ToggleByteReverse(); });
  mnuDisplayRealTimeDataCollection =
      AddEntry(display, "Real &Time Data Collection", "mnuDisplayRealTimeDataCollection");
  mnuDisplayRealTimeDataCollection->setCheckable(true);
  mnuDisplayRealTimeDataCollection->setChecked(false);
  connect(mnuDisplayRealTimeDataCollection, &QAction::triggered, this,
          [this] { ToggleRealTimeCollection(); });
  display->addSeparator();
  AddWindowEntries(display, MenuPlace::DisplayMonitors);
  display->addSeparator();
  connect(AddEntry(display, "Stale Link T&ime...", "mnuDisplayStaleTime"), &QAction::triggered,
          this, [this] { AskStaleTime(); });

  QMenu* calibration = menuBar()->addMenu("&Calibration          ");
  calibration->setObjectName("mnuCalibration");
  AddWindowEntries(calibration, MenuPlace::Calibration);

  QMenu* test = menuBar()->addMenu("&Test          ");
  test->setObjectName("mnuTest");
  connect(AddEntry(test, "&Cruise Phase Mode", "mnuTest_Cruise_Phase_mode"), &QAction::triggered,
          this, [this] { ShowShortTests("Cruise Phase"); });
  connect(AddEntry(test, "&EAFT", "mnuTest_EAFT_mode"), &QAction::triggered, this,
          [this] { ShowShortTests("EAFT"); });
  AddWindowEntries(test, MenuPlace::Test);

  BuildExportMenu();

  BuildViewMenu();
  BuildWindowMenu();
}

void EGSE_MDI::BuildExportMenu() {
  // One entry per export dialog: the export table gives the window
  // registry its rows.
  QMenu* exportMenu = menuBar()->addMenu("&Export           ");
  exportMenu->setObjectName("mnuExport");
  AddWindowEntries(exportMenu, MenuPlace::Export);
}

void EGSE_MDI::AddWindowEntries(QMenu* menu, MenuPlace place) {
  for (const WindowRow* row : MenuRows(place)) {
    QAction* a = AddEntry(menu, row->menu.caption, row->menu.objectName);
    connect(a, &QAction::triggered, this, [this, row] { ShowFromMenu(*row); });
  }
}

void EGSE_MDI::BuildViewMenu() {
  QMenu* view = menuBar()->addMenu("&View");
  view->setObjectName("mnuView");
  QAction* in = AddEntry(view, "Zoom &In", "mnuViewZoomIn");
  in->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  connect(in, &QAction::triggered, this, [this] { SetZoom(NextZoomStep(ViewZoom(), +1)); });
  QAction* out = AddEntry(view, "Zoom &Out", "mnuViewZoomOut");
  out->setShortcut(QKeySequence::ZoomOut);
  connect(out, &QAction::triggered, this, [this] { SetZoom(NextZoomStep(ViewZoom(), -1)); });
  QAction* standard = AddEntry(view, "&Standard Size", "mnuViewZoomStandard");
  standard->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  connect(standard, &QAction::triggered, this,
          [this] { SetZoom(DefaultViewZoom(QApplication::font().pointSizeF())); });
  connect(AddEntry(view, "&Layout Size (100 %)", "mnuViewZoomLayout"), &QAction::triggered, this,
          [this] { SetZoom(1.0); });
  view->addSeparator();
  // Every window that shows a lander time writes it this way; kept between
  // runs.
  mnuViewLanderTimeDayClock =
      AddEntry(view, "Lander &Time as d hh:mm:ss", "mnuViewLanderTimeDayClock");
  mnuViewLanderTimeDayClock->setCheckable(true);
  mnuViewLanderTimeDayClock->setChecked(session_.TimeFormat() == LanderTimeFormat::DayClock);
  connect(mnuViewLanderTimeDayClock, &QAction::toggled, this, [this](bool dayClock) {
    QSettings().setValue(kDayClockSetting, dayClock);
    const LanderTimeFormat format =
        dayClock ? LanderTimeFormat::DayClock : LanderTimeFormat::Seconds;
    if (session_.TimeFormat() != format) session_.SetTimeFormat(format);
  });
}

double EGSE_MDI::Zoom() const { return ViewZoom(); }

void EGSE_MDI::SetZoom(double zoom) {
  SetViewZoom(zoom);
  QSettings().setValue("viewZoom", ViewZoom());
  for (QMdiSubWindow* sub : area_->subWindowList()) {
    if (sub->isMaximized() || sub->isMinimized()) continue;
    ViewerWindow* w = ViewerOf(sub);
    if (!w) continue;
    w->ZoomChanged();
    // At the size its content now asks for (the layouts told of the new
    // fonts and minimum widths first), as far as the area has room.
    const QSize frame = sub->size() - sub->widget()->size();
    for (QLayout* layout : w->findChildren<QLayout*>()) layout->invalidate();
    if (QLayout* layout = w->layout()) layout->activate();
    const QSize wanted = w->sizeHint().expandedTo(w->minimumSizeHint());
    sub->resize((FixedSize(sub) ? w->size() : sub->widget()->sizeHint().expandedTo(wanted)) +
                frame);
    FitIntoArea(sub);
  }
  UpdateStatusBar();
}

void EGSE_MDI::BuildWindowMenu() {
  windowMenu_ = menuBar()->addMenu("&Window");
  windowMenu_->setObjectName("mnuWindow");
  // Built again at each opening, so titles and the active tick are current. It also drops the
  // actions of windows closed since the last opening, whose captured pointers would no longer be
  // valid.
  connect(windowMenu_, &QMenu::aboutToShow, this, [this] {
    windowMenu_->clear();
    connect(AddEntry(windowMenu_, "&Tile", "mnuWindowTile"), &QAction::triggered, this,
            &EGSE_MDI::TileWindows);
    connect(AddEntry(windowMenu_, "&Cascade", "mnuWindowCascade"), &QAction::triggered, this,
            &EGSE_MDI::CascadeWindows);
    connect(AddEntry(windowMenu_, "Close &All", "mnuWindowCloseAll"), &QAction::triggered, this,
            [this] {
              // Going through CloseWindow saves the place of each window before it disappears,
              // which a plain close of the subwindows would not do.
              for (ViewerWindow* w : SessionRelay::OpenWindows(area_)) CloseWindow(w->Id());
            });
    windowMenu_->addSeparator();
    int n = 1;
    for (QMdiSubWindow* sub : area_->subWindowList()) {
      // The ampersand makes the first digit the key of the entry, as in "&1" for the first window.
      // The tenth entry begins with 1 again and shares that key.
      QAction* a = windowMenu_->addAction(QString("&%1 %2").arg(n++).arg(sub->windowTitle()));
      a->setCheckable(true);
      a->setChecked(sub == area_->activeSubWindow());
      connect(a, &QAction::triggered, this, [this, sub] {
        sub->show();
        area_->setActiveSubWindow(sub);
      });
    }
  });
}

void EGSE_MDI::RebuildRecentMenu() {
  recentMenu_->clear();
  int n = 1;
  for (const RecentFile& r : recent_.Items()) {
    // A file that is no longer there stays in the list, greyed out, so that
    // a file on a drive not mounted yet is not forgotten.
    const bool present = QFileInfo::exists(QString::fromStdString(r.path));
    const QString caption =
        QString("&%1 %2  (%3, %4)%5")
            .arg(n++)
            .arg(QString::fromStdString(r.path))
            .arg(QString::fromUtf8(FormatName(r.format).data(),
                                   static_cast<int>(FormatName(r.format).size())))
            .arg(!IsBinaryFormat(r.format) ? "text"
                 : r.byteReverse           ? "Byte Reverse on"
                                           : "Byte Reverse off")
            .arg(present ? "" : "  - not found");
    QAction* a = recentMenu_->addAction(caption);
    a->setEnabled(present);
    const RecentFile entry = r;
    connect(a, &QAction::triggered, this, [this, entry] { LoadRecent(entry); });
  }
  recentMenu_->setEnabled(!recent_.Items().empty());
}

bool EGSE_MDI::LoadRecent(const RecentFile& entry) {
  return LoadFileAs(entry.path, entry.format, entry.byteReverse);
}

// Loads a file with a given byte order and gives the session its former order back when that does
// not work out. The order has to be switched before the load, because LoadFile has no parameter
// for it and records the session's own in the recent list. With the order already right, this is a
// plain LoadFile.
bool EGSE_MDI::LoadFileAs(const std::string& path, FileFormat format, bool byteReverse) {
  const bool before = session_.ByteReverse();
  if (before == byteReverse) return LoadFile(path, format);
  // Checked before the order changes, so that a missing file changes
  // nothing at all.
  if (const std::string err = OpenErrorText(path); !err.empty()) {
    dialogs_.Message(err, MessageButtons::Ok);
    return false;
  }
  session_.SetByteReverse(byteReverse);
  if (LoadFile(path, format)) return true;
  // A load that fails or is cancelled leaves the order as it was too.
  session_.SetByteReverse(before);
  return false;
}

void EGSE_MDI::UpdateStatusBar() {
  // The constructor connects the relay to this method before it creates the label, so the null
  // check covers a call in between.
  if (!statusLabel_) return;
  QStringList parts;
  if (session_.DataFileName().empty()) {
    parts << "No file loaded";
  } else {
    parts << QString::fromStdString(session_.DataFileName())
          << QString::fromUtf8(session_.FileFormatName().data(),
                               static_cast<int>(session_.FileFormatName().size()));
  }
  parts << (session_.ByteReverse() ? "Byte reverse (low byte first)" : "High byte first");
  parts << QString("Lander packets: %1").arg(session_.Counts().LanderPacketCount);
  // Rounded, not cut, so that a zoom stored slightly below its step does not show one percent too
  // little: 1.25 gives 125.
  parts << QString("Zoom %1 %").arg(static_cast<int>(std::lround(ViewZoom() * 100)));
  // Collection and its timer are separate states. After SetRealTimeTimerEnabled(false) the session
  // is still in real time while Timer1 stands still, and that shows as paused.
  if (session_.RealTimeOn()) parts << (Timer1.isActive() ? "Real time" : "Real time (paused)");
  // Whatever started it (real time, or Continue in the concise window).
  if (Timer1.isActive()) parts << "Polling";
  if (!session_.DataFileName().empty()) {
    switch (session_.FileState()) {
      case LoadedFileState::Gone:
        parts << "FILE GONE";
        break;
      case LoadedFileState::Truncated:
        parts << "FILE SHORTENED";
        break;
      case LoadedFileState::Changed:
        parts << "FILE CHANGED";
        break;
      case LoadedFileState::Present:
        break;
    }
    // Two different doubts, of which the first wins. StoreByteReverse is the order the packets
    // were read in, so a difference means that the setting was switched afterwards, and this is
    // checked for binary formats only. byteOrderDoubtful_ comes from AdviseByteOrder and means
    // that the packets themselves look wrong in the order used.
    if (IsBinaryFormat(session_.Format()) &&
        session_.ByteReverse() != session_.StoreByteReverse()) {
      parts << "Read with the other byte order: reload";
    } else if (byteOrderDoubtful_) {
      parts << "Byte order looks wrong for this file";
    }
  }
  if (!statusNote_.isEmpty()) parts << statusNote_;
  if (liveArchiver_) {
    const LiveArchiveStatus live = liveArchiver_->Status();
    if (!live.message.empty()) parts << QString::fromStdString(live.message);
  }
  statusLabel_->setText(parts.join("   |   "));
}

const AlarmList* EGSE_MDI::Alarms() const { return &live_->Alarms(); }
bool EGSE_MDI::AcknowledgeAlarm(std::uint64_t id) { return live_->Acknowledge(id); }
int EGSE_MDI::AcknowledgeAllAlarms() { return live_->AcknowledgeAll(); }

void EGSE_MDI::AskStaleTime() {
  // The dialog works in seconds with one decimal and LiveWatch in milliseconds: 2500 ms is offered
  // as 2.5, and an answer of 4.2 goes back as 4200. Rounding keeps a product that falls just short
  // of a whole number from losing a millisecond. A cancelled dialog leaves the time as it was.
  NumberRequest request;
  request.caption = "Stale Link Time";
  request.prompt =
      "During real-time collection the link shows STALE when no lander packet has come for";
  request.value = static_cast<double>(live_->StaleAfter().count()) / 1000.0;
  request.minimum = static_cast<double>(kMinStaleAfter.count()) / 1000.0;
  request.maximum = static_cast<double>(kMaxStaleAfter.count()) / 1000.0;
  request.decimals = 1;
  request.suffix = " s";
  const std::optional<double> seconds = dialogs_.AskNumber(request);
  if (!seconds) return;
  live_->SetStaleAfter(std::chrono::milliseconds(std::llround(*seconds * 1000)));
}

// The note stays at the end of the status bar until another replaces it or a load or a start of
// collection clears it in SessionChanging. An empty note removes it.
void EGSE_MDI::ShowStatusNote(const std::string& note) {
  statusNote_ = QString::fromStdString(note);
  UpdateStatusBar();
}

namespace {

// Gives for example "windowPlace/Limits_Form". The id is thus part of the stored settings, and
// changing one makes that window forget its kept place. The length is passed on because the id is
// a view with a size, not a terminated string by contract.
QString PlaceKey(WindowId id) {
  return QString("windowPlace/%1").arg(QString::fromUtf8(id.data(), static_cast<int>(id.size())));
}

QString SizeKey(WindowId id) {
  return QString("windowSize/%1").arg(QString::fromUtf8(id.data(), static_cast<int>(id.size())));
}

}  // namespace

void EGSE_MDI::SaveWindowPlace(const QMdiSubWindow* sub) {
  const ViewerWindow* w = ViewerOf(sub);
  if (!w) return;
  QSettings settings;
  settings.setValue(PlaceKey(w->Id()), sub->pos());
  // The size of a window the user can resize comes back with it.
  if (FixedSize(sub) || sub->isMaximized() || sub->isMinimized()) {
    settings.remove(SizeKey(w->Id()));
  } else {
    settings.setValue(SizeKey(w->Id()), sub->size());
  }
}

QAction* EGSE_MDI::Action(const QString& objectName) const {
  return findChild<QAction*>(objectName);
}

// ---------------------------------------------------------------------------
// Windows

QMdiSubWindow* EGSE_MDI::FindSubWindow(WindowId id) const {
  for (QMdiSubWindow* sub : area_->subWindowList()) {
    const ViewerWindow* w = ViewerOf(sub);
    if (w && w->Id() == id) return sub;
  }
  return nullptr;
}

ViewerWindow* EGSE_MDI::ShowWindow(WindowId id, bool bringToFront) {
  if (QMdiSubWindow* sub = FindSubWindow(id)) {
    sub->show();
    if (bringToFront) {
      sub->raise();
      area_->setActiveSubWindow(sub);
    }
    return ViewerOf(sub);
  }
  const WindowRow* row = FindWindowRow(id);
  if (!row) return nullptr;
  ViewerWindow* w = row->create(ctx_);
  if (!w) return nullptr;
  // A window that can be resized scrolls where its sub-window is smaller
  // than its layout needs.
  QWidget* shown = w;
  if (w->minimumSize() != w->maximumSize()) shown = new WindowScroller(w);
  QMdiSubWindow* sub = area_->addSubWindow(shown);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(w->windowTitle().isEmpty() ? QString::fromUtf8(row->caption)
                                                 : w->windowTitle());
  connect(w, &QWidget::windowTitleChanged, sub, &QMdiSubWindow::setWindowTitle);
  sub->adjustSize();
  {
    QSettings settings;
    const QVariant place = settings.value(PlaceKey(id));
    if (place.isValid()) sub->move(place.toPoint());
    const QSize size = settings.value(SizeKey(id)).toSize();
    if (size.isValid() && !FixedSize(sub)) sub->resize(size.expandedTo(sub->minimumSizeHint()));
  }
  // Never larger than the area (the window's own scroll bars or layout
  // take the rest), and a place kept from a larger screen or window comes
  // back wholly inside it.
  FitIntoArea(sub);
  sub->show();
  if (bringToFront) {
    sub->raise();
    area_->setActiveSubWindow(sub);
  }
  return w;
}

ViewerWindow* EGSE_MDI::FindWindow(WindowId id) const {
  QMdiSubWindow* sub = FindSubWindow(id);
  return ViewerOf(sub);
}

void EGSE_MDI::CloseWindow(WindowId id) {
  QMdiSubWindow* sub = FindSubWindow(id);
  if (!sub) return;
  // Saved while the subwindow still belongs to the area, because its position is measured there
  // and removal takes it out of that parent.
  SaveWindowPlace(sub);
  // Out of the area's list at once: the window is gone for every later
  // look, although Qt deletes it only later.
  area_->removeSubWindow(sub);
  sub->close();
  // Deletion waits for the event loop, so a window whose own handler led to this call is not
  // destroyed while that handler is still running.
  sub->deleteLater();
}

void EGSE_MDI::PlaceWindowTwips(ViewerWindow* w, int leftTwips, int topTwips) {
  if (!w) return;
  MoveWindow(w, QPoint(TwipsToPixelsX(area_, leftTwips), TwipsToPixelsY(area_, topTwips)));
}

QPoint EGSE_MDI::WindowPosition(ViewerWindow* w) const {
  for (QMdiSubWindow* sub : area_->subWindowList()) {
    if (ViewerOf(sub) == w) return sub->pos();
  }
  return {};
}

void EGSE_MDI::MoveWindow(ViewerWindow* w, QPoint pos) {
  for (QMdiSubWindow* sub : area_->subWindowList()) {
    if (ViewerOf(sub) == w) {
      sub->move(pos);
      return;
    }
  }
}

// Pauses or resumes the polling alone. The session keeps its real-time state, so resuming goes on
// with the same collection and does not read the log from its start.
void EGSE_MDI::SetRealTimeTimerEnabled(bool enabled) {
  if (enabled) {
    Timer1.start();
  } else {
    Timer1.stop();
  }
  UpdateStatusBar();
}

void EGSE_MDI::Reload_Open_Windows() {
  // The windows keep their stacking order and the active one stays active:
  // a reopened window comes back where it was, not over the one being read.
  std::vector<WindowId> stack;  // bottom to top
  for (QMdiSubWindow* sub : area_->subWindowList(QMdiArea::StackingOrder)) {
    if (const auto* w = ViewerOf(sub)) stack.push_back(w->Id());
  }
  WindowId activeId;  // empty: none
  if (QMdiSubWindow* sub = area_->activeSubWindow()) {
    if (const auto* w = ViewerOf(sub)) activeId = w->Id();
  }
  for (const WindowRow& row : WindowRegistry()) {
    if (!row.reopenOnLoad) continue;
    ViewerWindow* w = FindWindow(row.id);
    if (!w) continue;
    const QPoint pos = WindowPosition(w);
    CloseWindow(row.id);
    if (ViewerWindow* again = ShowWindow(row.id, false)) MoveWindow(again, pos);
  }
  // Activating raises a window, so the stack is laid out after it.
  if (QMdiSubWindow* sub = activeId.empty() ? nullptr : FindSubWindow(activeId)) {
    area_->setActiveSubWindow(sub);
  }
  for (WindowId id : stack) {
    if (QMdiSubWindow* sub = FindSubWindow(id)) sub->raise();
  }
}

void EGSE_MDI::ShowFromMenu(const WindowRow& row) {
  // exportCheck returns the reason why the export cannot be opened now, or null when it can. Rows
  // without a check are ordinary windows and are shown straight away.
  if (row.exportCheck) {
    if (const char* message = row.exportCheck(session_)) {
      dialogs_.Message(message, MessageButtons::Ok);
      return;
    }
  }
  ViewerWindow* w = ShowWindow(row.id, row.bringToFront);
  // The export dialogs are placed each time, also when already open.
  if (w && row.exportCheck) PlaceWindowTwips(w, 4000, 1000);
}

void EGSE_MDI::SessionChanging(const ChangeRecord& change) {
  switch (change.kind) {
    case ChangeKind::FileLoaded:
      setWindowTitle(QString::fromStdString("Taviron EGSE  --- " +
                                            std::string(session_.FileFormatName()) +
                                            "         File loaded - " + session_.DataFileName()));
      Reload_Open_Windows();
      // A load stops real-time collection.
      Timer1.stop();
      mnuDisplayRealTimeDataCollection->setChecked(false);
      notice_->HideNotice();
      statusNote_.clear();
      AdviseByteOrder();
      break;
    case ChangeKind::RealTimeStarted:
      setWindowTitle(QString::fromStdString("Taviron EGSE             File loaded - " +
                                            session_.DataFileName()));
      Reload_Open_Windows();
      Timer1.start();
      mnuDisplayRealTimeDataCollection->setChecked(true);
      notice_->HideNotice();
      statusNote_.clear();
      AdviseByteOrder();
      break;
    case ChangeKind::LogRestarted: {
      Reload_Open_Windows();
      const QString restarted =
          QString::fromUtf8(kLogRestartedText.data(), static_cast<int>(kLogRestartedText.size()));
      notice_->ShowNotice(restarted +
                          QString(" (%1).").arg(QString::fromStdString(session_.DataFileName())));
      // The status bar says it too, until the next load or export.
      statusNote_ = restarted;
      // The restarted log may be written in the other byte order.
      AdviseByteOrder();
      break;
    }
    case ChangeKind::RealTimeStopped:
      Timer1.stop();
      mnuDisplayRealTimeDataCollection->setChecked(false);
      break;
    case ChangeKind::ByteOrderChanged:
      mnuDisplayByteReverse->setChecked(session_.ByteReverse());
      Reload_Open_Windows();
      OfferReloadInThisOrder();
      break;
    case ChangeKind::FileTruncated:
    case ChangeKind::FileGone:
    case ChangeKind::FileChanged:
    case ChangeKind::FileRestored:
      ReportFileState();
      break;
    case ChangeKind::Polled:
      // The first polls of a log that was empty or nearly so: the advice
      // once they give enough lander packets to judge.
      if (byteOrderAdvicePending_ && session_.RealTimeOn()) AdviseByteOrder();
      break;
    case ChangeKind::TimeFormatChanged:
      if (mnuViewLanderTimeDayClock) {
        const QSignalBlocker block(mnuViewLanderTimeDayClock);
        mnuViewLanderTimeDayClock->setChecked(session_.TimeFormat() == LanderTimeFormat::DayClock);
      }
      break;
    case ChangeKind::CalibrationChanged:
    case ChangeKind::LimitsChanged:
      break;
  }
  if (session_.DataFileName().empty()) {
    fileWatch_.stop();
  } else if (!fileWatch_.isActive()) {
    fileWatch_.start();
  }
  // After the notices of a load, so that a stale notice goes with them.
  live_->Observe(change);
  if (ArchiveWhileCollectingSetting()) {
    if (!liveArchiver_ && session_.RealTimeOn()) {
      DbWaitPolicy wait;
      wait.lockWaitSeconds = ArchiveLockWaitSetting();
      liveArchiver_ = std::make_unique<LiveArchiver>(ArchiveUrlSetting(), wait);
      liveArchiver_->OnChange(ChangeKind::RealTimeStarted, LiveSourceOf(session_));
    } else if (liveArchiver_) {
      liveArchiver_->OnChange(change, session_);
    }
  }
}

void EGSE_MDI::AdviseByteOrder() {
  // The namespace is needed: inside this class the plain name means the member itself, which hides
  // the free function that does the judging.
  const ByteOrderAdvice advice = taviron::AdviseByteOrder(session_);
  const ByteOrderCheck& check = advice.check;
  // Both flags are set before the early return, so that a reading found in order clears an earlier
  // doubt. A request to ask again keeps the question open for the polls that follow.
  byteOrderDoubtful_ = advice.advise;
  byteOrderAdvicePending_ = advice.askAgain;
  if (!advice.advise) return;
  const bool other = !session_.ByteReverse();
  const std::string path = session_.DataFileName();
  const FileFormat format = session_.Format();
  // The button may be clicked long after the notice appeared, so path, format and order are copied
  // now. Whether collection is on is asked at the click, because a plain load would end a
  // collection that is running.
  const auto reload = [this, path, format, other] {
    if (session_.RealTimeOn()) {
      ReloadRealTimeLog(other);
    } else {
      LoadFileAs(path, format, other);
    }
  };
  notice_->ShowNotice(
      QString("%1 reads almost only unknown packets with Byte Reverse %2: %3 of %4 lander "
              "packets start with a known packet identifier, against %5 in the other byte "
              "order.")
          .arg(QString::fromStdString(path))
          .arg(session_.ByteReverse() ? "on" : "off")
          .arg(check.knownAsRead)
          .arg(check.records)
          .arg(check.knownReversed),
      QString("Reload with Byte Reverse %1").arg(other ? "on" : "off"), reload);
}

void EGSE_MDI::OfferReloadInThisOrder() {
  // Without a file there is nothing to read again, and a text format has no byte order that could
  // differ.
  if (session_.DataFileName().empty() || !IsBinaryFormat(session_.Format())) return;
  // The user has come back to the order the packets were read in. With a file read with Byte
  // Reverse on, switching it off shows the notice and switching it on again removes it.
  if (session_.ByteReverse() == session_.StoreByteReverse()) {
    notice_->HideNotice();
    return;
  }
  const std::string path = session_.DataFileName();
  const FileFormat format = session_.Format();
  notice_->ShowNotice(
      QString("Byte Reverse is now %1, but %2 was classified with it %3: its packet lists and "
              "sensor readings still follow the old order until it is loaded again.")
          .arg(session_.ByteReverse() ? "on" : "off")
          .arg(QString::fromStdString(path))
          .arg(session_.StoreByteReverse() ? "on" : "off"),
      QString("Reload with Byte Reverse %1").arg(session_.ByteReverse() ? "on" : "off"),
      [this, path, format] {
        // During collection the log is read again from its first packet
        // and collection goes on.
        if (session_.RealTimeOn()) {
          ReloadRealTimeLog(session_.ByteReverse());
        } else {
          LoadFile(path, format);
        }
      });
}

void EGSE_MDI::ReportFileState() {
  // An empty text stands for a file that is as it should be, so after one of the file changes it
  // means that the file has returned.
  const std::string notice = LoadedFileNotice(session_);
  notice_->ShowNotice(QString::fromStdString(
      notice.empty() ? "The loaded file " + session_.DataFileName() + " is back." : notice));
}

void EGSE_MDI::FitIntoArea(QMdiSubWindow* sub) const {
  const QRect area = area_->viewport()->rect();
  if (area.width() < 1 || area.height() < 1) return;
  const QSize least = sub->minimumSize();
  const Box fitted = FitBox(BoxOf(sub->geometry()), BoxOf(area), {least.width(), least.height()});
  sub->setGeometry(RectOf(fitted));
}

void EGSE_MDI::TileWindows() {
  // Rows filled left to right with the windows at their sizes; a window
  // that can be resized takes its share of what its row leaves free.
  const QRect area = area_->viewport()->rect();
  QList<QMdiSubWindow*> subs;
  for (QMdiSubWindow* sub : area_->subWindowList()) {
    if (sub->isVisible() && !sub->isMinimized()) subs << sub;
  }
  if (subs.isEmpty()) return;
  for (QMdiSubWindow* sub : subs) {
    // A maximized window has the size of the whole area and would fill a row by itself, so it goes
    // back to its normal size before anything is measured.
    if (sub->isMaximized()) sub->showNormal();
  }
  // Tallest first, so that windows of similar height share a row and little room is lost below the
  // lower ones. The stable sort leaves windows of equal height in the order the area lists them.
  std::stable_sort(subs.begin(), subs.end(), [](const QMdiSubWindow* a, const QMdiSubWindow* b) {
    return a->height() > b->height();
  });
  struct Row {
    QList<QMdiSubWindow*> windows;
    int width = 0;
    int height = 0;
  };
  std::vector<Row> rows(1);
  for (QMdiSubWindow* sub : subs) {
    // A resizable window is measured by its hint and not by its present size, which an earlier
    // tiling may have stretched; otherwise it would grow from one tiling to the next.
    const QSize size =
        FixedSize(sub) ? sub->size() : sub->sizeHint().expandedTo(sub->minimumSize());
    // In an area 1000 wide, windows of 400, 500 and 300 give a first row of 900, and the third
    // opens a new row because 1200 would not fit. An empty row takes its window at any width, so
    // one wider than the area does not leave a blank row before it.
    if (!rows.back().windows.isEmpty() && rows.back().width + size.width() > area.width()) {
      rows.emplace_back();
    }
    Row& row = rows.back();
    row.windows << sub;
    row.width += size.width();
    row.height = std::max(row.height, size.height());
    sub->resize(size);
  }
  // When the rows run past the area's foot, a grid of equal cells keeps
  // every window in sight.
  int total = 0;
  for (const Row& row : rows) total += row.height;
  if (total > area.height()) {
    const std::vector<Box> cells =
        GridTiles(static_cast<int>(subs.size()), {0, 0, area.width(), area.height()});
    for (int i = 0; i < subs.size(); ++i) {
      const Box& cell = cells[static_cast<size_t>(i)];
      // A cell can be smaller than a window allows. The window then keeps its minimum size and
      // reaches over its neighbour.
      subs[i]->resize(std::max(cell.width, subs[i]->minimumWidth()),
                      std::max(cell.height, subs[i]->minimumHeight()));
      subs[i]->move(cell.x, cell.y);
    }
    return;
  }
  // Resizable windows of the last row also take the height left below it.
  int y = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    Row& row = rows[r];
    int stretchable = 0;
    for (QMdiSubWindow* sub : row.windows) stretchable += FixedSize(sub) ? 0 : 1;
    // A row 700 wide in an area of 1000 leaves 300, so two resizable windows get 150 each. What
    // the whole-number division leaves over stays free at the right, and a row of fixed windows is
    // not widened.
    const int spare = std::max(0, area.width() - row.width);
    // With rows 300 and 200 high in an area of 600, the last one gets max(200, 600 - 300) = 300
    // and so reaches the foot of the area.
    const int rowHeight =
        r + 1 == rows.size() ? std::max(row.height, area.height() - y) : row.height;
    int x = 0;
    for (QMdiSubWindow* sub : row.windows) {
      if (!FixedSize(sub)) {
        sub->resize(sub->width() + (stretchable > 0 ? spare / stretchable : 0), rowHeight);
      }
      sub->move(x, y);
      x += sub->width();
    }
    y += rowHeight;
  }
}

void EGSE_MDI::CascadeWindows() {
  // Each window at its own size, one title bar lower and to the right of
  // the one before, shrunk where the area is smaller; back to the top left
  // when one would leave the area.
  const QRect area = area_->viewport()->rect();
  const int step = std::max(20, fontMetrics().height() + 10);
  QList<QMdiSubWindow*> subs;
  std::vector<Extent> sizes;
  std::vector<Extent> minimums;
  for (QMdiSubWindow* sub : area_->subWindowList(QMdiArea::StackingOrder)) {
    if (!sub->isVisible() || sub->isMinimized()) continue;
    if (sub->isMaximized()) sub->showNormal();
    subs << sub;
    sizes.push_back({sub->width(), sub->height()});
    const QSize least = sub->minimumSize();
    minimums.push_back({least.width(), least.height()});
  }
  const std::vector<Box> boxes = CascadeBoxes(sizes, BoxOf(area), step, minimums);
  for (int i = 0; i < subs.size(); ++i) {
    subs[i]->setGeometry(RectOf(boxes[static_cast<size_t>(i)]));
    subs[i]->raise();
  }
}

// ---------------------------------------------------------------------------
// Loading

void EGSE_MDI::Open_EGSE_File(FileFormat format) {
  std::optional<std::string> path = dialogs_.OpenFile();
  if (!path) return;  // cancelled: silent
  LoadFile(*path, format);
}

bool EGSE_MDI::LoadFile(const std::string& path, FileFormat format) {
  // The progress dialog handles events during a load, so a drop or a notice button could ask for
  // another one before the first has finished. That second request is refused without a message.
  if (loading_) return false;
  if (const std::string err = OpenErrorText(path); !err.empty()) {
    dialogs_.Message(err, MessageButtons::Ok);
    return false;
  }
  // No poll may run while the store is rebuilt; a load that does not
  // complete leaves collection as it was.
  const bool wasPolling = Timer1.isActive();
  Timer1.stop();
  loading_ = true;
  LoadOutcome r;
  {
    // The inner block destroys the dialog before the result is looked at, so that no message has
    // to appear above a progress dialog that is still open.
    ProgressScope progress(this, "Loading " + path, progressDelayMs_, progressHook);
    r = session_.Load(path, format, [&](double fraction) { return progress.Step(fraction); });
    progress.Close();
  }
  loading_ = false;
  if (r.Failed()) {
    // A load the user cancelled ends silently; any other error that was reported is shown with the
    // name of the file.
    if (r.error && !r.error->cancelled) {
      dialogs_.Message("The file " + PrintablePath(path) + " could not be loaded: " + r.Message(),
                       MessageButtons::Ok);
    }
    // Only the failed path resumes polling. After a successful load the collection is over, and
    // SessionChanging has stopped the timer and cleared the tick.
    if (wasPolling && session_.RealTimeOn()) Timer1.start();
    return false;
  }
  // Recorded only once the file has loaded, together with the format and order that worked, so
  // that LoadRecent and a later drop of the same file can repeat the reading.
  recent_.Add(path, format, session_.ByteReverse());
  {
    QSettings settings;
    QStringList lines;
    for (const std::string& l : recent_.Serialize()) lines << QString::fromStdString(l);
    settings.setValue("recentFiles", lines);
  }
  RebuildRecentMenu();
  UpdateStatusBar();
  return true;
}

// Switches to the order given and loads. Unlike LoadFileAs, it leaves the new order in force when
// the load fails. The order is set only if it differs, which avoids a needless rebuild of the open
// windows.
bool EGSE_MDI::LoadRecording(const std::string& path, FileFormat format, bool byteReverse) {
  if (loading_) return false;
  if (session_.ByteReverse() != byteReverse) session_.SetByteReverse(byteReverse);
  return LoadFile(path, format);
}

bool EGSE_MDI::AddToArchive() {
  if (loading_ || archiving_) return false;
  if (session_.DataFileName().empty()) {
    dialogs_.Message(kNoFileLoadedText, MessageButtons::Ok);
    return false;
  }
  const std::string url = ArchiveUrlSetting();
  // The add reads the file itself, on a worker thread with its own
  // connection; the session is left alone there and the polls go on.
  const auto run = [&](bool replace) {
    ArchiveAddRequest request{session_.DataFileName(), session_.Format(), session_.ByteReverse(),
                              ConfigurationOf(session_)};
    request.replace = replace;
    archiving_ = true;
    ArchiveAddJob job(url, std::move(request), ArchiveLockWaitSetting());
    {
      const std::string text = "Adding " + session_.DataFileName() + " to the archive";
      ProgressScope progress(this, text, progressDelayMs_, progressHook);
      job.Wait([&](double f, bool waitingForLock) {
        progress.SetText(waitingForLock
                             ? text + "\nWaiting for the archive, locked by another program\u2026"
                             : text);
        return progress.Step(f);
      });
      progress.Close();
    }
    archiving_ = false;
    if (job.OpenError()) {
      ArchiveAddOutcome failed;
      failed.error = job.OpenError();
      return failed;
    }
    return job.Outcome();
  };
  ArchiveAddOutcome r = run(false);
  if (r.Failed() && r.replaceable > 0) {
    // Archived before in another format or byte order: read it again?
    const std::string reading = std::string(session_.FileFormatName()) + " with Byte Reverse " +
                                (session_.ByteReverse() ? "on" : "off");
    if (dialogs_.Message("The file holds the bytes of recording " + std::to_string(r.replaceable) +
                             " of the archive " + DisplayUrl(url) + ", archived as " +
                             r.archivedAs + ".\nRead the recording again as " + reading + "?",
                         MessageButtons::YesNo) != MessageAnswer::Yes) {
      return false;
    }
    r = run(true);
  }
  if (r.Failed()) {
    if (!r.error->Cancelled()) dialogs_.Message(r.error->message, MessageButtons::Ok);
    return false;
  }
  const std::string name = DisplayUrl(url);
  std::string text;
  switch (r.kind) {
    case ArchiveAddKind::Added:
      text = "The file was added to the archive " + name + " as recording " +
             std::to_string(r.recordingId);
      break;
    case ArchiveAddKind::Grown:
      text = "The new packets of the file were added to recording " +
             std::to_string(r.recordingId) + " of the archive " + name;
      break;
    case ArchiveAddKind::Unchanged:
      text = "The file is already in the archive " + name + " as recording " +
             std::to_string(r.recordingId);
      if (!r.note.empty()) text = "The file is already in the archive " + name + ": " + r.note;
      break;
    case ArchiveAddKind::Replaced:
      text = "Recording " + std::to_string(r.recordingId) + " of the archive " + name +
             " was read again from the file";
      break;
  }
  if (r.kind != ArchiveAddKind::Unchanged) {
    text += " (" + std::to_string(r.informationRows) + " information packets, " +
            std::to_string(r.housekeepingRows) + " housekeeping packets, " +
            std::to_string(r.shortTests) + " short tests, " + std::to_string(r.spectra) +
            " spectra, " + std::to_string(r.limitTransitions) + " limit transitions)";
  }
  if (r.kind != ArchiveAddKind::Unchanged && !r.note.empty()) text += "\n" + r.note;
  if (ViewerWindow* campaign = FindWindow(Campaign::kId)) campaign->Update();
  dialogs_.Message(text, MessageButtons::Ok);
  return r.kind != ArchiveAddKind::Unchanged;
}

bool EGSE_MDI::LoadDroppedFile(const std::string& path) {
  // A file read before comes back in its format and byte order; another
  // one gets the format its content suggests and the current byte order.
  LoadChoice suggestion{SuggestFormat(path), session_.ByteReverse()};
  if (const RecentFile* known = recent_.Find(path)) {
    suggestion = {known->format, known->byteReverse};
  }
  const std::optional<LoadChoice> choice = dialogs_.ChooseLoad(path, suggestion);
  if (!choice) return false;
  // Goes through LoadFileAs because the chosen order may differ from the present one, which is
  // then restored if the load fails or is cancelled.
  return LoadFileAs(path, choice->format, choice->byteReverse);
}

void EGSE_MDI::dragEnterEvent(QDragEnterEvent* event) {
  // This only signals that a drop is possible. Whether the first item really is a local file is
  // decided in dropEvent.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void EGSE_MDI::dropEvent(QDropEvent* event) {
  const auto urls = event->mimeData()->urls();
  // The first item alone counts: further files dropped with it are ignored, and a first item that
  // is not local ends the drop without a message.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  const std::string path = urls.first().toLocalFile().toStdString();
  // Finish the drop before the format question is asked.
  QTimer::singleShot(0, this, [this, path] { LoadDroppedFile(path); });
}

void EGSE_MDI::closeEvent(QCloseEvent* event) {
  Timer1.stop();
  for (QMdiSubWindow* sub : area_->subWindowList()) SaveWindowPlace(sub);
  SaveMainWindowPlace();
  QMainWindow::closeEvent(event);
}

// Only the session is changed. The tick, the reopened windows and the offer to reload follow in
// SessionChanging, as they do when another part of the program switches the order.
void EGSE_MDI::ToggleByteReverse() { session_.SetByteReverse(!session_.ByteReverse()); }

void EGSE_MDI::ToggleRealTimeCollection() {
  // Collection may be on with its timer paused (the concise window's
  // Pause button): the entry then switches it off.
  if (session_.RealTimeOn()) {
    session_.StopRealTime();
    return;
  }
  StartCollection();
}

// Reads the log again while collection is on; outside it the call is refused.
// OfferReloadInThisOrder passes the order already in force, and then the session's order is not
// touched and only the reading is repeated.
bool EGSE_MDI::ReloadRealTimeLog(bool byteReverse) {
  if (loading_ || !session_.RealTimeOn()) return false;
  if (session_.ByteReverse() != byteReverse) session_.SetByteReverse(byteReverse);
  return StartCollection();
}

std::optional<LogRead> EGSE_MDI::ReadLogOffThread(const LogReadRequest& request,
                                                  const std::string& text,
                                                  std::optional<LoadError>& error) {
  // The session is left alone on the worker: the request holds all the
  // read needs, and the read is taken in here, on this thread.
  BackgroundTask<LogReadOutcome> task([request](const DigestProgressFn& progress) {
    return ReadLogAfresh(request, FractionProgress(progress));
  });
  std::optional<LogReadOutcome> r =
      task.Take(this, QString::fromStdString(text), {progressDelayMs_, progressHook});
  if (!r) {
    error = LoadError{"", true};
    return std::nullopt;
  }
  error = std::move(r->error);
  return std::move(r->read);
}

bool EGSE_MDI::StartCollection() {
  if (loading_) return false;
  const bool wasPolling = Timer1.isActive();
  Timer1.stop();
  loading_ = true;
  std::optional<LoadError> error = PrepareRealTimeLog(session_.RealTimeLogPath());
  std::optional<LogRead> read;
  if (!error) {
    read = ReadLogOffThread(session_.RealTimeLogRequest(),
                            "Loading the real-time log " + session_.RealTimeLogPath(), error);
  }
  loading_ = false;
  if (!read) {
    mnuDisplayRealTimeDataCollection->setChecked(session_.RealTimeOn());
    if (wasPolling) Timer1.start();
    if (error && !error->cancelled) dialogs_.Message(error->message, MessageButtons::Ok);
    return false;
  }
  session_.StartRealTime(std::move(*read));
  return true;
}

void EGSE_MDI::Poll() {
  if (loading_) return;
  if (session_.PollAppending().logRestarted) {
    ReadRestartedLog();
    return;
  }
  session_.CheckLoadedFile();
}

void EGSE_MDI::ReadRestartedLog() {
  const bool wasPolling = Timer1.isActive();
  Timer1.stop();
  loading_ = true;
  std::optional<LoadError> error;
  std::optional<LogRead> read =
      ReadLogOffThread(session_.RealTimeLogRequest(),
                       "The real-time log restarted: reading it again from its first packet\n" +
                           session_.RealTimeLogPath(),
                       error);
  loading_ = false;
  if (read) {
    session_.TakeRestartedLog(std::move(*read));
  } else if (session_.RealTimeOn()) {
    // The lists cannot go on from a log that is another file now: without
    // the read, collection stops and the store stays as it was.
    session_.StopRealTime();
    notice_->ShowNotice(
        QString::fromStdString("Real-time data collection was switched off: the real-time log " +
                               session_.RealTimeLogPath() + " restarted and was not read again" +
                               (error && !error->cancelled ? " (" + error->message + ")." : ".")));
    return;
  }
  if (wasPolling && session_.RealTimeOn()) Timer1.start();
}

void EGSE_MDI::CheckLoadedFile() {
  if (loading_) return;
  // Serves fileWatch_, so that a file that vanishes or changes is noticed without polling as well.
  // Poll makes the same check after reading, which finds it sooner during collection.
  session_.CheckLoadedFile();
}

// ---------------------------------------------------------------------------
// Test menu

void EGSE_MDI::ShowShortTests(const std::string& mode) {
  session_.SetTestMode(mode);
  // The list is built afresh at every opening.
  CloseWindow(ShortMessageLoad::kId);
  ShowWindow(ShortMessageLoad::kId, true);
}

}  // namespace taviron
