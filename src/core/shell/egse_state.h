#pragma once

// The one state object of a run: the packet store, the global values and
// the configuration tables.  Windows get it by reference.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/calibration/config_tables.h"
#include "core/calibration/conversion.h"
#include "core/telemetry/loader.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

// Relative paths below BaseDirectory.
inline constexpr std::string_view kNTypePath = "\\EGSE_info\\N-Type.txt";
inline constexpr std::string_view kSensorsPath = "\\EGSE_info\\Sensors.txt";
inline constexpr std::string_view kPressurePath = "\\EGSE_info\\Pressure Sensors.txt";
inline constexpr std::string_view kDefaultPressurePath =
    "\\EGSE_info\\Default_Pressure Sensors.txt";
inline constexpr std::string_view kFileListName = "Taviron_Files.txt";
inline constexpr std::string_view kDefaultRealTimeLog =
    "c:\\windows\\desktop\\OSK - RIVU\\tmlog.dat";

class EgseState {
 public:
  // ---- the loaded file
  PacketStore store;
  std::string DataFileName;
  FileFormat Format = FileFormat::None;
  bool ByteReverse = true;

  // ---- configuration
  std::string BaseDirectory;
  std::string RealTimeLogPath;  // platform form
  ThermocoupleTable Thermocouple;
  SensorTable Sensors;
  PressureCalibrationTable Pressure;
  double ColdJunctionEmf = 0;  // microvolts, set by the AD590 dialog

  // ---- selections
  std::string TestMode;  // "Cruise Phase" or "EAFT"
  std::int64_t HousekeepingIndex = 0;
  std::int64_t AuxiliaryIndex = 0;
  std::int64_t InformationIndex = 0;
  std::int64_t SelectedTestEntry = 0;

  const PacketCounts& Counts() const { return store.Counts; }
  std::string_view FileFormatName() const { return FormatName(Format); }
  ConversionTables Tables() const { return {&Thermocouple, &Sensors, &Pressure}; }
  // BaseDirectory & relative (Windows-style), in platform form.
  std::string ConfigPath(std::string_view relative) const;
  ClassifyOptions MakeClassifyOptions(ProgressFn progress = {}) const;

  // A full load: on success the store, DataFileName and Format are replaced
  // and the counts saved; on failure (or cancel) nothing changes.
  std::optional<LoadError> Load(const std::string& path, FileFormat format,
                                ProgressFn progress = {});
  // Real-time: loads `path` as CSS from lander packet 1 (the file may not
  // exist yet, in which case it is created empty).
  std::optional<LoadError> StartRealTime(const std::string& path, ProgressFn progress = {});
  // One poll; returns the number of new lander packets.
  std::int64_t Poll();
};

struct StartupResult {
  std::optional<EgseState> state;
  std::optional<ConfigError> error;
};

// Start-up: reads Taviron_Files.txt in `workingDirectory` (line 2 =
// BaseDirectory; an optional line 3 = the real-time log path) and the three
// configuration tables.  `baseDirOverride`, when given, replaces line 2 and
// the file-list file is not needed.
StartupResult StartUp(const std::string& workingDirectory,
                      const std::optional<std::string>& baseDirOverride = std::nullopt);

}  // namespace taviron
