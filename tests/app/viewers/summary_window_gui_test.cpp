// The summary window: counts, the three lists, real-time appends and the
// double-click rules that open the detail windows.
#include "app/information/information_form.h"
#include "app/spectra/spectra_form.h"
#include "app/viewers/auxiliary_form.h"
#include "app/viewers/housekeeping_form.h"
#include "app/viewers/summary.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "app/viewers/summary_list_model.h"
#include "app/viewers/summary_list_view.h"
#include "core/viewers/summary_rows.h"
#include "simulator/telemetry_builder.h"
#include "support/session_helpers.h"
#include "support/summary_test_host.h"

namespace taviron {
namespace {

using testing::OverviewWindowTest;
using testing::ProbeWindow;

// Fixture for tests that build a Summary on the shared session state and check its labels, lists
// and reactions. A test loads a file first, then constructs the window, which fills itself from
// state_. Later changes reach it through SessionChanged, which the test calls with the result of a
// poll. Tests of row activation look at the indices left in state_ and at what host_ recorded.
class SummaryWindowTest : public OverviewWindowTest {
 protected:
  // Detail windows are probes; others do not exist.
  void UseProbes() {
    host_.SetFactory([this](WindowId id, EgseContext& c) -> ViewerWindow* {
      // The tests construct the Summary themselves, so the host gets no window for its id.
      if (id == Summary::kId) return nullptr;
      auto* p = new ProbeWindow(id, c);
      probes_.push_back(p);
      return p;
    });
  }
  // Null both when the host has no window with this id and when that window is not a probe, so
  // callers assert on the result before they read its counters.
  ProbeWindow* Probe(WindowId id) { return dynamic_cast<ProbeWindow*>(host_.FindWindow(id)); }

  // A CSS file: record 1 two housekeeping packets and an event, record 2 the
  // science packets, record 3 an acceptance report.
  std::string MixedFile() {
    // The sequence counts are kept apart on purpose: housekeeping has 15 and 16, science 30 to 33,
    // the event 2 and the report 7. A range label that took in a packet from another list would
    // show a wrong end.
    sim::LanderFile f(282);
    f.NewRecord()
        .Add(sim::Housekeeping(2).Sequence(0, 15).Time(123456))
        .Add(sim::Housekeeping(1).Sequence(0, 16).Time(123457))
        .Add(sim::Event(0x0100, 3, 40).Sequence(3, 2).Time(5));
    f.NewRecord()
        .Add(sim::Science(2, 40).Sequence(3, 30).Time(10))
        .Add(sim::Science(3, 40).Sequence(3, 31).Time(11))
        .Add(sim::Science(4, 40).Sequence(0, 32).Time(12))
        .Add(sim::AuxiliaryData({{100, 1, 2}}).Sequence(3, 33).Time(13));
    f.NewRecord().Add(sim::Acceptance(0x0100, 32).Sequence(3, 7).Time(99));
    const std::string p = Path("mixed.css");
    // ASSERT_TRUE would not compile here, as it returns without a value and this function returns
    // a string.
    EXPECT_TRUE(f.Write(p, true));
    return p;
  }

