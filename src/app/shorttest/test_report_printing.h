#pragma once

// The laid-out pages of a test report painted with QPainter: the same
// texts, fills and rules at the same places as in the PDF, so a print and
// the saved report never disagree.

#include "core/shorttest/test_report.h"
#include "core/shorttest/test_report_layout.h"

class QPainter;
class QPrinter;

namespace taviron {

// Paints `page` with `painter`, whose coordinates are points from the
// page's top-left corner.  Each text is set in the faces the saved report
// embeds and brought to the width the layout measured, so right alignment
// and the columns hold whatever face stands in.
void PaintReportPage(QPainter& painter, const LaidOutPage& page);

// Lays the report out for the printer's paper (Letter, otherwise A4) and
// prints every page, scaled to fit the paper.  False when the printer
// cannot be painted on.
bool PrintTestReport(QPrinter& printer, const TestReport& report);

}  // namespace taviron
