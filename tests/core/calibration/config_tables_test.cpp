// Readers of N-Type.txt, Sensors.txt and the pressure calibration, the
// derived thermocouple columns, and the pressure file writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/calibration/config_tables.h"
#include "core/calibration/field_reader.h"
#include "support/config_fixture.h"
#include "support/hostile_inputs.h"

namespace taviron {
namespace {

using calib_test::ConfigFolder;
using namespace std::string_literals;

// Rows count from k = 1, so Rows(10, 40, 1.5) runs from "40,1.5" to "400,15". Positive steps keep
// both columns strictly ascending, as the parser demands.
std::string Rows(int n, double emfStep = 10, double tempStep = 1) {
  std::ostringstream s;
  for (int k = 1; k <= n; ++k) s << k * emfStep << "," << k * tempStep << "\n";
  return s.str();
}

// A slope needs a neighbour on both sides, so of four rows just 2 and 3 get one. A curve needs the
// slopes of its own row and the next, which leaves row 2.
TEST(ThermocoupleTableTest, FourRowsGetInnerSlopesOnly) {
  // Emf 0,10,30,60 against Temperature 0,1,2,4.
  auto r = ParseThermocoupleTable("N-Type.txt", "0,0\n10,1\n30,2\n60,4\n");
  ASSERT_TRUE(r.table) << r.error->message;
  const ThermocoupleTable& t = *r.table;
  EXPECT_EQ(t.RowCount, 4);
  // Row 2: h1 = 10, h2 = 20, s1 = 0.1, s2 = 0.05 -> (0.1*20 + 0.05*10)/30.
  EXPECT_DOUBLE_EQ(t.SlopeTemp[2], 2.5 / 30);
  // Row 3: h1 = 20, h2 = 30, s1 = 0.05, s2 = 2/30.
  const double slope3 = (0.05 * 30 + (2.0 / 30) * 20) / 50;
  EXPECT_DOUBLE_EQ(t.SlopeTemp[3], slope3);
  // The curve is the change of slope over the Emf step from row 2 to row 3, 30 - 10 = 20.
  EXPECT_DOUBLE_EQ(t.CurveTemp[2], (slope3 - 2.5 / 30) / 20);
  // The Emf slopes are the reciprocals of the temperature slopes: 30 / 2.5 = 12 at row 2. Their
  // curve is divided by the Temperature step, 2 - 1 = 1.
  EXPECT_DOUBLE_EQ(t.SlopeEmf[2], 30 / 2.5);
  EXPECT_DOUBLE_EQ(t.SlopeEmf[3], 1 / slope3);
  EXPECT_DOUBLE_EQ(t.CurveEmf[2], (1 / slope3 - 30 / 2.5) / 1);
  // Rows count from 1. Entry 0 and the entry after the last row exist too and stay zero, like the
  // two end rows.
  for (int k : {0, 1, 4, 5}) {
    EXPECT_EQ(t.SlopeTemp[k], 0) << k;
    EXPECT_EQ(t.SlopeEmf[k], 0) << k;
  }
  // Row 3 has a slope but no curve, because row 4 has no slope to compare it with.
  for (int k : {0, 1, 3, 4}) {
    EXPECT_EQ(t.CurveTemp[k], 0) << k;
    EXPECT_EQ(t.CurveEmf[k], 0) << k;
  }
}

TEST(ThermocoupleTableTest, StraightLineHasConstantSlopeAndNoCurve) {
  auto r = ParseThermocoupleTable("N-Type.txt", Rows(10, 40, 1.5));
  ASSERT_TRUE(r.table);
  // Both neighbouring segments have the slope 1.5 / 40 = 0.0375, so their weighted mean is the
  // same. The tolerances absorb rounding.
  for (int k = 2; k <= 9; ++k) {
    EXPECT_NEAR(r.table->SlopeTemp[k], 1.5 / 40, 1e-15) << k;
    EXPECT_NEAR(r.table->SlopeEmf[k], 40 / 1.5, 1e-12) << k;
  }
  // Curves end one row before the slopes: row 9 would need a slope at row 10, the last row.
  for (int k = 2; k <= 8; ++k) EXPECT_NEAR(r.table->CurveTemp[k], 0, 1e-15) << k;
}

TEST(ThermocoupleTableTest, HundredRowsLoadAndTheHundredFirstIsRefused) {
  // Blank lines at the end, with or without spaces and a carriage return, do not count as rows;
  // otherwise this full table would be refused.
  auto ok = ParseThermocoupleTable("N-Type.txt", Rows(100) + "\n\n  \r\n");
  ASSERT_TRUE(ok.table);
  EXPECT_EQ(ok.table->RowCount, 100);
  // The index is the record number, so the last row is Emf[100] = 100 * 10.
  EXPECT_EQ(ok.table->Emf[100], 1000);
  // Row 99 is the last one with a neighbour on each side, so its slope shows that the calculation
  // reaches the end of a full table.
  EXPECT_NE(ok.table->SlopeTemp[99], 0);
  auto tooMany = ParseThermocoupleTable("/cfg/N-Type.txt", Rows(101));
  ASSERT_TRUE(tooMany.error);
  // The error carries the full path in its file field, while the message starts with the bare file
  // name.
  EXPECT_EQ(tooMany.error->file, "/cfg/N-Type.txt");
  EXPECT_EQ(tooMany.error->message,
            "N-Type.txt: record 101: more than 100 rows; the table holds at most 100");
}

TEST(ThermocoupleTableTest, FaultsNameFileRecordAndField) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "N-Type.txt: the file holds no rows"},
      {" \r\n\r\n", "N-Type.txt: the file holds no rows"},
      {"1,1\n2,2\n", "N-Type.txt: 2 rows; at least 3 rows are needed"},
      {"1,1\n2,x\n3,3\n", "N-Type.txt: record 2, field Temperature: 'x' is not a number"},
      {"1,1\n2,2\n3",
       "N-Type.txt: record 3, field Temperature: missing; each row needs an Emf "
       "and a Temperature"},
      {"1,1\n2,2\n2,3\n",
       "N-Type.txt: record 3, field Emf: 2 is not greater than 2 of record 2; the column must be "
       "strictly ascending"},
      {"1,1\n2,5\n3,4\n",
       "N-Type.txt: record 3, field Temperature: 4 is not greater than 5 of record 2; the column "
       "must be strictly ascending"},
      {"1e999,1\n2,2\n3,3\n",
       "N-Type.txt: record 1, field Emf: '1e999' is out of range (beyond the largest number)"},
      {"1,1\n2,2\nnan,3\n", "N-Type.txt: record 3, field Emf: 'nan' is not a number"},
      // Ascending and finite, but no conversion with it would be.
      {"-1e308,-1e308\n0,0\n1e308,1e308\n",
       "N-Type.txt: record 2: the interpolation of the table is not a finite number there (the "
       "values are too large or too close together)"},
      {"0,0\n1e-300,1e300\n1,1e301\n2,1e302\n",
       "N-Type.txt: record 2: the interpolation of the table is not a finite number there (the "
       "values are too large or too close together)"},
  };
  for (const auto& c : cases) {
    // The folder in the path must not show up in the messages. Of the two interpolation cases, the
    // first has steps of 1e308 on either side of row 2, whose sum 2e308 exceeds the largest
    // double; the second divides 1e300 by 1e-300, which overflows as well.
    auto r = ParseThermocoupleTable("dir/N-Type.txt", c.text);
    ASSERT_TRUE(r.error) << c.text;
    // A result holds either a table or an error; a refused file must not hand out a half-filled
    // table.
    EXPECT_FALSE(r.table);
    EXPECT_EQ(r.error->message, c.message);
  }
}

