#pragma once

// Docking-station calibration export: the 23 position-sensor samples of each
// docking-station sensor data event (normal progress event 55114) in a
// range, one sample per line with its time, as raw ADC values, voltages or
// calibrated positions.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/export/export_file.h"
#include "core/export/export_range.h"
#include "core/export/export_settings.h"
#include "core/shell/session.h"
#include "core/telemetry/loader.h"

namespace taviron {

enum class DsCalDataFormat { AdcValues, SensorVoltages, Distance };

extern const std::array<const char*, 3> kDsCalFormatCaptions;

inline constexpr const char* kDsCalCaption = "Export docking station calibration data to excel";
inline constexpr const char* kDsCalRangeFrame = "DS Calibration";
inline constexpr const char* kDsCalFormatFrame = "Data Format";
inline constexpr const char* kDsCalRangeMessage = "DS calibration ranges not valid";

inline constexpr std::uint16_t kDockingStationEventId = 55114;
inline constexpr std::uint16_t kNormalEventSubtypeWord = 256;
inline constexpr int kDsSamplesPerPacket = 23;
inline constexpr double kDsNominalInterval = 0.4552;  // seconds

// The information entry numbers of the docking-station sensor data packets,
// in file order (element 0 is list number 1).  OSK files carry no byte
// positions and give an empty list.
std::vector<std::int64_t> BuildDsCalList(const Session& state);

struct DsCalExportRequest : ExportTextOptions {
  ExportRange range;  // numbers in the DsCal list
  DsCalDataFormat format = DsCalDataFormat::AdcValues;
  std::string sourceName;  // the file named in the first line
};

// The analysis table has one row per sample: the packet's entry number,
// sequence count, lander time and kind, the sample's number (0..22) and
// time, and its value ("Docking Station [raw]", "[V]" or "[mm]").  When a
// packet's last sample is 0, its trailing zero samples are padding and
// are left out.
std::optional<ExportError> WriteDsCalExport(const Session& state,
                                            const std::vector<std::int64_t>& dsCalList,
                                            const DsCalExportRequest& request, ExportFile& out,
                                            const ProgressFn& progress = {});

}  // namespace taviron
