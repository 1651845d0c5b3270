// taviron-cli export writes the bytes of the dialogs for the same choices,
// refuses invalid ranges with the dialog's message, and reports files it
// cannot write.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_export.h"
#include "support/export_fixture.h"

namespace taviron {
namespace {

using export_test::ExportFixture;
using export_test::ReadFileBytes;

class CliExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recording_ = fx_.Path("golden.dat");
    ASSERT_TRUE(export_test::GoldenRecording().Write(recording_));
  }
  int Run(std::vector<std::string> args) {
    out_.str("");
    err_.str("");
    CliArgs all = {args[0], "--format", "CSS", "--no-byte-reverse", "--base-dir", fx_.Base()};
    all.insert(all.end(), args.begin() + 1, args.end());
    all.push_back(recording_);
    all.push_back(fx_.Path("out.txt"));
    return RunExportCommand(all, out_, err_);
  }
  std::string Written() { return ReadFileBytes(fx_.Path("out.txt")); }
  // The file without its first line, which names the recording.
  static std::string AfterFirstLine(const std::string& s) { return s.substr(s.find("\r\n") + 2); }
  static std::string Golden(const std::string& name) {
    return ReadFileBytes(std::string(TAVIRON_SOURCE_DIR) + "/tests/core/export/golden/" + name);
  }

  ExportFixture fx_;
  std::string recording_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CliExportTest, WritesTheSameBytesAsTheDialogs) {
  ASSERT_EQ(Run({"hk", "--data", "3", "--sensors", "1-36"}), 0) << err_.str();
  export_test::ExpectGolden("hk_ad590_tab.txt", Written());

  ASSERT_EQ(Run({"hk", "--from", "2", "--to", "3", "--delimiter", "comma", "--data", "2",
                 "--sensors", "30,22,1"}),
            0)
      << err_.str();
  // The CLI writes full stops; the expected file of a comma locale with
  // "Comma" has full stops too.
  export_test::ExpectGolden("hk_calibrated_comma_decimal_comma.txt", Written());

  ASSERT_EQ(Run({"aux", "--all", "--data", "4", "--ad590", "25"}), 0) << err_.str();
  export_test::ExpectGolden("aux_ad590_25_tab.txt", Written());

  ASSERT_EQ(Run({"dscal", "--data", "3"}), 0) << err_.str();
  EXPECT_EQ(Written().substr(0, Written().find("\r\n")),
            "Docking station calibration data acquired from " + recording_);
  EXPECT_EQ(AfterFirstLine(Written()), AfterFirstLine(Golden("dscal_distance_tab.txt")));

  ASSERT_EQ(Run({"spectra", "--from", "2", "--to", "3", "--delimiter", "comma"}), 0) << err_.str();
  EXPECT_EQ(AfterFirstLine(Written()), AfterFirstLine(Golden("spectra_raw_comma_2_3.txt")));
}

TEST_F(CliExportTest, InvalidRangePrintsTheDialogsMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"hk", "--from", "1.5"}, "Housekeeping packet ranges not valid\n"},
      {{"aux", "--from", "3", "--to", "2"}, "Science packet ranges not valid\n"},
      {{"dscal", "--to", "4"}, "DS calibration ranges not valid\n"},
      {{"spectra", "--from", "0"}, "Science packet ranges not valid\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(Run(c.args), 2);
    EXPECT_EQ(err_.str(), c.message);
  }
  EXPECT_FALSE(std::filesystem::exists(fx_.Path("out.txt")));
}

TEST_F(CliExportTest, BadOptionsAreRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {"hk", "--data", "4"},
      {"spectra", "--data", "0"},
      {"hk", "--sensors", "0-3"},
      {"hk", "--sensors", "37"},
      {"aux", "--sensors", "1"},
      {"hk", "--delimiter", "pipe"},
      {"table"},
      {"hk", "--from"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    EXPECT_EQ(Run(args), 2);
    EXPECT_FALSE(err_.str().empty());
  }
}

TEST_F(CliExportTest, FileWithoutSpectraIsRefused) {
  sim::LanderFile file(282);
  file.Add(sim::Housekeeping(2).Time(10));
  ASSERT_TRUE(file.Write(recording_));
  EXPECT_EQ(Run({"spectra"}), 2);
  EXPECT_EQ(err_.str(), "The EGSE data file contains no spectra\n");
}

TEST_F(CliExportTest, OutputThatCannotBeWrittenExitsWithOne) {
  CliArgs args = {"hk",         "--format", "CSS",      "--no-byte-reverse",
                  "--base-dir", fx_.Base(), recording_, fx_.Path("missing/out.txt")};
  EXPECT_EQ(RunExportCommand(args, out_, err_), 1);
  EXPECT_NE(err_.str().find("Error number 76"), std::string::npos) << err_.str();
}

TEST(SensorListTest, ListsAndRanges) {
  EXPECT_EQ(ParseSensorList("1-5,22,28"), (std::vector<int>{1, 2, 3, 4, 5, 22, 28}));
  EXPECT_EQ(ParseSensorList("36"), (std::vector<int>{36}));
  for (const char* bad : {"", "1,", "5-1", "a", "1-", "0", "1-37", "1;2"}) {
    EXPECT_EQ(ParseSensorList(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace taviron
