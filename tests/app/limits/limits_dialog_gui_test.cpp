// Calibration > Limits...: one row per sensor with its label; Save checks
// the rows, writes Limits.txt atomically and gives the session the table
// (published as a change every window hears of); a faulty row or a file
// that cannot be written changes nothing.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/limits/limits_dialog.h"
#include "app/shell/window_registry.h"
#include "core/shell/session.h"
#include "support/sample_workstation.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

constexpr int kYellowHigh = 3;  // table columns: sensor, label, yellow low, yellow high, ...
// Column 6, used as a bare number below, holds the persistence.
constexpr int kRedHigh = 5;

class LimitsDialogTest : public test::SampleWorkstation {
 protected:
  // The sample is loaded before the dialog opens, and the dialog is opened through its menu row.
  // Tests that look at transitions need the loaded data.
  void SetUp() override {
    SampleWorkstation::SetUp();
    LoadSample();
    mdi_->ShowFromMenu(*FindWindowRow(Limits_Dialog::kId));
    dialog_ = static_cast<Limits_Dialog*>(mdi_->FindWindow(Limits_Dialog::kId));
    ASSERT_NE(dialog_, nullptr);
  }

  fs::path LimitsFile() const { return dir_ / "EGSE_info" / "Limits.txt"; }
  // Read in binary so that the comparison before and after a refused save is byte for byte.
  std::string FileText() const {
    std::ifstream in(LimitsFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Sensors count from 1 and table rows from 0, so sensor 35 is row 34. The text goes straight
  // into the cell and is not checked until Save.
  void Type(int sensor, int column, const char* text) {
    dialog_->Table()->item(sensor - 1, column)->setText(text);
  }

  Limits_Dialog* dialog_ = nullptr;
};

TEST_F(LimitsDialogTest, OneRowPerSensorWithItsLabelAndTheLimitsInUse) {
  QTableWidget* t = dialog_->Table();
  ASSERT_EQ(t->rowCount(), session_->Sensors().Count());
  for (int s = 1; s <= session_->Sensors().Count(); ++s) {
    EXPECT_EQ(t->item(s - 1, 1)->text().toStdString(), session_->Sensors()[s].Label);
  }
  // 35, 100, 1000, , 1500, 2 in the shipped file.
  EXPECT_EQ(t->item(34, 2)->text(), "100");
  EXPECT_EQ(t->item(34, kYellowHigh)->text(), "1000");
  EXPECT_EQ(t->item(34, 4)->text(), "");
  EXPECT_EQ(t->item(34, kRedHigh)->text(), "1500");
  EXPECT_EQ(t->item(34, 6)->text(), "2");
}

TEST_F(LimitsDialogTest, SaveWritesTheFileAndTheSessionEvaluatesAgain) {
  // Both are noted before the edit: a higher serial shows that a change was published, and more
  // transitions show that the loaded data was evaluated against the new limits.
  const std::uint64_t serial = session_->LastSerial();
  const size_t before = session_->Monitor().Transitions().size();
  // The 5 V supply current gets a red band its readings cross.
  Type(34, kYellowHigh, "250");
  // The spaces are deliberate: Save has to read this as 300.
  Type(34, kRedHigh, " 300 ");
  ASSERT_TRUE(dialog_->Save());
  EXPECT_TRUE(dialogs_.messages.empty());
  EXPECT_GT(session_->LastSerial(), serial);
  const SensorLimits* row = session_->Limits().Find(34);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->yellowHigh, 250.0);
  EXPECT_EQ(row->redHigh, 300.0);
  EXPECT_GT(session_->Monitor().Transitions().size(), before);
  // The file reads back as the table the session took.
  const LimitTableResult again = LoadLimitTable(LimitsFile().string(), &session_->Sensors());
  // The error text is printed only if there is one, so a failed load without it does not crash the
  // test.
  ASSERT_TRUE(again.table) << (again.error ? again.error->message : "");
  EXPECT_EQ(*again.table, session_->Limits());
  EXPECT_FALSE(dialog_->Edited());
}

TEST_F(LimitsDialogTest, AFaultyRowIsNamedAndNothingChanges) {
  // The file text and the table are copies taken before the first case, and they serve as the
  // reference for each of the three.
  const std::string file = FileText();
  const LimitTable table = session_->Limits();
  // The expected text is the part of the message that matters. The third case stops after the
  // sensor: 900 is a valid number but lies below the row's yellow high of 1000, so the fault is in
  // the order of the limits.
  struct Case {
    int sensor;
    int column;
    const char* text;
    const char* says;
  } cases[] = {
      {35, kRedHigh, "1,5", "28V supply current (sensor 35), red high: '1,5' is not a number"},
      {35, 6, "0", "28V supply current (sensor 35), persistence: '0' is no whole number"},
      {35, kRedHigh, "900", "28V supply current (sensor 35): "},
  };
  for (const Case& c : cases) {
    // Revert drops what the case before typed, so that a single fault is present each time.
    // Clearing the messages keeps the count at one.
    dialog_->Revert();
    dialogs_.messages.clear();
    Type(c.sensor, c.column, c.text);
    EXPECT_FALSE(dialog_->Save()) << c.text;
    ASSERT_EQ(dialogs_.messages.size(), 1u) << c.text;
    EXPECT_NE(dialogs_.messages[0].find(c.says), std::string::npos) << dialogs_.messages[0];
    EXPECT_EQ(FileText(), file) << c.text;
    EXPECT_EQ(session_->Limits(), table) << c.text;
    EXPECT_EQ(dialog_->Table()->currentRow(), c.sensor - 1) << "the faulty row is selected";
  }
}

TEST_F(LimitsDialogTest, AFileThatCannotBeWrittenKeepsTheLimitsInUse) {
  // A directory in the file's place makes writing fail whatever rights the user running the test
  // has, which a read-only file would not do for root.
  fs::remove(LimitsFile());
  fs::create_directory(LimitsFile());
  const LimitTable table = session_->Limits();
  Type(36, kRedHigh, "300");
  EXPECT_FALSE(dialog_->Save());
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find("Limits.txt"), std::string::npos) << dialogs_.messages[0];
  EXPECT_EQ(session_->Limits(), table);
  // A save that succeeds clears Edited; after a failed one it must stay set, so the user can try
  // again without retyping.
  EXPECT_TRUE(dialog_->Edited()) << "what was typed stays";
}

}  // namespace
}  // namespace taviron