TEST(SensorTableTest, ReadsRecordsInOrderWithQuotedCommas) {
  auto r = ParseSensorTable("Sensors.txt",
                            "3\r\n\"Reactor 1\", 22, 7, 8, \"Reactor, one\"\r\n"
                            "plain name, -4, -32768, 0, Label two  \r\n"
                            "\"x\",2147483647,32767,-3,\"\"\r\n");
  ASSERT_TRUE(r.table) << r.error->message;
  const SensorTable& t = *r.table;
  // The first line of the text announces the number of records. Records are then read with index 1
  // for the first, so t[3] is the last one here.
  ASSERT_EQ(t.Count(), 3);
  EXPECT_EQ(t[1].Name, "Reactor 1");
  EXPECT_EQ(t[1].HkByteOffset, 22);
  EXPECT_EQ(t[1].ChannelId, 7);
  EXPECT_EQ(t[1].ScaleExponent, 8);
  // The comma inside the quotes belongs to the label and does not end the field.
  EXPECT_EQ(t[1].Label, "Reactor, one");
  EXPECT_EQ(t[2].Name, "plain name");
  EXPECT_EQ(t[2].HkByteOffset, -4);
  EXPECT_EQ(t[2].ChannelId, -32768);
  // Text without quotes loses the blanks around it, here the two before the line end.
  EXPECT_EQ(t[2].Label, "Label two");
  // The records carry values at the edges of their ranges: 32 bits for the byte offset, 16 bits
  // for the channel. An off-by-one in the range check would refuse them.
  EXPECT_EQ(t[3].HkByteOffset, 2147483647);
  EXPECT_EQ(t[3].ScaleExponent, -3);
  EXPECT_EQ(t[3].Label, "");
  // The list starts at index 0 with the first record, unlike the table, so it holds three entries
  // and no filler.
  EXPECT_EQ(t.ByteOffsets(), (std::vector<std::int32_t>{22, -4, 2147483647}));
  // Value and Units are not fields of the file; after parsing they are still zero and empty.
  EXPECT_EQ(t[1].Value, 0);
  EXPECT_EQ(t[1].Units, "");
}

