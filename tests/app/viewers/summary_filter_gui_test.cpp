// The summary window's filter fields, "Go to entry" boxes, Enter on a row
// and Ctrl+C on the selected rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "app/information/information_form.h"
#include "app/viewers/auxiliary_form.h"
#include "app/viewers/housekeeping_form.h"
#include "app/viewers/summary.h"
#include "app/viewers/summary_list_model.h"
#include "app/viewers/summary_list_view.h"
#include "core/viewers/summary_filter.h"
#include "core/viewers/summary_rows.h"
#include "simulator/telemetry_builder.h"
#include "support/session_helpers.h"
#include "support/summary_test_host.h"

namespace taviron {
namespace {

using testing::OverviewWindowTest;
using testing::ProbeWindow;

// Exercises the summary window's filters, jumps to an entry or time, activation by Enter and
// copying of rows. The tests load a simulated file into the shared session, build the window and
// compare its models, messages and selection with the stored entries. Rows count from 0 and
// entries from 1, and a filter widens the gap between them, so much of the checking is that a row
// still leads to its own entry. Probe windows can replace the viewers, to show which one was
// opened and how often it was updated.
class SummaryFilterWindowTest : public OverviewWindowTest {
 protected:
  // Call this before anything opens a viewer, since it changes what the host builds. The factory
  // returns null for the summary's own id and a ProbeWindow for other ids.
  void UseProbes() {
    host_.SetFactory([](WindowId id, EgseContext& c) -> ViewerWindow* {
      if (id == Summary::kId) return nullptr;
      return new ProbeWindow(id, c);
    });
  }
  // Yields null when the window is not open or is not a probe, so a test can also assert that
  // nothing was opened.
  ProbeWindow* Probe(WindowId id) { return dynamic_cast<ProbeWindow*>(host_.FindWindow(id)); }

  // Housekeeping entries 1..10 with sequence counts 0..9, complete packets
  // for the even counts, concise ones for the odd.
  std::string TenHousekeeping() {
    sim::LanderFile f(282);
    // Pass i adds entries 2i + 1 and 2i + 2. For i = 1 these are entry 3, complete with sequence
    // count 2, and entry 4, concise with sequence count 3.
    for (int i = 0; i < 5; ++i) {
      f.NewRecord()
          .Add(sim::Housekeeping(2).Sequence(0, 2 * i).Time(1000 + 2 * i))
          .Add(sim::Housekeeping(1).Sequence(0, 2 * i + 1).Time(1001 + 2 * i));
    }
    const std::string p = Path("ten.css");
    EXPECT_TRUE(f.Write(p, true));
    return p;
  }

