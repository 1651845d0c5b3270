// A whole short test from a telemetry file: collection, range file,
// readings, conversion and evaluation, and the taviron-cli command.
#include <gtest/gtest.h>

#include <sstream>

#include "shell/cli_commands.h"
#include "short_test_fixture.h"
#include "shorttest/short_test_run.h"

namespace taviron {
namespace {

using namespace testing_shorttest;

// Returns the first row of that name among the tables of one page. The page must be a valid index,
// as it is not checked. A missing name fails the test but does not stop it, so a static
// placeholder is returned to keep the reference valid.
const ResultRow& Row(const ShortTestResult& r, int page, const std::string& name) {
  for (const auto& table : r.pages[static_cast<size_t>(page)].tables) {
    for (const auto& row : table.rows) {
      if (row.name == name) return row;
    }
  }
  static const ResultRow none{"(none)", {}, false};
  ADD_FAILURE() << "no row " << name;
  return none;
}

// Cases follow one path: WholeTest builds the packets, LoadPackets turns them into a loaded file,
// and RunFirst evaluates the one test in it. Range files are written or removed before RunFirst,
// because each run reads them again.
class ShortTestRunTest : public ShortTestFixture {
 protected:
  // Builds housekeeping at time 10, a test starting at 7000 and an RF report at 7100. Only the
  // science packets named in `slots` are present, so leaving a number out makes that packet
  // missing.
  std::vector<sim::PacketBuilder> WholeTest(ShortTestMode mode, const FixtureReadings& readings,
                                            const std::vector<int>& slots = {1, 2, 3, 4, 5, 6, 7,
                                                                             8}) {
    // Something before the test, the test and its RF report.
    std::vector<sim::PacketBuilder> packets = {sim::Housekeeping(2).Time(10)};
    for (auto& p : TestPackets(readings, 200, 7000, slots)) packets.push_back(p);
    packets.push_back(RfReport(7100, kRfWord));
    (void)mode;
    return packets;
  }
  // Sets the mode before listing, since the list holds only tests of the selected mode.
  // EntryOfTest then turns the test number, counted from 1, into the entry that RunShortTest
  // expects in the state.
  ShortTestRun RunFirst(ShortTestMode mode) {
    State().TestMode = std::string(TestModeName(mode));
    const ShortTestList list = ListShortTests(State());
    EXPECT_EQ(list.Count(), 1);
    State().SelectedTestEntry = list.EntryOfTest(1);
    return RunShortTest(State());
  }
};

TEST_F(ShortTestRunTest, PassingCruisePhaseTest) {
  LoadPackets(WholeTest(ShortTestMode::CruisePhase, PassingReadings(ShortTestMode::CruisePhase)));
  const ShortTestRun run = RunFirst(ShortTestMode::CruisePhase);
  // ASSERT stops here when there is no result, so the dereference below is valid. The error is
  // optional as well and is checked before it is printed.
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
  EXPECT_EQ(Row(r, kSensorsPage, "AD590 Temperature").cells,
            (std::vector<std::string>{"23.88", "23.88", "\u00B0C"}));
  EXPECT_EQ(Row(r, kSensorsPage, "Pressure Gauge 5").cells,
            (std::vector<std::string>{"12.50", "12.50", "mbar"}));
  EXPECT_EQ(Row(r, kValvesPage, "V 13").cells, (std::vector<std::string>{"78.1", "78.1"}));
  EXPECT_EQ(Row(r, kInjectorPage, "VC").cells, (std::vector<std::string>{"78.1", "78.1"}));
  // Thermocouples carry the AD590 junction: (781.25 + 955) / 40 and (3125 + 955) / 40.
  EXPECT_EQ(Row(r, kHeatersPage, "Transfer Pipe").cells,
            (std::vector<std::string>{"78.1", "78.1", "43.4", "102.0", "58.6"}));
  // This row has no current readings, yet its temperatures are still evaluated. The last cell is
  // the rise between the two: (3125 - 781.25) / 40 = 58.59, shown as 58.6.
  EXPECT_EQ(Row(r, kLargeReactorsPage, "Reactor 5").cells,
            (std::vector<std::string>{"n.m.  ", "n.m.  ", "43.4", "102.0", "58.6"}));
  EXPECT_EQ(Row(r, kLValvesPage, "L-Valve 7").cells,
            (std::vector<std::string>{"78.1", "78.1", "43.4", "102.0", "58.6"}));
}

TEST_F(ShortTestRunTest, PassingEaftTestInAByteReversedGrmFile) {
  LoadPackets(WholeTest(ShortTestMode::Eaft, PassingReadings(ShortTestMode::Eaft)), FileFormat::GRM,
              true);
  const ShortTestRun run = RunFirst(ShortTestMode::Eaft);
  ASSERT_TRUE(run.result) << (run.error ? *run.error : "");
  EXPECT_TRUE(run.result->passed);
  EXPECT_EQ(run.result->modeTitle, "Extended AFT");
  // WholeTest put an RF report into this file too, but an EAFT result shows no frequency.
  EXPECT_EQ(Row(*run.result, kSummaryPage, "RF Frequency").cells[0], "n.m.");
  // Paired L-valves show half the pair's increase.
  EXPECT_EQ(Row(*run.result, kLValvesPage, "L-Valve 2").cells,
            (std::vector<std::string>{"39.1", "39.1", "43.4", "102.0", "58.6"}));
  // L-Valve 7 is not paired and shows the full increase, 78.1, where L-Valve 2 shows 78.125 / 2 =
  // 39.06, rounded to 39.1.
  EXPECT_EQ(Row(*run.result, kLValvesPage, "L-Valve 7").cells[0], "78.1");
}

TEST_F(ShortTestRunTest, OskFileIsReadFromItsRecords) {
  LoadPackets(WholeTest(ShortTestMode::CruisePhase, PassingReadings(ShortTestMode::CruisePhase)),
              FileFormat::OSK);
  const ShortTestRun run = RunFirst(ShortTestMode::CruisePhase);
  ASSERT_TRUE(run.result) << (run.error ? *run.error : "");
  EXPECT_TRUE(run.result->passed);
  EXPECT_EQ(Row(*run.result, kSummaryPage, "RF Frequency").cells[0], "462.20");
  EXPECT_EQ(Row(*run.result, kHeatersPage, "GC heater").cells[4], "58.6");
}

TEST_F(ShortTestRunTest, FailingTestWithMissingPackets) {
  FixtureReadings readings = PassingReadings(ShortTestMode::CruisePhase);
  // The six numbers are minimum and maximum pairs, one pair for each checked value of the row.
  // These narrower limits are still met, so the Ion Trap row passes although the test as a whole
  // fails.
  WriteRanges("CSS", "Cruise Phase",
              RangeFileText({{14, {50, 100, 50, 100, 50, 60}}}));  // Ion Trap
  // Slots 3 and 8 are left out, which the message below must name.
  LoadPackets(WholeTest(ShortTestMode::CruisePhase, readings, {1, 2, 4, 5, 6, 7}));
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
  EXPECT_EQ(Row(r, kSensorsPage, "AD590 Temperature").cells[1], "0.00");
}

TEST_F(ShortTestRunTest, RangeFileFaultsOpenNothing) {
  LoadPackets(WholeTest(ShortTestMode::CruisePhase, PassingReadings(ShortTestMode::CruisePhase)));
  std::string text = RangeFileText();
  // The 18 characters replaced are exactly the quoted name, the comma, the space and -100000, so
  // only the first limit of record 20 becomes a word. If the text were not found, replace would
  // throw.
  text.replace(text.find("\"Item 20\", -100000"), 18, "\"Item 20\", low");
  WriteRanges("CSS", "Cruise Phase", text);
  ShortTestRun run = RunFirst(ShortTestMode::CruisePhase);
  EXPECT_FALSE(run.result);
  ASSERT_TRUE(run.error);
  // The message must lead the user to the spot: the file, the record, and the field by number and
  // name.
  EXPECT_NE(run.error->find("CSS Cruise Phase Mode.txt"), std::string::npos) << *run.error;
  EXPECT_NE(run.error->find("record 20, field 2 (Min1)"), std::string::npos) << *run.error;

  // The telemetry stays loaded. Only the range file is gone, and the second run must notice that
  // instead of using limits from the first.
  std::filesystem::remove(BaseDir() + "/EGSE_info/Test Ranges/CSS Cruise Phase Mode.txt");
  run = RunFirst(ShortTestMode::CruisePhase);
  EXPECT_FALSE(run.result);
  ASSERT_TRUE(run.error);
  EXPECT_NE(run.error->find("CSS Cruise Phase Mode.txt"), std::string::npos) << *run.error;
}

TEST_F(ShortTestRunTest, InvalidSelectedTestEntryOpensNothing) {
  LoadPackets(WholeTest(ShortTestMode::CruisePhase, PassingReadings(ShortTestMode::CruisePhase)));
  State().TestMode = "Cruise Phase";
  // Zero, a negative number and one past the entries are all refused. This is reported by its own
  // flag, with neither a result nor an error text, so a caller has to check invalidSelection
  // separately.
  for (std::int64_t entry : {std::int64_t{0}, std::int64_t{-3}, std::int64_t{9}}) {
    State().SelectedTestEntry = entry;
    const ShortTestRun run = RunShortTest(State());
    EXPECT_TRUE(run.invalidSelection) << entry;
    EXPECT_FALSE(run.result);
    EXPECT_FALSE(run.error);
  }
}

// ---------------------------------------------------------------------------
class ShortTestCli : public ShortTestRunTest {
 protected:
  // Runs the command in this process and returns its exit code. Both strings are replaced on each
  // call, so text from an earlier call can't satisfy a later check.
  int Cli(CliArgs args, std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int rc = RunShortTestCommand(args, o, e);
    out = o.str();
    err = e.str();
    return rc;
  }
  // getline drops the line ends and yields no empty line after a final one, so lines.back() is the
  // last line printed.
  std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(ShortTestCli, ListsAndEvaluatesTests) {
  // Only the path is used from here on: the command loads the file itself, with the format, mode
  // and base folder given as arguments.
  const std::string file = LoadPackets(
      WholeTest(ShortTestMode::CruisePhase, PassingReadings(ShortTestMode::CruisePhase)),
      FileFormat::CSS, true);
  std::string out, err;
  EXPECT_EQ(
      Cli({"--format", "CSS", "--mode", "Cruise Phase", "--base-dir", BaseDir(), file}, out, err),
      0)
      << err;
  // Without --test the command lists the tests found, one on each line.
  EXPECT_EQ(out, ShortTestItemText(1, 200, 7000) + "\n");
  // The file is stored low byte first, as the default byte order expects.
  EXPECT_EQ(Cli({"--format", "CSS", "--mode", "Cruise Phase", "--no-byte-reverse", "--base-dir",
                 BaseDir(), file},
                out, err),
            0);
  EXPECT_EQ(out, "");
  // The file holds a Cruise Phase test only. Asking for another mode gives an empty list, which
  // still counts as success.
  EXPECT_EQ(Cli({"--format", "CSS", "--mode", "EAFT", "--base-dir", BaseDir(), file}, out, err), 0);
  EXPECT_EQ(out, "");

  ASSERT_EQ(Cli({"--format", "CSS", "--mode", "Cruise Phase", "--base-dir", BaseDir(), "--test",
                 "1", file},
                out, err),
            0)
      << err;
  const auto lines = Lines(out);
  // The counts follow the order of output: 5 summary values, 8 page verdicts, the rows of each
  // page, then the result and message. Hence the offsets below: sensors start at 5 + 8 = 13,
  // valves at 13 + 10 = 23, and L-reactors at 23 + 12 + 3 + 6 = 44.
  ASSERT_EQ(lines.size(), 5u + 8 + 10 + 12 + 3 + 6 + 5 + 5 + 5 + 2);
  EXPECT_EQ(lines[0], "Summary\t5V Voltage\t5.00\tV\tPass");
  EXPECT_EQ(lines[4], "Summary\tRF Frequency\t462.20\tkHz\tPass");
  EXPECT_EQ(lines[5], "Summary\tSensors\tPass");
  EXPECT_EQ(lines[13], "Sensors\tPressure Gauge 1\t0.01\t0.01\tbar\tPass");
  EXPECT_EQ(lines[23], "Valves\tV 1\t78.1\t78.1\tPass");
  // Cells are printed unchanged, including their trailing spaces, with tabs between them.
  EXPECT_EQ(lines[44], "L-Reactors\tReactor 1\tn.m.  \tn.m.  \t43.4\t102.0\t58.6\tPass");
  EXPECT_EQ(lines[lines.size() - 2], "Result\tPassed");
  EXPECT_EQ(lines.back(), "Message\tAll 8 Science data packets were collected.");
}

TEST_F(ShortTestCli, FailingTestExitsOne) {
  // The missing packet leaves valve V 1 with zero currents, below its limits.
  WriteRanges("CSS", "EAFT", RangeFileText({{37, {70, 80, 70, 80, 0, 0}}}));
  const std::string file = LoadPackets(
      WholeTest(ShortTestMode::Eaft, PassingReadings(ShortTestMode::Eaft), {1, 3, 4, 5, 6, 7, 8}),
      FileFormat::CSS, true);
  std::string out, err;
  // Exit code 1 means the test was evaluated and failed. The full output is still written, unlike
  // for exit code 2.
  EXPECT_EQ(Cli({"--format", "CSS", "--mode", "EAFT", "--base-dir", BaseDir(), "--test", "1", file},
                out, err),
            1)
      << err;
  const auto lines = Lines(out);
  // The size must be checked first, because lines.size() - 2 would wrap around for fewer than two
  // lines.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Result\tFail");
  EXPECT_EQ(lines.back(), "Message\tThere was 1 missing science data packet (pkt no. 2)");
}

// Each case leaves the command with nothing to evaluate: a missing or unknown mode, a test number
// that doesn't exist or isn't a number, an absent telemetry file, and an absent range file.
TEST_F(ShortTestCli, BadInputExitsTwo) {
  const std::string file = LoadPackets(
      WholeTest(ShortTestMode::CruisePhase, PassingReadings(ShortTestMode::CruisePhase)),
      FileFormat::CSS, true);
  std::string out, err;
  const std::string base = BaseDir();
  EXPECT_EQ(Cli({"--format", "CSS", "--base-dir", base, file}, out, err), 2);
  EXPECT_NE(err.find("--mode"), std::string::npos);
  EXPECT_EQ(Cli({"--format", "CSS", "--mode", "Cruise", "--base-dir", base, file}, out, err), 2);
  // Listing EAFT tests in this file succeeds with no output, but asking for test 1 of that empty
  // list is an error.
  EXPECT_EQ(
      Cli({"--format", "CSS", "--mode", "EAFT", "--base-dir", base, "--test", "1", file}, out, err),
      2);
  EXPECT_NE(err.find("no test 1"), std::string::npos) << err;
  EXPECT_EQ(
      Cli({"--format", "CSS", "--mode", "EAFT", "--base-dir", base, "--test", "x", file}, out, err),
      2);
  EXPECT_EQ(
      Cli({"--format", "CSS", "--mode", "EAFT", "--base-dir", base, Path("none.dat")}, out, err),
      2);
  // Removed only now, so that the calls above fail for their own reasons.
  std::filesystem::remove(base + "/EGSE_info/Test Ranges/CSS Cruise Phase Mode.txt");
  EXPECT_EQ(
      Cli({"--format", "CSS", "--mode", "Cruise Phase", "--base-dir", base, "--test", "1", file},
          out, err),
      2);
  EXPECT_NE(err.find("CSS Cruise Phase Mode.txt"), std::string::npos) << err;
}

}  // namespace
}  // namespace taviron
