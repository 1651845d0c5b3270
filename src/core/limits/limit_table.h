#pragma once

// The sensor limits: for each sensor with limits a yellow and a red band on
// either side and a persistence count, read from EGSE_info\Limits.txt.  One
// line per sensor:
//
//   sensor number, yellow low, yellow high, red low, red high[, persistence]
//
// comma-separated; an empty field means no limit on that side; the
// persistence is a whole number of at least 1 (1 when left out).  Lines
// starting with ' are comments, blank lines are skipped.  Without the file
// no sensor has limits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibration/config_tables.h"

namespace taviron {

// ---------------------------------------------------------------------------
// States.  The order of the enumerators is no severity order: use Severity().
enum class LimitState : std::uint8_t { GREEN, YELLOW_LOW, YELLOW_HIGH, RED_LOW, RED_HIGH };
inline constexpr int kLimitStateCount = 5;

// "GREEN", "YELLOW_LOW", "YELLOW_HIGH", "RED_LOW", "RED_HIGH".
std::string_view LimitStateName(LimitState state);
// The inverse of LimitStateName (exact spelling, case-insensitive); nullopt
// for any other text.
std::optional<LimitState> ParseLimitState(std::string_view name);
// 0 for GREEN, 1 for the yellow states, 2 for the red states.
int Severity(LimitState state);
// The worse of two states by severity; on equal severity `a`.
LimitState WorseState(LimitState a, LimitState b);
inline bool IsRed(LimitState s) { return Severity(s) == 2; }
inline bool IsYellow(LimitState s) { return Severity(s) == 1; }
// A short word that says the state without colour, for the windows' marks:
// "ok", "low", "high", "LOW", "HIGH" (upper case for red).
std::string_view LimitStateWord(LimitState state);

// ---------------------------------------------------------------------------
inline constexpr int kMaxPersistence = 1000000;

struct SensorLimits {
  int sensor = 0;
  std::optional<double> yellowLow{};
  std::optional<double> yellowHigh{};
  std::optional<double> redLow{};
  std::optional<double> redHigh{};
  int persistence = 1;  // 1..kMaxPersistence

  // True when at least one side has a limit.
  bool Any() const { return yellowLow || yellowHigh || redLow || redHigh; }
  bool operator==(const SensorLimits&) const = default;
};

// The limits of every sensor that has some, in increasing sensor number.
class LimitTable {
 public:
  LimitTable() = default;

  bool Empty() const { return rows_.empty(); }
  int Count() const { return static_cast<int>(rows_.size()); }
  const std::vector<SensorLimits>& Rows() const { return rows_; }
  // The limits of sensor s; nullptr when it has none.
  const SensorLimits* Find(int sensor) const;
  // Sets the limits of row.sensor (replacing what it had; a row without
  // any limit removes the sensor from the table).
  void Set(const SensorLimits& row);
  bool Remove(int sensor);

  bool operator==(const LimitTable&) const = default;

 private:
  std::vector<SensorLimits> rows_;  // sorted by sensor, one row per sensor
};

// Why a row cannot stand in a table (checked by the reader, the writer and
// the limits dialog): a sensor number outside 1..32767 (or not in `sensors`
// when given), a persistence outside 1..kMaxPersistence, a non-finite
// limit, yellow low above yellow high, red low above red high, red low
// above yellow low, red high below yellow high.  "" when it is sound.  The
// text names the field ("yellow high: 3 is below yellow low 5").
std::string LimitRowFault(const SensorLimits& row, const SensorTable* sensors = nullptr);

// ---------------------------------------------------------------------------
// Reader and writer.  `path` is a platform path.
struct LimitTableResult {
  std::optional<LimitTable> table;  // set unless error
  std::optional<ConfigError> error;
  // True when the file does not exist (the table is then empty; that is no
  // error).
  bool missing = false;
};

// Reads the limits file.  A missing file gives an empty table.  A fault
// names the file, the line and the field: "Limits.txt: line 4, field red
// high: 'x' is not a number".  Sensors that `sensors` (when given) does not
// hold are refused, and so is a sensor given twice.
LimitTableResult LoadLimitTable(const std::string& path, const SensorTable* sensors = nullptr);
LimitTableResult ParseLimitTable(const std::string& path, const std::string& text,
                                 const SensorTable* sensors = nullptr);

// Text of Limits.txt for the table: a comment header naming the columns and
// each sensor's label (from `sensors` when given), then one line per row;
// numbers in their shortest exact form, lines ending in CR LF.  Reading it
// back gives the same table.
std::string FormatLimitTable(const LimitTable& table, const SensorTable* sensors = nullptr);

// Writes the file atomically, as the pressure calibration is saved: a new
// file of a unique name beside it, then renamed over it; a link is written
// through, a read-only file or anything but a regular file is refused.
// Returns the error text on failure (the previous file is then kept).
std::optional<std::string> SaveLimitTable(const std::string& path, const LimitTable& table,
                                          const SensorTable* sensors = nullptr);

}  // namespace taviron
