#pragma once

// Filters of the summary window's lists.  The user types a short filter
// text; it is parsed once into a SummaryFilter, and the filter is then
// tested against each entry with a few comparisons (the kind label test is
// a table lookup by kind, decided when the text is parsed), so that a list
// of millions of entries is filtered in a fraction of a second.
//
// Syntax (case does not matter):
//   words            a part of the kind label, e.g. "complete", "gc spec",
//                    "npe - memory"; the words of one term are one phrase
//   !words           labels that do NOT contain the phrase
//   seq RANGE        sequence count in RANGE (also "seq:RANGE", "seq=RANGE")
//   time RANGE       lander time (s) in RANGE; a single time T matches the
//                    entries at the latest lander time at or before T
//                    (among those the other fields and phrases let through)
//   pkt RANGE        lander packet number in RANGE
//   RANGE            N, N-M, N..M, N- / N.. (N or more), -M / ..M (up to M)
// Terms are separated by commas; within a term, fields and words are
// separated by spaces.  The fields must all hold; of several label phrases
// (one per comma-separated term) one must match, and no "!" phrase may.
// Example: "complete, concise, seq 100-200, time 36000.."

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/telemetry/packet_store.h"

namespace taviron {

// Shown as the filter field's placeholder text.
inline constexpr const char* kSummaryFilterHint =
    "label text, !label, seq 100-200, time 36000-37000, pkt 5..9";

// A closed range of values; the default holds every value.
struct ValueRange {
  std::int64_t low = std::numeric_limits<std::int64_t>::min();
  std::int64_t high = std::numeric_limits<std::int64_t>::max();
  bool Contains(std::int64_t v) const { return v >= low && v <= high; }
  bool All() const { return *this == ValueRange{}; }
  bool operator==(const ValueRange&) const = default;
};

class SummaryFilter {
 public:
  // The filter that lets every entry through.
  SummaryFilter();

  // False for the empty filter text: the list shows all its entries.
  bool Active() const { return active_; }

  bool Matches(const PacketEntry& e) const {
    return kinds_[static_cast<size_t>(e.Kind)] && sequence_.Contains(e.SequenceCount) &&
           time_.Contains(e.LanderTime) && landerPacket_.Contains(e.LanderPacketNumber);
  }
  // Whether an entry of `kind` passes the label phrases.
  bool KindPasses(PacketKind kind) const { return kinds_[static_cast<size_t>(kind)]; }

  const ValueRange& Sequence() const { return sequence_; }
  const ValueRange& Time() const { return time_; }
  // "time T" with a single T: the entries nearest to T at or before it.
  bool TimeAtOrBefore() const { return timeAtOrBefore_; }
  const ValueRange& LanderPacket() const { return landerPacket_; }
  // Phrases as parsed (lower case, single spaces).
  const std::vector<std::string>& Phrases() const { return phrases_; }
  const std::vector<std::string>& ExcludedPhrases() const { return excluded_; }

 private:
  friend struct SummaryFilterParser;
  friend void AppendMatchingEntries(const EntryList& list, const SummaryFilter& filter,
                                    std::int64_t first, std::int64_t last,
                                    std::vector<std::int64_t>& out);
  void DecideKinds();

  bool active_ = false;
  std::array<bool, kPacketKindCount> kinds_{};
  ValueRange sequence_;
  ValueRange time_;
  bool timeAtOrBefore_ = false;
  ValueRange landerPacket_;
  std::vector<std::string> phrases_;
  std::vector<std::string> excluded_;
};

struct SummaryFilterParse {
  SummaryFilter filter;  // the empty filter when the text has a fault
  std::string error;     // what is wrong with the text; empty when it is sound
  bool Ok() const { return error.empty(); }
};

SummaryFilterParse ParseSummaryFilter(std::string_view text);

// Appends to `out` the numbers of the entries first..last (1-based, clamped
// to the list) of `list` that pass `filter`, in entry order.  For "time T"
// the nearest lander time at or before T is that of entries 1..last.
void AppendMatchingEntries(const EntryList& list, const SummaryFilter& filter, std::int64_t first,
                           std::int64_t last, std::vector<std::int64_t>& out);
// The numbers of all entries of `list` that pass `filter`.
std::vector<std::int64_t> MatchingEntries(const EntryList& list, const SummaryFilter& filter);

}  // namespace taviron
