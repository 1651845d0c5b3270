// The test list and result windows inside the main window: the Test menu,
// the double click, Cancel, the red "Fail" cells and the range file message.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/shell/egse_mdi.h"
#include "app/shorttest/short_message_load.h"
#include "app/shorttest/short_test.h"
#include "support/report_text.h"
#include "support/short_test_fixture.h"

namespace taviron {
namespace {

using namespace testing_shorttest;

// Runs the short test windows inside the main window, from the Test menu to the list and on to a
// result. The menu sets the mode in the session and opens the list; a double click sets the chosen
// entry, and the result window evaluates that test. Most tests start from the same three generated
// tests, one passing and one failing in Cruise Phase with an EAFT test between them. Windows are
// looked up anew by their id after each step, since a step may replace them.
class ShortTestWindows : public ShortTestFixture {
 protected:
  void SetUp() override {
    ShortTestFixture::SetUp();
    mdi_ = std::make_unique<EGSE_MDI>(State(), dialogs_);
    mdi_->resize(1400, 900);
    mdi_->show();
    // Mouse clicks at item positions need a window that is laid out and on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mdi_.get()));
  }
  void TearDown() override {
    mdi_.reset();
    ShortTestFixture::TearDown();
  }
  // Two Cruise Phase tests, the second failing on its missing packets 3
  // and 8 and its RF report; an EAFT test between them.
  void LoadThreeTests() {
    std::vector<sim::PacketBuilder> packets;
    auto add = [&](std::vector<sim::PacketBuilder> more) {
      packets.insert(packets.end(), more.begin(), more.end());
    };
    add(TestPackets(PassingReadings(ShortTestMode::CruisePhase), 100, 5000));
    packets.push_back(RfReport(5100, kRfWord));
    // Lies between the two Cruise Phase tests, so that a list which did not sort by mode would
    // show three entries or number them wrongly.
    add(TestPackets(PassingReadings(ShortTestMode::Eaft), 300, 8000));
    // Names the packets to include, so 3 and 8 are left out. No RF report follows either, so the
    // RF frequency has no reading.
    add(TestPackets(PassingReadings(ShortTestMode::CruisePhase), 500, 12000, {1, 2, 4, 5, 6, 7}));
    const std::string path = LoadPackets(packets);
    // A failed assertion here leaves only this helper; the calling test goes on and fails at its
    // own checks.
    ASSERT_TRUE(mdi_->LoadFile(path, FileFormat::CSS));
  }
  ShortMessageLoad* ListWindow() {
    // Gives null when no such window is open, which the tests use to check that one has closed.
    return qobject_cast<ShortMessageLoad*>(mdi_->FindWindow(ShortMessageLoad::kId));
  }
  ShortTest* TestWindow() { return qobject_cast<ShortTest*>(mdi_->FindWindow(ShortTest::kId)); }
  void DoubleClick(ShortMessageLoad* w, int row) {
    QListWidget* list = w->List();
    // Lets the list lay out its items first; the rectangle asked for next depends on it.
    QApplication::processEvents();
    const QRect rect = list->visualItemRect(list->item(row));
    // The view takes a double click on the item it was pressed on.
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QApplication::processEvents();
    // Removes windows closed by the double click at once, so that an old result window is not
    // found or counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QString LabelText(QWidget* w, const char* name) {
    auto* label = w->findChild<QLabel*>(name);
    // A label that is not there gives a text that no check expects, so the test fails with a
    // readable message instead of a crash.
    return label ? label->text() : QString("(missing)");
  }
  static bool IsRed(QLabel* label) {
    // Looks at the label's own palette for exactly full red, the colour that marks a fault.
    return label->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
  }

  ScriptedDialogs dialogs_;
  std::unique_ptr<EGSE_MDI> mdi_;
};

TEST_F(ShortTestWindows, MenuListsTheTestsOfItsMode) {
  LoadThreeTests();
  mdi_->Action("mnuTest_Cruise_Phase_mode")->trigger();
  EXPECT_EQ(State().TestMode(), "Cruise Phase");
  ShortMessageLoad* w = ListWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->List()->count(), 2);
  EXPECT_EQ(w->List()->item(0)->text().toStdString(), ShortTestItemText(1, 100, 5000));
  EXPECT_EQ(w->List()->item(1)->text().toStdString(), ShortTestItemText(2, 500, 12000));
  EXPECT_EQ(LabelText(w, "lblFirstLine"),
            "There were 2 Short form tests collected during this session");
  EXPECT_EQ(LabelText(w, "lblSecondLine"),
            "Double click on test to view or Press 'cancel' to exit");

