/*
 * Turns a sensor's housekeeping byte into its engineering value, answering from tables filled
 * beforehand where it can. The constructor copies the conversion tables and fills one uncorrected
 * table; a table corrected for one AD590 byte is filled the first time that byte is asked for.
 * Value picks between these tables and a fresh conversion, and both paths rest on Convert, so they
 * agree. Reading converts afresh because it also needs the upper voltage and the units. Readable
 * and LastByteNeeded tell whether a packet is long enough to hold the bytes a reading uses.
 */
#include "core/calibration/converted_readings.h"

#include <algorithm>

namespace taviron {

namespace {

// Sensors up to this number are looked up; a table with more (the field
// types allow 32767) converts the others each time.
constexpr int kMaxCachedSensors = 64;

}  // namespace

bool CarriesSensorReadings(const PacketEntry& entry) {
  return entry.Kind == PacketKind::Concise || entry.Kind == PacketKind::Complete;
}

struct ConvertedReadings::CorrectedBlock {
  double emf = 0;
  std::vector<double> values;  // sensor x byte; thermocouples only
};

ConvertedReadings::ConvertedReadings() = default;

// The tables are copied first because Convert reads the members, not the argument; a null pointer
// leaves its member default-constructed. At the limit of 64 sensors plain_ holds 64 x 256 = 16384
// values.
ConvertedReadings::ConvertedReadings(const ConversionTables& tables) {
  if (tables.thermocouple) thermocouple_ = *tables.thermocouple;
  if (tables.sensors) sensors_ = *tables.sensors;
  if (tables.pressure) pressure_ = *tables.pressure;
  cached_ = std::min(sensors_.Count(), kMaxCachedSensors);
  plain_.assign(static_cast<size_t>(cached_) * 256, 0.0);
  for (int s = 1; s <= cached_; ++s) {
    for (int b = 0; b < 256; ++b) {
      // Sensors count from 1 but rows from 0: sensor 3 with byte 10 lands at 2 x 256 + 10 = 522.
      // Block and Value use the same formula, so the three must change together.
      plain_[static_cast<size_t>(s - 1) * 256 + static_cast<size_t>(b)] =
          Convert(s, static_cast<std::uint8_t>(b), false, 0.0);
    }
  }
}

ConvertedReadings::~ConvertedReadings() = default;

double ConvertedReadings::Convert(int sensor, std::uint8_t byte, bool correct, double emf) const {
  if (!sensors_.Valid(sensor)) return 0.0;
  double voltage = HousekeepingReadingToVoltage(sensors_, sensor, byte).VoltageLow;
  if (correct && IsThermocoupleSensor(sensor)) voltage = ColdJunctionCorrected(voltage, emf);
  double value = 0;
  std::string units;
  ConvertSensorVoltage(Tables(), sensor, voltage, value, units);
  return value;
}

double ConvertedReadings::ColdJunctionEmf(std::uint8_t ad590Byte) const {
  return Ad590ByteColdJunctionEmf(Tables(), ad590Byte);
}

const ConvertedReadings::CorrectedBlock& ConvertedReadings::Block(std::uint8_t ad590Byte) const {
  // Threads asking for the same byte wait until its block is complete; different bytes do not hold
  // each other up. If the build throws, the flag stays unset and the next caller tries again;
  // storing the block last keeps a half-filled one out of blocks_.
  std::call_once(once_[ad590Byte], [&] {
    auto block = std::make_unique<CorrectedBlock>();
    block->emf = ColdJunctionEmf(ad590Byte);
    block->values.assign(static_cast<size_t>(cached_) * 256, 0.0);
    for (int s = 1; s <= cached_; ++s) {
      // Rows of other sensors stay 0; Value reads those sensors from plain_.
      if (!IsThermocoupleSensor(s)) continue;
      for (int b = 0; b < 256; ++b) {
        block->values[static_cast<size_t>(s - 1) * 256 + static_cast<size_t>(b)] =
            Convert(s, static_cast<std::uint8_t>(b), true, block->emf);
      }
    }
    blocks_[ad590Byte] = std::move(block);
  });
  return *blocks_[ad590Byte];
}

double ConvertedReadings::Value(int sensor, std::uint8_t byte, std::uint8_t ad590Byte,
                                bool corrected) const {
  // A default-constructed object has cached_ 0, so every lookup ends in this branch and the empty
  // plain_ is not indexed.
  if (sensor < 1 || sensor > cached_) {
    if (!sensors_.Valid(sensor)) return 0.0;
    const bool correct = corrected && IsThermocoupleSensor(sensor);
    return Convert(sensor, byte, correct, correct ? ColdJunctionEmf(ad590Byte) : 0.0);
  }
  const size_t i = static_cast<size_t>(sensor - 1) * 256 + byte;
  if (corrected && IsThermocoupleSensor(sensor)) return Block(ad590Byte).values[i];
  return plain_[i];
}

double ConvertedReadings::Value(const PacketStore& store, int sensor, std::int64_t h,
                                bool corrected) const {
  const SensorByteTable& bytes = store.SensorBytes;
  // A store that keeps no AD590 byte corrects nothing.
  corrected = corrected && kAd590Sensor <= bytes.SensorCount();
  return Value(sensor, bytes.Get(sensor, h), bytes.Get(kAd590Sensor, h), corrected);
}

SensorReading ConvertedReadings::Reading(int sensor, std::uint8_t byte, std::uint8_t ad590Byte,
                                         bool corrected) const {
  SensorReading r;
  if (!sensors_.Valid(sensor)) return r;
  const HousekeepingVoltage v = HousekeepingReadingToVoltage(sensors_, sensor, byte);
  r.RawReading = v.RawReading;
  r.VoltageLow = v.VoltageLow;
  r.VoltageHigh = v.VoltageHigh;
  if (corrected && IsThermocoupleSensor(sensor)) {
    const double emf = ColdJunctionEmf(ad590Byte);
    r.VoltageLow = ColdJunctionCorrected(r.VoltageLow, emf);
    r.VoltageHigh = ColdJunctionCorrected(r.VoltageHigh, emf);
  }
  r.Units = sensors_[sensor].Units;
  ConvertSensorVoltage(Tables(), sensor, r.VoltageLow, r.Value, r.Units);
  // The second call gets its own copy of the units, so r.Units stays as the lower voltage left it.
  std::string highUnits = r.Units;
  ConvertSensorVoltage(Tables(), sensor, r.VoltageHigh, r.ValueHigh, highUnits);
  return r;
}

std::int64_t ConvertedReadings::LastByteNeeded(int sensor, int bytesPerEntry,
                                               bool corrected) const {
  if (!sensors_.Valid(sensor) || sensor > bytesPerEntry) return kNeverReadable;
  std::int64_t last = sensors_[sensor].HkByteOffset;
  // Without an AD590 sensor nothing is corrected.
  if (corrected && IsThermocoupleSensor(sensor) && sensors_.Valid(kAd590Sensor) &&
      kAd590Sensor <= bytesPerEntry) {
    last = std::max<std::int64_t>(last, sensors_[kAd590Sensor].HkByteOffset);
  }
  return last;
}

bool ConvertedReadings::Readable(const PacketStore& store, int sensor, std::int64_t h,
                                 bool corrected) const {
  if (!store.HousekeepingList.Valid(h) || h > store.SensorBytes.EntryCount()) return false;
  const PacketEntry& e = store.HousekeepingList[h];
  // The comparison is strict: with byte offsets 40 for a thermocouple and 90 for the AD590, a
  // corrected reading needs offset 90 and so a PacketLength of at least 91.
  return CarriesSensorReadings(e) &&
         LastByteNeeded(sensor, store.SensorBytes.SensorCount(), corrected) < e.PacketLength;
}

}  // namespace taviron
