#pragma once

// JSON Lines output of taviron-cli: one object a line, keys in the order
// they are added, texts and numbers written as the limits report writes
// them (core/limits/limit_report.h).

#include <cstdint>
#include <string>
#include <string_view>

namespace taviron {

class JsonLine {
 public:
  JsonLine& Text(std::string_view key, std::string_view value);
  JsonLine& Int(std::string_view key, std::int64_t value);
  JsonLine& Number(std::string_view key, double value);
  // The object, without a line feed.
  std::string Str() const { return body_ + "}"; }

 private:
  JsonLine& Key(std::string_view key);
  std::string body_ = "{";
};

}  // namespace taviron
