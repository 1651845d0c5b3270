// The lines `limits` and `watch` print: JSON strings and numbers that any
// JSON reader takes, and text fields that stay one field.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/limits/limit_report.h"

namespace taviron {
namespace {

TEST(LimitReportTest, JsonStringsEscapeWhatJsonForbids) {
  struct Case {
    // A std::string and not a plain pointer, because one case holds a zero byte: with its length
    // of 5 given, the x after the zero is kept.
    std::string text;
    const char* json;
  };
  const Case cases[] = {
      {"28V supply current", "\"28V supply current\""},
      {"a \"b\" \\ c", "\"a \\\"b\\\" \\\\ c\""},
      {"tab\there\nline\r", "\"tab\\there\\nline\\r\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"\x7f", "\"\\u007f\""},
      {"\xc2\xb0"
       "C",
       "\"\xc2\xb0"
       "C\""},  // UTF-8 stays
      {"bad \xff byte", "\"bad \\ufffd byte\""},
      {"cut \xe2\x82", "\"cut \\ufffd\\ufffd\""},
  };
  // In the cut sequence each of the two stray bytes gets its own replacement character, so the
  // output shows how many were lost.
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
  EXPECT_EQ(JsonNumber(1562.5), "1562.5");
  EXPECT_EQ(JsonNumber(-0.25), "-0.25");
  // JSON has no notation for NaN or infinity, so both become null and the line still parses.
  EXPECT_EQ(JsonNumber(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(JsonNumber(-std::numeric_limits<double>::infinity()), "null");
}

TEST(LimitReportTest, LinesOfATransitionAndASummary) {
  // The label holds a tab on purpose. The text line separates its fields by tabs, so there it
  // becomes a space; the JSON line keeps it as an escape.
  LimitTransition t{
      252, 40004, 35, "28V\tsupply current", 1562.5, LimitState::RED_HIGH, LimitState::GREEN};
  EXPECT_EQ(TransitionText(t), "252\t40004\t35\t28V supply current\t1562.5\tRED_HIGH\tGREEN");
  EXPECT_EQ(TransitionJson(t),
            "{\"entry\":252,\"lander_time\":40004,\"sensor\":35,\"label\":\"28V\\tsupply "
            "current\",\"value\":1562.5,\"state\":\"RED_HIGH\",\"previous\":\"GREEN\"}");
  SensorLimitStatus s;
  // The worst and the current state differ, so a line that swapped the two would not match.
  s.sensor = 20;
  s.label = "Oven Heater";
  s.worst = LimitState::RED_HIGH;
  s.current = LimitState::YELLOW_HIGH;
  s.samples = 321;
  s.outOfLimits = 7;
  EXPECT_EQ(SummaryText(s), "20\tOven Heater\tRED_HIGH\t321\t7\tYELLOW_HIGH");
  EXPECT_EQ(SummaryJson(s),
            "{\"type\":\"summary\",\"sensor\":20,\"label\":\"Oven Heater\",\"worst\":\"RED_HIGH\","
            "\"samples\":321,\"out_of_limits\":7,\"current\":\"YELLOW_HIGH\"}");
}

}  // namespace
}  // namespace taviron
