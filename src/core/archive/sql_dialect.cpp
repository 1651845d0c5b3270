#include "core/archive/sql_dialect.h"

namespace taviron {

namespace {

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) {
    s.replace(pos, from.size(), to);
  }
}

}  // namespace

std::string FillTemplate(std::string_view templ,
                         const std::vector<std::pair<std::string_view, std::string_view>>& holes) {
  std::string s(templ);
  for (const auto& [name, value] : holes) {
    ReplaceAll(s, "{" + std::string(name) + "}", value);
  }
  return s;
}

std::string SqlDialect::Schema(std::string_view sql) const {
  std::string s(sql);
  ReplaceAll(s, "{ID}", idColumn);
  ReplaceAll(s, "{INT}", integerType);
  ReplaceAll(s, "{REAL}", realType);
  ReplaceAll(s, "{WITHOUT_ROWID}", keyedTableOption);
  ReplaceAll(s, "{TIME}", timeType);
  ReplaceAll(s, "{COUNTS}", countsType);
  ReplaceAll(s, "{SPECTRUM_BIN_VIEW}", spectrumBinView);
  ReplaceAll(s, "{START_PLUS}", startPlusLanderTime);
  return s;
}

std::string SqlDialect::TimeText(const std::string& column) const {
  return FillTemplate(timeText, {{"column", column}});
}

}  // namespace taviron
