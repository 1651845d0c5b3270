/*
 * Holds the lookup rules for packet formats and kinds: names, record sizes, labels, and the list
 * that a kind belongs to. KindLabel and KindFromLabel are inverses over one shared table, and
 * ParseFormat reuses the names of FormatName. The store's counters and memory use are also
 * reported here.
 */
#include "telemetry/packet_store.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace taviron {

namespace {

// The position in this table is the numeric value of PacketKind, so the order must follow the
// enum. The blanks are part of each label: three entries read "Unknown" and differ only in the
// number of trailing blanks, so trimming them would make KindFromLabel return the first one.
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

std::string_view FormatName(FileFormat format) {
  switch (format) {
    case FileFormat::CSS: return "CSS";
    case FileFormat::QM: return "QM";
    case FileFormat::GRM: return "GRM";
    case FileFormat::FM: return "FM";
    case FileFormat::OSK: return "OSK";
    case FileFormat::None: break;
  }
  return "";
}

std::optional<FileFormat> ParseFormat(std::string_view name) {
  std::string upper(name);
  // toupper is undefined for negative values other than EOF, hence the cast through unsigned char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // None is left out on purpose of the match: its name is empty, and an empty input must give
  // nullopt. "fm" matches FM, but " FM" does not, as blanks are not trimmed.
  for (FileFormat f : {FileFormat::CSS, FileFormat::QM, FileFormat::GRM, FileFormat::FM,
                       FileFormat::OSK}) {
    if (upper == FormatName(f)) return f;
  }
  return std::nullopt;
}

int RecordSize(FileFormat format) {
  switch (format) {
    case FileFormat::CSS:
    case FileFormat::QM: return 282;
    case FileFormat::GRM:
    case FileFormat::FM: return 280;
    // OSK and None have no fixed size here, so callers must check for 0 before dividing or
    // stepping by it.
    default: return 0;
  }
}

std::string_view KindLabel(PacketKind kind) {
  const auto i = static_cast<size_t>(kind);
  // A value outside the enum gives an empty view; a negative one turns into a huge index and fails
  // the same test.
  return i < kLabels.size() ? kLabels[i] : std::string_view{};
}

std::optional<PacketKind> KindFromLabel(std::string_view label) {
  for (size_t i = 0; i < kLabels.size(); ++i) {
    if (kLabels[i] == label) return static_cast<PacketKind>(i);
  }
  return std::nullopt;
}

ListId ListOf(PacketKind kind) {
  switch (kind) {
    case PacketKind::Concise:
    case PacketKind::Complete:
    case PacketKind::HousekeepingUnknown: return ListId::Housekeeping;
    case PacketKind::AuxiliaryData:
    case PacketKind::GcSpectrum:
    case PacketKind::IsotopeSpectrum:
    case PacketKind::ScienceUnknown: return ListId::Science;
    // Every kind not named above lands in the information list, including values outside the enum.
    default: return ListId::Information;
  }
}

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

// OskRecordOffsets is counted by capacity, so slots reserved but not yet filled are included.
size_t PacketStore::MemoryBytes() const {
  return sizeof(PacketStore) + HousekeepingList.CapacityBytes() + ScienceList.CapacityBytes() +
         InformationList.CapacityBytes() + SensorBytes.CapacityBytes() +
         OskRecordOffsets.capacity() * sizeof(std::int64_t);
}

}  // namespace taviron
