#include "app/shell/session_relay.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "app/shell/viewer_window.h"
#include "app/shell/window_registry.h"
#include "app/shell/window_scroller.h"
#include "core/shell/session.h"

namespace taviron {

SessionRelay::SessionRelay(Session& session, QMdiArea* area, QObject* parent)
    : QObject(parent), session_(session), area_(area) {
  subscription_ = session_.Subscribe([this](const ChangeRecord& change) { Relay(change); });
}

SessionRelay::~SessionRelay() { session_.Unsubscribe(subscription_); }

std::vector<ViewerWindow*> SessionRelay::OpenWindows(const QMdiArea* area) {
  std::vector<ViewerWindow*> open;
  const QList<QMdiSubWindow*> subs = area->subWindowList();
  for (const WindowRow& row : WindowRegistry()) {
    for (QMdiSubWindow* sub : subs) {
      auto* w = ViewerOf(sub);
      if (w && w->Id() == row.id) open.push_back(w);
    }
  }
  return open;
}

void SessionRelay::Relay(const ChangeRecord& change) {
  emit Changing(change);
  // A window may close itself (or another) when it is told; the rest are
  // still told.
  std::vector<QPointer<ViewerWindow>> open;
  // The list is taken after Changing, so windows opened by its direct slots are told of this
  // change too; windows opened during the loop are not.
  for (ViewerWindow* w : OpenWindows(area_)) open.emplace_back(w);
  for (const QPointer<ViewerWindow>& w : open) {
    if (w) w->SessionChanged(change);
  }
  emit Changed(change);
}

}  // namespace taviron
