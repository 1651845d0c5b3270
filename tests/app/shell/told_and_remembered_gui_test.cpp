// What the main window tells and remembers: the byte order that reads a
// file, the places of windows, polling, and a loaded file that goes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/display/picture_area_widget.h"
#include "app/export/export_frame_widget.h"
#include "app/export/export_hk.h"
#include "app/limits/limits_dialog.h"
#include "app/shell/egse_mdi.h"
#include "app/shell/notice_bar.h"
#include "app/viewers/concise_form.h"
#include "app/viewers/raw_data.h"
#include "app/viewers/summary.h"
#include "core/export/export_settings.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

// Drives a whole main window against a temporary copy of the sample files and checks what the user
// is told. The window works on the fixture's session, so an action through the window is checked
// in the session's counts and byte order as well as in the notice bar and status bar. The session
// keeps two orders: the Byte Reverse setting and the order in which its store was classified; many
// of the tests turn on the two differing. Dialogs are answered from a script, with the answers
// queued before the action that asks for them.
class ToldTest : public ::testing::Test {
 protected:
  // Copies the samples because some tests delete or replace them. A fatal assertion here makes
  // gtest skip the test body but still run TearDown, which copes with a window that was not built.
  void SetUp() override {
    const fs::path sample = fs::path(TAVIRON_SOURCE_DIR) / "sample";
    fs::copy(sample / "EGSE_info", dir_ / "EGSE_info", fs::copy_options::recursive);
    fs::copy(sample / "Taviron_Files.txt", dir_ / "Taviron_Files.txt");
    for (const char* f : {"css_sample.dat", "qm_sample.dat", "osk_sample.txt"}) {
      fs::copy(sample / f, dir_ / f);
    }
    // Has to come before the window is built: recent files and window places outlive a window, so
    // those of one test would show up in the next.
    QSettings().clear();
    StartupResult r = StartUp(dir_.string());
    ASSERT_TRUE(r.session) << (r.error ? r.error->message : "");
    // The session is moved to the heap so that its address stays the same for as long as the
    // window works on it.
    session_ = std::make_unique<Session>(std::move(*r.session));
    mdi_ = std::make_unique<EGSE_MDI>(*session_, dialogs_);
    mdi_->resize(1200, 900);
    mdi_->show();
  }
  // The window goes before the session and the dialogs it uses. A test that has already reset it
  // does no harm, since a second reset of an empty pointer does nothing.
  void TearDown() override { mdi_.reset(); }
  std::string File(const char* name) const { return (dir_ / name).string(); }
  // The whole line with all its parts. Tests search it for a fragment when the rest of the wording
  // does not matter, and use StatusSays when a part has to match exactly.
  QString Status() const { return mdi_->StatusLabel()->text(); }
  // The parts of the status bar, one per fact.
  bool StatusSays(const QString& part) const { return Status().split("   |   ").contains(part); }

  test::TempDir tmp_{"told"};
  // Initialised from tmp_, so it must stay declared after it.
  std::filesystem::path dir_ = tmp_.Path();
  ScriptedDialogs dialogs_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<EGSE_MDI> mdi_;
};

TEST_F(ToldTest, AFileReadInTheWrongByteOrderIsToldAndReloadedOnRequest) {
  // The QM sample is stored high byte first; Byte Reverse is on.
  ASSERT_TRUE(mdi_->LoadFile(File("qm_sample.dat"), FileFormat::QM));
  // The load itself succeeds, as every byte can be read in either order; the wrong order shows
  // only in that no packet is recognised as housekeeping.
  EXPECT_EQ(session_->Counts().HousekeepingCount, 0);
  EXPECT_TRUE(session_->ByteReverse()) << "the order is never switched on the user's behalf";
  EXPECT_NE(mdi_->Notice()->Text().indexOf("qm_sample.dat"), -1);
  EXPECT_TRUE(Status().contains("Byte order looks wrong"));
  QPushButton* reload = mdi_->Notice()->ActionButton();
  ASSERT_TRUE(reload->isVisibleTo(mdi_->Notice()));
  EXPECT_EQ(reload->text(), "Reload with Byte Reverse off");
  // One click does two things: it switches the setting off and reads the same file again, which
  // takes the housekeeping count from 0 to 322.
  reload->click();
  EXPECT_FALSE(session_->ByteReverse());
  EXPECT_EQ(session_->Counts().HousekeepingCount, 322);
  EXPECT_TRUE(mdi_->Notice()->Text().isEmpty());
  EXPECT_FALSE(Status().contains("Byte order"));
  // A file in the right order says nothing.
  ASSERT_TRUE(mdi_->LoadFileAs(File("css_sample.dat"), FileFormat::CSS, true));
  EXPECT_TRUE(mdi_->Notice()->Text().isEmpty());
}