  // Applies the filter directly, so tests need not wait for the pause that follows typing.
  static void SetFilter(Summary& w, ListId list, const QString& text) {
    w.FilterField(list)->setText(text);
    w.ApplyFilter(list);
  }
  static QString Row(const Summary& w, ListId list, int row) {
    const auto* m = w.Model(list);
    return m->data(m->index(row, 0)).toString();
  }
  // Faults are told from ordinary status text by the label's pure red text colour.
  static bool IsRed(const QLabel* label) {
    return label->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
  }
};

TEST_F(SummaryFilterWindowTest, FilteredRowsKeepTheirEntryNumbersAndActOnTheirEntry) {
  Load(TenHousekeeping(), FileFormat::CSS);
  UseProbes();
  Summary w(ctx_);
  const ListId hk = ListId::Housekeeping;
  EXPECT_EQ(w.FilterField(hk)->placeholderText(), kSummaryFilterHint);
  ASSERT_EQ(w.Model(hk)->rowCount(), 10);

  // The concise packets with sequence counts 3..7: entries 4, 6 and 8.
  SetFilter(w, hk, "concise, seq 3-7");
  ASSERT_EQ(w.Model(hk)->rowCount(), 3);
  const EntryList& list = state_.Store().HousekeepingList;
  for (int row = 0; row < 3; ++row) {
    const std::int64_t k = 4 + 2 * row;
    EXPECT_EQ(Row(w, hk, row).toStdString(), HousekeepingRow(list[k], k));
  }
  EXPECT_EQ(w.FilterStatus(hk)->text(), "3 of 10 entries pass the filter");
  EXPECT_FALSE(IsRed(w.FilterStatus(hk)));

  // A double-click on the second row opens entry 6.
  w.Activate_Row(hk, 1);
  EXPECT_EQ(state_.HousekeepingIndex(), 6);
  ASSERT_NE(Probe(Housekeeping_form::kId), nullptr);
  EXPECT_EQ(Probe(Housekeeping_form::kId)->updates, 1);

  // Enter on the current row does the same.
  SummaryListView* view = w.List(hk);
  view->setCurrentIndex(w.Model(hk)->index(2, 0));
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(state_.HousekeepingIndex(), 8);
  EXPECT_EQ(Probe(Housekeeping_form::kId)->updates, 2);
  QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(Probe(Housekeeping_form::kId)->updates, 3);

  // Cleared: every entry again, the current entry still current.
  SetFilter(w, hk, "");
  EXPECT_EQ(w.Model(hk)->rowCount(), 10);
  EXPECT_EQ(view->currentIndex().row(), 7);
  EXPECT_EQ(w.FilterStatus(hk)->text(), "");
}

TEST_F(SummaryFilterWindowTest, EnterActsAsTheDoubleClickOnEveryList) {
  sim::LanderFile f(282);
  f.NewRecord()
      .Add(sim::Housekeeping(2).Sequence(0, 1))
      .Add(sim::Event(0x0100, 3, 40).Sequence(3, 2).Time(5));
  f.NewRecord()
      .Add(sim::Science(2, 40).Sequence(3, 30).Time(10))
      .Add(sim::AuxiliaryData({{100, 1, 2}}).Sequence(3, 33).Time(13));
  ASSERT_TRUE(f.Write(Path("mixed.css"), true));
  Load(Path("mixed.css"), FileFormat::CSS);
  UseProbes();
  Summary w(ctx_);

  SummaryListView* science = w.List(ListId::Science);
  ASSERT_EQ(state_.Store().ScienceList[2].Kind, PacketKind::AuxiliaryData);
  science->setCurrentIndex(w.Model(ListId::Science)->index(1, 0));
  QTest::keyClick(science, Qt::Key_Return);
  EXPECT_EQ(state_.AuxiliaryIndex(), 2);
  EXPECT_NE(Probe(Auxiliary_form::kId), nullptr);

  SummaryListView* info = w.List(ListId::Information);
  ASSERT_GE(w.Model(ListId::Information)->rowCount(), 1);
  info->setCurrentIndex(w.Model(ListId::Information)->index(0, 0));
  QTest::keyClick(info, Qt::Key_Return);
  EXPECT_EQ(state_.InformationIndex(), 1);
  ASSERT_NE(Probe(Information_Form::kId), nullptr);
  EXPECT_EQ(Probe(Information_Form::kId)->updates, 1);

  // Without a current row, Enter does nothing.
  SummaryListView* hk = w.List(ListId::Housekeeping);
  ASSERT_FALSE(hk->currentIndex().isValid());
  QTest::keyClick(hk, Qt::Key_Return);
  EXPECT_EQ(Probe(Housekeeping_form::kId), nullptr);
}

TEST_F(SummaryFilterWindowTest, AFaultyFilterIsShownAndTheListStaysWhole) {
  Load(TenHousekeeping(), FileFormat::CSS);
  Summary w(ctx_);
  const ListId hk = ListId::Housekeeping;
  // A working filter goes first, so that the faulty one has something to remove: the list must go
  // back from 5 rows to 10.
  SetFilter(w, hk, "complete");
  ASSERT_EQ(w.Model(hk)->rowCount(), 5);

  SetFilter(w, hk, "seq 9-2");
  EXPECT_EQ(w.Model(hk)->rowCount(), 10);
  EXPECT_FALSE(w.Model(hk)->Filtered());
  EXPECT_EQ(w.FilterStatus(hk)->text(),
            "\"seq 9-2\": the range runs backwards (no filter applied)");
  EXPECT_TRUE(IsRed(w.FilterStatus(hk)));

  // Mended: filtered, the fault gone.
  SetFilter(w, hk, "seq 2-9");
  // Both ends of the range count: sequence counts 2 to 9 are eight entries.
  EXPECT_EQ(w.Model(hk)->rowCount(), 8);
  EXPECT_FALSE(IsRed(w.FilterStatus(hk)));
  // The other tabs keep their own filters.
  EXPECT_FALSE(w.Model(ListId::Science)->Filtered());
}

TEST_F(SummaryFilterWindowTest, TypingAppliesTheFilterAfterAPauseAndEnterAtOnce) {
  Load(TenHousekeeping(), FileFormat::CSS);
  Summary w(ctx_);
  QLineEdit* field = w.FilterField(ListId::Housekeeping);
  QTest::keyClicks(field, "seq 0-1");
  // No event loop has run since the typing, so the delayed filter cannot have been applied.
  // QTRY_COMPARE below processes events until it has.
  EXPECT_EQ(w.Model(ListId::Housekeeping)->rowCount(), 10);  // not yet
  QTRY_COMPARE(w.Model(ListId::Housekeeping)->rowCount(), 2);
  field->clear();
  QTest::keyClicks(field, "complete");
  QTest::keyClick(field, Qt::Key_Return);
  // A plain comparison without waiting, because Return must apply the filter before the key click
  // returns.
  EXPECT_EQ(w.Model(ListId::Housekeeping)->rowCount(), 5);
}

TEST_F(SummaryFilterWindowTest, APollAppendsOnlyTheNewEntriesThatPass) {
  const std::string path = TenHousekeeping();
  Load(path, FileFormat::CSS);
  Summary w(ctx_);
  const ListId hk = ListId::Housekeeping;
  SetFilter(w, hk, "complete");
  ASSERT_EQ(w.Model(hk)->rowCount(), 5);
  // Kept to show that the poll leaves the text of the rows already listed unchanged.
  QStringList before;
  for (int r = 0; r < 5; ++r) before << Row(w, hk, r);

  sim::LanderFile more(282);
  more.NewRecord()
      .Add(sim::Housekeeping(1).Sequence(0, 10))   // entry 11, concise
      .Add(sim::Housekeeping(2).Sequence(0, 11))   // entry 12, complete
      .Add(sim::Housekeeping(2).Sequence(0, 12));  // entry 13, complete
  ASSERT_TRUE(more.Append(path, true));
  // The spies are made after the filter is set, so they record only what the poll does. An append
  // must not reset the model, which would lose the view's selection.
  QSignalSpy inserted(w.Model(hk), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(w.Model(hk), &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(w.Model(hk), &QAbstractItemModel::modelReset);
  w.SessionChanged(PollOnce(state_, 1));

  ASSERT_EQ(inserted.count(), 1);
  // rowsInserted carries the parent, the first row and the last row. Rows 5 and 6 are entries 12
  // and 13, while entry 11 is concise and gets no row.
  EXPECT_EQ(inserted[0][1].toInt(), 5);
  EXPECT_EQ(inserted[0][2].toInt(), 6);
  EXPECT_EQ(removed.count(), 0);
  EXPECT_EQ(reset.count(), 0);
  ASSERT_EQ(w.Model(hk)->rowCount(), 7);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Row(w, hk, r), before[r]);
  EXPECT_TRUE(Row(w, hk, 5).startsWith("12      "));
  EXPECT_TRUE(Row(w, hk, 6).startsWith("13      "));
  // The newest row that passes is selected.
  EXPECT_EQ(w.List(hk)->currentIndex().row(), 6);
  // The total counts the entry that was filtered out as well: 10 + 3 = 13.
  EXPECT_EQ(w.FilterStatus(hk)->text(), "7 of 13 entries pass the filter");

  // A refresh with nothing new adds nothing.
  inserted.clear();
  w.SessionChanged(NothingNew(state_));
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_EQ(w.Model(hk)->rowCount(), 7);
}

TEST(SummaryListModelFilter, RelistingEntriesAlreadyListedReEvaluatesTheFilter) {
  // The model is tested here without a window. It reads the store it was given, so the changes
  // made to the store below reach it at the next call.
  PacketStore store;
  for (int k = 1; k <= 6; ++k) {
    PacketEntry e;
    e.Kind = k % 2 == 1 ? PacketKind::Complete : PacketKind::Concise;
    e.SequenceCount = static_cast<std::int16_t>(k);
    store.HousekeepingList.Append(e);
  }
  // The model takes its length from this count, not from the list itself, so it must be set along
  // with the entries.
  store.Counts.HousekeepingCount = 6;
  SummaryListModel model(store, ListId::Housekeeping);
  model.AppendNewRows();
  model.SetFilter(ParseSummaryFilter("complete").filter);
  ASSERT_EQ(model.rowCount(), 3);  // entries 1, 3, 5

  // Entries 4..6 read anew: 4 now passes, 5 no longer does.
  store.HousekeepingList[4].Kind = PacketKind::Complete;
  store.HousekeepingList[5].Kind = PacketKind::Concise;
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // Entries up to 3 keep their rows 0 and 1. Entry 4 gains a row and entry 5 loses its own, so the
  // row count stays at 3 although the contents differ.
  model.RelistFrom(3);
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(model.EntryAt(0), 1);
  EXPECT_EQ(model.EntryAt(1), 3);
  EXPECT_EQ(model.EntryAt(2), 4);
  // An entry that does not pass the filter has no row, which RowOf reports as -1.
  EXPECT_EQ(model.RowOf(5), -1);
  EXPECT_EQ(model.RowOf(4), 2);

  // Unchanged entries are only formatted anew.
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  model.RelistFrom(3);
  EXPECT_EQ(inserted.count(), 0);
  // This spy has watched since before the first relisting, so a count of 1 means that only the
  // second one sent dataChanged. The first argument is the top left index: row 2, entry 4.
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 2);

  // The list grew shorter: the rows of the lost entries go.
  store.Counts.HousekeepingCount = 3;
  model.AppendNewRows();
  EXPECT_EQ(model.rowCount(), 2);
  // Listed counts the entries examined and not the rows shown: 3 entries, of which 1 and 3 pass.
  EXPECT_EQ(model.Listed(), 3);
}

TEST_F(SummaryFilterWindowTest, GoToEntrySelectsTheEntryOrSaysWhyNot) {
  Load(TenHousekeeping(), FileFormat::CSS);
  Summary w(ctx_);
  const ListId hk = ListId::Housekeeping;
  SummaryListView* view = w.List(hk);

  // Blanks around the number are ignored, and entry 7 is row 6.
  EXPECT_TRUE(w.GoToEntry(hk, " 7 "));
  EXPECT_EQ(view->currentIndex().row(), 6);
  EXPECT_TRUE(view->selectionModel()->isRowSelected(6, {}));
  EXPECT_EQ(w.Message(hk)->text(), "");

  struct Case {
    const char* text;
    const char* message;
  };
  // The faults fall into three groups: no text, text that is not a whole unsigned number, and
  // numbers outside 1 to 10. The last one is too large for 64 bits and must still be reported with
  // the digits as typed.
  const Case faults[] = {
      {"", "Type the number of an entry"},
      {"abc", "\"abc\" is not an entry number"},
      {"-3", "\"-3\" is not an entry number"},
      {"2.5", "\"2.5\" is not an entry number"},
      {"0", "There is no entry 0; the entries run from 1 to 10"},
      {"11", "There is no entry 11; the entries run from 1 to 10"},
      {"99999999999999999999999",
       "There is no entry 99999999999999999999999; the entries run "
       "from 1 to 10"},
  };
  for (const Case& c : faults) {
    EXPECT_FALSE(w.GoToEntry(hk, c.text)) << c.text;
    EXPECT_EQ(w.Message(hk)->text(), c.message) << c.text;
    EXPECT_TRUE(IsRed(w.Message(hk))) << c.text;
    EXPECT_EQ(view->currentIndex().row(), 6) << c.text;  // the selection stays
  }

  // Filtered: the row of the entry, or a message when it does not pass.
  SetFilter(w, hk, "concise");
  EXPECT_TRUE(w.GoToEntry(hk, "8"));
  // The concise entries are 2, 4, 6, 8 and 10, so entry 8 is at row 3.
  EXPECT_EQ(view->currentIndex().row(), 3);
  EXPECT_EQ(w.Model(hk)->EntryAt(3), 8);
  EXPECT_FALSE(w.GoToEntry(hk, "5"));
  EXPECT_EQ(w.Message(hk)->text(), "Entry 5 does not pass the filter");

  // The box and its button.
  w.GotoField(hk)->setText("10");
  QTest::mouseClick(w.GotoButton(hk), Qt::LeftButton);
  EXPECT_EQ(view->currentIndex().row(), 4);
  w.GotoField(hk)->setText("2");
  QTest::keyClick(w.GotoField(hk), Qt::Key_Return);
  EXPECT_EQ(view->currentIndex().row(), 0);

  // The file holds housekeeping packets only, so the science list has no range to quote and gets a
  // message of its own.
  EXPECT_FALSE(w.GoToEntry(ListId::Science, "1"));
  EXPECT_EQ(w.Message(ListId::Science)->text(), "The list is empty");
}

TEST_F(SummaryFilterWindowTest, CopyPutsTheSelectedRowsOnTheClipboard) {
  Load(TenHousekeeping(), FileFormat::CSS);
  Summary w(ctx_);
  const ListId hk = ListId::Housekeeping;
  SetFilter(w, hk, "complete");
  SummaryListView* view = w.List(hk);
  QItemSelectionModel* sel = view->selectionModel();
  const auto* m = w.Model(hk);
  // Rows 3 and 0..1 (entries 7, 1 and 3), selected out of order.
  sel->select(m->index(3, 0), QItemSelectionModel::Select);
  sel->select(QItemSelection(m->index(0, 0), m->index(1, 0)), QItemSelectionModel::Select);
  const EntryList& list = state_.Store().HousekeepingList;
  const QString expected =
      QString::fromStdString(HousekeepingRow(list[1], 1) + "\n" + HousekeepingRow(list[3], 3) +
                             "\n" + HousekeepingRow(list[7], 7));
  EXPECT_EQ(w.SelectedRowsText(hk), expected);

  QApplication::clipboard()->setText("before");
  ASSERT_NE(w.CopyAction(), nullptr);
  EXPECT_EQ(w.CopyAction()->shortcut(), QKeySequence(QKeySequence::Copy));
  // With this context the shortcut also works while the focus is in a child of the window, such as
  // the list.
  EXPECT_EQ(w.CopyAction()->shortcutContext(), Qt::WidgetWithChildrenShortcut);
  w.CopyAction()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), expected);
  EXPECT_EQ(w.Message(hk)->text(), "3 rows copied");