TEST(SensorTableTest, FaultsNameFileRecordAndField) {
  // A correct record put before a faulty one shows that the message counts records and does not
  // just name the first.
  const std::string good = "\"n\", 1, 2, 3, \"l\"\n";
  const struct {
    // A std::string rather than a char pointer, because one case holds two NUL bytes. The s suffix
    // on that literal keeps them, where a plain C string would end at the first.
    std::string text;
    const char* message;
  } cases[] = {
      {"", "Sensors.txt: field SensorCount: missing; the file is empty"},
      {"many\n", "Sensors.txt: field SensorCount: 'many' is not a whole number"},
      {"-1\n", "Sensors.txt: field SensorCount: '-1' is not a count of records"},
      {"2\n" + good + "\"n\", abc, 2, 3, \"l\"\n",
       "Sensors.txt: record 2, field HkByteOffset: 'abc' is not a whole number"},
      {"1\n\"n\", 1, 40000, 3, \"l\"\n",
       "Sensors.txt: record 1, field ChannelId: '40000' is outside -32768..32767"},
      {"1\n\"n\", 1, 2, 2.5, \"l\"\n",
       "Sensors.txt: record 1, field ScaleExponent: '2.5' is not a whole number"},
      {"3\n" + good + good,
       "Sensors.txt: record 3, field Name: missing; the file announces 3 records but ends after "
       "2"},
      {"1\n\"n\", 1, 2, 3\n",
       "Sensors.txt: record 1, field Label: missing; the file announces 1 records but ends after "
       "0"},
      // 2^2000 times a reading is no finite voltage.
      {"1\n\"n\", 1, 2, 2000, \"l\"\n",
       "Sensors.txt: record 1, field ScaleExponent: '2000' is outside -1000..1000"},
      {"1\n\"n\", 1, 2, \0\0, \"l\"\n"s,
       "Sensors.txt: record 1, field ScaleExponent: '\\x00\\x00' is not a whole number"},
      {"1\n\"n\", " + std::string(1'000'000, '1') + ", 2, 3, \"l\"\n",
       "Sensors.txt: record 1, field HkByteOffset: '11111111111111111111111111111111... (1000000 "
       "bytes)' is outside -2147483648..2147483647"},
  };
  for (const auto& c : cases) {
    auto r = ParseSensorTable("/base/EGSE_info/Sensors.txt", c.text);
    ASSERT_TRUE(r.error) << c.text;
    // Bytes that cannot be printed appear as escapes, and a very long field is cut to its opening
    // digits plus its byte count, so that a damaged file cannot flood the message. When the file
    // ends early, the message counts complete records: one cut off in its last field counts as 0.
    EXPECT_EQ(r.error->message, c.message);
    EXPECT_EQ(r.error->file, "/base/EGSE_info/Sensors.txt");
  }
}

