/*
 * Checks how typed From and To texts become a range of entries. CheckExportRange accepts whole
 * numbers with 1 <= From <= To <= Count, both ends included, and returns nothing otherwise.
 * ParseNumericText turns a text into a number, or into nothing if any part of it does not fit.
 */
#include "core/export/export_range.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace taviron {
namespace {

struct RangeCase {
  const char* from;
  const char* to;
  std::int64_t count;
  std::optional<ExportRange> expected;
};

TEST(ExportRangeTest, TableOfRanges) {
  // What counts is the value and not the spelling: "1e1" is 10 and "5.0" is 5. The twenty-digit
  // number fits a double but not a 64-bit integer, so it has to be refused before any conversion
  // to an entry number.
  const RangeCase cases[] = {
      {"1", "10", 10, ExportRange{1, 10}},
      {"3", "3", 10, ExportRange{3, 3}},
      {" 2 ", "5", 10, ExportRange{2, 5}},
      {"+2", "5.0", 10, ExportRange{2, 5}},
      {"1e1", "10", 10, ExportRange{10, 10}},
      {"3", "2", 10, std::nullopt},    // To before From
      {"1.5", "5", 10, std::nullopt},  // not a whole number
      {"1", "4.5", 10, std::nullopt},
      {"0", "5", 10, std::nullopt},  // below 1
      {"1", "0", 10, std::nullopt},
      {"-1", "5", 10, std::nullopt},
      {"1", "11", 10, std::nullopt},  // beyond Count
      {"11", "11", 10, std::nullopt},
      {"", "5", 10, std::nullopt},  // not numeric
      {"1", "", 10, std::nullopt},
      {"abc", "5", 10, std::nullopt},
      {"1", "5x", 10, std::nullopt},
      {"1 2", "5", 10, std::nullopt},
      {"0x1", "5", 10, std::nullopt},
      {"inf", "5", 10, std::nullopt},
      {"nan", "5", 10, std::nullopt},
      {"1", "1e999", 10, std::nullopt},
      {"1", "99999999999999999999", 10, std::nullopt},
      {".", "5", 10, std::nullopt},
      {"1", "1", 0, std::nullopt},  // nothing to export
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(std::string("From '") + c.from + "' To '" + c.to + "' Count " +
                 std::to_string(c.count));
    const std::optional<ExportRange> r = CheckExportRange(c.from, c.to, c.count);
    // Must stop the test on a mismatch, because `expected` is read below whenever `r` has a value.
    ASSERT_EQ(r.has_value(), c.expected.has_value());
    if (r) {
      EXPECT_EQ(r->from, c.expected->from);
      EXPECT_EQ(r->to, c.expected->to);
    }
  }
}

TEST(ExportRangeTest, NumericTextsTakeTheUsersDecimalSeparatorToo) {
  // The full stop is accepted whatever the separator, but a comma only when it is the separator.
  EXPECT_EQ(ParseNumericText("25,5", ','), 25.5);
  EXPECT_EQ(ParseNumericText("25.5", ','), 25.5);
  EXPECT_EQ(ParseNumericText("25,5", '.'), std::nullopt);
  EXPECT_EQ(ParseNumericText("-.5"), -0.5);
  EXPECT_EQ(ParseNumericText("5."), 5.0);
  EXPECT_EQ(ParseNumericText("1e"), std::nullopt);
}

}  // namespace
}  // namespace taviron