TEST_F(ToldTest, ByteReverseWithAFileLoadedOffersTheReload) {
  ASSERT_TRUE(mdi_->LoadFile(File("css_sample.dat"), FileFormat::CSS));
  // Only the setting changes here. The store stays classified with the order on, so setting and
  // store now disagree, and that disagreement is what the notice offers to mend.
  mdi_->ToggleByteReverse();
  EXPECT_EQ(session_->Counts().HousekeepingCount, 322) << "the toggle itself reclassifies nothing";
  EXPECT_NE(mdi_->Notice()->Text().indexOf("classified with it on"), -1);
  EXPECT_TRUE(Status().contains("other byte order"));
  // Back to the order of the store: nothing to offer.
  mdi_->ToggleByteReverse();
  EXPECT_TRUE(mdi_->Notice()->Text().isEmpty());
  // A third toggle leaves the setting off and the store on once more, so that there is a button to
  // click.
  mdi_->ToggleByteReverse();
  mdi_->Notice()->ActionButton()->click();
  // The reload brings the store into line with the setting, even though for this sample that is
  // the wrong order.
  EXPECT_FALSE(session_->StoreByteReverse());
  EXPECT_EQ(session_->Counts().HousekeepingCount, 0) << "the CSS sample read high byte first";
}

// The first `records` lander packets of a sample as the real-time log
// (appended to what it holds).
void AppendToLog(const fs::path& sample, const fs::path& log, std::int64_t from,
                 std::int64_t records) {
  // Takes packets of 282 bytes from the sample, starting at packet `from`, counted from 0. With
  // from 100 and records 50 it skips 28200 bytes and appends 14100. Binary mode on both streams
  // keeps the bytes as they are, and a count of 0 appends nothing.
  std::ifstream in(sample, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::ofstream(log, std::ios::binary | std::ios::app)
      << bytes.substr(static_cast<size_t>(from * 282), static_cast<size_t>(records * 282));
}

TEST_F(ToldTest, RealTimeInTheOtherByteOrderIsToldAtTheStartOrAtTheFirstPolls) {
  // The QM sample is stored high byte first; Byte Reverse is on.  The log
  // holds its first lander packets when collection starts, or nothing yet.
  for (const std::int64_t atStart : {std::int64_t{100}, std::int64_t{0}}) {
    // Names the round in each failure message, since both rounds run the same checks.
    SCOPED_TRACE(atStart);
    const fs::path log = dir_ / ("tmlog" + std::to_string(atStart) + ".dat");
    session_->SetRealTimeLogPath(log.string());
    // Creates an empty log, or empties an old one, so that the file exists when collection starts
    // even in the round that appends nothing to it.
    std::ofstream(log, std::ios::binary).close();
    AppendToLog(dir_ / "qm_sample.dat", log, 0, atStart);
    // The reload at the end of the first round leaves Byte Reverse off, so the second round has to
    // switch it on again to be in the wrong order.
    if (!session_->ByteReverse()) mdi_->ToggleByteReverse();
    mdi_->ToggleRealTimeCollection();
    ASSERT_TRUE(session_->RealTimeOn());
    if (atStart == 0) {
      // An empty log has no packets, known or unknown, so advice at this point would rest on
      // nothing.
      EXPECT_TRUE(mdi_->Notice()->Text().isEmpty()) << "nothing to judge yet";
      AppendToLog(dir_ / "qm_sample.dat", log, 0, 100);
      // Polls by hand rather than waiting for the timer, so that the new packets are in before the
      // next check.
      mdi_->Poll();
    }
    EXPECT_NE(mdi_->Notice()->Text().indexOf("reads almost only unknown packets"), -1);
    QPushButton* reload = mdi_->Notice()->ActionButton();
    ASSERT_TRUE(reload->isVisibleTo(mdi_->Notice()));
    EXPECT_EQ(reload->text(), "Reload with Byte Reverse off");
    reload->click();
    // Read again from its first packet in the other order, still collecting.
    EXPECT_FALSE(session_->ByteReverse());
    EXPECT_TRUE(session_->RealTimeOn());
    EXPECT_TRUE(mdi_->RealTimeTimerEnabled());
    // Exactly 100 and not 200: the reload replaces the packets already collected instead of adding
    // the log to them a second time.
    EXPECT_EQ(session_->Counts().LanderPacketCount, 100);
    EXPECT_GT(session_->Counts().HousekeepingCount, 0);
    EXPECT_TRUE(mdi_->Notice()->Text().isEmpty());
    // Stops collection. Left running, the same toggle in the next round would stop it instead of
    // starting it.
    mdi_->ToggleRealTimeCollection();
  }
}

TEST_F(ToldTest, ByteReverseDuringCollectionOffersTheReloadFromTheFirstPacket) {
  const fs::path log = dir_ / "tmlog.dat";
  session_->SetRealTimeLogPath(log.string());
  AppendToLog(dir_ / "css_sample.dat", log, 0, 100);
  mdi_->ToggleRealTimeCollection();
  ASSERT_TRUE(session_->RealTimeOn());
  EXPECT_TRUE(mdi_->Notice()->Text().isEmpty()) << "the CSS sample reads well as it is";
  // A copy taken before the toggle, to compare with the counts after the poll.
  const PacketCounts before = session_->Counts();
  mdi_->ToggleByteReverse();
  EXPECT_NE(mdi_->Notice()->Text().indexOf("classified with it on"), -1);
  // Polls meanwhile go on in the order of the store: no flood of unknown
  // packets.
  AppendToLog(dir_ / "css_sample.dat", log, 100, 50);
  // The setting is off now but the store was read with it on. A poll that followed the setting
  // would add its 50 packets as unknown, and one store would hold packets read in two orders.
  mdi_->Poll();
  EXPECT_EQ(session_->Counts().LanderPacketCount, 150);
  EXPECT_EQ(session_->Counts().UnknownCount, before.UnknownCount);
  EXPECT_GT(session_->Counts().HousekeepingCount, before.HousekeepingCount);
  QPushButton* reload = mdi_->Notice()->ActionButton();
  ASSERT_TRUE(reload->isVisibleTo(mdi_->Notice()));
  EXPECT_EQ(reload->text(), "Reload with Byte Reverse off");
  // Reads the log again from its start, so all 150 packets, those polled after the toggle
  // included, end up in the one order.
  reload->click();
  EXPECT_TRUE(session_->RealTimeOn());
  EXPECT_TRUE(mdi_->RealTimeTimerEnabled());
  EXPECT_FALSE(session_->StoreByteReverse());
  EXPECT_EQ(session_->Counts().LanderPacketCount, 150);
  EXPECT_EQ(session_->Counts().HousekeepingCount, 0) << "the CSS sample read high byte first";
  // ... which the advice then tells, with the way back.
  EXPECT_NE(mdi_->Notice()->Text().indexOf("reads almost only unknown packets"), -1);
  EXPECT_EQ(mdi_->Notice()->ActionButton()->text(), "Reload with Byte Reverse on");
}

TEST_F(ToldTest, RecentFilesAndDroppedFilesKeepTheByteOrder) {
  ASSERT_TRUE(mdi_->LoadFileAs(File("qm_sample.dat"), FileFormat::QM, false));
  ASSERT_TRUE(mdi_->LoadFileAs(File("css_sample.dat"), FileFormat::CSS, true));
  ASSERT_EQ(mdi_->Recent().Items().size(), 2u);
  // The newest file comes first, so the QM file, loaded before the CSS one, stands at index 1.
  // Each entry carries the order it was read in.
  EXPECT_FALSE(mdi_->Recent().Items()[1].byteReverse);
  // After a restart, the QM entry comes back high byte first.
  mdi_.reset();
  // A copy of the session with a new window on it plays the part of a restarted program. Byte
  // Reverse is set on so that finding it off after LoadRecent can only come from the recent entry.
  Session fresh = *session_;
  fresh.SetByteReverse(true);
  EGSE_MDI again(fresh, dialogs_);
  const RecentFile qm = again.Recent().Items()[1];
  EXPECT_EQ(qm.path, File("qm_sample.dat"));
  ASSERT_TRUE(again.LoadRecent(qm));
  EXPECT_FALSE(fresh.ByteReverse());
  EXPECT_EQ(fresh.Counts().HousekeepingCount, 322);
  // A dropped file read before is offered in its format and byte order.
  ASSERT_TRUE(again.LoadDroppedFile(File("css_sample.dat")));
  ASSERT_EQ(dialogs_.loadSuggestions.size(), 1u);
  // With no answer queued, the scripted dialog accepts what it was offered, so the suggestion
  // recorded here is also what gets loaded.
  EXPECT_EQ(dialogs_.loadSuggestions[0], (LoadChoice{FileFormat::CSS, true}));
  EXPECT_TRUE(fresh.ByteReverse());
  EXPECT_EQ(fresh.Counts().HousekeepingCount, 322);
  // A new one gets the format its content suggests and the current order.
  EXPECT_TRUE(again.LoadDroppedFile(File("osk_sample.txt")));
  EXPECT_EQ(dialogs_.loadSuggestions[1].format, FileFormat::OSK);
  // A cancelled drop changes nothing.
  dialogs_.loadChoices.push_back(std::nullopt);
  EXPECT_FALSE(again.LoadDroppedFile(File("qm_sample.dat")));
  EXPECT_EQ(fresh.Format(), FileFormat::OSK);
}

TEST_F(ToldTest, MissingRecentFilesAreGreyedAndTheirMessageNamesThePath) {
  ASSERT_TRUE(mdi_->LoadFile(File("css_sample.dat"), FileFormat::CSS));
  ASSERT_TRUE(mdi_->LoadFileAs(File("qm_sample.dat"), FileFormat::QM, false));
  // Removed only after both loads, so that its entry is already in the list. It is the older of
  // the two and therefore the second entry.
  fs::remove(File("css_sample.dat"));
  QMenu* recent = mdi_->findChild<QMenu*>("mnuRecentFiles");
  ASSERT_NE(recent, nullptr);
  // The entries are brought up to date when the menu is about to open. Emitting the signal does
  // that without opening a popup.
  emit recent->aboutToShow();
  ASSERT_EQ(recent->actions().size(), 2);
  EXPECT_TRUE(recent->actions()[0]->isEnabled());
  EXPECT_FALSE(recent->actions()[1]->isEnabled());
  EXPECT_TRUE(recent->actions()[1]->text().contains("not found"));
  EXPECT_TRUE(recent->actions()[0]->text().contains("Byte Reverse off"));
  // Loaded anyway (it may come back): the message names it.
  EXPECT_FALSE(mdi_->LoadRecent(mdi_->Recent().Items()[1]));
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find(File("css_sample.dat")), std::string::npos);
  EXPECT_NE(dialogs_.messages[0].find("Error number 53"), std::string::npos);
  EXPECT_FALSE(session_->ByteReverse()) << "a failed load keeps the byte order too";
}

