#pragma once

// The readings of one short-form test: the eight auxiliary data packets that
// follow the chosen first packet, the 29 readings of each, the RF
// calibration report of the test and the conversion of every reading to
// engineering units with the test's own AD590 cold-junction temperature.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/calibration/conversion.h"
#include "core/shorttest/test_mode.h"
#include "core/telemetry/packet_reader.h"
#include "core/telemetry/packet_store.h"
#include "core/viewers/auxiliary_layout.h"

namespace taviron {

inline constexpr int kTestSlotCount = 8;
// Each slot is one auxiliary data packet with its readings.
inline constexpr int kReadingsPerSlot = kMaxAuxReadings;
inline constexpr int kTestReadingCount = kTestSlotCount * kReadingsPerSlot;  // 232
// Packets of a test lie within this many seconds of its start.
inline constexpr std::int64_t kTestDurationSeconds = 900;

struct TestSlot {
  std::int64_t SlotEntry = 0;  // ScienceList entry; 0 = none
  bool SlotFilled = false;
};

struct TestReading {
  std::int16_t SensorID = 0;
  std::int32_t RawWord = 0;
  double ReadingVoltage = 0;
  double ReadingValue = 0;
  std::string ReadingUnits;
};

// word * (36.8 / 512) + 388.6, in kHz.
double Convert_RF_Frequency(std::uint32_t word);

// The information entries in the order of their lander times, so that the
// reports of a time window are found without walking the whole list (when
// every test of a large file is judged).
class InformationTimeIndex {
 public:
  explicit InformationTimeIndex(const EntryList& list);
  // The entries whose lander time t has after < t < before, in list order.
  std::vector<std::int64_t> Between(std::int64_t after, std::int64_t before) const;

 private:
  struct Stamp {
    std::int32_t time;
    std::int64_t entry;
  };
  std::vector<Stamp> byTime_;
};

class ShortTestData {
 public:
  std::int64_t StartSequenceCount = 0;
  std::int64_t StartLanderTime = 0;
  std::array<TestSlot, kTestSlotCount + 1> Slots{};           // 1..8
  std::array<TestReading, kTestReadingCount + 1> Readings{};  // 1..232
  double Ad590Temperature = 0;   // mean of the test's AD590 readings, oC
  double ColdJunctionValue = 0;  // microvolts
  // A later entry ended the collection: entries appended to the list
  // afterwards cannot fill a slot.
  bool CollectionEnded = false;
  bool RfFound = false;
  double RfFrequency = 0;  // kHz

  // ReadingNumber of reading j (1..29) of slot s (1..8).
  static int ReadingNumber(int slot, int j) { return (slot - 1) * kReadingsPerSlot + j; }

  void Clear();
  // Fills the slots from ScienceList entry `selected` upwards (the entry
  // must be valid).
  void Collect(const EntryList& science, std::int64_t selected);
  // Whether an information packet at lander time `t` lies in the test's
  // window, where its RF calibration report is looked for.
  bool InReportWindow(std::int64_t t) const {
    return t > StartLanderTime && t < StartLanderTime + kTestDurationSeconds;
  }
  // "Test started at Lander time <t> seconds".
  std::string StartCaption() const;
  // Reads the readings of the filled slots and searches the RF calibration
  // report.  A packet claiming more than 29 readings gives its first 29.
  // With `times`, the RF report is looked for among the entries of its
  // time window only; the report found is the same.
  void Load_Test_Data(const PacketStore& store, PacketReader& reader, const SensorTable& sensors,
                      const InformationTimeIndex* times = nullptr);
  // The entries of the filled slots (element s for slot s) and of the
  // information packets that may hold the RF report, copied out of a store
  // so that the readings can be loaded apart from it.
  struct TestPackets {
    // A slot without a packet in the store has none.
    std::array<std::optional<PacketEntry>, kTestSlotCount + 1> slotPackets{};
    std::vector<PacketEntry> reportCandidates;  // in list order
  };
  // After Collect: the packets Load_Test_Data reads.
  TestPackets PacketsOf(const PacketStore& store, const InformationTimeIndex* times) const;
  // Load_Test_Data from those packets alone.
  void Load_Test_Data(const TestPackets& packets, PacketReader& reader, const SensorTable& sensors);
  // AD590 temperature, cold-junction term and every reading's value and
  // units.
  void Convert(const ConversionTables& tables, ShortTestMode mode);

  // R(n), 0 outside 1..232.
  double Value(int n) const;
  // Element s (1..8) is true when no packet filled slot s.
  std::array<bool, kTestSlotCount + 1> MissingSlots() const;
};

}  // namespace taviron
