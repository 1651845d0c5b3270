/*
 * Shows what one lander packet holds, as a column of kind texts with limit marks beside them. The
 * scroll bar chooses the packet and its valueChanged signal leads to Show_Lander_Packet, which
 * decodes the packet from the data file and refills the labels. Where the code itself moves the
 * scroll bar, it blocks that signal and calls Show_Lander_Packet directly, so a packet is decoded
 * once per change. SessionChanged decides whether a change moves the form to the newest packet,
 * redraws the current one or just widens the range. Whether collection runs is asked of the host,
 * as the form keeps no copy of it.
 */
#include "app/viewers/concise_form.h"

#include <algorithm>
#include <limits>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/display/fonts.h"
#include "app/display/picture_area_widget.h"
#include "app/display/twips.h"
#include "core/limits/limit_marks.h"
#include "core/shell/session.h"

namespace taviron {

namespace {

// Keeps the count within 1 to the largest int. No packets gives 1, so the range 1..1 stays valid;
// 3000000000 packets give 2147483647 instead of wrapping to a negative maximum.
int ScrollMaximum(std::int64_t landerPackets) {
  return static_cast<int>(
      std::clamp<std::int64_t>(landerPackets, 1, std::numeric_limits<int>::max()));
}

}  // namespace

Concise_Form::Concise_Form(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  setWindowTitle("Concise Data");

  auto* outer = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  auto* header = new QHBoxLayout();
  header->addWidget(new QLabel("Lander Packet Number", this));
  packetNumber_ = new QLabel(this);
  packetNumber_->setObjectName("lblLanderPacket");
  packetNumber_->setMinimumWidth(fontMetrics().horizontalAdvance("00000000"));
  header->addWidget(packetNumber_);
  header->addStretch(1);
  left->addLayout(header);

  // The kind texts keep their spaces; a fixed-pitch font shows them.
  const QFont fixed = FixedPitchFont();
  auto* grid = new QGridLayout();
  // r counts from 1, as the object names and KindLabel do, while arrays and grid rows count from
  // 0: r = 1 is lblKind1, kinds_[0] and grid row 0.
  for (int r = 1; r <= kConciseRows; ++r) {
    grid->addWidget(new QLabel(QString::number(r), this), r - 1, 0, Qt::AlignRight);
    auto* kind = new QLabel(this);
    kind->setObjectName(QString("lblKind%1").arg(r));
    kind->setTextFormat(Qt::PlainText);
    SetScaledFont(kind, fixed);
    kind->setFrameShape(QFrame::Panel);
    kind->setFrameShadow(QFrame::Sunken);
    // ScaleChanged computes this same width again, so the two must change together.
    kind->setMinimumWidth(
        QFontMetrics(kind->font()).horizontalAdvance(QString(27, QLatin1Char('M'))));
    kinds_[static_cast<size_t>(r - 1)] = kind;
    grid->addWidget(kind, r - 1, 1);
    auto* limit = new QLabel(this);
    limit->setObjectName(QString("lblLimit%1").arg(r));
    limit->setTextFormat(Qt::PlainText);
    // Without this the label would not paint its Window colour, and the background that
    // Show_Lander_Packet puts in the palette would not appear.
    limit->setAutoFillBackground(true);
    limit->hide();
    limits_[static_cast<size_t>(r - 1)] = limit;
    grid->addWidget(limit, r - 1, 2);
  }
  grid->setColumnStretch(2, 1);
  left->addLayout(grid);
  auto* buttons = new QHBoxLayout();
  pause_ = new QPushButton(this);
  pause_->setObjectName("cmdPause");
  buttons->addStretch(1);
  buttons->addWidget(pause_);
  left->addLayout(buttons);
  left->addStretch(1);
  outer->addLayout(left, 1);

  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName("VScroll1");
  scroll_->setSingleStep(1);
  scroll_->setPageStep(10);
  outer->addWidget(scroll_);

  connect(scroll_, &QScrollBar::valueChanged, this,
          [this](int value) { Show_Lander_Packet(value); });
  connect(pause_, &QPushButton::clicked, this, [this] { Toggle_Real_Time(); });

  // Opening: lander packet 1 is drawn at once.
  {
    // A new scroll bar stands at 0, so setRange(1, ...) alone moves it to 1 and would emit
    // valueChanged. Blocked, packet 1 is drawn just once, by the call at the end.
    const QSignalBlocker block(scroll_);
    scroll_->setRange(1, ScrollMaximum(ctx_.session.Counts().LanderPacketCount));
    scroll_->setValue(1);
  }
  SetButtonCaption();
  // This must come before the first drawing, because Show_Lander_Packet shortens the limit texts
  // to the width set here.
  FitLimitColumn();
  Show_Lander_Packet(1);
}

void Concise_Form::FitLimitColumn() {
  // Room for one sensor's mark where the session has limits.
  const bool any = !ctx_.session.Limits().Empty();
  for (QLabel* limit : limits_) {
    limit->setMinimumWidth(
        any ? QFontMetrics(limit->font()).horizontalAdvance(QString(36, QLatin1Char('x'))) : 0);
    limit->setVisible(any);
  }
}

// The minimum widths are in pixels measured from the font, so they have to be taken again when the
// scale changes.
void Concise_Form::ScaleChanged() {
  FitLimitColumn();
  for (QLabel* kind : kinds_) {
    kind->setMinimumWidth(
        QFontMetrics(kind->font()).horizontalAdvance(QString(27, QLatin1Char('M'))));
  }
}

void Concise_Form::showEvent(QShowEvent* event) {
  // The timer may have been switched by the main window's menu meanwhile.
  SetButtonCaption();
  ViewerWindow::showEvent(event);
}

// The caption names what a click will do, not the present state: "Pause" while the timer runs.
void Concise_Form::SetButtonCaption() {
  pause_->setText(ctx_.host.RealTimeTimerEnabled() ? "Pause" : "Continue");
}

// Leaves the scroll bar alone; callers that start from another source than its signal set it
// themselves.
void Concise_Form::Show_Lander_Packet(std::int64_t L) {
  const Session& s = ctx_.session;
  rows_ = ConciseKinds(s.DataFileName(), s.Format(), s.ByteReverse(), L);
  if (!s.FileReadable()) {
    // Nothing can be read: no kinds, and the first row says why.
    rows_ = {};
    rows_[0] = FileNoticeLinesOf(s).row;
  }
  // Works on rows_, so it has to follow the replacement of the rows by the file notice.
  limitRows_ = ConciseLimitMarks(s, L, rows_);
  for (int r = 0; r < kConciseRows; ++r) {
    kinds_[static_cast<size_t>(r)]->setText(QString::fromStdString(rows_[static_cast<size_t>(r)]));
    const ConciseLimitRow& mark = limitRows_[static_cast<size_t>(r)];
    QLabel* limit = limits_[static_cast<size_t>(r)];
    // Several sensors may be out at once: what the column cannot hold is
    // cut short with an ellipsis and the whole text is the tooltip.
    const QString text = QString::fromStdString(mark.text);
    // Before the first layout width() need not be the column's width yet, so the larger of it and
    // the minimum counts. A laid-out width of 400 with a margin of 0 leaves 398 pixels for the
    // text.
    const int room = std::max(limit->width(), limit->minimumWidth()) - 2 * limit->margin() - 2;
    limit->setText(limit->fontMetrics().elidedText(text, Qt::ElideRight, room));
    limit->setToolTip(text);
    const LimitMark colours = LimitStateMark(mark.worst);
    // Starts from the form's palette for each row, so colours from the packet shown before do not
    // linger on a row without a mark.
    QPalette p = palette();
    if (colours.background) {
      p.setColor(QPalette::Window, ToQColor(*colours.background));
      p.setColor(QPalette::WindowText, ToQColor(colours.text));
    }
    limit->setPalette(p);
  }
  packetNumber_->setText(QString::number(L));
}

// Without packets the scroll bar goes to 1, its lowest position, while the count of 0 is what is
// passed on and shown as the packet number.
void Concise_Form::Update_Concise_Form() {
  const std::int64_t count = ctx_.session.Counts().LanderPacketCount;
  {
    const QSignalBlocker block(scroll_);
    scroll_->setRange(1, ScrollMaximum(count));
    scroll_->setValue(ScrollMaximum(count));
  }
  SetButtonCaption();
  Show_Lander_Packet(count);
}

void Concise_Form::SessionChanged(const ChangeRecord& change) {
  // The column is fitted before any redraw below, so that texts are shortened to the new width.
  if (change.kind == ChangeKind::LimitsChanged) FitLimitColumn();
  if (change.kind == ChangeKind::Polled && FollowsRealTime()) {
    Update_Concise_Form();
  } else if (change.kind == ChangeKind::Polled || change.Outdates(ShownGeneration())) {
    const std::int64_t count = ctx_.session.Counts().LanderPacketCount;
    const QSignalBlocker block(scroll_);
    // May lower the value silently: at packet 40 with 25 left, the bar goes to 25 and the redraw
    // below reads 25. After a poll that is not followed, just the range changes and the packet on
    // show stays.
    scroll_->setRange(1, ScrollMaximum(count));
    if (change.kind != ChangeKind::Polled) Show_Lander_Packet(scroll_->value());
  }
  SetButtonCaption();
  MarkShown();
}

void Concise_Form::Toggle_Real_Time() {
  WindowHost& host = ctx_.host;
  if (host.RealTimeTimerEnabled()) {
    host.SetRealTimeTimerEnabled(false);
    pause_->setText("Continue");
  } else {
    host.SetRealTimeTimerEnabled(true);
    pause_->setText("Pause");
  }
}

}  // namespace taviron
