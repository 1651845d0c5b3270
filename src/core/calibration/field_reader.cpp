/*
 * Splits a text into fields by moving one position, pos_, forward, and turns fields into numbers.
 * Each read skips leading blanks and line ends, takes the field, then consumes at most one
 * separator, so the next read can go on even after a field of the wrong type. Numbers are cut out
 * as a token first and then checked by the same parsers that ParseNumber and ParseWholeNumber use
 * on a whole text. The remaining functions load a file under the size limit and word the messages
 * for a failed read or a bad number.
 */
#include "core/calibration/field_reader.h"

#include <charconv>
#include <cmath>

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
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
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
  // from_chars takes a minus sign but no plus, so the plus is dropped first.
  if (t.front() == '+') t.remove_prefix(1);
  double v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  // The syntax has already been checked, so this catches numbers a double cannot hold, such as
  // 1e999.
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
  // A leftover character fails the parse, so "12.0" and "12a" are refused instead of being read as
  // 12; a number beyond 64 bits fails through ec.
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return std::nullopt;
  if (v < min || v > max) return std::nullopt;
  return v;
}

}  // namespace

void FieldReader::SkipBlanks() {
  // Spaces and tabs before a field; blank lines carry no field either.
  while (pos_ < text_.size() && (IsBlank(text_[pos_]) || IsLineEnd(text_[pos_]))) ++pos_;
}

// Takes one separator at most, so "1,,2" has an empty field in the middle, while CR LF counts as
// one. Blanks before the comma go first, so "5 ,6" is two fields and not three.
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
  // Looks past blanks and line ends as SkipBlanks does but leaves pos_ alone, so the answer is the
  // line of the next field, not that of the last separator.
  size_t p = pos_;
  while (p < text_.size() && (IsBlank(text_[p]) || IsLineEnd(text_[p]))) ++p;
  // Counted on from the last answer: readers ask at every field.
  if (p < linePos_) {
    linePos_ = 0;
    lineAt_ = 1;
  }
  for (size_t i = linePos_; i < p; ++i) {
    if (text_[i] == '\n') {
      ++lineAt_;
    } else if (text_[i] == '\r' && (i + 1 >= text_.size() || text_[i + 1] != '\n')) {
      ++lineAt_;
    }
  }
  linePos_ = p;
  return lineAt_;
}

std::optional<std::string> FieldReader::ReadText() {
  SkipBlanks();
  if (pos_ >= text_.size()) return std::nullopt;
  std::string value;
  if (text_[pos_] == '"') {
    ++pos_;
    // The closing quote is searched for in the whole remaining text, so a quoted field may span
    // lines. There is no escape for a quote inside the text.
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
    // Blanks before the separator are not part of the text: "ab cd , x" gives "ab cd".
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
  // An empty token stands for both the end of the text and an empty field; the number parsers
  // refuse it, so the caller gets nullopt either way.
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
  // Filled before parsing, so the caller has the text to quote when the result is nullopt.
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

std::optional<InputFault> ReadFieldFile(const std::string& path, std::string& out) {
  return ReadInputText(path, kMaxFieldFileBytes, out);
}

std::string FieldFileFaultText(const std::string& path, const InputFault& fault,
                               std::string_view kind) {
  const std::string p = PrintablePath(path);
  // fault.what is appended as a verb phrase, after the path or after "it", so its wording has to
  // fit both.
  switch (fault.kind) {
    case InputFaultKind::Missing:
      return "cannot open " + p;
    case InputFaultKind::NotRegular:
      return "cannot open " + p + ": it " + fault.what;
    case InputFaultKind::TooLarge:
      return p + " " + fault.what + ", the most a " + std::string(kind) + " may hold";
    case InputFaultKind::Unreadable:
    case InputFaultKind::ReadFailed:
      break;
  }
  return p + " " + fault.what;
}

std::string NumberFaultText(std::string_view raw) {
  std::string_view t = raw;
  while (!t.empty() && IsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsBlank(t.back())) t.remove_suffix(1);
  const std::string quoted = "'" + Printable(raw) + "'";
  // This holds for text that ParseDecimal has refused: with good syntax, size is the cause left. A
  // valid number such as 5 would be called out of range too, so call this after a failed parse.
  if (IsDecimalSyntax(t)) return quoted + " is out of range (beyond the largest number)";
  return quoted + " is not a number";
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  return !ReadFieldFile(path, out).has_value();
}

}  // namespace taviron
