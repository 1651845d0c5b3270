#include "core/export/export_time_range.h"

#include <cstdint>
#include <limits>

#include "core/viewers/time_navigation.h"

namespace taviron {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

ExportTimeRange EntriesForLanderTimes(const EntryList& list, std::string_view fromText,
                                      std::string_view toText) {
  std::int64_t bounds[2] = {0, std::numeric_limits<std::int64_t>::max()};
  const std::string_view texts[2] = {Trimmed(fromText), Trimmed(toText)};
  for (int i = 0; i < 2; ++i) {
    if (texts[i].empty()) continue;
    const std::optional<std::int64_t> t = ParseLanderTime(texts[i]);
    if (!t) {
      return {std::nullopt, "\"" + std::string(texts[i]) +
                                "\" is not a lander time: write seconds, hh:mm:ss or d hh:mm:ss"};
    }
    bounds[i] = *t;
  }
  const std::optional<EntrySpan> span = EntriesInTimeRange(list, bounds[0], bounds[1]);
  if (!span) return {std::nullopt, "No entry has a lander time in the range asked for"};
  return {ExportRange{span->first, span->last}, ""};
}

}  // namespace taviron
