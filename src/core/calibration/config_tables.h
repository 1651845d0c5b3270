#pragma once

// The configuration tables read from the configuration folder: the N-type
// thermocouple table with its derived slope columns, the sensor definitions
// and the pressure gauge calibration.  Readers return the table or a fault
// that names the file, the record and the field.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace taviron {

// A fault met while reading a configuration or range file.
struct ConfigError {
  std::string file;     // path as opened
  std::string message;  // full text for a message box: names file, record and field
};

// ---------------------------------------------------------------------------
inline constexpr int kMaxThermocoupleRows = 100;

struct ThermocoupleTable {
  int RowCount = 0;  // ThermocoupleRowCount
  // Index 0..100; rows 1..RowCount hold data.
  std::array<double, kMaxThermocoupleRows + 1> Emf{};
  std::array<double, kMaxThermocoupleRows + 1> Temperature{};
  std::array<double, kMaxThermocoupleRows + 1> SlopeTemp{};
  std::array<double, kMaxThermocoupleRows + 1> CurveTemp{};
  std::array<double, kMaxThermocoupleRows + 1> SlopeEmf{};
  std::array<double, kMaxThermocoupleRows + 1> CurveEmf{};

  // Computes the four derived columns from Emf and Temperature.
  void DeriveColumns();
  // The first row (1-based) at which a value, a derived column or the
  // interpolation over the interval that starts there is not a finite
  // number; 0 when every conversion with the table stays finite.
  int FirstNonFiniteRow() const;
};

// ---------------------------------------------------------------------------
struct SensorRecord {
  std::string Name;
  std::int32_t HkByteOffset = 0;
  std::int16_t ChannelId = 0;
  std::int32_t ScaleExponent = 0;
  std::string Label;
  // A converted housekeeping reading: filled only in the copy of the table
  // that one housekeeping page shows (ConvertHousekeepingReadings); the
  // session's own table keeps them 0.
  std::int32_t RawReading = 0;
  double VoltageLow = 0;
  double VoltageHigh = 0;
  double Value = 0;
  double ValueHigh = 0;
  std::string Units;
};

struct SensorTable {
  // Records 1..Count(); index 0 unused.
  std::vector<SensorRecord> Records = std::vector<SensorRecord>(1);
  int Count() const { return static_cast<int>(Records.size()) - 1; }
  bool Valid(int s) const { return s >= 1 && s <= Count(); }
  SensorRecord& operator[](int s) { return Records[static_cast<size_t>(s)]; }
  const SensorRecord& operator[](int s) const { return Records[static_cast<size_t>(s)]; }
  // Byte offsets of sensors 1..Count(), in order.
  std::vector<std::int32_t> ByteOffsets() const;
};

// ---------------------------------------------------------------------------
struct PressureCalibrationRow {
  std::int16_t SensorNumber = 0;
  double AtmosphereMillivolts = 0;
  double VacuumMillivolts = 0;
};

struct PressureCalibrationTable {
  // Rows 1..Count(); index 0 unused.
  std::vector<PressureCalibrationRow> Rows = std::vector<PressureCalibrationRow>(1);
  int Count() const { return static_cast<int>(Rows.size()) - 1; }
  bool Valid(int r) const { return r >= 1 && r <= Count(); }
  PressureCalibrationRow& operator[](int r) { return Rows[static_cast<size_t>(r)]; }
  const PressureCalibrationRow& operator[](int r) const { return Rows[static_cast<size_t>(r)]; }
  bool operator==(const PressureCalibrationTable& o) const;
};

// ---------------------------------------------------------------------------
// Readers.  `path` is a platform path (already resolved).
struct ThermocoupleResult {
  std::optional<ThermocoupleTable> table;
  std::optional<ConfigError> error;
};
ThermocoupleResult LoadThermocoupleTable(const std::string& path);
ThermocoupleResult ParseThermocoupleTable(const std::string& path, const std::string& text);

struct SensorTableResult {
  std::optional<SensorTable> table;
  std::optional<ConfigError> error;
};
SensorTableResult LoadSensorTable(const std::string& path);
SensorTableResult ParseSensorTable(const std::string& path, const std::string& text);

struct PressureResult {
  std::optional<PressureCalibrationTable> table;
  std::optional<ConfigError> error;
};
PressureResult LoadPressureCalibration(const std::string& path);
PressureResult ParsePressureCalibration(const std::string& path, const std::string& text);

// Text of Pressure Sensors.txt for the table (lines end in CR LF).
std::string FormatPressureCalibration(const PressureCalibrationTable& table);
// Writes the file atomically: a new file of a unique name, created
// exclusively beside it, then renamed over it.  The file keeps its mode; a
// calibration file that is a link is written through to the file it names;
// a read-only file, or anything but a regular file, is refused.  Returns an
// error text on failure; the previous file is then kept.
std::optional<std::string> SavePressureCalibration(const std::string& path,
                                                   const PressureCalibrationTable& table);

// Writes a configuration file's text atomically, as SavePressureCalibration
// does (the same checks, the same messages).
std::optional<std::string> SaveConfigurationText(const std::string& path, const std::string& text);

// The number form of the pressure file writer: shortest decimal, a space
// before a non-negative number, no zero before the point when |x| < 1.
std::string PressureNumberText(double x);

}  // namespace taviron
