/*
 * Reads, checks, looks up and writes the sensor limits, and names and ranks the limit states.
 * Loading reads the file's text and passes it to the parser, which builds each row, has
 * LimitRowFault check it and adds it to a local table that is handed out only when the whole text
 * is accepted. Saving runs the same check over the rows before any text is formatted, so reader
 * and writer hold to one set of rules. Lookup relies on the rows staying sorted by sensor, which
 * Set and Remove preserve.
 */
#include "core/limits/limit_table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "core/calibration/field_reader.h"
#include "core/display/number_format.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

// Indexed by the enumerator's value, so this array and kStateWords must keep the order of
// LimitState.
constexpr std::array<std::string_view, kLimitStateCount> kStateNames = {
    "GREEN", "YELLOW_LOW", "YELLOW_HIGH", "RED_LOW", "RED_HIGH"};
constexpr std::array<std::string_view, kLimitStateCount> kStateWords = {"ok", "low", "high", "LOW",
                                                                        "HIGH"};

constexpr std::int64_t kMaxSensorNumber = 32767;

// The six fields of a line, in file order.
constexpr std::array<const char*, 6> kFieldNames = {"sensor number", "yellow low", "yellow high",
                                                    "red low",       "red high",   "persistence"};
constexpr const char* kLineForm =
    "a line holds sensor number, yellow low, yellow high, red low, red high[, persistence]";

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string_view Trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  // The carriage return goes too, since the parser splits at line feeds and a CR LF line would
  // otherwise end in one.
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r'))
    t.remove_suffix(1);
  return t;
}

std::string Number(double x) { return ShortestRoundTrip(x); }

}  // namespace

// ---------------------------------------------------------------------------
std::string_view LimitStateName(LimitState state) {
  // A value outside the enumeration gives an empty view instead of reading past the array.
  const auto i = static_cast<size_t>(state);
  return i < kStateNames.size() ? kStateNames[i] : std::string_view();
}

std::optional<LimitState> ParseLimitState(std::string_view name) {
  for (size_t i = 0; i < kStateNames.size(); ++i) {
    const std::string_view n = kStateNames[i];
    // Sizes are compared first because std::equal reads as many characters of name as n has; the
    // casts keep toupper from getting a negative value.
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::toupper(static_cast<unsigned char>(a)) ==
                 std::toupper(static_cast<unsigned char>(b));
        })) {
      return static_cast<LimitState>(i);
    }
  }
  return std::nullopt;
}

int Severity(LimitState state) {
  switch (state) {
    case LimitState::GREEN:
      return 0;
    case LimitState::YELLOW_LOW:
    case LimitState::YELLOW_HIGH:
      return 1;
    case LimitState::RED_LOW:
    case LimitState::RED_HIGH:
      return 2;
  }
  return 0;
}

LimitState WorseState(LimitState a, LimitState b) { return Severity(b) > Severity(a) ? b : a; }

std::string_view LimitStateWord(LimitState state) {
  const auto i = static_cast<size_t>(state);
  return i < kStateWords.size() ? kStateWords[i] : std::string_view();
}

// ---------------------------------------------------------------------------
const SensorLimits* LimitTable::Find(int sensor) const {
  // The search stops at the first row not below sensor, which may be a higher one: with rows 3 and
  // 8, asking for 5 lands on 8 and gives nullptr. The pointer returned is into rows_, so a later
  // Set or Remove can invalidate it.
  const auto it = std::lower_bound(rows_.begin(), rows_.end(), sensor,
                                   [](const SensorLimits& r, int s) { return r.sensor < s; });
  return it != rows_.end() && it->sensor == sensor ? &*it : nullptr;
}

void LimitTable::Set(const SensorLimits& row) {
  // The position found serves both cases: it is the row to replace, or the place where inserting
  // keeps the order Find needs.
  const auto it = std::lower_bound(rows_.begin(), rows_.end(), row.sensor,
                                   [](const SensorLimits& r, int s) { return r.sensor < s; });
  const bool present = it != rows_.end() && it->sensor == row.sensor;
  if (!row.Any()) {
    if (present) rows_.erase(it);
    return;
  }
  if (present) {
    *it = row;
  } else {
    rows_.insert(it, row);
  }
}

bool LimitTable::Remove(int sensor) {
  const auto it = std::find_if(rows_.begin(), rows_.end(),
                               [sensor](const SensorLimits& r) { return r.sensor == sensor; });
  if (it == rows_.end()) return false;
  rows_.erase(it);
  return true;
}

