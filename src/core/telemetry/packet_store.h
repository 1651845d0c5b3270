#pragma once

// The in-memory index of the loaded telemetry file: three lists of packet
// entries, the per-file counters, their copy from the previous load or poll,
// and the raw housekeeping sensor bytes.  The store keeps no packet bytes;
// every window reads the bytes it shows from the file again.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/telemetry/growing_array.h"
#include "core/telemetry/telemetry_format.h"

namespace taviron {

// Asks the system to back a large, freshly reserved buffer with huge pages
// where it can (fewer page faults while a big file is indexed).  No effect
// on small buffers or other systems.
void AdviseLargeBuffer(void* data, size_t bytes);

// ---------------------------------------------------------------------------
// Packet kinds.  The kind is a small code into the fixed label table;
// KindLabel yields the text with its padding spaces.
enum class PacketKind : std::uint8_t {
  Concise,                // " Concise  "
  Complete,               // " Complete "
  HousekeepingUnknown,    // " Unknown  "
  NormalProgressEvent,    // " Normal Progress Event   "
  WarningAnomalousEvent,  // " Warning Anomalous Event "
  NpeMemoryChecksum,      // " NPE - Memory Checksum   "
  UnknownProgressEvent,   // " Unknown - progress event"
  AcceptanceSuccess,      // " Acceptance Success      "
  AcceptanceFailure,      // " Acceptance Failure      "
  MemoryChecksum,         // " Memory Checksum         "
  UnknownAcceptance,      // " Unknown - acceptance    "
  MemoryDump,             // " Memory Dump             "
  AuxiliaryData,          // " Auxiliary Data   "
  GcSpectrum,             // " GC spectrum      "
  IsotopeSpectrum,        // " Isotope spectrum "
  ScienceUnknown,         // " Unknown          "
  Empty,                  // "  Empty  "
  Unknown,                // " Unknown "
};
inline constexpr int kPacketKindCount = 18;

std::string_view KindLabel(PacketKind kind);

// ---------------------------------------------------------------------------
// One instrument packet.  20 bytes: the file position, sequence count,
// flags and kind share one 64-bit word, which limits files to 256 GiB.
inline constexpr std::int64_t kMaxFilePosition = (std::int64_t{1} << 38) - 1;

struct __attribute__((packed, aligned(4))) PacketEntry {
  std::int64_t FilePosition : 39 = 0;    // 1-based position of the first byte; 0 for OSK
  std::int64_t SequenceCount : 15 = -1;  // 0..16383; -1 in empty and unknown entries
  std::uint64_t SequenceFlags : 2 = 0;   // 0..3; science entries only
  PacketKind Kind : 8 = PacketKind::Empty;
  std::int32_t LanderPacketNumber = 0;  // 1-based lander packet holding the packet
  std::int32_t PacketLength = -1;       // bytes; -1 in empty and unknown entries
  std::int32_t LanderTime = -1;         // seconds; -1 in empty and unknown entries

  std::string_view KindLabel() const { return taviron::KindLabel(Kind); }
  bool operator==(const PacketEntry&) const = default;
};
static_assert(sizeof(PacketEntry) == 20, "entries are kept compact");

// ---------------------------------------------------------------------------
struct PacketCounts {
  std::int64_t LanderPacketCount = 0;
  std::int64_t HousekeepingCount = 0;
  std::int64_t ScienceCount = 0;
  std::int64_t InformationCount = 0;
  std::int64_t CompleteCount = 0;
  std::int64_t ConciseCount = 0;
  std::int64_t AuxiliaryCount = 0;
  std::int64_t GcSpectrumCount = 0;
  std::int64_t IsotopeSpectrumCount = 0;
  std::int64_t CompleteSpectraCount = 0;
  std::int64_t NormalEventCount = 0;
  std::int64_t WarningEventCount = 0;
  std::int64_t MemoryChecksumCount = 0;
  std::int64_t MemoryDumpCount = 0;
  std::int64_t AcceptanceSuccessCount = 0;
  std::int64_t AcceptanceFailureCount = 0;
  std::int64_t UnknownCount = 0;
  std::int64_t EmptyCount = 0;

