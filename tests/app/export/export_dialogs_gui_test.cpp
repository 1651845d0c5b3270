// The four export dialogs: their load defaults, "All", the range check with
// its message and reset, the save dialog outcomes and the files they write
// (the same bytes as the expected files of the core exports).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

#include <clocale>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "app/export/export_aux.h"
#include "app/export/export_ds_cal.h"
#include "app/export/export_frame_widget.h"
#include "app/export/export_hk.h"
#include "app/export/export_spectra.h"
#include "app/shell/window_host.h"
#include "cli/cli_commands.h"
#include "core/display/user_dialogs.h"
#include "core/export/export_settings.h"
#include "core/shell/session.h"
#include "core/viewers/time_navigation.h"
#include "support/export_fixture.h"

namespace taviron {
namespace {

using export_test::ExportFixture;
using export_test::ReadFileBytes;

// Stands in for the main window so that a dialog can be built and exported from alone. It has no
// windows to show or find, and a close request is only recorded, so a dialog under test stays
// alive after asking to be closed.
class FakeHost : public WindowHost {
 public:
  ViewerWindow* ShowWindow(WindowId, bool) override { return nullptr; }
  ViewerWindow* FindWindow(WindowId) const override { return nullptr; }
  void CloseWindow(WindowId id) override { closed.push_back(id); }
  void PlaceWindowTwips(ViewerWindow*, int, int) override {}
  QPoint WindowPosition(ViewerWindow*) const override { return {}; }
  void MoveWindow(ViewerWindow*, QPoint) override {}
  bool RealTimeTimerEnabled() const override { return false; }
  void SetRealTimeTimerEnabled(bool) override {}
  std::vector<WindowId> closed;
};

class ExportDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    // Each test opens the dialogs as for the first time.
    QSettings().clear();
    state_ = fx_.LoadGolden();
    ASSERT_TRUE(state_);
    // The expected files name this file in their first lines.
    context_ = std::make_unique<EgseContext>(EgseContext{*state_, dialogs_, host_});
  }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }

  // The bytes of a file written through the dialog, golden name aside.
  std::string Written() { return ReadFileBytes(fx_.Path("out.txt")); }
  // Queues the answer to one save dialog. An export that gets as far as asking for a file uses it
  // up, so a test that writes twice calls this twice. The path is the same each time, and the
  // later file replaces the earlier one.
  void AnswerSave() { dialogs_.saveFiles.push_back(fx_.Path("out.txt")); }

  ExportFixture fx_;
  std::unique_ptr<Session> state_;
  ScriptedDialogs dialogs_;
  FakeHost host_;
  std::unique_ptr<EgseContext> context_;
};

TEST_F(ExportDialogsTest, HousekeepingDialogOpensWithTheWholeListLocked) {
  Export_HK dialog(*context_);
  ExportFrameWidget* f = dialog.Frame();
  EXPECT_EQ(dialog.windowTitle(), "Export housekeeping data to excel");
  EXPECT_EQ(f->RangeFrame()->title(), "HK Packets");
  EXPECT_EQ(f->FormatFrame()->title(), "Data format");
  EXPECT_TRUE(f->DelimiterOption(0)->isChecked());
  EXPECT_EQ(f->DelimiterOption(0)->text(), "Tab");
  EXPECT_EQ(f->DelimiterOption(2)->text(), "Semicolon");
  ASSERT_EQ(f->FormatOptionCount(), 3);
  EXPECT_TRUE(f->FormatOption(0)->isChecked());
  EXPECT_EQ(f->FormatOption(2)->text(), "Calibrated Data         (with AD590 correction)");
  EXPECT_EQ(f->FromEdit()->text(), "1");
  // The golden recording holds three housekeeping packets, so the whole list is 1 to 3.
  EXPECT_EQ(f->ToEdit()->text(), "3");
  EXPECT_TRUE(f->AllBox()->isChecked());
  EXPECT_FALSE(f->FromEdit()->isEnabled());
  EXPECT_FALSE(f->ToEdit()->isEnabled());
  EXPECT_EQ(dialog.SensorBox(31)->text(), "Detector voltagre");
  // Sensor boxes are numbered from 1 to 36, like the sensors, not from 0.
  for (int s = 1; s <= 36; ++s) EXPECT_FALSE(dialog.SensorBox(s)->isChecked()) << s;
}

