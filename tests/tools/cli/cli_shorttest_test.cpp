// taviron-cli shorttest: listing, evaluating, reports and its exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/cli_commands.h"
#include "core/shorttest/short_test_run.h"
#include "support/report_text.h"
#include "support/short_test_fixture.h"

namespace taviron {
namespace {

using namespace testing_shorttest;

class ShortTestCli : public ShortTestFixture {
 protected:
  // Runs shorttest in this process and overwrites out and err on each call, so a test can reuse
  // the same two strings without seeing text of an earlier run.
  int Cli(CliArgs args, std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int rc = RunShortTestCommand(args, o, e);
    out = o.str();
    err = e.str();
    return rc;
  }
  // getline drops the line break, and a final one adds no empty line, so lines.back() is the last
  // printed row.
  std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(ShortTestCli, ListsAndEvaluatesTests) {
  const std::string file =
      LoadPackets(WholeTest(PassingReadings(ShortTestMode::CruisePhase)), FileFormat::CSS, true);
  std::string out, err;
  EXPECT_EQ(
      Cli({"--format", "CSS", "--mode", "Cruise Phase", "--base-dir", BaseDir(), file}, out, err),
      0)
      << err;
  // The same recording is listed three times. Only the right mode with the default byte order
  // finds the test; the other two runs print nothing and still exit 0, because a listing without
  // tests is no error.
  EXPECT_EQ(out, ShortTestItemText(1, 200, 7000) + "\n");
  // The file is stored low byte first, as the default byte order expects.
  EXPECT_EQ(Cli({"--format", "CSS", "--mode", "Cruise Phase", "--no-byte-reverse", "--base-dir",
                 BaseDir(), file},
                out, err),
            0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Cli({"--format", "CSS", "--mode", "EAFT", "--base-dir", BaseDir(), file}, out, err), 0);
  EXPECT_EQ(out, "");

  ASSERT_EQ(Cli({"--format", "CSS", "--mode", "Cruise Phase", "--base-dir", BaseDir(), "--test",
                 "1", file},
                out, err),
            0)
      << err;
  const auto lines = Lines(out);
  // One term per block of rows, 61 in all. The indices below follow from the running sum: the
  // second block starts at 5, the third at 5 + 8 = 13, the next at 23, and the reactors at 5 + 8 +
  // 10 + 12 + 3 + 6 = 44. A block that grows moves every index after it. The assertion also keeps
  // those indices inside the vector.
  ASSERT_EQ(lines.size(), 5u + 8 + 10 + 12 + 3 + 6 + 5 + 5 + 5 + 2);
  EXPECT_EQ(lines[0], "Summary\t5V Voltage\t5.00\tV\tPass");
  EXPECT_EQ(lines[4], "Summary\tRF Frequency\t462.20\tkHz\tPass");
  EXPECT_EQ(lines[5], "Summary\tSensors\tPass");
  EXPECT_EQ(lines[13], "Sensors\tPressure Gauge 1\t0.01\t0.01\tbar\tPass");
  EXPECT_EQ(lines[23], "Valves\tV 1\t78.1\t78.1\tPass");
  // Cells as the window copies them: the blanks that pad "n.m." are trimmed.
  EXPECT_EQ(lines[44], "L-Reactors\tReactor 1\tn.m.\tn.m.\t43.4\t102.0\t58.6\tPass");
  // The final block of two rows holds the verdict and its message, at 59 and 60 here.
  EXPECT_EQ(lines[lines.size() - 2], "Result\tPassed");
  EXPECT_EQ(lines.back(), "Message\tAll 8 Science data packets were collected.");
}

TEST_F(ShortTestCli, AllJudgesEveryTestIntoOneReport) {
  std::vector<sim::PacketBuilder> packets =
      TestPackets(PassingReadings(ShortTestMode::Eaft), 100, 5000);
  // The second test lacks packet 3. Its 5000 and 8000 counterparts reappear in the report lines
  // below, which is how the two tests are told apart.
  const auto second =
      TestPackets(PassingReadings(ShortTestMode::Eaft), 300, 8000, {1, 2, 4, 5, 6, 7, 8});
  // Both tests go into one recording, one after the other, so --all has two to judge.
  packets.insert(packets.end(), second.begin(), second.end());
  const std::string file = LoadPackets(packets, FileFormat::CSS, true);
  // Holds no file name: each use below appends its own options and then the recording, which comes
  // last.
  const CliArgs common = {"--format", "CSS", "--mode", "EAFT", "--base-dir", BaseDir(), "--all"};
  std::string out, err;

  CliArgs args = common;
  args.insert(args.end(), {"--report", Path("all.pdf"), file});
  // One failing test is enough for exit 1, although the first one passed. The output is still
  // complete, one line per test.
  ASSERT_EQ(Cli(args, out, err), 1) << err;  // one test did not pass
  const auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 2u) << out;
  EXPECT_EQ(lines[0].rfind("1\t", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("\t5000\tPassed"), std::string::npos) << lines[0];
  // Packet 3 is missing: its rows are counted apart, none fails on its value.
  EXPECT_NE(lines[1].find("\t8000\tFail (0 failed, "), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(" missing)"), std::string::npos) << lines[1];
  const std::vector<std::string> pdf = testing_report::PdfLines(Path("all.pdf"));
  EXPECT_TRUE(testing_report::HasLine(pdf, "Summary of the tests"));
  EXPECT_TRUE(testing_report::HasLine(pdf, "Test 2: Summary"));
  // The summary page, then each test starting on a page of its own.
  EXPECT_GE(testing_report::PdfPageCount(Path("all.pdf")), 3);
  // Reads page 1 alone, to show that the first test does not begin under the summary.
  EXPECT_FALSE(
      testing_report::HasLine(testing_report::PdfLines(Path("all.pdf"), 1), "Test 1: Summary"));

  // Starts again from common, which still holds --all, so adding --test makes the two options
  // clash.
  args = common;
  args.insert(args.end(), {"--test", "1", file});
  EXPECT_EQ(Cli(args, out, err), 2);
  EXPECT_NE(err.find("--all and --test N exclude each other"), std::string::npos) << err;
}

TEST_F(ShortTestCli, FailingTestExitsOne) {
  // The missing packet leaves valve V 1 with zero currents, below its limits.
  WriteRanges("CSS", "EAFT", RangeFileText({{37, {70, 80, 70, 80, 0, 0}}}));
  // Packet 2 is left out of the list, and the message checked at the end has to name that number.
  const std::string file =
      LoadPackets(WholeTest(PassingReadings(ShortTestMode::Eaft), {1, 3, 4, 5, 6, 7, 8}),
                  FileFormat::CSS, true);
  std::string out, err;
  EXPECT_EQ(Cli({"--format", "CSS", "--mode", "EAFT", "--base-dir", BaseDir(), "--test", "1", file},
                out, err),
            1)
      << err;
  const auto lines = Lines(out);
  // Keeps size() - 2 below from wrapping around when the output is shorter than two lines.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Result\tFail");
  EXPECT_EQ(lines.back(), "Message\tThere was 1 missing science data packet (pkt no. 2)");
}

TEST_F(ShortTestCli, BadInputExitsTwo) {
  const std::string file =
      LoadPackets(WholeTest(PassingReadings(ShortTestMode::CruisePhase)), FileFormat::CSS, true);
  std::string out, err;
  const std::string base = BaseDir();
  // No --mode at all; the message has to name the option.
  EXPECT_EQ(Cli({"--format", "CSS", "--base-dir", base, file}, out, err), 2);
  EXPECT_NE(err.find("--mode"), std::string::npos);
  // "Cruise" is only the beginning of a mode's name and must not be taken for "Cruise Phase".
  EXPECT_EQ(Cli({"--format", "CSS", "--mode", "Cruise", "--base-dir", base, file}, out, err), 2);
  // The recording holds a Cruise Phase test only. Listing it as EAFT would exit 0 with no output,
  // but asking for test 1 by number is an error, since that test does not exist.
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
  // Done last, because the evaluation needs this file of ranges. The command after it is valid in
  // every other respect, so exit 2 and the file name in the message can come only from the
  // removal.
  std::filesystem::remove(base + "/EGSE_info/Test Ranges/CSS Cruise Phase Mode.txt");
  EXPECT_EQ(
      Cli({"--format", "CSS", "--mode", "Cruise Phase", "--base-dir", base, "--test", "1", file},
          out, err),
      2);
  EXPECT_NE(err.find("CSS Cruise Phase Mode.txt"), std::string::npos) << err;
}

TEST_F(ShortTestCli, WritesTheReportOnThePaperAskedAndKeepsTheExitCode) {
  // The same ranges and the same missing packet as in FailingTestExitsOne, so the verdict is Fail
  // with exit 1 whatever report is asked for.
  WriteRanges("CSS", "EAFT", RangeFileText({{37, {70, 80, 70, 80, 0, 0}}}));
  const std::string file =
      LoadPackets(WholeTest(PassingReadings(ShortTestMode::Eaft), {1, 3, 4, 5, 6, 7, 8}),
                  FileFormat::CSS, true);
  const CliArgs common = {"--format", "CSS",    "--mode", "EAFT", "--base-dir",
                          BaseDir(),  "--test", "1",      file};
  struct Case {
    std::vector<std::string> options;
    const char* out;
    const char* pageSize;  // "" for HTML
  };
  // The options stand in both orders, --paper before and after --report. The HTML row shows that
  // --paper is accepted there too, though no page size is checked.
  const Case cases[] = {
      {{"--report", Path("a4.pdf")}, "a4.pdf", "595.28 x 841.89 pts (A4)"},
      {{"--paper", "Letter", "--report", Path("letter.pdf")},
       "letter.pdf",
       "612 x 792 pts (letter)"},
      {{"--report", Path("page.html"), "--paper", "a4"}, "page.html", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    CliArgs args = common;
    // Put in front, so that the recording remains the last argument.
    args.insert(args.begin(), c.options.begin(), c.options.end());
    std::string out, err;
    // The test fails (a missing packet), and says so in its exit code.
    EXPECT_EQ(Cli(args, out, err), 1) << err;
    EXPECT_NE(out.find("Result\tFail"), std::string::npos);
    const std::string path = Path(c.out);
    // An empty pageSize has the terminator as its first character, which is false and selects the
    // HTML branch.
    if (*c.pageSize) {
      EXPECT_EQ(testing_report::PdfPageSize(path), c.pageSize);
      EXPECT_TRUE(testing_report::HasLine(testing_report::PdfLines(path), "Test Result - Fail"));
    } else {
      EXPECT_TRUE(testing_report::HasLine(testing_report::HtmlLines(path), "Test Result - Fail"));
    }
  }
}

TEST_F(ShortTestCli, ReportFaultsExitTwoOrThreeAndWriteNothing) {
  const std::string file =
      LoadPackets(WholeTest(PassingReadings(ShortTestMode::CruisePhase)), FileFormat::CSS, true);
  // Kept for the comparison at the end, which shows that no refused report has changed the
  // recording.
  const std::string before = testing_report::ReadBytes(file);
  // The link's name ends in .pdf, so it passes the check of the ending. Only by following it to
  // its target can the command see that the report would replace the recording.
  std::filesystem::create_symlink(file, Path("recording.pdf"));
  const CliArgs common = {"--format",   "CSS",     "--mode", "Cruise Phase",
                          "--base-dir", BaseDir(), file};
  struct Case {
    std::vector<std::string> options;
    const char* says;
    int rc;  // 2 a wrong command, 3 a report that cannot be written
  };
  // The first three rows are faults of the command line and exit 2. The last two are well formed
  // but name a place where no report can go, and exit 3.
  const Case cases[] = {
      {{"--test", "1", "--paper", "a3", "--report", Path("r.pdf")},
       "--paper: must be a4 or letter",
       2},
      {{"--report", Path("r.pdf")}, "--report needs --test N", 2},
      {{"--test", "1", "--report", Path("r.txt")}, "ending in .pdf or .html", 2},
      {{"--test", "1", "--report", Path("recording.pdf")}, "over the telemetry file", 3},
      {{"--test", "1", "--report", Path("none/r.pdf")}, "Path not found", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    CliArgs args = c.options;
    args.insert(args.end(), common.begin(), common.end());
    std::string out, err;
    EXPECT_EQ(Cli(args, out, err), c.rc);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    // Nothing is printed even in the rows with exit 3, where the test itself could be evaluated: a
    // script never gets a result without the report it asked for.
    EXPECT_EQ(out, "");
  }
  // Here --report is the very last argument, after the recording, so there is nothing left to take
  // as its value.
  CliArgs trailing = common;
  trailing.insert(trailing.end(), {"--test", "1", "--report"});
  std::string out, err;
  EXPECT_EQ(Cli(trailing, out, err), 2);
  EXPECT_NE(err.find("--report needs a value"), std::string::npos) << err;
  // The rows with a bad --paper and with no --test both named this file, so it would exist if
  // either had begun its report before checking the options.
  EXPECT_FALSE(std::filesystem::exists(Path("r.pdf")));
  EXPECT_EQ(testing_report::ReadBytes(file), before);
}

}  // namespace
}  // namespace taviron