  bool operator==(const PacketCounts&) const = default;
};

// Name and value of every counter, in table order (LanderPacketCount first,
// EmptyCount last).
struct NamedCounter {
  std::string_view name;
  std::int64_t value;
};
std::vector<NamedCounter> ListCounters(const PacketCounts& counts);

// ---------------------------------------------------------------------------
// A list of entries numbered from 1 (index 0 is never used).
class EntryList {
 public:
  EntryList() : entries_(1, PacketEntry{}) {}
  // Number of entries (the list's counter).
  std::int64_t Count() const { return static_cast<std::int64_t>(entries_.size()) - 1; }
  bool Valid(std::int64_t k) const { return k >= 1 && k <= Count(); }
  // Entry k, 1-based.  k must be valid.
  const PacketEntry& operator[](std::int64_t k) const { return entries_[static_cast<size_t>(k)]; }
  PacketEntry& operator[](std::int64_t k) { return entries_[static_cast<size_t>(k)]; }
  void Append(const PacketEntry& e) { entries_.push_back(e); }
  void Reserve(std::int64_t n) {
    const size_t before = entries_.capacity();
    entries_.reserve(static_cast<size_t>(n) + 1);
    if (entries_.capacity() != before) {
      AdviseLargeBuffer(entries_.data(), entries_.capacity() * sizeof(PacketEntry));
    }
  }
  // Makes the list `count` entries long (count >= Count()) and returns its
  // storage, indexed like the list.  The entries after the present ones are
  // left unwritten: the caller writes every one of them before the list is
  // read.
  PacketEntry* ExtendUnwritten(std::int64_t count) {
    Reserve(count);
    entries_.resize(static_cast<size_t>(count) + 1);
    return entries_.data();
  }
  // Drops the entries after the first `count` (count <= Count()).
  void Truncate(std::int64_t count) { entries_.resize(static_cast<size_t>(count) + 1); }
  void Clear() { entries_.resize(1); }
  void ShrinkToFit() { entries_.shrink_to_fit(); }
  size_t CapacityBytes() const { return entries_.capacity() * sizeof(PacketEntry); }
  // Iteration over entries 1..Count.
  const PacketEntry* begin() const { return entries_.data() + 1; }
  const PacketEntry* end() const { return entries_.data() + entries_.size(); }
  bool operator==(const EntryList& other) const {
    return Count() == other.Count() && std::equal(begin(), end(), other.begin());
  }

