#include "app/shell/egse_mdi.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QSettings>
#include <QStatusBar>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/display/picture_area_widget.h"
#include "app/shell/viewer_window.h"
#include "app/shell/window_factory.h"
#include "core/shell/paths.h"

namespace taviron {

namespace {

QAction* AddEntry(QMenu* menu, const QString& caption, const QString& name) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  return a;
}

// The description and number of a file that cannot be opened, in the old
// runtime's numbering (53 file not found, 75 path/file access error, 57
// device I/O error).
std::string OpenErrorText(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f) {
    std::fclose(f);
    return "";
  }
  const int e = errno;
  if (e == ENOENT || e == ENOTDIR) return "File not found; Error number 53";
  if (e == EACCES || e == EISDIR || e == EPERM) {
    return "Path/File access error; Error number 75";
  }
  return std::string(std::strerror(e)) + "; Error number 57";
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
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.setValue(0);
  }
  // False when the user cancelled.
  bool Step(double fraction) {
    dialog_.setValue(static_cast<int>(fraction * 1000));
    QCoreApplication::processEvents();
    if (hook_ && !hook_(fraction)) return false;
    return !dialog_.wasCanceled();
  }
  void Close() { dialog_.close(); }

 private:
  QProgressDialog dialog_;
  const std::function<bool(double)>& hook_;
};

}  // namespace

EGSE_MDI::EGSE_MDI(EgseState& state, UserDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), state_(state), dialogs_(dialogs), ctx_{state, dialogs, *this} {
  setObjectName("EGSE_MDI");
  setWindowTitle("Taviron EGSE");
  area_ = new QMdiArea(this);
  area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(area_);
  Timer1.setInterval(500);
  connect(&Timer1, &QTimer::timeout, this, &EGSE_MDI::Poll);
  BuildMenus();
  setAcceptDrops(true);
  statusLabel_ = new QLabel(this);
  statusBar()->addWidget(statusLabel_, 1);
  QSettings settings;
  std::vector<std::string> lines;
  for (const QString& l : settings.value("recentFiles").toStringList())
    lines.push_back(l.toStdString());
  recent_ = RecentFiles::Deserialize(lines);
  RebuildRecentMenu();
  UpdateStatusBar();
  resize(1280, 900);
}

EGSE_MDI::~EGSE_MDI() {
  Timer1.stop();
  // Child windows hold references to the context; close them first.
  for (auto& [id, sub] : open_) {
    if (sub) sub->disconnect(this);
  }
  open_.clear();
  // Destroyed now, while the context they refer to still exists (a close
  // would only schedule their deletion).
  const QList<QMdiSubWindow*> subs = area_->subWindowList();
  for (QMdiSubWindow* sub : subs) delete sub;
}

