#pragma once

// The frame between a sub-window and a window that can be resized: when the
// sub-window is smaller than what the window's layout needs (a small
// screen, Tile, a zoom), the window keeps its needed size and scrolls
// instead of being squeezed until its parts run over one another.  A
// window that fits its form to its size scales down to half its design
// size first.

#include <QScrollArea>

class QMdiSubWindow;

namespace taviron {

class ViewerWindow;

class WindowScroller : public QScrollArea {
  Q_OBJECT
 public:
  explicit WindowScroller(ViewerWindow* window, QWidget* parent = nullptr);
  ViewerWindow* Viewer() const { return viewer_; }
  // The size the window asks for (not bounded as a scroll area's is).
  QSize sizeHint() const override;
  // Any smaller size scrolls.
  QSize minimumSizeHint() const override;

 private:
  ViewerWindow* viewer_;
};

// The window a sub-window shows, whether it scrolls or not; nullptr for
// none.
ViewerWindow* ViewerOf(const QMdiSubWindow* sub);

}  // namespace taviron
