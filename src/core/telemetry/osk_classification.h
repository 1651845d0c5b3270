#pragma once

// The rules that turn one OSK record into an entry and a row of sensor
// bytes, shared by the serial pass and the pass on worker threads.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/telemetry/osk_file.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

// Kind of an OSK record by its value 5 (identifier), 15 and 17 (subtypes).
inline PacketKind OskKind(double id, double v15, double v17) {
  if (id == 1844) {
    return v17 == 1   ? PacketKind::Concise
           : v17 == 2 ? PacketKind::Complete
                      : PacketKind::HousekeepingUnknown;
  }
  if (id == 1847) {
    return v15 == 1   ? PacketKind::NormalProgressEvent
           : v15 == 2 ? PacketKind::WarningAnomalousEvent
                      : PacketKind::UnknownProgressEvent;
  }
  if (id == 1841) {
    return v15 == 1   ? PacketKind::AcceptanceSuccess
           : v15 == 2 ? PacketKind::AcceptanceFailure
                      : PacketKind::UnknownAcceptance;
  }
  if (id == 1849) return PacketKind::MemoryDump;
  if (id == 1852) {
    return v17 == 1   ? PacketKind::AuxiliaryData
           : v17 == 2 ? PacketKind::GcSpectrum
           : v17 == 3 ? PacketKind::IsotopeSpectrum
                      : PacketKind::ScienceUnknown;
  }
  if (id == 0) return PacketKind::Empty;
  return PacketKind::Unknown;
}

// The entry of lander packet `record` from its values 1..136 (at indexes
// 1..136 of `values`), or the field that does not fit.
// `checked`, when set: the packet words to look at, as for
// CheckOskRecordFields; the others are known to fit.
inline std::optional<OskFieldFault> OskRecordEntry(const std::vector<double>& values,
                                                   std::int64_t record, PacketEntry& e,
                                                   const std::uint64_t* checked = nullptr) {
  e = PacketEntry{};
  e.LanderPacketNumber = static_cast<std::int32_t>(record);
  e.FilePosition = 0;
  e.Kind = OskKind(values[5], values[15], values[17]);
  OskEntryFields fields;
  if (auto fault = checked ? CheckOskRecordFields(values, e.Kind, fields, checked)
                           : CheckOskRecordFields(values, e.Kind, fields)) {
    return fault;
  }
  if (e.Kind != PacketKind::Empty && e.Kind != PacketKind::Unknown) {
    e.PacketLength = fields.packetLength;
    e.SequenceCount = fields.sequenceCount;
    e.LanderTime = fields.landerTime;
    if (ListOf(e.Kind) == ListId::Science) e.SequenceFlags = fields.sequenceFlags;
  }
  return std::nullopt;
}

// The value of a record (1-based; outside 1..136 for none) that holds
// packet byte f: Int(f / 2) + 9.
inline std::int64_t OskValueOfByte(std::int64_t f) {
  return (f >= 0 ? f / 2 : -((-f + 1) / 2)) + 9;
}

// The values of a record (1-based, ascending) that the rules here read as
// numbers: the identifier, the subtypes, the entry's fields and the words
// of the sensor bytes.  Every other value is only checked to fit a packet
// word.
inline std::vector<int> OskValuesRead(const std::vector<std::int32_t>& sensorOffsets) {
  std::vector<int> read = {5, 6, 7, 8, 9, 15, 17};
  for (const std::int32_t f : sensorOffsets) {
    const std::int64_t index = OskValueOfByte(f);
    if (index >= 1 && index <= kOskRecordValues) read.push_back(static_cast<int>(index));
  }
  std::sort(read.begin(), read.end());
  read.erase(std::unique(read.begin(), read.end()), read.end());
  return read;
}

// Whether the record's entry takes a row of sensor bytes.
inline bool OskRecordHasSensorRow(const std::vector<double>& values) { return values[5] == 1844; }

// Where the sensor bytes of a housekeeping record stand: packet byte f is
// in the 16-bit word of value Int(f/2) + 9, its high byte for an even f.
// Made once for a load from the sensor table's byte offsets.  Two bytes of
// one word share it: each word is turned into 16 bits once.
struct OskSensorPlan {
  std::vector<std::uint16_t> words;  // the values that hold sensor bytes, each once
  std::vector<std::uint16_t> slot;   // per byte: its word in `words`, or words.size() outside
  std::vector<std::uint8_t> shift;   // 8 for the high byte, 0 for the low
  explicit OskSensorPlan(const std::vector<std::int32_t>& sensorOffsets) {
    for (const std::int32_t f : sensorOffsets) {
      const std::int64_t index = OskValueOfByte(f);
      shift.push_back(f % 2 == 0 ? 8 : 0);
      if (index < 1 || index > kOskRecordValues) {
        slot.push_back(kNone);
        continue;
      }
      const auto at = std::find(words.begin(), words.end(), static_cast<std::uint16_t>(index));
      slot.push_back(static_cast<std::uint16_t>(at - words.begin()));
      if (at == words.end()) words.push_back(static_cast<std::uint16_t>(index));
    }
    for (std::uint16_t& k : slot) {
      if (k == kNone) k = static_cast<std::uint16_t>(words.size());
    }
    inOrder = words.size() == (slot.size() + 1) / 2;
    for (size_t j = 0; j < slot.size(); ++j) {
      inOrder = inOrder && slot[j] == j / 2 && shift[j] == (j % 2 == 0 ? 8 : 0);
    }
  }
  // Whether byte j of a row is byte j % 2 of word j / 2, the high one
  // first (as in a table of consecutive packet bytes from an even one): the
  // row is then the words, high bytes first.
  bool inOrder = false;
  static constexpr std::uint16_t kNone = 0xFFFF;
};

// The sensor bytes of a housekeeping record into row[0 .. plan size - 1]:
// a negative word v stands for v + 65536, a word that fits no 16 bits (or
// a byte outside the record) gives 0.  `values` holds the record's values
// 1..136 at indexes 1..136.
inline void FillOskSensorRow(const std::vector<double>& values, const OskSensorPlan& plan,
                             std::uint8_t* row) {
  if (!row) return;
  // The words, and a last one of 0 for the bytes outside the record.
  std::uint16_t word[kOskRecordValues + 1];
  const size_t W = plan.words.size();
  // Without a branch per word: signs and faults come in no order a
  // branch could learn.
  for (size_t i = 0; i < W; ++i) {
    double w = values[plan.words[i]];
    w += w < 0 ? 65536.0 : 0.0;
    const double held = ((w >= 0) & (w <= 65535)) ? w : 0.0;
    word[i] = static_cast<std::uint16_t>(static_cast<std::int32_t>(held));
  }
  word[W] = 0;
  const size_t S = plan.slot.size();
  if (plan.inOrder) {
    for (size_t i = 0; i < S / 2; ++i) {
      row[2 * i] = static_cast<std::uint8_t>(word[i] >> 8);
      row[2 * i + 1] = static_cast<std::uint8_t>(word[i]);
    }
    if (S % 2 != 0) row[S - 1] = static_cast<std::uint8_t>(word[S / 2] >> 8);
    return;
  }
  for (size_t j = 0; j < S; ++j) {
    row[j] = static_cast<std::uint8_t>(word[plan.slot[j]] >> plan.shift[j]);
  }
}

}  // namespace taviron