TEST_F(ExportDialogsTest, AllLocksAndUnlocksTheRange) {
  Export_HK dialog(*context_);
  ExportFrameWidget* f = dialog.Frame();
  f->AllBox()->click();  // cleared: unlocked, texts kept
  EXPECT_TRUE(f->FromEdit()->isEnabled());
  EXPECT_EQ(f->ToEdit()->text(), "3");
  // Narrowing the range to 2..2 first proves that ticking the box fills in the whole list again
  // and does not merely lock whatever was typed.
  f->FromEdit()->setText("2");
  f->ToEdit()->setText("2");
  f->AllBox()->click();  // ticked: 1..Count, locked
  EXPECT_EQ(f->FromEdit()->text(), "1");
  EXPECT_EQ(f->ToEdit()->text(), "3");
  EXPECT_FALSE(f->ToEdit()->isEnabled());
}

TEST_F(ExportDialogsTest, InvalidRangesShowTheirMessageAndReset) {
  Export_HK dialog(*context_);
  ExportFrameWidget* f = dialog.Frame();
  f->AllBox()->click();
  // In turn: start after end, not a whole number, below the first entry, past the three packets,
  // and empty.
  const std::pair<const char*, const char*> ranges[] = {
      {"3", "2"}, {"1.5", "2"}, {"0", "2"}, {"1", "4"}, {"", "2"}};
  for (const auto& [from, to] : ranges) {
    f->FromEdit()->setText(from);
    f->ToEdit()->setText(to);
    f->ExportButton()->click();
    ASSERT_FALSE(dialogs_.messages.empty());
    EXPECT_EQ(dialogs_.messages.back(), "Housekeeping packet ranges not valid");
    // The reset after each rejected range gives the whole list back, so every case starts from the
    // same state.
    EXPECT_EQ(f->FromEdit()->text(), "1");
    EXPECT_EQ(f->ToEdit()->text(), "3");
  }
  // Five ranges give one message each. The range is checked before a file is asked for: no path is
  // queued and nothing is written.
  EXPECT_EQ(dialogs_.messages.size(), 5u);
  EXPECT_FALSE(std::filesystem::exists(fx_.Path("out.txt")));
}

TEST_F(ExportDialogsTest, HousekeepingExportWritesTheChosenColumns) {
  // A comma locale with "Semicolon": numbers keep the decimal comma.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // The dialog is opened after the locale is switched, so it works under the decimal comma from
  // the start.
  Export_HK dialog(*context_);
  ExportFrameWidget* f = dialog.Frame();
  f->DelimiterOption(2)->click();
  f->FormatOption(2)->click();
  for (int s : {1, 2, 3, 4, 5, 22, 28}) dialog.SensorBox(s)->click();
  AnswerSave();
  f->ExportButton()->click();
  EXPECT_TRUE(dialogs_.messages.empty());  // no confirmation
  export_test::ExpectGolden("hk_ad590_semicolon_decimal_comma.txt", Written());
  // The export writes nothing into the shared sensor table.
  EXPECT_EQ((*state_).Sensors()[28].Units, "");
  EXPECT_EQ((*state_).Sensors()[22].Value, 0.0);
}

TEST_F(ExportDialogsTest, CancelledSaveDialogIsSilent) {
  Export_HK dialog(*context_);
  dialog.SensorBox(1)->click();
  // An empty optional plays the user pressing Cancel in the save dialog. The export reports
  // failure to its caller but shows no message, since cancelling is not an error.
  dialogs_.saveFiles.push_back(std::nullopt);
  EXPECT_FALSE(dialog.Export());
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(ExportDialogsTest, FileThatCannotBeCreatedShowsItsErrorAndNumber) {
  Export_HK dialog(*context_);
  dialog.SensorBox(1)->click();
  // The directory does not exist, so the file cannot be created even though the save dialog
  // returned a path. A sensor is ticked so that the question about unticked sensors does not add a
  // second message.
  const std::string path = fx_.Path("missing/out.txt");
  dialogs_.saveFiles.push_back(path);
  EXPECT_FALSE(dialog.Export());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0], "Path not found (" + path + "); Error number 76");
}

