// A whole short test from a telemetry file: collection, range file,
// readings, conversion and evaluation.
#include <gtest/gtest.h>

#include "core/shorttest/short_test_run.h"
#include "support/short_test_fixture.h"

namespace taviron {
namespace {

using namespace testing_shorttest;

// Runs complete short tests from generated telemetry files and compares the result pages as the
// user would read them. The fixture writes the packets and range files and loads them into its
// session; RunFirst selects the mode and the first test, and RunShortTest returns a result, an
// error or an invalid selection. Row then looks up a line by page and name. It returns a reference
// into the result, which must therefore outlive it; a missing name records a failure and gives a
// static empty row.
const ResultRow& Row(const ShortTestResult& r, int page, const std::string& name) {
  for (const auto& table : r.pages[static_cast<size_t>(page)].tables) {
    for (const auto& row : table.rows) {
      if (row.name == name) return row;
    }
  }
  static const ResultRow none{"(none)", {}, false, {}, {}};
  ADD_FAILURE() << "no row " << name;
  return none;
}

class ShortTestRunTest : public ShortTestFixture {
 protected:
  ShortTestRun RunFirst(ShortTestMode mode) {
    State().SetTestMode(std::string(TestModeName(mode)));
    const ShortTestList list = ListShortTests(State());
    EXPECT_EQ(list.Count(), 1);
    State().SetSelectedTestEntry(list.EntryOfTest(1));
    return RunShortTest(State());
  }
};

TEST_F(ShortTestRunTest, PassingCruisePhaseTest) {
  LoadPackets(WholeTest(PassingReadings(ShortTestMode::CruisePhase)));
  const ShortTestRun run = RunFirst(ShortTestMode::CruisePhase);
  ASSERT_TRUE(run.result) << (run.error ? *run.error : "");
  const ShortTestResult& r = *run.result;
  EXPECT_TRUE(r.passed);
  EXPECT_EQ(r.resultText, "Passed");
  EXPECT_EQ(r.startCaption, "Test started at Lander time 7000 seconds");
  EXPECT_EQ(r.message, "All 8 Science data packets were collected.");
  EXPECT_EQ(Row(r, kSummaryPage, "RF Frequency").cells,
            (std::vector<std::string>{"462.20", "kHz"}));
  EXPECT_EQ(Row(r, kSummaryPage, "5V Voltage").cells[0], "5.00");
  EXPECT_EQ(Row(r, kSummaryPage, "28V Voltage").cells[0], "28.13");
  EXPECT_EQ(Row(r, kSummaryPage, "5V Current").cells[0], "312.50");
  EXPECT_EQ(Row(r, kSummaryPage, "28V Current").cells[0], "156.25");
  // The cells are first reading, final reading and unit. The reading of 23.875 degrees is shown
  // with two decimals as 23.88.
  EXPECT_EQ(Row(r, kSensorsPage, "AD590 Temperature").cells,
            (std::vector<std::string>{"23.88", "23.88", "\u00B0C"}));
  EXPECT_EQ(Row(r, kSensorsPage, "Pressure Gauge 5").cells,
            (std::vector<std::string>{"12.50", "12.50", "mbar"}));
  // Current increases are shown with the 28 V one first, then the 5 V one.
  EXPECT_EQ(Row(r, kValvesPage, "V 13").cells, (std::vector<std::string>{"78.1", "78.1"}));
  EXPECT_EQ(Row(r, kInjectorPage, "VC").cells, (std::vector<std::string>{"78.1", "78.1"}));
  // Thermocouples carry the AD590 junction: (781.25 + 955) / 40 and (3125 + 955) / 40.
  EXPECT_EQ(Row(r, kHeatersPage, "Transfer Pipe").cells,
            (std::vector<std::string>{"78.1", "78.1", "43.4", "102.0", "58.6"}));
  // Large reactors have no current measurement, hence "n.m." in the first two cells; the
  // temperatures and their increase follow.
  EXPECT_EQ(Row(r, kLargeReactorsPage, "Reactor 5").cells,
            (std::vector<std::string>{"n.m.  ", "n.m.  ", "43.4", "102.0", "58.6"}));
  EXPECT_EQ(Row(r, kLValvesPage, "L-Valve 7").cells,
            (std::vector<std::string>{"78.1", "78.1", "43.4", "102.0", "58.6"}));
}

// Every row of every page as "name: cells verdict", to compare two runs.
std::vector<std::string> RowsOf(const ShortTestRun& run) {
  std::vector<std::string> rows;
  if (!run.result) return {"not judged: " + run.error.value_or("")};
  for (const auto& page : run.result->pages) {
    for (const auto& table : page.tables) {
      for (const ResultRow& row : table.rows) {
        std::string text = row.name + ":";
        for (const std::string& cell : row.cells) text += " " + cell;
        rows.push_back(text + " " + row.Verdict());
      }
    }
  }
  rows.push_back(run.result->VerdictText() + " / " + run.result->message);
  return rows;
}

// A job holds copies of what judging needs: judged later, on any thread,
// it gives what the session gave when the job was made, whatever changed
// in the session meanwhile.
TEST_F(ShortTestRunTest, AJobJudgesTheSessionAsItWasWhenTheJobWasMade) {
  LoadPackets(WholeTest(PassingReadings(ShortTestMode::CruisePhase)));
  State().SetTestMode("Cruise Phase");
  const ShortTestList list = ListShortTests(State());
  ASSERT_EQ(list.Count(), 1);
  const std::int64_t entry = list.EntryOfTest(1);
  const ShortTestRun expected = RunShortTestAt(State(), entry);
  ASSERT_TRUE(expected.result);
  const ShortTestBatch batch(State().Store());
  const ShortTestJob job =
      MakeShortTestJob(State(), MakeShortTestContext(State()), entry, &batch.Times());

  // Meanwhile: another mode, another file loaded.
  State().SetTestMode("EAFT");
  sim::LanderFile other(282);
  other.Add(sim::PacketBuilder(sim::kHousekeepingId, 40).Word(16, 2));
  ASSERT_TRUE(other.Write(Path("other.dat"), false));
  ASSERT_FALSE(State().Load(Path("other.dat"), FileFormat::CSS).Failed());
  ASSERT_NE(RowsOf(RunShortTestAt(State(), entry)), RowsOf(expected));

  TestRangeCache ranges;
  const ShortTestRun judged = JudgeShortTest(job, &ranges);
  EXPECT_EQ(RowsOf(judged), RowsOf(expected));
  EXPECT_EQ(judged.origin.recordingPath, expected.origin.recordingPath);
  EXPECT_EQ(judged.origin.recordingSize, expected.origin.recordingSize);
  EXPECT_EQ(JudgedVerdict(judged), JudgedVerdict(expected));
  // A job for no test says so.
  EXPECT_TRUE(JudgeShortTest(ShortTestJob{}).invalidSelection);
}

// A poll appends entries: a judged test is judged again only when they
// could change it.
TEST_F(ShortTestRunTest, OnlyAppendedEntriesThatCouldChangeATestJudgeItAgain) {
  using Packets = std::vector<sim::PacketBuilder>;
  const Packets test = TestPackets(PassingReadings(ShortTestMode::CruisePhase), 100, 5000);
  // A packet of a later test: its sequence count ends the collection.
  const Packets ender = TestPackets(PassingReadings(ShortTestMode::CruisePhase), 200, 9000, {1});
  const auto join = [](std::initializer_list<Packets> parts) {
    Packets all;
    for (const Packets& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const struct {
    const char* what;
    Packets before;
    Packets appended;
    bool couldChange;
  } cases[] = {
      {"the RF report of the test's window comes",
       join({test, ender}),
       {RfReport(5100, kRfWord)},
       true},
      {"a report outside the window comes", join({test, ender}), {RfReport(7000, kRfWord)}, false},
      {"the collection had not ended", test, ender, true},
      {"the report was found already",
       join({test, {RfReport(5100, kRfWord)}, ender}),
       {RfReport(5200, kRfWord)},
       false},
  };
  State().SetTestMode("Cruise Phase");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadPackets(c.before);
    const std::int64_t informationBefore = State().Counts().InformationCount;
    const ShortTestRun run = RunShortTestAt(State(), ListShortTests(State()).EntryOfTest(1));
    ASSERT_TRUE(run.result);
    LoadPackets(join({c.before, c.appended}));
    const EntryRange added{informationBefore + 1, State().Counts().InformationCount};
    EXPECT_EQ(AppendCouldChange(run, State().Store(), added), c.couldChange);
    if (!c.couldChange) {
      // What a fresh judging gives is indeed what was judged.
      const ShortTestRun again = RunShortTestAt(State(), ListShortTests(State()).EntryOfTest(1));
      EXPECT_EQ(RowsOf(again), RowsOf(run));
    }
  }
}

TEST_F(ShortTestRunTest, PassingEaftTestInAByteReversedGrmFile) {
  LoadPackets(WholeTest(PassingReadings(ShortTestMode::Eaft)), FileFormat::GRM, true);
  const ShortTestRun run = RunFirst(ShortTestMode::Eaft);
  ASSERT_TRUE(run.result) << (run.error ? *run.error : "");
  EXPECT_TRUE(run.result->passed);
  EXPECT_EQ(run.result->modeTitle, "Extended AFT");
  // The frequency is not measured in this mode, and the test passes without it.
  EXPECT_EQ(Row(*run.result, kSummaryPage, "RF Frequency").cells[0], "n.m.");
  // Paired L-valves show half the pair's increase.
  EXPECT_EQ(Row(*run.result, kLValvesPage, "L-Valve 2").cells,
            (std::vector<std::string>{"39.1", "39.1", "43.4", "102.0", "58.6"}));
  // L-valve 7 has no partner, so its increase is not halved: 78.1 against 39.1 for L-valve 2.
  EXPECT_EQ(Row(*run.result, kLValvesPage, "L-Valve 7").cells[0], "78.1");
}

TEST_F(ShortTestRunTest, OskFileIsReadFromItsRecords) {
  LoadPackets(WholeTest(PassingReadings(ShortTestMode::CruisePhase)), FileFormat::OSK);
  const ShortTestRun run = RunFirst(ShortTestMode::CruisePhase);
  ASSERT_TRUE(run.result) << (run.error ? *run.error : "");
  EXPECT_TRUE(run.result->passed);
  EXPECT_EQ(Row(*run.result, kSummaryPage, "RF Frequency").cells[0], "462.20");
  // Cell 4 is the temperature increase, 102.0 - 43.4 = 58.6.
  EXPECT_EQ(Row(*run.result, kHeatersPage, "GC heater").cells[4], "58.6");
}

TEST_F(ShortTestRunTest, FailingTestWithMissingPackets) {
  FixtureReadings readings = PassingReadings(ShortTestMode::CruisePhase);
  // Record 14 is narrowed so that zeros would fail it: the increases of 78.1 lie within 50 to 100
  // and 58.6 within 50 to 60. A pass therefore shows that the readings came from packets that are
  // present.
  WriteRanges("CSS", "Cruise Phase",
              RangeFileText({{14, {50, 100, 50, 100, 50, 60}}}));  // Ion Trap
  // The list names the packets to write; 3 and 8 are left out.
  LoadPackets(WholeTest(readings, {1, 2, 4, 5, 6, 7}));
  const ShortTestRun run = RunFirst(ShortTestMode::CruisePhase);
  ASSERT_TRUE(run.result);
  const ShortTestResult& r = *run.result;
  EXPECT_FALSE(r.passed);
  EXPECT_EQ(r.resultText, "Fail");
  EXPECT_EQ(r.message, "There were 2 missing science data packets (pkt nos. 3 and 8)");
  EXPECT_TRUE(r.messageRed);
  EXPECT_TRUE(Row(r, kHeatersPage, "Ion Trap").pass);
  // Slot 8 holds the final sensor readings: zeros fail the AD590 drift.
  EXPECT_FALSE(Row(r, kSensorsPage, "AD590 Temperature").pass);
  // The first reading is about 23.88 and the final one 0, a drift beyond the 20 degrees allowed.
  EXPECT_EQ(Row(r, kSensorsPage, "AD590 Temperature").cells[1], "0.00");
}

TEST_F(ShortTestRunTest, RangeFileFaultsOpenNothing) {
  LoadPackets(WholeTest(PassingReadings(ShortTestMode::CruisePhase)));
  std::string text = RangeFileText();
  // The 18 characters replaced are the quoted name, the comma, the blank and -100000, so the first
  // minimum becomes a word. The name is field 1, which makes this field 2 of record 20.
  text.replace(text.find("\"Item 20\", -100000"), 18, "\"Item 20\", low");
  WriteRanges("CSS", "Cruise Phase", text);
  ShortTestRun run = RunFirst(ShortTestMode::CruisePhase);
  EXPECT_FALSE(run.result);
  ASSERT_TRUE(run.error);
  EXPECT_NE(run.error->find("CSS Cruise Phase Mode.txt"), std::string::npos) << *run.error;
  EXPECT_NE(run.error->find("record 20, field 2 (Min1)"), std::string::npos) << *run.error;

  // With the file gone altogether, the error still has to name it.
  std::filesystem::remove(BaseDir() + "/EGSE_info/Test Ranges/CSS Cruise Phase Mode.txt");
  run = RunFirst(ShortTestMode::CruisePhase);
  EXPECT_FALSE(run.result);
  ASSERT_TRUE(run.error);
  EXPECT_NE(run.error->find("CSS Cruise Phase Mode.txt"), std::string::npos) << *run.error;
}

TEST_F(ShortTestRunTest, InvalidSelectedTestEntryOpensNothing) {
  LoadPackets(WholeTest(PassingReadings(ShortTestMode::CruisePhase)));
  State().SetTestMode("Cruise Phase");
  for (std::int64_t entry : {std::int64_t{0}, std::int64_t{-3}, std::int64_t{9}}) {
    State().SetSelectedTestEntry(entry);
    const ShortTestRun run = RunShortTest(State());
    EXPECT_TRUE(run.invalidSelection) << entry;
    EXPECT_FALSE(run.result);
    EXPECT_FALSE(run.error);
  }
}

}  // namespace
}  // namespace taviron
