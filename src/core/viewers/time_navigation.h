#pragma once

// "Go to time": the entry of a list nearest to a lander time at or before
// it, and the lander time as the user types it (seconds, hh:mm:ss or
// d hh:mm:ss).  The summary filter's "time T" uses the same rule.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/display/lander_time.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

// The latest lander time of entries 1..last of `list` that is at or before
// `time`; -1 when none is (entries without a lander time are passed over).
std::int64_t LatestTimeAtOrBefore(const EntryList& list, std::int64_t time, std::int64_t last);

struct TimeLookup {
  std::int64_t entry = 0;  // 0 when there is none
  std::string message;     // why there is none
};

// The first entry at the latest lander time at or before `time`.
TimeLookup EntryAtOrBeforeTime(const EntryList& list, std::int64_t time);

// The entries first..last of `list` that an export by lander time takes:
// the first entry whose lander time lies in from..to and the last one;
// nullopt when no entry's time does.
struct EntrySpan {
  std::int64_t first = 0;
  std::int64_t last = 0;
};
std::optional<EntrySpan> EntriesInTimeRange(const EntryList& list, std::int64_t from,
                                            std::int64_t to);

// ParseLanderTime, then EntryAtOrBeforeTime; a text that is not a time
// gives a message saying how to write one.
TimeLookup EntryAtOrBeforeTimeText(const EntryList& list, std::string_view text);

}  // namespace taviron
