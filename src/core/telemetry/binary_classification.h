#pragma once

// The pieces of the binary classification that the serial pass and the
// parallel load share, so that both file every entry alike: the kind of a
// packet, the walk over the instrument packets of one lander packet, the
// counters an entry raises and the copy of a housekeeping packet's sensor
// bytes.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/telemetry/byte_order.h"
#include "core/telemetry/packet_ids.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

// Kind of a packet by its identifier and subtype words (binary formats).
inline PacketKind BinaryKind(std::uint16_t id, std::uint16_t word14, std::uint16_t word16) {
  switch (id) {
    case kHousekeepingId:
      return word16 == 1   ? PacketKind::Concise
             : word16 == 2 ? PacketKind::Complete
                           : PacketKind::HousekeepingUnknown;
    case kEventId:
      return word14 == 0x0100   ? PacketKind::NormalProgressEvent
             : word14 == 0x0200 ? PacketKind::WarningAnomalousEvent
             : word14 == 0x0A00 ? PacketKind::NpeMemoryChecksum
                                : PacketKind::UnknownProgressEvent;
    case kAcceptanceId:
      return word14 == 0x0100   ? PacketKind::AcceptanceSuccess
             : word14 == 0x0200 ? PacketKind::AcceptanceFailure
             : word14 == 0x0A00 ? PacketKind::MemoryChecksum
                                : PacketKind::UnknownAcceptance;
    case kMemoryDumpId:
      return PacketKind::MemoryDump;
    case kScienceId:
      return word16 == 1   ? PacketKind::AuxiliaryData
             : word16 == 2 ? PacketKind::GcSpectrum
             : word16 == 3 ? PacketKind::IsotopeSpectrum
                           : PacketKind::ScienceUnknown;
    case kEmptyId:
      return PacketKind::Empty;
    default:
      return PacketKind::Unknown;
  }
}

// Raises by `n` the counters of an entry's list and kind, isotope spectra
// with the complete flag aside.
inline __attribute__((always_inline)) void RaiseKindCounters(PacketCounts& c, PacketKind kind,
                                                             std::int64_t n) {
  switch (ListOf(kind)) {
    case ListId::Housekeeping:
      c.HousekeepingCount += n;
      if (kind == PacketKind::Concise) c.ConciseCount += n;
      if (kind == PacketKind::Complete) c.CompleteCount += n;
      return;
    case ListId::Science:
      c.ScienceCount += n;
      if (kind == PacketKind::AuxiliaryData) c.AuxiliaryCount += n;
      if (kind == PacketKind::GcSpectrum) c.GcSpectrumCount += n;
      if (kind == PacketKind::IsotopeSpectrum) c.IsotopeSpectrumCount += n;
      return;
    case ListId::Information:
      c.InformationCount += n;
      switch (kind) {
        case PacketKind::NormalProgressEvent:
        case PacketKind::NpeMemoryChecksum:
          c.NormalEventCount += n;
          break;
        case PacketKind::WarningAnomalousEvent:
          c.WarningEventCount += n;
          break;
        case PacketKind::MemoryChecksum:
          c.MemoryChecksumCount += n;
          break;
        case PacketKind::MemoryDump:
          c.MemoryDumpCount += n;
          break;
        case PacketKind::AcceptanceSuccess:
          c.AcceptanceSuccessCount += n;
          break;
        case PacketKind::AcceptanceFailure:
          c.AcceptanceFailureCount += n;
          break;
        case PacketKind::UnknownProgressEvent:
        case PacketKind::UnknownAcceptance:
        case PacketKind::Unknown:
          c.UnknownCount += n;
          break;
        case PacketKind::Empty:
          c.EmptyCount += n;
          break;
        default:
          break;
      }
      return;
  }
}

// Whether an entry is an isotope spectrum with `completeFlagBit` set in its
// flags (it raises CompleteSpectraCount).
inline bool IsCompleteSpectrum(const PacketEntry& e, int completeFlagBit) {
  return e.Kind == PacketKind::IsotopeSpectrum && (e.SequenceFlags & completeFlagBit) != 0;
}

// Raises the counters of an entry's list and kind.  An isotope spectrum
// raises CompleteSpectraCount when its flags have `completeFlagBit` set.
inline __attribute__((always_inline)) void RaiseCounters(PacketCounts& c, const PacketEntry& e,
                                                         int completeFlagBit) {
  RaiseKindCounters(c, e.Kind, 1);
  if (IsCompleteSpectrum(e, completeFlagBit)) ++c.CompleteSpectraCount;
}

// The entries of a run by kind, taken without a branch per entry and
// turned into the counters once, when the run is done.
struct KindTally {
  std::int64_t kinds[kPacketKindCount] = {};
  std::int64_t completeSpectra = 0;

