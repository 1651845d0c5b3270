#pragma once

// An export by lander time: the entries of a list whose lander times lie
// between two times typed as "Go to time" reads them (seconds, hh:mm:ss or
// d hh:mm:ss).  The dialogs and taviron-cli both take their range so.

#include <optional>
#include <string>
#include <string_view>

#include "core/export/export_range.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

struct ExportTimeRange {
  std::optional<ExportRange> range;  // the entries; nullopt with a message
  std::string message;
};

// The first entry whose lander time lies in from..to and the last one; an
// empty text is an open end.  A text that is no lander time, or a range
// that holds no entry, gives a message instead.
ExportTimeRange EntriesForLanderTimes(const EntryList& list, std::string_view fromText,
                                      std::string_view toText);

}  // namespace taviron
