#pragma once

// JSON Lines output of taviron-cli: one object a line, keys in the order
// they are added.  Texts are written as UTF-8; a byte that is not part of
// a valid UTF-8 sequence is taken as Latin-1 (the configuration files'
// labels), control characters are escaped.  A number that is not finite
// is written null.

#include <cstdint>
#include <string>
#include <string_view>

namespace taviron {

// `text` as a JSON string, with its quotes.
std::string JsonQuoted(std::string_view text);
// `v` in the shortest form that reads back as the same double (the limits
// report's, core/limits/limit_report.h).
std::string JsonNumber(double v);

class JsonLine {
 public:
  JsonLine& Text(std::string_view key, std::string_view value);
  JsonLine& Int(std::string_view key, std::int64_t value);
  JsonLine& Number(std::string_view key, double value);
  JsonLine& Bool(std::string_view key, bool value);
  // The object, without a line feed.
  std::string Str() const { return body_ + "}"; }

 private:
  JsonLine& Key(std::string_view key);
  std::string body_ = "{";
};

struct LimitTransition;
// The keys of a limit transition, in this order: entry, lander_time,
// sensor, label, value, state, previous (states spelled as LimitStateName).
JsonLine& AddTransitionKeys(JsonLine& line, const LimitTransition& t);

}  // namespace taviron