  // Ctrl+C with the focus in the list.
  sel->clearSelection();
  sel->select(m->index(4, 0), QItemSelectionModel::Select);
  w.show();
  w.activateWindow();
  // Shortcuts are delivered only in an active window, so the key press has to wait for activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  view->setFocus();
  QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
  // Row 4 of the complete packets is entry 9.
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), HousekeepingRow(list[9], 9));

  // Nothing selected: the clipboard is left alone.
  sel->clearSelection();
  w.CopyAction()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), HousekeepingRow(list[9], 9));
  EXPECT_EQ(w.Message(hk)->text(), "No rows are selected");

  // The action copies from the tab on show.
  w.Tabs()->setCurrentIndex(1);
  w.CopyAction()->trigger();
  EXPECT_EQ(w.Message(ListId::Science)->text(), "No rows are selected");
}

TEST_F(SummaryFilterWindowTest, ShiftClickSelectsARunOfRows) {
  Load(TenHousekeeping(), FileFormat::CSS);
  Summary w(ctx_);
  w.resize(900, 600);
  w.show();
  // The row rectangles used for the clicks need a window that has been laid out and shown.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  SummaryListView* view = w.List(ListId::Housekeeping);
  const auto center = [&](int row) {
    return view->visualRect(view->model()->index(row, 0)).center();
  };
  // Item views take mouse events on their viewport, and visualRect gives positions in its
  // coordinates.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, center(1));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, center(4));
  const auto runs = view->SelectedRowRuns();
  ASSERT_EQ(runs.size(), 1u);
  // A run is a pair of first and last row, both included, so rows 1 to 4 make one run.
  EXPECT_EQ(runs[0], std::make_pair(1, 4));
  // Line breaks stand between rows only: four rows have three.
  EXPECT_EQ(w.SelectedRowsText(ListId::Housekeeping).count(QLatin1Char('\n')), 3);
}

