#pragma once

// The four exports by kind, and what the dialogs and taviron-cli tell the
// user when an export has nothing to write: the cause, not a range
// message.

#include <optional>
#include <string>
#include <string_view>

namespace taviron {

class Session;

enum class ExportKind { Housekeeping, Auxiliary, DsCal, Spectra };

// "hk", "aux", "dscal", "spectra".
std::optional<ExportKind> ParseExportKindName(std::string_view name);
// Number of data-format options of the kind's dialog.
int DataFormatCount(ExportKind kind);
// The dialog's range message.
const char* RangeMessageOf(ExportKind kind);

// Why the loaded file gives the export nothing to choose from (its range
// limit is 0), such as "The file holds no housekeeping packets: is Byte
// Reverse right for this file?".
std::string NothingToExportMessage(const Session& state, ExportKind kind);
// Why an export wrote no data row (the file is valid, and has its header).
std::string NoDataRowsMessage(const Session& state, ExportKind kind);

}  // namespace taviron