TEST_F(ExportDialogsTest, NoSensorTickedAsksBeforeAnythingIsWritten) {
  Export_HK dialog(*context_);
  const std::string path = fx_.Path("none.txt");
  // No: nothing is asked for or written.
  dialogs_.answers.push_back(MessageAnswer::No);
  // The path is queued although the answer is No: finding it still there afterwards shows that the
  // save dialog never opened. The second export then uses it without queuing another.
  dialogs_.saveFiles.push_back(path);
  EXPECT_FALSE(dialog.Export());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find("No sensor is ticked"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(dialogs_.saveFiles.size(), 1u);  // the file was never asked for
  // Yes: written as asked.
  dialogs_.answers.push_back(MessageAnswer::Yes);
  EXPECT_TRUE(dialog.Export());
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(ExportDialogsTest, ExportByLanderTimeEqualsExportByTheMatchingEntries) {
  Export_HK dialog(*context_);
  ExportFrameWidget* f = dialog.Frame();
  dialog.SensorBox(1)->click();
  const EntryList& list = state_->Store().HousekeepingList;
  // Entries count from 1, so list[list.Count()] is the last one. With fewer than three, a range
  // from entry 2 to just before the last would hold nothing.
  ASSERT_GE(list.Count(), 3);
  // From the time of entry 2 to a second before that of the last entry.
  const std::int64_t from = list[2].LanderTime;
  // The golden lander times are 5400, 5460 and 5520, so the range is 5460 to 5519 and holds entry
  // 2 alone.
  const std::int64_t to = list[list.Count()].LanderTime - 1;
  ASSERT_GE(to, from);
  f->TimeFromEdit()->setText(QString::number(from));
  f->TimeToEdit()->setText(QString::number(to));
  AnswerSave();
  ASSERT_TRUE(dialog.Export()) << (dialogs_.messages.empty() ? "" : dialogs_.messages.back());
  const std::string byTime = Written();
  const std::optional<EntrySpan> span = EntriesInTimeRange(list, from, to);
  ASSERT_TRUE(span);
  // An export by time writes the entries it found into From and To, so the user sees which packets
  // were taken.
  EXPECT_EQ(f->FromEdit()->text().toLongLong(), span->first);
  EXPECT_EQ(f->ToEdit()->text().toLongLong(), span->last);
  EXPECT_LT(span->last, list.Count());

  // With both time boxes cleared the export goes by entry numbers again. The same span must then
  // give the same bytes.
  f->TimeFromEdit()->clear();
  f->TimeToEdit()->clear();
  f->FromEdit()->setText(QString::number(span->first));
  f->ToEdit()->setText(QString::number(span->last));
  AnswerSave();
  ASSERT_TRUE(dialog.Export());
  EXPECT_EQ(Written(), byTime);

  // Times that hold no entry, or are not times: a message, nothing written.
  const size_t before = dialogs_.messages.size();
  // This can be read as a time but lies past the last entry, whereas "soon" cannot be read at all;
  // the two get different messages. The end of the range is still empty from the clearing above.
  f->TimeFromEdit()->setText("99 00:00:00");
  EXPECT_FALSE(dialog.Export());
  f->TimeFromEdit()->setText("soon");
  EXPECT_FALSE(dialog.Export());
  ASSERT_EQ(dialogs_.messages.size(), before + 2);
  EXPECT_EQ(dialogs_.messages[before], "No entry has a lander time in the range asked for");
  EXPECT_NE(dialogs_.messages[before + 1].find("is not a lander time"), std::string::npos);
}

TEST_F(ExportDialogsTest, EachDialogOpensWithTheChoicesItWasLastLeftWith) {
  {
    Export_HK d(*context_);
    d.Frame()->DelimiterOption(2)->click();
    d.Frame()->FormatOption(1)->click();
    d.Frame()->AllBox()->click();
    d.Frame()->TimeFromEdit()->setText("5460");
    d.SensorBox(22)->click();
    d.SensorBox(1)->click();
  }
  {
    Export_HK d(*context_);
    ExportFrameWidget* f = d.Frame();
    EXPECT_TRUE(f->DelimiterOption(2)->isChecked());
    EXPECT_TRUE(f->FormatOption(1)->isChecked());
    EXPECT_FALSE(f->AllBox()->isChecked());
    EXPECT_TRUE(f->FromEdit()->isEnabled());
    EXPECT_EQ(f->TimeFromEdit()->text(), "5460");
    EXPECT_EQ(f->TimeToEdit()->text(), "");
    EXPECT_EQ(d.TickedSensors(), (std::vector<int>{1, 22}));
    // The remembered lander time still chooses the entries.
    AnswerSave();
    ASSERT_TRUE(d.Export());
    EXPECT_EQ(f->FromEdit()->text(), "2");
    EXPECT_EQ(f->ToEdit()->text(), "3");
  }
  {
    Export_Aux a(*context_);
    a.Frame()->FormatOption(3)->click();
    a.TemperatureBox()->setText("21.5");
    a.Frame()->LayoutOption(1)->click();
  }
  {
    Export_Aux a(*context_);
    EXPECT_TRUE(a.Frame()->FormatOption(3)->isChecked());
    EXPECT_EQ(a.TemperatureBox()->text(), "21.5");
    EXPECT_TRUE(a.TemperatureBox()->isEnabled());
    EXPECT_EQ(a.Frame()->Layout(), ExportLayout::Analysis);
    EXPECT_TRUE(a.Frame()->AllBox()->isChecked());
  }
  {
    Export_Spectra sp(*context_);
    sp.Frame()->AllBox()->click();
    sp.Frame()->FormatOption(1)->click();
  }
  {
    Export_Spectra sp(*context_);
    EXPECT_TRUE(sp.Frame()->AllBox()->isChecked());
    EXPECT_FALSE(sp.Frame()->ToEdit()->isEnabled());
    EXPECT_TRUE(sp.Frame()->FormatOption(1)->isChecked());
    // Each dialog keeps its own: the docking-station dialog opens as at first.
    Export_DS_Cal ds(*context_);
    EXPECT_TRUE(ds.Frame()->DelimiterOption(0)->isChecked());
    EXPECT_TRUE(ds.Frame()->FormatOption(0)->isChecked());
    EXPECT_FALSE(ds.Frame()->AllBox()->isChecked());
  }
}

TEST_F(ExportDialogsTest, AllSensorsTicksEverySensorTheTableDefines) {
  ExportFixture fx(30);  // sensors 31..36 are not defined
  const std::unique_ptr<Session> state = fx.LoadGolden();
  ASSERT_TRUE(state);
  EgseContext context{*state, dialogs_, host_};
  Export_HK d(context);
  EXPECT_FALSE(d.AllSensorsBox()->isChecked());
  d.AllSensorsBox()->click();
  std::vector<int> defined;
  for (int s = 1; s <= 30; ++s) defined.push_back(s);
  EXPECT_EQ(d.TickedSensors(), defined);
  // One sensor cleared: "All sensors" is cleared too, the others stay.
  d.SensorBox(7)->click();
  EXPECT_FALSE(d.AllSensorsBox()->isChecked());
  EXPECT_EQ(d.TickedSensors().size(), 29u);
  d.SensorBox(7)->click();
  EXPECT_TRUE(d.AllSensorsBox()->isChecked());
  d.AllSensorsBox()->click();
  EXPECT_TRUE(d.TickedSensors().empty());
}

TEST_F(ExportDialogsTest, SensorSetsAreSavedChosenAndDeleted) {
  const std::string path = fx_.Path("EGSE_info/Sensor Sets.txt");
  {
    Export_HK d(*context_);
    EXPECT_EQ(d.SensorSetBox()->count(), 0);
    // A name and the ticked sensors make a set, written to the working folder.
    d.SensorBox(22)->click();
    d.SensorBox(23)->click();
    d.SensorSetBox()->setEditText("  Pressures ");
    d.SaveSetButton()->click();
    EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.messages.back();
    EXPECT_NE(ReadFileBytes(path).find("\"Pressures\",22-23\r\n"), std::string::npos);
    // Refused: no name, no sensor ticked.
    d.SensorSetBox()->setEditText("");
    EXPECT_FALSE(d.SaveSensorSet());
    d.SensorBox(22)->click();
    d.SensorBox(23)->click();
    d.SensorSetBox()->setEditText("Nothing");
    EXPECT_FALSE(d.SaveSensorSet());
    ASSERT_EQ(dialogs_.messages.size(), 2u);
    EXPECT_EQ(dialogs_.messages[0], "A sensor set needs a name");
    EXPECT_EQ(dialogs_.messages[1], "Tick the sensors of the set first");
  }
  dialogs_.messages.clear();
  {
    // Another opening offers the set; choosing it ticks its sensors only.
    Export_HK d(*context_);
    ASSERT_EQ(d.SensorSetBox()->count(), 1);
    d.SensorBox(1)->click();
    d.SensorSetBox()->textActivated("Pressures");
    EXPECT_EQ(d.TickedSensors(), (std::vector<int>{22, 23}));
    // Saved again with other sensors: asked before it is replaced.
    d.SensorBox(24)->click();
    d.SensorSetBox()->setEditText("Pressures");
    dialogs_.answers.push_back(MessageAnswer::Yes);
    EXPECT_TRUE(d.SaveSensorSet());
    EXPECT_NE(ReadFileBytes(path).find("\"Pressures\",22-24\r\n"), std::string::npos);
    // Deleted after a Yes.
    dialogs_.answers.push_back(MessageAnswer::No);
    EXPECT_FALSE(d.DeleteSensorSet());
    EXPECT_TRUE(d.Sets().Find("Pressures"));
    dialogs_.answers.push_back(MessageAnswer::Yes);
    EXPECT_TRUE(d.DeleteSensorSet());
    EXPECT_EQ(d.SensorSetBox()->count(), 0);
    EXPECT_EQ(ReadFileBytes(path).find("Pressures"), std::string::npos);
  }
}

TEST_F(ExportDialogsTest, SensorSetsFileWithALineItCannotReadIsNotWrittenOver) {
  const std::string path = fx_.Path("EGSE_info/Sensor Sets.txt");
  const std::string text = "\"Good\",1-3\r\nhand-written line\r\n";
  export_test::WriteFileBytes(path, text);
  Export_HK d(*context_);
  ASSERT_EQ(d.SensorSetBox()->count(), 1);  // the sound set is offered
  d.SensorBox(5)->click();
  d.SensorSetBox()->setEditText("New");
  EXPECT_FALSE(d.SaveSensorSet());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find("Sensor Sets.txt: line 2"), std::string::npos)
      << dialogs_.messages[0];
  EXPECT_EQ(ReadFileBytes(path), text);
}

TEST_F(ExportDialogsTest, SecondExportReplacesTheFirst) {
  Export_HK dialog(*context_);
  dialog.SensorBox(1)->click();
  AnswerSave();
  ASSERT_TRUE(dialog.Export());
  const std::string first = Written();
  // The second click unticks the sensor, so only the number and time columns remain. The new file
  // is shorter than the first, and the exact comparison below would show any old bytes left behind
  // it.
  dialog.SensorBox(1)->click();
  AnswerSave();
  ASSERT_TRUE(dialog.Export());
  EXPECT_NE(Written(), first);
  EXPECT_EQ(Written(),
            "Housekeeping - Raw data\r\nHK number\tLander time\t\r\n     \tseconds\t\r\n\r\n"
            "1\t5400\t\r\n2\t5460\t\r\n3\t5520\t\r\n");
}

TEST_F(ExportDialogsTest, CancelClosesTheDialog) {
  Export_HK dialog(*context_);
  // The dialog does not close itself: it asks the host, passing its own window id.
  dialog.Frame()->CancelButton()->click();
  ASSERT_EQ(host_.closed.size(), 1u);
  EXPECT_EQ(host_.closed[0], Export_HK::kId);
}

TEST_F(ExportDialogsTest, AuxiliaryTemperatureBoxFollowsTheFormat) {
  Export_Aux dialog(*context_);
  ExportFrameWidget* f = dialog.Frame();
  EXPECT_EQ(dialog.windowTitle(), "Export Auxiliary data to excel");
  EXPECT_EQ(f->RangeFrame()->title(), "Aux Packets");
  EXPECT_EQ(f->FormatFrame()->title(), "Data Format");
  // The auxiliary list has six packets, which is also why 7 is the first number out of range in
  // the range test below.
  EXPECT_EQ(f->ToEdit()->text(), "6");
  EXPECT_TRUE(f->AllBox()->isChecked());
  EXPECT_EQ(dialog.TemperatureBox()->text(), "0.0");
  EXPECT_FALSE(dialog.TemperatureBox()->isEnabled());
  // Of the formats tried here only option 3 uses the temperature, so its box is enabled there and
  // disabled again when another format is chosen.
  f->FormatOption(3)->click();
  EXPECT_TRUE(dialog.TemperatureBox()->isEnabled());
  f->FormatOption(1)->click();
  EXPECT_FALSE(dialog.TemperatureBox()->isEnabled());
  // Back to the format with the temperature before one is typed in; the expected file was made
  // with 25.
  f->FormatOption(3)->click();
  dialog.TemperatureBox()->setText("25");
  AnswerSave();
  ASSERT_TRUE(dialog.Export());
  export_test::ExpectGolden("aux_ad590_25_tab.txt", Written());
}

TEST_F(ExportDialogsTest, AuxiliaryRangeMessage) {
  Export_Aux dialog(*context_);
  // "All" starts ticked in this dialog, so the click clears it and unlocks the range, as a user
  // would have to before typing.
  dialog.Frame()->AllBox()->click();
  dialog.Frame()->ToEdit()->setText("7");
  EXPECT_FALSE(dialog.Export());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0], "Science packet ranges not valid");
}

