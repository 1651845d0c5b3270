// The values of the summary window's top area and "Number of :" blocks.
#include "core/viewers/summary_figures.h"

#include <gtest/gtest.h>

namespace taviron {
namespace {

// The sequence count is narrowed to 16 bits, so values must fit a signed 16-bit number; -1 is used
// for an entry that has none.
PacketEntry WithSequence(PacketKind kind, int sequence) {
  PacketEntry e;
  e.Kind = kind;
  e.SequenceCount = static_cast<std::int16_t>(sequence);
  return e;
}

TEST(SummaryFiguresTest, EmptyStoreShowsZerosAndNoSequenceRanges) {
  const SummaryFigures f = MakeSummaryFigures(PacketStore{});
  EXPECT_EQ(f.LanderPackets, "0");
  EXPECT_EQ(f.TotalPackets, "0");
  EXPECT_EQ(f.EmptyPackets, "0");
  // With no entry there is no first or last sequence count, and a 0 could be taken for a real one.
  EXPECT_EQ(f.HousekeepingSequenceFrom, "- N/A -");
  EXPECT_EQ(f.HousekeepingSequenceTo, "- N/A -");
  EXPECT_EQ(f.ScienceSequenceFrom, "- N/A -");
  EXPECT_EQ(f.ScienceSequenceTo, "- N/A -");
}

TEST(SummaryFiguresTest, CountsAndSequenceRangesOfTheFirstAndLastEntries) {
  PacketStore s;
  s.HousekeepingList.Append(WithSequence(PacketKind::Complete, 15));
  s.HousekeepingList.Append(WithSequence(PacketKind::Concise, 16));
  s.HousekeepingList.Append(WithSequence(PacketKind::Complete, 90));
  s.ScienceList.Append(WithSequence(PacketKind::GcSpectrum, 4));
  s.InformationList.Append(WithSequence(PacketKind::Empty, -1));
  // The counts are set by hand and need not match the lists: seven isotope spectra are counted
  // while the science list has one entry, and the figure must be 7.
  PacketCounts& c = s.Counts;
  c.LanderPacketCount = 3;
  c.HousekeepingCount = 3;
  c.ScienceCount = 1;
  c.InformationCount = 1;
  c.CompleteCount = 2;
  c.ConciseCount = 1;
  c.GcSpectrumCount = 1;
  c.IsotopeSpectrumCount = 7;
  c.CompleteSpectraCount = 2;
  c.MemoryChecksumCount = 5;
  c.EmptyCount = 1;
  const SummaryFigures f = MakeSummaryFigures(s);
  EXPECT_EQ(f.LanderPackets, "3");
  // 3 housekeeping, 1 science and 1 information packet make 5; the 3 lander packets are not added
  // in.
  EXPECT_EQ(f.TotalPackets, "5");
  EXPECT_EQ(f.CompletePackets, "2");
  EXPECT_EQ(f.ConcisePackets, "1");
  EXPECT_EQ(f.CompactSpectraPackets, "1");   // GC spectra
  EXPECT_EQ(f.CompleteSpectraPackets, "7");  // isotope spectrum packets
  EXPECT_EQ(f.CompleteSpectra, "2");
  EXPECT_EQ(f.MemoryChecksums, "5");
  EXPECT_EQ(f.HousekeepingSequenceFrom, "15");
  // The range comes from the ends of the list, 15 and 90; the 16 in between does not appear.
  EXPECT_EQ(f.HousekeepingSequenceTo, "90");
  // A list of one entry has the same count at both ends.
  EXPECT_EQ(f.ScienceSequenceFrom, "4");
  EXPECT_EQ(f.ScienceSequenceTo, "4");
}

}  // namespace
}  // namespace taviron