  mdi_->Action("mnuTest_EAFT_mode")->trigger();
  w = ListWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->List()->count(), 1);
  EXPECT_EQ(LabelText(w, "lblFirstLine"),
            "There was 1 Short form test collected during this session");
}

TEST_F(ShortTestWindows, NoFileMeansNoTests) {
  mdi_->Action("mnuTest_EAFT_mode")->trigger();
  ShortMessageLoad* w = ListWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->List()->count(), 0);
  EXPECT_EQ(LabelText(w, "lblFirstLine"),
            "There were no Short form tests collected during this session");
  EXPECT_EQ(LabelText(w, "lblSecondLine"), "Press 'cancel' to exit");
  QTest::mouseClick(w->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
  // The click only schedules the deletion of the window; this carries it out before the lookup.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ListWindow(), nullptr);
}

TEST_F(ShortTestWindows, DoubleClickOpensThePassingTest) {
  LoadThreeTests();
  mdi_->Action("mnuTest_Cruise_Phase_mode")->trigger();
  DoubleClick(ListWindow(), 0);
  // The list stays open for the next test.
  EXPECT_NE(ListWindow(), nullptr);
  EXPECT_EQ(State().SelectedTestEntry(), 1);
  ShortTest* t = TestWindow();
  ASSERT_NE(t, nullptr);
  QTabWidget* tabs = t->Tabs();
  QStringList titles;
  for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
  EXPECT_EQ(titles, (QStringList{"Summary", "Sensors", "Valves", "Injector V", "Heaters",
                                 "L-Reactors", "S-Reactors", "L-Valves"}));
  EXPECT_EQ(LabelText(t, "lblModeTitle"), "Cruise Phase Mode");
  EXPECT_EQ(LabelText(t, "lblStart"), "Test started at Lander time 5000 seconds");
  EXPECT_EQ(LabelText(t, "lblTestResult"), "Passed");
  EXPECT_FALSE(IsRed(t->findChild<QLabel*>("lblTestResult")));
  EXPECT_EQ(LabelText(t, "lblPacketMessage"), "All 8 Science data packets were collected.");
  auto* rf = t->findChild<QLabel*>("Summary:0:RF Frequency");
  ASSERT_NE(rf, nullptr);
  EXPECT_EQ(rf->text(), "Pass");
  EXPECT_FALSE(IsRed(rf));
  ASSERT_NE(t->Frame(), nullptr);
  EXPECT_EQ(t->Frame()->windowTitle(), "Short (air) Test");
}

TEST_F(ShortTestWindows, FailingTestShowsRedFailsAndTheMissingPackets) {
  LoadThreeTests();
  mdi_->Action("mnuTest_Cruise_Phase_mode")->trigger();
  DoubleClick(ListWindow(), 0);
  ASSERT_NE(TestWindow(), nullptr);
  // Choosing another test replaces the open result window.
  mdi_->Action("mnuTest_Cruise_Phase_mode")->trigger();
  // The first test's window is still open here. The count of two below shows that its place was
  // taken and no third window was added.
  DoubleClick(ListWindow(), 1);
  ShortTest* t = TestWindow();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(mdi_->Area()->subWindowList().size(), 2);  // the list and one result window
  EXPECT_EQ(LabelText(t, "lblStart"), "Test started at Lander time 12000 seconds");
  auto* result = t->findChild<QLabel*>("lblTestResult");
  EXPECT_EQ(result->text(), "Fail");
  EXPECT_TRUE(IsRed(result));
  auto* message = t->findChild<QLabel*>("lblPacketMessage");
  EXPECT_EQ(message->text(), "There were 2 missing science data packets (pkt nos. 3 and 8)");
  EXPECT_TRUE(IsRed(message));
  // A row short of a missing packet's readings is not judged but says so;
  // the RF frequency, not measured, fails on its own.
  const std::pair<const char*, const char*> verdicts[] = {
      {"Summary:0:RF Frequency", "Fail"},
      {"Summary:1:Voltages and RF", "Fail"},
      {"Summary:1:Sensors", "missing (packet 8)"},
      {"Sensors:0:AD590 Temperature", "missing (packet 8)"}};
  for (const auto& [name, verdict] : verdicts) {
    auto* label = t->findChild<QLabel*>(name);
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->text(), verdict) << name;
    // Missing rows are red like failed ones, although their text differs.
    EXPECT_TRUE(IsRed(label)) << name;
  }
  auto* heaters = t->findChild<QLabel*>("Summary:1:Heaters");
  EXPECT_EQ(heaters->text(), "Pass");
  EXPECT_FALSE(IsRed(heaters));
}

