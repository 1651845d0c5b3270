/*
 * Turns numbers into text without the user's locale. The floating-point forms send NaN and
 * infinities to NonFinite; FormatFixed and FormatGeneral then take decimal digits and an exponent
 * from Digits and place the point by editing that text, so no further binary arithmetic disturbs
 * the rounding. FormatPattern only counts decimals and hands over to FormatFixed. The integer,
 * hexadecimal and padding helpers stand apart, and no state is kept between calls.
 */
#include "core/display/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

namespace taviron {

namespace {

// Decimal digits and exponent of |x|: value = 0.d1d2d3... x 10^(exponent+1),
// i.e. d1 is the digit of 10^exponent.  `significant` digits, correctly
// rounded from the binary value.
struct DecimalDigits {
  std::string digits;  // no leading zeros (unless x == 0)
  int exponent = 0;
};

// Expects a finite value, not negative, and `significant` of at least 1. For 0.00123 and 3 digits,
// to_chars writes "1.23e-03", which gives digits "123" and exponent -3. A carry from the rounding
// is already in the exponent: 9.99 at 2 digits comes back as "10" with exponent 1.
DecimalDigits Digits(double magnitude, int significant) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific,
                           significant - 1);
  std::string text(buf, res.ptr);
  DecimalDigits d;
  const size_t e = text.find('e');
  const std::string mantissa = text.substr(0, e);
  for (char c : mantissa) {
    if (c != '.') d.digits.push_back(c);
  }
  d.exponent = std::atoi(text.c_str() + e + 1);
  return d;
}

std::string NonFinite(double x) {
  // NaN has to be tested first: comparing it with 0 is false, so it would come out as "Infinity".
  if (std::isnan(x)) return "NaN";
  return x < 0 ? "-Infinity" : "Infinity";
}

}  // namespace

std::string FormatFixed(double x, int decimals) {
  if (!std::isfinite(x)) return NonFinite(x);
  if (decimals < 0) decimals = 0;
  const bool negative = std::signbit(x);
  const double magnitude = std::fabs(x);

  // Digits of the integer part and of the fraction, from 17 significant
  // digits of the value; the rounding then works on this decimal text.
  std::string intPart;
  std::string fracPart;
  if (magnitude != 0) {
    const DecimalDigits d = Digits(magnitude, 17);
    if (d.exponent >= 0) {
      const size_t intLen = static_cast<size_t>(d.exponent) + 1;
      if (d.digits.size() <= intLen) {
        intPart = d.digits + std::string(intLen - d.digits.size(), '0');
      } else {
        intPart = d.digits.substr(0, intLen);
        fracPart = d.digits.substr(intLen);
      }
    } else {
      intPart = "0";
      fracPart = std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
    }
  } else {
    intPart = "0";
  }

  // Round half away from zero at `decimals` places.
  const size_t keep = static_cast<size_t>(decimals);
  // Decided before the text is cut to `keep` digits, and by the first dropped digit alone. 0.125
  // at 2 decimals has a 5 there and becomes 0.13; 2.675 is held as 2.6749999999999998 and becomes
  // 2.67.
  bool roundUp = fracPart.size() > keep && fracPart[keep] >= '5';
  if (fracPart.size() < keep) fracPart.append(keep - fracPart.size(), '0');
  fracPart.resize(keep);
  std::string all = intPart + fracPart;
  if (roundUp) {
    int i = static_cast<int>(all.size()) - 1;
    while (i >= 0 && all[static_cast<size_t>(i)] == '9') {
      all[static_cast<size_t>(i)] = '0';
      --i;
    }
    // Every digit was a 9, so the number grows by one place: 9.996 at 2 decimals goes from "999"
    // to "000" to "1000", and cutting `keep` digits from the end gives "10.00".
    if (i < 0) {
      all.insert(all.begin(), '1');
    } else {
      ++all[static_cast<size_t>(i)];
    }
  }
  std::string whole = all.substr(0, all.size() - keep);
  const std::string frac = all.substr(all.size() - keep);
  // Leading zeros of the integer part (none expected, but keep one digit).
  const size_t nz = whole.find_first_not_of('0');
  whole = nz == std::string::npos ? "0" : whole.substr(nz);

  // Looks at the rounded digits, so -0.004 at 2 decimals loses its sign.
  const bool isZero = all.find_first_not_of('0') == std::string::npos;
  std::string out;
  if (negative && !isZero) out.push_back('-');
  out += whole;
  if (keep > 0) {
    out.push_back('.');
    out += frac;
  }
  return out;
}

