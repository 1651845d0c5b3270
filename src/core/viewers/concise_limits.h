#pragma once

// The limit marks of the concise data window: each row that holds a
// housekeeping packet is matched, in order, with the housekeeping entries
// the store holds for that lander packet, and says which sensors are out
// of their limits there (the states the housekeeping window marks at that
// entry).

#include <array>
#include <cstdint>
#include <string>

#include "core/limits/limit_table.h"
#include "core/viewers/concise_decoder.h"

namespace taviron {

class Session;

struct ConciseLimitRow {
  std::int64_t entry = 0;  // housekeeping entry of the row; 0 for other rows
  LimitState worst = LimitState::GREEN;
  // "HIGH 28V supply current 1171.88 mA, high Oven heater 252.0 °C"; "" when
  // every sensor is inside its limits.
  std::string text;
};
using ConciseLimitRows = std::array<ConciseLimitRow, kConciseRows>;

ConciseLimitRows ConciseLimitMarks(const Session& session, std::int64_t landerPacket,
                                   const ConciseRows& rows);

}  // namespace taviron
