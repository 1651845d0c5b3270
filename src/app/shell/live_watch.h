#pragma once

// The main window's watch over live data: the link's age and STALE in the
// status bar and the notice line, and the limit alarms in a banner above
// the windows and as a count in the status bar until acknowledged.  The
// states are the core's (the link watch and the alarm list); this only
// shows them.  A one-second timer moves the link's age on.

#include <QFrame>
#include <QObject>
#include <QTimer>
#include <cstdint>

#include "core/limits/alarm_list.h"
#include "core/shell/link_watch.h"

class QLabel;
class QPushButton;
class QStatusBar;

namespace taviron {

class NoticeBar;
class Session;
struct ChangeRecord;

// The red banner of the newest unacknowledged alarm.
class AlarmBanner : public QFrame {
  Q_OBJECT
 public:
  explicit AlarmBanner(QWidget* parent = nullptr);
  // Shows the newest alarm of `alarms`; hides when none is unacknowledged.
  void Show(const AlarmList& alarms, LanderTimeFormat format = LanderTimeFormat::Seconds);
  QString Text() const;
  QPushButton* AcknowledgeButton() const { return acknowledge_; }
  QPushButton* AcknowledgeAllButton() const { return acknowledgeAll_; }
  QPushButton* ShowLimitsButton() const { return showLimits_; }
  // The alarm on show (0 when none).
  std::uint64_t ShownAlarm() const { return shown_; }

 private:
  QLabel* text_ = nullptr;
  QPushButton* acknowledge_ = nullptr;
  QPushButton* acknowledgeAll_ = nullptr;
  QPushButton* showLimits_ = nullptr;
  std::uint64_t shown_ = 0;
};

class LiveWatch : public QObject {
  Q_OBJECT
 public:
  // The labels go to the right of `statusBar`; the stale notice to
  // `notice`.
  LiveWatch(const Session& session, NoticeBar* notice, AlarmBanner* banner, QStatusBar* statusBar,
            QObject* parent = nullptr);

  // Every change of the session, before the windows hear of it.
  void Observe(const ChangeRecord& change);
  // One tick of the timer: the age moves on, and the link may go stale.
  void Tick();

  // The time without growth after which the link is stale (kept in the
  // settings as staleAfterSeconds).
  void SetStaleAfter(std::chrono::milliseconds staleAfter);
  std::chrono::milliseconds StaleAfter() const { return link_.StaleAfter(); }
  // Tests move time with their own clocks (the setting is kept).
  void SetClocks(LinkClock clock, LinkWallClock wallClock);

  const LinkWatch& Link() const { return link_; }
  const AlarmList& Alarms() const { return alarms_; }
  bool Acknowledge(std::uint64_t id);
  int AcknowledgeAll();

  QLabel* LinkLabel() const { return linkLabel_; }
  QLabel* AlarmLabel() const { return alarmLabel_; }
  QTimer& Timer() { return tick_; }

 signals:
  // The alarms raised, acknowledged or changed state.
  void AlarmsChanged();

 private:
  void ShowLink();
  void ShowAlarms();
  void HideStaleNotice();

  const Session& session_;
  NoticeBar* notice_;
  AlarmBanner* banner_;
  LinkWatch link_;
  AlarmList alarms_;
  QTimer tick_;
  QLabel* linkLabel_ = nullptr;
  QLabel* alarmLabel_ = nullptr;
  // The text of the stale notice on show ("" when it is not ours).
  QString staleNotice_;
};

}  // namespace taviron
