// The pressure calibration dialog's logic: box texts, Modify, Reset, Accept
// and Cancel with scripted answers, against a configuration folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/calibration/pressure_calibration_editor.h"
#include "support/config_fixture.h"
#include "support/hostile_inputs.h"

namespace taviron {
namespace {

using calib_test::ConfigFolder;

// Plays the calibration dialog without a window: ScriptedDialogs supplies the answers and records
// the messages, while ConfigFolder holds the saved and the default file. Typed texts wait in the
// editor's rows until Accept is confirmed and the file is written. Reset instead puts the defaults
// into the caller's table at once, so Cancel, Discard and a No to Accept have to load the saved
// file again. The tests therefore compare the table in memory, the file on disk and the messages
// in their order.
TEST(CalibrationBoxTextTest, SpacesRightAlignTheNumber) {
  // Each integer digit short of four costs two spaces and a minus sign takes one back: 12.5 gets 4
  // spaces, -12.5 gets 3. The digits are counted before rounding, so 9.99999 is padded as a
  // one-digit number although it prints as 10.0000.
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {0.5, "      0.5000"},       {12.5, "    12.5000"},     {150, "  150.0000"},
      {-12.5, "   -12.5000"},      {1, "      1.0000"},       {0, "      0.0000"},
      {-0.5, "     -0.5000"},      {10, "    10.0000"},       {9.99999, "      10.0000"},
      {9999.99, "9999.9900"},      {10000, "10000.0000"},     {-1000, "-1000.0000"},
      {-123456.5, "-123456.5000"}, {0.00004, "      0.0000"},
  };
  for (const auto& c : cases) EXPECT_EQ(CalibrationBoxText(c.x), c.text) << c.x;
}

// Each test gets its own folder, tables and scripted dialogs. table_ plays the program's live
// calibration, which the editor changes only through the callback it is given.
class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = ParseSensorTable("Sensors.txt", calib_test::SensorsText());
    ASSERT_TRUE(s.table);
    sensors_ = *s.table;
    LoadSaved();
  }
  // Brings table_ to the state of the file, so that a test starts with memory and disk in
  // agreement.
  void LoadSaved() {
    auto p = LoadPressureCalibration(folder_.Info("Pressure Sensors.txt"));
    ASSERT_TRUE(p.table);
    table_ = *p.table;
  }
  // The callback captures the fixture and replaces table_ as a whole, so the editor must not be
  // used after the fixture is gone.
  PressureCalibrationEditor Editor() {
    return PressureCalibrationEditor(
        table_, [this](PressureCalibrationTable t) { table_ = std::move(t); }, sensors_,
        folder_.Info("Pressure Sensors.txt"), folder_.Info("Default_Pressure Sensors.txt"),
        dialogs_);
  }
  // Reads the disk afresh on each call, so it shows what was really written. An unreadable file
  // gives an empty table, which makes a comparison fail instead of dereferencing an empty
  // optional.
  PressureCalibrationTable Saved() {
    auto p = LoadPressureCalibration(folder_.Info("Pressure Sensors.txt"));
    return p.table ? *p.table : PressureCalibrationTable{};
  }
  PressureCalibrationTable Defaults() {
    auto p = LoadPressureCalibration(folder_.Info("Default_Pressure Sensors.txt"));
    return p.table ? *p.table : PressureCalibrationTable{};
  }

  ConfigFolder folder_;
  SensorTable sensors_;
  PressureCalibrationTable table_;
  ScriptedDialogs dialogs_;
};

// Rows() counts from 0 but the table from 1: Rows()[0] shows table_[1], which is gauge 22.
TEST_F(EditorTest, OpensReadOnlyWithLabelsAndNumberTexts) {
  auto e = Editor();
  EXPECT_FALSE(e.CalibrationModified());
  EXPECT_FALSE(e.Editable());
  ASSERT_EQ(e.Rows().size(), 5u);
  EXPECT_EQ(e.Rows()[0].label, "Label 22");
  EXPECT_EQ(e.Rows()[0].atmosphere, "    50.0000");
  EXPECT_EQ(e.Rows()[0].vacuum, "      2.0000");
  EXPECT_EQ(e.Rows()[2].vacuum, "     -1.2500");
  EXPECT_EQ(e.Rows()[4].label, "Label 26");
  EXPECT_TRUE(dialogs_.messages.empty());
}

// The label follows the row's SensorNumber field, not its position. Row 2 now asks for sensor 99,
// and row 3 for 24, which the shortened sensor table no longer holds.
TEST_F(EditorTest, GaugeMissingFromTheSensorTableIsNamedByNumber) {
  table_[2].SensorNumber = 99;
  sensors_.Records.resize(23);  // sensors 1..22
  auto e = Editor();
  EXPECT_EQ(e.Rows()[0].label, "Label 22");
  EXPECT_EQ(e.Rows()[1].label, "Sensor 99");
  EXPECT_EQ(e.Rows()[2].label, "Sensor 24");
}

