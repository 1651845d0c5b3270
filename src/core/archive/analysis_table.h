#pragma once

// The analysis-table layout: one header row of column names (with units in
// brackets), then one row per item; numbers always with a full stop; a
// field that holds the delimiter, a double quote or a line break is
// quoted; no delimiter after the last field; UTF-8 text.  Spreadsheets and
// pandas read it without options.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The column names and numbers of every analysis table (the exports' too):
// AnalysisColumnName ("Reactor 1 [degC]", "Lander time [s]") and
// AnalysisNumberText.
#include "core/export/analysis_columns.h"

namespace taviron {

// A delimiter of kJsonLines writes the table as JSON Lines instead: one
// object a row, its keys the column names in lower case with every run of
// other characters as one "_" ("Lander time [s]" is "lander_time_s"),
// numbers as numbers, an empty field as null, no header line.
inline constexpr char kJsonLines = '\0';

// The JSON key of a column name.
std::string JsonKeyOfColumn(std::string_view name);

class AnalysisTableWriter {
 public:
  explicit AnalysisTableWriter(std::ostream& out, char delimiter = ',')
      : out_(out), delimiter_(delimiter) {}

  void Header(const std::vector<std::string>& names);
  void Text(std::string_view text);
  void Int(std::int64_t value);
  void Number(double value);
  void Empty();
  void EndRow();
  std::int64_t Rows() const { return rows_; }

 private:
  void Separate();
  void Value(std::string value);
  std::ostream& out_;
  char delimiter_;
  std::vector<std::string> keys_;  // JSON Lines
  size_t column_ = 0;
  std::string line_;
  bool first_ = true;
  std::int64_t rows_ = 0;
};

}  // namespace taviron
