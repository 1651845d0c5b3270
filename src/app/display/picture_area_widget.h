#pragma once

// A picture area: renders a DisplayList.  Twips map to pixels at the
// screen's logical DPI (1440 twips per inch) and the area's draw scale (the
// View zoom and the window's fit), fonts alike; an area told to fit scales a
// design size in twips to its own size instead.  A list with a user scale is
// mapped onto the widget's current size, so it scales with the window.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QRectF>
#include <QWidget>
#include <vector>

#include "app/display/twips.h"
#include "core/display/display_list.h"

namespace taviron {

// A display-list colour as Qt's.
QColor ToQColor(const Rgb& c);

class PictureAreaWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PictureAreaWidget(QWidget* parent = nullptr);

  void SetDisplayList(DisplayList list);
  const DisplayList& List() const { return list_; }
  void Clear();
  // Font of text items without a size of their own (default: the widget's).
  void SetBaseFont(const QFont& font);
  // Fixed size in twips (width, height), at the draw scale.
  void SetSizeTwips(double width, double height);
  // Scales a drawing of `width` x `height` twips to whatever size the area
  // has (the same factor both ways, so the drawing keeps its proportions).
  void SetFitTwips(double width, double height);
  // Pixels per twip and the font scale the area draws twips lists with.
  double PixelsPerTwipX() const;
  double PixelsPerTwipY() const;
  double FontScale() const;
  // The texts as they read: a text with the texts that continue it, with
  // what their glyphs cover.
  struct TextRun {
    QString text;
    QRectF ink;
  };
  std::vector<TextRun> TextRuns() const;
  // A fitting area asks for its design size at the draw scale.
  QSize sizeHint() const override;
  // The list as plain text lines (items sorted by y then x), for copying.
  QString PlainText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DisplayList list_;
  QFont base_;
  // The design size of a fitting area (0: no fit).
  double fitWidth_ = 0;
  double fitHeight_ = 0;
};

}  // namespace taviron
