/*
 * Turns a test report into positioned texts, fills and rules, page by page from top to bottom; it
 * records them and draws nothing itself. Flow holds the pages and the cursor y: a drawing function
 * asks for room with Need or Fits, places its items at y and moves y past them. A table is
 * measured once, and its heading and rows are then drawn from that same geometry, so the heights
 * reserved and the heights used agree. Finish comes last, because the footers need the final page
 * count and the layout is moved out of the Flow.
 */
#include "core/shorttest/test_report_layout.h"

#include <algorithm>
#include <numeric>

namespace taviron {

namespace {

constexpr StandardFont kRegular = StandardFont::Helvetica;
constexpr StandardFont kBold = StandardFont::HelveticaBold;

constexpr PdfColor kBlack{0, 0, 0};
constexpr PdfColor kRed{255, 0, 0};
constexpr PdfColor kGrey{90, 90, 90};
constexpr PdfColor kRule{150, 150, 150};
constexpr PdfColor kHeaderFill{230, 230, 230};
constexpr PdfColor kFailedFill{255, 224, 224};

// Page geometry in points.
constexpr double kMarginLeft = 48;
constexpr double kMarginRight = 48;
constexpr double kMarginTop = 48;
// Larger than kFooterRule, so content that passes Flow::Fits ends at least 18 points above the
// footer rule.
constexpr double kMarginBottom = 58;
constexpr double kFooterRule = 40;      // above the paper's bottom edge
constexpr double kFooterBaseline = 28;  // above the paper's bottom edge

constexpr double kTitleSize = 15;
constexpr double kResultSize = 13;
constexpr double kBodySize = 9;
constexpr double kSmallSize = 8;
constexpr double kHeadingSize = 11.5;
constexpr double kTableSize = 8.5;
// The floor for the half-point steps in Measure; its proportional last resort may go below this,
// down to 2 points.
constexpr double kSmallestTableSize = 6;
// Applied on both sides of a cell, so a column is 8 points wider than the text it has room for.
constexpr double kCellPadX = 4;
constexpr double kCellPadY = 2.5;

// The distance from one line's top to the next: 10.37 points for 8.5-point table type. Row heights
// and cursor steps both use it, so a change here moves page breaks too.
double LineHeight(double size) { return size * 1.22; }
// From the top of a line to its baseline.
double Ascent(double size) { return size * 0.92; }

double Width(StandardFont font, double size, const std::string& text) {
  return TextWidth(font, size, text);
}

// Splits at the break opportunities of WrapText: after a space (which is
// kept with the piece before it) and after a path separator.
std::vector<std::string> Pieces(const std::string& text) {
  // "a b/c" gives "a ", "b/" and "c". Joined together, the pieces give the text back unchanged,
  // which WrapText relies on when it builds lines from them.
  std::vector<std::string> pieces;
  std::string current;
  for (const char c : text) {
    current += c;
    if (c == ' ' || c == '/' || c == '\\') {
      // A moved-from string has no guaranteed content, so it is cleared before the next piece is
      // collected.
      pieces.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

// Works on its own copy and removes spaces only, so a path separator at the end stays. Widths are
// measured on the trimmed text, since a space at the end of a line should not push a word to the
// next one.
std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A word too wide for a line, in pieces that fit (whole UTF-8 characters).
std::vector<std::string> BreakWord(const std::string& word, StandardFont font, double size,
                                   double width) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < word.size();) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character. For a character stored as C3 A9, A9 &
    // C0 is 80, so both bytes are taken together and never land on different lines.
    size_t next = i + 1;
    while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80) ++next;
    const std::string ch = word.substr(i, next - i);
    // The test for an empty line lets a character wider than `width` stand on a line of its own,
    // instead of pushing an empty line ahead of it.
    if (!current.empty() && Width(font, size, current + ch) > width) {
      lines.push_back(std::move(current));
      current.clear();
    }
    current += ch;
    i = next;
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

// ---------------------------------------------------------------------------
// The pages as they fill.
class Flow {
 public:
  // The report is held by reference and read again for running heads and footers, so it must
  // outlive the Flow. The first page is made here, which lets Page() rely on there being one.
  Flow(const TestReport& report, PaperSize paper) : report_(report) {
    layout_.paper = paper;
    std::tie(layout_.width, layout_.height) = PaperPoints(paper);
    NewPage();
  }

  double Left() const { return kMarginLeft; }
  double ContentWidth() const { return layout_.width - kMarginLeft - kMarginRight; }
  double y = 0;

  // Continues on a fresh page and sets y below its running head. The first page has none, as the
  // title itself stands there. Callers must not keep a y from before the call.
  void NewPage() {
    layout_.pages.emplace_back();
    y = kMarginTop;
    if (layout_.pages.size() > 1) {
      // A loose page still says which test it belongs to.
      const std::string running = report_.title + "  \u00B7  " + report_.startCaption;
      Text(Left(), y + Ascent(kSmallSize), kRegular, kSmallSize, kGrey, running);
      y += LineHeight(kSmallSize) + 2;
      Line(Left(), y, Left() + ContentWidth(), y, 0.5, kRule);
      y += 8;
    }
    // Taken after the running head, so a page that holds nothing else still counts as empty in
    // AtPageTop.
    pageTop_ = y;
  }
  // The limit is 783.89 on A4 (841.89 - 58) and 734 on Letter.
  bool Fits(double height) const { return y + height <= layout_.height - kMarginBottom; }
  bool AtPageTop() const { return y <= pageTop_; }
  // Starts a new page unless `height` fits on this one (or this page is
  // still empty: what is taller than a page is placed at its top).
  void Need(double height) {
    if (!Fits(height) && !AtPageTop()) NewPage();
  }

  void Text(double x, double baseline, StandardFont font, double size, PdfColor color,
            const std::string& text) {
    // An empty text leaves no item behind, so callers need not check for one.
    if (text.empty()) return;
    Page().texts.push_back(PageText{x, baseline, font, size, color, text, Width(font, size, text)});
  }
  void Rect(double x, double top, double width, double height, PdfColor color) {
    Page().fills.push_back(PageRect{x, top, width, height, color});
  }
  void Line(double x1, double y1, double x2, double y2, double lineWidth, PdfColor color) {
    Page().rules.push_back(PageLine{x1, y1, x2, y2, lineWidth, color});
  }

  // Lines of text at the flow's position, each line `size` high.
  void Paragraph(const std::string& text, StandardFont font, double size, PdfColor color) {
    // Room is asked for line by line, so a long paragraph may run on over a page break. An empty
    // text yields no lines and leaves y where it was.
    for (const std::string& line : WrapText(text, font, size, ContentWidth())) {
      Need(LineHeight(size));
      Text(Left(), y + Ascent(size), font, size, color, line);
      y += LineHeight(size);
    }
  }

  // Adds the footers and hands the layout over. "Page n of m" needs the total, so this waits until
  // all content is placed; the Flow must not be used afterwards, because its layout has been moved
  // away.
  ReportLayout Finish() {
    const int count = static_cast<int>(layout_.pages.size());
    for (int p = 0; p < count; ++p) {
      LaidOutPage& page = layout_.pages[static_cast<size_t>(p)];
      const double rule = layout_.height - kFooterRule;
      const double baseline = layout_.height - kFooterBaseline;
      const double right = Left() + ContentWidth();
      page.rules.push_back(PageLine{Left(), rule, right, rule, 0.5, kRule});
      // Writes to `page` directly, since Text() would put every footer on the last page.
      auto footer = [&](const std::string& text, CellAlign align) {
        const double w = Width(kRegular, kSmallSize, text);
        const double x = align == CellAlign::Left    ? Left()
                         : align == CellAlign::Right ? right - w
                                                     : Left() + (ContentWidth() - w) / 2;
        page.texts.push_back(PageText{x, baseline, kRegular, kSmallSize, kGrey, text, w});
      };
      footer(report_.program, CellAlign::Left);
      footer("Report made " + report_.madeAt, CellAlign::Center);
      footer("Page " + std::to_string(p + 1) + " of " + std::to_string(count), CellAlign::Right);
    }
    return std::move(layout_);
  }

 private:
  LaidOutPage& Page() { return layout_.pages.back(); }

  // Not owned; see the constructor.
  const TestReport& report_;
  ReportLayout layout_;
  // Where content starts on the current page; y is compared with it to tell whether anything was
  // placed yet.
  double pageTop_ = 0;
};

// ---------------------------------------------------------------------------
// Tables

struct TableGeometry {
  // The type size Measure settled on; heading and rows must be drawn with it, as the widths and
  // heights hold for this size only.
  double size = kTableSize;
  // Padding included, so text has 2 * kCellPadX less than this.
  std::vector<double> widths;
  std::vector<std::vector<std::string>> headerLines;  // per column
  double groupHeight = 0;
  double headerHeight = 0;  // the column headers alone
  // One entry for each row of the table, in the same order, with the vertical padding included.
  std::vector<double> rowHeights;
  double HeadHeight() const { return groupHeight + headerHeight; }
};

double PartWidth(const ReportText& part, double size) {
  return Width(part.bold ? kBold : kRegular, size, part.text);
}

// The widest line of a cell: of a flowing cell, its widest part when
// `joined` is false, all its parts on one line when it is true.
double CellWidth(const ReportCell& cell, double size, bool joined) {
  double widest = 0, all = 0;
  // Measured in the regular font because DrawRow sets the separator in that font, even between
  // bold parts.
  const double separator = Width(kRegular, size, std::string(kFlowingSeparator));
  for (size_t i = 0; i < cell.lines.size(); ++i) {
    const double w = PartWidth(cell.lines[i], size);
    widest = std::max(widest, w);
    all += w + (i > 0 ? separator : 0);
  }
  // Parts are not broken inside, so the widest one is the least a cell can do with, flowing or
  // not.
  return cell.flowing && joined ? all : widest;
}

// The lines of a cell `width` wide (padding excluded): the parts of each
// line.  A flowing cell puts as many parts on a line as fit.
std::vector<std::vector<const ReportText*>> CellLines(const ReportCell& cell, double size,
                                                      double width) {
  // The pointers refer to the parts inside `cell`, so the result is usable only while the table
  // stays alive and unchanged.
  std::vector<std::vector<const ReportText*>> lines;
  const double separator = Width(kRegular, size, std::string(kFlowingSeparator));
  double used = 0;
  for (const ReportText& part : cell.lines) {
    const double w = PartWidth(part, size);
    // With parts 30, 40 and 50 wide, a separator of 5 and a width of 80, the first two share a
    // line (75) and the third starts another (75 + 5 + 50 = 130). The 0.01 absorbs rounding: a
    // column made exactly as wide as its joined parts has had padding added and taken off again,
    // and must not wrap for that.
    if (cell.flowing && !lines.empty() && used + separator + w <= width + 0.01) {
      lines.back().push_back(&part);
      used += separator + w;
    } else {
      lines.push_back({&part});
      used = w;
    }
  }
  return lines;
}

// Splits and trims as WrapText does, so a header in a column at least this wide breaks between
// words and not inside one.
double LongestWord(const std::string& text, StandardFont font, double size) {
  double w = 0;
  for (const std::string& piece : Pieces(text))
    w = std::max(w, Width(font, size, RightTrimmed(piece)));
  return w;
}

// Column widths that fill `available`: every column as wide as its widest
// cell and its header on one line when that fits, the headers broken at
// spaces when it does not, a smaller type as the last resort.
TableGeometry Measure(const ReportTable& table, double available) {
  TableGeometry g;
  const size_t n = table.columns.size();
  // `natural` is the width a column would like, with flowing cells and header on one line; `least`
  // is what it needs with flowing cells stacked and the header wrapped.
  std::vector<double> natural(n), least(n);
  // The padding of all columns together. It does not shrink with the type, so it is kept out of
  // the scaling below.
  const double padding = 2 * kCellPadX * static_cast<double>(n);
  // Fills g.size, `natural` and `least` for one type size and returns the sum of the least widths.
  // Each call overwrites the last, so the final call must be the one for the size in use.
  auto measure = [&](double size) {
    g.size = size;
    for (size_t c = 0; c < n; ++c) {
      double joined = 0, widest = 0;
      for (const ReportRow& row : table.rows) {
        // A row may have fewer cells than the table has columns.
        if (c >= row.cells.size()) continue;
        joined = std::max(joined, CellWidth(row.cells[c], size, true));
        widest = std::max(widest, CellWidth(row.cells[c], size, false));
      }
      const std::string& header = table.columns[c].header;
      natural[c] = std::max(joined, Width(kBold, size, header)) + 2 * kCellPadX;
      least[c] = std::max(widest, LongestWord(header, kBold, size)) + 2 * kCellPadX;
    }
    return std::accumulate(least.begin(), least.end(), 0.0);
  };
  double size = kTableSize;
  // Tries 8.5 points first, then steps of half a point down to 6, and stops at the first size
  // whose least widths fit.
  double leastSum = measure(size);
  while (leastSum > available && size > kSmallestTableSize) leastSum = measure(size -= 0.5);
  // Only the text part of the widths is scaled. With 500 points available, padding 80 and least
  // widths of 580 at size 6, the new size is 6 * 420 / 500 = 5.04. Measuring again is needed
  // because widths, size and sum must belong together.
  if (leastSum > available && leastSum > padding) {
    // Too many columns even for the smallest type: smaller still, in
    // proportion.
    size *= std::max(0.0, available - padding) / (leastSum - padding);
    leastSum = measure(std::max(size, 2.0));
  }
  const double naturalSum = std::accumulate(natural.begin(), natural.end(), 0.0);
  g.widths = natural;
  // With 500 available, least 400 and natural 600, the share is 0.5, so a column between 40 and 80
  // gets 60. The share never drops below 0, which keeps each column at its least width or more.
  if (naturalSum > available) {
    // Between the least and the natural widths, in proportion to what
    // each column would like more.
    const double share =
        naturalSum > leastSum ? (available - leastSum) / (naturalSum - leastSum) : 0;
    for (size_t c = 0; c < n; ++c) {
      g.widths[c] = least[c] + std::max(0.0, share) * (natural[c] - least[c]);
    }
  }
  // A header group is at least as wide as its text.
  for (const ReportHeaderGroup& group : table.groups) {
    // Groups that reach outside the columns are passed over, as their range could not be indexed.
    if (group.firstColumn < 0 || group.span < 1 ||
        static_cast<size_t>(group.firstColumn + group.span) > n) {
      continue;
    }
    double have = 0;
    for (int c = group.firstColumn; c < group.firstColumn + group.span; ++c) have += g.widths[c];
    const double need = Width(kBold, g.size, group.text) + 2 * kCellPadX;
    // The last column of the group takes the whole shortfall; the widths of the others stay.
    if (have < need)
      g.widths[static_cast<size_t>(group.firstColumn + group.span - 1)] += need - have;
  }
  // What is left over widens the columns between the mark and the verdict.
  const double used = std::accumulate(g.widths.begin(), g.widths.end(), 0.0);
  // The first and last columns keep their widths and the ones between grow in proportion. Widths
  // 50, 100, 200, 50 with 500 available leave 100 to share over 300, giving about 133.3 and 266.7
  // in the middle. With two columns or fewer there is nothing between, so the table stays
  // narrower.
  if (used < available && n > 2) {
    const double widen = used - g.widths.front() - g.widths.back();
    for (size_t c = 1; c + 1 < n; ++c) g.widths[c] += (available - used) * g.widths[c] / widen;
  }

  // Line counts depend on the widths, so heights are worked out only now that no width changes any
  // more.
  const double lh = LineHeight(g.size);
  size_t headerLineCount = 1;
  g.headerLines.resize(n);
  for (size_t c = 0; c < n; ++c) {
    g.headerLines[c] =
        WrapText(table.columns[c].header, kBold, g.size, g.widths[c] - 2 * kCellPadX);
    headerLineCount = std::max(headerLineCount, g.headerLines[c].size());
  }
  g.groupHeight = table.groups.empty() ? 0 : lh + 2 * kCellPadY;
  g.headerHeight = static_cast<double>(headerLineCount) * lh + 2 * kCellPadY;
  for (const ReportRow& row : table.rows) {
    size_t lines = 1;
    for (size_t c = 0; c < row.cells.size() && c < n; ++c) {
      // DrawRow calls CellLines with these same arguments. The two must stay alike, or the text
      // will not match the height reserved for it.
      lines = std::max(lines, CellLines(row.cells[c], g.size, g.widths[c] - 2 * kCellPadX).size());
    }
    // Two lines at 8.5 points make 2 * 10.37 + 5 = 25.74 points.
    g.rowHeights.push_back(static_cast<double>(lines) * lh + 2 * kCellPadY);
  }
  return g;
}

// Gives the left edge of the text, whatever the alignment, because texts are placed by their left
// edge. Centring uses the full cell width and needs no padding, as it is equal on both sides.
double AlignedX(double left, double width, double textWidth, CellAlign align) {
  switch (align) {
    case CellAlign::Right:
      return left + width - kCellPadX - textWidth;
    case CellAlign::Center:
      return left + (width - textWidth) / 2;
    case CellAlign::Left:
      break;
  }
  return left + kCellPadX;
}

// Draws the heading at y and moves y down by exactly HeadHeight, the amount DrawSection counts on
// when it reserves room.
void DrawHead(Flow& flow, const ReportTable& table, const TableGeometry& g) {
  const double left = flow.Left();
  const double total = std::accumulate(g.widths.begin(), g.widths.end(), 0.0);
  const double lh = LineHeight(g.size);
  flow.Rect(left, flow.y, total, g.HeadHeight(), kHeaderFill);
  flow.Line(left, flow.y, left + total, flow.y, 0.8, kBlack);
  // Column edges, one more than there are columns: column c runs from x[c] to x[c + 1], so the
  // right edge of a group is x[end] even when it closes the table.
  std::vector<double> x(g.widths.size() + 1, left);
  for (size_t c = 0; c < g.widths.size(); ++c) x[c + 1] = x[c] + g.widths[c];
  if (!table.groups.empty()) {
    for (const ReportHeaderGroup& group : table.groups) {
      const size_t first = static_cast<size_t>(group.firstColumn);
      const size_t end = first + static_cast<size_t>(group.span);
      if (end > g.widths.size()) continue;
      const double w = Width(kBold, g.size, group.text);
      const double gx = x[first] + (x[end] - x[first] - w) / 2;
      flow.Text(gx, flow.y + kCellPadY + Ascent(g.size), kBold, g.size, kBlack, group.text);
      const double rule = flow.y + g.groupHeight - 1;
      // Held in by the cell padding at both ends, which leaves a gap of 8 points between the rules
      // of neighbouring groups.
      flow.Line(x[first] + kCellPadX, rule, x[end] - kCellPadX, rule, 0.4, kRule);
    }
    flow.y += g.groupHeight;
  }
  // Line by line across the columns, so that text extracted from the page
  // reads a heading row as one line.
  size_t lineCount = 0;
  for (const auto& lines : g.headerLines) lineCount = std::max(lineCount, lines.size());
  for (size_t line = 0; line < lineCount; ++line) {
    const double baseline = flow.y + kCellPadY + Ascent(g.size) + static_cast<double>(line) * lh;
    for (size_t c = 0; c < g.widths.size(); ++c) {
      // Headers with fewer lines start at the top and leave the lower lines empty.
      if (line >= g.headerLines[c].size()) continue;
      const std::string& text = g.headerLines[c][line];
      const double w = Width(kBold, g.size, text);
      flow.Text(AlignedX(x[c], g.widths[c], w, table.columns[c].align), baseline, kBold, g.size,
                kBlack, text);
    }
  }
  flow.y += g.headerHeight;
  flow.Line(left, flow.y, left + total, flow.y, 0.6, kBlack);
}

// Draws row r at y without checking for room; the caller does that first, since a page break also
// needs the heading drawn again.
void DrawRow(Flow& flow, const ReportTable& table, const TableGeometry& g, size_t r) {
  const ReportRow& row = table.rows[r];
  const double height = g.rowHeights[r];
  const double left = flow.Left();
  const double total = std::accumulate(g.widths.begin(), g.widths.end(), 0.0);
  // Fills are kept apart from rules and texts and go underneath them.
  if (row.failed) flow.Rect(left, flow.y, total, height, kFailedFill);
  const std::string separator(kFlowingSeparator);
  const double separatorWidth = Width(kRegular, g.size, separator);
  std::vector<std::vector<std::vector<const ReportText*>>> lines;  // per column
  size_t lineCount = 0;
  for (size_t c = 0; c < g.widths.size(); ++c) {
    // Columns the row has no cell for get an empty entry, so `lines` can be indexed by any column.
    lines.push_back(c < row.cells.size()
                        ? CellLines(row.cells[c], g.size, g.widths[c] - 2 * kCellPadX)
                        : std::vector<std::vector<const ReportText*>>{});
    lineCount = std::max(lineCount, lines.back().size());
  }
  // Line by line across the columns, so that text extracted from the page
  // reads a row's first line, its verdict included, as one line.
  for (size_t line = 0; line < lineCount; ++line) {
    const double baseline =
        flow.y + kCellPadY + Ascent(g.size) + static_cast<double>(line) * LineHeight(g.size);
    double x = left;
    for (size_t c = 0; c < g.widths.size(); ++c) {
      if (line < lines[c].size()) {
        const auto& parts = lines[c][line];
        // Alignment applies to the whole line, so its full width is summed before the first part
        // is placed; the parts then follow from left to right.
        double w = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
          w += PartWidth(*parts[i], g.size) + (i > 0 ? separatorWidth : 0);
        }
        double px = AlignedX(x, g.widths[c], w, table.columns[c].align);
        for (size_t i = 0; i < parts.size(); ++i) {
          const ReportText& part = *parts[i];
          const PdfColor color = part.red ? kRed : kBlack;
          if (i > 0) {
            // The separator takes the colour of the part after it, so a red part has a red
            // separator in front.
            flow.Text(px, baseline, kRegular, g.size, color, separator);
            px += separatorWidth;
          }
          flow.Text(px, baseline, part.bold ? kBold : kRegular, g.size, color, part.text);
          px += PartWidth(part, g.size);
        }
      }
      x += g.widths[c];
    }
  }
  // Uses the measured height, not the lines drawn, so a row whose cells are all empty still takes
  // up its space.
  flow.y += height;
  flow.Line(left, flow.y, left + total, flow.y, 0.3, kRule);
}

// Must be called while y is at the bottom of the last row drawn, before a page break or any added
// space; its black rule then falls on that row's thin grey one.
void CloseTable(Flow& flow, const TableGeometry& g) {
  const double total = std::accumulate(g.widths.begin(), g.widths.end(), 0.0);
  flow.Line(flow.Left(), flow.y, flow.Left() + total, flow.y, 0.8, kBlack);
}

// The height added here is repeated in DrawSection and DrawSignatures when they reserve room, so
// the three have to change together.
void DrawHeading(Flow& flow, const std::string& heading) {
  flow.Text(flow.Left(), flow.y + Ascent(kHeadingSize), kBold, kHeadingSize, kBlack, heading);
  flow.y += LineHeight(kHeadingSize) + 3;
}

// Draws the tables of a section one after another, breaking pages between rows. The heading is
// drawn along with the first table, so a section without tables adds only the space at the end.
void DrawSection(Flow& flow, const ReportSection& section) {
  // Without the AtPageTop test, a section that already starts on a fresh page would leave a blank
  // one behind.
  if (section.newPage && !flow.AtPageTop()) flow.NewPage();
  const double headingHeight = LineHeight(kHeadingSize) + 3;
  for (size_t t = 0; t < section.tables.size(); ++t) {
    const ReportTable& table = section.tables[t];
    // Measured before any room is asked for, because Need must know the heights of the heading row
    // and the first row.
    const TableGeometry g = Measure(table, flow.ContentWidth());
    // The heading, the table's heading row and its first row stay together.
    const double first = g.rowHeights.empty() ? 0 : g.rowHeights.front();
    if (t == 0) {
      flow.Need(headingHeight + g.HeadHeight() + first);
      DrawHeading(flow, section.heading);
    } else {
      flow.y += 8;
      flow.Need(g.HeadHeight() + first);
      // An earlier table and the gap lie above y, so AtPageTop can hold here only if Need has just
      // started a page; only then is the section heading repeated.
      if (flow.AtPageTop()) DrawHeading(flow, section.heading + " (continued)");
    }
    DrawHead(flow, table, g);
    for (size_t r = 0; r < table.rows.size(); ++r) {
      // The order matters: the table is closed on the old page while y is still at its last row,
      // then the new page gets the section heading and the column headings before the row.
      if (!flow.Fits(g.rowHeights[r])) {
        CloseTable(flow, g);
        flow.NewPage();
        DrawHeading(flow, section.heading + " (continued)");
        DrawHead(flow, table, g);
      }
      DrawRow(flow, table, g, r);
    }
    CloseTable(flow, g);
  }
  flow.y += 14;
}

// Sets labels and values in two columns, the value column starting 12 points after the widest
// label. With a widest label of 80 points on A4, values have 499.28 - 92 = 407.28 points to wrap
// in.
void DrawFacts(Flow& flow, const std::vector<ReportFact>& facts) {
  double labelWidth = 0;
  for (const ReportFact& f : facts) {
    labelWidth = std::max(labelWidth, Width(kBold, kBodySize, f.label));
  }
  labelWidth += 12;
  const double valueWidth = flow.ContentWidth() - labelWidth;
  const double lh = LineHeight(kBodySize);
  for (const ReportFact& f : facts) {
    const std::vector<std::string> lines = WrapText(f.value, kRegular, kBodySize, valueWidth);
    // A fact stays on one page when it fits on one; a longer one (a path
    // of thousands of characters) goes on over the next pages, line by
    // line, never over the footer.
    flow.Need(lh * static_cast<double>(std::max<size_t>(1, lines.size())));
    flow.Text(flow.Left(), flow.y + Ascent(kBodySize), kBold, kBodySize, kBlack, f.label);
    for (size_t i = 0; i < lines.size(); ++i) {
      // The first line already has its room from the call above, and its label has been drawn at
      // this y; a break here would part the two.
      if (i > 0) flow.Need(lh);
      flow.Text(flow.Left() + labelWidth, flow.y + Ascent(kBodySize), kRegular, kBodySize,
                f.red ? kRed : kBlack, lines[i]);
      flow.y += lh;
    }
    // A fact without a value still takes one line, or the next label would be printed over this
    // one.
    if (lines.empty()) flow.y += lh;
  }
}

// Reserves the heading and all fields in one go, so the sign-off block is not parted by a page
// break.
void DrawSignatures(Flow& flow, const std::vector<std::string>& fields) {
  if (fields.empty()) return;
  const double rowHeight = 26;
  flow.y += 6;
  flow.Need(LineHeight(kHeadingSize) + 3 + rowHeight * static_cast<double>(fields.size()));
  DrawHeading(flow, "Sign-off");
  double labelWidth = 0;
  for (const std::string& f : fields) labelWidth = std::max(labelWidth, Width(kBold, kBodySize, f));
  for (const std::string& f : fields) {
    flow.y += rowHeight;
    // Each field has a slot of 26 points; the text sits 4 points above its bottom, which leaves
    // the space over the line for writing.
    const double baseline = flow.y - 4;
    flow.Text(flow.Left(), baseline, kBold, kBodySize, kBlack, f);
    const double x = flow.Left() + labelWidth + 12;
    // The line is at most 260 points long and stops at the right margin if that comes first.
    flow.Line(x, baseline + 1, std::min(x + 260, flow.Left() + flow.ContentWidth()), baseline + 1,
              0.6, kBlack);
  }
}

}  // namespace

// At 72 points to the inch, 210 mm is 210 / 25.4 * 72 = 595.28 points and 8.5 inches is 612.
std::pair<double, double> PaperPoints(PaperSize paper) {
  // A4 is 210 x 297 mm; Letter 8.5 x 11 inches.
  if (paper == PaperSize::Letter) return {612, 792};
  return {595.28, 841.89};
}

// Fills each line greedily: a piece joins the current line if the result, without trailing spaces,
// still fits; otherwise the line is closed and the piece starts the next.
std::vector<std::string> WrapText(const std::string& text, StandardFont font, double size,
                                  double width) {
  std::vector<std::string> lines;
  std::string current;
  for (const std::string& piece : Pieces(text)) {
    if (Width(font, size, RightTrimmed(current + piece)) <= width) {
      current += piece;
      continue;
    }
    if (!RightTrimmed(current).empty()) lines.push_back(RightTrimmed(current));
    current.clear();
    if (Width(font, size, RightTrimmed(piece)) <= width) {
      current = piece;
      continue;
    }
    std::vector<std::string> parts = BreakWord(RightTrimmed(piece), font, size, width);
    // All parts but the last are full lines. The last stays open as the current line, so the words
    // after it can follow on the same line.
    for (size_t i = 0; i + 1 < parts.size(); ++i) lines.push_back(std::move(parts[i]));
    // The space was trimmed before the word was broken and is put back here, or the next word
    // would be joined to this one. A piece is never empty, so back() is allowed.
    if (!parts.empty()) current = parts.back() + (piece.back() == ' ' ? " " : "");
  }
  if (!RightTrimmed(current).empty()) lines.push_back(RightTrimmed(current));
  // A text of spaces alone gives one empty line, while an empty text gives none; callers that
  // count lines see the difference.
  if (lines.empty() && !text.empty()) lines.push_back("");
  return lines;
}

// Places the parts in reading order, each starting where the one before left y, so moving a call
// moves that part of the report.
ReportLayout LayOutTestReport(const TestReport& report, PaperSize paper) {
  Flow flow(report, paper);
  flow.Paragraph(report.title, kBold, kTitleSize, kBlack);
  flow.y += 4;
  {
    const double baseline = flow.y + Ascent(kResultSize);
    flow.Text(flow.Left(), baseline, kBold, kResultSize, kBlack, report.resultLabel);
    // The result follows straight after its label, so any space between them has to be part of the
    // label text.
    const double x = flow.Left() + Width(kBold, kResultSize, report.resultLabel);
    flow.Text(x, baseline, kBold, kResultSize, report.passed ? kBlack : kRed, report.resultText);
    flow.y += LineHeight(kResultSize) + 2;
  }
  flow.Paragraph(report.startCaption, kRegular, kBodySize + 0.5, kBlack);
  flow.y += 8;
  DrawFacts(flow, report.facts);
  flow.y += 6;
  flow.Paragraph(report.legend, kRegular, kSmallSize, kGrey);
  flow.y += 12;
  for (const ReportSection& section : report.sections) DrawSection(flow, section);
  DrawSignatures(flow, report.signatureFields);
  return flow.Finish();
}

}  // namespace taviron
