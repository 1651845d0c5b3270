/*
 * Flattens a judged short test into text in stages: a row becomes trimmed cells, a table becomes
 * tab-separated lines, a page joins the lines of its tables, and the full text strings the pages
 * together. Each stage calls the one below it, so a change in how a row is cut into cells shows in
 * the page text and the full text alike. Nothing is judged here; the verdict cell comes from the
 * row itself.
 */
#include "core/shorttest/result_text.h"

#include "core/display/plain_text.h"

namespace taviron {

namespace {

std::string Trimmed(const std::string& text) {
  constexpr const char* kBlanks = " \t\n\v\f\r";
  const std::size_t first = text.find_first_not_of(kBlanks);
  // Text of blanks alone must leave here, because substr throws when its start is npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::vector<std::string> ResultRowCells(const ResultRow& row) {
  std::vector<std::string> cells{Trimmed(row.name)};
  // Display padding is lost here, such as the two blanks after the reactors' "n.m.".
  for (const std::string& c : row.cells) cells.push_back(Trimmed(c));
  cells.push_back(row.Verdict());
  return cells;
}

std::vector<std::string> ResultTableLines(const ResultTable& table) {
  std::vector<std::string> lines;
  const std::size_t columns = table.headers.size();
  if (!table.groups.empty()) {
    std::vector<std::string> cells(columns);
    for (const HeaderGroup& g : table.groups) {
      // A group that starts outside the columns is dropped instead of written past the vector.
      // With five headers and a group at column 1, its text lands in the second of five cells.
      if (g.firstColumn >= 0 && static_cast<std::size_t>(g.firstColumn) < columns) {
        cells[static_cast<std::size_t>(g.firstColumn)] = Trimmed(g.text);
      }
    }
    lines.push_back(TabSeparated(cells));
  }
  if (columns > 0) {
    std::vector<std::string> headers;
    for (const std::string& h : table.headers) headers.push_back(Trimmed(h));
    lines.push_back(TabSeparated(headers));
  }
  for (const ResultRow& r : table.rows) lines.push_back(TabSeparated(ResultRowCells(r)));
  return lines;
}

std::string ResultPageText(const ShortTestResult& result, int pageIndex) {
  if (pageIndex < 0 || pageIndex >= static_cast<int>(result.pages.size())) return {};
  const ResultPage& page = result.pages[static_cast<std::size_t>(pageIndex)];
  std::vector<std::string> lines{Trimmed(page.tab)};
  for (const ResultTable& table : page.tables) {
    lines.emplace_back();
    for (std::string& line : ResultTableLines(table)) lines.push_back(std::move(line));
  }
  if (pageIndex == kSummaryPage && !result.message.empty()) {
    lines.emplace_back();
    lines.push_back(result.message);
  }
  return JoinLines(lines);
}

std::string ResultAllPagesText(const ShortTestResult& result) {
  std::string text = JoinLines(
      {result.modeTitle, result.startCaption, std::string(kResultLabelText) + result.resultText});
  for (int i = 0; i < static_cast<int>(result.pages.size()); ++i) {
    text += "\n\n";
    text += ResultPageText(result, i);
  }
  return text;
}

}  // namespace taviron
