#include "app/shell/viewer_window.h"

#include <QAction>
#include <QCloseEvent>

namespace taviron {

ViewerWindow::ViewerWindow(WindowId id, EgseContext& context, QWidget* parent)
    : QWidget(parent), ctx_(context), id_(id) {
  setAttribute(Qt::WA_DeleteOnClose, false);
}

ViewerWindow::~ViewerWindow() = default;

QAction* ViewerWindow::AddWindowAction(const QString& text, const QKeySequence& keys,
                                       const char* name) {
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  action->setShortcut(keys);
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(action);
  return action;
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
  emit Closing(id_);
  QWidget::closeEvent(event);
}

}  // namespace taviron