TEST_F(ToldTest, PollingIsShownWhateverStartedIt) {
  ASSERT_TRUE(mdi_->LoadFile(File("css_sample.dat"), FileFormat::CSS));
  EXPECT_FALSE(StatusSays("Polling"));
  auto* concise = static_cast<Concise_Form*>(mdi_->ShowWindow(Concise_Form::kId));
  ASSERT_NE(concise, nullptr);
  // Starts polling from a viewer and not from the main window's own menu; the status bar has to
  // follow the timer either way.
  concise->Toggle_Real_Time();  // Continue on a file loaded from the menu
  EXPECT_TRUE(mdi_->RealTimeTimerEnabled());
  EXPECT_TRUE(StatusSays("Polling"));
  concise->Toggle_Real_Time();
  EXPECT_FALSE(StatusSays("Polling"));
}

TEST_F(ToldTest, AnExportEndsWithItsPathRowsAndBytesInTheStatusBar) {
  ASSERT_TRUE(mdi_->LoadFileAs(File("css_sample.dat"), FileFormat::CSS, true));
  auto* hk = static_cast<Export_HK*>(mdi_->ShowWindow(Export_HK::kId));
  ASSERT_NE(hk, nullptr);
  const std::string out = File("hk out.txt");
  // Queued before the click, because the export asks for its file name while the click is being
  // handled.
  dialogs_.saveFiles.push_back(out);
  hk->Frame()->ExportButton()->click();
  ASSERT_TRUE(fs::exists(out));
  const auto bytes = static_cast<std::int64_t>(fs::file_size(out));
  // Built with the same function as the application's line, so this checks the facts: the path,
  // 322 rows for the 322 housekeeping packets, and the size read back from the disk.
  const std::string expected = ExportSummaryLine(out, 322, bytes);
  EXPECT_TRUE(StatusSays(QString::fromStdString(expected))) << Status().toStdString();
  // The next load starts a new story.
  ASSERT_TRUE(mdi_->LoadFileAs(File("css_sample.dat"), FileFormat::CSS, true));
  EXPECT_FALSE(Status().contains("Exported"));
}

