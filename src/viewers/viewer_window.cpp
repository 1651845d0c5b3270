#include "viewers/viewer_window.h"

#include <QCloseEvent>

namespace taviron {

ViewerWindow::ViewerWindow(WindowId id, EgseContext& context, QWidget* parent)
    : QWidget(parent), ctx_(context), id_(id) {
  setAttribute(Qt::WA_DeleteOnClose, false);
}

ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::closeEvent(QCloseEvent* event) {
  emit Closing(id_);
  QWidget::closeEvent(event);
}

}  // namespace taviron