TEST_F(ExportDialogsTest, DockingStationDialogOpensOnItsList) {
  Export_DS_Cal dialog(*context_);
  ExportFrameWidget* f = dialog.Frame();
  EXPECT_EQ(dialog.windowTitle(), "Export docking station calibration data to excel");
  EXPECT_EQ(f->RangeFrame()->title(), "DS Calibration");
  EXPECT_EQ(dialog.DsCalList().size(), 3u);
  EXPECT_EQ(f->FromEdit()->text(), "1");
  EXPECT_EQ(f->ToEdit()->text(), "3");
  // Unlike the housekeeping and auxiliary dialogs, this one opens with "All" clear, though its
  // range already covers the whole list.
  EXPECT_FALSE(f->AllBox()->isChecked());
  EXPECT_TRUE(f->ExportButton()->isEnabled());
  f->FormatOption(2)->click();
  AnswerSave();
  ASSERT_TRUE(dialog.Export());
  // The file names the loaded file; the rest is the expected file's.
  std::string written = Written();
  // The first line carries the path of the loaded recording, which need not match the one in the
  // expected file, so it is checked on its own.
  const std::string first =
      "Docking station calibration data acquired from " + state_->DataFileName() + "\r\n";
  ASSERT_EQ(written.compare(0, first.size(), first), 0);
  const std::string expected = export_test::ReadGolden("dscal_distance_tab.txt");
  // The prefix already ends with its line break, so the rest starts on the second line. In the
  // expected file the break is searched for, and the 2 skips its two characters.
  EXPECT_EQ(written.substr(first.size()), expected.substr(expected.find("\r\n") + 2));

  f->FromEdit()->setText("2");
  f->ToEdit()->setText("1");
  EXPECT_FALSE(dialog.Export());
  EXPECT_EQ(dialogs_.messages.back(), "DS calibration ranges not valid");
  EXPECT_EQ(f->FromEdit()->text(), "1");
}

