/*
 * Turns transitions and per-sensor status into single lines, tab-separated or JSON, for the caller
 * to print; no function here adds a line end. Text lines pass labels through Field so that the
 * column count holds, while JSON lines pass them through JsonString. Nothing here keeps state, so
 * calls may come in any order.
 */
#include "core/limits/limit_report.h"

#include <cmath>
#include <cstdio>

#include "core/display/number_format.h"
#include "core/export/analysis_columns.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

// A label as one tab-separated field: tabs and line ends become spaces.
std::string Field(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // A tab left in a label would shift the later columns, and a line end would split the record
    // in two.
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return out;
}

std::string Name(LimitState s) { return std::string(LimitStateName(s)); }

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    // Unsigned, because with a signed char no byte would compare as 0x80 or above.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t n = Utf8SequenceLength(text, i);
      // Only the one bad byte is replaced, so scanning resumes at the next byte, which may begin a
      // valid sequence.
      if (n == 0) {
        out += "\\ufffd";
        ++i;
      } else {
        out.append(text.substr(i, n));
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
  return out;
}

// JSON has no spelling for NaN or infinity, so printing them would make the line unparsable.
std::string JsonNumber(double x) { return std::isfinite(x) ? ShortestRoundTrip(x) : "null"; }

std::string TransitionTextHeader() {
  return "entry\tlander_time\tsensor\tlabel\tvalue\tstate\tprevious";
}

std::string TransitionText(const LimitTransition& t) {
  return std::to_string(t.entry) + '\t' + std::to_string(t.landerTime) + '\t' +
         std::to_string(t.sensor) + '\t' + Field(t.label) + '\t' + AnalysisNumberText(t.value) +
         '\t' + Name(t.state) + '\t' + Name(t.previous);
}

std::string TransitionJson(const LimitTransition& t) {
  // State names are quoted without JsonString because they hold only capitals and underscores.
  return "{\"entry\":" + std::to_string(t.entry) +
         ",\"lander_time\":" + std::to_string(t.landerTime) +
         ",\"sensor\":" + std::to_string(t.sensor) + ",\"label\":" + JsonString(t.label) +
         ",\"value\":" + JsonNumber(t.value) + ",\"state\":\"" + Name(t.state) +
         "\",\"previous\":\"" + Name(t.previous) + "\"}";
}

std::string SummaryTextHeader() { return "sensor\tlabel\tworst\tsamples\tout_of_limits\tcurrent"; }

std::string SummaryText(const SensorLimitStatus& s) {
  return std::to_string(s.sensor) + '\t' + Field(s.label) + '\t' + Name(s.worst) + '\t' +
         std::to_string(s.samples) + '\t' + std::to_string(s.outOfLimits) + '\t' + Name(s.current);
}

std::string SummaryJson(const SensorLimitStatus& s) {
  return "{\"type\":\"summary\",\"sensor\":" + std::to_string(s.sensor) +
         ",\"label\":" + JsonString(s.label) + ",\"worst\":\"" + Name(s.worst) +
         "\",\"samples\":" + std::to_string(s.samples) +
         ",\"out_of_limits\":" + std::to_string(s.outOfLimits) + ",\"current\":\"" +
         Name(s.current) + "\"}";
}

}  // namespace taviron
