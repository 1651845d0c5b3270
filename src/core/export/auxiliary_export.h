#pragma once

// Auxiliary export: the readings of the auxiliary data packets of a range
// of science entries, one line per reading with its value in the column of
// its sensor, as raw ADC words, voltages or engineering values, optionally
// with the thermocouples corrected for a cold-junction temperature typed by
// the user.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/export/export_file.h"
#include "core/export/export_range.h"
#include "core/export/export_settings.h"
#include "core/shell/session.h"
#include "core/telemetry/loader.h"
#include "core/viewers/auxiliary_layout.h"

namespace taviron {

enum class AuxDataFormat { RawAdc, RawVoltage, Calibrated, CalibratedWithAd590 };

extern const std::array<const char*, 4> kAuxFormatCaptions;

inline constexpr const char* kAuxCaption = "Export Auxiliary data to excel";
inline constexpr const char* kAuxRangeFrame = "Aux Packets";
inline constexpr const char* kAuxFormatFrame = "Data Format";
inline constexpr const char* kAuxRangeMessage = "Science packet ranges not valid";
inline constexpr const char* kAuxTemperatureLabel = "AD590 temperature";
inline constexpr const char* kAuxTemperatureDefault = "0.0";

// Sensors 1..kAuxMaxColumnSensor can have a column.
inline constexpr int kAuxMaxColumnSensor = 40;

// The cold-junction temperature of the with-correction format.
struct Ad590Temperature {
  std::string text = "0";  // as typed when numeric, else "0"
  double emf = 0;          // NTypeTemperatureToEmf of it, 0 when not numeric
};
// A numeric text (full stop or `decimalSeparator`) is taken as typed; any
// other text counts as 0 with no correction EMF.
Ad590Temperature ParseAd590Temperature(const std::string& text, const ThermocoupleTable& table,
                                       char decimalSeparator = '.');

// Title line of a data format; `temperatureText` goes into the title of the
// with-correction format.
std::string AuxiliaryTitle(AuxDataFormat format, const std::string& temperatureText);

struct AuxiliaryExportRequest : ExportTextOptions {
  ExportRange range;  // science entry numbers
  AuxDataFormat format = AuxDataFormat::RawAdc;
  std::string temperatureText = kAuxTemperatureDefault;  // the AD590 temperature box
};

// Writes the export, reading the packets from state.DataFileName().  OSK files
// carry no byte positions, so their auxiliary packets give no readings.  The
// sensor table is not changed.
//
// The analysis table has one row per reading: the packet's entry number,
// sequence count, lander time and kind, the reading's number in the packet,
// its own time and channel word, then one column per sensor met in the
// range ("Reactor 1 [degC]"; "[raw]" for ADC words, "[V]" for voltages)
// with the value in the column of the reading's sensor.  A reading whose
// channel is no sensor's has the kind "Auxiliary Data (no sensor)" and no
// value.
// One reading of an auxiliary data packet, as the analysis table of the
// calibrated format gives it: `sensor` is 0 (and `value` empty) for a
// channel that is no sensor's.
struct AuxiliaryTableReading {
  std::int64_t entry = 0;  // science entry
  const PacketEntry* packet = nullptr;
  int reading = 0;  // 1.. within the packet
  std::int64_t time = 0;
  int channel = 0;
  int sensor = 0;
  std::uint16_t word = 0;
  std::optional<double> value;
};

// Every reading of science entries from..to in order; `visit` returns
// false to stop.  False when the data file cannot be opened.
bool VisitAuxiliaryReadings(const Session& state, std::int64_t from, std::int64_t to,
                            const std::function<bool(const AuxiliaryTableReading&)>& visit);

std::optional<ExportError> WriteAuxiliaryExport(const Session& state,
                                                const AuxiliaryExportRequest& request,
                                                ExportFile& out, const ProgressFn& progress = {});

}  // namespace taviron
