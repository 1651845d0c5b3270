#pragma once

// A small PDF 1.4 writer for documents of text, filled rectangles and
// lines.  Text is full Unicode, drawn and extractable: it is set in the
// faces of report_faces.h, each embedded as a subset of the glyphs the
// document uses (a CIDFontType2 font, Identity-H, with a ToUnicode map
// that gives every character back as written).  Where no face is installed
// the standard fonts Helvetica and Helvetica-Bold are named instead, in the
// WinAnsi encoding.  Page contents are uncompressed, the font programs
// compressed; a cross-reference table ends the file.  Positions are in
// points from the top-left corner of a page, y growing downward; the
// writer turns them into PDF's coordinates.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/display/standard_fonts.h"

namespace taviron {

struct PdfColor {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const PdfColor&) const = default;
};

struct PdfInfo {
  std::string title;
  std::string creator;  // the program that made the document
  // Local time of the document as "D:YYYYMMDDHHmmSS+HH'mm'"; "" = none.
  std::string creationDate;
};

class PdfWriter {
 public:
  void SetInfo(PdfInfo info) { info_ = std::move(info); }
  // Starts a new page; what follows is drawn on it.
  void BeginPage(double width, double height);

  // UTF-8 text with its baseline at `baseline`, starting at `x`.
  void Text(double x, double baseline, StandardFont font, double size, PdfColor color,
            std::string_view utf8);
  void FillRect(double x, double top, double width, double height, PdfColor color);
  void Line(double x1, double y1, double x2, double y2, double lineWidth, PdfColor color);

  // The document's bytes.
  std::string Finish() const;

 private:
  struct Page {
    double width = 0, height = 0;
    std::string content;
  };
  // The characters of one embedded face in one style, numbered from 1 as
  // they first appear (the character codes of the text).
  struct UsedFace {
    std::map<char32_t, std::uint16_t> codes;
    std::vector<char32_t> characters;  // by code - 1
    std::vector<std::uint32_t> glyphs;
    std::vector<int> advances;
  };
  Page& Current();
  // The code of `c` in face `face` of `style`, numbered on first use.
  std::uint16_t Code(StandardFont style, size_t face, char32_t c, std::uint32_t glyph, int advance);
  // "F1".. for the face, the same on every page.
  static std::string ResourceName(StandardFont style, size_t face);

  PdfInfo info_;
  std::vector<Page> pages_;
  std::map<std::pair<int, size_t>, UsedFace> used_;  // by style and face
};

// A PDF date "D:YYYYMMDDHHmmSS+HH'mm'" from the broken-down local time and
// its offset from UTC in seconds.
std::string PdfDate(int year, int month, int day, int hour, int minute, int second,
                    long utcOffsetSeconds);

}  // namespace taviron