TEST_F(SummaryFilterWindowTest, ALargeListIsFilteredAndReachedPast32767) {
  constexpr std::int64_t n = 300000;
  PacketStore s;
  s.InformationList.Reserve(n);
  for (std::int64_t k = 1; k <= n; ++k) {
    PacketEntry e;
    // Every third entry is an empty slot, so row and entry numbers drift apart steadily under the
    // filter.
    e.Kind = k % 3 == 0 ? PacketKind::Empty : PacketKind::NormalProgressEvent;
    // The sequence count is a 16-bit field and cannot hold 300000, so it starts again from 0 at
    // 16384. The time and packet number use the full value.
    e.SequenceCount = static_cast<std::int16_t>(k % 16384);
    e.LanderTime = static_cast<std::int32_t>(k);
    e.LanderPacketNumber = static_cast<std::int32_t>(k);
    s.InformationList.Append(e);
  }
  s.Counts.InformationCount = n;
  s.Counts.LanderPacketCount = n;
  state_.Adopt(std::move(s), Path("synthetic.dat"), FileFormat::CSS);
  Summary w(ctx_);
  const ListId info = ListId::Information;
  SetFilter(w, info, "!empty, time 100000..");
  // Entries 100000..300000 not divisible by 3.
  const std::int64_t expected = (n - 100000 + 1) - (n / 3 - 99999 / 3);
  ASSERT_EQ(w.Model(info)->rowCount(), expected);
  EXPECT_EQ(w.Model(info)->EntryAt(0), 100000);
  // Entry 300000 is a multiple of 3 and therefore empty, so the last row is entry 299999.
  EXPECT_EQ(w.Model(info)->EntryAt(expected - 1), n - 1);
  EXPECT_TRUE(w.GoToEntry(info, "250001"));
  const std::int64_t row = w.Model(info)->RowOf(250001);
  // The row equals the number of passing entries before it: 150001 - 50000 = 100001, well past the
  // 16-bit limit.
  ASSERT_GT(row, 32767);
  EXPECT_EQ(w.List(info)->currentIndex().row(), row);
  EXPECT_TRUE(Row(w, info, static_cast<int>(row)).startsWith("250001  "));
  EXPECT_FALSE(w.GoToEntry(info, "250002"));  // an empty slot
}

