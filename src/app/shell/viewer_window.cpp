#include "app/shell/viewer_window.h"

#include <QAction>

#include "app/display/picture_area_widget.h"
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

bool ViewerWindow::ShowFileGoneNotice(PictureAreaWidget* area) const {
  if (ctx_.session.FileState() != LoadedFileState::Gone || ctx_.session.DataFileName().empty()) {
    return false;
  }
  DisplayList notice;
  notice.Text(120, 120, "The loaded file is not there any more:", kRed);
  notice.Text(120, 360, ctx_.session.DataFileName(), kRed);
  notice.Text(120, 600, "nothing more can be read from it.", kRed);
  if (area) area->SetDisplayList(std::move(notice));
  return true;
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