TEST_F(ToldTest, ALoadedFileThatGoesIsToldOnceAndWindowsShowIt) {
  ASSERT_TRUE(mdi_->LoadFile(File("css_sample.dat"), FileFormat::CSS));
  auto* raw = static_cast<RawData*>(mdi_->ShowWindow(RawData::kId));
  ASSERT_NE(raw, nullptr);
  fs::remove(File("css_sample.dat"));
  // The serial grows with each thing told. Two checks of the same missing file may raise it by one
  // only, or every later check would repeat the message.
  const std::uint64_t before = session_->LastSerial();
  mdi_->CheckLoadedFile();
  mdi_->CheckLoadedFile();
  EXPECT_EQ(session_->LastSerial(), before + 1) << "told once";
  EXPECT_NE(mdi_->Notice()->Text().indexOf(QString::fromStdString(File("css_sample.dat"))), -1);
  EXPECT_TRUE(StatusSays("FILE GONE"));
  ASSERT_NE(raw->Picture()->List().FindText("The loaded file is not there any more:"), nullptr);
  // Moves to another packet, whose bytes can no longer be read. The window has to keep the notice
  // instead of drawing values for it.
  raw->ScrollBar()->setValue(5);
  EXPECT_NE(raw->Picture()->List().FindText("The loaded file is not there any more:"), nullptr)
      << "no zeros for a packet read after the file went";
  // A copy put back is another file: its bytes are not taken for those read
  // until it is loaded again.
  fs::copy(fs::path(TAVIRON_SOURCE_DIR) / "sample" / "css_sample.dat", File("css_sample.dat"));
  // The name exists again, so the state moves from gone to changed. Equal content does not count
  // as the same file; only the load further down makes it readable again.
  mdi_->CheckLoadedFile();
  EXPECT_FALSE(StatusSays("FILE GONE"));
  EXPECT_TRUE(StatusSays("FILE CHANGED"));
  EXPECT_EQ(raw->Picture()->List().FindText("The loaded file is not there any more:"), nullptr);
  EXPECT_NE(raw->Picture()->List().FindText(FileNoticeLinesOf(*session_).first), nullptr);
  ASSERT_TRUE(mdi_->LoadFile(File("css_sample.dat"), FileFormat::CSS));
  EXPECT_TRUE(session_->FileReadable());
}