TEST_F(ShortTestWindows, ListJudgesEveryTestAndWritesOneReportOfThemAll) {
  LoadThreeTests();
  mdi_->Action("mnuTest_Cruise_Phase_mode")->trigger();
  ShortMessageLoad* w = ListWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->Judging());
  // Judged on a worker thread; the verdicts come in through the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Judging(); }, 10000));
  ASSERT_EQ(w->Judged().size(), 2u);
  // The verdicts are those of the test windows: the second test has one
  // row that fails on its value (RF, not measured) and rows short of the
  // readings of packets 3 and 8.
  EXPECT_EQ(w->List()->item(0)->text().toStdString(),
            ShortTestItemText(1, 100, 5000) + "   Passed");
  const ShortTestResult& second = *w->Judged()[1].run.result;
  const ResultCounts counts = second.Counts();
  EXPECT_EQ(counts.failed, 1);
  EXPECT_GT(counts.missing, 0);
  EXPECT_EQ(w->List()->item(1)->text().toStdString(),
            ShortTestItemText(2, 500, 12000) + "   Fail (1 failed, " +
                std::to_string(counts.missing) + " missing)");
  EXPECT_EQ(w->List()->item(1)->foreground().color(), QColor(Qt::red));
  EXPECT_EQ(LabelText(w, "lblJudging"), "2 of 2 tests judged, 1 passed");

  const std::string html = Path("all tests.html");
  dialogs_.saveFiles.push_back(html);
  QTest::mouseClick(w->findChild<QPushButton*>("cmdJudgeAll"), Qt::LeftButton);
  EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.front();
  const std::vector<std::string> lines = testing_report::HtmlLines(html);
  EXPECT_TRUE(testing_report::HasLine(lines, "Summary of the tests"));
  EXPECT_TRUE(testing_report::HasLine(lines, "Test 1: Summary"));
  EXPECT_TRUE(testing_report::HasLine(lines, "Test 2: Heaters"));
  const auto rows = testing_report::LinesStartingWith(lines, "** | 2 | ");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].find("| 1 | " + std::to_string(counts.missing) + " | Fail (1 failed"),
            std::string::npos)
      << rows[0];

  // Escape is Cancel.
  QTest::keyClick(w, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ListWindow(), nullptr);
}

TEST_F(ShortTestWindows, StoppedJudgingKeepsItsVerdictsAndJudgeAllFinishesIt) {
  LoadThreeTests();
  mdi_->Action("mnuTest_Cruise_Phase_mode")->trigger();
  ShortMessageLoad* w = ListWindow();
  ASSERT_NE(w, nullptr);
  w->StopJudging();
  EXPECT_FALSE(w->Judging());
  const size_t kept = w->Judged().size();
  EXPECT_LE(kept, 2u);
  // Nothing more comes in once stopped.
  QTest::qWait(50);
  EXPECT_EQ(w->Judged().size(), kept);
  if (kept < 2) {
    EXPECT_TRUE(LabelText(w, "lblJudging").contains("judging stopped"));
  }
  // A new generation (here: the same file loaded again) lists and judges
  // afresh.
  ASSERT_TRUE(mdi_->LoadFile(State().DataFileName(), FileFormat::CSS));
  mdi_->Action("mnuTest_Cruise_Phase_mode")->trigger();
  w = ListWindow();
  w->StopJudging();
  const std::string html = Path("stopped.html");
  dialogs_.saveFiles.push_back(html);
  w->Judge_All();
  ASSERT_EQ(w->Judged().size(), 2u) << "Judge all judges what was left";
  EXPECT_EQ(JudgedVerdict(w->Judged()[0].run), "Passed");
  EXPECT_TRUE(std::filesystem::exists(html));
}

