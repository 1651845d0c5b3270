#pragma once

// Writing a test report: PDF or HTML by the suffix of the chosen name,
// written atomically like the exports (a failure keeps any earlier file of
// that name), and never over the recording or the range file the report
// describes.

#include <optional>
#include <string>
#include <string_view>

#include "core/shorttest/test_report.h"
#include "core/shorttest/test_report_layout.h"

namespace taviron {

enum class ReportFormat { Pdf, Html };

// ".pdf" gives PDF, ".html" and ".htm" HTML, in any case; anything else
// none.
std::optional<ReportFormat> ReportFormatOfPath(std::string_view path);

// The laid-out pages as a PDF document.
std::string ReportLayoutPdf(const ReportLayout& layout, const TestReport& report);
// The report laid out on `paper`, as a PDF document.
std::string TestReportPdf(const TestReport& report, PaperSize paper);

// The bytes of the report in `format`.
std::string TestReportBytes(const TestReport& report, ReportFormat format, PaperSize paper);

// Writes `report` to `path`; the message of the fault, or nullopt when the
// file is in place.
std::optional<std::string> SaveTestReport(const TestReport& report, const std::string& path,
                                          PaperSize paper);

}  // namespace taviron