TEST_F(ToldTest, PlacesStayInsideTheAreaAndTileKeepsFixedSizes) {
  ASSERT_TRUE(mdi_->LoadFile(File("css_sample.dat"), FileFormat::CSS));
  QMdiArea* area = mdi_->Area();
  // A place kept from a larger screen.
  QSettings().setValue("windowPlace/Summary", QPoint(5000, 4000));
  mdi_->ShowWindow(Summary::kId);
  for (const char* id : {"RawData", "Concise_Form", "Housekeeping_form"}) mdi_->ShowWindow(id);
  const QRect visible = area->viewport()->rect();
  for (QMdiSubWindow* sub : area->subWindowList()) {
    // Looks at the top left corner only: a window may reach past the right or lower edge as long
    // as it starts inside the area.
    EXPECT_TRUE(visible.contains(QRect(sub->pos(), sub->size()).topLeft()))
        << sub->windowTitle().toStdString();
  }
  std::map<QMdiSubWindow*, QSize> fixed;
  for (QMdiSubWindow* sub : area->subWindowList()) {
    // Equal minimum and maximum sizes mark a window that cannot be resized. Its size is noted
    // before tiling so that it can be compared afterwards.
    if (sub->widget()->minimumSize() == sub->widget()->maximumSize()) fixed[sub] = sub->size();
  }
  mdi_->TileWindows();
  const auto subs = area->subWindowList();
  for (QMdiSubWindow* sub : subs) {
    if (fixed.count(sub)) {
      EXPECT_EQ(sub->size(), fixed[sub]) << "a fixed size is kept";
    }
    EXPECT_GE(sub->x(), 0);
    EXPECT_GE(sub->y(), 0);
    for (QMdiSubWindow* other : subs) {
      if (other != sub) {
        // No two windows may overlap, although the fixed ones cannot shrink to fit a tile.
        EXPECT_FALSE(sub->geometry().intersects(other->geometry()));
      }
    }
  }
  mdi_->CascadeWindows();
  for (QMdiSubWindow* sub : area->subWindowList()) {
    EXPECT_TRUE(visible.contains(sub->pos())) << sub->windowTitle().toStdString();
  }
}

