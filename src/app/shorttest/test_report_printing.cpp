/*
 * Paints laid-out report pages with QPainter and sends a whole report to a printer.
 * PrintTestReport lays the report out for the printer's paper, scales the painter so that one unit
 * is one layout point, and hands the pages one by one to PaintReportPage. That function draws
 * fills, then rules, then texts, so text lies on top, and restores the painter's state.
 */
#include "app/shorttest/test_report_printing.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <algorithm>

namespace taviron {

namespace {

QColor ToQColor(PdfColor c) { return QColor(c.r, c.g, c.b); }

// The faces the saved report embeds (core/display/report_faces.h), regular
// or bold, `size` points high in the painter's point coordinates.
QFont ReportFont(const QPainter& painter, StandardFont font, double size) {
  QFont f;
  f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                 QStringLiteral("Droid Sans Fallback"), QStringLiteral("Helvetica")});
  f.setStyleHint(QFont::SansSerif);
  f.setBold(font == StandardFont::HelveticaBold);
  f.setKerning(false);
  // No ligatures: a printed "fi" stays two letters, as in the saved report,
  // and the text of a PDF print can be searched for the words it shows.
  f.setStyleStrategy(QFont::PreferNoShaping);
  const int dpi = painter.device() ? painter.device()->logicalDpiY() : 72;
  // Qt turns points into pixels with the device's dpi, but here one painter unit must be one
  // point, so the dpi is divided out. Size 10 at 1200 dpi asks for 0.6 points, which Qt makes 10
  // units.
  f.setPointSizeF(size * 72.0 / std::max(1, dpi));
  return f;
}

}  // namespace

void PaintReportPage(QPainter& painter, const LaidOutPage& page) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  for (const PageRect& r : page.fills) {
    painter.fillRect(QRectF(r.x, r.top, r.width, r.height), ToQColor(r.color));
  }
  for (const PageLine& l : page.rules) {
    QPen pen(ToQColor(l.color));
    pen.setWidthF(l.lineWidth);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(QPointF(l.x1, l.y1), QPointF(l.x2, l.y2));
  }
  for (const PageText& t : page.texts) {
    const QFont font = ReportFont(painter, t.font, t.size);
    const QString text = QString::fromStdString(t.text);
    const double natural = QFontMetricsF(font, painter.device()).horizontalAdvance(text);
    painter.setFont(font);
    painter.setPen(ToQColor(t.color));
    painter.save();
    painter.translate(t.x, t.baseline);
    // Stretches the text from its starting point to the laid-out width: 90 wanted over 100
    // measured gives 0.9. A zero width on either side skips the step, which also avoids dividing
    // by zero.
    if (natural > 0 && t.width > 0) painter.scale(std::clamp(t.width / natural, 0.5, 2.0), 1.0);
    painter.drawText(QPointF(0, 0), text);
    painter.restore();
  }
  painter.restore();
}

bool PrintTestReport(QPrinter& printer, const TestReport& report) {
  const PaperSize paper =
      printer.pageLayout().pageSize().id() == QPageSize::Letter ? PaperSize::Letter : PaperSize::A4;
  const ReportLayout layout = LayOutTestReport(report, paper);
  printer.setFullPage(true);
  printer.setDocName(QString::fromStdString(report.title));
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const QRectF paperRect = printer.paperRect(QPrinter::DevicePixel);
  // The smaller ratio fits both directions without distortion: a 600 by 800 layout on 6000 by 7200
  // pixels scales by 9, not 10.
  const double scale =
      std::min(paperRect.width() / layout.width, paperRect.height() / layout.height);
  for (size_t p = 0; p < layout.pages.size(); ++p) {
    // begin() has already opened the first page, so only later pages ask for a new one.
    if (p > 0 && !printer.newPage()) return false;
    painter.save();
    painter.scale(scale, scale);
    PaintReportPage(painter, layout.pages[p]);
    painter.restore();
  }
  return painter.end();
}

}  // namespace taviron
