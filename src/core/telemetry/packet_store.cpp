#include "core/telemetry/packet_store.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace taviron {

namespace {

// Indexed by the numeric value of PacketKind, so the order must match the enum: GcSpectrum is 13
// and picks the fourteenth label.
constexpr std::array<std::string_view, kPacketKindCount> kLabels = {
    " Concise  ",
    " Complete ",
    " Unknown  ",
    " Normal Progress Event   ",
    " Warning Anomalous Event ",
    " NPE - Memory Checksum   ",
    " Unknown - progress event",
    " Acceptance Success      ",
    " Acceptance Failure      ",
    " Memory Checksum         ",
    " Unknown - acceptance    ",
    " Memory Dump             ",
    " Auxiliary Data   ",
    " GC spectrum      ",
    " Isotope spectrum ",
    " Unknown          ",
    "  Empty  ",
    " Unknown ",
};

}  // namespace

std::string_view KindLabel(PacketKind kind) {
  const auto i = static_cast<size_t>(kind);
  // A code of 18 or more, which the 8-bit kind can hold, gives an empty label instead of a read
  // past the table.
  return i < kLabels.size() ? kLabels[i] : std::string_view{};
}

// Filled by hand: a counter added to PacketCounts appears here only once it gets its own row.
std::vector<NamedCounter> ListCounters(const PacketCounts& c) {
  return {
      {"LanderPacketCount", c.LanderPacketCount},
      {"HousekeepingCount", c.HousekeepingCount},
      {"ScienceCount", c.ScienceCount},
      {"InformationCount", c.InformationCount},
      {"CompleteCount", c.CompleteCount},
      {"ConciseCount", c.ConciseCount},
      {"AuxiliaryCount", c.AuxiliaryCount},
      {"GcSpectrumCount", c.GcSpectrumCount},
      {"IsotopeSpectrumCount", c.IsotopeSpectrumCount},
      {"CompleteSpectraCount", c.CompleteSpectraCount},
      {"NormalEventCount", c.NormalEventCount},
      {"WarningEventCount", c.WarningEventCount},
      {"MemoryChecksumCount", c.MemoryChecksumCount},
      {"MemoryDumpCount", c.MemoryDumpCount},
      {"AcceptanceSuccessCount", c.AcceptanceSuccessCount},
      {"AcceptanceFailureCount", c.AcceptanceFailureCount},
      {"UnknownCount", c.UnknownCount},
      {"EmptyCount", c.EmptyCount},
  };
}

void AdviseLargeBuffer(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  // Buffers under 8 MiB (four 2 MiB pages) are left alone.
  if (!data || bytes < 4 * kHuge) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // Rounds the start up and the end down to 2 MiB, so the advice stays inside the buffer: 9 MiB
  // starting at address 3 MiB gives 4 MiB to 12 MiB.
  const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHuge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

size_t PacketStore::MemoryBytes() const {
  // Uses capacities, not lengths, so reserved but unused room counts too.
  return sizeof(PacketStore) + HousekeepingList.CapacityBytes() + ScienceList.CapacityBytes() +
         InformationList.CapacityBytes() + SensorBytes.CapacityBytes() +
         OskRecordOffsets.capacity() * sizeof(std::int64_t);
}

// Only the sign of step matters, and the scan is linear. With kinds Empty, Unknown, Empty, going
// forward from 1 gives 3 and from 2 gives 0.
std::int64_t NextEntryOfKind(const EntryList& list, std::int64_t k, int step) {
  if (!list.Valid(k) || step == 0) return 0;
  const PacketKind kind = list[k].Kind;
  for (std::int64_t i = k + (step > 0 ? 1 : -1); list.Valid(i); i += step > 0 ? 1 : -1) {
    if (list[i].Kind == kind) return i;
  }
  return 0;
}

}  // namespace taviron
