#pragma once

// A test report as one HTML page: the same title, facts, tables, marks and
// sign-off as the PDF, with styles for the screen and for printing from a
// browser (rows kept whole, table headings repeated on every page).

#include <string>

#include "core/shorttest/test_report.h"

namespace taviron {

std::string TestReportHtml(const TestReport& report);

}  // namespace taviron