TEST_F(ExportDialogsTest, DockingStationDialogWithoutDataCannotExport) {
  // A recording with one housekeeping packet and one event, and so no calibration data. It needs
  // its own session and context, as the fixture's session has three calibration entries.
  sim::LanderFile file(282);
  file.Add(sim::Housekeeping(2).Time(10));
  file.Add(sim::Event(0x0100, 55113, 64));
  ASSERT_TRUE(file.Write(fx_.Path("plain.dat")));
  std::unique_ptr<Session> state = fx_.Load(fx_.Path("plain.dat"), FileFormat::CSS);
  ASSERT_TRUE(state);
  EgseContext context{*state, dialogs_, host_};
  Export_DS_Cal dialog(context);
  // An empty list shows 0 to 0 rather than 1 to 0, and the button is disabled so that there is no
  // export to start.
  EXPECT_EQ(dialog.Frame()->FromEdit()->text(), "0");
  EXPECT_EQ(dialog.Frame()->ToEdit()->text(), "0");
  EXPECT_FALSE(dialog.Frame()->ExportButton()->isEnabled());
}

TEST_F(ExportDialogsTest, SpectraDialogExportsStepRows) {
  Export_Spectra dialog(*context_);
  ExportFrameWidget* f = dialog.Frame();
  EXPECT_EQ(dialog.windowTitle(), "Export spectra to excel");
  EXPECT_EQ(f->RangeFrame()->title(), "Spectra");
  EXPECT_EQ(f->FormatOption(0)->text(), "Raw Data ");
  EXPECT_EQ(f->FormatOption(1)->text(), "Data proceesed for excel graphs");
  EXPECT_EQ(f->FromEdit()->text(), "1");
  EXPECT_EQ(f->ToEdit()->text(), "3");
  EXPECT_FALSE(f->AllBox()->isChecked());
  f->FormatOption(1)->click();
  AnswerSave();
  ASSERT_TRUE(dialog.Export());
  const std::string written = Written();
  const std::string expected = export_test::ReadGolden("spectra_graphs_tab.txt");
  // Both strings are cut at the first line break and keep it, so everything after the line with
  // the path is compared. That line is checked separately below.
  EXPECT_EQ(written.substr(written.find("\r\n")), expected.substr(expected.find("\r\n")));
  EXPECT_EQ(written.substr(0, written.find("\r\n")),
            "Spectra acquired from " + state_->DataFileName());
}