// Housekeeping entries 1..4 at lander times 1000, 1010, 1010, 1030 and
// information entries 1 and 4 (events) at 1005 and 1030, the others
// without a lander time.
std::string GappedTimes(const std::string& path) {
  sim::LanderFile f(282);
  f.NewRecord()
      .Add(sim::Housekeeping(2).Sequence(0, 0).Time(1000))
      .Add(sim::Event(0x0105, 1).Sequence(0, 1).Time(1005));
  f.NewRecord()
      .Add(sim::Housekeeping(1).Sequence(0, 2).Time(1010))
      .Add(sim::Housekeeping(2).Sequence(0, 3).Time(1010));
  f.NewRecord()
      .Add(sim::Housekeeping(1).Sequence(0, 4).Time(1030))
      .Add(sim::Event(0x0105, 1).Sequence(0, 5).Time(1030));
  EXPECT_TRUE(f.Write(path, true));
  return path;
}

TEST_F(SummaryFilterWindowTest, GoToTimeTakesTheEntryAtOrBeforeInEveryWindow) {
  Load(GappedTimes(Path("gaps.css")), FileFormat::CSS);
  ASSERT_EQ(state_.Store().HousekeepingList.Count(), 4);
  ASSERT_EQ(state_.Store().InformationList[4].LanderTime, 1030);
  Summary summary(ctx_);
  Housekeeping_form housekeeping(ctx_);
  Information_Form information(ctx_);
  const ListId hk = ListId::Housekeeping;
  const struct {
    const char* text;
    std::int64_t housekeeping;  // 0: none, with the message
    std::int64_t information;
  } cases[] = {
      {"1000", 1, 0},     // at the first
      {"1020", 2, 1},     // between: the first of the two at 1010
      {"0:16:50", 2, 1},  // the same as hh:mm:ss
      {"999", 0, 0},      // before the first
      {"999999", 4, 4},   // after the last
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(summary.GoToTime(hk, c.text), c.housekeeping != 0);
    if (c.housekeeping != 0) {
      EXPECT_EQ(summary.Model(hk)->EntryAt(summary.List(hk)->currentIndex().row()), c.housekeeping);
    } else {
      EXPECT_EQ(summary.Message(hk)->text(),
                "No entry at or before lander time 999 s; the earliest is at 1000 s");
    }
    EXPECT_EQ(housekeeping.GoToTime(c.text), c.housekeeping != 0);
    if (c.housekeeping != 0) {
      EXPECT_EQ(housekeeping.ShownEntry(), c.housekeeping);
    }
    EXPECT_EQ(housekeeping.GotoMessage()->text().isEmpty(), c.housekeeping != 0);
    EXPECT_EQ(information.GoToTime(c.text), c.information != 0);
    if (c.information != 0) {
      EXPECT_EQ(state_.InformationIndex(), c.information);
    }
  }
  EXPECT_FALSE(summary.GoToTime(hk, "tomorrow"));
  EXPECT_NE(summary.Message(hk)->text().indexOf("is not a lander time"), -1);
  // The filter's "time T" lists the entries nearest at or before T.
  SetFilter(summary, hk, "time 1020");
  ASSERT_EQ(summary.Model(hk)->rowCount(), 2);
  EXPECT_EQ(summary.Model(hk)->EntryAt(0), 2);
  EXPECT_EQ(summary.Model(hk)->EntryAt(1), 3);
}

}  // namespace
}  // namespace taviron
