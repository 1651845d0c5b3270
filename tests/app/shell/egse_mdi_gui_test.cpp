// The main window: menus, the load procedure, Byte Reverse and the export
// checks, with scripted dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

#include "app/information/information_form.h"
#include "app/shell/egse_application.h"
#include "app/shell/egse_mdi.h"
#include "app/shell/window_scroller.h"
#include "app/viewers/housekeeping_form.h"
#include "app/viewers/summary.h"
#include "simulator/telemetry_builder.h"
#include "support/hostile_inputs.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

// Drives the main window through its named menu actions and its public calls, then reads the
// outcome from three places: the window title, the Session and the messages the scripted dialogs
// collected. A test first queues the answers an action will ask for, such as a path in openFiles,
// and then triggers the action. The window works on the same state_ and dialogs_ objects that the
// test inspects, so a change made on either side is seen by both. Recordings and real-time logs
// are made in a temporary folder.
class MdiTest : public ::testing::Test {
 protected:
  void SetUp() override { window_ = std::make_unique<EGSE_MDI>(state_, dialogs_); }
  // Members go in reverse order of declaration, so without this reset the window would outlive
  // tmp_, which is declared after it.
  void TearDown() override { window_.reset(); }
  // Writes one housekeeping packet in 282-byte lander records. The 2 in word 16 makes it count as
  // complete, while the real-time test puts 1 there and gets a concise packet. The name is fixed,
  // so a second call in one test writes to the same path.
  std::string HousekeepingFile() {
    sim::LanderFile f(282);
    f.Add(sim::PacketBuilder(sim::kHousekeepingId, 40).Word(16, 2));
    const std::string p = (dir_ / "hk.dat").string();
    f.Write(p, true);
    return p;
  }
  Session state_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<EGSE_MDI> window_;
  test::TempDir tmp_{"mdi"};
  std::filesystem::path dir_ = tmp_.Path();
};

TEST_F(MdiTest, MenusCarryTheirCaptionsInOrder) {
  QStringList titles;
  for (QAction* a : window_->menuBar()->actions()) titles << a->text();
  // The five menus of the workstation, then the View and Window menus.
  EXPECT_EQ(titles, (QStringList{"&File          ", "&Display          ", "&Calibration          ",
                                 "&Test          ", "&Export           ", "&View", "&Window"}));
  EXPECT_EQ(window_->Action("mnuLoadFile_FM")->text(), "Load & FM file (280 bytes)");
  EXPECT_EQ(window_->Action("mnuExportScienceAuxilliary")->text(), "Science &Auxilliary");
  // A new session starts with Byte Reverse on, so the first trigger of this entry switches it off.
  EXPECT_TRUE(window_->Action("mnuDisplayByteReverse")->isChecked());
  EXPECT_FALSE(window_->Action("mnuDisplayRealTimeDataCollection")->isChecked());
  EXPECT_EQ(window_->windowTitle(), "Taviron EGSE");
}

TEST_F(MdiTest, LoadSetsTheCaptionAndCancelChangesNothing) {
  const std::string p = HousekeepingFile();
  dialogs_.openFiles.push_back(p);
  window_->Action("mnuFileLoad_CSS")->trigger();
  EXPECT_EQ(window_->windowTitle().toStdString(),
            "Taviron EGSE  --- CSS         File loaded - " + p);
  EXPECT_EQ(state_.Counts().CompleteCount, 1);
  // An empty optional is the scripted form of cancelling the open dialog.
  dialogs_.openFiles.push_back(std::nullopt);
  window_->Action("mnuLoadFile_GRM")->trigger();
  // The cancelled entry was for GRM, so CSS here shows that the format is not switched before a
  // file is chosen.
  EXPECT_EQ(state_.Format(), FileFormat::CSS);
  EXPECT_EQ(window_->windowTitle().toStdString(),
            "Taviron EGSE  --- CSS         File loaded - " + p);
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(MdiTest, MissingFileGivesErrorNumber53) {
  dialogs_.openFiles.push_back((dir_ / "nothing.dat").string());
  window_->Action("mnuLoadFile_QM")->trigger();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find("; Error number 53"), std::string::npos);
  // Nothing was loaded before, so a failed load must leave the name empty and the caption bare.
  EXPECT_EQ(state_.DataFileName(), "");
  EXPECT_EQ(window_->windowTitle(), "Taviron EGSE");
}

