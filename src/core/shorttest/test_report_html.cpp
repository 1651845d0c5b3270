/*
 * Writes a report model as one HTML page with its style sheet inside, so the file can be passed on
 * alone. TestReportHtml puts the parts out from top to bottom and calls AppendTable for each table
 * of each section. Report texts go through Escaped before they join the markup, and the class
 * names written here are the ones kStyle gives a look to.
 */
#include "core/shorttest/test_report_html.h"

#include "core/display/standard_fonts.h"

namespace taviron {

namespace {

// Valid UTF-8 (a path may hold any bytes): what cannot be read as UTF-8
// becomes U+FFFD.
std::string ValidUtf8(const std::string& text) { return Utf8Text(Utf8CodePoints(text)); }

// Each character is replaced once, in a single pass, so the ampersand of an entity just written is
// not escaped again. Both kinds of quote are covered, which lets the result stand inside an
// attribute as well as between tags. Bytes of longer UTF-8 sequences fall to the default and pass
// unchanged.
std::string Escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : ValidUtf8(text)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The letters are class names in kStyle; a value outside the enum ends up left aligned.
const char* AlignClass(CellAlign align) {
  switch (align) {
    case CellAlign::Right:
      return "r";
    case CellAlign::Center:
      return "c";
    case CellAlign::Left:
      break;
  }
  return "l";
}

// The text is escaped before it is wrapped, otherwise the bold tags would be turned into visible
// text.
std::string Line(const ReportText& line) {
  std::string text = Escaped(line.text);
  if (line.bold) text = "<b>" + text + "</b>";
  return text;
}

void AppendTable(std::string& out, const ReportTable& table) {
  out += "<table class=\"result\">\n<thead>\n";
  if (!table.groups.empty()) {
    out += "<tr class=\"group\">";
    // Next column still to be filled in the group row. With 7 columns and a group at column 2
    // spanning 3, two blank headers come first, the group takes 2 to 4, and two more blanks
    // follow: 2 + 3 + 2 = 7. The groups must be in ascending order and not overlap.
    int column = 0;
    for (const ReportHeaderGroup& g : table.groups) {
      for (; column < g.firstColumn; ++column) out += "<th></th>";
      out += "<th colspan=\"" + std::to_string(g.span) + "\">" + Escaped(g.text) + "</th>";
      column += g.span;
    }
    for (; column < static_cast<int>(table.columns.size()); ++column) out += "<th></th>";
    out += "</tr>\n";
  }
  out += "<tr>";
  for (const ReportColumn& c : table.columns) {
    out += "<th class=\"" + std::string(AlignClass(c.align)) + "\">" + Escaped(c.header) + "</th>";
  }
  out += "</tr>\n</thead>\n<tbody>\n";
  for (const ReportRow& row : table.rows) {
    out += row.failed ? "<tr class=\"failed\">" : "<tr>";
    for (size_t c = 0; c < row.cells.size(); ++c) {
      // A row may hold more cells than there are columns; the surplus ones are left aligned
      // instead of reading past the end of the columns.
      const CellAlign align = c < table.columns.size() ? table.columns[c].align : CellAlign::Left;
      out += "<td class=\"" + std::string(AlignClass(align)) + "\">";
      const auto& lines = row.cells[c].lines;
      for (size_t l = 0; l < lines.size(); ++l) {
        // The separator goes before every line but the first: "; " in a flowing cell, which the
        // browser may wrap, and a line break in the others.
        if (l > 0) out += row.cells[c].flowing ? std::string(kFlowingSeparator) : "<br>";
        out += Line(lines[l]);
      }
      out += "</td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
}

// Added to the page as it stands, without escaping. The print rules repeat the table head on every
// page, avoid splitting a row across two pages and keep a heading with what follows it.
constexpr const char* kStyle =
    R"(body { font-family: Helvetica, Arial, sans-serif; font-size: 10pt; margin: 2em; }
h1 { font-size: 15pt; margin-bottom: 0.2em; }
h2 { font-size: 11.5pt; margin: 1.4em 0 0.3em; }
p.result { font-size: 13pt; font-weight: bold; margin: 0.2em 0; }
.fail { color: #ff0000; }
table.facts th { text-align: left; padding: 0.1em 1em 0.1em 0; vertical-align: top; }
table.facts td { padding: 0.1em 0; word-break: break-all; }
p.legend { color: #5a5a5a; font-size: 8pt; }
table.result { border-collapse: collapse; width: 100%; font-size: 8.5pt; margin-bottom: 0.6em; }
table.result th { background: #e6e6e6; padding: 0.2em 0.4em; }
table.result td { padding: 0.2em 0.4em; border-bottom: 0.3pt solid #969696; vertical-align: top; }
table.result thead { border-top: 0.8pt solid #000; border-bottom: 0.6pt solid #000; }
table.result tbody { border-bottom: 0.8pt solid #000; }
tr.failed td { color: #ff0000; background: #ffe0e0; }
.l { text-align: left; } .r { text-align: right; } .c { text-align: center; }
table.signoff td { padding: 1.2em 1em 0 0; }
table.signoff td.line { border-bottom: 0.6pt solid #000; width: 20em; }
footer { margin-top: 2em; color: #5a5a5a; font-size: 8pt; }
@media print {
  body { margin: 0; }
  thead { display: table-header-group; }
  tr { break-inside: avoid; page-break-inside: avoid; }
  h2 { break-after: avoid; page-break-after: avoid; }
}
)";

}  // namespace

std::string TestReportHtml(const TestReport& report) {
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"generator\" content=\"" + Escaped(report.program) + "\">\n";
  out += "<title>" + Escaped(report.title) + "</title>\n<style>\n" + kStyle + "</style>\n";
  out += "</head>\n<body>\n";
  out += "<h1>" + Escaped(report.title) + "</h1>\n";
  // The colour follows report.passed and not the wording of the result, so the two have to be set
  // together, as the makers of the report do.
  out += "<p class=\"result\">" + Escaped(report.resultLabel) +
         (report.passed ? "<span>" : "<span class=\"fail\">") + Escaped(report.resultText) +
         "</span></p>\n";
  out += "<p>" + Escaped(report.startCaption) + "</p>\n";
  out += "<table class=\"facts\">\n";
  for (const ReportFact& f : report.facts) {
    out += "<tr><th>" + Escaped(f.label) + "</th><td" + (f.red ? " class=\"fail\"" : "") + ">" +
           Escaped(f.value) + "</td></tr>\n";
  }
  out += "</table>\n";
  out += "<p class=\"legend\">" + Escaped(report.legend) + "</p>\n";
  for (const ReportSection& section : report.sections) {
    // The page break takes effect when the page is printed; on screen the sections simply follow
    // one another.
    out += std::string(section.newPage ? "<h2 style=\"break-before: page\">" : "<h2>") +
           Escaped(section.heading) + "</h2>\n";
    for (const ReportTable& table : section.tables) AppendTable(out, table);
  }
  // The cells beside the labels are left empty on purpose: their lower border is the line to sign
  // on. Without signature fields the heading is left out too.
  if (!report.signatureFields.empty()) {
    out += "<h2>Sign-off</h2>\n<table class=\"signoff\">\n";
    for (const std::string& f : report.signatureFields) {
      out += "<tr><th>" + Escaped(f) + "</th><td class=\"line\"></td></tr>\n";
    }
    out += "</table>\n";
  }
  out += "<footer>" + Escaped(report.program) + " &middot; Report made " + Escaped(report.madeAt) +
         "</footer>\n</body>\n</html>\n";
  return out;
}

}  // namespace taviron
