// The limit marks of the concise data window on the CSS sample with the
// shipped limits: a housekeeping row is matched with its entry and names
// the sensors out of limits there, as the housekeeping window marks them.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/shell/session.h"
#include "core/viewers/concise_limits.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

TEST(ConciseLimitsTest, TheHousekeepingRowOfARedEntryNamesItsSensors) {
  const fs::path sample = fs::path(TAVIRON_SOURCE_DIR) / "sample";
  StartupResult r = StartUp(sample.string());
  ASSERT_TRUE(r.session);
  Session& s = *r.session;
  ASSERT_FALSE(s.Load((sample / "css_sample.dat").string(), FileFormat::CSS).Failed());
  // Entry 252: the 28 V supply current goes red (1562.50 mA).
  const std::int64_t h = 252;
  const std::int64_t lander = s.Store().HousekeepingList[h].LanderPacketNumber;
  const ConciseRows rows = ConciseKinds(s.DataFileName(), s.Format(), s.ByteReverse(), lander);
  const ConciseLimitRows marks = ConciseLimitMarks(s, lander, rows);
  int matched = 0;
  for (size_t k = 0; k < rows.size(); ++k) {
    if (marks[k].entry == 0) {
      EXPECT_TRUE(marks[k].text.empty());
      continue;
    }
    ++matched;
    EXPECT_EQ(s.Store().HousekeepingList[marks[k].entry].LanderPacketNumber, lander);
    if (marks[k].entry != h) continue;
    EXPECT_EQ(marks[k].worst, LimitState::RED_HIGH);
    EXPECT_NE(marks[k].text.find("HIGH 28V supply current 1562.50 mA"), std::string::npos)
        << marks[k].text;
  }
  EXPECT_GE(matched, 1);
  // A lander packet whose housekeeping values are all inside: no marks.
  const std::int64_t first = s.Store().HousekeepingList[1].LanderPacketNumber;
  for (const ConciseLimitRow& m : ConciseLimitMarks(
           s, first, ConciseKinds(s.DataFileName(), s.Format(), s.ByteReverse(), first))) {
    EXPECT_TRUE(m.text.empty());
    EXPECT_EQ(m.worst, LimitState::GREEN);
  }
}

}  // namespace
}  // namespace taviron
