/*
 * Draws a display list of texts and lines into the widget and reports where the texts lie.
 * MakeMapper turns list coordinates into pixels, PlaceTexts settles font, width and position of
 * each text, and both paintEvent and TextRuns take their positions from it, so reported and
 * painted texts agree. No placement is kept between calls: each one works from the list, base
 * font, widget size, DPI and draw scale of that moment. The setters therefore only store their
 * values and ask for a repaint.
 */
#include "app/display/picture_area_widget.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include "core/display/plain_text.h"

namespace taviron {

namespace {

// Maps list coordinates (twips or user units) to widget pixels.
struct Mapper {
  double sx = 1, sy = 1;  // pixels per unit
  double ox = 0, oy = 0;  // unit value at pixel 0

  QPointF Point(double x, double y) const { return {(x - ox) * sx, (y - oy) * sy}; }
  // Leaves out the origin because it converts a length, not a position; on an upward-growing scale
  // the result is negative.
  double DistanceY(double dy) const { return dy * sy; }
};

Mapper MakeMapper(const PictureAreaWidget* w, const DisplayList& list) {
  Mapper m;
  if (const auto& scale = list.Scale()) {
    const double spanX = scale->right - scale->left;
    // A span may be negative, which flips the axis: top 100, bottom 0 and height 200 give sy = -2,
    // so y = 75 lands at (75 - 100) * -2 = 50 pixels.
    const double spanY = scale->bottom - scale->top;
    // An empty span maps everything to pixel 0 instead of dividing by zero.
    m.sx = spanX != 0 ? w->width() / spanX : 0;
    m.sy = spanY != 0 ? w->height() / spanY : 0;
    m.ox = scale->left;
    m.oy = scale->top;
  } else {
    m.sx = w->PixelsPerTwipX();
    m.sy = w->PixelsPerTwipY();
  }
  return m;
}

// One text item placed in pixels.
struct PlacedText {
  size_t index = 0;  // item index in the list
  QPointF topLeft;   // pixels
  double width = 0;  // pixels
  QFont font;
  QString text;
  QColor color;
  bool continues = false;       // placed after the previous text
  double listX = 0, listY = 0;  // effective position in list units (for sorting)
};

QFont FontFor(const QFont& base, const DisplayItem& item, double scale) {
  QFont f = base;
  const double points = item.fontSize > 0 ? item.fontSize : base.pointSizeF();
  // A base font sized in pixels reports a point size of -1; it is then left as it is, unscaled.
  if (points > 0) f.setPointSizeF(points * scale);
  return f;
}

std::vector<PlacedText> PlaceTexts(const PictureAreaWidget* w, const DisplayList& list,
                                   const QFont& base) {
  const Mapper m = MakeMapper(w, list);
  std::vector<PlacedText> placed;
  bool havePrevious = false;
  QPointF previousEnd(0, 0);  // pixels: end x, top y of the previous text
  double previousListX = 0, previousListY = 0;
  const auto& items = list.Items();
  for (size_t i = 0; i < items.size(); ++i) {
    const DisplayItem& item = items[i];
    // Lines are skipped without touching the previous-text state, so a text can continue another
    // across a line drawn between them.
    if (item.type != DisplayItem::Type::Text) continue;
    PlacedText p;
    p.index = i;
    p.font = FontFor(base, item, w->FontScale());
    p.text = QString::fromUtf8(item.text.data(), static_cast<qsizetype>(item.text.size()));
    p.color = ToQColor(item.color);
    const QFontMetricsF fm(p.font, w);
    p.width = fm.horizontalAdvance(p.text);
    // A continuing text ignores its own x and takes y as an offset from the previous top. After a
    // text at (40, 20) that is 60 wide, y = 0 places it at (100, 20). With no text before it, it
    // starts at pixel x 0 and the list's y origin.
    if (item.anchor == Anchor::Continue) {
      p.continues = havePrevious;
      const double x = havePrevious ? previousEnd.x() : 0;
      const double y = (havePrevious ? previousEnd.y() : m.Point(0, 0).y()) + m.DistanceY(item.y);
      p.topLeft = QPointF(x, y);
      p.listX = previousListX;
      p.listY = havePrevious ? previousListY : 0;
    } else {
      QPointF at = m.Point(item.x, item.y);
      // The anchor shifts by the measured pixel width: for x at pixel 200 and a width of 50, Right
      // starts the text at 150 and Center at 175.
      if (item.anchor == Anchor::Right) at.rx() -= p.width;
      if (item.anchor == Anchor::Center) at.rx() -= p.width / 2;
      p.topLeft = at;
      p.listX = item.x;
      p.listY = item.y;
    }
    // The right edge, whatever the anchor was. These values are read from p before it is moved
    // into the vector.
    previousEnd = QPointF(p.topLeft.x() + p.width, p.topLeft.y());
    previousListX = p.listX;
    previousListY = p.listY;
    havePrevious = true;
    placed.push_back(std::move(p));
  }
  return placed;
}

}  // namespace

QColor ToQColor(const Rgb& c) { return QColor(c.r, c.g, c.b); }

PictureAreaWidget::PictureAreaWidget(QWidget* parent) : QWidget(parent), base_(font()) {
  // Without this Qt would not fill a child widget with the palette's window colour.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

void PictureAreaWidget::SetDisplayList(DisplayList list) {
  list_ = std::move(list);
  update();
}

void PictureAreaWidget::Clear() {
  list_.Clear();
  update();
}

void PictureAreaWidget::SetBaseFont(const QFont& font) {
  base_ = font;
  update();
}

void PictureAreaWidget::SetSizeTwips(double width, double height) {
  // Ends any fit, so that FontScale goes back to DrawScale, the factor the fixed size is computed
  // with.
  fitWidth_ = fitHeight_ = 0;
  SetFixedSizeTwips(this, width, height);
}

void PictureAreaWidget::SetFitTwips(double width, double height) {
  fitWidth_ = width;
  fitHeight_ = height;
  update();
}

QSize PictureAreaWidget::sizeHint() const {
  if (fitWidth_ > 0 && fitHeight_ > 0) {
    // Uses the draw scale and not FontScale, which depends on the present size and would make the
    // hint follow itself.
    return {TwipsToPixelsX(this, fitWidth_), TwipsToPixelsY(this, fitHeight_)};
  }
  return QWidget::sizeHint();
}

double PictureAreaWidget::FontScale() const {
  if (fitWidth_ > 0 && fitHeight_ > 0) {
    // The factor that brings the design size into the area.
    const double sx = width() / (fitWidth_ * logicalDpiX() / 1440.0);
    const double sy = height() / (fitHeight_ * logicalDpiY() / 1440.0);
    // The smaller factor keeps the whole drawing visible: a design of 96 x 192 pixels in an area
    // of 192 x 288 gives 2 and 1.5, so 1.5 is used. The floor keeps font sizes above zero when the
    // area collapses.
    return std::max(0.05, std::min(sx, sy));
  }
  return DrawScale(this);
}

double PictureAreaWidget::PixelsPerTwipX() const { return logicalDpiX() / 1440.0 * FontScale(); }
double PictureAreaWidget::PixelsPerTwipY() const { return logicalDpiY() / 1440.0 * FontScale(); }

std::vector<PictureAreaWidget::TextRun> PictureAreaWidget::TextRuns() const {
  std::vector<TextRun> runs;
  for (const PlacedText& p : PlaceTexts(this, list_, base_)) {
    const QFontMetricsF fm(p.font, this);
    // The tight rectangle is relative to the baseline, so it is moved down by the ascent from the
    // text's top.
    const QRectF ink =
        fm.tightBoundingRect(p.text).translated(p.topLeft.x(), p.topLeft.y() + fm.ascent());
    if (p.continues && !runs.empty()) {
      runs.back().text += p.text;
      // Blank texts have no ink and must not stretch the run's rectangle.
      if (!ink.isEmpty())
        runs.back().ink = runs.back().ink.isEmpty() ? ink : runs.back().ink.united(ink);
      continue;
    }
    runs.push_back({p.text, ink});
  }
  return runs;
}

QString PictureAreaWidget::PlainText() const {
  return QString::fromStdString(JoinLines(DisplayListLines(list_)));
}

void PictureAreaWidget::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const Mapper m = MakeMapper(this, list_);
  const std::vector<PlacedText> texts = PlaceTexts(this, list_, base_);
  // Walks texts in step with the items; this works because PlaceTexts keeps list order and records
  // each item's index.
  size_t next = 0;
  const auto& items = list_.Items();
  for (size_t i = 0; i < items.size(); ++i) {
    const DisplayItem& item = items[i];
    if (item.type == DisplayItem::Type::Line) {
      // Width 0 is a cosmetic pen, one pixel wide at any scale.
      painter.setPen(QPen(ToQColor(item.color), 0));
      painter.drawLine(m.Point(item.x, item.y), m.Point(item.x2, item.y2));
      continue;
    }
    if (next >= texts.size() || texts[next].index != i) continue;
    const PlacedText& p = texts[next++];
    painter.setFont(p.font);
    const QFontMetricsF fm(p.font, this);
    // Filled before the text is drawn, or it would cover the glyphs. Items are painted in list
    // order, so later ones lie on top.
    if (item.background) {
      painter.fillRect(QRectF(p.topLeft, QSizeF(p.width, fm.height())), ToQColor(*item.background));
    }
    painter.setPen(p.color);
    painter.drawText(QPointF(p.topLeft.x(), p.topLeft.y() + fm.ascent()), p.text);
  }
}

}  // namespace taviron
