#pragma once

// A picture area: renders a DisplayList.  Twips map to pixels at the
// screen's logical DPI (1440 twips per inch); a list with a user scale is
// mapped onto the widget's current size, so it scales with the window.

#include <QFont>
#include <QLabel>
#include <QWidget>

#include "core/display/display_list.h"

namespace taviron {

// Twips to pixels at a widget's logical DPI.
int TwipsToPixelsX(const QWidget* w, double twips);
int TwipsToPixelsY(const QWidget* w, double twips);
double PixelsToTwipsX(const QWidget* w, int pixels);
// Places `w` at (left, top) with the given size, all in twips at the
// logical DPI of `ref`.
void PlaceTwips(QWidget* w, const QWidget* ref, int left, int top, int width, int height);
// A plain-text label of `parent` placed in twips (height 270 twips, one line).
QLabel* AddTwipsLabel(QWidget* parent, int left, int top, int width, const QString& text,
                      const char* name = nullptr);

class PictureAreaWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PictureAreaWidget(QWidget* parent = nullptr);

  void SetDisplayList(DisplayList list);
  const DisplayList& List() const { return list_; }
  void Clear();
  // Font of text items without a size of their own (default: the widget's).
  void SetBaseFont(const QFont& font);
  // Fixed size in twips (width, height).
  void SetSizeTwips(double width, double height);
  // The list as plain text lines (items sorted by y then x), for copying.
  QString PlainText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DisplayList list_;
  QFont base_;
};

}  // namespace taviron