TEST_F(ToldTest, TileOnASmallScreenKeepsEveryWindowInSight) {
  ASSERT_TRUE(mdi_->LoadFile(File("css_sample.dat"), FileFormat::CSS));
  mdi_->resize(1024, 768);
  // Lets the resize reach the area, whose viewport is measured below.
  QApplication::processEvents();
  QMdiArea* area = mdi_->Area();
  for (const char* id : {"Summary", "RawData", "Concise_Form", "Housekeeping_form",
                         "Information_Form", "Trend_form", "Limits_Form"}) {
    mdi_->ShowWindow(id);
  }
  const auto subs = area->subWindowList();
  ASSERT_GE(subs.size(), 6);
  const QRect visible = area->viewport()->rect();
  for (QMdiSubWindow* sub : subs) {
    // None opens larger than the area.
    EXPECT_LE(sub->width(), visible.width()) << sub->windowTitle().toStdString();
    EXPECT_LE(sub->height(), visible.height()) << sub->windowTitle().toStdString();
  }
  mdi_->TileWindows();
  for (QMdiSubWindow* sub : subs) {
    // Each window's title bar lies in the area, so each can be reached.
    const QRect title(sub->pos(), QSize(std::min(sub->width(), 40), 20));
    EXPECT_TRUE(visible.contains(title)) << sub->windowTitle().toStdString();
  }
}

TEST_F(ToldTest, AccessKeysAreUniqueWithinEachMenu) {
  for (QAction* top : mdi_->menuBar()->actions()) {
    QMenu* menu = top->menu();
    if (!menu) continue;
    std::map<QChar, QString> seen;
    for (QAction* a : menu->actions()) {
      const QString text = a->text();
      const qsizetype amp = text.indexOf('&');
      // Passes over texts without an access key: no ampersand, one at the very end, or one
      // followed by a space, which is plain text.
      if (amp < 0 || amp + 1 >= text.size() || text[amp + 1] == ' ') continue;
      // Lower case, because access keys ignore it: "&Load" and "C&lose" would both claim l.
      const QChar key = text[amp + 1].toLower();
      EXPECT_EQ(seen.count(key), 0u) << top->text().toStdString() << ": \"" << text.toStdString()
                                     << "\" and \"" << seen[key].toStdString() << "\"";
      seen[key] = text;
    }
  }
}

