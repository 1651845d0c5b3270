#include "core/calibration/field_reader.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace taviron {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number with a full stop: [+-] digits [. digits] [e [+-] digits],
// or [+-] . digits [...].  No hexadecimal, no inf or nan.
bool IsDecimalSyntax(std::string_view t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t intDigits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++intDigits;
  size_t fracDigits = 0;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++fracDigits;
  }
  if (intDigits + fracDigits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == t.size();
}

std::optional<double> ParseDecimal(std::string_view t) {
  if (!IsDecimalSyntax(t)) return std::nullopt;
  if (t.front() == '+') t.remove_prefix(1);
  double v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

std::optional<std::int64_t> ParseWhole(std::string_view t, std::int64_t min, std::int64_t max) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  std::int64_t v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
  if (v < min || v > max) return std::nullopt;
  return v;
}

}  // namespace

void FieldReader::SkipBlanks() {
  // Spaces and tabs before a field; blank lines carry no field either.
  while (pos_ < text_.size() && (IsBlank(text_[pos_]) || IsLineEnd(text_[pos_]))) ++pos_;
}

void FieldReader::SkipSeparator() {
  while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  if (pos_ >= text_.size()) return;
  if (text_[pos_] == ',') {
    ++pos_;
  } else if (text_[pos_] == '\r') {
    ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  } else if (text_[pos_] == '\n') {
    ++pos_;
  }
  // Anything else starts the next field (a space ends a number).
}

bool FieldReader::AtEnd() const {
  for (size_t i = pos_; i < text_.size(); ++i) {
    if (!IsBlank(text_[i]) && !IsLineEnd(text_[i])) return false;
  }
  return true;
}

int FieldReader::Line() const {
  size_t p = pos_;
  while (p < text_.size() && (IsBlank(text_[p]) || IsLineEnd(text_[p]))) ++p;
  int line = 1;
  for (size_t i = 0; i < p; ++i) {
    if (text_[i] == '\n') {
      ++line;
    } else if (text_[i] == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n')) {
      ++line;
    }
  }
  return line;
}

std::optional<std::string> FieldReader::ReadText() {
  SkipBlanks();
  if (pos_ >= text_.size()) return std::nullopt;
  std::string value;
  if (text_[pos_] == '"') {
    ++pos_;
    const size_t close = text_.find('"', pos_);
    if (close == std::string_view::npos) {
      // No closing quote: the text runs to the end of the line.
      size_t end = pos_;
      while (end < text_.size() && !IsLineEnd(text_[end])) ++end;
      value.assign(text_.substr(pos_, end - pos_));
      pos_ = end;
    } else {
      value.assign(text_.substr(pos_, close - pos_));
      pos_ = close + 1;
      // Characters between the closing quote and the separator are dropped.
      while (pos_ < text_.size() && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) ++pos_;
    }
  } else {
    size_t end = pos_;
    while (end < text_.size() && text_[end] != ',' && !IsLineEnd(text_[end])) ++end;
    size_t last = end;
    while (last > pos_ && IsBlank(text_[last - 1])) --last;
    value.assign(text_.substr(pos_, last - pos_));
    pos_ = end;
  }
  SkipSeparator();
  return value;
}

std::string FieldReader::ReadNumberToken() {
  SkipBlanks();
  if (pos_ >= text_.size()) return {};
  if (text_[pos_] == '"') {
    // A number written in quotes is read as its text.
    auto t = ReadText();
    return t ? *t : std::string();
  }
  size_t end = pos_;
  while (end < text_.size() && text_[end] != ',' && !IsBlank(text_[end]) &&
         !IsLineEnd(text_[end])) {
    ++end;
  }
  std::string token(text_.substr(pos_, end - pos_));
  pos_ = end;
  SkipSeparator();
  return token;
}

std::optional<double> FieldReader::ReadReal(std::string* raw) {
  const std::string token = ReadNumberToken();
  if (raw) *raw = token;
  std::string_view t = token;
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return ParseDecimal(t);
}

std::optional<std::int64_t> FieldReader::ReadInteger(std::int64_t min, std::int64_t max,
                                                     std::string* raw) {
  const std::string token = ReadNumberToken();
  if (raw) *raw = token;
  std::string_view t = token;
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  return ParseWhole(t, min, max);
}

std::optional<double> ParseNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || IsLineEnd(text.back()))) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  return ParseDecimal(text);
}

std::optional<std::int64_t> ParseWholeNumber(std::string_view text, std::int64_t min,
                                             std::int64_t max) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && (IsBlank(text.back()) || IsLineEnd(text.back()))) text.remove_suffix(1);
  return ParseWhole(text, min, max);
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  out = ss.str();
  return true;
}

}  // namespace taviron
