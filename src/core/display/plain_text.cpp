/*
 * Turns a picture area's items and plain value lists into lines of text, with tabs between the
 * pieces of a line. DisplayListLines gathers the texts, sorts them by position and groups them by
 * height; WordGridLines fills lines by count alone. The lines of either can go to JoinLines for
 * one text. The functions share no state.
 */
#include "core/display/plain_text.h"

#include <algorithm>

namespace taviron {

namespace {

std::string Joined(const std::vector<std::string>& parts, char separator) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += separator;
    text += parts[i];
  }
  return text;
}

}  // namespace

std::vector<std::string> DisplayListLines(const DisplayList& list) {
  struct Run {
    double x = 0, y = 0;
    std::size_t order = 0;
    std::string text;
  };
  std::vector<Run> runs;
  for (const DisplayItem& item : list.Items()) {
    if (item.type != DisplayItem::Type::Text) continue;
    // Has to happen before the sort, while the last run is still the text this one follows. The
    // raise is ignored, so raised text stays on the line.
    if (item.anchor == Anchor::Continue && !runs.empty()) {
      runs.back().text += item.text;
      continue;
    }
    // A continuation with nothing before it starts at the area's origin.
    const bool orphan = item.anchor == Anchor::Continue;
    runs.push_back({orphan ? 0.0 : item.x, orphan ? 0.0 : item.y, runs.size(), item.text});
  }
  // With a user scale whose y grows upward, the top line has the largest y.
  double ySign = 1;
  // With top 10 and bottom 0, heights 8 and 2 compare as -8 and -2, so 8 comes first.
  if (const auto& scale = list.Scale(); scale && scale->bottom < scale->top) ySign = -1;
  std::stable_sort(runs.begin(), runs.end(), [ySign](const Run& a, const Run& b) {
    if (a.y != b.y) return a.y * ySign < b.y * ySign;
    if (a.x != b.x) return a.x < b.x;
    return a.order < b.order;
  });
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // Heights must match exactly: texts at 100 and 100.5 make two lines.
    if (i == 0 || runs[i].y != runs[i - 1].y) {
      lines.push_back(runs[i].text);
    } else {
      lines.back() += '\t';
      lines.back() += runs[i].text;
    }
  }
  return lines;
}

std::vector<std::string> WordGridLines(const std::vector<std::string>& values,
                                       std::size_t perLine) {
  // Zero would be a division by zero in the remainder below.
  if (perLine == 0) perLine = 1;
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i % perLine == 0) {
      lines.push_back(values[i]);
    } else {
      lines.back() += '\t';
      lines.back() += values[i];
    }
  }
  return lines;
}

std::string TabSeparated(const std::vector<std::string>& cells) { return Joined(cells, '\t'); }

std::string JoinLines(const std::vector<std::string>& lines) { return Joined(lines, '\n'); }

bool SameKeyword(std::string_view typed, std::string_view keyword) {
  // Equal lengths also keep the index into `keyword` within range. Only A to Z are folded,
  // whatever the locale.
  if (typed.size() != keyword.size()) return false;
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (size_t k = 0; k < typed.size(); ++k) {
    if (lower(typed[k]) != lower(keyword[k])) return false;
  }
  return true;
}

}  // namespace taviron
