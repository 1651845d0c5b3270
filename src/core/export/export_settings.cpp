/*
 * Holds the rules that turn the user's export choices into writer options, and builds the notices
 * shown about the finished file. TextOptions copies the settings into the form the writers take,
 * and NumberSeparator later settles which decimal separator numbers get. The layout decides first:
 * the analysis table overrides both the chosen delimiter and the user's separator.
 */
#include "core/export/export_settings.h"

#include "core/display/plain_text.h"

#include <string>

#include "core/export/export_range.h"
#include "core/telemetry/input_file.h"

namespace taviron {

std::optional<ExportLayout> ParseLayoutName(std::string_view name) {
  if (SameKeyword(name, "sheet")) return ExportLayout::Sheet;
  if (SameKeyword(name, "analysis")) return ExportLayout::Analysis;
  return std::nullopt;
}

char ExportTextOptions::NumberSeparator() const {
  return Analysis() ? '.' : NumberDecimalSeparator(decimalSeparator, Delimiter());
}

ExportTextOptions ExportWriterSettings::TextOptions() const {
  ExportTextOptions o;
  o.layout = layout;
  o.delimiter = layout == ExportLayout::Analysis ? ',' : DelimiterChar(delimiter);
  // Passed on unchanged even when it equals the delimiter; NumberSeparator resolves that clash, so
  // a comma for both gives numbers with a full stop.
  o.decimalSeparator = userDecimalSeparator;
  return o;
}

bool ExportWriterSettings::DecimalSeparatorIsDelimiter() const {
  return layout == ExportLayout::Sheet && userDecimalSeparator == DelimiterChar(delimiter);
}

std::optional<double> ExportWriterSettings::ParseTypedNumber(std::string_view text) const {
  return ParseNumericText(text, userDecimalSeparator);
}

char DecimalSeparatorOf(std::string_view decimalPoint) {
  // The cast keeps bytes above 127 from comparing as negative where char is signed. A space is
  // refused too.
  if (decimalPoint.size() == 1 && static_cast<unsigned char>(decimalPoint[0]) < 128 &&
      decimalPoint[0] > ' ') {
    return decimalPoint[0];
  }
  return '.';
}

std::string SpreadsheetLimitNotice(std::int64_t lines, std::int64_t columns) {
  std::string notice;
  const auto add = [&notice](std::int64_t n, std::int64_t limit, const char* what) {
    // A file exactly at the limit loses nothing: 1048576 lines give no notice, 1048577 do.
    if (n <= limit) return;
    if (!notice.empty()) notice += ' ';
    notice += "The file has " + std::to_string(n) + " " + what +
              "; spreadsheets show only the first " + std::to_string(limit) + " of them.";
  };
  add(lines, kSpreadsheetRowLimit, "lines");
  add(columns, kSpreadsheetColumnLimit, "columns");
  return notice;
}

namespace {

// 1234567 -> "1,234,567".
std::string Grouped(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in 1234567 before the 2 (six
    // left) and the 5 (three left). The test on i keeps 123 from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

}  // namespace

std::string ExportSummaryLine(const std::string& path, std::int64_t rows, std::int64_t bytes) {
  return "Exported " + Grouped(rows) + (rows == 1 ? " row, " : " rows, ") + Grouped(bytes) +
         (bytes == 1 ? " byte: " : " bytes: ") + PrintablePath(path);
}

}  // namespace taviron
