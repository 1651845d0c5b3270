/*
 * Picks the form of a report from the name it is saved under, makes its bytes and writes them to
 * disk. SaveTestReport settles the format, then refuses the two files the report describes, and
 * only then has the bytes made and the file created. PDF goes through the page layout and
 * PdfWriter, HTML straight from the report model.
 */
#include "core/shorttest/test_report_file.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/display/pdf_writer.h"
#include "core/export/export_file.h"
#include "core/shorttest/test_report_html.h"

namespace taviron {

namespace {

// True when `a` and `b` are one file (the same device and inode, links
// followed); false when either does not exist.
bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  // The comparison goes by the file and not the spelling, so a link or a relative path to the
  // recording is recognised. A target that does not exist yet sets `ec` or compares unequal, and
  // so counts as different.
  const bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}

}  // namespace

std::optional<ReportFormat> ReportFormatOfPath(std::string_view path) {
  // Only the last path component is searched, so the dot in "out.d/report" is not taken for a
  // suffix.
  const std::string name = std::filesystem::path(std::string(path)).filename().string();
  const size_t dot = name.rfind('.');
  // A leading dot alone makes a hidden name, not a suffix: ".pdf" gives none, while "run.2.PDF"
  // gives PDF.
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  std::string suffix;
  for (const char c : name.substr(dot + 1)) {
    suffix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (suffix == "pdf") return ReportFormat::Pdf;
  if (suffix == "html" || suffix == "htm") return ReportFormat::Html;
  return std::nullopt;
}

std::string ReportLayoutPdf(const ReportLayout& layout, const TestReport& report) {
  PdfWriter pdf;
  pdf.SetInfo({report.title, report.program, report.pdfDate});
  for (const LaidOutPage& page : layout.pages) {
    pdf.BeginPage(layout.width, layout.height);
    // Later drawing covers earlier drawing in a PDF, so the fills come first and the rules and
    // texts lie on top.
    for (const PageRect& r : page.fills) pdf.FillRect(r.x, r.top, r.width, r.height, r.color);
    for (const PageLine& l : page.rules) {
      pdf.Line(l.x1, l.y1, l.x2, l.y2, l.lineWidth, l.color);
    }
    for (const PageText& t : page.texts) pdf.Text(t.x, t.baseline, t.font, t.size, t.color, t.text);
  }
  return pdf.Finish();
}

std::string TestReportPdf(const TestReport& report, PaperSize paper) {
  return ReportLayoutPdf(LayOutTestReport(report, paper), report);
}

std::string TestReportBytes(const TestReport& report, ReportFormat format, PaperSize paper) {
  return format == ReportFormat::Pdf ? TestReportPdf(report, paper) : TestReportHtml(report);
}

std::optional<std::string> SaveTestReport(const TestReport& report, const std::string& path,
                                          PaperSize paper) {
  const std::optional<ReportFormat> format = ReportFormatOfPath(path);
  if (!format) {
    return "The report " + path +
           " needs a name ending in .pdf (a PDF document) or .html (a web page)";
  }
  if (SameFile(path, report.recordingPath)) {
    return "The report cannot be written over the telemetry file " + report.recordingPath +
           ": choose another name";
  }
  if (SameFile(path, report.rangePath)) {
    return "The report cannot be written over the test range file " + report.rangePath +
           ": choose another name";
  }
  // The bytes are complete before the file is created, and the name is only taken over by Commit,
  // whose fault is reported like that of Create.
  const std::string bytes = TestReportBytes(report, *format, paper);
  ExportFile file;
  if (auto e = file.Create(path)) return e->MessageText();
  file.Append(bytes);
  if (auto e = file.Commit()) return e->MessageText();
  return std::nullopt;
}

}  // namespace taviron
