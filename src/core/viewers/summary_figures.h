#pragma once

// The values of the summary window's top area and of its three "Number of :"
// blocks, as the texts it shows, from the store's counters and lists.

#include <string>

#include "core/telemetry/packet_store.h"

namespace taviron {

// Shown for both ends of a sequence range when a list is empty.
inline constexpr const char* kNoSequenceRange = "- N/A -";

struct SummaryFigures {
  // Top area.
  std::string LanderPackets, HousekeepingPackets, SciencePackets, InformationPackets, TotalPackets;
  // Housekeeping tab.
  std::string ConcisePackets, CompletePackets, HousekeepingSequenceFrom, HousekeepingSequenceTo;
  // Science tab.
  std::string AuxiliaryPackets, CompactSpectraPackets, CompleteSpectraPackets, CompleteSpectra,
      ScienceSequenceFrom, ScienceSequenceTo;
  // Information tab.
  std::string NormalEvents, WarningEvents, MemoryDumps, MemoryChecksums, AcceptanceSuccess,
      AcceptanceFailure, UnknownPackets, EmptyPackets;
};

SummaryFigures MakeSummaryFigures(const PacketStore& store);

}  // namespace taviron
