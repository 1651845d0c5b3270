/*
 * Turns sensor labels, units and readings into the header names and cell texts of tables.
 * SensorColumnNames settles each label first and hands it to AnalysisColumnName, which trims it,
 * converts it with ToUtf8 and appends the units.
 */
#include "core/export/analysis_columns.h"

#include <cmath>
#include <map>

#include "core/calibration/conversion.h"
#include "core/display/number_format.h"
#include "core/display/standard_fonts.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

// Returns a view into `s`, so the text behind it must outlive the result.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Windows-1252 code points of the bytes 0x80..0x9F (0 where it has none).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

std::string ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const size_t n = Utf8SequenceLength(text, i); n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      // Bytes from A0 up equal their code points: a lone E9 becomes U+00E9, while 80 becomes
      // U+20AC through the table. Bytes without a character give U+FFFD.
      const char32_t cp = c < 0xA0 ? kCp1252High[c - 0x80] : c;
      const char32_t shown = cp != 0 ? cp : 0xFFFD;
      out += Utf8Text(std::u32string_view(&shown, 1));
      ++i;
    }
  }
  return out;
}

std::string AnalysisUnits(std::string_view units) {
  if (units == kUnitsCelsius) return "degC";
  return std::string(units);
}

std::string AnalysisColumnName(std::string_view name, std::string_view units) {
  std::string column = ToUtf8(Trimmed(name));
  // Trimmed before the comparison, so that padded units still match kUnitsCelsius.
  const std::string u = AnalysisUnits(Trimmed(units));
  if (!u.empty()) column += " [" + u + "]";
  return column;
}

std::string CalibratedUnits(int sensor) { return SensorUnits(sensor); }

std::string AnalysisNumberText(double x) {
  // NaN is tested first because it has no place in the number format.
  if (std::isnan(x)) return "";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  return FormatGeneral(x, '.');
}

std::string AnalysisKind(std::string_view kindLabel) { return std::string(Trimmed(kindLabel)); }

std::vector<std::string> SensorColumnNames(const SensorTable& table,
                                           const std::vector<int>& sensors,
                                           const std::vector<std::string>& units) {
  std::vector<std::string> labels;
  std::map<std::string, int> uses;
  for (int s : sensors) {
    // A sensor number the table does not hold gets an empty label, and so a "Sensor <n>" name
    // below. Labels are counted after trimming, so two that differ only in padding count as
    // shared.
    labels.emplace_back(Trimmed(table.Valid(s) ? std::string_view(table[s].Label) : ""));
    ++uses[labels.back()];
  }
  std::vector<std::string> names;
  // A second pass, because whether a label is shared is known only after all are counted. If
  // sensors 3 and 7 are both "Flow", the names start "Flow (sensor 3)" and "Flow (sensor 7)".
  // `units` needs an entry for each sensor.
  for (size_t i = 0; i < labels.size(); ++i) {
    const std::string number = std::to_string(sensors[i]);
    std::string name = labels[i];
    if (name.empty()) {
      name = "Sensor " + number;
    } else if (uses[labels[i]] > 1) {
      name += " (sensor " + number + ")";
    }
    names.push_back(AnalysisColumnName(name, units[i]));
  }
  return names;
}

}  // namespace taviron