TEST_F(EditorTest, AcceptWithoutModifyClosesWithoutAskingOrSaving) {
  const std::string before = folder_.ReadInfo("Pressure Sensors.txt");
  auto e = Editor();
  EXPECT_TRUE(e.Accept());
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_EQ(folder_.ReadInfo("Pressure Sensors.txt"), before);
}

TEST_F(EditorTest, ModifyTypedValuesAreSavedAndNonNumbersIgnored) {
  auto e = Editor();
  // Answers are used in the order of the questions: first the warning of Modify, then the question
  // of Accept.
  dialogs_.answers = {MessageAnswer::Ok, MessageAnswer::Yes};
  e.Modify();
  EXPECT_TRUE(e.Editable());
  EXPECT_TRUE(e.CalibrationModified());
  // The setters take the table's row number, counted from 1, unlike the index into Rows().
  e.SetAtmosphereText(1, "  48.25");
  e.SetVacuumText(1, "x");  // a letter: row 1 keeps its vacuum value
  e.SetVacuumText(2, "-3");
  // An empty box is no number either, so row 5 keeps its 100.
  e.SetAtmosphereText(5, "");
  EXPECT_TRUE(e.Accept());
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0], kModifyWarning);
  EXPECT_EQ(dialogs_.messages[1], kAcceptQuestion);
  EXPECT_EQ(table_[1].AtmosphereMillivolts, 48.25);
  EXPECT_EQ(table_[1].VacuumMillivolts, 2);
  EXPECT_EQ(table_[2].VacuumMillivolts, -3);
  EXPECT_EQ(table_[5].AtmosphereMillivolts, 100);
  EXPECT_TRUE(Saved() == table_);
  EXPECT_FALSE(std::filesystem::exists(folder_.Info("Pressure Sensors.txt.tmp")));
}

// A box shows four decimals, so reading 0.3333 back would change the stored third. Only boxes that
// were typed into may be parsed, and the file must hold enough digits to return the exact double.
TEST_F(EditorTest, UntouchedBoxesKeepTheirExactValues) {
  table_[4].AtmosphereMillivolts = 1.0 / 3.0;  // shown as 0.3333
  auto e = Editor();
  dialogs_.answers = {MessageAnswer::Ok, MessageAnswer::Yes};
  e.Modify();
  e.SetVacuumText(1, "1.5");
  EXPECT_TRUE(e.Accept());
  EXPECT_EQ(Saved()[4].AtmosphereMillivolts, 1.0 / 3.0);
  EXPECT_EQ(Saved()[1].VacuumMillivolts, 1.5);
}

// Refusing the warning is more than doing nothing: the saved file is loaded again, which drops the
// 999 and refreshes the rows.
TEST_F(EditorTest, ModifyCancelledReloadsTheSavedTable) {
  auto e = Editor();
  table_[1].AtmosphereMillivolts = 999;  // an unsaved change in memory
  dialogs_.answers = {MessageAnswer::Cancel};
  e.Modify();
  EXPECT_FALSE(e.Editable());
  EXPECT_FALSE(e.CalibrationModified());
  EXPECT_TRUE(table_ == Saved());
  EXPECT_EQ(e.Rows()[0].atmosphere, "    50.0000");
}

// A refused Reset leaves everything as it was. A confirmed one fills the table and the boxes
// before any Accept and marks the calibration as modified, but the boxes stay read-only, since
// only Modify unlocks them.
TEST_F(EditorTest, ResetShowsTheDefaultsAndCancelRestoresTheSavedFile) {
  auto e = Editor();
  dialogs_.answers = {MessageAnswer::Cancel};
  e.Reset();  // answered Cancel: nothing happens
  EXPECT_FALSE(e.CalibrationModified());
  EXPECT_TRUE(table_ == Saved());

  dialogs_.answers = {MessageAnswer::Ok};
  e.Reset();
  EXPECT_TRUE(e.CalibrationModified());
  EXPECT_FALSE(e.Editable());
  EXPECT_TRUE(table_ == Defaults());
  EXPECT_EQ(e.Rows()[0].atmosphere, "    51.0000");
  EXPECT_EQ(e.Rows()[0].vacuum, "      1.0000");
  e.Cancel();
  EXPECT_TRUE(table_ == Saved());
  EXPECT_EQ(table_[1].AtmosphereMillivolts, 50);
}

TEST_F(EditorTest, ResetThenAcceptYesSavesTheDefaults) {
  auto e = Editor();
  dialogs_.answers = {MessageAnswer::Ok, MessageAnswer::Yes};
  e.Reset();
  EXPECT_TRUE(e.Accept());
  EXPECT_TRUE(Saved() == Defaults());
  EXPECT_TRUE(table_ == Defaults());
}

