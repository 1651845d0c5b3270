#pragma once

// The one source of converted housekeeping readings of a session
// generation.  A reading depends only on the sensor, its housekeeping byte
// and, for thermocouples corrected for the cold junction, the AD590 byte of
// the same packet; so each is converted once, on first use, and then looked
// up.  The housekeeping window, the housekeeping export, the trend, the
// archive and the limits all read their values here; the sensor table is
// never written.  The cache copies the conversion tables it was built from,
// so it stays valid however the session is moved; the session builds a new
// one for every new generation.  Lookups may run on several threads at once.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/calibration/config_tables.h"
#include "core/calibration/conversion.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

// Whether a housekeeping entry carries sensor readings: concise and complete
// packets do; an " Unknown  " housekeeping packet and an empty slot do not.
bool CarriesSensorReadings(const PacketEntry& entry);

// Everything the housekeeping window shows of one sensor reading.
struct SensorReading {
  std::int32_t RawReading = 0;
  double VoltageLow = 0;   // after cold-junction correction and pressure write-back
  double VoltageHigh = 0;  // the same for the upper end of the reading step
  double Value = 0;
  double ValueHigh = 0;
  std::string Units;
};

class ConvertedReadings {
 public:
  ConvertedReadings();  // no tables: every sensor is invalid
  explicit ConvertedReadings(const ConversionTables& tables);
  ~ConvertedReadings();
  ConvertedReadings(const ConvertedReadings&) = delete;
  ConvertedReadings& operator=(const ConvertedReadings&) = delete;

  const SensorTable& Sensors() const { return sensors_; }
  ConversionTables Tables() const { return {&thermocouple_, &sensors_, &pressure_}; }

  // The engineering value of sensor s for its byte: the byte's lower
  // voltage, for thermocouples corrected by the cold junction of
  // `ad590Byte` when `corrected` is set.  0 for a sensor not in the table.
  double Value(int sensor, std::uint8_t byte, std::uint8_t ad590Byte, bool corrected) const;
  // The same for sensor s in housekeeping entry h of `store`, AD590
  // corrected as the housekeeping window shows it (`export hk --data 3`).
  double Value(const PacketStore& store, int sensor, std::int64_t h, bool corrected = true) const;

  // Cold-junction EMF (microvolts) of an AD590 byte; 0 without sensor 28.
  double ColdJunctionEmf(std::uint8_t ad590Byte) const;

  // The full reading of sensor s for its bytes (both ends of the reading
  // step, raw reading and units), as the housekeeping window shows it.
  SensorReading Reading(int sensor, std::uint8_t byte, std::uint8_t ad590Byte,
                        bool corrected) const;

  // Whether housekeeping entry h of `store` holds a reading of sensor s:
  // the entry carries readings, the store kept the sensor's byte and the
  // byte lies inside the packet (with correction, for a thermocouple, the
  // AD590 byte as well).  The analysis export leaves the other cells empty
  // and the limits take no sample there.
  bool Readable(const PacketStore& store, int sensor, std::int64_t h, bool corrected = true) const;
  // The rule of Readable for many entries: the highest packet byte offset a
  // reading of sensor s needs (an entry that carries readings holds one
  // when this is below its PacketLength), or kNeverReadable when the store
  // keeps no byte of s (`bytesPerEntry` = store.SensorBytes.SensorCount()).
  static constexpr std::int64_t kNeverReadable = std::int64_t{1} << 40;
  std::int64_t LastByteNeeded(int sensor, int bytesPerEntry, bool corrected = true) const;

 private:
  struct CorrectedBlock;
  const CorrectedBlock& Block(std::uint8_t ad590Byte) const;
  double Convert(int sensor, std::uint8_t byte, bool correct, double emf) const;

  ThermocoupleTable thermocouple_;
  SensorTable sensors_;
  PressureCalibrationTable pressure_;
  int cached_ = 0;             // sensors 1..cached_ are looked up
  std::vector<double> plain_;  // sensor x byte, uncorrected
  // One block of corrected thermocouple values per AD590 byte, built once.
  mutable std::array<std::once_flag, 256> once_;
  mutable std::array<std::unique_ptr<CorrectedBlock>, 256> blocks_;
};

}  // namespace taviron
