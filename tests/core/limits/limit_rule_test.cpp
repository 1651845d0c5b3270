// The one limit rule: the raw state of a value and the persistence filter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/limits/limit_rule.h"

namespace taviron {
namespace {

using S = LimitState;

SensorLimits Full() {
  return {.sensor = 1, .yellowLow = 10, .yellowHigh = 20, .redLow = 5, .redHigh = 25};
}

TEST(RawLimitStateTest, EachBandEqualityAndMissingSides) {
  struct Case {
    const char* what;
    SensorLimits limits;
    double v;
    LimitState want;
  };
  SensorLimits highOnly{.sensor = 1, .yellowHigh = 20, .redHigh = 25};
  SensorLimits redOnly{.sensor = 1, .redLow = 5, .redHigh = 25};
  SensorLimits yellowLowOnly{.sensor = 1, .yellowLow = 10};
  // Red and yellow at the same value: red is looked at first, and the
  // value equal to it is inside both.
  SensorLimits same{.sensor = 1, .yellowHigh = 20, .redHigh = 20};
  const Case cases[] = {
      {"inside", Full(), 15, S::GREEN},
      {"equal to yellow low", Full(), 10, S::GREEN},
      {"equal to yellow high", Full(), 20, S::GREEN},
      {"just below yellow low", Full(), std::nextafter(10.0, 0.0), S::YELLOW_LOW},
      {"just above yellow high", Full(), std::nextafter(20.0, 30.0), S::YELLOW_HIGH},
      {"equal to red low", Full(), 5, S::YELLOW_LOW},
      {"equal to red high", Full(), 25, S::YELLOW_HIGH},
      {"below red low", Full(), 4.99, S::RED_LOW},
      {"above red high", Full(), 25.01, S::RED_HIGH},
      {"far below", Full(), -1e300, S::RED_LOW},
      {"no low side", highOnly, -1e300, S::GREEN},
      {"no low side, high", highOnly, 21, S::YELLOW_HIGH},
      {"red only, between", redOnly, 24, S::GREEN},
      {"red only, above", redOnly, 26, S::RED_HIGH},
      {"yellow low only, far below", yellowLowOnly, -1e9, S::YELLOW_LOW},
      {"yellow low only, far above", yellowLowOnly, 1e9, S::GREEN},
      {"red and yellow equal, at", same, 20, S::GREEN},
      {"red and yellow equal, above", same, 20.5, S::RED_HIGH},
      {"no limits", SensorLimits{.sensor = 1}, 1e9, S::GREEN},
      {"not a number", Full(), std::numeric_limits<double>::quiet_NaN(), S::GREEN},
      {"infinity", Full(), std::numeric_limits<double>::infinity(), S::RED_HIGH},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RawLimitState(c.limits, c.v), c.want) << c.what << " (" << c.v << ")";
  }
}

TEST(LimitStateTest, NamesSeverityAndWords) {
  const std::vector<std::string> names = {"GREEN", "YELLOW_LOW", "YELLOW_HIGH", "RED_LOW",
                                          "RED_HIGH"};
  for (int i = 0; i < kLimitStateCount; ++i) {
    const auto s = static_cast<LimitState>(i);
    EXPECT_EQ(LimitStateName(s), names[static_cast<size_t>(i)]);
    EXPECT_EQ(ParseLimitState(names[static_cast<size_t>(i)]), s);
    EXPECT_FALSE(LimitStateWord(s).empty());
  }
  EXPECT_EQ(ParseLimitState("red_high"), S::RED_HIGH);
  EXPECT_FALSE(ParseLimitState("RED"));
  EXPECT_FALSE(ParseLimitState(""));
  EXPECT_LT(Severity(S::GREEN), Severity(S::YELLOW_HIGH));
  EXPECT_EQ(Severity(S::YELLOW_LOW), Severity(S::YELLOW_HIGH));
  EXPECT_LT(Severity(S::YELLOW_LOW), Severity(S::RED_LOW));
  EXPECT_EQ(WorseState(S::RED_LOW, S::YELLOW_HIGH), S::RED_LOW);
  EXPECT_EQ(WorseState(S::YELLOW_LOW, S::RED_HIGH), S::RED_HIGH);
  EXPECT_EQ(WorseState(S::YELLOW_LOW, S::YELLOW_HIGH), S::YELLOW_LOW);
  // The words tell low from high and yellow from red without colour.
  EXPECT_NE(LimitStateWord(S::YELLOW_LOW), LimitStateWord(S::YELLOW_HIGH));
  EXPECT_NE(LimitStateWord(S::YELLOW_HIGH), LimitStateWord(S::RED_HIGH));
}

// Raw states as letters: G green, y/Y yellow low/high, r/R red low/high
// (the order of the enumerators).
constexpr std::string_view kLetters = "GyYrR";

std::vector<LimitState> Raw(const std::string& letters) {
  std::vector<LimitState> out;
  for (char c : letters) {
    const size_t i = kLetters.find(c);
    EXPECT_NE(i, std::string_view::npos) << "letter " << c;
    out.push_back(static_cast<LimitState>(i));
  }
  return out;
}

// The reported state after every sample, as letters.
std::string Reported(int persistence, const std::string& raw, std::string* changes = nullptr) {
  PersistenceFilter f(persistence);
  std::string out;
  int k = 0;
  for (LimitState s : Raw(raw)) {
    LimitState previous = S::GREEN;
    const LimitState before = f.Reported();
    if (f.Take(s, &previous)) {
      EXPECT_EQ(previous, before);
      if (changes) *changes += std::to_string(k) + kLetters[static_cast<size_t>(f.Reported())];
    }
    out += kLetters[static_cast<size_t>(f.Reported())];
    ++k;
  }
  return out;
}

TEST(PersistenceTest, TheStateChangesAtThePthConsecutiveSample) {
  struct Case {
    int p;
    const char* raw;
    const char* reported;
    const char* changes;  // sample index and new state of each change
  };
  const Case cases[] = {
      // Persistence 1: every raw change is reported at once.
      {1, "GYRYG", "GYRYG", "1Y2R3Y4G"},
      {1, "GGG", "GGG", ""},
      // Persistence 3: three in a row, and that third sample is the change.
      {3, "YYYYG", "GGYYY", "2Y"},
      {3, "YYYGGG", "GGYYYG", "2Y5G"},
      // Flapping between yellow and red never holds three alike.
      {3, "YRYRYRYR", "GGGGGGGG", ""},
      {3, "YYRRYYRR", "GGGGGGGG", ""},
      // Yellow low and yellow high are different states.
      {3, "yyYYyyY", "GGGGGGG", ""},
      // From yellow straight to red, then back to green.
      {3, "YYYRRRGGG", "GGYYYRRRG", "2Y5R8G"},
      // A green sample breaks a run; the run starts again after it.
      {3, "RRGRRR", "GGGGGR", "5R"},
      // A run of the reported state itself changes nothing.
      {2, "RRRRGRR", "GRRRRRR", "1R"},
      // Persistence 2: a single spike is no change.
      {2, "GRGRG", "GGGGG", ""},
  };
  for (const Case& c : cases) {
    std::string changes;
    EXPECT_EQ(Reported(c.p, c.raw, &changes), c.reported) << "p=" << c.p << " raw " << c.raw;
    EXPECT_EQ(changes, c.changes) << "p=" << c.p << " raw " << c.raw;
  }
}

TEST(PersistenceTest, ARunLongerThanThePersistenceChangesOnce) {
  PersistenceFilter f(3);
  int changes = 0;
  for (int i = 0; i < 1000; ++i) changes += f.Take(S::RED_LOW) ? 1 : 0;
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(f.Reported(), S::RED_LOW);
  EXPECT_EQ(f.RunLength(), 3);  // counted up to the persistence
  // A persistence below 1 counts as 1.
  EXPECT_EQ(PersistenceFilter(0).Persistence(), 1);
}

}  // namespace
}  // namespace taviron
