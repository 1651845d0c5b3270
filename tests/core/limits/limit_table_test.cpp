// The limits file: its reader, its faults, its writer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/calibration/field_reader.h"
#include "core/limits/limit_table.h"
#include "support/housekeeping_fixture.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

// A failed read is reported but does not end the test; the caller then compares whatever text came
// back.
std::string Read(const std::string& path) {
  std::string text;
  EXPECT_TRUE(ReadWholeFile(path, text)) << path;
  return text;
}

TEST(LimitFileTest, ReadsLinesCommentsEmptyFieldsAndPersistence) {
  // One text with the variations a line may have: a byte order mark before the first comment, both
  // kinds of line end, a blank line, an indented comment, a trailing comma and a last line without
  // an end.
  const std::string text =
      "\xEF\xBB\xBF' Sensor limits\r\n"
      "\r\n"
      "35, 100, 1000, , 1500, 2\r\n"
      "  ' an indented comment\n"
      "20,,350,,400\n"
      "33, 26, 29, 24, 30,\n"
      "1, -5.5, 1e3, -10, 2000, 3";
  const SensorTable sensors = hktest::MakeSensorTable();
  const LimitTableResult r = ParseLimitTable("/x/Limits.txt", text, &sensors);
  ASSERT_TRUE(r.table) << r.error->message;
  const LimitTable& t = *r.table;
  ASSERT_EQ(t.Count(), 4);
  // The file gives 35, 20, 33, 1; the table sorts them.
  EXPECT_EQ(t.Rows()[0].sensor, 1);  // in sensor order
  const SensorLimits* current = t.Find(35);
  ASSERT_NE(current, nullptr);
  // The empty third field leaves red low unset, which is not the same as a limit of 0.
  EXPECT_EQ(
      *current,
      (SensorLimits{
          .sensor = 35, .yellowLow = 100, .yellowHigh = 1000, .redHigh = 1500, .persistence = 2}));
  EXPECT_EQ(*t.Find(20), (SensorLimits{.sensor = 20, .yellowHigh = 350, .redHigh = 400}));
  EXPECT_EQ(t.Find(33)->persistence, 1);  // an empty persistence is 1
  EXPECT_EQ(t.Find(1)->yellowLow, -5.5);
  EXPECT_EQ(t.Find(1)->yellowHigh, 1000);
  EXPECT_EQ(t.Find(1)->persistence, 3);
  EXPECT_EQ(t.Find(2), nullptr);
}

TEST(LimitFileTest, FaultsNameTheFileTheLineAndTheField) {
  struct Case {
    const char* text;
    // Only the start of the message, so a case may leave out the end of a long one.
    const char* message;
  };
  // The cases go from single fields to the row as a whole and then to the file: numbers, field
  // count, sensor number, persistence, pairs of limits in the wrong order, and a sensor given
  // twice. Of a wrong pair one field is named: for yellow high 10 and red high 5 it is red high.
  const Case cases[] = {
      {"35, 1, 2, 0, 3\n36, x, 2, 0, 3\n",
       "Limits.txt: line 2, field yellow low: 'x' is not a number"},
      {"35, 1, 2, 0, 3e999\n", "Limits.txt: line 1, field red high: '3e999' is out of range"},
      {"' c\n35, 1, 2\n",
       "Limits.txt: line 2, 3 fields; a line holds sensor number, yellow low, yellow high, red "
       "low, red high[, persistence]"},
      {"35, 1, 2, 0, 3, 1, 7\n", "Limits.txt: line 1, 7 fields"},
      {", 1, 2, 0, 3\n", "Limits.txt: line 1, field sensor number: missing"},
      {"abc, 1, 2, 0, 3\n",
       "Limits.txt: line 1, field sensor number: 'abc' is not a sensor number (1..32767)"},
      {"0, 1, 2, 0, 3\n", "Limits.txt: line 1, field sensor number: '0' is not a sensor number"},
      {"99, 1, 2, 0, 3\n",
       "Limits.txt: line 1, field sensor number: sensor 99 is not in the sensor table"},
      {"35, 1, 2, 0, 3, 0\n",
       "Limits.txt: line 1, field persistence: '0' is not a whole number from 1 to 1000000"},
      {"35, 1, 2, 0, 3, 1.5\n", "Limits.txt: line 1, field persistence: '1.5' is not a whole"},
      {"35, 5, 2, , \n", "Limits.txt: line 1, field yellow high: 2 is below yellow low 5"},
      {"35, , , 9, 3\n", "Limits.txt: line 1, field red high: 3 is below red low 9"},
      {"35, 1, , 2, \n", "Limits.txt: line 1, field yellow low: 1 is below red low 2"},
      {"35, , 10, , 5\n", "Limits.txt: line 1, field red high: 5 is below yellow high 10"},
      {"35, 1, 2, 0, 3\n35, 1, 2, 0, 4\n",
       "Limits.txt: line 2, field sensor number: sensor 35 is given on an earlier line too"},
  };
  const SensorTable sensors = hktest::MakeSensorTable();
  for (const Case& c : cases) {
    const LimitTableResult r = ParseLimitTable("/cfg/EGSE_info/Limits.txt", c.text, &sensors);
    ASSERT_FALSE(r.table) << c.text;
    ASSERT_TRUE(r.error);
    // The error carries the full path, while its message names only the file.
    EXPECT_EQ(r.error->file, "/cfg/EGSE_info/Limits.txt");
    EXPECT_EQ(r.error->message.rfind(c.message, 0), 0u)
        << "got: " << r.error->message << "\nwant: " << c.message;
  }
}