TEST_F(MdiTest, NoRecordingIsLoadedFromAFolderAFifoOrADevice) {
  // Opening a FIFO to read can block until a writer appears, so a load that opened its input
  // without checking the kind could hang in this test.
  hostile::Watchdog watchdog;
  const std::string p = HousekeepingFile();
  dialogs_.openFiles.push_back(p);
  window_->Action("mnuFileLoad_CSS")->trigger();
  const QString caption = window_->windowTitle();
  hostile::HostileFolder folder;
  for (const char* entry : {"mnuFileLoad_CSS", "mnuLoadFile_OskFormat"}) {
    for (const hostile::NotAFile& kind : hostile::kNotAFile) {
      const std::string input = folder.Make("input", kind);
      // Cleared in each round, so that the count of one message below belongs to this entry and
      // this kind of input.
      dialogs_.messages.clear();
      dialogs_.openFiles.push_back(input);
      window_->Action(entry)->trigger();
      ASSERT_EQ(dialogs_.messages.size(), 1u) << entry << " " << kind.name;
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // that the message begins with this text.
      EXPECT_EQ(
          dialogs_.messages[0].rfind("Path/File access error: " + input + " " + kind.cause, 0), 0u)
          << dialogs_.messages[0];
      EXPECT_NE(dialogs_.messages[0].find("; Error number 75"), std::string::npos);
      EXPECT_EQ(state_.DataFileName(), p) << "the loaded file stays";
      EXPECT_EQ(window_->windowTitle(), caption);
    }
  }
}

TEST_F(MdiTest, AnExceptionInAnEventHandlerIsAMessageNotAnAbort) {
  auto* app = dynamic_cast<EgseApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr) << "the window tests run under the workstation's application";
  std::vector<std::string> shown;
  // The reporter holds a reference to the local vector, so it has to be removed again before the
  // test returns.
  app->SetReporter([&shown](const std::string& text) { shown.push_back(text); });
  // A zero timer runs its lambda from the event loop, so the exception leaves an event handler and
  // not the test body.
  QTimer::singleShot(0, window_.get(), [] { throw std::bad_alloc(); });
  QTimer::singleShot(0, window_.get(), [] { throw std::runtime_error("disk gone"); });
  // One call runs both timers: the second message shows that the first exception did not end event
  // handling.
  QCoreApplication::processEvents();
  app->SetReporter(nullptr);
  ASSERT_EQ(shown.size(), 2u);
  // bad_alloc gets a wording of its own, while the runtime_error below is reported with its what()
  // text.
  EXPECT_EQ(shown[0],
            "The last action stopped: out of memory.\nThe workstation goes on with what it showed "
            "before.");
  EXPECT_NE(shown[1].find("The last action stopped: disk gone."), std::string::npos);
  // The window still works.
  dialogs_.openFiles.push_back(HousekeepingFile());
  window_->Action("mnuFileLoad_CSS")->trigger();
  EXPECT_EQ(state_.Counts().CompleteCount, 1);
}

TEST_F(MdiTest, ByteReverseTogglesItsCheckMark) {
  QAction* a = window_->Action("mnuDisplayByteReverse");
  a->trigger();
  EXPECT_FALSE(state_.ByteReverse());
  EXPECT_FALSE(a->isChecked());
  a->trigger();
  EXPECT_TRUE(state_.ByteReverse());
  EXPECT_TRUE(a->isChecked());
}

