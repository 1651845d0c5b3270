/*
 * Converts text between UTF-8, code points and WinAnsi, and measures how wide it sets.
 * NextCodePoint is the decoder behind Utf8CodePoints, ToWinAnsi and TextWidth, so the three agree
 * on where characters start and on how broken input is replaced. TextWidth adds up glyph advances
 * from the faces of report_faces.h when the style has any, and otherwise the width tables here,
 * indexed by WinAnsi code. Both sources count in thousandths of the font size.
 */
#include "core/display/standard_fonts.h"

#include <array>
#include <cstdint>

#include "core/display/report_faces.h"

namespace taviron {

namespace {

// Advance widths of WinAnsi codes 32..255 in thousandths of the font size,
// from the fonts' Adobe font metrics; 0 marks a code the encoding leaves
// undefined (127, 129, 141, 143, 144, 157).
constexpr std::array<std::uint16_t, 224> kHelveticaWidths = {
    278,  278,  355, 556, 556,  889,  667,  191,
    333,  333,  389, 584, 278,  333,  278,  278,  // 32..47
    556,  556,  556, 556, 556,  556,  556,  556,
    556,  556,  278, 278, 584,  584,  584,  556,  // 48..63
    1015, 667,  667, 722, 722,  667,  611,  778,
    722,  278,  500, 667, 556,  833,  722,  778,  // 64..79
    667,  778,  722, 667, 611,  722,  667,  944,
    667,  667,  611, 278, 278,  278,  469,  556,  // 80..95
    333,  556,  556, 500, 556,  556,  278,  556,
    556,  222,  222, 500, 222,  833,  556,  556,  // 96..111
    556,  556,  333, 500, 278,  556,  500,  722,
    500,  500,  500, 334, 260,  334,  584,  0,  // 112..127
    556,  0,    222, 556, 333,  1000, 556,  556,
    333,  1000, 667, 333, 1000, 0,    611,  0,  // 128..143
    0,    222,  222, 333, 333,  350,  556,  1000,
    333,  1000, 500, 333, 944,  0,    500,  667,  // 144..159
    278,  333,  556, 556, 556,  556,  260,  556,
    333,  737,  370, 556, 584,  333,  737,  333,  // 160..175
    400,  584,  333, 333, 333,  556,  537,  278,
    333,  333,  365, 556, 834,  834,  834,  611,  // 176..191
    667,  667,  667, 667, 667,  667,  1000, 722,
    667,  667,  667, 667, 278,  278,  278,  278,  // 192..207
    722,  722,  778, 778, 778,  778,  778,  584,
    778,  722,  722, 722, 722,  667,  667,  611,  // 208..223
    556,  556,  556, 556, 556,  556,  889,  500,
    556,  556,  556, 556, 278,  278,  278,  278,  // 224..239
    556,  556,  556, 556, 556,  556,  556,  584,
    611,  556,  556, 556, 556,  500,  556,  500,  // 240..255
};

// Laid out like kHelveticaWidths: entry i belongs to code 32 + i, so 'A' (65) is entry 33, with
// 722 here and 667 there.
constexpr std::array<std::uint16_t, 224> kHelveticaBoldWidths = {
    278, 333,  474, 556, 556,  889,  722,  238,
    333, 333,  389, 584, 278,  333,  278,  278,  // 32..47
    556, 556,  556, 556, 556,  556,  556,  556,
    556, 556,  333, 333, 584,  584,  584,  611,  // 48..63
    975, 722,  722, 722, 722,  667,  611,  778,
    722, 278,  556, 722, 611,  833,  722,  778,  // 64..79
    667, 778,  722, 667, 611,  722,  667,  944,
    667, 667,  611, 333, 278,  333,  584,  556,  // 80..95
    333, 556,  611, 556, 611,  556,  333,  611,
    611, 278,  278, 556, 278,  889,  611,  611,  // 96..111
    611, 611,  389, 556, 333,  611,  556,  778,
    556, 556,  500, 389, 280,  389,  584,  0,  // 112..127
    556, 0,    278, 556, 500,  1000, 556,  556,
    333, 1000, 667, 333, 1000, 0,    611,  0,  // 128..143
    0,   278,  278, 500, 500,  350,  556,  1000,
    333, 1000, 556, 333, 944,  0,    500,  667,  // 144..159
    278, 333,  556, 556, 556,  556,  280,  556,
    333, 737,  370, 556, 584,  333,  737,  333,  // 160..175
    400, 584,  333, 333, 333,  611,  556,  278,
    333, 333,  365, 556, 834,  834,  834,  611,  // 176..191
    722, 722,  722, 722, 722,  722,  1000, 722,
    667, 667,  667, 667, 278,  278,  278,  278,  // 192..207
    722, 722,  778, 778, 778,  778,  778,  584,
    778, 722,  722, 722, 722,  667,  667,  611,  // 208..223
    556, 556,  556, 556, 556,  556,  889,  556,
    556, 556,  556, 556, 278,  278,  278,  278,  // 224..239
    611, 611,  611, 611, 611,  611,  611,  584,
    611, 611,  611, 611, 611,  556,  611,  556,  // 240..255
};

// Code points of WinAnsi codes 128..159; 0 = undefined.
constexpr std::array<char32_t, 32> kWinAnsi128 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Codes 32..126 and 160..255 equal their code points. The codes from 128 to 159 need the table
// search, where the position gives the code: U+2019 is entry 18, so its code is 0x80 + 18 = 0x92.
unsigned char WinAnsiCode(char32_t c) {
  if (c < 0x20) return ' ';
  if (c < 0x7F) return static_cast<unsigned char>(c);
  if (c >= 0xA0 && c <= 0xFF) return static_cast<unsigned char>(c);
  for (size_t i = 0; i < kWinAnsi128.size(); ++i) {
    if (kWinAnsi128[i] != 0 && kWinAnsi128[i] == c) return static_cast<unsigned char>(0x80 + i);
  }
  return '?';
}

// Decodes one UTF-8 character at `i`, moving `i` past it; an invalid
// sequence gives U+FFFD and moves one byte.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  // `i` must be less than s.size(): the lead byte is read without a check.
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  char32_t c = 0;
  // The high bits of the lead byte tell how many continuation bytes follow, and its low bits are
  // the top bits of the character. A stray continuation byte (10xxxxxx) matches none of the three
  // patterns and is replaced.
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    c = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // The bytes left include the lead byte, so a sequence needs extra + 1 of them. For a lone C3 at
  // the end of the text 1 <= 1 holds, and the loop below does not read past the end.
  if (s.size() - i <= static_cast<size_t>(extra)) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k <= extra; ++k) {
    const unsigned char b = byte(i + static_cast<size_t>(k));
    if ((b & 0xC0) != 0x80) {
      // Skips the lead byte alone, so the byte that broke the sequence is decoded afresh: C3 41
      // gives U+FFFD and then 'A'.
      ++i;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: C3 A9 starts with 3 and gives 3 << 6 | 0x29 = 0xE9.
    c = (c << 6) | (b & 0x3F);
  }
  i += static_cast<size_t>(extra) + 1;
  return c;
}

}  // namespace

