// taviron-cli convert: value and units of one sensor and voltage.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli_commands.h"
#include "support/config_fixture.h"

namespace taviron {
namespace {

struct CliRun {
  int rc;
  std::string out;
  std::string err;
};

CliRun Convert(const CliArgs& args) {
  std::ostringstream out, err;
  const int rc = RunConvertCommand(args, out, err);
  return {rc, out.str(), err.str()};
}

TEST(CliConvertTest, PrintsValueTabUnits) {
  calib_test::ConfigFolder folder;
  const struct {
    const char* sensor;
    const char* volts;
    const char* line;
  } cases[] = {
      {"28", "3", "27\toC\n"},     {"29", "1.0", "5.2\tmm\n"},
      {"23", "2.6", "0.5\tbar\n"}, {"26", "5.5", "500\tmbar\n"},
      {"30", "0.5", "50\tuA\n"},   {"35", "-0.002", "-2\tmA\n"},
      {"5", "0", "0\toC\n"},       {"22", "-32768", "-6826.708333333333\tbar\n"},
  };
  for (const auto& c : cases) {
    CliRun r = Convert({"--base-dir", folder.Base(), c.sensor, c.volts});
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, c.line) << c.sensor << " " << c.volts;
    EXPECT_EQ(r.err, "");
  }
  CliRun eq = Convert({"--base-dir=" + folder.Base(), "--", "28", "-1"});
  EXPECT_EQ(eq.out, "-373\toC\n");
}

TEST(CliConvertTest, InvalidCalibrationRowPrintsTheMarker) {
  calib_test::ConfigFolder folder;
  folder.WriteInfo("Pressure Sensors.txt", "2\n22, 5, 5\n23, 50, 2\n");
  EXPECT_EQ(Convert({"--base-dir", folder.Base(), "22", "1"}).out, "-999\tbar\n");
  EXPECT_EQ(Convert({"--base-dir", folder.Base(), "26", "1"}).out, "-999\tmbar\n");
}

TEST(CliConvertTest, BadArgumentsExitTwoWithOneLine) {
  calib_test::ConfigFolder folder;
  const std::string base = folder.Base();
  const CliArgs cases[] = {
      {},
      {"28"},
      {"--base-dir", base, "28", "1", "2"},
      {"--base-dir"},
      {"--base-dir", base, "abc", "1"},
      {"--base-dir", base, "2.5", "1"},
      {"--base-dir", base, "40000", "1"},
      {"--base-dir", base, "28", "volts"},
      {"--format", "CSS", "28", "1"},
      // Sensors without a conversion rule.
      {"--base-dir", base, "0", "1"},
      {"--base-dir", base, "37", "1"},
      {"--base-dir", base, "40", "1"},
      {"--base-dir", base, "-3", "1"},
  };
  for (const auto& args : cases) {
    CliRun r = Convert(args);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.out, "");
    ASSERT_FALSE(r.err.empty());
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.err.rfind("taviron-cli convert: ", 0), 0u) << r.err;
  }
}

TEST(CliConvertTest, SensorWithoutRuleIsNamed) {
  calib_test::ConfigFolder folder;
  const CliRun r = Convert({"--base-dir", folder.Base(), "40", "1"});
  EXPECT_EQ(r.rc, 2);
  EXPECT_EQ(r.err,
            "taviron-cli convert: sensor 40 has no conversion rule (the sensors are 1 to 36)\n");
}

TEST(CliConvertTest, ConfigurationFaultIsReported) {
  calib_test::ConfigFolder folder;
  folder.WriteInfo("Sensors.txt", "2\n\"n\", 1, 2, 3, \"l\"\n");
  CliRun r = Convert({"--base-dir", folder.Base(), "28", "1"});
  EXPECT_NE(r.rc, 0);
  EXPECT_NE(r.err.find("Sensors.txt: record 2, field Name: missing"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace taviron