void EGSE_MDI::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File          ");
  file->setObjectName("mnuFile");
  connect(AddEntry(file, "Load &CSS file (282 bytes)", "mnuFileLoad_CSS"), &QAction::triggered,
          this, [this] { Open_EGSE_File(FileFormat::CSS); });
  connect(AddEntry(file, "Load &GRM file (280 bytes)", "mnuLoadFile_GRM"), &QAction::triggered,
          this, [this] { Open_EGSE_File(FileFormat::GRM); });
  connect(AddEntry(file, "Load & FM file (280 bytes)", "mnuLoadFile_FM"), &QAction::triggered, this,
          [this] { Open_EGSE_File(FileFormat::FM); });
  connect(AddEntry(file, "Load &QM file (282 bytes)", "mnuLoadFile_QM"), &QAction::triggered, this,
          [this] { Open_EGSE_File(FileFormat::QM); });
  connect(AddEntry(file, "Load File (&OSK format)", "mnuLoadFile_OskFormat"), &QAction::triggered,
          this, [this] { Open_EGSE_File(FileFormat::OSK); });
  recentMenu_ = file->addMenu("Recent &Files");
  recentMenu_->setObjectName("mnuRecentFiles");
  file->addSeparator();
  connect(AddEntry(file, "E&xit", "mnuExit"), &QAction::triggered, this, [this] {
    Timer1.stop();
    area_->closeAllSubWindows();
    close();
  });

  QMenu* display = menuBar()->addMenu("&Display          ");
  display->setObjectName("mnuDisplay");
  connect(AddEntry(display, "&Concise Data", "mnuDisplayConciseData"), &QAction::triggered, this,
          [this] { ShowWindow(WindowId::Concise, true); });
  connect(AddEntry(display, "&Raw Data", "mnuDisplayRawData"), &QAction::triggered, this,
          [this] { ShowWindow(WindowId::RawData, true); });
  connect(AddEntry(display, "&Summary", "mnuDisplaySUmmary"), &QAction::triggered, this,
          [this] { ShowWindow(WindowId::Summary, true); });
  display->addSeparator();
  mnuDisplayByteReverse = AddEntry(display, "&Byte Reverse", "mnuDisplayByteReverse");
  mnuDisplayByteReverse->setCheckable(true);
  mnuDisplayByteReverse->setChecked(state_.ByteReverse);
  connect(mnuDisplayByteReverse, &QAction::triggered, this, [this] { ToggleByteReverse(); });
  mnuDisplayRealTimeDataCollection =
      AddEntry(display, "Real &Time Data Collection", "mnuDisplayRealTimeDataCollection");
  mnuDisplayRealTimeDataCollection->setCheckable(true);
  mnuDisplayRealTimeDataCollection->setChecked(false);
  connect(mnuDisplayRealTimeDataCollection, &QAction::triggered, this,
          [this] { ToggleRealTimeCollection(); });
  display->addSeparator();
  connect(AddEntry(display, "Sensor &Trend", "mnuDisplaySensorTrend"), &QAction::triggered, this,
          [this] { ShowWindow(WindowId::Trend, true); });

  QMenu* calibration = menuBar()->addMenu("&Calibration          ");
  calibration->setObjectName("mnuCalibration");
  connect(AddEntry(calibration, "&Aux AD590 Temp", "mnuAuxAD590Temp"), &QAction::triggered, this,
          [this] { ShowWindow(WindowId::AD590_Cal, true); });
  connect(AddEntry(calibration, "&Pressure Sensors", "mnuCalibrate_Pressure_Sensors"),
          &QAction::triggered, this, [this] { ShowWindow(WindowId::Calibration, true); });

  QMenu* test = menuBar()->addMenu("&Test          ");
  test->setObjectName("mnuTest");
  connect(AddEntry(test, "&Cruise Phase Mode", "mnuTest_Cruise_Phase_mode"), &QAction::triggered,
          this, [this] { ShowShortTests("Cruise Phase"); });
  connect(AddEntry(test, "&EAFT", "mnuTest_EAFT_mode"), &QAction::triggered, this,
          [this] { ShowShortTests("EAFT"); });
  connect(AddEntry(test, "&General Tests", "mnuGeneraltests"), &QAction::triggered, this,
          [this] { ShowWindow(WindowId::TestForm, false); });

  QMenu* exportMenu = menuBar()->addMenu("&Export           ");
  exportMenu->setObjectName("mnuExport");
  connect(AddEntry(exportMenu, "&Housekeeping", "mnuExportHousekeeping"), &QAction::triggered, this,
          [this] { ShowExport(WindowId::Export_HK); });
  connect(AddEntry(exportMenu, "Science &Auxilliary", "mnuExportScienceAuxilliary"),
          &QAction::triggered, this, [this] { ShowExport(WindowId::Export_Aux); });
  connect(AddEntry(exportMenu, "Science &Spectra", "mnuExportScienceSpectra"), &QAction::triggered,
          this, [this] { ShowExport(WindowId::Export_Spectra); });
  connect(
      AddEntry(exportMenu, "&Docking Station Calibration", "mnuExportDockingStationCalibration"),
      &QAction::triggered, this, [this] { ShowExport(WindowId::Export_DS_Cal); });

  BuildWindowMenu();
}