 private:
  GrowingArray<PacketEntry> entries_;
};

// Raw housekeeping sensor bytes: cell (sensor j, housekeeping entry k), both
// 1-based.  Cells not yet filled read 0; the table keeps its cells when it
// grows by entries.
class SensorByteTable {
 public:
  void Reset(int sensorCount) {
    sensors_ = sensorCount < 0 ? 0 : sensorCount;
    bytes_.clear();
    filled_ = 0;
  }
  int SensorCount() const { return sensors_; }
  std::int64_t EntryCount() const {
    return sensors_ == 0 ? entries_ : static_cast<std::int64_t>(bytes_.size()) / sensors_;
  }
  void ResizeEntries(std::int64_t entries) {
    entries_ = entries;
    bytes_.resize(static_cast<size_t>(entries) * static_cast<size_t>(sensors_), 0);
    if (filled_ > entries) filled_ = entries;
  }
  std::uint8_t Get(int sensor, std::int64_t entry) const {
    if (sensor < 1 || sensor > sensors_ || entry < 1 || entry > EntryCount()) return 0;
    return bytes_[Index(sensor, entry)];
  }
  void Set(int sensor, std::int64_t entry, std::uint8_t value) {
    if (sensor < 1 || sensor > sensors_ || entry < 1 || entry > EntryCount()) return;
    bytes_[Index(sensor, entry)] = value;
  }
  // The S bytes of entry k (sensor 1 first); empty span when out of range.
  const std::uint8_t* Row(std::int64_t entry) const {
    if (entry < 1 || entry > EntryCount() || sensors_ == 0) return nullptr;
    return bytes_.data() + Index(1, entry);
  }
  std::uint8_t* MutableRow(std::int64_t entry) {
    if (entry < 1 || entry > EntryCount() || sensors_ == 0) return nullptr;
    return bytes_.data() + Index(1, entry);
  }
  // Entries 1..FilledEntries() hold their bytes.
  std::int64_t FilledEntries() const { return filled_; }
  void SetFilledEntries(std::int64_t n) { filled_ = n; }
  size_t CapacityBytes() const { return bytes_.capacity(); }
  size_t SizeBytes() const { return bytes_.size(); }
  void ShrinkToFit() { bytes_.shrink_to_fit(); }
  void ReserveEntries(std::int64_t entries) {
    const size_t before = bytes_.capacity();
    bytes_.reserve(static_cast<size_t>(entries) * static_cast<size_t>(sensors_));
    if (bytes_.capacity() != before) AdviseLargeBuffer(bytes_.data(), bytes_.capacity());
  }
  // Grows the table to `entries` entries without writing the new cells: the
  // caller writes every one of them before the table is read.
  void ExtendUnwritten(std::int64_t entries) {
    ReserveEntries(entries);
    entries_ = entries;
    bytes_.resize(static_cast<size_t>(entries) * static_cast<size_t>(sensors_));
  }
  // Appends a row for the next entry and returns it (zero-filled).
  std::uint8_t* AppendRow() {
    ++entries_;
    bytes_.resize(bytes_.size() + static_cast<size_t>(sensors_), 0);
    return sensors_ == 0 ? nullptr : bytes_.data() + bytes_.size() - sensors_;
  }
  bool operator==(const SensorByteTable& other) const {
    return sensors_ == other.sensors_ && EntryCount() == other.EntryCount() &&
           filled_ == other.filled_ && bytes_ == other.bytes_;
  }

 private:
  size_t Index(int sensor, std::int64_t entry) const {
    return static_cast<size_t>(entry - 1) * static_cast<size_t>(sensors_) +
           static_cast<size_t>(sensor - 1);
  }
  int sensors_ = 0;
  std::int64_t entries_ = 0;
  std::int64_t filled_ = 0;
  GrowingArray<std::uint8_t> bytes_;
};

struct PacketStore {
  EntryList HousekeepingList;
  EntryList ScienceList;
  EntryList InformationList;
  PacketCounts Counts;
  PacketCounts PreviousCounts;
  SensorByteTable SensorBytes;
  // OSK files: byte offset (0-based) in the text file of the first value of
  // each lander packet's record, index 1..LanderPacketCount (index 0 is the
  // header record).  Built once per load so a window reads one record.
  std::vector<std::int64_t> OskRecordOffsets;

  // Memory used by the lists and tables, in bytes.
  size_t MemoryBytes() const;
  std::int64_t TotalEntries() const {
    return HousekeepingList.Count() + ScienceList.Count() + InformationList.Count();
  }
  // Same entries, counters, sensor bytes and record offsets.
  bool operator==(const PacketStore&) const = default;
};

// The entry nearest after (step +1) or before (step -1) entry k of `list`
// with the same kind as entry k; 0 when there is none (or k is no entry).
std::int64_t NextEntryOfKind(const EntryList& list, std::int64_t k, int step);

// Which list an entry kind is filed in.
enum class ListId : std::uint8_t { Housekeeping, Science, Information };
inline ListId ListOf(PacketKind kind) {
  switch (kind) {
    case PacketKind::Concise:
    case PacketKind::Complete:
    case PacketKind::HousekeepingUnknown:
      return ListId::Housekeeping;
    case PacketKind::AuxiliaryData:
    case PacketKind::GcSpectrum:
    case PacketKind::IsotopeSpectrum:
    case PacketKind::ScienceUnknown:
      return ListId::Science;
    default:
      return ListId::Information;
  }
}

}  // namespace taviron