TEST(LimitFileTest, AMissingFileIsNoLimitsAndAFolderIsAFault) {
  const test::TempDir dir("limits");
  // Having no file is a valid setup: the result holds an empty table, and the missing flag tells
  // it from a file without limits.
  const LimitTableResult missing = LoadLimitTable(dir.Path("Limits.txt"));
  ASSERT_TRUE(missing.table);
  EXPECT_TRUE(missing.missing);
  EXPECT_TRUE(missing.table->Empty());

  // A folder under the file's name exists but cannot be read as a table, so it must not pass for a
  // missing file.
  std::filesystem::create_directory(dir.Path("Limits.txt"));
  const LimitTableResult folder = LoadLimitTable(dir.Path("Limits.txt"));
  ASSERT_FALSE(folder.table);
  EXPECT_NE(folder.error->message.find("directory"), std::string::npos) << folder.error->message;
}

TEST(LimitFileTest, SavedFileReadsBackAndThePreviousFileIsKeptOnRefusal) {
  const test::TempDir dir("limits");
  const std::string path = dir.Path("Limits.txt");
  const SensorTable sensors = hktest::MakeSensorTable();
  LimitTable table;
  table.Set(
      {.sensor = 35, .yellowLow = 0.1, .yellowHigh = 1000, .redHigh = 1500.25, .persistence = 4});
  table.Set({.sensor = 3, .redLow = -273.15});
  ASSERT_EQ(SaveLimitTable(path, table, &sensors), std::nullopt);
  const std::string saved = Read(path);
  // Each row follows a comment line with the sensor's label. Numbers are written short, 0.1 and
  // not a long expansion, the unset red low stays empty between its commas, and lines end in CR
  // LF.
  EXPECT_NE(saved.find("' S35\r\n35, 0.1, 1000, , 1500.25, 4\r\n"), std::string::npos) << saved;
  const LimitTableResult back = LoadLimitTable(path, &sensors);
  ASSERT_TRUE(back.table) << back.error->message;
  // Equality of the doubles: 0.1 and -273.15 come back exactly, so saving again does not shift a
  // limit.
  EXPECT_EQ(*back.table, table);

  // A row that cannot stand is refused and the file stays as it was.
  LimitTable bad = table;
  // Set takes the row although yellow low 9 is above yellow high 1; the refusal comes from saving.
  bad.Set({.sensor = 35, .yellowLow = 9, .yellowHigh = 1});
  const auto refused = SaveLimitTable(path, bad, &sensors);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("yellow high"), std::string::npos) << *refused;
  EXPECT_NE(refused->find("the previous file is kept"), std::string::npos);
  // Compares the whole text, so even a partly written file would show.
  EXPECT_EQ(Read(path), saved);

  // A read-only file is not replaced.
  ::chmod(path.c_str(), 0444);
  LimitTable other;
  other.Set({.sensor = 1, .yellowHigh = 5});
  // The check asks whether this process may write, not what the mode says, so the refusal is
  // expected only where the mode has an effect.
  if (::access(path.c_str(), W_OK) != 0) {  // root may write anyway
    EXPECT_TRUE(SaveLimitTable(path, other, &sensors));
    EXPECT_EQ(Read(path), saved);
  }
  ::chmod(path.c_str(), 0644);
  // Nothing but the file itself is left in the folder.
  int files = 0;
  // Counts what the saves and refusals above have left; a temporary file not removed would make it
  // 2.
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(LimitTableTest, SetReplacesAndARowWithoutLimitsRemoves) {
  LimitTable t;
  t.Set({.sensor = 7, .yellowHigh = 1});
  // A red low of 0 is a limit like any other; only an unset side counts as none.
  t.Set({.sensor = 2, .redLow = 0});
  t.Set({.sensor = 7, .yellowHigh = 3});
  ASSERT_EQ(t.Count(), 2);
  EXPECT_EQ(t.Rows()[0].sensor, 2);
  EXPECT_EQ(t.Find(7)->yellowHigh, 3);
  // No side is set, so this takes the row of sensor 7 out instead of storing an empty one.
  t.Set({.sensor = 7});
  EXPECT_EQ(t.Find(7), nullptr);
  // The result tells whether there was a row to remove, so the second call returns false.
  EXPECT_TRUE(t.Remove(2));
  EXPECT_FALSE(t.Remove(2));
  EXPECT_TRUE(t.Empty());
}

}  // namespace
}  // namespace taviron