void EGSE_MDI::BuildWindowMenu() {
  windowMenu_ = menuBar()->addMenu("&Window");
  windowMenu_->setObjectName("mnuWindow");
  connect(windowMenu_, &QMenu::aboutToShow, this, [this] {
    windowMenu_->clear();
    connect(AddEntry(windowMenu_, "&Tile", "mnuWindowTile"), &QAction::triggered, area_,
            &QMdiArea::tileSubWindows);
    connect(AddEntry(windowMenu_, "&Cascade", "mnuWindowCascade"), &QAction::triggered, area_,
            &QMdiArea::cascadeSubWindows);
    connect(AddEntry(windowMenu_, "Close &All", "mnuWindowCloseAll"), &QAction::triggered, this,
            [this] {
              std::vector<WindowId> ids;
              for (const auto& [id, sub] : open_) ids.push_back(id);
              for (WindowId id : ids) CloseWindow(id);
            });
    windowMenu_->addSeparator();
    int n = 1;
    for (QMdiSubWindow* sub : area_->subWindowList()) {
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
    const QString caption =
        QString("&%1 %2  (%3)")
            .arg(n++)
            .arg(QString::fromStdString(r.path))
            .arg(QString::fromUtf8(FormatName(r.format).data(),
                                   static_cast<int>(FormatName(r.format).size())));
    QAction* a = recentMenu_->addAction(caption);
    const RecentFile entry = r;
    connect(a, &QAction::triggered, this, [this, entry] { LoadFile(entry.path, entry.format); });
  }
  recentMenu_->setEnabled(!recent_.Items().empty());
}

void EGSE_MDI::UpdateStatusBar() {
  if (!statusLabel_) return;
  QStringList parts;
  if (state_.DataFileName.empty()) {
    parts << "No file loaded";
  } else {
    parts << QString::fromStdString(state_.DataFileName)
          << QString::fromUtf8(state_.FileFormatName().data(),
                               static_cast<int>(state_.FileFormatName().size()));
  }
  parts << (state_.ByteReverse ? "Byte reverse (low byte first)" : "High byte first");
  parts << QString("Lander packets: %1").arg(state_.Counts().LanderPacketCount);
  if (realTimeOn_) parts << (Timer1.isActive() ? "Real time" : "Real time (paused)");
  statusLabel_->setText(parts.join("   |   "));
}

void EGSE_MDI::SaveWindowPlace(WindowId id, QPoint pos) {
  QSettings settings;
  settings.setValue(QString("windowPlace/%1").arg(static_cast<int>(id)), pos);
}

QAction* EGSE_MDI::Action(const QString& objectName) const {
  return findChild<QAction*>(objectName);
}

bool EGSE_MDI::RealTimeOn() const { return realTimeOn_; }

// ---------------------------------------------------------------------------
// Windows

ViewerWindow* EGSE_MDI::ShowWindow(WindowId id, bool bringToFront) {
  if (auto it = open_.find(id); it != open_.end() && it->second) {
    QMdiSubWindow* sub = it->second;
    sub->show();
    if (bringToFront) {
      sub->raise();
      area_->setActiveSubWindow(sub);
    }
    return qobject_cast<ViewerWindow*>(sub->widget());
  }
  ViewerWindow* w = CreateWindow(id, ctx_);
  if (!w) return nullptr;
  QMdiSubWindow* sub = area_->addSubWindow(w);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setWindowTitle(w->windowTitle().isEmpty() ? QString(WindowCaption(id)) : w->windowTitle());
  connect(w, &QWidget::windowTitleChanged, sub, &QMdiSubWindow::setWindowTitle);
  open_[id] = sub;
  connect(sub, &QObject::destroyed, this, [this, id, sub] {
    auto it = open_.find(id);
    if (it != open_.end() && it->second == sub) open_.erase(it);
  });
  {
    QSettings settings;
    const QVariant place = settings.value(QString("windowPlace/%1").arg(static_cast<int>(id)));
    if (place.isValid()) sub->move(place.toPoint());
  }
  sub->adjustSize();
  sub->show();
  if (bringToFront) {
    sub->raise();
    area_->setActiveSubWindow(sub);
  }
  return w;
}

ViewerWindow* EGSE_MDI::FindWindow(WindowId id) const {
  auto it = open_.find(id);
  if (it == open_.end() || !it->second) return nullptr;
  return qobject_cast<ViewerWindow*>(it->second->widget());
}

void EGSE_MDI::CloseWindow(WindowId id) {
  auto it = open_.find(id);
  if (it == open_.end()) return;
  QMdiSubWindow* sub = it->second;
  open_.erase(it);
  if (sub) {
    SaveWindowPlace(id, sub->pos());
    if (auto* w = qobject_cast<ViewerWindow*>(sub->widget())) w->close();
    sub->close();
  }
}

void EGSE_MDI::PlaceWindowTwips(ViewerWindow* w, int leftTwips, int topTwips) {
  if (!w) return;
  MoveWindow(w, QPoint(TwipsToPixelsX(area_, leftTwips), TwipsToPixelsY(area_, topTwips)));
}

QPoint EGSE_MDI::WindowPosition(ViewerWindow* w) const {
  for (const auto& [id, sub] : open_) {
    if (sub && sub->widget() == w) return sub->pos();
  }
  return {};
}

void EGSE_MDI::MoveWindow(ViewerWindow* w, QPoint pos) {
  for (const auto& [id, sub] : open_) {
    if (sub && sub->widget() == w) {
      sub->move(pos);
      return;
    }
  }
}

void EGSE_MDI::SetRealTimeTimerEnabled(bool enabled) {
  if (enabled) {
    Timer1.start();
  } else {
    Timer1.stop();
  }
  UpdateStatusBar();
}

void EGSE_MDI::Reload_Open_Windows() {
  for (WindowId id :
       {WindowId::RawData, WindowId::Summary, WindowId::Concise, WindowId::Housekeeping}) {
    ViewerWindow* w = FindWindow(id);
    if (!w) continue;
    const QPoint pos = WindowPosition(w);
    CloseWindow(id);
    if (ViewerWindow* again = ShowWindow(id, false)) MoveWindow(again, pos);
  }
  // The trend window keeps its chosen sensors and notices the new file.
  if (ViewerWindow* trend = FindWindow(WindowId::Trend)) trend->UpdateRealtime();
}

void EGSE_MDI::Update_Realtime_Windows() {
  for (WindowId id : {WindowId::RawData, WindowId::Summary, WindowId::Concise,
                      WindowId::Housekeeping, WindowId::Trend}) {
    if (ViewerWindow* w = FindWindow(id)) w->UpdateRealtime();
  }
}

// ---------------------------------------------------------------------------
// Loading

void EGSE_MDI::UpdateCaption() {
  setWindowTitle(QString::fromStdString("Taviron EGSE  --- " +
                                        std::string(state_.FileFormatName()) +
                                        "         File loaded - " + state_.DataFileName));
}

void EGSE_MDI::Open_EGSE_File(FileFormat format) {
  std::optional<std::string> path = dialogs_.OpenFile();
  if (!path) return;  // cancelled: silent
  LoadFile(*path, format);
}

bool EGSE_MDI::LoadFile(const std::string& path, FileFormat format) {
  if (loading_) return false;
  if (const std::string err = OpenErrorText(path); !err.empty()) {
    dialogs_.Message(err, MessageButtons::Ok);
    return false;
  }
  // No poll may run while the store is rebuilt; a load that does not
  // complete leaves collection as it was.
  const bool wasCollecting = Timer1.isActive();
  Timer1.stop();
  loading_ = true;
  ProgressScope progress(this, "Loading " + path, progressDelayMs_, progressHook);
  auto onProgress = [&](double fraction) { return progress.Step(fraction); };
  auto e = state_.Load(path, format, onProgress);
  progress.Close();
  loading_ = false;
  if (e) {
    if (!e->cancelled) {
      dialogs_.Message("The file " + path + " could not be loaded: " + e->message,
                       MessageButtons::Ok);
    }
    if (wasCollecting && realTimeOn_) Timer1.start();
    return false;
  }
  UpdateCaption();
  Reload_Open_Windows();
  StopRealTime();
  recent_.Add(path, format);
  {
    QSettings settings;
    QStringList lines;
    for (const std::string& l : recent_.Serialize()) lines << QString::fromStdString(l);
    settings.setValue("recentFiles", lines);
  }
  RebuildRecentMenu();
  UpdateStatusBar();
  emit FileLoaded();
  return true;
}

bool EGSE_MDI::LoadDroppedFile(const std::string& path) {
  const FileFormat suggested = SuggestFormat(path);
  const QStringList items{"CSS", "QM", "GRM", "FM", "OSK"};
  const int current = std::max<int>(
      0, static_cast<int>(items.indexOf(QString::fromUtf8(FormatName(suggested).data()))));
  bool ok = false;
  const QString choice =
      QInputDialog::getItem(this, "Taviron EGSE", QString::fromStdString("Load " + path + " as"),
                            items, current, false, &ok);
  if (!ok) return false;
  const auto format = ParseFormat(choice.toStdString());
  return format && LoadFile(path, *format);
}

void EGSE_MDI::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void EGSE_MDI::dropEvent(QDropEvent* event) {
  const auto urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  const std::string path = urls.first().toLocalFile().toStdString();
  // Finish the drop before the format question is asked.
  QTimer::singleShot(0, this, [this, path] { LoadDroppedFile(path); });
}

void EGSE_MDI::closeEvent(QCloseEvent* event) {
  Timer1.stop();
  for (const auto& [id, sub] : open_) {
    if (sub) SaveWindowPlace(id, sub->pos());
  }
  QMainWindow::closeEvent(event);
}

void EGSE_MDI::ToggleByteReverse() {
  state_.ByteReverse = !state_.ByteReverse;
  mnuDisplayByteReverse->setChecked(state_.ByteReverse);
  Reload_Open_Windows();
  UpdateStatusBar();
}

void EGSE_MDI::StopRealTime() {
  Timer1.stop();
  realTimeOn_ = false;
  mnuDisplayRealTimeDataCollection->setChecked(false);
  UpdateStatusBar();
}

void EGSE_MDI::ToggleRealTimeCollection() {
  // Collection may be on with its timer paused (the concise window's
  // Pause button): the entry then switches it off.
  if (realTimeOn_) {
    StopRealTime();
    return;
  }
  const std::string log = state_.RealTimeLogPath;
  const std::string folder = QFileInfo(QString::fromStdString(log)).absolutePath().toStdString();
  if (!QFileInfo(QString::fromStdString(folder)).isDir()) {
    mnuDisplayRealTimeDataCollection->setChecked(false);
    dialogs_.Message("The folder of the real-time log does not exist: " + folder +
                         "\nReal-time data collection stays off.",
                     MessageButtons::Ok);
    return;
  }
  loading_ = true;
  std::optional<LoadError> e;
  {
    ProgressScope progress(this, "Loading the real-time log " + log, progressDelayMs_,
                           progressHook);
    e = state_.StartRealTime(log, [&](double f) { return progress.Step(f); });
    progress.Close();
  }
  loading_ = false;
  if (e) {
    mnuDisplayRealTimeDataCollection->setChecked(false);
    if (!e->cancelled) dialogs_.Message(e->message, MessageButtons::Ok);
    return;
  }
  setWindowTitle(
      QString::fromStdString("Taviron EGSE             File loaded - " + state_.DataFileName));
  Reload_Open_Windows();
  Save_Packet_Counts(state_.store);
  Timer1.start();
  realTimeOn_ = true;
  mnuDisplayRealTimeDataCollection->setChecked(true);
  UpdateStatusBar();
}

void EGSE_MDI::Poll() {
  if (loading_) return;
  if (state_.Poll() <= 0) return;
  Update_Realtime_Windows();
  Save_Packet_Counts(state_.store);
  UpdateStatusBar();
}

// ---------------------------------------------------------------------------
// Export and test menus

void EGSE_MDI::ShowExport(WindowId id) {
  if (state_.DataFileName.empty()) {
    dialogs_.Message("Please load an EGSE data file", MessageButtons::Ok);
    return;
  }
  if (id == WindowId::Export_Spectra &&
      state_.Counts().GcSpectrumCount + state_.Counts().CompleteSpectraCount < 1) {
    dialogs_.Message("The EGSE data file contains no spectra", MessageButtons::Ok);
    return;
  }
  if (ViewerWindow* w = ShowWindow(id, true)) PlaceWindowTwips(w, 4000, 1000);
}

void EGSE_MDI::ShowShortTests(const std::string& mode) {
  state_.TestMode = mode;
  // The list is built afresh at every opening.
  CloseWindow(WindowId::ShortMessageLoad);
  ShowWindow(WindowId::ShortMessageLoad, true);
}

}  // namespace taviron