// The sheet is written, and the dialog says what a spreadsheet leaves out,
// as it does for rows past a spreadsheet's last.
TEST_F(ExportDialogsTest, SpectraSheetPastTheSpreadsheetColumnsIsWarned) {
  const std::string recording = fx_.Path("many.dat");
  // Passing the limit of 16384 itself is enough: the sheet then comes to 16385 columns, one more
  // than a spreadsheet shows.
  ASSERT_TRUE(export_test::ManySpectraRecording(kSpreadsheetColumnLimit).Write(recording));
  std::unique_ptr<Session> many = fx_.Load(recording, FileFormat::CSS);
  ASSERT_TRUE(many);
  EgseContext context{*many, dialogs_, host_};
  Export_Spectra dialog(context);
  // This dialog opens with "All" clear, so the click ticks it and takes in the whole list.
  dialog.Frame()->AllBox()->click();
  AnswerSave();
  // Too many columns are a warning and not a failure: the export still returns true, and the
  // message comes in addition to the file.
  ASSERT_TRUE(dialog.Export());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0],
            "The file has 16385 columns; spreadsheets show only the first 16384 of them.");
}

TEST_F(ExportDialogsTest, AnalysisTableIsCommaSeparatedWithFullStops) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Export_HK dialog(*context_);
  ExportFrameWidget* f = dialog.Frame();
  EXPECT_EQ(f->LayoutOption(0)->text(), "Sheet");
  EXPECT_EQ(f->LayoutOption(1)->text(), "Analysis table");
  EXPECT_TRUE(f->LayoutOption(0)->isChecked());
  // Semicolon is chosen first on purpose. The analysis table has to ignore both it and the German
  // decimal comma, and it disables the delimiter choice for as long as that layout is selected.
  f->DelimiterOption(2)->click();
  f->LayoutOption(1)->click();
  EXPECT_FALSE(f->DelimiterFrame()->isEnabled());
  f->FormatOption(2)->click();
  for (int s : {28, 1, 22, 29}) dialog.SensorBox(s)->click();
  AnswerSave();
  ASSERT_TRUE(dialog.Export());
  export_test::ExpectGolden("analysis_hk_ad590.csv", Written());
  f->LayoutOption(0)->click();
  EXPECT_TRUE(f->DelimiterFrame()->isEnabled());
}

