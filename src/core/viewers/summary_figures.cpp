/*
 * Formats the packet store's counters and the sequence ranges of its two packet lists as display
 * texts. MakeSummaryFigures copies each counter through Dec and calls SequenceRange for the
 * housekeeping and science lists; nothing in the store is changed.
 */
#include "core/viewers/summary_figures.h"

#include "core/display/number_format.h"

namespace taviron {

namespace {

// The sequence counts of the first and of the last entry listed (the list's
// counter decides which is last), or "- N/A -" twice for an empty list.
void SequenceRange(const EntryList& list, std::int64_t counter, std::string& from,
                   std::string& to) {
  // The smaller of counter and list length is used, so the index cannot pass the end of the list:
  // a counter of 12 with 10 entries reads entry 10.
  const std::int64_t last = counter < list.Count() ? counter : list.Count();
  if (last < 1) {
    from = kNoSequenceRange;
    to = kNoSequenceRange;
    return;
  }
  // These are the counts of the first and last entries by position, not the lowest and highest, so
  // "from" can exceed "to".
  from = Dec(list[1].SequenceCount);
  to = Dec(list[last].SequenceCount);
}

}  // namespace

SummaryFigures MakeSummaryFigures(const PacketStore& store) {
  const PacketCounts& c = store.Counts;
  SummaryFigures f;
  f.LanderPackets = Dec(c.LanderPacketCount);
  f.HousekeepingPackets = Dec(c.HousekeepingCount);
  f.SciencePackets = Dec(c.ScienceCount);
  f.InformationPackets = Dec(c.InformationCount);
  // Lander packets are left out of the total, as they are the carriers: 40 housekeeping, 100
  // science and 10 information packets give 150.
  f.TotalPackets = Dec(c.HousekeepingCount + c.ScienceCount + c.InformationCount);

  f.ConcisePackets = Dec(c.ConciseCount);
  f.CompletePackets = Dec(c.CompleteCount);
  SequenceRange(store.HousekeepingList, c.HousekeepingCount, f.HousekeepingSequenceFrom,
                f.HousekeepingSequenceTo);

  f.AuxiliaryPackets = Dec(c.AuxiliaryCount);
  f.CompactSpectraPackets = Dec(c.GcSpectrumCount);
  // Counts packets, whereas CompleteSpectra below comes from a separate counter.
  f.CompleteSpectraPackets = Dec(c.IsotopeSpectrumCount);
  f.CompleteSpectra = Dec(c.CompleteSpectraCount);
  SequenceRange(store.ScienceList, c.ScienceCount, f.ScienceSequenceFrom, f.ScienceSequenceTo);

  f.NormalEvents = Dec(c.NormalEventCount);
  f.WarningEvents = Dec(c.WarningEventCount);
  f.MemoryDumps = Dec(c.MemoryDumpCount);
  f.MemoryChecksums = Dec(c.MemoryChecksumCount);
  f.AcceptanceSuccess = Dec(c.AcceptanceSuccessCount);
  f.AcceptanceFailure = Dec(c.AcceptanceFailureCount);
  f.UnknownPackets = Dec(c.UnknownCount);
  f.EmptyPackets = Dec(c.EmptyCount);
  return f;
}

}  // namespace taviron
