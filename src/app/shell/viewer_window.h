#pragma once

// Base of every child window: bound to the run's state, sets and clears its
// open flag (it is open while it exists), and offers the hooks that the
// summary window and real-time collection call.

#include <QKeySequence>
#include <QWidget>

class QAction;

#include "app/shell/window_host.h"

namespace taviron {

class ViewerWindow : public QWidget {
  Q_OBJECT
 public:
  ViewerWindow(WindowId id, EgseContext& context, QWidget* parent = nullptr);
  ~ViewerWindow() override;

  WindowId Id() const { return id_; }
  EgseContext& Context() const { return ctx_; }

  // Called by the summary window after it has set the window's index.
  virtual void Update() {}
  // Called by real-time collection after a poll found new lander packets.
  virtual void UpdateRealtime() {}

 signals:
  void Closing(taviron::WindowId id);

 protected:
  void closeEvent(QCloseEvent* event) override;
  // An action of this window with a shortcut that works while the window
  // or one of its children has the focus (and in its right-click menu).
  QAction* AddWindowAction(const QString& text, const QKeySequence& keys, const char* name);

  EgseContext& ctx_;

 private:
  WindowId id_;
};

}  // namespace taviron
