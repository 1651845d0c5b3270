// The rows of the limits dialog: the table in use as box texts and back,
// and the faults of typed rows, named by sensor and field.
#include <gtest/gtest.h>

#include <string>

#include "core/limits/limit_editor.h"
#include "support/housekeeping_fixture.h"

namespace taviron {
namespace {

// Two sensors go into a table, out to box texts and back; the equal table at the end shows that no
// number is rounded on the way, 1500.25 among them, and that an empty box stands for a missing
// side.
TEST(LimitEditorTest, TheTableInUseReadsBackFromItsRows) {
  const SensorTable sensors = hktest::MakeSensorTable(36);
  LimitTable table;
  table.Set(
      {.sensor = 35, .yellowLow = 100, .yellowHigh = 1000, .redHigh = 1500.25, .persistence = 2});
  table.Set({.sensor = 20, .yellowHigh = 350, .redHigh = 400});
  const std::vector<LimitEditRow> rows = LimitEditRows(table, sensors);
  ASSERT_EQ(rows.size(), 36u);
  // The rows start at sensor 1, while the sensor table is indexed by the sensor number itself, so
  // row 34 is sensor 35.
  EXPECT_EQ(rows[34].label, sensors[35].Label);
  EXPECT_EQ(rows[34].fields, (std::array<std::string, 5>{"100", "1000", "", "1500.25", "2"}));
  // A persistence of 1, the default, shows as an empty box.
  EXPECT_EQ(rows[19].fields, (std::array<std::string, 5>{"", "350", "", "400", ""}));
  EXPECT_EQ(rows[0].fields, (std::array<std::string, 5>{}));
  const LimitEditResult back = LimitTableFromRows(rows, sensors);
  ASSERT_TRUE(back.table) << back.error;
  EXPECT_EQ(*back.table, table);
}

TEST(LimitEditorTest, FaultsNameTheSensorAndTheField) {
  const SensorTable sensors = hktest::MakeSensorTable(36);
  const std::string s5 = sensors[5].Label + " (sensor 5)";
  struct Case {
    int field;
    const char* text;
    std::string says;  // the start of the message
    // Differs from the typed field only in the last case: 60 goes into red low, but the fault is
    // laid on yellow low, whose 50 is now below it.
    int faultField;
  } cases[] = {
      {0, "abc", s5 + ", yellow low: 'abc' is not a number", 0},
      {1, "1,5", s5 + ", yellow high: '1,5' is not a number", 1},
      {3, "inf", s5 + ", red high: 'inf' is not a number", 3},
      {4, "0", s5 + ", persistence: '0' is no whole number", 4},
      {4, "2.5", s5 + ", persistence: '2.5' is no whole number", 4},
      {2, "60", s5 + ": ", 0},  // red low above yellow low (50)
  };
  for (const Case& c : cases) {
    std::vector<LimitEditRow> rows = LimitEditRows(LimitTable{}, sensors);
    // Yellow 50 to 80 is valid by itself, so only the text typed over it next can cause the fault.
    rows[4].fields = {"50", "80", "", "", ""};
    rows[4].fields[static_cast<size_t>(c.field)] = c.text;
    const LimitEditResult r = LimitTableFromRows(rows, sensors);
    EXPECT_FALSE(r.table) << c.text;
    EXPECT_EQ(r.error.rfind(c.says, 0), 0u) << r.error;
    EXPECT_EQ(r.row, 4u);
    EXPECT_EQ(r.field, c.faultField) << c.text;
  }
}

TEST(LimitEditorTest, BlanksAroundNumbersAndRowsWithoutLimits) {
  const SensorTable sensors = hktest::MakeSensorTable(36);
  std::vector<LimitEditRow> rows = LimitEditRows(LimitTable{}, sensors);
  // Blanks and a tab around a number are skipped: the row reads as yellow low -5, red high 700 and
  // persistence 3.
  rows[0].fields = {" -5 ", "", "", "\t7e2", " 3"};
  rows[1].fields = {"", "", "", "", "4"};  // a persistence alone is no limit
  const LimitEditResult r = LimitTableFromRows(rows, sensors);
  ASSERT_TRUE(r.table) << r.error;
  ASSERT_EQ(r.table->Count(), 1);
  const SensorLimits& l = r.table->Rows()[0];
  EXPECT_EQ(l.yellowLow, -5.0);
  EXPECT_EQ(l.redHigh, 700.0);
  EXPECT_EQ(l.persistence, 3);
}

}  // namespace
}  // namespace taviron