TEST_F(ShortTestWindows, APollJudgesAgainOnlyTheTestItCompletes) {
  // The log: a passing test, then the first four packets of a second one.
  const std::string log = Path("tmlog.dat");
  State().SetRealTimeLogPath(log);
  const auto write = [&](const std::vector<sim::PacketBuilder>& packets, bool append) {
    sim::LanderFile file(282);
    for (const auto& p : packets) {
      file.NewRecord();
      file.Add(p);
    }
    ASSERT_TRUE(append ? file.Append(log, State().ByteReverse())
                       : file.Write(log, State().ByteReverse()));
  };
  std::vector<sim::PacketBuilder> first =
      TestPackets(PassingReadings(ShortTestMode::CruisePhase), 100, 5000);
  first.push_back(RfReport(5100, kRfWord));
  const std::vector<sim::PacketBuilder> second =
      TestPackets(PassingReadings(ShortTestMode::CruisePhase), 500, 12000, {1, 2, 3, 4});
  first.insert(first.end(), second.begin(), second.end());
  write(first, false);
  mdi_->ToggleRealTimeCollection();
  ASSERT_TRUE(mdi_->RealTimeOn());
  mdi_->Action("mnuTest_Cruise_Phase_mode")->trigger();
  ShortMessageLoad* w = ListWindow();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Judging(); }, 10000));
  ASSERT_EQ(w->Judged().size(), 2u);
  const std::string before = JudgedVerdict(w->Judged()[1].run);
  EXPECT_NE(before.find("missing"), std::string::npos) << before;

  // The rest of the second test comes: it alone is judged again, and both
  // verdicts are those of a fresh judging.
  write(TestPackets(PassingReadings(ShortTestMode::CruisePhase), 500, 12000, {5, 6, 7, 8}), true);
  mdi_->Poll();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->Judging(); }, 10000));
  ASSERT_EQ(w->Judged().size(), 2u);
  for (int n = 1; n <= 2; ++n) {
    const ShortTestRun fresh = RunShortTestAt(State(), w->Tests().EntryOfTest(n));
    EXPECT_EQ(JudgedVerdict(w->Judged()[static_cast<size_t>(n - 1)].run), JudgedVerdict(fresh))
        << "test " << n;
  }
  EXPECT_EQ(JudgedVerdict(w->Judged()[0].run), "Passed");
  EXPECT_EQ(JudgedVerdict(w->Judged()[1].run).find("missing"), std::string::npos);
}

TEST_F(ShortTestWindows, RangeFileFaultShowsAMessageAndOpensNothing) {
  LoadThreeTests();
  // Removed after the load and before the test is opened, so the fault appears only when the
  // ranges are needed.
  std::filesystem::remove(BaseDir() + "/EGSE_info/Test Ranges/CSS EAFT Mode.txt");
  mdi_->Action("mnuTest_EAFT_mode")->trigger();
  DoubleClick(ListWindow(), 0);
  // Exactly one message. The list judges its test from the same event loop that DoubleClick runs,
  // and that must not bring up a second one for the same file.
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find("CSS EAFT Mode.txt"), std::string::npos);
  EXPECT_EQ(TestWindow(), nullptr);
  // The list stays for another choice.
  EXPECT_NE(ListWindow(), nullptr);
}

TEST_F(ShortTestWindows, InvalidSelectionOpensNothingSilently) {
  LoadThreeTests();
  State().SetTestMode("Cruise Phase");
  State().SetSelectedTestEntry(999);
  EXPECT_EQ(mdi_->ShowWindow(ShortTest::kId), nullptr);
  EXPECT_TRUE(dialogs_.messages.empty());
}

}  // namespace
}  // namespace taviron