std::string LimitRowFault(const SensorLimits& row, const SensorTable* sensors) {
  if (row.sensor < 1 || row.sensor > kMaxSensorNumber) {
    return "sensor number: " + std::to_string(row.sensor) + " is outside 1.." +
           std::to_string(kMaxSensorNumber);
  }
  if (sensors && !sensors->Valid(row.sensor)) {
    return "sensor number: sensor " + std::to_string(row.sensor) + " is not in the sensor table";
  }
  const std::array<const std::optional<double>*, 4> limits = {&row.yellowLow, &row.yellowHigh,
                                                              &row.redLow, &row.redHigh};
  for (size_t i = 0; i < limits.size(); ++i) {
    // Must precede the order checks below: comparisons with NaN are false, so a NaN limit would
    // pass them. The name index is shifted by one because kFieldNames starts with the sensor
    // number.
    if (*limits[i] && !std::isfinite(**limits[i])) {
      return std::string(kFieldNames[i + 1]) + ": not a finite number";
    }
  }
  if (row.persistence < 1 || row.persistence > kMaxPersistence) {
    return "persistence: " + std::to_string(row.persistence) + " is outside 1.." +
           std::to_string(kMaxPersistence);
  }
  // Each pair: the field named, its value, the other field and the order
  // the two must keep (the named one not below the other).
  struct Order {
    const char* field;
    const std::optional<double>& upper;
    const char* otherField;
    const std::optional<double>& lower;
  };
  const std::array<Order, 3> orders = {{
      {"yellow high", row.yellowHigh, "yellow low", row.yellowLow},
      {"red high", row.redHigh, "red low", row.redLow},
      {"yellow low", row.yellowLow, "red low", row.redLow},
  }};
  for (const Order& o : orders) {
    // Equal limits pass, and a pair with either side unset is skipped. Yellow low 5 with red low 7
    // gives "yellow low: 5 is below red low 7".
    if (o.upper && o.lower && *o.upper < *o.lower) {
      return std::string(o.field) + ": " + Number(*o.upper) + " is below " + o.otherField + " " +
             Number(*o.lower);
    }
  }
  if (row.redHigh && row.yellowHigh && *row.redHigh < *row.yellowHigh) {
    return "red high: " + Number(*row.redHigh) + " is below yellow high " + Number(*row.yellowHigh);
  }
  return "";
}

// ---------------------------------------------------------------------------
LimitTableResult LoadLimitTable(const std::string& path, const SensorTable* sensors) {
  std::string text;
  if (auto fault = ReadFieldFile(path, text)) {
    LimitTableResult r;
    if (fault->kind == InputFaultKind::Missing) {
      // An empty table rather than none, so a caller can tell a missing file from a failed read,
      // which leaves table unset and fills error.
      r.table.emplace();
      r.missing = true;
      return r;
    }
    r.error = ConfigError{path, Printable(BaseName(path), 64) + ": " +
                                    FieldFileFaultText(path, *fault, "configuration file")};
    return r;
  }
  return ParseLimitTable(path, text, sensors);
}

