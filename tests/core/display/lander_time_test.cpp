// Lander time as the windows write it, in seconds or as d hh:mm:ss, and
// read back by the boxes that take one.
#include <gtest/gtest.h>

#include "core/display/lander_time.h"

namespace taviron {
namespace {

struct Case {
  std::int64_t seconds;
  const char* plain;
  const char* dayClock;
};

TEST(LanderTimeTest, BothFormsReadBackAsTheTimeTheyShow) {
  const Case cases[] = {
      {0, "0", "0 00:00:00"},
      {59, "59", "0 00:00:59"},
      {3600, "3600", "0 01:00:00"},
      {86399, "86399", "0 23:59:59"},
      {86400, "86400", "1 00:00:00"},
      {38505, "38505", "0 10:41:45"},
      {18398110, "18398110", "212 22:35:10"},
      {2147483647, "2147483647", "24855 03:14:07"},  // the largest lander time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(FormatLanderTime(c.seconds, LanderTimeFormat::Seconds), c.plain);
    EXPECT_EQ(FormatLanderTime(c.seconds, LanderTimeFormat::DayClock), c.dayClock);
    EXPECT_EQ(ParseLanderTime(c.plain), c.seconds);
    EXPECT_EQ(ParseLanderTime(c.dayClock), c.seconds);
  }
}

TEST(LanderTimeTest, AnEntryWithoutALanderTimeShowsItsMinusOneInBothForms) {
  EXPECT_EQ(FormatLanderTime(-1, LanderTimeFormat::Seconds), "-1");
  EXPECT_EQ(FormatLanderTime(-1, LanderTimeFormat::DayClock), "-1");
}

}  // namespace
}  // namespace taviron
