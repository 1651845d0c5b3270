/*
 * Builds one JSON object by appending to a string. Each adder writes its key through Key, which
 * also places the comma, then its value, and returns the object so that calls chain.
 */
#include "cli/cli_json.h"

#include "core/limits/limit_report.h"

namespace taviron {

// Trims spaces only and keeps those inside the label. The result points into the caller's text,
// which has to outlive it.
std::string_view WithoutPadding(std::string_view label) {
  while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
  while (!label.empty() && label.front() == ' ') label.remove_prefix(1);
  return label;
}

JsonLine& JsonLine::Key(std::string_view key) {
  // The body starts as "{", so a length of 1 means no key has been added yet.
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

JsonLine& JsonLine::Bool(std::string_view key, bool value) {
  Key(key).body_ += value ? "true" : "false";
  return *this;
}

JsonLine& JsonLine::Texts(std::string_view key, const std::vector<std::string>& values) {
  Key(key).body_ += '[';
  for (size_t k = 0; k < values.size(); ++k) {
    if (k > 0) body_ += ',';
    body_ += JsonString(values[k]);
  }
  body_ += ']';
  return *this;
}

JsonLine& JsonLine::Objects(std::string_view key, const std::vector<JsonLine>& values) {
  Key(key).body_ += '[';
  for (size_t k = 0; k < values.size(); ++k) {
    if (k > 0) body_ += ',';
    // Str() supplies the closing brace that body_ lacks.
    body_ += values[k].Str();
  }
  body_ += ']';
  return *this;
}

}  // namespace taviron
