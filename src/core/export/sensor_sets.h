#pragma once

// Named sets of housekeeping sensors, so that a choice of columns is ticked
// in one step.  They are kept in EGSE_info\Sensor Sets.txt below
// BaseDirectory, beside the sensor table they refer to, so that everyone
// who works from the same folder has the same sets; the file is written
// atomically.  One set a line, the name in quotes, then its sensors:
//
//   "Thermocouples",1-21,27
//   "Pressures",22-26
//
// Empty lines and lines beginning with '#' are passed over.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taviron {

inline constexpr std::string_view kSensorSetsPath = "\\EGSE_info\\Sensor Sets.txt";
// Longest set name.
inline constexpr size_t kSensorSetNameLimit = 60;

// The housekeeping sensors of a list such as "1-5,22,28": the sensor
// numbers in the order given; nullopt when an item is not a number or range
// within 1..36.
std::optional<std::vector<int>> ParseSensorList(std::string_view text);
// The shortest list of the sensors, in increasing order: {1,2,3,5} gives
// "1-3,5"; "" for none.
std::string SensorListText(std::vector<int> sensors);

struct SensorSet {
  std::string name;
  std::vector<int> sensors;  // increasing, each once
  bool operator==(const SensorSet&) const = default;
};

// The name a user typed, trimmed; nullopt with `why` set when it cannot be
// a set's name (empty, too long, a quote or a control character).
std::optional<std::string> SensorSetName(std::string_view typed, std::string* why = nullptr);

struct SensorSets {
  std::vector<SensorSet> sets;  // in the order of the file

  const SensorSet* Find(std::string_view name) const;
  // Adds the set, or replaces the sensors of the set of that name.
  void Put(const std::string& name, const std::vector<int>& sensors);
  // False when no set has that name.
  bool Remove(std::string_view name);
};

struct SensorSetsResult {
  SensorSets sets;
  // The first faulty line ("Sensor Sets.txt: line 3: ..."); the sets of
  // the sound lines are still read.  A file with a fault is not written
  // over, so no line of it is lost.
  std::string fault;
};

SensorSetsResult ParseSensorSets(const std::string& path, std::string_view text);
// A missing file holds no sets and is no fault.
SensorSetsResult LoadSensorSets(const std::string& path);
// The file's text: a comment line, then one line per set (CR LF).
std::string FormatSensorSets(const SensorSets& sets);
// Writes the file atomically; the error text on failure (the previous file
// is then kept).
std::optional<std::string> SaveSensorSets(const std::string& path, const SensorSets& sets);

}  // namespace taviron
