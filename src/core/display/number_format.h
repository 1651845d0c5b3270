#pragma once

// Number texts: the fixed patterns of the windows ("0.00", "###0.0", ...),
// the general number format of the exports and the plain decimal form.
// Rounding of the fixed patterns is half away from zero, on the decimal
// value of the number.

#include <cstdint>
#include <string>
#include <string_view>

namespace taviron {

// x with `decimals` digits after the point and at least one before it
// ("0.00" = FormatFixed(x, 2), "###0" = FormatFixed(x, 0)).  A negative value
// that rounds to zero is written without the sign.
std::string FormatFixed(double x, int decimals);

// A pattern such as "0.00", "###0.000", "#0.0000" or "0": the number of
// digits after the point decides.
std::string FormatPattern(double x, std::string_view pattern);

// General number format: whole numbers plain; others with up to 15
// significant digits, no trailing zeros, exponent form ("1.5E-07", "1E+20")
// only for magnitudes below 1e-4 or from 1e15; `decimalSeparator` replaces
// the full stop.
std::string FormatGeneral(double x, char decimalSeparator = '.');

// Shortest text that reads back as the same double ("0.1", "24", "-0.5").
std::string ShortestRoundTrip(double x);

// Plain decimal of an integer.
std::string Dec(std::int64_t v);

// Upper-case hexadecimal of a 16-bit word, four digits.
std::string Hex4(std::uint16_t w);
// Upper-case hexadecimal of a byte, two digits.
std::string Hex2(std::uint8_t b);

// Field helpers: text padded with spaces to `width` on the right (left
// aligned) or on the left (right aligned); a longer text is kept whole.
std::string PadRight(std::string_view text, size_t width);
std::string PadLeft(std::string_view text, size_t width);

}  // namespace taviron
