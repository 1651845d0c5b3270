// Go to time and the trend read-out: the entry or reading at or before a
// lander time, the times the user may type, and the summary filter's
// "time T".
#include "core/viewers/time_navigation.h"

#include <gtest/gtest.h>

#include "core/viewers/summary_filter.h"
#include "core/viewers/trend_series.h"

namespace taviron {
namespace {

// Entries 1..5 at lander times 100, 200, 200, -1 (none), 400.
EntryList Times() {
  // Entry numbers follow the order of appending and start at 1. The repeated 200 and the -1 are
  // there on purpose: one tests which of two equal times wins, the other that an entry without a
  // time is skipped.
  EntryList list;
  for (const std::int32_t t : {100, 200, 200, -1, 400}) {
    PacketEntry e;
    e.Kind = PacketKind::HousekeepingUnknown;
    e.LanderTime = t;
    list.Append(e);
  }
  return list;
}

TEST(GoToTime, FindsTheFirstEntryOfTheLatestTimeAtOrBefore) {
  const EntryList list = Times();
  // Time 200 gives entry 2, not 3, because the first of equal times is taken. Time 399 also gives
  // 2, since entry 4 has no time, and entry 0 means that nothing was found.
  const struct {
    std::int64_t time;
    std::int64_t entry;
  } cases[] = {{100, 1}, {150, 1}, {200, 2}, {399, 2}, {400, 5}, {1000000, 5}, {99, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    const TimeLookup found = EntryAtOrBeforeTime(list, c.time);
    EXPECT_EQ(found.entry, c.entry);
    // The message is filled exactly when no entry is found, so a caller can test either one.
    EXPECT_EQ(found.message.empty(), c.entry != 0);
  }
  EXPECT_EQ(EntryAtOrBeforeTime(list, 99).message,
            "No entry at or before lander time 99 s; the earliest is at 100 s");
  EXPECT_EQ(EntryAtOrBeforeTime(EntryList{}, 5).message, "The list is empty");
}

TEST(GoToTime, ReadsSecondsAndClockTimes) {
  // 10:41:45 is 10 x 3600 + 41 x 60 + 45 = 38505 s, and a leading day count of 2 adds 172800 to
  // give 211305. Minutes of 60, a clock time of two parts and a number too large for 64 bits are
  // refused, not wrapped or guessed.
  const struct {
    const char* text;
    std::optional<std::int64_t> seconds;
  } cases[] = {{"38505", 38505},
               {" 38505 s ", 38505},
               {"10:41:45", 38505},
               {"2 10:41:45", 211305},
               {"0:00:00", 0},
               {"10:60:00", std::nullopt},
               {"-5", std::nullopt},
               {"", std::nullopt},
               {"12:30", std::nullopt},
               {"abc", std::nullopt},
               {"99999999999999999999", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseLanderTime(c.text), c.seconds);
  }
  // 0:05:00 is 300 s; the latest time at or before it is 200, whose first entry is 2.
  EXPECT_EQ(EntryAtOrBeforeTimeText(Times(), "0:05:00").entry, 3 - 1);
  EXPECT_NE(EntryAtOrBeforeTimeText(Times(), "soon").message.find("not a lander time"),
            std::string::npos);
}

TEST(GoToTime, FilterTimeTMatchesTheNearestEntriesAtOrBefore) {
  const EntryList list = Times();
  // A single time is first resolved to the nearest one at or before it, then every entry with that
  // time matches: 250 becomes 200 and yields both 2 and 3, where the go-to lookup returns just 2.
  const struct {
    const char* filter;
    std::vector<std::int64_t> entries;
  } cases[] = {{"time 250", {2, 3}},
               {"time 200", {2, 3}},
               {"time 50", {}},
               {"time 9999", {5}},
               {"time 100-200", {1, 2, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    const SummaryFilterParse parsed = ParseSummaryFilter(c.filter);
    ASSERT_TRUE(parsed.Ok()) << parsed.error;
    EXPECT_EQ(MatchingEntries(list, parsed.filter), c.entries);
  }
  // Entries appended later are matched against the nearest time of the
  // whole list so far.
  std::vector<std::int64_t> out;
  // Starting at entry 3 leaves out entry 2, although it shares the time 200; entry 5 at 400 does
  // not match.
  AppendMatchingEntries(list, ParseSummaryFilter("time 250").filter, 3, 5, out);
  EXPECT_EQ(out, (std::vector<std::int64_t>{3}));
}

TEST(TrendReadout, TakesEachSeriesReadingAtOrBeforeTheTime) {
  // Two readings share time 110 and the gauge starts only at 120, so the cases cover a tie and a
  // series that has no reading yet.
  SensorTrend oven{20, "Oven Heater", "oC", 0, {{100, 20.0}, {110, 25.5}, {110, 26.0}, {130, 40}}};
  SensorTrend gauge{1, "Gauge", "", 1, {{120, 1.5}}};
  const struct {
    double time;
    const char* text;
  } cases[] = {
      {99.5, "99 s   Oven Heater -   Gauge -"},
      {100, "100 s   Oven Heater 20.00 oC   Gauge -"},
      {115, "115 s   Oven Heater 26.00 oC   Gauge -"},  // the later of two equal times
      {125.9, "125 s   Oven Heater 26.00 oC   Gauge 1.50"},
      {1e6, "1000000 s   Oven Heater 40.00 oC   Gauge 1.50"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrendReadout({oven, gauge}, c.time), c.text) << c.time;
  }
  EXPECT_EQ(TrendReadout({}, 100), "");
}

}  // namespace
}  // namespace taviron