LimitTableResult ParseLimitTable(const std::string& path, const std::string& text,
                                 const SensorTable* sensors) {
  LimitTableResult r;
  const std::string name = Printable(BaseName(path), 64);
  // Captures r by reference and returns a copy, so the parse ends at the first bad line with an
  // error and no table.
  const auto fail = [&](int line, const std::string& what) {
    r.table.reset();
    r.error = ConfigError{path, name + ": line " + std::to_string(line) + ", " + what};
    return r;
  };
  LimitTable table;
  std::string_view rest = text;
  if (StartsWithByteOrderMark(rest)) rest.remove_prefix(kByteOrderMarkSize);
  int lineNumber = 0;
  while (!rest.empty()) {
    // Skipped lines count as well, so the number in a message matches the file.
    ++lineNumber;
    const size_t end = rest.find('\n');
    // At a last line without a line feed, end is npos and substr takes all that is left.
    const std::string_view raw = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::string_view line = Trimmed(raw);
    // Tested after trimming, so a comment may be indented.
    if (line.empty() || line.front() == '\'') continue;

    std::vector<std::string_view> fields;
    // Splits at commas into views of the text, keeping empty fields because position gives a field
    // its meaning. The line "7, , 40, , 50" gives five fields, the second and fourth empty, so
    // only yellow high 40 and red high 50 are set.
    for (std::string_view l = line;;) {
      const size_t comma = l.find(',');
      fields.push_back(Trimmed(l.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      l.remove_prefix(comma + 1);
    }
    if (fields.size() < 5 || fields.size() > 6) {
      return fail(lineNumber, std::to_string(fields.size()) + " field" +
                                  (fields.size() == 1 ? "" : "s") + "; " + kLineForm);
    }
    const auto field = [&](size_t i) { return std::string("field ") + kFieldNames[i]; };

    SensorLimits row;
    const std::string sensorText(fields[0]);
    if (sensorText.empty()) return fail(lineNumber, field(0) + ": missing");
    const auto sensor = ParseWholeNumber(sensorText, 1, kMaxSensorNumber);
    if (!sensor) {
      return fail(lineNumber, field(0) + ": '" + Printable(sensorText) +
                                  "' is not a sensor number (1.." +
                                  std::to_string(kMaxSensorNumber) + ")");
    }
    row.sensor = static_cast<int>(*sensor);
    // In the order of kFieldNames from index 1, so the same i leads to the limit, its text and its
    // name.
    std::array<std::optional<double>*, 4> limits = {&row.yellowLow, &row.yellowHigh, &row.redLow,
                                                    &row.redHigh};
    for (size_t i = 0; i < limits.size(); ++i) {
      const std::string t(fields[i + 1]);
      if (t.empty()) continue;  // no limit on that side
      const auto v = ParseNumber(t);
      if (!v || !std::isfinite(*v))
        return fail(lineNumber, field(i + 1) + ": " + NumberFaultText(t));
      *limits[i] = *v;
    }
    // A trailing comma gives an empty sixth field, which leaves persistence at its default of 1.
    if (fields.size() == 6 && !fields[5].empty()) {
      const std::string t(fields[5]);
      const auto p = ParseWholeNumber(t, 1, kMaxPersistence);
      if (!p) {
        return fail(lineNumber, field(5) + ": '" + Printable(t) +
                                    "' is not a whole number from 1 to " +
                                    std::to_string(kMaxPersistence));
      }
      row.persistence = static_cast<int>(*p);
    }
    // Fault texts begin with the field's name, so the prefix makes them read like the other
    // messages.
    if (const std::string fault = LimitRowFault(row, sensors); !fault.empty()) {
      return fail(lineNumber, "field " + fault);
    }
    // Checked before Set, which would silently replace the earlier row.
    if (table.Find(row.sensor)) {
      return fail(lineNumber, field(0) + ": sensor " + std::to_string(row.sensor) +
                                  " is given on an earlier line too");
    }
    table.Set(row);
  }
  r.table = std::move(table);
  return r;
}

// ---------------------------------------------------------------------------
std::string FormatLimitTable(const LimitTable& table, const SensorTable* sensors) {
  std::string out =
      "' Sensor limits: sensor number, yellow low, yellow high, red low, red high, "
      "persistence\r\n"
      "' An empty field is no limit on that side; a value equal to a limit is inside it.\r\n";
  const auto limit = [](const std::optional<double>& v) { return v ? Number(*v) : std::string(); };
  for (const SensorLimits& row : table.Rows()) {
    if (sensors && sensors->Valid(row.sensor)) {
      out += "' " + Printable((*sensors)[row.sensor].Label, 64) + "\r\n";
    }
    // Six fields are written even when limits are unset, so positions hold on reading back: sensor
    // 7 with yellow high 40, red high 50 and persistence 1 gives "7, , 40, , 50, 1".
    out += std::to_string(row.sensor) + ", " + limit(row.yellowLow) + ", " + limit(row.yellowHigh) +
           ", " + limit(row.redLow) + ", " + limit(row.redHigh) + ", " +
           std::to_string(row.persistence) + "\r\n";
  }
  return out;
}

std::optional<std::string> SaveLimitTable(const std::string& path, const LimitTable& table,
                                          const SensorTable* sensors) {
  // The rows are checked before SaveConfigurationText is called, so one bad row leaves the
  // existing file untouched.
  for (const SensorLimits& row : table.Rows()) {
    if (const std::string fault = LimitRowFault(row, sensors); !fault.empty()) {
      return "Could not save " + PrintablePath(path) + ": sensor " + std::to_string(row.sensor) +
             ", " + fault + "; the previous file is kept";
    }
  }
  return SaveConfigurationText(path, FormatLimitTable(table, sensors));
}

}  // namespace taviron
