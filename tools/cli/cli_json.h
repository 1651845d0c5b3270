#pragma once

// JSON Lines output of taviron-cli: one object a line, keys in the order
// they are added, texts and numbers written as the limits report writes
// them (core/limits/limit_report.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace taviron {

// A label without the spaces that pad it to its column ("  Empty  ").
std::string_view WithoutPadding(std::string_view label);

class JsonLine {
 public:
  JsonLine& Text(std::string_view key, std::string_view value);
  JsonLine& Int(std::string_view key, std::int64_t value);
  JsonLine& Number(std::string_view key, double value);
  JsonLine& Bool(std::string_view key, bool value);
  // An array of texts.
  JsonLine& Texts(std::string_view key, const std::vector<std::string>& values);
  // An array of objects made with JsonLine.
  JsonLine& Objects(std::string_view key, const std::vector<JsonLine>& values);
  // The object, without a line feed.
  std::string Str() const { return body_ + "}"; }

 private:
  JsonLine& Key(std::string_view key);
  std::string body_ = "{";
};

}  // namespace taviron