TEST_F(ExportDialogsTest, DecimalNoticeShowsWhileTheCommaSeparatesColumns) {
  struct Case {
    QLocale locale;
    int delimiter;  // option index
    int layout;
    bool shown;
  };
  const QLocale german(QLocale::German, QLocale::Germany);
  // The notice belongs to one combination: a locale with a decimal comma, comma as the delimiter,
  // and the sheet layout. Each other row changes one of these three: tab or semicolon does not
  // clash, the analysis table has a fixed form, and the C locale has no decimal comma.
  const Case cases[] = {
      {german, 0, 0, false}, {german, 1, 0, true},        {german, 2, 0, false},
      {german, 1, 1, false}, {QLocale::c(), 1, 0, false},
  };
  for (const Case& c : cases) {
    QLocale::setDefault(c.locale);
    // A new dialog for each case, opened after its locale is set, so no choice carries over from
    // the case before.
    Export_Aux dialog(*context_);
    ExportFrameWidget* f = dialog.Frame();
    f->DelimiterOption(c.delimiter)->click();
    // The layout comes after the delimiter because the analysis table disables the delimiter
    // options, and a click on a disabled button does nothing.
    f->LayoutOption(c.layout)->click();
    // The dialog itself is never shown, so isVisible() would be false in every case; isHidden()
    // tells whether the notice itself was hidden.
    EXPECT_EQ(!f->DecimalNotice()->isHidden(), c.shown)
        << c.delimiter << " " << c.layout << " " << c.locale.name().toStdString();
  }
  EXPECT_EQ(std::string(kDecimalSeparatorNotice),
            "Numbers are written with a full stop, as the comma separates the columns; "
            "Semicolon keeps the decimal comma.");
}

