#include "core/export/export_dialog_settings.h"

#include "core/export/sensor_sets.h"

namespace taviron {

namespace {

constexpr const char* kDelimiterKey = "delimiter";
constexpr const char* kFormatKey = "format";
constexpr const char* kLayoutKey = "layout";
constexpr const char* kAllKey = "all";
constexpr const char* kTimeFromKey = "timeFrom";
constexpr const char* kTimeToKey = "timeTo";
constexpr const char* kSensorsKey = "sensors";
constexpr const char* kTemperatureKey = "temperature";
// A remembered text longer than this is no text a user typed.
constexpr size_t kLongestText = 64;

const std::string* Value(const std::map<std::string, std::string>& values, const char* key) {
  const auto it = values.find(key);
  return it == values.end() ? nullptr : &it->second;
}

}  // namespace

ExportDialogSettings ExportDialogSettings::Defaults(const ExportKindDescriptor& kind) {
  ExportDialogSettings s;
  s.all = kind.allOnOpen;
  return s;
}

std::map<std::string, std::string> ExportDialogSettings::ToValues(
    const ExportKindDescriptor& kind) const {
  std::map<std::string, std::string> values;
  values[kDelimiterKey] = kDelimiterCaptions[static_cast<int>(delimiter)];
  values[kFormatKey] = std::to_string(format + 1);
  values[kLayoutKey] = layout == ExportLayout::Analysis ? "analysis" : "sheet";
  values[kAllKey] = all ? "1" : "0";
  if (kind.timeList) {
    values[kTimeFromKey] = timeFrom;
    values[kTimeToKey] = timeTo;
  }
  if (kind.takesSensors) values[kSensorsKey] = SensorListText(sensors);
  if (kind.takesTemperature) values[kTemperatureKey] = temperature;
  return values;
}

ExportDialogSettings ExportDialogSettings::FromValues(
    const ExportKindDescriptor& kind, const std::map<std::string, std::string>& values) {
  ExportDialogSettings s = Defaults(kind);
  if (const std::string* v = Value(values, kDelimiterKey)) {
    if (std::optional<ExportDelimiter> d = ParseDelimiterName(*v)) s.delimiter = *d;
  }
  if (const std::string* v = Value(values, kFormatKey)) {
    if (v->size() == 1 && (*v)[0] >= '1' && (*v)[0] - '0' <= kind.DataFormatCount()) {
      s.format = (*v)[0] - '1';
    }
  }
  if (const std::string* v = Value(values, kLayoutKey)) {
    if (std::optional<ExportLayout> l = ParseLayoutName(*v); l && kind.WritesLayout(*l)) {
      s.layout = *l;
    }
  }
  if (const std::string* v = Value(values, kAllKey)) {
    if (*v == "1" || *v == "0") s.all = *v == "1";
  }
  if (kind.timeList) {
    const std::string* from = Value(values, kTimeFromKey);
    const std::string* to = Value(values, kTimeToKey);
    if (from && from->size() <= kLongestText) s.timeFrom = *from;
    if (to && to->size() <= kLongestText) s.timeTo = *to;
  }
  if (kind.takesSensors) {
    if (const std::string* v = Value(values, kSensorsKey); v && !v->empty()) {
      if (std::optional<std::vector<int>> list = ParseSensorList(*v)) s.sensors = *list;
    }
  }
  if (kind.takesTemperature) {
    if (const std::string* v = Value(values, kTemperatureKey); v && v->size() <= kLongestText) {
      s.temperature = *v;
    }
  }
  return s;
}

}  // namespace taviron
