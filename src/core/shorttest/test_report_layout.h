#pragma once

// The one layout of a test report: its texts, fills and rules placed on
// pages of A4 or Letter paper, in points from the top-left corner of a page.
// The PDF writer and the window's printing draw these pages as they stand,
// so a print and a PDF never disagree.  Text is measured with the standard
// fonts' widths.  A table row is never split across pages: a row that does
// not fit goes to the next page, under the table's heading row again.  Every
// page ends with the program, the date and time of the report and
// "Page n of m".

#include <string>
#include <utility>
#include <vector>

#include "core/display/pdf_writer.h"
#include "core/display/standard_fonts.h"
#include "core/shorttest/test_report.h"

namespace taviron {

struct PageText {
  double x = 0;
  double baseline = 0;
  StandardFont font = StandardFont::Helvetica;
  double size = 0;
  PdfColor color;
  std::string text;  // UTF-8
  double width = 0;  // as measured with the font's widths
};

struct PageRect {
  double x = 0, top = 0, width = 0, height = 0;
  PdfColor color;
};

struct PageLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double lineWidth = 0;
  PdfColor color;
};

// Drawn in this order: the fills, the rules over them, the texts on top.
struct LaidOutPage {
  std::vector<PageRect> fills;
  std::vector<PageLine> rules;
  std::vector<PageText> texts;
};

struct ReportLayout {
  PaperSize paper = PaperSize::A4;
  double width = 0;  // points
  double height = 0;
  std::vector<LaidOutPage> pages;
};

// Width and height of the paper in points (portrait).
std::pair<double, double> PaperPoints(PaperSize paper);

ReportLayout LayOutTestReport(const TestReport& report, PaperSize paper);

// Text broken into lines no wider than `width` points: at spaces, after a
// path separator, and inside a word only when the word alone is too wide.
std::vector<std::string> WrapText(const std::string& text, StandardFont font, double size,
                                  double width);

}  // namespace taviron
