#include "app/shell/viewer_window.h"

#include <QAction>

#include "app/shell/window_registry.h"
#include "core/shell/session.h"

namespace taviron {

ViewerWindow::ViewerWindow(WindowId id, EgseContext& context, QWidget* parent)
    : QWidget(parent), ctx_(context), id_(id) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setObjectName(QString::fromUtf8(id.data(), static_cast<int>(id.size())));
  MarkShown();
}

ViewerWindow::~ViewerWindow() = default;

void ViewerWindow::SessionChanged(const ChangeRecord& change) {
  (void)change;
  MarkShown();
}

bool ViewerWindow::FollowsRealTime() const {
  const WindowRow* row = FindWindowRow(id_);
  return row && row->followsRealTime;
}

void ViewerWindow::MarkShown() { shownGeneration_ = ctx_.session.Generation(); }

QAction* ViewerWindow::AddWindowAction(const QString& text, const QKeySequence& keys,
                                       const char* name) {
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  action->setShortcut(keys);
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(action);
  return action;
}

}  // namespace taviron