  void Add(const PacketEntry& e, int completeFlagBit) {
    ++kinds[static_cast<std::uint8_t>(e.Kind)];
    completeSpectra += IsCompleteSpectrum(e, completeFlagBit) ? 1 : 0;
  }
  // Every counter but LanderPacketCount raised by the entries taken.
  void AddTo(PacketCounts& c) const {
    for (int k = 0; k < kPacketKindCount; ++k) {
      if (kinds[k] != 0) RaiseKindCounters(c, static_cast<PacketKind>(k), kinds[k]);
    }
    c.CompleteSpectraCount += completeSpectra;
  }
};

// WalkLanderPacket in one byte order.  Each header word is read on its
// own, straight into a register, so that the next packet's place waits
// only for the load of the length word.
template <bool kByteReverse, class Visit>
inline __attribute__((always_inline)) void WalkLanderPacketAs(const std::uint8_t* record,
                                                              std::int64_t n, std::int64_t base,
                                                              Visit&& visit) {
  std::int64_t pos = 23;
  while (true) {
    // Header words 0..16 of the packet at record byte pos.  A packet starts
    // at byte 250 at the latest, so they lie inside the record.
    const std::uint8_t* header = record + (pos - 1);
    const auto word = [header](int k) {
      std::uint16_t w;
      ReadWordsAt(header + 2 * k, kByteReverse, &w, 1);
      return w;
    };
    const std::uint16_t id = word(0);
    const std::uint16_t sequence = word(1);
    const int flags = (sequence & 0xC000) / 16384;
    const int count = sequence & 0x3FFF;
    const std::int64_t length = static_cast<std::int64_t>(word(2)) + 7;
    const std::int64_t time = LanderTimeOfWords(word(3), word(4));
    const std::int64_t position = base + pos;
    pos += length;
    // The fields first, then the entry in one piece: its packed fields are
    // then put together in a register, not a byte at a time in memory.
    PacketKind kind;
    std::int32_t packetLength = -1, sequenceCount = -1, landerTime = -1;
    std::uint8_t sequenceFlags = 0;
    if (!IsKnownPacketId(id)) {
      kind = id == kEmptyId ? PacketKind::Empty : PacketKind::Unknown;
      pos = 282;  // the rest of the lander packet is skipped
    } else {
      const std::uint16_t w14 = (id == kEventId || id == kAcceptanceId) ? word(7) : 0;
      const std::uint16_t w16 = (id == kHousekeepingId || id == kScienceId) ? word(8) : 0;
      kind = BinaryKind(id, w14, w16);
      packetLength = static_cast<std::int32_t>(length);
      sequenceCount = count;
      landerTime = static_cast<std::int32_t>(time);
      if (ListOf(kind) == ListId::Science) sequenceFlags = static_cast<std::uint8_t>(flags);
    }
    const PacketEntry e{.FilePosition = position,
                        .SequenceCount = sequenceCount,
                        .SequenceFlags = sequenceFlags,
                        .Kind = kind,
                        .LanderPacketNumber = static_cast<std::int32_t>(n),
                        .PacketLength = packetLength,
                        .LanderTime = landerTime};
    visit(e);
    if (pos > 250) return;
  }
}

// Walks the instrument packets of lander packet n, whose bytes are
// `record` (R of them, zeros past the end of the file) and whose first byte
// is at the 0-based file offset `base`.  Hands each packet's entry to
// visit() in file order.  Every lander packet is walked on its own: nothing
// carries over from one to the next.
template <class Visit>
inline __attribute__((always_inline)) void WalkLanderPacket(const std::uint8_t* record,
                                                            std::int64_t n, std::int64_t base,
                                                            bool byteReverse, Visit&& visit) {
  if (byteReverse) {
    WalkLanderPacketAs<true>(record, n, base, visit);
  } else {
    WalkLanderPacketAs<false>(record, n, base, visit);
  }
}

// Entries of each list.
struct ListTally {
  std::int64_t housekeeping = 0, science = 0, information = 0;
};

// Adds to `t` the entries that WalkLanderPacket gives each list for the
// same lander packet, reading only the identifier and length words.
inline void TallyLanderPacket(const std::uint8_t* record, bool byteReverse, ListTally& t) {
  std::int64_t pos = 23;
  while (true) {
    const std::uint8_t* b = record + (pos - 1);
    const auto word = [&](int offset) {
      return static_cast<std::int64_t>(WordOf(b[offset], b[offset + 1], byteReverse));
    };
    switch (word(0)) {
      case kHousekeepingId:
        ++t.housekeeping;
        break;
      case kScienceId:
        ++t.science;
        break;
      case kEventId:
      case kAcceptanceId:
      case kMemoryDumpId:
        ++t.information;
        break;
      default:  // empty or unknown: the rest of the lander packet is skipped
        ++t.information;
        return;
    }
    pos += word(4) + 7;
    if (pos > 250) return;
  }
}