TEST_F(ExportDialogsTest, ExportOntoTheRecordingIsRefused) {
  const std::string recording = state_->DataFileName();
  const std::string before = ReadFileBytes(recording);
  std::filesystem::create_symlink(recording, fx_.Path("link.dat"));
  // The recording is tried by its own path and through a link. Comparing the two path texts would
  // miss the link, and writing through it would destroy the recording just the same.
  for (const std::string& target : {recording, fx_.Path("link.dat")}) {
    Export_HK dialog(*context_);
    dialogs_.saveFiles.push_back(target);
    EXPECT_FALSE(dialog.Export());
    ASSERT_FALSE(dialogs_.messages.empty());
    // No sensor is ticked here, and that question is recorded as a message too, so only the last
    // message is looked at.
    EXPECT_EQ(dialogs_.messages.back(),
              "Permission denied (" + target + " is the telemetry file " + recording +
                  "; an export never writes over a telemetry file); Error number 70");
  }
  EXPECT_EQ(ReadFileBytes(recording), before);
}

TEST_F(ExportDialogsTest, EmptyListNamesWhatTheFileLacks) {
  // The golden recording read the other way round holds no housekeeping.
  std::unique_ptr<Session> state = fx_.Load(state_->DataFileName(), FileFormat::CSS, true);
  ASSERT_TRUE(state);
  EgseContext context{*state, dialogs_, host_};
  Export_HK dialog(context);
  // The missing packets are reported before anything else: there is one message only, so neither
  // the question about unticked sensors nor a range message appears, and no file name is asked
  // for.
  EXPECT_FALSE(dialog.Export());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0],
            "The file holds no housekeeping packets: is Byte Reverse right for this file?");
}

TEST_F(ExportDialogsTest, CliWritesTheDialogsBytesInADecimalCommaLocale) {
  // The C library's locale and the default QLocale are separate settings. Both are made German, so
  // that the command line and the dialog each run where numbers would by default take a comma.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    std::setlocale(LC_ALL, "C");
    GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/install-deps)";
  }
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  struct Case {
    std::string kind;
    int delimiter;
    int format;
    std::vector<std::string> options;  // of the CLI, besides the delimiter and data
  };
  const Case cases[] = {
      {"hk", 1, 2, {"--sensors", "1,22,28"}},
      {"aux", 2, 3, {"--ad590", "25,5"}},
      {"dscal", 0, 1, {}},
      {"dscal", 1, 2, {}},
  };
  const char* delimiterNames[] = {"tab", "comma", "semicolon"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + delimiterNames[c.delimiter]);
    // Owns the dialog of this round through its base class; f points into that dialog, so the
    // window has to live until the export is done. Each round builds a new one, and no ticked box
    // is carried over.
    std::unique_ptr<ViewerWindow> window;
    ExportFrameWidget* f = nullptr;
    if (c.kind == "hk") {
      auto* d = new Export_HK(*context_);
      for (int s : {1, 22, 28}) d->SensorBox(s)->click();
      f = d->Frame();
      window.reset(d);
    } else if (c.kind == "aux") {
      auto* d = new Export_Aux(*context_);
      f = d->Frame();
      // The format is chosen first because it enables the temperature box. Choosing it again below
      // changes nothing, as a radio button that is checked stays checked.
      f->FormatOption(c.format)->click();
      d->TemperatureBox()->setText("25,5");
      window.reset(d);
    } else {
      auto* d = new Export_DS_Cal(*context_);
      f = d->Frame();
      window.reset(d);
    }
    f->DelimiterOption(c.delimiter)->click();
    f->FormatOption(c.format)->click();
    AnswerSave();
    f->ExportButton()->click();
    // A message here would mean that the dialog refused or warned, and Written() could then return
    // the file of the round before.
    ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0];
    const std::string fromDialog = Written();

    // The same choices as a command line. The dialog counts its formats from 0 and --data counts
    // from 1, so option 2 becomes "3".
    CliArgs args = {c.kind,        "--format",
                    "CSS",         "--no-byte-reverse",
                    "--delimiter", delimiterNames[c.delimiter],
                    "--data",      std::to_string(c.format + 1),
                    "--base-dir",  fx_.Base()};
    // The options of the kind go after the common ones; the recording and the output file come
    // last, in that order.
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(state_->DataFileName());
    args.push_back(fx_.Path("cli.txt"));
    std::ostringstream out, err;
    ASSERT_EQ(RunExportCommand(args, out, err), 0) << err.str();
    EXPECT_EQ(ReadFileBytes(fx_.Path("cli.txt")), fromDialog);
    // Equal files alone would not show which decimal sign was used. With comma as the delimiter
    // the file must contain a full stop, otherwise a comma.
    EXPECT_NE(fromDialog.find(c.delimiter == 1 ? "." : ","), std::string::npos);
  }
  // TearDown restores only the default QLocale, so the C library's locale is put back here for the
  // tests that follow.
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace taviron
