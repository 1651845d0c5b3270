/*
 * Turns typed text into numbers and checks a pair of them as a packet range. ParseNumericText
 * trims the text, copies its accepted characters into a normalised form and lets from_chars
 * convert that copy. CheckExportRange parses both texts with the default full stop, then tests
 * each against the count before it compares them.
 */
#include "core/export/export_range.h"

#include <charconv>
#include <cmath>
#include <string>

namespace taviron {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> ParseNumericText(std::string_view text, char decimalSeparator) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && IsSpace(text[b])) ++b;
  while (e > b && IsSpace(text[e - 1])) --e;
  // The limit of 400 characters applies after trimming, so surrounding blanks do not count towards
  // it.
  if (b == e || e - b > 400) return std::nullopt;

  // Validate the shape first; from_chars alone would accept "inf" and "nan".
  std::string normal;
  normal.reserve(e - b);
  size_t i = b;
  if (text[i] == '+' || text[i] == '-') {
    // A plus sign is dropped because from_chars does not accept a leading one.
    if (text[i] == '-') normal.push_back('-');
    ++i;
  }
  int mantissaDigits = 0;
  while (i < e && IsDigit(text[i])) {
    normal.push_back(text[i++]);
    ++mantissaDigits;
  }
  // A full stop is accepted whatever the separator is; both forms are stored as a full stop, the
  // only one from_chars reads.
  if (i < e && (text[i] == '.' || text[i] == decimalSeparator)) {
    normal.push_back('.');
    ++i;
    while (i < e && IsDigit(text[i])) {
      normal.push_back(text[i++]);
      ++mantissaDigits;
    }
  }
  // "5." and ".5" pass, but a lone sign or point has no digit and is refused.
  if (mantissaDigits == 0) return std::nullopt;
  if (i < e && (text[i] == 'e' || text[i] == 'E')) {
    normal.push_back('e');
    ++i;
    if (i < e && (text[i] == '+' || text[i] == '-')) normal.push_back(text[i++]);
    int exponentDigits = 0;
    while (i < e && IsDigit(text[i])) {
      normal.push_back(text[i++]);
      ++exponentDigits;
    }
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != e) return std::nullopt;

  double value = 0;
  const char* first = normal.data();
  const char* last = normal.data() + normal.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ptr != last) return std::nullopt;
  if (ec != std::errc()) return std::nullopt;  // beyond the range of a double
  return value;
}

std::optional<ExportRange> CheckExportRange(std::string_view fromText, std::string_view toText,
                                            std::int64_t count) {
  const std::optional<double> from = ParseNumericText(fromText);
  const std::optional<double> to = ParseNumericText(toText);
  if (!from || !to) return std::nullopt;
  const double c = static_cast<double>(count);
  // "2.5" fails because its floor is 2, while "1e3" passes as 1000 when the count allows it. A
  // count of 0 refuses every range.
  if (!(*from >= 1) || *from > c || std::floor(*from) != *from) return std::nullopt;
  if (!(*to >= 1) || *to > c || std::floor(*to) != *to) return std::nullopt;
  if (std::floor(*to) < std::floor(*from)) return std::nullopt;
  return ExportRange{static_cast<std::int64_t>(*from), static_cast<std::int64_t>(*to)};
}

}  // namespace taviron
