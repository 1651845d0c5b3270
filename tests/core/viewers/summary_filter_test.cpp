// Filters of the summary lists: the filter text's syntax, its faults, and
// which entries pass.
#include "core/viewers/summary_filter.h"

#include <gtest/gtest.h>

#include <limits>

namespace taviron {
namespace {

// Upper end of a range left open at the top, as in "seq 100-".
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

struct RangeCase {
  const char* text;
  ValueRange sequence;
  ValueRange time;
  ValueRange landerPacket;
};

TEST(SummaryFilterParse, RangesInEveryWrittenForm) {
  // A default range is the one the filter holds for a field that the text does not mention.
  const ValueRange all;
  // A field and its range may be joined by a blank, ":" or "=", with blanks around the range sign
  // too. A range without a lower end starts at 0, so "seq -200" means 0 to 200 and not minus 200;
  // this also keeps out entries whose value is -1.
  const RangeCase cases[] = {
      {"seq 100-200", {100, 200}, all, all},
      {"seq:100..200", {100, 200}, all, all},
      {"SEQ=100-200", {100, 200}, all, all},
      {"seq: 100-200", {100, 200}, all, all},
      {"seq : 100..200", {100, 200}, all, all},
      {"seq 100 - 200", {100, 200}, all, all},
      {"seq 100 ..200", {100, 200}, all, all},
      {"seq 7", {7, 7}, all, all},
      {"seq 100-", {100, kMax}, all, all},
      {"seq 100..", {100, kMax}, all, all},
      {"seq ..200", {0, 200}, all, all},
      {"seq -200", {0, 200}, all, all},
      {"time 36000-37000", all, {36000, 37000}, all},
      {"pkt 5..9", all, all, {5, 9}},
      {"seq 1-5 time 10.. pkt 3", {1, 5}, {10, kMax}, {3, 3}},
      {"seq 1-5, time 10-10,pkt 0-0", {1, 5}, {10, 10}, {0, 0}},
      // A range open at its top end followed by another field.
      {"seq 100- time 5", {100, kMax}, {5, 5}, all},
  };
  for (const RangeCase& c : cases) {
    const SummaryFilterParse p = ParseSummaryFilter(c.text);
    ASSERT_TRUE(p.Ok()) << c.text << ": " << p.error;
    EXPECT_TRUE(p.filter.Active()) << c.text;
    EXPECT_EQ(p.filter.Sequence(), c.sequence) << c.text;
    EXPECT_EQ(p.filter.Time(), c.time) << c.text;
    EXPECT_EQ(p.filter.LanderPacket(), c.landerPacket) << c.text;
    // The field names and ranges must be used up completely; a leftover word would become a label
    // phrase and hide entries.
    EXPECT_TRUE(p.filter.Phrases().empty()) << c.text;
  }
}

TEST(SummaryFilterParse, EmptyTextLetsEverythingThrough) {
  // Commas with nothing between them are skipped and are no fault.
  for (const char* text : {"", "   ", " , ,, "}) {
    const SummaryFilterParse p = ParseSummaryFilter(text);
    ASSERT_TRUE(p.Ok()) << p.error;
    EXPECT_FALSE(p.filter.Active()) << "'" << text << "'";
    for (int k = 0; k < kPacketKindCount; ++k) {
      EXPECT_TRUE(p.filter.KindPasses(static_cast<PacketKind>(k)));
    }
  }
}

struct KindCase {
  const char* text;
  // Every kind not listed here must fail, since the test goes through all of them.
  std::vector<PacketKind> passing;
};

TEST(SummaryFilterParse, LabelPhrasesChooseKinds) {
  using K = PacketKind;
  // Phrases separated by commas are alternatives, and a phrase after "!" takes kinds away. "event
  // progress" finds nothing because the words must stand in the label in that order. Case and the
  // number of blanks do not matter.
  const KindCase cases[] = {
      {"complete", {K::Complete}},
      {"COMPLETE", {K::Complete}},
      {"  gc   Spectrum ", {K::GcSpectrum}},
      {"spectrum", {K::GcSpectrum, K::IsotopeSpectrum}},
      {"complete, concise", {K::Concise, K::Complete}},
      {"npe - memory", {K::NpeMemoryChecksum}},
      {"memory checksum", {K::NpeMemoryChecksum, K::MemoryChecksum}},
      {"empty", {K::Empty}},
      // Words of one term are one phrase, in order.
      {"event progress", {}},
      {"unknown, !progress",
       {K::HousekeepingUnknown, K::UnknownAcceptance, K::ScienceUnknown, K::Unknown}},
      {"acceptance ! unknown", {}},  // "!" inside a phrase is part of it
      {"acceptance, ! unknown", {K::AcceptanceSuccess, K::AcceptanceFailure}},
      {"no such label", {}},
  };
  for (const KindCase& c : cases) {
    const SummaryFilterParse p = ParseSummaryFilter(c.text);
    ASSERT_TRUE(p.Ok()) << c.text << ": " << p.error;
    for (int k = 0; k < kPacketKindCount; ++k) {
      const auto kind = static_cast<PacketKind>(k);
      const bool expected = std::find(c.passing.begin(), c.passing.end(), kind) != c.passing.end();
      EXPECT_EQ(p.filter.KindPasses(kind), expected) << c.text << " / '" << KindLabel(kind) << "'";
    }
  }
  // "!empty" keeps every other kind.
  const SummaryFilterParse notEmpty = ParseSummaryFilter("!empty");
  ASSERT_TRUE(notEmpty.Ok());
  for (int k = 0; k < kPacketKindCount; ++k) {
    const auto kind = static_cast<PacketKind>(k);
    // With nothing but an excluding phrase, the filter starts from all kinds; it does not need a
    // positive phrase to let something through.
    EXPECT_EQ(notEmpty.filter.KindPasses(kind), kind != K::Empty) << KindLabel(kind);
  }
}

TEST(SummaryFilterParse, PhrasesAndRangesMix) {
  // The range is taken out of the middle of the term, and the words around it join into the one
  // phrase "memory dump", stored in lower case.
  const SummaryFilterParse p = ParseSummaryFilter("Memory seq 1-5 Dump, time 10..");
  ASSERT_TRUE(p.Ok()) << p.error;
  EXPECT_EQ(p.filter.Phrases(), std::vector<std::string>{"memory dump"});
  EXPECT_EQ(p.filter.Sequence(), (ValueRange{1, 5}));
  EXPECT_EQ(p.filter.Time(), (ValueRange{10, kMax}));
  EXPECT_TRUE(p.filter.KindPasses(PacketKind::MemoryDump));
  EXPECT_FALSE(p.filter.KindPasses(PacketKind::MemoryChecksum));
}

struct FaultCase {
  const char* text;
  const char* error;
};

TEST(SummaryFilterParse, FaultsAreNamedAndLeaveTheEmptyFilter) {
  // The message quotes the range in one form, field, blank, range, so "seq:1-2-3" is reported as
  // "seq 1-2-3". In "seq time 5" the next field name cannot serve as a range. A second "seq" is
  // found even in another term, and a bare number is refused because it is more likely a range
  // without its field. Twenty nines do not fit 64 bits.
  const FaultCase cases[] = {
      {"seq", "\"seq\" needs a range, e.g. seq 100-200"},
      {"seq:", "\"seq\" needs a range, e.g. seq 100-200"},
      {"time abc", "\"time\" needs a range, e.g. time 100-200"},
      {"seq time 5", "\"seq\" needs a range, e.g. seq 100-200"},
      {"seq 200-100", "\"seq 200-100\": the range runs backwards"},
      {"time 5..4", "\"time 5..4\": the range runs backwards"},
      {"seq 1x-5", "\"seq 1x-5\": write the range as N, N-M or N..M"},
      {"seq:1-2-3", "\"seq 1-2-3\": write the range as N, N-M or N..M"},
      {"pkt 1...5", "\"pkt 1...5\": write the range as N, N-M or N..M"},
      {"seq -", "\"seq -\": write the range as N, N-M or N..M"},
      {"seq ..", "\"seq ..\": write the range as N, N-M or N..M"},
      {"seq 1.5", "\"seq 1.5\": write the range as N, N-M or N..M"},
      {"time 99999999999999999999", "\"time 99999999999999999999\": the number is too large"},
      {"seq 1-5 seq 6-7", "\"seq\" is given twice"},
      {"seq 1, complete, seq:2", "\"seq\" is given twice"},
      {"10", "\"10\" is not a label text; write seq 10, time 10 or pkt 10"},
      {"seq 5 10", "\"10\" is not a label text; write seq 10, time 10 or pkt 10"},
      {"!", "\"!\" needs a label text after it"},
      {"complete, !", "\"!\" needs a label text after it"},
  };
  for (const FaultCase& c : cases) {
    const SummaryFilterParse p = ParseSummaryFilter(c.text);
    EXPECT_FALSE(p.Ok()) << c.text;
    EXPECT_EQ(p.error, c.error) << c.text;
    // No part of a faulty text is kept: "seq 1, complete, seq:2" leaves neither the first range
    // nor the phrase.
    EXPECT_FALSE(p.filter.Active()) << c.text;
  }
}

// A negative sequence count marks an entry without a header of its own, so its length is set to -1
// as well.
PacketEntry Entry(PacketKind kind, int sequence, int time, int landerPacket) {
  PacketEntry e;
  e.Kind = kind;
  e.SequenceCount = static_cast<std::int16_t>(sequence);
  e.LanderTime = time;
  e.LanderPacketNumber = landerPacket;
  e.PacketLength = sequence < 0 ? -1 : 40;
  return e;
}

// Information entries 1..7, as a file has them: events, reports, an empty
// slot and an unknown one without sequence count or time.
EntryList InformationEntries() {
  // Entries are numbered from 1 in the order of appending, and the expected lists below use these
  // numbers. Entries 2 and 5 have -1 for sequence and time but still a lander packet number; entry
  // 7 has a real 0 for both.
  EntryList list;
  list.Append(Entry(PacketKind::NormalProgressEvent, 100, 36000, 1));
  list.Append(Entry(PacketKind::Empty, -1, -1, 1));
  list.Append(Entry(PacketKind::WarningAnomalousEvent, 150, 36500, 2));
  list.Append(Entry(PacketKind::AcceptanceSuccess, 200, 37000, 3));
  list.Append(Entry(PacketKind::Unknown, -1, -1, 4));
  list.Append(Entry(PacketKind::AcceptanceFailure, 201, 37001, 5));
  list.Append(Entry(PacketKind::NpeMemoryChecksum, 0, 0, 9));
  return list;
}

struct MatchCase {
  const char* text;
  // Entry numbers counted from 1, in list order.
  std::vector<std::int64_t> entries;
};

TEST(SummaryFilterMatch, EntriesThatPass) {
  const EntryList list = InformationEntries();
  // Alternatives apply to the phrases, but ranges must all hold: "acceptance, event, time 36500.."
  // starts from 1, 3, 4 and 6 and loses entry 1, whose time is 36000. "seq ..150" takes entry 7
  // with its 0 but not the entries with -1. "pkt 2-5" keeps entry 5, as its packet number is
  // known.
  const MatchCase cases[] = {
      {"", {1, 2, 3, 4, 5, 6, 7}},
      {"event", {1, 3}},
      {"acceptance", {4, 6}},
      {"!empty, !unknown", {1, 3, 4, 6, 7}},
      // Ranges include both ends; entries without a value never pass.
      {"seq 100-200", {1, 3, 4}},
      {"seq ..150", {1, 3, 7}},
      {"seq 0", {7}},
      {"time 36000-37000", {1, 3, 4}},
      {"time 37001..", {6}},
      {"pkt 1", {1, 2}},
      {"pkt 2-5", {3, 4, 5, 6}},
      {"acceptance, event, time 36500..", {3, 4, 6}},
      {"seq 150-200 time 36000-36999", {3}},
      {"memory seq 0-0", {7}},
      {"complete", {}},
  };
  for (const MatchCase& c : cases) {
    const SummaryFilterParse p = ParseSummaryFilter(c.text);
    ASSERT_TRUE(p.Ok()) << c.text << ": " << p.error;
    EXPECT_EQ(MatchingEntries(list, p.filter), c.entries) << c.text;
  }
}

TEST(SummaryFilterMatch, AppendsOnlyTheAskedEntriesClampedToTheList) {
  const EntryList list = InformationEntries();
  // This filter drops entry 2 alone, so any other gap in the results comes from the asked range.
  const SummaryFilter f = ParseSummaryFilter("!empty").filter;
  std::vector<std::int64_t> out{99};  // kept: the function appends
  AppendMatchingEntries(list, f, 3, 5, out);
  EXPECT_EQ(out, (std::vector<std::int64_t>{99, 3, 4, 5}));
  out.clear();
  // Both ends lie outside the list and are pulled in to 1 and 7.
  AppendMatchingEntries(list, f, -4, 100, out);
  EXPECT_EQ(out, (std::vector<std::int64_t>{1, 3, 4, 5, 6, 7}));
  out.clear();
  // A range that runs backwards, one that starts after entry 7 and one on an empty list each add
  // nothing.
  AppendMatchingEntries(list, f, 6, 5, out);
  AppendMatchingEntries(list, f, 8, 10, out);
  AppendMatchingEntries(EntryList(), f, 1, 10, out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace taviron
