/*
 * Turns mouse events over the plot into signals and leaves their meaning to the receiver. A left
 * press starts a drag, moves then emit Dragged with the distance since the previous event, and the
 * release emits Clicked if there was no movement. Moves outside a drag emit Hovered.
 */
#include "app/viewers/trend_plot_widget.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

namespace taviron {

TrendPlotWidget::TrendPlotWidget(QWidget* parent) : PictureAreaWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setCursor(Qt::OpenHandCursor);
  setMouseTracking(true);  // for the read-out under the pointer
}

void TrendPlotWidget::wheelEvent(QWheelEvent* event) {
  const QPoint angle = event->angleDelta();
  // Qt reports 120 for a usual notch, so a finer wheel sending 30 yields 0.25 steps. The sideways
  // angle counts only when there is no vertical one.
  const int notches = angle.y() != 0 ? angle.y() : angle.x();
  if (notches == 0) {
    event->ignore();
    return;
  }
  emit WheelTurned(event->position(), notches / 120.0,
                   (event->modifiers() & Qt::ControlModifier) != 0);
  event->accept();
}

void TrendPlotWidget::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() != Qt::LeftButton) {
    PictureAreaWidget::mousePressEvent(event);
    return;
  }
  dragging_ = true;
  moved_ = false;
  last_ = event->position();
  setCursor(Qt::ClosedHandCursor);
  event->accept();
}

void TrendPlotWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    emit Hovered(event->position());
    PictureAreaWidget::mouseMoveEvent(event);
    return;
  }
  const QPointF delta = event->position() - last_;
  last_ = event->position();
  if (!delta.isNull()) {
    // Stays set until the next press, so a drag that returns to its starting point does not end as
    // a click.
    moved_ = true;
    emit Dragged(delta);
  }
  event->accept();
}

void TrendPlotWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && dragging_) {
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
    if (!moved_) emit Clicked(event->position());
    event->accept();
    return;
  }
  PictureAreaWidget::mouseReleaseEvent(event);
}

void TrendPlotWidget::resizeEvent(QResizeEvent* event) {
  PictureAreaWidget::resizeEvent(event);
  emit Resized();
}

}  // namespace taviron