// The windows a load, Real Time switch-on or Byte Reverse closes and reopens
// come back in their place in the stack: the one being read stays in front
// and active.
TEST_F(MdiTest, ReopenedWindowsKeepTheirPlaceInTheStack) {
  state_.SetRealTimeLogPath((dir_ / "tmlog.dat").string());
  window_->show();
  auto* area = window_->findChild<QMdiArea*>();
  ASSERT_NE(area, nullptr);
  const auto stack = [&] {
    std::vector<std::string> ids;
    for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::StackingOrder)) {
      if (sub->isVisible()) ids.push_back(ViewerOf(sub)->objectName().toStdString());
    }
    return ids;
  };
  const auto active = [&] {
    QMdiSubWindow* sub = area->activeSubWindow();
    return sub ? ViewerOf(sub)->objectName().toStdString() : std::string();
  };
  const struct {
    const char* change;
    std::function<void()> make;
  } cases[] = {
      {"a load", [&] { ASSERT_TRUE(window_->LoadFile(HousekeepingFile(), FileFormat::CSS)); }},
      {"Byte Reverse", [&] { window_->Action("mnuDisplayByteReverse")->trigger(); }},
      {"Real Time switched on",
       [&] { window_->Action("mnuDisplayRealTimeDataCollection")->trigger(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_TRUE(window_->LoadFile(HousekeepingFile(), FileFormat::CSS));
    // Summary at the bottom, the reopened housekeeping window over it, the
    // information window (not reopened) in front, being read.
    for (WindowId id : {Information_Form::kId, Summary::kId, Housekeeping_form::kId}) {
      window_->ShowWindow(id, true);
    }
    window_->ShowWindow(Information_Form::kId, true);
    const std::vector<std::string> before = stack();
    ASSERT_EQ(before,
              (std::vector<std::string>{"Summary", "Housekeeping_form", "Information_Form"}));
    ASSERT_EQ(active(), "Information_Form");
    c.make();
    EXPECT_EQ(stack(), before);
    EXPECT_EQ(active(), "Information_Form");
    // The reopened window read under the other two is not brought forward
    // either.
    window_->ShowWindow(Summary::kId, true);
    const std::vector<std::string> summaryOnTop = stack();
    c.make();
    EXPECT_EQ(stack(), summaryOnTop);
    EXPECT_EQ(active(), "Summary");
    if (window_->RealTimeOn()) window_->Action("mnuDisplayRealTimeDataCollection")->trigger();
  }
}

TEST_F(MdiTest, ExportChecks) {
  window_->Action("mnuExportHousekeeping")->trigger();
  window_->Action("mnuExportScienceSpectra")->trigger();
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0], "Please load an EGSE data file");
  EXPECT_EQ(dialogs_.messages[1], "Please load an EGSE data file");
  // This recording has a housekeeping packet but no science, so the spectra export passes the
  // check for a loaded file and stops at the one for spectra.
  ASSERT_TRUE(window_->LoadFile(HousekeepingFile(), FileFormat::CSS));
  dialogs_.messages.clear();
  window_->Action("mnuExportScienceSpectra")->trigger();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0], "The EGSE data file contains no spectra");
}

TEST_F(MdiTest, RealTimeWithMissingLogFolderStaysOff) {
  // The folder itself is missing, so the log cannot be created; a log missing from an existing
  // folder is created, as the next test shows.
  state_.SetRealTimeLogPath((dir_ / "no such folder" / "tmlog.dat").string());
  window_->Action("mnuDisplayRealTimeDataCollection")->trigger();
  EXPECT_FALSE(window_->RealTimeOn());
  EXPECT_FALSE(window_->RealTimeTimerEnabled());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find("no such folder"), std::string::npos);
}

TEST_F(MdiTest, RealTimeLoadsTheLogAndFileLoadStopsIt) {
  state_.SetRealTimeLogPath((dir_ / "tmlog.dat").string());
  window_->Action("mnuDisplayRealTimeDataCollection")->trigger();
  EXPECT_TRUE(window_->RealTimeOn());
  EXPECT_TRUE(window_->RealTimeTimerEnabled());
  EXPECT_TRUE(fs::exists(dir_ / "tmlog.dat")) << "a missing log is created empty";
  EXPECT_EQ(window_->windowTitle().toStdString(),
            "Taviron EGSE             File loaded - " + state_.RealTimeLogPath());
  sim::LanderFile f(282);
  f.Add(sim::PacketBuilder(sim::kHousekeepingId, 40).Word(16, 1));
  f.Append(state_.RealTimeLogPath(), true);
  // Polls directly instead of waiting for the timer, so the result does not depend on timing.
  window_->Poll();
  EXPECT_EQ(state_.Counts().ConciseCount, 1);
  // After a poll the previous counts have caught up with the current ones, so the packet is not
  // new a second time.
  EXPECT_EQ(state_.Store().PreviousCounts.ConciseCount, 1);
  ASSERT_TRUE(window_->LoadFile(HousekeepingFile(), FileFormat::CSS));
  EXPECT_FALSE(window_->RealTimeOn());
  EXPECT_FALSE(window_->RealTimeTimerEnabled());
}

