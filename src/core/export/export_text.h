#pragma once

// Delimiters and number texts shared by the exports.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibration/config_tables.h"
#include "core/export/export_file.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

// The "Deliminator" options of the export dialogs, in dialog order.
enum class ExportDelimiter { Tab, Comma, Semicolon };
inline constexpr const char* kDelimiterCaptions[] = {"Tab", "Comma", "Semicolon"};

// Tab (9), comma (44) or semicolon (59).
char DelimiterChar(ExportDelimiter delimiter);
// "tab", "comma" or "semicolon" (case-insensitive).
std::optional<ExportDelimiter> ParseDelimiterName(std::string_view name);

// The decimal separator written in numbers: the user's, except when it is the
// delimiter itself (a comma locale with "Comma"), where a number would split
// into two cells; a full stop is written then.
char NumberDecimalSeparator(char userSeparator, char delimiter);

// A field as written between delimiters: as it is, unless it holds the
// delimiter, a double quote, CR or LF; then it is enclosed in double quotes
// with every inner double quote doubled.
std::string DelimitedField(std::string_view field, char delimiter);
// Appends DelimitedField(field, delimiter) to `line`.
void AppendDelimitedField(std::string& line, std::string_view field, char delimiter);

// Non-integer values in the general number format (whole numbers plain).
std::string GeneralNumberText(double x, char decimalSeparator);
// A fixed pattern such as "0.00", with the given decimal separator.
std::string PatternNumberText(double x, std::string_view pattern, char decimalSeparator);

// The column lines of the housekeeping and auxiliary exports: the number
// caption, "Lander time" and each column's label; five spaces, "seconds"
// and each column's units; then an empty line.  Every field ends with `d`;
// a label that holds `d` is quoted.
void WriteSensorColumnHeaders(ExportFile& out, std::string_view numberCaption,
                              const SensorTable& sensors, const std::vector<int>& columns, char d);

// ---- the analysis tables (comma-separated, one header row)

// The first columns of every analysis table but the spectra's: the entry
// number, sequence count, lander time and packet kind.
inline constexpr const char* kAnalysisLeadHeader = "Entry,Sequence count,Lander time [s],Kind";
// The cells of those columns for entry `k` (no comma after them); the kind
// is the entry's own unless `kind` is given.  A missing sequence count is
// an empty cell.
void AppendAnalysisLead(ExportFile& out, std::int64_t k, const PacketEntry& entry,
                        std::string_view kind = {});
// Ends the header row of an analysis table with the names of `columns`.
void EndAnalysisHeader(ExportFile& out, const std::vector<std::string>& columns);

}  // namespace taviron
