#include "core/archive/analysis_table.h"

#include "core/calibration/conversion.h"
#include "core/export/export_text.h"

namespace taviron {

void AnalysisTableWriter::Header(const std::vector<std::string>& names) {
  for (const std::string& n : names) Text(n);
  EndRow();
  rows_ = 0;
}

void AnalysisTableWriter::Separate() {
  if (!first_) line_.push_back(delimiter_);
  first_ = false;
}

void AnalysisTableWriter::Text(std::string_view text) {
  Separate();
  AppendDelimitedField(line_, text, delimiter_);
}

void AnalysisTableWriter::Int(std::int64_t value) {
  Separate();
  line_ += std::to_string(value);
}

void AnalysisTableWriter::Number(double value) {
  Separate();
  line_ += AnalysisNumberText(value);
}

void AnalysisTableWriter::Empty() { Separate(); }

void AnalysisTableWriter::EndRow() {
  line_.push_back('\n');
  out_ << line_;
  line_.clear();
  first_ = true;
  ++rows_;
}

}  // namespace taviron
