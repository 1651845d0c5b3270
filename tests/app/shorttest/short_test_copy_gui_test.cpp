// Ctrl+C in the short test result window: the page on show, or every page,
// as tab-separated rows made from the evaluation.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTabWidget>
#include <QTest>

#include "app/shell/egse_mdi.h"
#include "app/shorttest/short_test.h"
#include "support/short_test_fixture.h"

namespace taviron {
namespace {

using namespace testing_shorttest;

// Checks the text that the short test result window makes of its pages and puts on the clipboard.
// One test uses a small hand-made result, so that each tab and blank line can be compared exactly;
// the other evaluates generated packets and looks for each table row in the page text. The context
// refers to the session, the dialogs and the main window, so it is built after the window and
// dropped before it.
class ShortTestCopy : public ShortTestFixture {
 protected:
  void SetUp() override {
    ShortTestFixture::SetUp();
    mdi_ = std::make_unique<EGSE_MDI>(State(), dialogs_);
    ctx_.emplace(EgseContext{State(), dialogs_, *mdi_});
  }
  void TearDown() override {
    ctx_.reset();
    mdi_.reset();
    ShortTestFixture::TearDown();
  }

  // Two pages: a summary page with a rail table (with a header group) and
  // a roll-up, and a sensors page with a unit column and a failing row.
  static ShortTestResult SmallResult() {
    // The stray spaces in " 312.5" and "390.6 " show that cells are trimmed, and the empty cell of
    // "RF Frequency" that a missing value still keeps its column.
    ShortTestResult r;
    r.modeTitle = "Cruise Phase Mode";
    r.startCaption = "Test started at Lander time 5000 seconds";
    r.passed = false;
    r.resultText = "Fail";
    r.message = "There were 2 missing science data packets (pkt nos. 3 and 8)";
    ResultTable rails;
    rails.headers = {"Rail", "Off", "On", "Result"};
    // A heading over two columns starting at column 1. In the text it becomes a line with an empty
    // first cell, the name, and two more empty cells, so that it keeps the four columns of the
    // table.
    rails.groups = {{"Readings", 1, 2}};
    rails.rows = {{"+5 V current", {" 312.5", "390.6 "}, true, {}, {}},
                  {"RF Frequency", {"462.2", ""}, false, {}, {}}};
    ResultTable roll;
    roll.headers = {"Sub-system", "Result"};
    roll.rows = {{"Heaters", {}, true, {}, {}}};
    ResultTable sensors;
    sensors.headers = {"Sensor", "Value", "Unit", "Result"};
    // Counts within the cells of a row, without the name: cell 1 is "oC", which stands under
    // header 2, "Unit".
    sensors.unitCell = 1;
    sensors.rows = {{"AD590 Temperature", {"23.9", "oC"}, false, {}, {}}};
    r.pages = {{"Summary", {rails, roll}}, {"Sensors", {sensors}}};
    return r;
  }

  ScriptedDialogs dialogs_;
  std::unique_ptr<EGSE_MDI> mdi_;
  std::optional<EgseContext> ctx_;
};

TEST_F(ShortTestCopy, APageIsItsTablesAsTabSeparatedRows) {
  ShortTest w(*ctx_, SmallResult());
  EXPECT_EQ(w.PageText(kSummaryPage),
            "Summary\n"
            "\n"
            "\tReadings\t\t\n"
            "Rail\tOff\tOn\tResult\n"
            "+5 V current\t312.5\t390.6\tPass\n"
            "RF Frequency\t462.2\t\tFail\n"
            "\n"
            "Sub-system\tResult\n"
            "Heaters\tPass\n"
            "\n"
            "There were 2 missing science data packets (pkt nos. 3 and 8)");
  EXPECT_EQ(w.PageText(1),
            "Sensors\n"
            "\n"
            "Sensor\tValue\tUnit\tResult\n"
            "AD590 Temperature\t23.9\toC\tFail");
  // There are two pages, so index 2 is past the end and gives an empty text.
  EXPECT_EQ(w.PageText(2), "");
  EXPECT_EQ(w.AllPagesText(),
            "Cruise Phase Mode\n"
            "Test started at Lander time 5000 seconds\n"
            "Test Result   -  Fail\n\n" +
                w.PageText(0) + "\n\n" + w.PageText(1));

  // Ctrl+C copies the page on show, Ctrl+Shift+C all of them.
  EXPECT_EQ(w.CopyAction()->shortcut(), QKeySequence(QKeySequence::Copy));
  // The shortcut works only while the focus is in this window or one of its children, which leaves
  // Ctrl+C in other windows alone.
  EXPECT_EQ(w.CopyAction()->shortcutContext(), Qt::WidgetWithChildrenShortcut);
  EXPECT_EQ(w.CopyAllAction()->shortcut(), QKeySequence("Ctrl+Shift+C"));
  w.show();
  w.activateWindow();
  // Shortcuts are not delivered to a window that is not active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // Leaves the first page, so that the copied text proves that the current page is taken.
  w.Tabs()->setCurrentIndex(1);
  w.Tabs()->setFocus();
  QTest::keyClick(w.Tabs(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), w.PageText(1));
  QTest::keyClick(w.Tabs(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), w.AllPagesText());
}

TEST_F(ShortTestCopy, EveryPageOfAnEvaluatedTest) {
  std::vector<sim::PacketBuilder> packets =
      TestPackets(PassingReadings(ShortTestMode::CruisePhase), 100, 5000);
  packets.push_back(RfReport(5100, kRfWord));
  LoadPackets(packets);
  State().SetTestMode("Cruise Phase");
  State().SetSelectedTestEntry(1);
  ShortTest* w = ShortTest::Open(*ctx_);
  ASSERT_NE(w, nullptr);
  std::unique_ptr<ShortTest> owner(w);
  const ShortTestResult& r = w->Result();
  ASSERT_EQ(r.pages.size(), static_cast<size_t>(kResultPageCount));
  for (int i = 0; i < kResultPageCount; ++i) {
    const QStringList lines = w->PageText(i).split('\n');
    EXPECT_EQ(lines[0].toStdString(), r.pages[static_cast<size_t>(i)].tab);
    // Every row of every table is a line: its name, cells and verdict.
    for (const ResultTable& t : r.pages[static_cast<size_t>(i)].tables) {
      for (const ResultRow& row : t.rows) {
        QStringList cells{QString::fromStdString(row.name).trimmed()};
        for (const std::string& c : row.cells) cells << QString::fromStdString(c).trimmed();
        cells << QString::fromStdString(row.Verdict());
        EXPECT_TRUE(lines.contains(cells.join('\t'))) << row.name;
      }
    }
  }
  EXPECT_TRUE(w->PageText(kSummaryPage).contains("RF Frequency\t"));
  EXPECT_TRUE(w->AllPagesText().startsWith("Cruise Phase Mode\nTest started at Lander time 5000"));
}

}  // namespace
}  // namespace taviron
