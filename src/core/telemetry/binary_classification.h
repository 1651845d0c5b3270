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

// Raises the counters of an entry's list and kind.  An isotope spectrum
// raises CompleteSpectraCount when its flags have `completeFlagBit` set.
inline __attribute__((always_inline)) void RaiseCounters(PacketCounts& c, const PacketEntry& e,
                                                         int completeFlagBit) {
  switch (ListOf(e.Kind)) {
    case ListId::Housekeeping:
      ++c.HousekeepingCount;
      if (e.Kind == PacketKind::Concise) ++c.ConciseCount;
      if (e.Kind == PacketKind::Complete) ++c.CompleteCount;
      return;
    case ListId::Science:
      ++c.ScienceCount;
      if (e.Kind == PacketKind::AuxiliaryData) ++c.AuxiliaryCount;
      if (e.Kind == PacketKind::GcSpectrum) ++c.GcSpectrumCount;
      if (e.Kind == PacketKind::IsotopeSpectrum) {
        ++c.IsotopeSpectrumCount;
        if ((e.SequenceFlags & completeFlagBit) != 0) ++c.CompleteSpectraCount;
      }
      return;
    case ListId::Information:
      ++c.InformationCount;
      switch (e.Kind) {
        case PacketKind::NormalProgressEvent:
        case PacketKind::NpeMemoryChecksum:
          ++c.NormalEventCount;
          break;
        case PacketKind::WarningAnomalousEvent:
          ++c.WarningEventCount;
          break;
        case PacketKind::MemoryChecksum:
          ++c.MemoryChecksumCount;
          break;
        case PacketKind::MemoryDump:
          ++c.MemoryDumpCount;
          break;
        case PacketKind::AcceptanceSuccess:
          ++c.AcceptanceSuccessCount;
          break;
        case PacketKind::AcceptanceFailure:
          ++c.AcceptanceFailureCount;
          break;
        case PacketKind::UnknownProgressEvent:
        case PacketKind::UnknownAcceptance:
        case PacketKind::Unknown:
          ++c.UnknownCount;
          break;
        case PacketKind::Empty:
          ++c.EmptyCount;
          break;
        default:
          break;
      }
      return;
  }
}

// The nine words at `bytes`: first byte * 256 + second byte, or the other
// way round when byteReverse is set.
inline __attribute__((always_inline)) void ReadWords(const std::uint8_t* bytes, bool byteReverse,
                                                     std::uint16_t (&words)[9]) {
  ReadWordsAt(bytes, byteReverse, words, 9);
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
  std::int64_t pos = 23;
  while (true) {
    // Header words 0..16 of the packet at record byte pos.  A packet starts
    // at byte 250 at the latest, so they lie inside the record.
    std::uint16_t h[9];
    ReadWords(record + (pos - 1), byteReverse, h);
    const std::uint16_t id = h[0];
    const std::uint16_t sequence = h[1];
    const int flags = (sequence & 0xC000) / 16384;
    const int count = sequence & 0x3FFF;
    const std::int64_t length = static_cast<std::int64_t>(h[2]) + 7;
    const std::int64_t time = LanderTimeOfWords(h[3], h[4]);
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
      const std::uint16_t w14 = (id == kEventId || id == kAcceptanceId) ? h[7] : 0;
      const std::uint16_t w16 = (id == kHousekeepingId || id == kScienceId) ? h[8] : 0;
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
  std::vector<std::int64_t> fileOffsets;
  std::int64_t minOffset = 0, maxOffset = 0;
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
  }
};

// Sensor bytes of the housekeeping packet at the 1-based position `p` into
// `row`, read through `f` (a TelemetryFile or a RecordBlock: Span and Byte
// at 1-based positions).
template <class Bytes>
void FillSensorRow(std::uint8_t* row, std::int64_t p, Bytes& f, const SensorLayout& l) {
  if (!row || l.fileOffsets.empty()) return;
  const std::int64_t first = p + l.minOffset;
  const std::uint8_t* span =
      first >= 1 ? f.Span(first, static_cast<size_t>(l.maxOffset - l.minOffset + 1)) : nullptr;
  const size_t n = l.fileOffsets.size();
  if (span && l.consecutive && !l.reversed) {
    std::memcpy(row, span, n);
  } else if (span && l.consecutive && l.firstPacketOffset % 2 == 0 && n % 2 == 0) {
    // Low byte first, whole words: swap the two bytes of each, four words
    // at a time.
    size_t j = 0;
    for (; j + 8 <= n; j += 8) {
      std::uint64_t w;
      std::memcpy(&w, span + j, 8);
      w = ((w >> 8) & 0x00FF00FF00FF00FFULL) | ((w & 0x00FF00FF00FF00FFULL) << 8);
      std::memcpy(row + j, &w, 8);
    }
    for (; j < n; j += 2) {
      std::uint16_t w;
      std::memcpy(&w, span + j, 2);
      w = static_cast<std::uint16_t>(w << 8 | w >> 8);
      std::memcpy(row + j, &w, 2);
    }
  } else if (span && l.consecutive) {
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

}  // namespace taviron
