#pragma once

// How the exports write their text: one configuration that the export
// dialogs and taviron-cli fill the same way (delimiter, the user's decimal
// separator, the layout) and from which every writer takes its options, so
// that both write the same bytes for the same choices.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/export/export_text.h"

namespace taviron {

// The layouts of every export: the spreadsheet sheet with its title lines,
// or the analysis table (one header row, comma-separated, numbers with a
// full stop) that CSV readers take without options.
enum class ExportLayout { Sheet, Analysis };
inline constexpr const char* kLayoutCaptions[] = {"Sheet", "Analysis table"};
inline constexpr const char* kLayoutFrame = "Layout";
// "sheet" or "analysis".
std::optional<ExportLayout> ParseLayoutName(std::string_view name);

// What a writer is given.
struct ExportTextOptions {
  char delimiter = '\t';
  char decimalSeparator = '.';  // the user's
  ExportLayout layout = ExportLayout::Sheet;

  bool Analysis() const { return layout == ExportLayout::Analysis; }
  // The delimiter written: a comma in the analysis table.
  char Delimiter() const { return Analysis() ? ',' : delimiter; }
  // Takes the options of `other` (a writer settings' TextOptions()).
  void Use(const ExportTextOptions& other) { *this = other; }
  // The decimal separator written in numbers: a full stop in the analysis
  // table; in the sheets the user's, unless it is the delimiter.
  char NumberSeparator() const;
};

struct ExportWriterSettings {
  ExportDelimiter delimiter = ExportDelimiter::Tab;
  char userDecimalSeparator = '.';
  ExportLayout layout = ExportLayout::Sheet;

  // The options of the writers; the analysis table is always
  // comma-separated.
  ExportTextOptions TextOptions() const;
  // True when a sheet's numbers cannot carry the user's decimal separator
  // because it separates the columns (a decimal-comma locale with "Comma").
  bool DecimalSeparatorIsDelimiter() const;
  // A number the user typed (the AD590 temperature): a full stop or the
  // user's decimal separator; nullopt when the text is no number.
  std::optional<double> ParseTypedNumber(std::string_view text) const;
};

// Shown under the delimiter options while DecimalSeparatorIsDelimiter().
inline constexpr const char* kDecimalSeparatorNotice =
    "Numbers are written with a full stop, as the comma separates the columns; Semicolon keeps "
    "the decimal comma.";

// The decimal separator of a locale's decimal point text (QLocale's, or
// localeconv()'s); a full stop for a text that is not one ASCII character.
char DecimalSeparatorOf(std::string_view decimalPoint);

// Spreadsheets show the first 1,048,576 rows and 16,384 columns of a file
// and drop the rest.
inline constexpr std::int64_t kSpreadsheetRowLimit = 1048576;
inline constexpr std::int64_t kSpreadsheetColumnLimit = 16384;
// The warning for a file of `lines` lines and at most `columns` columns; ""
// when spreadsheets show all.
std::string SpreadsheetLimitNotice(std::int64_t lines, std::int64_t columns);

// What the main window's status bar says after an export:
// "Exported 322 rows, 151,234 bytes: /data/hk.txt".
std::string ExportSummaryLine(const std::string& path, std::int64_t rows, std::int64_t bytes);

}  // namespace taviron
