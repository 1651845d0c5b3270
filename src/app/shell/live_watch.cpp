#include "app/shell/live_watch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>

#include "app/shell/notice_bar.h"
#include "core/shell/session.h"

namespace taviron {

namespace {

// Kept in seconds, fractions included, while the link watch works in milliseconds.
constexpr const char* kStaleSetting = "staleAfterSeconds";

// Marks that stay readable at every zoom: white on deep red, bold.
constexpr const char* kAlertStyle =
    "QLabel { background: #b00000; color: white; font-weight: bold; padding: 0 6px; }";
constexpr const char* kQuietStyle = "QLabel { padding: 0 6px; }";

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

AlarmBanner::AlarmBanner(QWidget* parent) : QFrame(parent) {
  setObjectName("AlarmBanner");
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(255, 215, 215));
  p.setColor(QPalette::WindowText, QColor(130, 0, 0));
  setPalette(p);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 4, 4, 4);
  text_ = new QLabel(this);
  text_->setObjectName("lblAlarm");
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont bold = text_->font();
  bold.setBold(true);
  text_->setFont(bold);
  layout->addWidget(text_, 1);
  acknowledge_ = new QPushButton("Acknowledge", this);
  acknowledge_->setObjectName("cmdAlarmAcknowledge");
  layout->addWidget(acknowledge_);
  acknowledgeAll_ = new QPushButton("Acknowledge all", this);
  acknowledgeAll_->setObjectName("cmdAlarmAcknowledgeAll");
  layout->addWidget(acknowledgeAll_);
  showLimits_ = new QPushButton("Limits...", this);
  showLimits_->setObjectName("cmdAlarmShowLimits");
  layout->addWidget(showLimits_);
  hide();
}

void AlarmBanner::Show(const AlarmList& alarms, LanderTimeFormat format) {
  const Alarm* newest = alarms.Newest();
  if (!newest) {
    shown_ = 0;
    hide();
    return;
  }
  shown_ = newest->id;
  QString text = Q(AlarmText(*newest, format));
  if (!IsRed(newest->now)) {
    text += QString("  (now %1)").arg(Q(std::string(LimitStateName(newest->now))));
  }
  const int others = alarms.UnacknowledgedCount() - 1;
  if (others > 0) {
    text +=
        QString("   -   %1 more unacknowledged alarm%2").arg(others).arg(others == 1 ? "" : "s");
  }
  text_->setText(text);
  acknowledgeAll_->setVisible(others > 0);
  show();
}

// isHidden() reflects an explicit hide, so the text can be read even while the parent window is
// not on screen.
QString AlarmBanner::Text() const { return isHidden() ? QString() : text_->text(); }

LiveWatch::LiveWatch(const Session& session, NoticeBar* notice, AlarmBanner* banner,
                     QStatusBar* statusBar, QObject* parent)
    : QObject(parent), session_(session), notice_(notice), banner_(banner) {
  linkLabel_ = new QLabel(statusBar);
  linkLabel_->setObjectName("lblLink");
  alarmLabel_ = new QLabel(statusBar);
  alarmLabel_->setObjectName("lblAlarms");
  alarmLabel_->setStyleSheet(kAlertStyle);
  // First in the bar: what must not be missed is never cut off.
  statusBar->insertWidget(0, alarmLabel_);
  statusBar->insertWidget(1, linkLabel_);
  const QVariant kept = QSettings().value(kStaleSetting);
  // A missing, non-numeric, zero or negative setting leaves the link watch's own default; 2.5
  // becomes 2500 ms.
  if (kept.isValid() && kept.toDouble() > 0) {
    link_.SetStaleAfter(
        std::chrono::milliseconds(static_cast<std::int64_t>(kept.toDouble() * 1000)));
  }
  tick_.setInterval(1000);
  connect(&tick_, &QTimer::timeout, this, &LiveWatch::Tick);
  // The id is read at the click, so it is that of the alarm shown at that moment.
  connect(banner_->AcknowledgeButton(), &QPushButton::clicked, this,
          [this] { Acknowledge(banner_->ShownAlarm()); });
  connect(banner_->AcknowledgeAllButton(), &QPushButton::clicked, this,
          [this] { AcknowledgeAll(); });
  ShowLink();
  ShowAlarms();
}