TEST(PressureCalibrationTest, FaultsNameFileRecordAndField) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"", "Pressure Sensors.txt: field PressureSensorCount: missing; the file is empty"},
      {"2\n22, 50, 2\n23, 50\n",
       "Pressure Sensors.txt: record 2, field VacuumMillivolts: missing; the file announces 2 "
       "records but ends after 1"},
      {"1\n22, fifty, 2\n",
       "Pressure Sensors.txt: record 1, field AtmosphereMillivolts: 'fifty' is not a number"},
      {"1\n22.5, 50, 2\n",
       "Pressure Sensors.txt: record 1, field SensorNumber: '22.5' is not a whole number"},
      {"1\n22, 50, -1e999\n",
       "Pressure Sensors.txt: record 1, field VacuumMillivolts: '-1e999' is out of range (beyond "
       "the largest number)"},
  };
  for (const auto& c : cases) {
    // The three fields of a row are checked in file order: sensor number, atmosphere, vacuum. A
    // whole number is required for the first, while the readings may have decimals but must be
    // finite.
    auto r = ParsePressureCalibration("Pressure Sensors.txt", c.text);
    ASSERT_TRUE(r.error) << c.text;
    EXPECT_EQ(r.error->message, c.message);
  }
}

TEST(PressureCalibrationTest, NumberTextOfTheWriter) {
  const struct {
    double x;
    const char* text;
  } cases[] = {{0.0132, " .0132"}, {-0.5, "-.5"}, {0, " 0"},        {24, " 24"},
               {-12.5, "-12.5"},   {50, " 50"},   {1e-7, " 1e-07"}, {0.1, " .1"}};
  // A number that is not negative gets a blank where the minus sign would stand, and the zero
  // before a decimal point is dropped: 0.0132 becomes " .0132" and -0.5 becomes "-.5". Zero itself
  // keeps its digit.
  for (const auto& c : cases) EXPECT_EQ(PressureNumberText(c.x), c.text) << c.x;
}

TEST(PressureCalibrationTest, WriteThenReadGivesTheSameTable) {
  PressureCalibrationTable t;
  // Five rows need six elements, since element 0 is unused and rows count from 1.
  t.Rows.resize(6);
  // Values such as 1/3 have no short decimal form, so the writer must put out enough digits for
  // the reader to get the same double back.
  const double atm[] = {50, 0.0132, -0.5, 1.0 / 3.0, 1e-7};
  const double vac[] = {2, -12.5, -0.000125, 123456.789, -1e20};
  for (int i = 1; i <= 5; ++i) {
    t[i].SensorNumber = static_cast<std::int16_t>(21 + i);
    t[i].AtmosphereMillivolts = atm[i - 1];
    t[i].VacuumMillivolts = vac[i - 1];
  }
  const std::string text = FormatPressureCalibration(t);
  // The count line takes 4 characters and the first row 14, which makes 18. Two blanks follow a
  // comma before 50, one as separator and one in place of the sign; a negative number such as
  // -12.5 has just one.
  EXPECT_EQ(text.substr(0, 18), " 5\r\n 22,  50,  2\r\n");
  EXPECT_NE(text.find(" 23,  .0132, -12.5\r\n"), std::string::npos) << text;
  auto back = ParsePressureCalibration("Pressure Sensors.txt", text);
  ASSERT_TRUE(back.table) << back.error->message;
  EXPECT_TRUE(*back.table == t);
}

