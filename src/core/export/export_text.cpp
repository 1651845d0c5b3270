/*
 * Supplies the text building blocks that exports share: delimiters, quoted fields, number texts
 * and the common start of headers and rows. Some functions return or extend a string, while the
 * others write directly into an ExportFile. Sheet headers put a delimiter after every column; the
 * analysis functions put one before each added column, so the lead of a line must be written
 * first.
 */
#include "core/export/export_text.h"

#include "core/calibration/conversion.h"
#include "core/display/number_format.h"
#include "core/export/analysis_columns.h"

namespace taviron {

char DelimiterChar(ExportDelimiter delimiter) {
  switch (delimiter) {
    case ExportDelimiter::Tab:
      return '\t';
    case ExportDelimiter::Comma:
      return ',';
    case ExportDelimiter::Semicolon:
      return ';';
  }
  return '\t';
}

std::optional<ExportDelimiter> ParseDelimiterName(std::string_view name) {
  std::string lower(name);
  // Folds only the ASCII letters, so the result does not depend on the locale.
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "tab") return ExportDelimiter::Tab;
  if (lower == "comma") return ExportDelimiter::Comma;
  if (lower == "semicolon") return ExportDelimiter::Semicolon;
  return std::nullopt;
}

std::string DelimitedField(std::string_view field, char delimiter) {
  std::string out;
  AppendDelimitedField(out, field, delimiter);
  return out;
}

void AppendDelimitedField(std::string& line, std::string_view field, char delimiter) {
  const bool quote =
      field.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string_view::npos;
  if (!quote) {
    line.append(field);
    return;
  }
  line += '"';
  // Quotes inside the field are doubled: a"b is written as "a""b".
  for (char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

char NumberDecimalSeparator(char userSeparator, char delimiter) {
  // The decimal separator must not split a number into two columns or break its line; 0 counts as
  // no choice.
  if (userSeparator == 0 || userSeparator == delimiter || userSeparator == '\r' ||
      userSeparator == '\n') {
    return '.';
  }
  return userSeparator;
}

std::string GeneralNumberText(double x, char decimalSeparator) {
  return FormatGeneral(x, decimalSeparator);
}

std::string PatternNumberText(double x, std::string_view pattern, char decimalSeparator) {
  std::string text = FormatPattern(x, pattern);
  // Replaces every full stop in the result, including one that the pattern puts there as plain
  // text.
  if (decimalSeparator != '.') {
    for (char& c : text) {
      if (c == '.') c = decimalSeparator;
    }
  }
  return text;
}

// Writes a caption line, a units line and an empty line. The entries of columns are used as
// indexes into sensors, and their order must match the order of the values in the rows below.
void WriteSensorColumnHeaders(ExportFile& out, std::string_view numberCaption,
                              const SensorTable& sensors, const std::vector<int>& columns, char d) {
  out.Append(numberCaption);
  out.Put(d);
  out.Append("Lander time");
  out.Put(d);
  for (int s : columns) {
    out.AppendField(sensors[s].Label, d);
    out.Put(d);
  }
  out.EndLine();
  // Blanks fill the units line under the number caption, which has no unit.
  out.Append("     ");
  out.Put(d);
  out.Append("seconds");
  out.Put(d);
  for (int s : columns) {
    out.Append(SensorUnits(s));
    out.Put(d);
  }
  out.EndLine();
  out.EndLine();
}

void AppendAnalysisLead(ExportFile& out, std::int64_t k, const PacketEntry& entry,
                        std::string_view kind) {
  out.AppendInt(k);
  out.Put(',');
  // A negative count leaves the field empty, but the comma still follows so that later columns
  // keep their places.
  if (entry.SequenceCount >= 0) out.AppendInt(entry.SequenceCount);
  out.Put(',');
  out.AppendInt(entry.LanderTime);
  out.Put(',');
  // An empty kind means that the label comes from the entry itself.
  if (kind.empty()) {
    // The kinds of one table are few: each text is made once.
    static const std::vector<std::string> kKinds = [] {
      std::vector<std::string> kinds;
      for (int i = 0; i < kPacketKindCount; ++i) {
        kinds.push_back(AnalysisKind(KindLabel(static_cast<PacketKind>(i))));
      }
      return kinds;
    }();
    const size_t i = static_cast<size_t>(entry.Kind);
    // A value beyond the table leaves the field empty instead of reading past its end. No comma
    // follows the kind, so the next column has to bring its own.
    if (i < kKinds.size()) out.AppendField(kKinds[i], ',');
  } else {
    out.AppendField(kind, ',');
  }
}

// Completes a header line already begun in out: columns a and b add ",a,b" and the line end.
void EndAnalysisHeader(ExportFile& out, const std::vector<std::string>& columns) {
  for (const std::string& c : columns) {
    out.Put(',');
    out.AppendField(c, ',');
  }
  out.EndLine();
}

}  // namespace taviron
