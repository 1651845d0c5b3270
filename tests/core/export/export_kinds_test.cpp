// The export table: every kind is found by its word, and an export by
// lander time takes exactly the entries whose times lie in the range, so it
// writes the bytes of the export of those entries.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/export/export_kind.h"
#include "core/export/export_time_range.h"
#include "support/export_fixture.h"

namespace taviron {
namespace {

using export_test::ExportFixture;
using export_test::ReadFileBytes;

TEST(ExportKindsTest, EveryKindIsFoundByItsWordInAnyCase) {
  std::set<std::string> words;
  for (const ExportKindDescriptor& kind : ExportKinds()) {
    SCOPED_TRACE(kind.cliWord);
    EXPECT_TRUE(words.insert(kind.cliWord).second) << "a word of two kinds";
    EXPECT_EQ(FindExportKind(kind.cliWord), &kind);
    std::string upper = kind.cliWord;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(FindExportKind(upper), &kind);
    EXPECT_EQ(&ExportKindOf(kind.cliWord), &kind);
    EXPECT_GE(kind.DataFormatCount(), 1);
    EXPECT_LE(kind.DataFormatCount(), MostDataFormats());
    EXPECT_TRUE(kind.WritesLayout(ExportLayout::Sheet));
    EXPECT_TRUE(kind.items && kind.write && kind.nothingToExport && kind.noDataRows);
  }
  EXPECT_EQ(FindExportKind("housekeeping"), nullptr);
  EXPECT_EQ(FindExportKind(""), nullptr);
  // The words as taviron-cli's usage and messages list them.
  EXPECT_EQ(ExportKindWords(), "hk, aux, dscal or spectra");
}

// Writes `range` of `kind` through the table's writer.
std::string WriteRange(const ExportFixture& fx, const Session& state,
                       const ExportKindDescriptor& kind, const ExportRange& range) {
  const std::string path = fx.Path("out.txt");
  ExportFile out;
  if (out.Create(path)) return "";
  ExportJob job;
  job.range = range;
  job.format = kind.DataFormatCount() - 1;  // the most converted
  for (int s = 1; s <= 36; ++s) job.sensors.push_back(s);
  job.temperatureText = "25";
  if (std::optional<ExportError> e = kind.write(state, kind.items(state), job, out, {})) {
    ADD_FAILURE() << e->MessageText();
    return "";
  }
  if (out.Commit()) return "";
  return ReadFileBytes(path);
}

TEST(ExportKindsTest, ExportByLanderTimeEqualsExportByTheMatchingEntries) {
  ExportFixture fx;
  const std::unique_ptr<Session> state = fx.LoadGolden();
  ASSERT_TRUE(state);
  int kindsByTime = 0;
  for (const ExportKindDescriptor& kind : ExportKinds()) {
    if (!kind.timeList) continue;
    ++kindsByTime;
    SCOPED_TRACE(kind.cliWord);
    const EntryList& list = *kind.timeList(*state);
    ASSERT_GE(list.Count(), 3);
    // The ranges asked for: from one entry's time to a second before the
    // last entry's, open at either end, and one moment.
    const std::int64_t t2 = list[2].LanderTime;
    const std::int64_t tLast = list[list.Count()].LanderTime;
    const std::pair<std::string, std::string> asked[] = {
        {std::to_string(t2), std::to_string(tLast - 1)},
        {"", std::to_string(t2)},
        {std::to_string(t2), ""},
        {std::to_string(tLast), std::to_string(tLast)},
    };
    for (const auto& [from, to] : asked) {
      SCOPED_TRACE(from + ".." + to);
      // The entries whose times lie in the range, counted one by one.
      const std::int64_t lo = from.empty() ? INT64_MIN : std::stoll(from);
      const std::int64_t hi = to.empty() ? INT64_MAX : std::stoll(to);
      std::int64_t first = 0;
      std::int64_t last = 0;
      for (std::int64_t k = 1; k <= list.Count(); ++k) {
        if (list[k].LanderTime < lo || list[k].LanderTime > hi) continue;
        if (first == 0) first = k;
        last = k;
      }
      const ExportTimeRange byTime = EntriesForLanderTimes(list, from, to);
      if (first == 0) {
        EXPECT_FALSE(byTime.range);
        continue;
      }
      ASSERT_TRUE(byTime.range) << byTime.message;
      EXPECT_EQ(byTime.range->from, first);
      EXPECT_EQ(byTime.range->to, last);
      EXPECT_EQ(WriteRange(fx, *state, kind, *byTime.range),
                WriteRange(fx, *state, kind, ExportRange{first, last}));
    }
  }
  EXPECT_GE(kindsByTime, 2);  // housekeeping and auxiliary
}

TEST(ExportKindsTest, LanderTimesAreReadAsGoToTimeReadsThem) {
  ExportFixture fx;
  const std::unique_ptr<Session> state = fx.LoadGolden();
  ASSERT_TRUE(state);
  const EntryList& hk = state->Store().HousekeepingList;  // 5400, 5460, 5520
  struct Case {
    const char* from;
    const char* to;
    std::int64_t first;  // 0: a message
    std::int64_t last;
    const char* message;
  };
  const Case cases[] = {
      {"0 01:31:00", " 5520 ", 2, 3, ""},  // d hh:mm:ss is seconds; spaces pass
      {"01:30:00", "01:31:59", 1, 2, ""},
      {"", "", 1, 3, ""},
      {"5461", "5519", 0, 0, "No entry has a lander time in the range asked for"},
      {"5520", "5400", 0, 0, "No entry has a lander time in the range asked for"},
      {"soon", "", 0, 0, "\"soon\" is not a lander time: write seconds, hh:mm:ss or d hh:mm:ss"},
      {"", "-5", 0, 0, "\"-5\" is not a lander time: write seconds, hh:mm:ss or d hh:mm:ss"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + ".." + c.to);
    const ExportTimeRange r = EntriesForLanderTimes(hk, c.from, c.to);
    if (c.first == 0) {
      EXPECT_FALSE(r.range);
      EXPECT_EQ(r.message, c.message);
    } else {
      ASSERT_TRUE(r.range) << r.message;
      EXPECT_EQ(r.range->from, c.first);
      EXPECT_EQ(r.range->to, c.last);
    }
  }
}

}  // namespace
}  // namespace taviron