TEST(PressureCalibrationTest, SaveReplacesTheFileAtomically) {
  ConfigFolder folder;
  const std::string path = folder.Info("Pressure Sensors.txt");
  auto loaded = LoadPressureCalibration(path);
  ASSERT_TRUE(loaded.table);
  EXPECT_EQ(loaded.table->Count(), 5);
  EXPECT_EQ((*loaded.table)[3].VacuumMillivolts, -1.25);
  PressureCalibrationTable t = *loaded.table;
  t[1].AtmosphereMillivolts = 77.5;
  // Dropping the last row makes the new file shorter than the old one, so leftover text of the old
  // file would show when it is loaded again.
  t.Rows.pop_back();
  // An empty optional means success; a failed save returns the error text.
  EXPECT_EQ(SavePressureCalibration(path, t), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  auto again = LoadPressureCalibration(path);
  ASSERT_TRUE(again.table);
  EXPECT_TRUE(*again.table == t);
  EXPECT_EQ(again.table->Count(), 4);
}

TEST(PressureCalibrationTest, FailedSaveKeepsThePreviousFile) {
  ConfigFolder folder;
  const std::string path = folder.Info("Pressure Sensors.txt");
  const std::string before = folder.ReadInfo("Pressure Sensors.txt");
  auto loaded = LoadPressureCalibration(path);
  ASSERT_TRUE(loaded.table);
  // Declared outside the block so that the size limit is lifted again before the checks run and
  // read files.
  std::optional<std::string> error;
  {
    // The disk fills up while the new file is written.
    hostile::ScopedFileSizeLimit full(8);
    error = SavePressureCalibration(path, *loaded.table);
  }
  ASSERT_TRUE(error);
  EXPECT_NE(error->find(path), std::string::npos) << *error;
  // The old content must survive in full, which rules out writing straight into the existing file.
  EXPECT_EQ(folder.ReadInfo("Pressure Sensors.txt"), before);
  for (const auto& entry : std::filesystem::directory_iterator(folder.Info(""))) {
    // With start position 0, rfind matches at the very beginning alone, so this asks whether the
    // name starts with ".Pressure".
    EXPECT_EQ(entry.path().filename().string().rfind(".Pressure", 0), std::string::npos)
        << "a temporary is left: " << entry.path();
  }
}

TEST(PressureCalibrationTest, SaveIntoAMissingFolderFailsWithAText) {
  PressureCalibrationTable t;
  // The table is empty, but the missing folder is what makes the save fail; the text must still
  // tell the user which file was meant.
  auto error = SavePressureCalibration("/nonexistent/taviron/Pressure Sensors.txt", t);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("Pressure Sensors.txt"), std::string::npos);
}

// The table of the fixture with its first atmosphere reading changed.
PressureCalibrationTable EditedCalibration(const ConfigFolder& folder) {
  auto loaded = LoadPressureCalibration(folder.Info("Pressure Sensors.txt"));
  // EXPECT rather than ASSERT, since a fatal check cannot be used in a function that returns a
  // value. If loading failed, an empty table is returned and the Valid test keeps row 1 from being
  // touched.
  EXPECT_TRUE(loaded.table);
  PressureCalibrationTable t = loaded.table ? *loaded.table : PressureCalibrationTable{};
  if (t.Valid(1)) t[1].AtmosphereMillivolts = 77.5;
  return t;
}

