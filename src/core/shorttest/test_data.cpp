#include "core/shorttest/test_data.h"

#include <algorithm>

#include "core/display/number_format.h"

namespace taviron {

namespace {
constexpr std::uint16_t kRfCalibrationEvent = 55113;
constexpr int kRfWordOffset = 56;
constexpr int kEventIdentifierOffset = 16;
constexpr int kFirstAd590Reading = 6;
}  // namespace

// Word 0 gives 388.6 and word 512 gives 388.6 + 36.8 = 425.4.
double Convert_RF_Frequency(std::uint32_t word) { return word * (36.8 / 512) + 388.6; }

void ShortTestData::Clear() { *this = ShortTestData{}; }

void ShortTestData::Collect(const EntryList& science, std::int64_t selected) {
  Slots = {};
  Readings = {};
  if (!science.Valid(selected)) return;
  const PacketEntry& first = science[selected];
  StartSequenceCount = first.SequenceCount;
  StartLanderTime = first.LanderTime;
  for (std::int64_t k = selected; k <= science.Count(); ++k) {
    const PacketEntry& e = science[k];
    const std::int64_t q = e.SequenceCount;
    const std::int64_t t = e.LanderTime;
    if (q >= StartSequenceCount && q <= StartSequenceCount + kTestSlotCount - 1 &&
        e.Kind == PacketKind::AuxiliaryData && t >= StartLanderTime &&
        t <= StartLanderTime + kTestDurationSeconds) {
      TestSlot& slot = Slots[static_cast<size_t>(q - StartSequenceCount + 1)];
      if (!slot.SlotFilled) {
        slot.SlotEntry = k;
        slot.SlotFilled = true;
      }
    }
    if (q > StartSequenceCount + kTestSlotCount - 1) {
      CollectionEnded = true;
      break;
    }
  }
}

std::string ShortTestData::StartCaption() const {
  return "Test started at Lander time " + Dec(StartLanderTime) + " seconds";
}

InformationTimeIndex::InformationTimeIndex(const EntryList& list) {
  byTime_.reserve(static_cast<size_t>(list.Count()));
  for (std::int64_t k = 1; k <= list.Count(); ++k) byTime_.push_back({list[k].LanderTime, k});
  // The sort is stable, so entries with equal times stay in list order.
  std::stable_sort(byTime_.begin(), byTime_.end(),
                   [](const Stamp& a, const Stamp& b) { return a.time < b.time; });
}

std::vector<std::int64_t> InformationTimeIndex::Between(std::int64_t after,
                                                        std::int64_t before) const {
  // Starts behind the entries stamped exactly `after`, and the loop stops at `before`, so both
  // ends are excluded: for 1000 and 1900 the times 1001 to 1899 are returned.
  const auto first = std::upper_bound(
      byTime_.begin(), byTime_.end(), after,
      [](std::int64_t t, const Stamp& s) { return t < static_cast<std::int64_t>(s.time); });
  std::vector<std::int64_t> entries;
  for (auto it = first; it != byTime_.end() && it->time < before; ++it) {
    entries.push_back(it->entry);
  }
  // Back from time order to list order, so that a caller taking the first match gets the same
  // entry as a walk through the whole list.
  std::sort(entries.begin(), entries.end());
  return entries;
}

ShortTestData::TestPackets ShortTestData::PacketsOf(const PacketStore& store,
                                                    const InformationTimeIndex* times) const {
  TestPackets p;
  const EntryList& science = store.ScienceList;
  for (int s = 1; s <= kTestSlotCount; ++s) {
    const std::int64_t k = Slots[static_cast<size_t>(s)].SlotEntry;
    if (k != 0 && science.Valid(k)) p.slotPackets[static_cast<size_t>(s)] = science[k];
  }
  // The report lies strictly inside the test's time window.
  const std::int64_t after = StartLanderTime;
  const std::int64_t before = StartLanderTime + kTestDurationSeconds;
  if (times) {
    for (std::int64_t k : times->Between(after, before)) {
      p.reportCandidates.push_back(store.InformationList[k]);
    }
  } else {
    for (const PacketEntry& e : store.InformationList) {
      if (InReportWindow(e.LanderTime)) p.reportCandidates.push_back(e);
    }
  }
  return p;
}

void ShortTestData::Load_Test_Data(const PacketStore& store, PacketReader& reader,
                                   const SensorTable& sensors, const InformationTimeIndex* times) {
  Load_Test_Data(PacketsOf(store, times), reader, sensors);
}

void ShortTestData::Load_Test_Data(const TestPackets& packets, PacketReader& reader,
                                   const SensorTable& sensors) {
  for (int s = 1; s <= kTestSlotCount; ++s) {
    const std::optional<PacketEntry>& slot = packets.slotPackets[static_cast<size_t>(s)];
    if (Slots[static_cast<size_t>(s)].SlotEntry == 0 || !slot) continue;
    const PacketEntry& e = *slot;
    const int n = AuxReadingsRead(reader.Word(e, kAuxReadingCountByte));
    for (int j = 1; j <= n; ++j) {
      TestReading& r = Readings[static_cast<size_t>(ReadingNumber(s, j))];
      r.SensorID =
          static_cast<std::int16_t>(Get_Sensor_ID(sensors, reader.Word(e, AuxChannelOffset(j))));
      const std::uint16_t w = reader.Word(e, AuxWordOffset(j));
      r.RawWord = w;
      r.ReadingVoltage = ADC_Voltage(w);
    }
  }

  RfFound = false;
  RfFrequency = 0;
  // The first entry of the list in the time window that is the report.
  for (const PacketEntry& e : packets.reportCandidates) {
    if (!InReportWindow(e.LanderTime)) continue;
    if (reader.IsEventPacket(e) && reader.Word(e, kEventIdentifierOffset) == kRfCalibrationEvent) {
      RfFound = true;
      RfFrequency = Convert_RF_Frequency(reader.Word(e, kRfWordOffset) & 0x0FFF);
      break;
    }
  }
}

void ShortTestData::Convert(const ConversionTables& tables, ShortTestMode mode) {
  // The first pass covers just the two AD590 readings, because the thermocouples in the second
  // pass need the cold-junction term made from them. The mode decides where the final one is.
  const int finalAd590 = FinalReadingOffset(mode) + kFirstAd590Reading;
  double sum = 0;
  int count = 0;
  for (int n : {kFirstAd590Reading, finalAd590}) {
    TestReading& r = Readings[static_cast<size_t>(n)];
    if (r.SensorID != kAd590Sensor) continue;
    double v = r.ReadingVoltage;
    ConvertSensorVoltage(tables, r.SensorID, v, r.ReadingValue, r.ReadingUnits);
    sum += r.ReadingValue;
    ++count;
  }
  // One usable reading stands for the mean by itself; with none the temperature is 0, which also
  // avoids dividing by zero.
  Ad590Temperature = count == 0 ? 0 : sum / count;
  ColdJunctionValue = NTypeTemperatureToEmf(*tables.thermocouple, Ad590Temperature);
  for (int n = 1; n <= kTestReadingCount; ++n) {
    TestReading& r = Readings[static_cast<size_t>(n)];
    // Thermocouple voltages get the cold-junction term before conversion, while other sensors are
    // converted from the voltage as read. The stored ReadingVoltage stays uncorrected either way.
    double v = IsThermocoupleSensor(r.SensorID)
                   ? ColdJunctionCorrected(r.ReadingVoltage, ColdJunctionValue)
                   : r.ReadingVoltage;
    ConvertSensorVoltage(tables, r.SensorID, v, r.ReadingValue, r.ReadingUnits);
  }
}

double ShortTestData::Value(int n) const {
  if (n < 1 || n > kTestReadingCount) return 0;
  return Readings[static_cast<size_t>(n)].ReadingValue;
}

std::array<bool, kTestSlotCount + 1> ShortTestData::MissingSlots() const {
  std::array<bool, kTestSlotCount + 1> missing{};
  for (int s = 1; s <= kTestSlotCount; ++s) missing[static_cast<size_t>(s)] = !Slots[s].SlotFilled;
  return missing;
}

}  // namespace taviron
