#pragma once

// The column names and cells of the analysis tables: one header row of
// names with their units, "Reactor 1 [degC]", and cells that any CSV reader
// takes as they are (numbers with a full stop, text in UTF-8).  The
// analysis exports and every other table of readings use these, so a
// column is named the same wherever it appears.

#include <string>
#include <string_view>
#include <vector>

#include "core/calibration/config_tables.h"

namespace taviron {

// The units of a column for a units text of the conversion routines:
// "degC" for "oC", the text itself otherwise.
std::string AnalysisUnits(std::string_view units);
// "<name> [<units>]", or the name alone when there are no units.  The name
// is trimmed and taken to UTF-8 (see ToUtf8).
std::string AnalysisColumnName(std::string_view name, std::string_view units);
// The column names of `sensors` (sensor numbers of `table`) with their
// units (`units[i]` for `sensors[i]`): each sensor's label, "Sensor <n>"
// for an empty label, and " (sensor <n>)" after a label that two columns
// share, so that every name is unique.
std::vector<std::string> SensorColumnNames(const SensorTable& table,
                                           const std::vector<int>& sensors,
                                           const std::vector<std::string>& units);
// The units of a calibrated sensor column (those of ConvertSensorVoltage).
std::string CalibratedUnits(int sensor);

// A number as the tables write it: the general number format with a full
// stop; an empty cell for NaN, "inf" or "-inf" for the infinities.
std::string AnalysisNumberText(double x);

// The kind of a packet as the Kind column writes it: its label without the
// padding spaces ("Complete", "Auxiliary Data").
std::string AnalysisKind(std::string_view kindLabel);

// A text in UTF-8: valid UTF-8 is kept; any other byte is taken as
// Windows-1252, the code page of the instrument team's configuration files.
std::string ToUtf8(std::string_view text);

}  // namespace taviron
