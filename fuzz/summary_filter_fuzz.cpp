// The summary window's filter on any text: a filter or a fault, never an
// exception; a fault leaves the filter that lets everything through; case
// does not matter; and the entries a filter picks are the same however the
// list is walked (all at once, or in pieces as the window does while a list
// grows), but for "time T", which picks by the list's latest time at or
// before T.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/viewers/summary_filter.h"

namespace {

std::string Cased(std::string text, bool upper) {
  for (char& c : text) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool SameFilter(const taviron::SummaryFilter& a, const taviron::SummaryFilter& b) {
  if (a.Active() != b.Active() || !(a.Sequence() == b.Sequence()) || !(a.Time() == b.Time()) ||
      !(a.LanderPacket() == b.LanderPacket()) || a.Phrases() != b.Phrases() ||
      a.ExcludedPhrases() != b.ExcludedPhrases()) {
    return false;
  }
  for (int k = 0; k < taviron::kPacketKindCount; ++k) {
    const auto kind = static_cast<taviron::PacketKind>(k);
    if (a.KindPasses(kind) != b.KindPasses(kind)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // The first byte tells how many entries the next bytes make, four bytes
  // each; the rest is the filter text.
  if (size < 1) return 0;
  const size_t entryBytes = std::min<size_t>(4 * (data[0] % 9), size - 1);
  const std::uint8_t* entries = data + 1;
  const std::string text(reinterpret_cast<const char*>(entries) + entryBytes,
                         size - 1 - entryBytes);
  const taviron::SummaryFilterParse parsed = taviron::ParseSummaryFilter(text);
  if (!parsed.Ok() && parsed.filter.Active()) __builtin_trap();

  const taviron::SummaryFilterParse upper = taviron::ParseSummaryFilter(Cased(text, true));
  const taviron::SummaryFilterParse lower = taviron::ParseSummaryFilter(Cased(text, false));
  if (upper.Ok() != lower.Ok() || !SameFilter(upper.filter, lower.filter)) __builtin_trap();

  taviron::EntryList list;
  for (size_t i = 0; i + 4 <= entryBytes; i += 4) {
    taviron::PacketEntry e;
    e.Kind = static_cast<taviron::PacketKind>(entries[i] % taviron::kPacketKindCount);
    e.SequenceCount = entries[i + 1] * 64;
    e.LanderTime = (entries[i + 2] << 8) | entries[i + 3];
    e.LanderPacketNumber = static_cast<std::int32_t>(i / 4 + 1);
    list.Append(e);
  }
  const taviron::SummaryFilter& filter = parsed.filter;
  if (filter.TimeAtOrBefore()) {
    // "time T" picks the entries at the latest lander time at or before T
    // among those seen so far, so it is a rule over the list, not over one
    // entry: what it picks all stand at one time, no later than T.
    const std::vector<std::int64_t> picked = taviron::MatchingEntries(list, filter);
    for (const std::int64_t k : picked) {
      if (list[k].LanderTime != list[picked.front()].LanderTime ||
          list[k].LanderTime > filter.Time().low) {
        __builtin_trap();
      }
    }
    return 0;
  }
  std::vector<std::int64_t> expected;
  for (std::int64_t k = 1; k <= list.Count(); ++k) {
    if (filter.Matches(list[k])) expected.push_back(k);
    if (!parsed.Ok() && !filter.Matches(list[k])) __builtin_trap();
  }
  if (taviron::MatchingEntries(list, filter) != expected) __builtin_trap();
  std::vector<std::int64_t> pieces;
  for (std::int64_t first = 1; first <= list.Count(); first += 3) {
    taviron::AppendMatchingEntries(list, filter, first, first + 2, pieces);
  }
  if (pieces != expected) __builtin_trap();
  return 0;
}
