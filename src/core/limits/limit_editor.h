#pragma once

// What the limits dialog edits, without widgets: one row per sensor of the
// sensor table with its label and the five boxes (yellow low, yellow high,
// red low, red high, persistence) as texts, and the table those texts give,
// checked by the one row rule of the limits table.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibration/config_tables.h"
#include "core/limits/limit_table.h"

namespace taviron {

inline constexpr int kLimitEditFields = 5;
inline constexpr std::array<std::string_view, kLimitEditFields> kLimitEditFieldNames = {
    "yellow low", "yellow high", "red low", "red high", "persistence"};

struct LimitEditRow {
  int sensor = 0;
  std::string label;
  // Yellow low, yellow high, red low, red high, persistence; "" = none
  // (persistence: 1).
  std::array<std::string, kLimitEditFields> fields;
  bool operator==(const LimitEditRow&) const = default;
};

// A row per sensor of `sensors`, in sensor order, with its limits from
// `table` (numbers in their shortest exact form; the persistence only
// when it is not 1).
std::vector<LimitEditRow> LimitEditRows(const LimitTable& table, const SensorTable& sensors);

struct LimitEditResult {
  std::optional<LimitTable> table;
  // The first fault: "28V supply current (sensor 33), red high: 'x' is not a
  // number"; "" with a table.
  std::string error;
  size_t row = 0;  // index of the faulty row
  int field = 0;   // index of the faulty field (0..4)
};

// The table of the rows' texts: a number with a full stop (spaces around it
// are dropped), a whole persistence of 1 or more; rows without any limit
// are left out.
LimitEditResult LimitTableFromRows(const std::vector<LimitEditRow>& rows,
                                   const SensorTable& sensors);

}  // namespace taviron
