/*
 * Writes rows either as delimited text or as JSON Lines through the same calls. Each field call
 * appends to line_, and EndRow sends the line to out_ and clears the state of the row. For JSON
 * Lines, Header only stores keys, which Value matches to fields by position, so it must come
 * before the rows and fields must keep the column order.
 */
#include "core/archive/analysis_table.h"

#include "core/calibration/conversion.h"
#include "core/export/export_text.h"
#include "core/limits/limit_report.h"

namespace taviron {

// Other characters become a single underscore between words and vanish at either end: "Bus Voltage
// (V)" gives "bus_voltage_v".
std::string JsonKeyOfColumn(std::string_view name) {
  std::string key;
  bool gap = false;
  for (size_t k = 0; k < name.size(); ++k) {
    const char c = name[k];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (c >= 'A' && c <= 'Z') {
      // "LanderPacketCount" is "lander_packet_count"; "degC" and "HK" stay
      // one word each.
      const size_t next = k + 1;
      const bool wordStart = !key.empty() && key.back() >= 'a' && key.back() <= 'z' &&
                             next < name.size() && name[next] >= 'a' && name[next] <= 'z';
      if ((gap || wordStart) && !key.empty()) key += '_';
      key += static_cast<char>(c - 'A' + 'a');
      gap = false;
    } else if (letter) {
      if (gap && !key.empty()) key += '_';
      key += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return key;
}

void AnalysisTableWriter::Header(const std::vector<std::string>& names) {
  if (delimiter_ == kJsonLines) {
    for (const std::string& n : names) keys_.push_back(JsonKeyOfColumn(n));
    return;
  }
  for (const std::string& n : names) Text(n);
  EndRow();
  // EndRow counted the header line, which is not a data row.
  rows_ = 0;
}

void AnalysisTableWriter::Separate() {
  // A flag is used because line_ stays empty after an empty first field, whose delimiter must
  // still be written.
  if (!first_) line_.push_back(delimiter_);
  first_ = false;
}

// One field of a JSON Lines row, already in JSON.
void AnalysisTableWriter::Value(std::string value) {
  const size_t column = column_++;
  line_ += line_.empty() ? "{" : ",";
  // A field beyond the stored keys is named by its position: the third field with two keys becomes
  // "column_3".
  line_ +=
      JsonString(column < keys_.size() ? keys_[column] : "column_" + std::to_string(column + 1));
  line_ += ':';
  line_ += value;
}

void AnalysisTableWriter::Text(std::string_view text) {
  if (delimiter_ == kJsonLines) return Value(JsonString(text));
  Separate();
  AppendDelimitedField(line_, text, delimiter_);
}

void AnalysisTableWriter::Int(std::int64_t value) {
  if (delimiter_ == kJsonLines) return Value(std::to_string(value));
  Separate();
  line_ += std::to_string(value);
}

void AnalysisTableWriter::Number(double value) {
  if (delimiter_ == kJsonLines) return Value(JsonNumber(value));
  Separate();
  line_ += AnalysisNumberText(value);
}

void AnalysisTableWriter::Empty() {
  if (delimiter_ == kJsonLines) return Value("null");
  Separate();
}

void AnalysisTableWriter::EndRow() {
  // A row without fields has no opening brace yet, so it gets both.
  if (delimiter_ == kJsonLines) line_ += line_.empty() ? "{}" : "}";
  column_ = 0;
  line_.push_back('\n');
  out_ << line_;
  line_.clear();
  first_ = true;
  ++rows_;
}

}  // namespace taviron
