// taviron-cli shorttest: listing, evaluating and its exit codes.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_commands.h"
#include "core/shorttest/short_test_run.h"
#include "support/short_test_fixture.h"

namespace taviron {
namespace {

using namespace testing_shorttest;

class ShortTestCli : public ShortTestFixture {
 protected:
  int Cli(CliArgs args, std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int rc = RunShortTestCommand(args, o, e);
    out = o.str();
    err = e.str();
    return rc;
  }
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
  ASSERT_EQ(lines.size(), 5u + 8 + 10 + 12 + 3 + 6 + 5 + 5 + 5 + 2);
  EXPECT_EQ(lines[0], "Summary\t5V Voltage\t5.00\tV\tPass");
  EXPECT_EQ(lines[4], "Summary\tRF Frequency\t462.20\tkHz\tPass");
  EXPECT_EQ(lines[5], "Summary\tSensors\tPass");
  EXPECT_EQ(lines[13], "Sensors\tPressure Gauge 1\t0.01\t0.01\tbar\tPass");
  EXPECT_EQ(lines[23], "Valves\tV 1\t78.1\t78.1\tPass");
  EXPECT_EQ(lines[44], "L-Reactors\tReactor 1\tn.m.  \tn.m.  \t43.4\t102.0\t58.6\tPass");
  EXPECT_EQ(lines[lines.size() - 2], "Result\tPassed");
  EXPECT_EQ(lines.back(), "Message\tAll 8 Science data packets were collected.");
}

TEST_F(ShortTestCli, FailingTestExitsOne) {
  // The missing packet leaves valve V 1 with zero currents, below its limits.
  WriteRanges("CSS", "EAFT", RangeFileText({{37, {70, 80, 70, 80, 0, 0}}}));
  const std::string file =
      LoadPackets(WholeTest(PassingReadings(ShortTestMode::Eaft), {1, 3, 4, 5, 6, 7, 8}),
                  FileFormat::CSS, true);
  std::string out, err;
  EXPECT_EQ(Cli({"--format", "CSS", "--mode", "EAFT", "--base-dir", BaseDir(), "--test", "1", file},
                out, err),
            1)
      << err;
  const auto lines = Lines(out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Result\tFail");
  EXPECT_EQ(lines.back(), "Message\tThere was 1 missing science data packet (pkt no. 2)");
}

TEST_F(ShortTestCli, BadInputExitsTwo) {
  const std::string file =
      LoadPackets(WholeTest(PassingReadings(ShortTestMode::CruisePhase)), FileFormat::CSS, true);
  std::string out, err;
  const std::string base = BaseDir();
  EXPECT_EQ(Cli({"--format", "CSS", "--base-dir", base, file}, out, err), 2);
  EXPECT_NE(err.find("--mode"), std::string::npos);
  EXPECT_EQ(Cli({"--format", "CSS", "--mode", "Cruise", "--base-dir", base, file}, out, err), 2);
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
  std::filesystem::remove(base + "/EGSE_info/Test Ranges/CSS Cruise Phase Mode.txt");
  EXPECT_EQ(
      Cli({"--format", "CSS", "--mode", "Cruise Phase", "--base-dir", base, "--test", "1", file},
          out, err),
      2);
  EXPECT_NE(err.find("CSS Cruise Phase Mode.txt"), std::string::npos) << err;
}

}  // namespace
}  // namespace taviron