TEST(PressureCalibrationTest, PlantedLinkAtTheOldTemporaryNameIsNotFollowed) {
  ConfigFolder folder;
  namespace fs = std::filesystem;
  const std::string path = folder.Info("Pressure Sensors.txt");
  const std::string victim = folder.Base() + "/victim.txt";
  std::ofstream(victim) << "keep me";
  // A save that opened this fixed name for writing would follow the link and overwrite victim.txt.
  fs::create_symlink(victim, path + ".tmp");
  const PressureCalibrationTable t = EditedCalibration(folder);
  EXPECT_EQ(SavePressureCalibration(path, t), std::nullopt);
  // ReadInfo starts from the folder of the configuration files, so "../" leads to the base folder
  // where the victim lies.
  EXPECT_EQ(folder.ReadInfo("../victim.txt"), "keep me");
  // The link must still be there: the save neither uses nor clears away a file of that name. The
  // next check makes sure that the link was not moved onto the target either.
  EXPECT_TRUE(fs::is_symlink(path + ".tmp"));
  EXPECT_FALSE(fs::is_symlink(path));
  EXPECT_EQ(folder.ReadInfo("Pressure Sensors.txt"), FormatPressureCalibration(t));
}

TEST(PressureCalibrationTest, LinkedFileIsWrittenThroughAndStaysALink) {
  ConfigFolder folder;
  namespace fs = std::filesystem;
  const std::string path = folder.Info("Pressure Sensors.txt");
  fs::create_directories(folder.Base() + "/shared");
  const std::string real = folder.Base() + "/shared/calibration.txt";
  fs::rename(path, real);
  // A relative link is resolved from the folder that holds it, not from the working directory, so
  // "../shared" is the shared folder under the base.
  fs::create_symlink("../shared/calibration.txt", path);
  const PressureCalibrationTable t = EditedCalibration(folder);
  EXPECT_EQ(SavePressureCalibration(path, t), std::nullopt);
  ASSERT_TRUE(fs::is_symlink(path));
  // The link must keep its text as well. Renaming a new file onto the path itself would replace
  // the link and leave the shared file out of date.
  EXPECT_EQ(fs::read_symlink(path), "../shared/calibration.txt");
  EXPECT_EQ(folder.ReadInfo("../shared/calibration.txt"), FormatPressureCalibration(t));
  // The shared folder is searched because that is where the real file lies; after the save it must
  // hold that file and nothing else.
  for (const auto& entry : fs::directory_iterator(folder.Base() + "/shared")) {
    EXPECT_EQ(entry.path().filename(), "calibration.txt") << "a temporary is left";
  }
}

TEST(PressureCalibrationTest, SaveKeepsTheModeAndRefusesAReadOnlyFile) {
  ConfigFolder folder;
  namespace fs = std::filesystem;
  const std::string path = folder.Info("Pressure Sensors.txt");
  const PressureCalibrationTable t = EditedCalibration(folder);
  // Read and write for the owner, read for the group: 0640. A newly created file would get its
  // mode from the process defaults, so the save has to carry this one over.
  const auto kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(path, kept);
  EXPECT_EQ(SavePressureCalibration(path, t), std::nullopt);
  EXPECT_EQ(fs::status(path).permissions(), kept);

  const std::string before = folder.ReadInfo("Pressure Sensors.txt");
  const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(path, readOnly);
  // The changed value makes the refused table differ from the stored one, so a save that went
  // through would show in the content check.
  PressureCalibrationTable other = t;
  other[1].AtmosphereMillivolts = 12;
  const std::optional<std::string> error = SavePressureCalibration(path, other);
  // Replacing a file by rename needs write permission on the folder, not on the file, so the
  // refusal has to come from looking at the mode of the file itself.
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("read-only"), std::string::npos) << *error;
  EXPECT_NE(error->find(path), std::string::npos) << *error;
  EXPECT_EQ(folder.ReadInfo("Pressure Sensors.txt"), before);
  // The refusal must not leave the file writable either.
  EXPECT_EQ(fs::status(path).permissions(), readOnly);
}