TEST_F(MdiTest, PausedCollectionIsSwitchedOffByTheMenuEntry) {
  state_.SetRealTimeLogPath((dir_ / "tmlog.dat").string());
  QAction* entry = window_->Action("mnuDisplayRealTimeDataCollection");
  entry->trigger();
  ASSERT_TRUE(window_->RealTimeOn());
  // Pausing stops the timer but leaves collection on. The menu entry must therefore go by
  // RealTimeOn(): going by the timer, it would take the paused state for off and start again.
  window_->SetRealTimeTimerEnabled(false);  // Pause in the concise window
  entry->trigger();
  EXPECT_FALSE(window_->RealTimeOn());
  EXPECT_FALSE(entry->isChecked());
  EXPECT_FALSE(window_->RealTimeTimerEnabled());
  sim::LanderFile f(282);
  // Written while collection is off, in three separate records, so the counts of 3 below can come
  // only from reading the log on switching on.
  for (int n = 0; n < 3; ++n) {
    f.NewRecord();
    f.Add(sim::PacketBuilder(sim::kHousekeepingId, 40).Word(16, 2).Sequence(0, n));
  }
  f.Append(state_.RealTimeLogPath(), true);
  entry->trigger();  // on again: reloads the log from lander packet 1
  EXPECT_TRUE(window_->RealTimeOn());
  EXPECT_TRUE(window_->RealTimeTimerEnabled());
  EXPECT_EQ(state_.Counts().LanderPacketCount, 3);
  EXPECT_EQ(state_.Counts().CompleteCount, 3);
  EXPECT_EQ(state_.Store().PreviousCounts, state_.Counts());
  window_->Poll();  // nothing new: nothing changes
  EXPECT_EQ(state_.Counts().CompleteCount, 3);
}

}  // namespace
}  // namespace taviron

namespace taviron {
namespace {

TEST_F(MdiTest, CancelledLoadLeavesThePreviousFile) {
  const std::string first = HousekeepingFile();
  ASSERT_TRUE(window_->LoadFile(first, FileFormat::CSS));
  const QString caption = window_->windowTitle();
  const PacketCounts counts = state_.Counts();
  // A file long enough to report progress while it is classified.
  const std::string big = (dir_ / "big.dat").string();
  {
    std::FILE* f = std::fopen(big.c_str(), "wb");
    // Seeking to the last byte and writing one zero gives a file of 282 * 70000 = 19,740,000
    // bytes, which is 70,000 records of zeros, without writing them one by one.
    std::fseek(f, 282L * 70000 - 1, SEEK_SET);
    std::fputc(0, f);
    std::fclose(f);
  }
  int calls = 0;
  // Returning false cancels the load. The first call raises calls to 1, and 1 < 1 is false, so the
  // first report already cancels.
  window_->progressHook = [&](double) { return ++calls < 1; };
  window_->SetProgressDelay(0);
  EXPECT_FALSE(window_->LoadFile(big, FileFormat::CSS));
  // Without at least one report nothing would have been cancelled, and the checks below would
  // prove nothing.
  EXPECT_GE(calls, 1);
  EXPECT_EQ(state_.DataFileName(), first);
  EXPECT_EQ(state_.Counts(), counts);
  EXPECT_EQ(window_->windowTitle(), caption);
  EXPECT_TRUE(dialogs_.messages.empty()) << "a cancel is silent";
  // Without the cancel the same file loads.
  window_->progressHook = nullptr;
  EXPECT_TRUE(window_->LoadFile(big, FileFormat::CSS));
  EXPECT_EQ(state_.Counts().LanderPacketCount, 70000);
  ASSERT_FALSE(window_->Recent().Items().empty());
  // The newest file comes first in the recent list, and the earlier one moves down to second
  // place.
  EXPECT_EQ(window_->Recent().Items()[0].path, big);
  EXPECT_EQ(window_->Recent().Items()[1].path, first);
}

}  // namespace
}  // namespace taviron

