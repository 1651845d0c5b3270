#include "core/export/sensor_sets.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/calibration/config_tables.h"
#include "core/calibration/field_reader.h"
#include "core/export/housekeeping_export.h"

namespace taviron {

namespace {

bool ParseNumber(std::string_view s, int& out) {
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<std::vector<int>> ParseSensorList(std::string_view text) {
  std::vector<int> sensors;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view item = text.substr(start, comma - start);
    const size_t dash = item.find('-');
    int a = 0;
    int b = 0;
    if (dash == std::string_view::npos) {
      if (!ParseNumber(item, a)) return std::nullopt;
      b = a;
    } else if (!ParseNumber(item.substr(0, dash), a) || !ParseNumber(item.substr(dash + 1), b) ||
               b < a) {
      return std::nullopt;
    }
    if (a < 1 || b > kHkSensorBoxes) return std::nullopt;
    for (int s = a; s <= b; ++s) sensors.push_back(s);
    start = comma + 1;
  }
  return sensors;
}

std::string SensorListText(std::vector<int> sensors) {
  std::sort(sensors.begin(), sensors.end());
  sensors.erase(std::unique(sensors.begin(), sensors.end()), sensors.end());
  std::string text;
  for (size_t i = 0; i < sensors.size();) {
    size_t j = i;
    while (j + 1 < sensors.size() && sensors[j + 1] == sensors[j] + 1) ++j;
    if (!text.empty()) text += ',';
    text += std::to_string(sensors[i]);
    if (j > i) text += '-' + std::to_string(sensors[j]);
    i = j + 1;
  }
  return text;
}

std::optional<std::string> SensorSetName(std::string_view typed, std::string* why) {
  const std::string_view name = Trim(typed);
  const auto refuse = [why](const char* text) -> std::optional<std::string> {
    if (why) *why = text;
    return std::nullopt;
  };
  if (name.empty()) return refuse("A sensor set needs a name");
  if (name.size() > kSensorSetNameLimit)
    return refuse("A sensor set's name has at most 60 characters");
  for (char c : name) {
    if (c == '"' || static_cast<unsigned char>(c) < 32 || c == 127) {
      return refuse("A sensor set's name cannot hold a quote or a control character");
    }
  }
  return std::string(name);
}

const SensorSet* SensorSets::Find(std::string_view name) const {
  for (const SensorSet& set : sets) {
    if (set.name == name) return &set;
  }
  return nullptr;
}

void SensorSets::Put(const std::string& name, const std::vector<int>& sensors) {
  std::vector<int> sorted = sensors;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (SensorSet& set : sets) {
    if (set.name == name) {
      set.sensors = sorted;
      return;
    }
  }
  sets.push_back({name, sorted});
}

bool SensorSets::Remove(std::string_view name) {
  const auto it =
      std::find_if(sets.begin(), sets.end(), [name](const SensorSet& s) { return s.name == name; });
  if (it == sets.end()) return false;
  sets.erase(it);
  return true;
}

SensorSetsResult ParseSensorSets(const std::string& path, std::string_view text) {
  SensorSetsResult result;
  int lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    const auto fault = [&](const std::string& why) {
      if (result.fault.empty()) {
        result.fault = FileNameOf(path) + ": line " + std::to_string(lineNumber) + ": " + why;
      }
    };
    const size_t close = line.size() > 1 ? line.find('"', 1) : std::string_view::npos;
    if (line.front() != '"' || close == std::string_view::npos) {
      fault("a set begins with its name in quotes");
      continue;
    }
    std::string why;
    const std::optional<std::string> name = SensorSetName(line.substr(1, close - 1), &why);
    if (!name) {
      fault(why);
      continue;
    }
    std::string_view rest = Trim(line.substr(close + 1));
    if (rest.empty() || rest.front() != ',') {
      fault("a comma and the sensors follow the name");
      continue;
    }
    rest = Trim(rest.substr(1));
    std::string list;
    for (char c : rest) {
      if (c != ' ' && c != '\t') list += c;
    }
    const std::optional<std::vector<int>> sensors = ParseSensorList(list);
    if (!sensors) {
      fault("'" + std::string(rest) + "' is no list of sensors 1..36 such as 1-5,22,28");
      continue;
    }
    if (result.sets.Find(*name)) {
      fault("the set \"" + *name + "\" is given twice");
      continue;
    }
    result.sets.Put(*name, *sensors);
  }
  return result;
}

SensorSetsResult LoadSensorSets(const std::string& path) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return {};
    // There but unreadable: never written over.
    SensorSetsResult result;
    result.fault = FileNameOf(path) + ": cannot be read";
    return result;
  }
  return ParseSensorSets(path, text);
}

std::string FormatSensorSets(const SensorSets& sets) {
  std::string text =
      "# Sensor sets of the housekeeping export: \"name\",sensors (such as 1-5,22,28)\r\n";
  for (const SensorSet& set : sets.sets) {
    text += "\"" + set.name + "\"," + SensorListText(set.sensors) + "\r\n";
  }
  return text;
}

std::optional<std::string> SaveSensorSets(const std::string& path, const SensorSets& sets) {
  return SaveConfigurationText(path, FormatSensorSets(sets));
}

}  // namespace taviron
