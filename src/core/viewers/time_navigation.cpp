#include "core/viewers/time_navigation.h"

#include "core/display/number_format.h"

namespace taviron {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::int64_t LatestTimeAtOrBefore(const EntryList& list, std::int64_t time, std::int64_t last) {
  // -1 lies below every valid time, so an entry at time 0 can still become the best.
  std::int64_t best = -1;
  const std::int64_t end = std::min(last, list.Count());
  for (std::int64_t k = 1; k <= end; ++k) {
    const std::int64_t t = list[k].LanderTime;
    if (t >= 0 && t <= time && t > best) best = t;
  }
  return best;
}

TimeLookup EntryAtOrBeforeTime(const EntryList& list, std::int64_t time) {
  TimeLookup found;
  if (list.Count() == 0) {
    found.message = "The list is empty";
    return found;
  }
  const std::int64_t best = LatestTimeAtOrBefore(list, time, list.Count());
  if (best < 0) {
    std::int64_t first = -1;
    for (const PacketEntry& e : list) {
      if (e.LanderTime >= 0 && (first < 0 || e.LanderTime < first)) first = e.LanderTime;
    }
    found.message = first < 0 ? "No entry has a lander time"
                              : "No entry at or before lander time " + Dec(time) +
                                    " s; the earliest is at " + Dec(first) + " s";
    return found;
  }
  // A second pass finds the first holder of that time: for times 10, 20, 20, 15 and a wanted 25,
  // best is 20 and the entry is 2.
  for (std::int64_t k = 1; k <= list.Count(); ++k) {
    if (list[k].LanderTime == best) {
      found.entry = k;
      break;
    }
  }
  return found;
}

std::optional<EntrySpan> EntriesInTimeRange(const EntryList& list, std::int64_t from,
                                            std::int64_t to) {
  EntrySpan span;
  for (std::int64_t k = 1; k <= list.Count(); ++k) {
    const std::int64_t t = list[k].LanderTime;
    // Entries out of range are skipped but may still lie inside the span: times 10, 50, 12 with
    // the range 10..20 give entries 1..3.
    if (t < 0 || t < from || t > to) continue;
    if (span.first == 0) span.first = k;
    span.last = k;
  }
  if (span.first == 0) return std::nullopt;
  return span;
}

TimeLookup EntryAtOrBeforeTimeText(const EntryList& list, std::string_view text) {
  const std::optional<std::int64_t> time = ParseLanderTime(text);
  if (!time) {
    TimeLookup none;
    none.message = "\"" + std::string(Trim(text).substr(0, 20)) +
                   "\" is not a lander time: write seconds, hh:mm:ss or d hh:mm:ss";
    return none;
  }
  return EntryAtOrBeforeTime(list, *time);
}

}  // namespace taviron
