#pragma once

// Base of every child window: bound to the run's session through its
// context.  A window learns of every change of the session through one
// method, SessionChanged, which the relay calls in the order of the window
// registry.  A window that keeps something derived from the store or the
// file keys it on the generation it was built from and rebuilds it when a
// change outdates that generation.

#include <QKeySequence>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "app/shell/window_host.h"

class QAction;
class QMdiSubWindow;

namespace taviron {

struct ChangeRecord;
class PictureAreaWidget;

class ViewerWindow : public QWidget {
  Q_OBJECT
 public:
  ViewerWindow(WindowId id, EgseContext& context, QWidget* parent = nullptr);
  ~ViewerWindow() override;

  WindowId Id() const { return id_; }
  // The sub-window of the main window's area that shows this window (it
  // may stand in a scroller inside it); nullptr outside the area.
  QMdiSubWindow* Frame() const;
  EgseContext& Context() const { return ctx_; }

  // Called by the summary window after it has set the window's index.
  virtual void Update() {}
  // Every change of the session (load, real time, poll, a restarted log,
  // byte order, calibration, the file gone or changed) reaches the window
  // here.
  virtual void SessionChanged(const ChangeRecord& change);

  // Whether a real-time poll moves the window to the newest data: its row
  // in the window registry says, unless the window is on Hold.
  bool FollowsRealTime() const;

  // Hold keeps the entry on show while collecting (the title ends with
  // " - Hold"); Follow (Hold off) jumps to the newest at once.  Only
  // windows that made their Hold action have one.
  bool Held() const { return held_; }
  void SetHeld(bool held);
  QAction* HoldAction() const { return holdAction_; }

  // A window laid out in twips that scales its whole form to its size: its
  // design size at the View zoom is fit 1.
  bool FitsToSize() const { return designWidth_ > 0; }
  QSize DesignSize() const;
  // A window that fits its form asks for its design size.
  QSize sizeHint() const override;
  // The View zoom changed: the form is laid out again at it (a window that
  // fits to its size goes back to its design size).
  void ZoomChanged();

  // The generation of the session the window's picture was built from.
  std::uint64_t ShownGeneration() const { return shownGeneration_; }

 protected:
  // Makes the window one that fits its form to its size, designed at
  // `width` x `height` twips (it opens at that size at the View zoom).
  void FitFormToSize(double widthTwips, double heightTwips);
  // Called after the form was laid out again at a new scale, for what a
  // window places by computation rather than in twips.
  virtual void ScaleChanged() {}
  void resizeEvent(QResizeEvent* event) override;
  // An action of this window with a shortcut that works while the window
  // or one of its children has the focus (and in its right-click menu).
  QAction* AddWindowAction(const QString& text, const QKeySequence& keys, const char* name);
  // A dialog-like window: Escape, while the window or one of its children
  // has the focus, does what its Cancel does.
  void CancelOnEscape(std::function<void()> cancel);
  // Makes the checkable "Hold" action (Ctrl+H, in the right-click menu) of
  // a window that follows real time; `follow` jumps to the newest entry
  // when Hold is switched off.
  void AddHoldAction(std::function<void()> follow);
  // Marks the picture as built from the session's current generation.
  void MarkShown();
  // While the loaded file is not the one the store was built from (gone,
  // shorter, replaced or written), what the window would read from it is a
  // notice instead of zeros or other bytes: true when `area` now shows it.
  bool ShowFileNotice(PictureAreaWidget* area) const;

  EgseContext& ctx_;

 private:
  WindowId id_;
  std::uint64_t shownGeneration_ = 0;
  bool held_ = false;
  QAction* holdAction_ = nullptr;
  QString title_;  // the title without " - Hold"
  std::function<void()> follow_;
  double designWidth_ = 0;
  double designHeight_ = 0;
};

}  // namespace taviron
