#include "cli/cli_json.h"

#include "core/limits/limit_report.h"

namespace taviron {

JsonLine& JsonLine::Key(std::string_view key) {
  if (body_.size() > 1) body_ += ',';
  body_ += JsonString(key);
  body_ += ':';
  return *this;
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view value) {
  Key(key).body_ += JsonString(value);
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

}  // namespace taviron
