#pragma once

// The thin Qt side of the session's change records: it listens to the
// session and passes each change to every window open in the main window's
// area, through ViewerWindow::SessionChanged, in the order of the window
// registry (for a poll that is Update_Realtime_Windows: raw data, summary,
// concise data, housekeeping, then the others).  The main window hears of
// the change just before the windows (to reopen the windows a load reopens)
// and just after them (status bar).

#include <QObject>
#include <vector>

class QMdiArea;

namespace taviron {

class Session;
class ViewerWindow;
struct ChangeRecord;

class SessionRelay : public QObject {
  Q_OBJECT
 public:
  SessionRelay(Session& session, QMdiArea* area, QObject* parent = nullptr);
  ~SessionRelay() override;

  // The windows open in `area`, in the order of the window registry.
  static std::vector<ViewerWindow*> OpenWindows(const QMdiArea* area);

 signals:
  void Changing(const taviron::ChangeRecord& change);
  void Changed(const taviron::ChangeRecord& change);

 private:
  void Relay(const ChangeRecord& change);

  Session& session_;
  QMdiArea* area_;
  int subscription_ = 0;
};

}  // namespace taviron
