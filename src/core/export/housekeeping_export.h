#pragma once

// Housekeeping export: the sensor readings of a range of housekeeping
// entries, one line per entry and one column per ticked sensor, as raw bytes
// or converted to engineering units, optionally with the thermocouples
// corrected for the cold junction measured by the AD590 sensor of the same
// packet.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/export/export_file.h"
#include "core/export/export_range.h"
#include "core/export/export_settings.h"
#include "core/shell/session.h"
#include "core/telemetry/loader.h"

namespace taviron {

enum class HkDataFormat { Raw, Calibrated, CalibratedWithAd590 };

inline constexpr int kHkSensorBoxes = 36;
// Captions of the sensor check boxes 1..36 (index 0 = sensor 1).
extern const std::array<const char*, kHkSensorBoxes> kHkSensorCaptions;
// Data-format option captions and title lines, in dialog order.
extern const std::array<const char*, 3> kHkFormatCaptions;
extern const std::array<const char*, 3> kHkFormatTitles;

inline constexpr const char* kHkCaption = "Export housekeeping data to excel";
inline constexpr const char* kHkRangeFrame = "HK Packets";
inline constexpr const char* kHkFormatFrame = "Data format";
inline constexpr const char* kHkRangeMessage = "Housekeeping packet ranges not valid";

struct HousekeepingExportRequest : ExportTextOptions {
  ExportRange range;  // housekeeping entry numbers
  HkDataFormat format = HkDataFormat::Raw;
  // Ticked sensor numbers; written in increasing order.  Duplicates and
  // sensors that are not in the sensor table are ignored.
  std::vector<int> sensors;
};

// Writes the export.  The values come from the session's converted
// readings (the housekeeping window's), the sensor table is not written.
// Returns the write fault, or a cancelled error when `progress` said stop.
//
// The analysis table has one row per entry: its number, sequence count,
// lander time and kind, then one column per sensor ("Reactor 1 [degC]";
// "[raw]" for raw bytes).  Only complete and concise packets carry
// readings, and only at byte offsets inside the packet: other cells are
// empty (an " Unknown  " packet gives a row with its kind and no readings).
std::optional<ExportError> WriteHousekeepingExport(const Session& state,
                                                   const HousekeepingExportRequest& request,
                                                   ExportFile& out,
                                                   const ProgressFn& progress = {});

}  // namespace taviron