std::string FormatPattern(double x, std::string_view pattern) {
  int decimals = 0;
  const size_t point = pattern.find('.');
  if (point != std::string_view::npos) {
    for (size_t i = point + 1; i < pattern.size(); ++i) {
      // A '#' counts like a '0', so "0.0##" gives three decimals, trailing zeros included; other
      // characters are skipped.
      if (pattern[i] == '0' || pattern[i] == '#') ++decimals;
    }
  }
  return FormatFixed(x, decimals);
}

std::string FormatGeneral(double x, char decimalSeparator) {
  if (!std::isfinite(x)) return NonFinite(x);
  if (x == 0) return "0";
  const bool negative = x < 0;
  DecimalDigits d = Digits(std::fabs(x), 15);
  // Trailing zeros of the significant digits carry nothing.
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();

  std::string out;
  if (negative) out.push_back('-');
  // The exponent is the one after rounding to 15 digits, so 999999999999999.9 takes this branch
  // and is written "1E+15".
  if (d.exponent >= 15 || d.exponent < -4) {
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
      out.push_back(decimalSeparator);
      out.append(d.digits, 1, std::string::npos);
    }
    out.push_back('E');
    out.push_back(d.exponent < 0 ? '-' : '+');
    std::string e = std::to_string(std::abs(d.exponent));
    if (e.size() < 2) e.insert(e.begin(), '0');
    out += e;
    return out;
  }
  if (d.exponent >= 0) {
    const size_t intLen = static_cast<size_t>(d.exponent) + 1;
    if (d.digits.size() <= intLen) {
      out += d.digits;
      out.append(intLen - d.digits.size(), '0');
    } else {
      out.append(d.digits, 0, intLen);
      out.push_back(decimalSeparator);
      out.append(d.digits, intLen, std::string::npos);
    }
  } else {
    out.push_back('0');
    out.push_back(decimalSeparator);
    out.append(static_cast<size_t>(-d.exponent - 1), '0');
    out += d.digits;
  }
  return out;
}

std::string ShortestRoundTrip(double x) {
  if (!std::isfinite(x)) return NonFinite(x);
  if (x == 0) return "0";  // also for -0
  char buf[64];
  // Without a precision, to_chars picks the shorter of plain and exponent form, so a large value
  // can come out as "1e+30", with a small e unlike FormatGeneral.
  auto res = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, res.ptr);
}

std::string Dec(std::int64_t v) { return std::to_string(v); }

std::string Hex4(std::uint16_t w) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i) {
    s[static_cast<size_t>(i)] = kDigits[w & 0xF];
    w = static_cast<std::uint16_t>(w >> 4);
  }
  return s;
}

std::string Hex2(std::uint8_t b) {
  static const char kDigits[] = "0123456789ABCDEF";
  // The braces make a string of two characters; with parentheses the first would be a repeat
  // count.
  return std::string{kDigits[b >> 4], kDigits[b & 0xF]};
}

// The width counts bytes, so a UTF-8 character of two bytes uses up two places.
std::string PadRight(std::string_view text, size_t width) {
  std::string s(text);
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

std::string PadLeft(std::string_view text, size_t width) {
  std::string s;
  if (text.size() < width) s.assign(width - text.size(), ' ');
  s += text;
  return s;
}

}  // namespace taviron
