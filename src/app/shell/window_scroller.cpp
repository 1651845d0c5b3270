#include "app/shell/window_scroller.h"

#include <QMdiSubWindow>

#include "app/shell/viewer_window.h"

namespace taviron {

WindowScroller::WindowScroller(ViewerWindow* window, QWidget* parent)
    : QScrollArea(parent), viewer_(window) {
  setObjectName("WindowScroller");
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidget(window);
  setWindowTitle(window->windowTitle());
}

QSize WindowScroller::sizeHint() const {
  const QSize wanted = viewer_->sizeHint().expandedTo(viewer_->minimumSizeHint());
  return wanted + QSize(2 * frameWidth(), 2 * frameWidth());
}

QSize WindowScroller::minimumSizeHint() const {
  const int line = fontMetrics().height();
  return {std::min(sizeHint().width(), 8 * line), std::min(sizeHint().height(), 4 * line)};
}

ViewerWindow* ViewerOf(const QMdiSubWindow* sub) {
  if (!sub) return nullptr;
  if (auto* scroller = qobject_cast<const WindowScroller*>(sub->widget())) {
    return scroller->Viewer();
  }
  return qobject_cast<ViewerWindow*>(sub->widget());
}

}  // namespace taviron
