#pragma once

// The picture area of the sensor trend window: renders the plot's display
// list and reports the mouse (wheel, drag) and its own resizing to the
// window, which owns the view.  Keys it does not use go on to the window.

#include <QPointF>

#include "app/display/picture_area_widget.h"

namespace taviron {

class TrendPlotWidget : public PictureAreaWidget {
  Q_OBJECT
 public:
  explicit TrendPlotWidget(QWidget* parent = nullptr);

  QSize sizeHint() const override { return {720, 420}; }
  QSize minimumSizeHint() const override { return {320, 200}; }

 signals:
  // Wheel turned by `steps` notches (positive away from the user) at `pos`;
  // `values` when Ctrl was held (zoom the value axis).
  void WheelTurned(QPointF pos, double steps, bool values);
  // Dragged with the left button by `delta` pixels since the last report.
  void Dragged(QPointF delta);
  // The pointer moved over the area without a button held.
  void Hovered(QPointF pos);
  // A press and release of the left button without a drag between.
  void Clicked(QPointF pos);
  void Resized();

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool dragging_ = false;
  QPointF last_;
  bool moved_ = false;  // the press became a drag
};

}  // namespace taviron