std::string_view StandardFontName(StandardFont font) {
  return font == StandardFont::HelveticaBold ? "Helvetica-Bold" : "Helvetica";
}

std::u32string Utf8CodePoints(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  // The loop has no step of its own: NextCodePoint moves `i` by at least one byte on every path,
  // which is what ends it.
  for (size_t i = 0; i < utf8.size();) out.push_back(NextCodePoint(utf8, i));
  return out;
}

std::string Utf8Text(std::u32string_view codePoints) {
  std::string out;
  out.reserve(codePoints.size());
  for (const char32_t c : codePoints) {
    const auto u = static_cast<std::uint32_t>(c);
    // The limits are the points where 7, 11 and 16 bits no longer hold the value. U+20AC falls in
    // the three-byte range and gives E2 82 AC.
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

std::string ToWinAnsi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();)
    out.push_back(static_cast<char>(WinAnsiCode(NextCodePoint(utf8, i))));
  return out;
}

char32_t WinAnsiCodePoint(unsigned char code) {
  // Undefined codes in this range already hold 0 in the table. 0x7F lies outside the table and is
  // handled below; the remaining codes are their own code points.
  if (code >= 0x80 && code < 0xA0) return kWinAnsi128[code - 0x80];
  return code == 0x7F ? 0 : code;
}

int WinAnsiCharWidth(StandardFont font, unsigned char code) {
  // The tables start at code 32; a smaller code would make the index negative, and so huge once
  // cast to size_t. The largest code, 255, reaches the last entry, 223.
  if (code < 32) return 0;
  const auto& table = font == StandardFont::HelveticaBold ? kHelveticaBoldWidths : kHelveticaWidths;
  return table[static_cast<size_t>(code - 32)];
}

double TextWidth(StandardFont font, double size, std::string_view utf8) {
  long units = 0;
  // ChooseGlyph requires a non-empty list, so the list is tested before the first character is
  // measured.
  if (!TextFaces(font).empty()) {
    for (size_t i = 0; i < utf8.size();) units += ChooseGlyph(font, NextCodePoint(utf8, i)).advance;
  } else {
    // Measures the converted bytes, so a character that WinAnsi lacks counts with the width of the
    // '?' that replaces it.
    for (const char c : ToWinAnsi(utf8))
      units += WinAnsiCharWidth(font, static_cast<unsigned char>(c));
  }
  // The units are summed whole and scaled once. With the Helvetica table, "AB" at 12 points is
  // (667 + 667) * 12 / 1000 = 16.008 points.
  return static_cast<double>(units) * size / 1000.0;
}

}  // namespace taviron