  std::vector<ProbeWindow*> probes_;
};

// The text of one row as the view's model gives it. The row is zero-based, while the entry lists
// and the number printed in the row start at 1.
QString Row(const SummaryListView* view, int row) {
  return view->model()->data(view->model()->index(row, 0)).toString();
}

TEST_F(SummaryWindowTest, BeforeAnyLoadEverythingIsZeroAndRangesAreNotAvailable) {
  Summary w(ctx_);
  EXPECT_EQ(w.windowTitle(), "Summary");
  EXPECT_EQ(w.FileLabel()->text(), "");
  for (const char* name :
       {"LanderPackets", "HousekeepingPackets", "SciencePackets", "InformationPackets",
        "TotalPackets", "ConcisePackets", "CompleteSpectra", "EmptyPackets"}) {
    ASSERT_NE(w.Value(name), nullptr) << name;
    EXPECT_EQ(w.Value(name)->text(), "0") << name;
  }
  for (const char* name : {"HousekeepingSequenceFrom", "HousekeepingSequenceTo",
                           "ScienceSequenceFrom", "ScienceSequenceTo"}) {
    // Zero is a valid sequence count, so an empty range shows this text instead of a number.
    EXPECT_EQ(w.Value(name)->text(), "- N/A -") << name;
  }
  for (ListId id : {ListId::Housekeeping, ListId::Science, ListId::Information}) {
    EXPECT_EQ(w.List(id)->model()->rowCount(), 0);
  }
  ASSERT_EQ(w.Tabs()->count(), 3);
  EXPECT_EQ(w.Tabs()->tabText(0), "Housekeeping");
  EXPECT_EQ(w.Tabs()->tabText(1), "Science");
  EXPECT_EQ(w.Tabs()->tabText(2), "Information");
}

TEST_F(SummaryWindowTest, OpenedAgainItShowsTheListLastShown) {
  {
    Summary w(ctx_);
    EXPECT_EQ(w.Tabs()->currentIndex(), 0);
    w.Tabs()->setCurrentIndex(2);
  }
  Summary again(ctx_);
  EXPECT_EQ(again.Tabs()->currentIndex(), 2);
}

TEST_F(SummaryWindowTest, ShowsTheCountsAndOneRowPerEntryInAFixedPitchFont) {
  const std::string path = MixedFile();
  Load(path, FileFormat::CSS);
  Summary w(ctx_);
  EXPECT_EQ(w.FileLabel()->text().toStdString(), path);
  EXPECT_EQ(w.Value("LanderPackets")->text(), "3");
  EXPECT_EQ(w.Value("HousekeepingPackets")->text(), "2");
  EXPECT_EQ(w.Value("SciencePackets")->text(), "4");
  const PacketCounts& c = state_.Counts();
  // The total is compared with the session's own counters, so the test does not depend on how many
  // information entries a load produces.
  EXPECT_EQ(w.Value("TotalPackets")->text().toLongLong(),
            c.HousekeepingCount + c.ScienceCount + c.InformationCount);
  EXPECT_EQ(w.Value("CompletePackets")->text(), "1");
  EXPECT_EQ(w.Value("ConcisePackets")->text(), "1");
  EXPECT_EQ(w.Value("HousekeepingSequenceFrom")->text(), "15");
  EXPECT_EQ(w.Value("HousekeepingSequenceTo")->text(), "16");
  EXPECT_EQ(w.Value("ScienceSequenceFrom")->text(), "30");
  EXPECT_EQ(w.Value("ScienceSequenceTo")->text(), "33");
  EXPECT_EQ(w.Value("AuxiliaryPackets")->text(), "1");
  EXPECT_EQ(w.Value("AcceptanceSuccess")->text(), "1");
  EXPECT_EQ(w.Value("EmptyPackets")->text().toLongLong(), c.EmptyCount);

  // Compares a whole list with the shared formatter. Entry k, counted from 1, belongs to model row
  // k - 1. A failed ASSERT in here leaves just the lambda, so the remaining lists are still
  // checked.
  const auto expectRows = [](const SummaryListView* view, ListId id, const EntryList& list) {
    ASSERT_EQ(view->model()->rowCount(), list.Count());
    for (std::int64_t k = 1; k <= list.Count(); ++k) {
      EXPECT_EQ(Row(view, static_cast<int>(k - 1)).toStdString(), SummaryRow(id, list[k], k));
    }
  };
  expectRows(w.List(ListId::Housekeeping), ListId::Housekeeping, state_.Store().HousekeepingList);
  expectRows(w.List(ListId::Science), ListId::Science, state_.Store().ScienceList);
  expectRows(w.List(ListId::Information), ListId::Information, state_.Store().InformationList);
  // Spelled out by hand to pin the column widths without the formatter's help: number 8, type 10,
  // sequence count 10, lander time 11 and lander packet 9 characters, 48 in all.
  EXPECT_EQ(Row(w.List(ListId::Housekeeping), 0).toStdString(),
            "1       "
            " Complete "
            "        15"
            "     123456"
            "        1");

  for (ListId id : {ListId::Housekeeping, ListId::Science, ListId::Information}) {
    // QFontInfo describes the font really in use, not the one asked for. The columns are padded
    // with spaces and line up only if that font has a fixed pitch.
    EXPECT_TRUE(QFontInfo(w.List(id)->font()).fixedPitch());
  }
  // The column captions stand above the lists.
  QStringList captions;
  for (QLabel* l : w.Tabs()->widget(0)->findChildren<QLabel*>()) captions << l->text();
  for (const char* c : {"Type", "Sequence      Count", "Lander Time (s)", "Lander pkt",
                        "Number of :", "Number of Concise packets", "Number of Complete packets  ",
                        "Sequence count from", "to"}) {
    EXPECT_TRUE(captions.contains(c)) << c;
  }
}

TEST_F(SummaryWindowTest, APollAppendsOnlyTheNewRowsAndSelectsTheLastOfEachList) {
  sim::LanderFile f(282);
  // Five records of two packets give rows 0 to 9 with sequence counts 0 to 9, so the appended
  // packets carry on with 10 and 11.
  for (int i = 0; i < 5; ++i) {
    f.NewRecord()
        .Add(sim::Housekeeping(1).Sequence(0, 2 * i))
        .Add(sim::Housekeeping(2).Sequence(0, 2 * i + 1));
  }
  const std::string path = Path("log.css");
  ASSERT_TRUE(f.Write(path, true));
  Load(path, FileFormat::CSS);
  Summary w(ctx_);
  SummaryListView* hk = w.List(ListId::Housekeeping);
  ASSERT_EQ(hk->model()->rowCount(), 10);
  QStringList before;
  for (int r = 0; r < 10; ++r) before << Row(hk, r);
  const int informationBefore = w.List(ListId::Information)->model()->rowCount();

  sim::LanderFile more(282);
  more.NewRecord()
      .Add(sim::Housekeeping(1).Sequence(0, 10))
      .Add(sim::Housekeeping(1).Sequence(0, 11));
  // The records go onto the end of the file that is already loaded, which is where the poll picks
  // them up.
  ASSERT_TRUE(more.Append(path, true));
  // Both spies are attached after the window has filled its lists, so they record just what the
  // refresh does.
  QSignalSpy inserted(hk->model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(hk->model(), &QAbstractItemModel::modelReset);
  // The poll runs while the argument is evaluated, so the session already holds the new entries
  // when the window refreshes.
  w.SessionChanged(PollOnce(state_, 1));  // the poll's Update_Realtime_Windows

  // Both packets must arrive as one insertion of rows 10 to 11. A model reset would also show the
  // right rows, but it would make the view drop its selection and current row.
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 10);  // first new row
  EXPECT_EQ(inserted[0][2].toInt(), 11);  // last new row
  EXPECT_EQ(reset.count(), 0);
  ASSERT_EQ(hk->model()->rowCount(), 12);
  for (int r = 0; r < 10; ++r) EXPECT_EQ(Row(hk, r), before[r]);
  EXPECT_TRUE(Row(hk, 11).startsWith("12      "));
  EXPECT_EQ(hk->currentIndex().row(), 11);
  EXPECT_TRUE(hk->selectionModel()->isRowSelected(11, {}));
  EXPECT_EQ(w.Value("HousekeepingPackets")->text(), "12");
  EXPECT_EQ(w.Value("HousekeepingSequenceTo")->text(), "11");
  SummaryListView* info = w.List(ListId::Information);
  // The information list grows as well, although just housekeeping packets were appended. The
  // number of added entries is left open, so the test asks for growth and for the last row to be
  // current.
  EXPECT_GT(info->model()->rowCount(), informationBefore);
  EXPECT_EQ(info->currentIndex().row(), info->model()->rowCount() - 1);
  // The science list is empty: nothing selected.
  EXPECT_FALSE(w.List(ListId::Science)->selectionModel()->hasSelection());

  // Refreshed again with nothing new: no row is added twice.
  inserted.clear();
  // The refresh must compare the rows it has with the entries in the store. Adding the last batch
  // again would give 14 rows here.
  w.SessionChanged(NothingNew(state_));
  EXPECT_EQ(inserted.count(), 0);
  EXPECT_EQ(hk->model()->rowCount(), 12);
}

TEST_F(SummaryWindowTest, DoubleClickRulesSetTheIndexAndOpenTheDetailWindows) {
  Load(MixedFile(), FileFormat::CSS);
  UseProbes();
  Summary w(ctx_);

  // Housekeeping row 2: index 2, the window shown at the front and updated.
  w.Activate_Row(ListId::Housekeeping, 1);
  EXPECT_EQ(state_.HousekeepingIndex(), 2);
  ASSERT_NE(Probe(Housekeeping_form::kId), nullptr);
  EXPECT_EQ(Probe(Housekeeping_form::kId)->updates, 1);
  EXPECT_TRUE(host_.fronted.back());
  // Again: the same window, updated once more.
  w.Activate_Row(ListId::Housekeeping, 0);
  EXPECT_EQ(state_.HousekeepingIndex(), 1);
  EXPECT_EQ(Probe(Housekeeping_form::kId)->updates, 2);
  EXPECT_EQ(std::count(host_.created.begin(), host_.created.end(), Housekeeping_form::kId), 1);

  // Science rows: GC, isotope, unknown, auxiliary.
  ASSERT_EQ(state_.Store().ScienceList[4].Kind, PacketKind::AuxiliaryData);
  w.Activate_Row(ListId::Science, 3);
  EXPECT_EQ(state_.AuxiliaryIndex(), 4);
  ASSERT_NE(Probe(Auxiliary_form::kId), nullptr);
  EXPECT_TRUE(host_.closed.empty());
  w.Activate_Row(ListId::Science, 3);  // open already: closed and opened afresh
  EXPECT_EQ(host_.closed, std::vector<WindowId>{Auxiliary_form::kId});
  EXPECT_EQ(std::count(host_.created.begin(), host_.created.end(), Auxiliary_form::kId), 2);

  const size_t shownBefore = host_.shown.size();
  w.Activate_Row(ListId::Science, 2);  // " Unknown          "
  EXPECT_EQ(state_.AuxiliaryIndex(), 3);
  EXPECT_EQ(host_.shown.size(), shownBefore);

  w.Activate_Row(ListId::Science, 0);  // GC spectrum
  EXPECT_EQ(state_.AuxiliaryIndex(), 1);
  EXPECT_EQ(host_.shown.back(), Spectra_Form::kId);
  w.Activate_Row(ListId::Science, 1);  // isotope spectrum
  EXPECT_EQ(state_.AuxiliaryIndex(), 2);
  EXPECT_EQ(host_.shown.back(), Spectra_Form::kId);
  EXPECT_EQ(Probe(Spectra_Form::kId)->updates, 0);

  w.Activate_Row(ListId::Information, 0);
  EXPECT_EQ(state_.InformationIndex(), 1);
  ASSERT_NE(Probe(Information_Form::kId), nullptr);
  EXPECT_EQ(Probe(Information_Form::kId)->updates, 1);
}

TEST_F(SummaryWindowTest, WindowsThatDoNotExistLeaveOnlyTheIndex) {
  Load(MixedFile(), FileFormat::CSS);
  host_.SetFactory([](WindowId, EgseContext&) -> ViewerWindow* { return nullptr; });
  Summary w(ctx_);
  w.Activate_Row(ListId::Housekeeping, 1);
  EXPECT_EQ(state_.HousekeepingIndex(), 2);
  w.Activate_Row(ListId::Science, 3);
  EXPECT_EQ(state_.AuxiliaryIndex(), 4);
  w.Activate_Row(ListId::Information, 2);
  EXPECT_EQ(state_.InformationIndex(), 3);
}

TEST_F(SummaryWindowTest, AMouseDoubleClickOnARowActivatesIt) {
  Load(MixedFile(), FileFormat::CSS);
  UseProbes();
  Summary w(ctx_);
  w.resize(900, 600);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  SummaryListView* view = w.List(ListId::Housekeeping);
  const QRect second = view->visualRect(view->model()->index(1, 0));
  ASSERT_TRUE(second.isValid());
  // The press of a double-click follows the click that selects the row.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(state_.HousekeepingIndex(), 2);
  ASSERT_NE(Probe(Housekeeping_form::kId), nullptr);
  EXPECT_EQ(Probe(Housekeeping_form::kId)->updates, 1);
}

TEST_F(SummaryWindowTest, ListsAreNotLimitedTo32767RowsAndFormatRowsOnDemand) {
  // A synthetic store of 200000 housekeeping entries.
  constexpr std::int64_t n = 200000;
  PacketStore s;
  s.HousekeepingList.Reserve(n);
  for (std::int64_t k = 1; k <= n; ++k) {
    PacketEntry e;
    e.Kind = PacketKind::Complete;
    // The remainder stays within 0 to 16383 and so fits the 16-bit field. Entry 200000 gets 200000
    // - 12 * 16384 = 3392.
    e.SequenceCount = static_cast<std::int16_t>(k % 16384);
    e.LanderTime = static_cast<std::int32_t>(k);
    // Integer division puts entries 1 to 3 in lander packet 1, entries 4 to 7 in packet 2 and
    // entry 200000 in packet 50001, which agrees with LanderPacketCount below.
    e.LanderPacketNumber = static_cast<std::int32_t>(k / 4 + 1);
    s.HousekeepingList.Append(e);
  }
  // The store is built without a loader, so its counters are set here to agree with the list. The
  // labels are checked against them.
  s.Counts.HousekeepingCount = n;
  s.Counts.CompleteCount = n;
  s.Counts.LanderPacketCount = n / 4 + 1;
  // The store is moved into the session and s must not be used afterwards, so the checks read
  // state_.Store(). The path is just a name; this test writes no such file.
  state_.Adopt(std::move(s), Path("synthetic.dat"), FileFormat::CSS);
  Summary w(ctx_);
  SummaryListView* view = w.List(ListId::Housekeeping);
  ASSERT_EQ(view->model()->rowCount(), n);
  // The last row is n - 1 in the model, but entry n in the list and in the printed number.
  EXPECT_EQ(Row(view, n - 1).toStdString(), HousekeepingRow(state_.Store().HousekeepingList[n], n));
  EXPECT_EQ(w.Value("CompletePackets")->text(), "200000");
  // Selecting the last row, as a poll does, works past 32767.
  w.SessionChanged(NothingNew(state_));
  EXPECT_EQ(view->currentIndex().row(), n - 1);
}

}  // namespace
}  // namespace taviron