// Offsets of the sensor bytes in the file order of the packet's bytes: the
// partner byte of the same word when the file is stored low byte first.
struct SensorLayout {
  // How a row is copied from the bytes between the first and the last
  // sensor byte of the packet.
  enum class Copy : std::uint8_t {
    Run,           // consecutive sensors in packet order: one copy
    SwappedWords,  // consecutive whole words stored low byte first
    Gathered,      // any other table: a byte at a time
  };
  std::vector<std::int64_t> fileOffsets;
  std::int64_t minOffset = 0, maxOffset = 0;
  Copy copy = Copy::Gathered;
  // Sensors at consecutive packet offsets (the usual table) copy as a run.
  bool consecutive = false;
  bool reversed = false;
  std::int64_t firstPacketOffset = 0;
  SensorLayout(const std::vector<std::int32_t>& offsets, bool byteReverse) : reversed(byteReverse) {
    consecutive = !offsets.empty();
    for (size_t j = 0; j < offsets.size(); ++j) {
      if (offsets[j] != offsets[0] + static_cast<std::int64_t>(j)) consecutive = false;
    }
    if (!offsets.empty()) firstPacketOffset = offsets[0];
    for (std::int32_t off : offsets) {
      const std::int64_t o = PacketByteOffset(off, byteReverse);
      fileOffsets.push_back(o);
    }
    if (!fileOffsets.empty()) {
      minOffset = *std::min_element(fileOffsets.begin(), fileOffsets.end());
      maxOffset = *std::max_element(fileOffsets.begin(), fileOffsets.end());
    }
    if (consecutive && !reversed) {
      copy = Copy::Run;
    } else if (consecutive && firstPacketOffset % 2 == 0 && offsets.size() % 2 == 0) {
      copy = Copy::SwappedWords;
    }
  }
  size_t Width() const { return static_cast<size_t>(maxOffset - minOffset + 1); }
};

// The `n` bytes at `span` (n even) with the two bytes of each word swapped,
// eight words at a time.
inline void CopySwappingWords(std::uint8_t* row, const std::uint8_t* span, size_t n) {
  using Words = std::uint16_t __attribute__((vector_size(16)));
  size_t j = 0;
  for (; j + 16 <= n; j += 16) {
    Words w;
    std::memcpy(&w, span + j, 16);
    w = (w << 8) | (w >> 8);
    std::memcpy(row + j, &w, 16);
  }
  for (; j < n; j += 2) {
    std::uint16_t w;
    std::memcpy(&w, span + j, 2);
    w = static_cast<std::uint16_t>(w << 8 | w >> 8);
    std::memcpy(row + j, &w, 2);
  }
}

// A row of a table that is no run: a byte at a time, from `span` (the
// bytes from the first sensor byte on) or, when the packet's sensor bytes
// do not all lie in the bytes at hand (span null), through `f`.
template <class Bytes>
__attribute__((noinline)) void GatherSensorRow(std::uint8_t* row, std::int64_t p,
                                               const std::uint8_t* span, Bytes& f,
                                               const SensorLayout& l) {
  const size_t n = l.fileOffsets.size();
  if (span && l.consecutive) {
    // Low byte first: packet byte o is file byte o XOR 1.
    const std::int64_t base = -l.minOffset;
    std::int64_t o = l.firstPacketOffset;
    for (size_t j = 0; j < n; ++j, ++o) row[j] = span[PacketByteOffset(o, true) + base];
  } else if (span) {
    for (size_t j = 0; j < n; ++j) row[j] = span[l.fileOffsets[j] - l.minOffset];
  } else {
    for (size_t j = 0; j < n; ++j) row[j] = f.Byte(p + l.fileOffsets[j]);
  }
}

// Sensor bytes of the housekeeping packet at the 1-based position `p` into
// `row`, read through `f` (a TelemetryFile or a RecordBlock: Span and Byte
// at 1-based positions).
template <class Bytes>
inline __attribute__((always_inline)) void FillSensorRow(std::uint8_t* row, std::int64_t p,
                                                         Bytes& f, const SensorLayout& l) {
  if (!row || l.fileOffsets.empty()) return;
  const std::int64_t first = p + l.minOffset;
  const std::uint8_t* span = first >= 1 ? f.Span(first, l.Width()) : nullptr;
  if (span && l.copy == SensorLayout::Copy::Run) {
    std::memcpy(row, span, l.fileOffsets.size());
  } else if (span && l.copy == SensorLayout::Copy::SwappedWords) {
    CopySwappingWords(row, span, l.fileOffsets.size());
  } else {
    GatherSensorRow(row, p, span, f, l);
  }
}

}  // namespace taviron
