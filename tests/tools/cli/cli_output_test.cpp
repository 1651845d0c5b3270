// taviron-cli's standard output: every command that prints ends with exit 3
// and one message when its output cannot be written (/dev/full, a closed
// descriptor), and as if all were read when the reader has gone (a closed
// pipe, as after `| head -1`).  The tool itself runs, as a child.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/hostile_inputs.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

using hostile::ChildResult;
using hostile::ChildStdout;

class CliOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.CopySample();
    // The archive that list and query read.
    const ChildResult add =
        Run({"archive", "add", "--db", Db(), "--format", "CSS", "css_sample.dat"});
    ASSERT_EQ(add.exitCode, 0) << add.err;
  }
  std::string Db() const { return "sqlite:" + tmp_.Path("campaign.sqlite"); }
  ChildResult Run(std::vector<std::string> args, ChildStdout to = ChildStdout::Collected) const {
    args.insert(args.begin(), TAVIRON_CLI_PATH);
    return hostile::RunChild(args, 60, tmp_.Path().string(), to);
  }

  test::TempDir tmp_{"cli_output"};
};

TEST_F(CliOutputTest, EveryCommandReportsAnOutputThatCannotBeWritten) {
  const std::vector<std::vector<std::string>> commands = {
      {"--help"},
      {"summary", "--help"},
      {"summary", "--format", "CSS", "css_sample.dat"},
      {"summary", "--format", "CSS", "--counts", "css_sample.dat"},
      {"summary", "--format", "OSK", "osk_sample.txt"},
      {"convert", "28", "3"},
      {"info", "--format", "CSS", "css_sample.dat", "1"},
      {"info", "--format", "CSS", "--copy", "css_sample.dat", "1"},
      {"shorttest", "--format", "CSS", "--mode", "EAFT", "css_sample.dat"},
      {"shorttest", "--format", "CSS", "--mode", "EAFT", "--test", "1", "css_sample.dat"},
      {"shorttest", "--format", "CSS", "--mode", "Cruise Phase", "--test", "2", "--copy",
       "css_sample.dat"},
      {"archive", "add", "--db", Db(), "--format", "GRM", "grm_sample.dat"},
      {"archive", "list", "--db", Db()},
      {"archive", "query", "--db", Db(), "events"},
      {"archive", "query", "--db", Db(), "housekeeping", "--sensor", "1-36"},
  };
  for (const auto& args : commands) {
    const std::string what = args[0] + (args.size() > 1 ? " " + args[1] : "");
    SCOPED_TRACE(what);
    const ChildResult collected = Run(args);
    ASSERT_TRUE(collected.exitCode == 0 || collected.exitCode == 1) << collected.err;
    ASSERT_FALSE(collected.out.empty());

    // A full disk: exit 3, one line naming the command and the cause.
    const ChildResult full = Run(args, ChildStdout::DevFull);
    EXPECT_EQ(full.exitCode, 3) << full.err;
    const std::string prefix =
        args[0][0] == '-' ? "taviron-cli: " : "taviron-cli " + args[0] + ": ";
    EXPECT_EQ(full.err.rfind(prefix, 0), 0u) << full.err;
    EXPECT_NE(full.err.find("the output could not be written: No space left on device"),
              std::string::npos)
        << full.err;
    EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << full.err;

    // A reader that has gone: no fault, no message, the same exit code.
    const ChildResult gone = Run(args, ChildStdout::ClosedPipe);
    EXPECT_EQ(gone.exitCode, collected.exitCode) << gone.err;
    EXPECT_EQ(gone.err, collected.err);
  }
}

TEST_F(CliOutputTest, CommandsThatPrintNothingAreUnaffected) {
  const ChildResult exported =
      Run({"export", "hk", "--format", "CSS", "css_sample.dat", "hk.txt"}, ChildStdout::DevFull);
  EXPECT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_EQ(exported.err, "");
}

}  // namespace
}  // namespace taviron
