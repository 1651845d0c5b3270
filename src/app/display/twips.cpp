/*
 * Converts between twips and pixels and lets a laid-out form be redrawn at another scale. The
 * placing functions store the unscaled values as dynamic properties on the widget and call
 * ApplyOne, which computes pixels from them; ApplyTwips repeats that for a whole tree. The scale
 * is one zoom shared by the process times a fit stored on a window. Changing either moves nothing
 * by itself: ApplyTwips has to be called afterwards.
 */
#include "app/display/twips.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <algorithm>
#include <cmath>

namespace taviron {

namespace {

constexpr double kTwipsPerInch = 1440.0;
double g_zoom = 1.0;

// The properties hold unscaled values, so rounding does not build up over repeated zoom changes.
constexpr const char* kRectProperty = "tavironTwipsRect";
constexpr const char* kPosProperty = "tavironTwipsPos";
constexpr const char* kFixedSizeProperty = "tavironTwipsFixedSize";
constexpr const char* kFontProperty = "tavironBaseFont";
constexpr const char* kFitProperty = "tavironFitScale";

double DpiX(const QWidget* w) {
  if (w) return w->logicalDpiX();
  const QScreen* s = QGuiApplication::primaryScreen();
  // Used when there is neither a widget nor a screen to ask.
  return s ? s->logicalDotsPerInchX() : 96.0;
}

double DpiY(const QWidget* w) {
  if (w) return w->logicalDpiY();
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->logicalDotsPerInchY() : 96.0;
}

void ApplyOne(QWidget* w) {
  // The font goes first because adjustSize below measures the content with it.
  const QVariant font = w->property(kFontProperty);
  if (font.isValid()) {
    QFont f = font.value<QFont>();
    // Only the copy is scaled; the property keeps the base size. A font sized in pixels reports -1
    // and is left alone.
    if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * DrawScale(w));
    w->setFont(f);
  }
  const QVariant fixed = w->property(kFixedSizeProperty);
  if (fixed.isValid()) {
    const QSizeF s = fixed.toSizeF();
    w->setFixedSize(TwipsToPixelsX(w, s.width()), TwipsToPixelsY(w, s.height()));
  }
  const QVariant rect = w->property(kRectProperty);
  if (rect.isValid()) {
    const QRectF r = rect.toRectF();
    w->setGeometry(TwipsToPixelsX(w, r.left()), TwipsToPixelsY(w, r.top()),
                   TwipsToPixelsX(w, r.width()), TwipsToPixelsY(w, r.height()));
  }
  const QVariant pos = w->property(kPosProperty);
  if (pos.isValid()) {
    const QPointF p = pos.toPointF();
    w->adjustSize();
    w->move(TwipsToPixelsX(w, p.x()), TwipsToPixelsY(w, p.y()));
  }
}

}  // namespace

double ViewZoom() { return g_zoom; }

QSize ZoomedSize(int width, int height) {
  return {static_cast<int>(std::lround(width * g_zoom)),
          static_cast<int>(std::lround(height * g_zoom))};
}

void SetViewZoom(double zoom) {
  // std::clamp would let a NaN through, and it would then spread to every size.
  if (!std::isfinite(zoom)) return;
  g_zoom = std::clamp(zoom, kMinimumZoom, kMaximumZoom);
}

double DefaultViewZoom(double applicationPoints, double smallestFormPoints) {
  // Written as negated comparisons so that NaN is caught too.
  if (!(applicationPoints > 0) || !(smallestFormPoints > 0)) return 1.0;
  const double wanted = applicationPoints / smallestFormPoints;
  for (double step : kZoomSteps) {
    // Takes the first step that is large enough but never below 1: 10 / 6 = 1.67 gives 1.75, and 4
    // / 6 gives 1.0. The tolerance lets an exact 1.5 match despite rounding; above 2 the maximum
    // is used.
    if (step >= wanted - 1e-9 && step >= 1.0) return step;
  }
  return kMaximumZoom;
}

double NextZoomStep(double zoom, int direction) {
  if (direction > 0) {
    for (double step : kZoomSteps) {
      // The tolerance keeps a zoom that is a hair off a step from returning that same step. From
      // 1.3, up gives 1.5 and down gives 1.25.
      if (step > zoom + 1e-9) return step;
    }
    return kMaximumZoom;
  }
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it) {
    if (*it < zoom - 1e-9) return *it;
  }
  return kMinimumZoom;
}

double FitScale(const QWidget* window) {
  const QVariant fit = window ? window->property(kFitProperty) : QVariant();
  return fit.isValid() ? fit.toDouble() : 1.0;
}

void SetFitScale(QWidget* window, double fit) {
  // An unusable fit becomes 1, which also keeps PixelsToTwipsX from dividing by zero.
  window->setProperty(kFitProperty, std::isfinite(fit) && fit > 0 ? fit : 1.0);
}

double DrawScale(const QWidget* w) {
  // The nearest fit wins and fits are not multiplied together. The walk goes on past window
  // borders, so a dialog without its own fit takes that of its parent window.
  for (const QWidget* p = w; p; p = p->parentWidget()) {
    const QVariant fit = p->property(kFitProperty);
    if (fit.isValid()) return g_zoom * fit.toDouble();
  }
  return g_zoom;
}

int TwipsToPixelsX(const QWidget* w, double twips) {
  // At 96 DPI and a draw scale of 1.25, 1440 twips give 120 pixels.
  return static_cast<int>(std::lround(twips * DpiX(w) / kTwipsPerInch * DrawScale(w)));
}

int TwipsToPixelsY(const QWidget* w, double twips) {
  return static_cast<int>(std::lround(twips * DpiY(w) / kTwipsPerInch * DrawScale(w)));
}

double PixelsToTwipsX(const QWidget* w, int pixels) {
  return pixels * kTwipsPerInch / DpiX(w) / DrawScale(w);
}

void PlaceTwips(QWidget* w, int left, int top, int width, int height) {
  w->setProperty(kRectProperty, QRectF(left, top, width, height));
  // An invalid QVariant removes the property. Rectangle and position exclude each other; if both
  // stayed, ApplyOne would apply both.
  w->setProperty(kPosProperty, QVariant());
  ApplyOne(w);
}

void MoveTwips(QWidget* w, int left, int top) {
  w->setProperty(kPosProperty, QPointF(left, top));
  w->setProperty(kRectProperty, QVariant());
  ApplyOne(w);
}

void SetFixedSizeTwips(QWidget* w, double width, double height) {
  w->setProperty(kFixedSizeProperty, QSizeF(width, height));
  ApplyOne(w);
}

void SetScaledFont(QWidget* w, const QFont& font) {
  w->setProperty(kFontProperty, QVariant::fromValue(font));
  ApplyOne(w);
}

QFont BaseFont(const QWidget* w) {
  const QVariant font = w->property(kFontProperty);
  return font.isValid() ? font.value<QFont>() : w->font();
}

QLabel* AddTwipsLabel(QWidget* parent, int left, int top, int width, const QString& text,
                      const char* name) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (name) label->setObjectName(name);
  // The label already has its parent here, which DrawScale needs to find the window's fit.
  PlaceTwips(label, left, top, width, 270);
  return label;
}

void ApplyTwips(QWidget* root) {
  // Fonts first, parents before children (a size that follows its content
  // needs the font it will have).
  ApplyOne(root);
  // The search is recursive, so widgets at any depth are included.
  for (QWidget* w : root->findChildren<QWidget*>()) ApplyOne(w);
  root->update();
}

}  // namespace taviron