TEST(LoadConfigTest, MissingFilesAreNamed) {
  // With false the folder is set up without the configuration files, so each loader meets a path
  // that does not exist.
  ConfigFolder folder(false);
  auto tc = LoadThermocoupleTable(folder.Info("N-Type.txt"));
  ASSERT_TRUE(tc.error);
  EXPECT_EQ(tc.error->message, "N-Type.txt: cannot open " + folder.Info("N-Type.txt"));
  auto s = LoadSensorTable(folder.Info("Sensors.txt"));
  ASSERT_TRUE(s.error);
  EXPECT_EQ(s.error->file, folder.Info("Sensors.txt"));
  auto p = LoadPressureCalibration(folder.Info("Pressure Sensors.txt"));
  ASSERT_TRUE(p.error);
  EXPECT_NE(p.error->message.find("Pressure Sensors.txt: cannot open"), std::string::npos);
}

TEST(LoadConfigTest, EveryFileMustBeASmallRegularFile) {
  // Opening a named pipe for reading blocks until a writer appears. The watchdog keeps a loader
  // that does so from hanging the test run.
  hostile::Watchdog watchdog;
  ConfigFolder folder;
  const hostile::HostileFolder other;
  const struct {
    const char* name;
    // The loaders return different result types; reducing each to its error lets one loop check
    // them alike.
    std::function<std::optional<ConfigError>(const std::string&)> load;
  } readers[] = {
      {"N-Type.txt", [](const std::string& p) { return LoadThermocoupleTable(p).error; }},
      {"Sensors.txt", [](const std::string& p) { return LoadSensorTable(p).error; }},
      {"Pressure Sensors.txt",
       [](const std::string& p) { return LoadPressureCalibration(p).error; }},
      {"Default_Pressure Sensors.txt",
       [](const std::string& p) { return LoadPressureCalibration(p).error; }},
  };
  for (const auto& reader : readers) {
    const std::string path = folder.Info(reader.name);
    // The content is read before the file is replaced, because the later steps build their input
    // from it.
    const std::string good = folder.ReadInfo(reader.name);
    for (const hostile::NotAFile& kind : hostile::kNotAFile) {
      std::filesystem::remove(path);
      // Each kind is made in a separate folder and then moved to the configuration path, so the
      // loader sees it under the expected file name.
      std::filesystem::rename(other.Make("input", kind), path);
      const std::optional<ConfigError> e = reader.load(path);
      ASSERT_TRUE(e) << reader.name << " " << kind.name;
      // For a named pipe the message adds the kind in brackets; the other kinds are described by
      // their cause alone.
      EXPECT_EQ(e->message,
                std::string(reader.name) + ": cannot open " + path + ": it " + kind.cause +
                    (kind.name == hostile::kFifo.name ? " (named pipe), not a regular file"
                                                      : ", not a regular file"));
    }
    // Content beyond the limit is not read at all.
    std::filesystem::remove_all(path);
    // The blanks come after valid content and bring the file above the limit by the length of that
    // content, so the size is the reason for the refusal that the message must give.
    folder.WriteInfo(reader.name, good + std::string(kMaxFieldFileBytes, ' '));
    const std::optional<ConfigError> large = reader.load(path);
    ASSERT_TRUE(large) << reader.name;
    EXPECT_EQ(large->message, std::string(reader.name) + ": " + path +
                                  " is larger than 1 MiB, the most a configuration file may hold");
    // A byte-order mark before the first field is no part of it.
    folder.WriteInfo(reader.name, "\xEF\xBB\xBF" + good);
    // No error means that the file loaded. The mark stands directly before the first number, which
    // would not parse if the mark were taken as part of it.
    EXPECT_FALSE(reader.load(path)) << reader.name;
  }
}

TEST(LoadConfigTest, FixtureFolderLoads) {
  ConfigFolder folder;
  auto tc = LoadThermocoupleTable(folder.Info("N-Type.txt"));
  ASSERT_TRUE(tc.table) << tc.error->message;
  EXPECT_EQ(tc.table->RowCount, 63);
  auto s = LoadSensorTable(folder.Info("Sensors.txt"));
  ASSERT_TRUE(s.table);
  EXPECT_EQ(s.table->Count(), 36);
  // The index equals the count for the last record, so this also shows that the file was read to
  // its end.
  EXPECT_EQ((*s.table)[36].Label, "Label 36");
}

}  // namespace
}  // namespace taviron