TEST_F(ToldTest, EscapeClosesEveryDialogLikeWindowAsCancel) {
  ASSERT_TRUE(mdi_->LoadFile(File("css_sample.dat"), FileFormat::CSS));
  mdi_->show();
  // Focus and key events need a window that is really on the screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(mdi_.get()));
  for (const char* id : {"Export_HK", "Export_Aux", "Export_DS_Cal", "Export_Spectra",
                         "Calibration", "AD590_Cal", "ShortMessageLoad"}) {
    SCOPED_TRACE(id);
    ViewerWindow* w = mdi_->ShowWindow(id, true);
    ASSERT_NE(w, nullptr);
    w->setFocus();
    QApplication::processEvents();
    // Sends the key where a real key press would go, to the child with the focus, so a child that
    // swallowed Escape would be noticed. The window itself gets it when nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Escape);
    // A closed window is deleted later, through a posted event. Delivering that event now makes
    // sure that FindWindow does not meet the old window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mdi_->FindWindow(id), nullptr);
  }
}

// Brought forward from a menu while the keys were on the alarm banner's
// button: the dialog has the keys, and Escape closes it.
TEST_F(ToldTest, EscapeReachesTheDialogBroughtForwardWhileTheKeysWereElsewhere) {
  ASSERT_TRUE(mdi_->LoadFile(File("css_sample.dat"), FileFormat::CSS));
  ASSERT_TRUE(QTest::qWaitForWindowActive(mdi_.get()));
  auto* banner = mdi_->findChild<QPushButton*>("cmdAlarmAcknowledge");
  ASSERT_NE(banner, nullptr);
  ASSERT_TRUE(banner->isVisible()) << "the sample raises alarms";
  for (const char* id :
       {"Export_HK", "Export_Aux", "Export_DS_Cal", "Export_Spectra", "Calibration", "AD590_Cal",
        "ShortMessageLoad", "Limits_Dialog", "TestForm"}) {
    SCOPED_TRACE(id);
    banner->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), banner);
    ViewerWindow* w = mdi_->ShowWindow(id, true);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(w->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mdi_->FindWindow(id), nullptr);
  }
}

TEST_F(ToldTest, EscapeKeepsEditedLimitsUnlessTheUserLetsThemGo) {
  ASSERT_TRUE(QTest::qWaitForWindowActive(mdi_.get()));
  auto* w = dynamic_cast<Limits_Dialog*>(mdi_->ShowWindow(Limits_Dialog::kId, true));
  ASSERT_NE(w, nullptr);
  w->Table()->item(0, 2)->setText("-10");  // an edit, not saved
  ASSERT_TRUE(w->Edited());
  w->setFocus();
  dialogs_.answers.push_back(MessageAnswer::No);
  QTest::keyClick(w, Qt::Key_Escape);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0], "The edited limits are not saved. Close without saving?");
  EXPECT_EQ(mdi_->FindWindow(Limits_Dialog::kId), w);
  EXPECT_EQ(w->Table()->item(0, 2)->text(), "-10");
  // Escape in a box being typed in takes back that box's typing only.
  QTableWidgetItem* box = w->Table()->item(1, 2);
  w->Table()->setCurrentItem(box);
  w->Table()->editItem(box);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "5");
  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_EQ(mdi_->FindWindow(Limits_Dialog::kId), w);
  EXPECT_EQ(box->text(), "");
  EXPECT_EQ(dialogs_.messages.size(), 1u);
  dialogs_.answers.push_back(MessageAnswer::Yes);
  QTest::keyClick(w, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(mdi_->FindWindow(Limits_Dialog::kId), nullptr);
}

}  // namespace
}  // namespace taviron