void LiveWatch::Observe(const ChangeRecord& change) {
  const LinkTransition t = link_.Observe(change);
  if (t == LinkTransition::Resumed || !link_.Collecting()) HideStaleNotice();
  if (link_.Collecting()) {
    // Starting an active QTimer again restarts its interval, so changes arriving faster than once
    // a second would keep it from ever firing.
    if (!tick_.isActive()) tick_.start();
  } else {
    tick_.stop();
  }
  alarms_.Apply(session_.Monitor(), change);
  ShowLink();
  ShowAlarms();
  emit AlarmsChanged();
}

void LiveWatch::Tick() {
  link_.Check();
  ShowLink();
}

void LiveWatch::SetStaleAfter(std::chrono::milliseconds staleAfter) {
  link_.SetStaleAfter(staleAfter);
  // Stores what the link watch now holds, not the argument: 1500 ms is written as 1.5.
  QSettings().setValue(kStaleSetting, static_cast<double>(link_.StaleAfter().count()) / 1000.0);
  Tick();
}

void LiveWatch::SetClocks(LinkClock clock, LinkWallClock wallClock) {
  // The new watch replaces all link state, so the stale time is carried across by hand and the old
  // watch's notice is taken down.
  const std::chrono::milliseconds staleAfter = link_.StaleAfter();
  link_ = LinkWatch(std::move(clock), std::move(wallClock));
  link_.SetStaleAfter(staleAfter);
  HideStaleNotice();
  ShowLink();
}

bool LiveWatch::Acknowledge(std::uint64_t id) {
  if (!alarms_.Acknowledge(id)) return false;
  ShowAlarms();
  emit AlarmsChanged();
  return true;
}

int LiveWatch::AcknowledgeAll() {
  const int n = alarms_.AcknowledgeAll();
  ShowAlarms();
  // Listeners hear of it only when something was acknowledged.
  if (n > 0) emit AlarmsChanged();
  return n;
}

void LiveWatch::ShowLink() {
  const LinkStatus status = link_.Status();
  const QString text = Q(LinkStatusText(status));
  linkLabel_->setText(text);
  linkLabel_->setVisible(!text.isEmpty());
  linkLabel_->setStyleSheet(link_.Stale() ? kAlertStyle : kQuietStyle);
  if (link_.Stale()) {
    // The notice says since when, and how long, as long as it is ours.
    const QString notice = Q(LinkNoticeText(status));
    // The notice bar is shared. The first stale notice replaces whatever is there; later updates
    // go out only while the bar still holds our last text, so another notice put up since then
    // stays.
    if (staleNotice_.isEmpty() || notice_->Text() == staleNotice_) {
      if (notice_->Text() != notice) notice_->ShowNotice(notice);
      staleNotice_ = notice;
    }
  }
}

void LiveWatch::HideStaleNotice() {
  // Another sender's notice is left alone, but our text is forgotten either way, so that the next
  // stale spell can show its notice.
  if (!staleNotice_.isEmpty() && notice_->Text() == staleNotice_) notice_->HideNotice();
  staleNotice_.clear();
}

void LiveWatch::ShowAlarms() {
  const int n = alarms_.UnacknowledgedCount();
  alarmLabel_->setText(QString("ALARMS: %1").arg(n));
  alarmLabel_->setToolTip(QString("%1 unacknowledged limit alarms").arg(n));
  alarmLabel_->setVisible(n > 0);
  banner_->Show(alarms_, session_.TimeFormat());
}

}  // namespace taviron
