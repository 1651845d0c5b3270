#include "cli/cli_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/limits/limit_monitor.h"
#include "core/telemetry/input_file.h"

namespace taviron {

std::string JsonQuoted(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      if (const size_t n = Utf8SequenceLength(text, i); n > 0) {
        out.append(text.substr(i, n));
        i += n;
      } else {
        // Latin-1: U+0080..U+00FF in two bytes.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
        ++i;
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
        break;
    }
    ++i;
  }
  out += '"';
  return out;
}

JsonLine& JsonLine::Key(std::string_view key) {
  if (body_.size() > 1) body_ += ',';
  body_ += JsonQuoted(key);
  body_ += ':';
  return *this;
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view value) {
  Key(key).body_ += JsonQuoted(value);
  return *this;
}

JsonLine& JsonLine::Int(std::string_view key, std::int64_t value) {
  Key(key).body_ += std::to_string(value);
  return *this;
}

JsonLine& JsonLine::Number(std::string_view key, double value) {
  Key(key).body_ += JsonNumber(value);
  return *this;
}

JsonLine& JsonLine::Bool(std::string_view key, bool value) {
  Key(key).body_ += value ? "true" : "false";
  return *this;
}

JsonLine& AddTransitionKeys(JsonLine& line, const LimitTransition& t) {
  return line.Int("entry", t.entry)
      .Int("lander_time", t.landerTime)
      .Int("sensor", t.sensor)
      .Text("label", t.label)
      .Number("value", t.value)
      .Text("state", LimitStateName(t.state))
      .Text("previous", LimitStateName(t.previous));
}

}  // namespace taviron
