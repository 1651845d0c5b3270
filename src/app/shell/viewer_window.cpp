#include "app/shell/viewer_window.h"

#include <QShortcut>

#include <QAction>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "app/display/picture_area_widget.h"
#include "app/display/twips.h"
#include "app/shell/window_registry.h"
#include "core/shell/session.h"

namespace taviron {

ViewerWindow::ViewerWindow(WindowId id, EgseContext& context, QWidget* parent)
    : QWidget(parent), ctx_(context), id_(id) {
  setAttribute(Qt::WA_DeleteOnClose, false);
  // A string_view need not end in a zero byte, so the length is passed along.
  setObjectName(QString::fromUtf8(id.data(), static_cast<int>(id.size())));
  // Every window's text is drawn at the View zoom.
  SetScaledFont(this, font());
  MarkShown();
}

// A twip is 1/1440 inch: 7200 twips at 96 dpi give 480 pixels at zoom 1 and 720 at zoom 1.5.
QSize ViewerWindow::DesignSize() const {
  // At the View zoom alone: the fit is what the window's size adds to it.
  return {static_cast<int>(std::lround(designWidth_ * logicalDpiX() / 1440.0 * ViewZoom())),
          static_cast<int>(std::lround(designHeight_ * logicalDpiY() / 1440.0 * ViewZoom()))};
}

QSize ViewerWindow::sizeHint() const { return FitsToSize() ? DesignSize() : QWidget::sizeHint(); }

// The design size must be stored first, since DesignSize and FitsToSize read it. The minimum of
// half the design size keeps the fit from falling much below 0.5.
void ViewerWindow::FitFormToSize(double widthTwips, double heightTwips) {
  designWidth_ = widthTwips;
  designHeight_ = heightTwips;
  SetFitScale(this, 1.0);
  const QSize design = DesignSize();
  setMinimumSize(design / 2);
  resize(design);
}

void ViewerWindow::ZoomChanged() {
  if (FitsToSize()) {
    SetFitScale(this, 1.0);
    setMinimumSize(DesignSize() / 2);
    resize(DesignSize());
  }
  // Needed even after the resize above: the fit is already 1 by then, so resizeEvent finds no
  // difference and returns before it lays out anything.
  ApplyTwips(this);
  ScaleChanged();
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!FitsToSize()) return;
  const QSize design = DesignSize();
  if (design.width() < 1 || design.height() < 1) return;
  // The smaller ratio keeps the whole form in view: a 400 x 300 design in an 800 x 450 window
  // gives min(2.0, 1.5) = 1.5.
  const double fit = std::min(static_cast<double>(width()) / design.width(),
                              static_cast<double>(height()) / design.height());
  // Skips a new layout for a change too small to see. The comparison is with the last fit applied,
  // so small steps of a slow drag add up until they pass 0.005.
  if (std::fabs(fit - FitScale(this)) < 0.005) return;
  SetFitScale(this, fit);
  ApplyTwips(this);
  ScaleChanged();
}

ViewerWindow::~ViewerWindow() = default;

QMdiSubWindow* ViewerWindow::Frame() const {
  for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) return sub;
  }
  return nullptr;
}

void ViewerWindow::SessionChanged(const ChangeRecord& change) {
  (void)change;
  // An override that rebuilds its picture has to call MarkShown or this base method, or
  // ShownGeneration stays at the old number.
  MarkShown();
}

// An id without a registry row does not follow.
bool ViewerWindow::FollowsRealTime() const {
  const WindowRow* row = FindWindowRow(id_);
  return row && row->followsRealTime && !held_;
}

// Gives false when the file is readable or none is loaded, so the caller goes on to draw its data.
// With a null area nothing is drawn, but the result is still true.
bool ViewerWindow::ShowFileNotice(PictureAreaWidget* area) const {
  const Session& s = ctx_.session;
  if (s.FileReadable() || s.DataFileName().empty()) return false;
  const FileNoticeLines lines = FileNoticeLinesOf(s);
  DisplayList notice;
  notice.Text(120, 120, lines.first, kRed);
  notice.Text(120, 360, s.DataFileName(), kRed);
  notice.Text(120, 600, lines.last, kRed);
  if (area) area->SetDisplayList(std::move(notice));
  return true;
}

void ViewerWindow::MarkShown() { shownGeneration_ = ctx_.session.Generation(); }

void ViewerWindow::AddHoldAction(std::function<void()> follow) {
  follow_ = std::move(follow);
  holdAction_ = AddWindowAction("&Hold (keep this entry while collecting)",
                                QKeySequence(Qt::CTRL | Qt::Key_H), "actHold");
  holdAction_->setCheckable(true);
  connect(holdAction_, &QAction::toggled, this, [this](bool on) { SetHeld(on); });
}

// Does nothing in a window without a Hold action. It is reached both from code and from the
// action's toggled signal.
void ViewerWindow::SetHeld(bool held) {
  if (!holdAction_) return;
  if (held == held_) return;
  // Saved only on the way into Hold, while the title has no suffix yet.
  if (!held_) title_ = windowTitle();
  held_ = held;
  // setChecked emits toggled, which calls SetHeld again; held_ is already set, so that inner call
  // returns at the equality test.
  holdAction_->setChecked(held);
  setWindowTitle(held ? title_ + " - Hold" : title_);
  // Runs last, when held_ is off and FollowsRealTime can already answer true.
  if (!held && follow_) follow_();
}

void ViewerWindow::CancelOnEscape(std::function<void()> cancel) {
  auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  shortcut->setObjectName("scEscape");
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(shortcut, &QShortcut::activated, this, std::move(cancel));
}

QAction* ViewerWindow::AddWindowAction(const QString& text, const QKeySequence& keys,
                                       const char* name) {
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  action->setShortcut(keys);
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // A shortcut works only once its action belongs to a widget.
  addAction(action);
  return action;
}

}  // namespace taviron