namespace taviron {
namespace {

TEST_F(MdiTest, CancelledSwitchOnLeavesCollectionOffAndTheFileLoaded) {
  const std::string first = HousekeepingFile();
  ASSERT_TRUE(window_->LoadFile(first, FileFormat::CSS));
  state_.SetRealTimeLogPath((dir_ / "tmlog.dat").string());
  {
    std::FILE* f = std::fopen(state_.RealTimeLogPath().c_str(), "wb");
    std::fseek(f, 282L * 70000 - 1, SEEK_SET);
    std::fputc(0, f);
    std::fclose(f);
  }
  window_->progressHook = [](double) { return false; };
  window_->Action("mnuDisplayRealTimeDataCollection")->trigger();
  EXPECT_FALSE(window_->RealTimeOn());
  EXPECT_FALSE(window_->RealTimeTimerEnabled());
  // Triggering a checkable QAction flips its check mark before the handler runs, so a cancelled
  // switch-on has to take the mark back.
  EXPECT_FALSE(window_->Action("mnuDisplayRealTimeDataCollection")->isChecked());
  EXPECT_EQ(state_.DataFileName(), first);
  EXPECT_EQ(state_.Counts().CompleteCount, 1);
  EXPECT_TRUE(dialogs_.messages.empty());
}

}  // namespace
}  // namespace taviron

namespace taviron {
namespace {

// A log of `records` lander packets, each a complete housekeeping packet.
void WriteHousekeepingLog(const std::string& path, int records, int firstSequence) {
  sim::LanderFile f(282);
  for (int n = 0; n < records; ++n) {
    f.NewRecord();
    f.Add(sim::PacketBuilder(sim::kHousekeepingId, 40).Word(16, 2).Sequence(0, firstSequence + n));
  }
  std::filesystem::remove(path);
  f.Write(path, true);
}

TEST_F(MdiTest, TheLogIsReadOffTheWindowsThreadAndTakenInAtTheEnd) {
  const std::string first = HousekeepingFile();
  ASSERT_TRUE(window_->LoadFile(first, FileFormat::CSS));
  state_.SetRealTimeLogPath((dir_ / "tmlog.dat").string());
  WriteHousekeepingLog(state_.RealTimeLogPath(), 20000, 0);
  // The event loop turns while the log is read, and the session is still
  // that of the loaded file until the read is in.
  int turns = 0;
  bool untouched = true;
  window_->progressHook = [&](double) {
    ++turns;
    untouched = untouched && state_.DataFileName() == first && !state_.RealTimeOn();
    return true;
  };
  window_->Action("mnuDisplayRealTimeDataCollection")->trigger();
  window_->progressHook = nullptr;
  EXPECT_GE(turns, 1);
  EXPECT_TRUE(untouched);
  EXPECT_TRUE(window_->RealTimeOn());
  EXPECT_EQ(state_.Counts().CompleteCount, 20000);

  // The log restarts: the poll reads it again the same way.
  WriteHousekeepingLog(state_.RealTimeLogPath(), 30, 500);
  window_->Poll();
  EXPECT_TRUE(window_->RealTimeOn());
  EXPECT_TRUE(window_->RealTimeTimerEnabled());
  EXPECT_EQ(state_.Counts().LanderPacketCount, 30);
  EXPECT_EQ(state_.Store().HousekeepingList[1].SequenceCount, 500);

  // A restarted log whose read is cancelled ends collection: the lists
  // are never spliced onto another log.
  WriteHousekeepingLog(state_.RealTimeLogPath(), 25000, 900);
  window_->progressHook = [](double) { return false; };
  window_->Poll();
  window_->progressHook = nullptr;
  EXPECT_FALSE(window_->RealTimeOn());
  EXPECT_FALSE(window_->RealTimeTimerEnabled());
  EXPECT_FALSE(window_->Action("mnuDisplayRealTimeDataCollection")->isChecked());
  EXPECT_EQ(state_.Counts().LanderPacketCount, 30) << "the store stays as it was";
  EXPECT_TRUE(dialogs_.messages.empty());
}

}  // namespace
}  // namespace taviron