// With the workstation's main window.
#include "app/shell/egse_mdi.h"

namespace taviron {
namespace {

TEST_F(SummaryWindowTest, InTheMainWindowAReloadShowsTheNewFileAndAPollAppends) {
  // The real main window takes the place of the fixture's fake host, on the same state_ and
  // dialogs_. Loading and polling go through it, so the test calls no SessionChanged itself.
  EGSE_MDI mdi(state_, dialogs_);
  sim::LanderFile first(282);
  first.NewRecord().Add(sim::Housekeeping(1).Sequence(0, 1));
  ASSERT_TRUE(first.Write(Path("first.css"), true));
  ASSERT_TRUE(mdi.LoadFile(Path("first.css"), FileFormat::CSS));
  auto* w = dynamic_cast<Summary*>(mdi.ShowWindow(Summary::kId, true));
  ASSERT_NE(w, nullptr);
  // An unusual position, so that finding it again after the reload cannot be a coincidence of
  // default placement.
  mdi.MoveWindow(w, QPoint(40, 30));
  EXPECT_EQ(w->List(ListId::Housekeeping)->model()->rowCount(), 1);

  sim::LanderFile second(282);
  // Sequence counts 7, 8 and 9. The first file had 1, so a lower end of 7 below proves that
  // nothing of it is left.
  for (int i = 0; i < 3; ++i) second.NewRecord().Add(sim::Housekeeping(2).Sequence(0, 7 + i));
  ASSERT_TRUE(second.Write(Path("second.css"), true));
  ASSERT_TRUE(mdi.LoadFile(Path("second.css"), FileFormat::CSS));
  // The window is looked up again and w is not used past the reload, so the test holds whether the
  // main window keeps the object or builds a new one.
  auto* again = dynamic_cast<Summary*>(mdi.FindWindow(Summary::kId));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(mdi.WindowPosition(again), QPoint(40, 30));
  EXPECT_EQ(again->FileLabel()->text().toStdString(), Path("second.css"));
  EXPECT_EQ(again->List(ListId::Housekeeping)->model()->rowCount(), 3);
  EXPECT_EQ(again->Value("HousekeepingSequenceFrom")->text(), "7");

  sim::LanderFile more(282);
  more.NewRecord().Add(sim::Housekeeping(1).Sequence(0, 10));
  ASSERT_TRUE(more.Append(Path("second.css"), true));
  // Attached to the model of the window found after the reload. A spy on the earlier model could
  // miss the insertion.
  QSignalSpy inserted(again->List(ListId::Housekeeping)->model(),
                      &QAbstractItemModel::rowsInserted);
  mdi.Poll();
  // The three loaded rows are 0 to 2, so one new packet is the single insertion 3 to 3. Its record
  // is also the fourth of the file, hence the 4 in LanderPackets.
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 3);
  EXPECT_EQ(inserted[0][2].toInt(), 3);
  EXPECT_EQ(again->List(ListId::Housekeeping)->currentIndex().row(), 3);
  EXPECT_EQ(again->Value("LanderPackets")->text(), "4");
}

}  // namespace
}  // namespace taviron