// The return value tells whether the dialog may close, not whether anything was saved. The table
// must be reloaded here because Reset had already replaced it with the defaults.
TEST_F(EditorTest, AcceptAnsweredNoWritesNothingAndRestoresTheSavedTable) {
  const std::string before = folder_.ReadInfo("Pressure Sensors.txt");
  auto e = Editor();
  dialogs_.answers = {MessageAnswer::Ok, MessageAnswer::No};
  e.Reset();
  EXPECT_TRUE(e.Accept());  // the dialog closes
  EXPECT_EQ(folder_.ReadInfo("Pressure Sensors.txt"), before);
  EXPECT_TRUE(table_ == Saved());
  EXPECT_EQ(dialogs_.messages.back(), kAcceptQuestion);
}

// The defaults have three rows where the table had five, so the row count must follow the new
// table. The three answers serve Modify, Reset and Accept in turn.
TEST_F(EditorTest, DefaultsOfAnotherSizeResizeTableAndRows) {
  folder_.WriteInfo("Default_Pressure Sensors.txt", "3\n22, 1, 0\n23, 2, 0\n24, 3, 0\n");
  auto e = Editor();
  dialogs_.answers = {MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Yes};
  e.Modify();
  e.Reset();
  // Reset leaves the editing state alone.
  EXPECT_TRUE(e.Editable());  // Modify was confirmed before
  EXPECT_EQ(table_.Count(), 3);
  ASSERT_EQ(e.Rows().size(), 3u);
  e.SetAtmosphereText(3, "4");
  e.SetAtmosphereText(4, "5");  // no such row: ignored
  EXPECT_TRUE(e.Accept());
  EXPECT_EQ(Saved().Count(), 3);
  EXPECT_EQ(Saved()[3].AtmosphereMillivolts, 4);
}

// The new values may reach the table only after the file is written. Since the write fails, table
// and file both keep their old values and still agree.
TEST_F(EditorTest, FailedSaveKeepsFileAndTableAndStaysOpen) {
  const std::string before = folder_.ReadInfo("Pressure Sensors.txt");
  const PressureCalibrationTable original = table_;
  auto e = Editor();
  dialogs_.answers = {MessageAnswer::Ok, MessageAnswer::Yes};
  e.Modify();
  e.SetAtmosphereText(1, "70");
  {
    hostile::ScopedFileSizeLimit full(8);  // the disk fills up while the file is written
    // False keeps the dialog open. The limit ends with this block, before the checks below.
    EXPECT_FALSE(e.Accept());
  }
  // The warning, the question and then the report of the failure, which names the file.
  ASSERT_EQ(dialogs_.messages.size(), 3u);
  EXPECT_NE(dialogs_.messages[2].find("Pressure Sensors.txt"), std::string::npos);
  EXPECT_EQ(folder_.ReadInfo("Pressure Sensors.txt"), before);
  EXPECT_TRUE(table_ == original);
  EXPECT_TRUE(e.CalibrationModified());
  EXPECT_EQ(e.Rows()[0].atmosphere, "70");  // the typed text stays for another try
}

TEST_F(EditorTest, UnreadableFilesAreReportedAndTheTableKept) {
  std::filesystem::remove(folder_.Info("Default_Pressure Sensors.txt"));
  // The text announces two records but ends after two fields of the first, so its vacuum value is
  // missing. SetUp loaded table_ before this, so the table in memory is still complete.
  folder_.WriteInfo("Pressure Sensors.txt", "2\n22, 50\n");
  auto e = Editor();
  dialogs_.answers = {MessageAnswer::Ok};
  e.Reset();
  EXPECT_FALSE(e.CalibrationModified());
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_NE(dialogs_.messages[1].find("Default_Pressure Sensors.txt: cannot open"),
            std::string::npos);
  const PressureCalibrationTable before = table_;
  // Cancel asks nothing; the one new message is the report of the failed reload, with the record
  // and field where reading stopped.
  e.Cancel();
  ASSERT_EQ(dialogs_.messages.size(), 3u);
  EXPECT_NE(dialogs_.messages[2].find("Pressure Sensors.txt: record 1, field VacuumMillivolts"),
            std::string::npos)
      << dialogs_.messages[2];
  EXPECT_TRUE(table_ == before);
}

TEST_F(EditorTest, ClosingFromTheFrameDropsUnsavedDefaultsSilently) {
  auto e = Editor();
  dialogs_.answers = {MessageAnswer::Ok};
  e.Reset();
  e.Discard();
  EXPECT_TRUE(table_ == Saved());
  // The single message is the question of Reset: Discard restores the table without one.
  EXPECT_EQ(dialogs_.messages.size(), 1u);
}

}  // namespace
}  // namespace taviron
