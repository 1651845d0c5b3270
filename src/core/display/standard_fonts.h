#pragma once

// The two styles of the reports' text, regular and bold, named after the
// standard PDF fonts Helvetica and Helvetica-Bold.  Text is set in the
// faces of report_faces.h, embedded in the document, and measured with
// their widths; only where none of those faces is installed, in the
// standard fonts themselves (WinAnsi encoding, nothing embedded), measured
// with their published widths.  Either way a layout made here fits
// wherever the document is shown or printed.

#include <string>
#include <string_view>

namespace taviron {

enum class StandardFont { Helvetica, HelveticaBold };

// The font's PostScript name ("Helvetica", "Helvetica-Bold").
std::string_view StandardFontName(StandardFont font);

// The code points of UTF-8 text; a byte that is not valid UTF-8 gives
// U+FFFD.
std::u32string Utf8CodePoints(std::string_view utf8);
// Code points as UTF-8.
std::string Utf8Text(std::u32string_view codePoints);

// UTF-8 text in the WinAnsi encoding (Windows code page 1252).  A character
// that the encoding lacks, and a byte that is not valid UTF-8, becomes '?';
// control characters become spaces.
std::string ToWinAnsi(std::string_view utf8);

// The character of WinAnsi code `code`; 0 for a code the encoding leaves
// undefined.
char32_t WinAnsiCodePoint(unsigned char code);

// Advance width of WinAnsi code `code` in thousandths of the font size (0
// for a code the encoding leaves undefined).
int WinAnsiCharWidth(StandardFont font, unsigned char code);

// Width in points of UTF-8 text set at `size` points, in the faces the
// text is set in.
double TextWidth(StandardFont font, double size, std::string_view utf8);

}  // namespace taviron
