// Sensor sets: the file is read line by line with faults named by line (the
// sound sets still read), written so that it reads back the same, and
// replaced atomically.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/export/sensor_sets.h"
#include "support/export_fixture.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

TEST(SensorSetsTest, ReadsSetsAndPassesOverCommentsAndEmptyLines) {
  const SensorSetsResult r = ParseSensorSets(
      "/base/EGSE_info/Sensor Sets.txt",
      "# shared sets\r\n\r\n\"Thermocouples\",1-21,27\r\n  \"Pressures\" , 22 - 26 \r\n"
      "\"Mixed\",28,1,1,3");
  EXPECT_EQ(r.fault, "");
  ASSERT_EQ(r.sets.sets.size(), 3u);
  EXPECT_EQ(r.sets.sets[1], (SensorSet{"Pressures", {22, 23, 24, 25, 26}}));
  EXPECT_EQ(r.sets.Find("Mixed")->sensors, (std::vector<int>{1, 3, 28}));  // sorted, once
  EXPECT_EQ(r.sets.Find("mixed"), nullptr);
  // Written and read again: the same sets.
  const std::string text = FormatSensorSets(r.sets);
  EXPECT_NE(text.find("\"Thermocouples\",1-21,27\r\n"), std::string::npos);
  EXPECT_EQ(ParseSensorSets("x", text).sets.sets, r.sets.sets);
}

TEST(SensorSetsTest, FaultNamesTheFirstBadLineAndTheSoundSetsStillRead) {
  const struct {
    const char* line;
    const char* says;
  } cases[] = {
      {"Thermocouples,1-21", "line 2: a set begins with its name in quotes"},
      {"\"Open,1-5", "line 2: a set begins with its name in quotes"},
      {"\"Pressures\" 22-26", "line 2: a comma and the sensors follow the name"},
      {"\"Pressures\",22-40", "line 2: '22-40' is no list of sensors 1..36"},
      {"\"Pressures\",", "line 2: '' is no list of sensors"},
      {"\"\",1", "line 2: A sensor set needs a name"},
      {"\"Good\",2", "line 2: the set \"Good\" is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text = std::string("\"Good\",1\n") + c.line + "\n\"After\",3\n";
    const SensorSetsResult r = ParseSensorSets("/b/EGSE_info/Sensor Sets.txt", text);
    EXPECT_EQ(r.fault.rfind("Sensor Sets.txt: ", 0), 0u) << r.fault;
    EXPECT_NE(r.fault.find(c.says), std::string::npos) << r.fault;
    ASSERT_TRUE(r.sets.Find("Good"));
    EXPECT_EQ(r.sets.Find("Good")->sensors, std::vector<int>{1});
    EXPECT_TRUE(r.sets.Find("After"));
  }
}

TEST(SensorSetsTest, ListTextIsTheShortestIncreasingList) {
  const struct {
    std::vector<int> sensors;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{7}, "7"},
      {{1, 2, 3, 5}, "1-3,5"},
      {{5, 1, 2, 2}, "1-2,5"},
      {{36, 35, 1}, "1,35-36"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SensorListText(c.sensors), c.text);
    if (!c.sensors.empty()) {
      EXPECT_TRUE(ParseSensorList(c.text)) << c.text;
    }
  }
}

TEST(SensorSetsTest, NamesAreTrimmedAndRefusedWhenTheyCannotBeWritten) {
  EXPECT_EQ(SensorSetName("  Thermocouples "), "Thermocouples");
  std::string why;
  for (const std::string& bad :
       std::vector<std::string>{"", "   ", "say \"hi\"", "tab\there", std::string(61, 'x')}) {
    EXPECT_EQ(SensorSetName(bad, &why), std::nullopt) << bad;
    EXPECT_FALSE(why.empty());
  }
  EXPECT_TRUE(SensorSetName(std::string(60, 'x')));
}

TEST(SensorSetsTest, SavedAtomicallyAndReadBack) {
  test::TempDir dir("sensor-sets");
  const std::string path = (dir.Path() / "Sensor Sets.txt").string();
  // No file yet: no sets and no fault.
  SensorSetsResult r = LoadSensorSets(path);
  EXPECT_TRUE(r.sets.sets.empty());
  EXPECT_EQ(r.fault, "");

  r.sets.Put("A", {3, 1});
  r.sets.Put("B", {22});
  r.sets.Put("A", {5});  // replaces A's sensors, keeps its place
  ASSERT_EQ(SaveSensorSets(path, r.sets), std::nullopt);
  const SensorSetsResult back = LoadSensorSets(path);
  EXPECT_EQ(back.fault, "");
  EXPECT_EQ(back.sets.sets, (std::vector<SensorSet>{{"A", {5}}, {"B", {22}}}));
  EXPECT_TRUE(r.sets.Remove("A"));
  EXPECT_FALSE(r.sets.Remove("A"));
  ASSERT_EQ(SaveSensorSets(path, r.sets), std::nullopt);
  EXPECT_EQ(LoadSensorSets(path).sets.sets, (std::vector<SensorSet>{{"B", {22}}}));
  // Only the file itself: no temporary is left beside it.
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
}  // namespace taviron
