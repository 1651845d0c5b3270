// Number texts of the windows, exports and the pressure file.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/display/number_format.h"

namespace taviron {
namespace {

// Pins the exact text that each number formatter gives. FormatFixed and FormatPattern round to a
// set number of decimals, FormatGeneral to 15 significant digits, and ShortestRoundTrip keeps
// whatever is needed to read the same double back. The cases sit where the text changes shape:
// ties, carries into a new digit, negative zero, the switch to an exponent and values that are not
// finite.
struct FixedCase {
  double x;
  int decimals;
  const char* text;
};

// A carry may lengthen the number, as 99.9999 to three decimals gives 100.000. The sign goes when
// all digits round to zero: -0.004 gives 0.00, but -0.005 gives -0.01.
TEST(FormatFixedTest, RoundsHalfAwayFromZeroOnTheDecimalValue) {
  const FixedCase cases[] = {
      // Exact binary ties round away from zero; 1.005 is stored just below
      // its tie and rounds down.
      {0, 2, "0.00"},
      {0.375, 2, "0.38"},
      {-0.375, 2, "-0.38"},
      {1.005, 2, "1.00"},
      {1.0051, 2, "1.01"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.125, 2, "0.13"},
      {9.9951, 2, "10.00"},
      {99.9999, 3, "100.000"},
      {0.4, 0, "0"},
      {-0.004, 2, "0.00"},
      {-0.005, 2, "-0.01"},
      {123456.789, 1, "123456.8"},
      {1e20, 0, "100000000000000000000"},
      {0.00001234, 4, "0.0000"},
      {0.00005, 4, "0.0001"},
      {25.0, 2, "25.00"},
      {-12.5, 4, "-12.5000"},
      {3.14159, 0, "3"},
      {0.5, 4, "0.5000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatFixed(c.x, c.decimals), c.text) << c.x << " to " << c.decimals;
  }
}

TEST(FormatFixedTest, NegativeZeroHasNoSign) {
  EXPECT_EQ(FormatFixed(-0.0, 2), "0.00");
  EXPECT_EQ(FormatFixed(-0.0001, 0), "0");
}

// Placeholders before the point neither pad nor limit the number: "###0" prints 1234.5 as 1235,
// with the tie rounded away from zero.
TEST(FormatPatternTest, DigitsAfterThePointDecide) {
  EXPECT_EQ(FormatPattern(3.14159, "0.00"), "3.14");
  EXPECT_EQ(FormatPattern(3.14159, "###0.000"), "3.142");
  EXPECT_EQ(FormatPattern(3.14159, "#0.0000"), "3.1416");
  EXPECT_EQ(FormatPattern(0.25, "###0.0"), "0.3");
  EXPECT_EQ(FormatPattern(1234.5, "###0"), "1235");
  EXPECT_EQ(FormatPattern(-7.5, "0"), "-8");
  EXPECT_EQ(FormatPattern(0.1, "0.00000"), "0.10000");
}

// Rounding to 15 digits comes before the choice of form, so 999999999999999.9 becomes 1E+15. Plain
// digits run from 0.0001 to below 1e15, and an exponent has at least two digits.
TEST(FormatGeneralTest, FifteenDigitsAndExponentOutsideTheRange) {
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {0, "0"},
      {24, "24"},
      {-3, "-3"},
      {0.5, "0.5"},
      {-0.25, "-0.25"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E+15"},
      {1e20, "1E+20"},
      {1.5e-7, "1.5E-07"},
      {-2.5e-5, "-2.5E-05"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {999999999999999.9, "1E+15"},
      {1.23e300, "1.23E+300"},
      {25.000000000000036, "25"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatGeneral(c.x), c.text) << c.x;
}

TEST(FormatGeneralTest, DecimalSeparatorReplacesThePoint) {
  EXPECT_EQ(FormatGeneral(1.25, ','), "1,25");
  EXPECT_EQ(FormatGeneral(1.5e-7, ','), "1,5E-07");
  EXPECT_EQ(FormatGeneral(12, ','), "12");
}

// The loop includes the smallest and the largest positive double, where a lost digit would show as
// a different value. Negative zero is the exception: it loses its sign.
TEST(ShortestRoundTripTest, ReadsBackAsTheSameDouble) {
  EXPECT_EQ(ShortestRoundTrip(0.1), "0.1");
  EXPECT_EQ(ShortestRoundTrip(24), "24");
  EXPECT_EQ(ShortestRoundTrip(-0.5), "-0.5");
  EXPECT_EQ(ShortestRoundTrip(-0.0), "0");
  for (double x : {0.1 + 0.2, 1.0 / 3.0, -123.456e-10, 9.999695e5, 5e-324,
                   std::numeric_limits<double>::max()}) {
    const std::string t = ShortestRoundTrip(x);
    // None of the values is 0, so a text that from_chars refuses leaves back at 0 and fails the
    // comparison.
    double back = 0;
    std::from_chars(t.data(), t.data() + t.size(), back);
    EXPECT_EQ(back, x) << t;
  }
}

TEST(NumberFormatTest, NonFiniteValuesGiveAWordNotGarbage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(FormatFixed(nan, 2), "NaN");
  EXPECT_EQ(FormatGeneral(-inf), "-Infinity");
  EXPECT_EQ(ShortestRoundTrip(inf), "Infinity");
}

// The hex forms keep leading zeros to a fixed width. Padding never cuts: a text longer than the
// width comes back whole.
TEST(NumberFormatTest, HexDecAndPadding) {
  EXPECT_EQ(Hex4(0x0F34), "0F34");
  EXPECT_EQ(Hex4(0xFFFF), "FFFF");
  EXPECT_EQ(Hex2(0x0A), "0A");
  EXPECT_EQ(Dec(-42), "-42");
  EXPECT_EQ(PadRight("ab", 5), "ab   ");
  EXPECT_EQ(PadLeft("ab", 5), "   ab");
  EXPECT_EQ(PadLeft("abcdef", 3), "abcdef");
  EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
}

}  // namespace
}  // namespace taviron
