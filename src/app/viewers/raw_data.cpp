/*
 * Draws the stored words of one lander packet as a grid and lets the user copy them.
 * Display_Lander_Packet is where the drawing paths meet: the scroll bar's signal leads there, as
 * do the opening, polls that are followed and changes that outdate the picture. Code that moves
 * the scroll bar itself blocks the signal and then draws explicitly, so the file is read once.
 * shown_ holds the packet number last asked for, and a redraw after a session change starts from
 * it.
 */
#include "app/viewers/raw_data.h"

#include <algorithm>
#include <limits>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/display/picture_area_widget.h"
#include "core/shell/session.h"
#include "core/viewers/raw_data_display.h"

namespace taviron {

namespace {

// The drawing area: eight columns of 700 twips with the gap, 18 rows of 250.
constexpr double kPictureWidth = 6100;
// The 18 rows take 4500 of these twips, which leaves 150 over.
constexpr double kPictureHeight = 4650;

// Without packets the maximum is 1, so the bar keeps the valid range 1..1; counts beyond int stop
// at its largest value.
int ScrollMaximum(std::int64_t landerPackets) {
  return static_cast<int>(
      std::clamp<std::int64_t>(landerPackets, 1, std::numeric_limits<int>::max()));
}

}  // namespace

RawData::RawData(EgseContext& context, QWidget* parent) : ViewerWindow(kId, context, parent) {
  setWindowTitle("Egse Raw Data");

  auto* layout = new QVBoxLayout(this);
  countLabel_ = new QLabel(this);
  countLabel_->setObjectName("lblPacketCount");
  packetLabel_ = new QLabel(this);
  packetLabel_->setObjectName("lblPacketNumber");
  auto* labels = new QHBoxLayout();
  labels->addWidget(countLabel_);
  labels->addStretch(1);
  labels->addWidget(packetLabel_);
  labels->addStretch(1);
  layout->addLayout(labels);

  auto* body = new QHBoxLayout();
  picture_ = new PictureAreaWidget(this);
  picture_->setObjectName("picRawData");
  QFont font("Times New Roman");
  // Where the named font is not installed, Qt then looks for another serif face.
  font.setStyleHint(QFont::Serif);
  font.setPointSize(9);
  picture_->SetBaseFont(font);
  // The grid scales to the window, keeping its proportions.
  picture_->SetFitTwips(kPictureWidth, kPictureHeight);
  picture_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Lets the user shrink the grid to half its preferred size. ScaleChanged applies the same rule
  // to the new size hint.
  picture_->setMinimumSize(picture_->sizeHint() / 2);
  body->addWidget(picture_, 1);
  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName("VScroll1");
  scroll_->setSingleStep(1);
  scroll_->setPageStep(10);
  body->addWidget(scroll_);
  layout->addLayout(body, 1);

  connect(scroll_, &QScrollBar::valueChanged, this,
          [this](int value) { Display_Lander_Packet(value); });

  // A click anywhere in the window gives it the focus, so that Ctrl+C
  // reaches it; a right-click offers the copy.
  setFocusPolicy(Qt::ClickFocus);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  copyAction_ = AddWindowAction("&Copy", QKeySequence::Copy, "actCopy");
  connect(copyAction_, &QAction::triggered, this, [this] { Copy(); });

  // Opening.
  if (!ctx_.session.DataFileName().empty()) {
    setWindowTitle(QString::fromStdString(ctx_.session.DataFileName()));
  }
  SetCountAndRange();
  {
    const QSignalBlocker block(scroll_);
    scroll_->setValue(1);
  }
  Display_Lander_Packet(1);
}

void RawData::ScaleChanged() {
  picture_->setMinimumSize(picture_->sizeHint() / 2);
  adjustSize();
}

// Sets the label and the range but draws nothing. If the count falls, the bar's value is lowered
// without a signal, so a caller that needs a new picture must ask for it.
void RawData::SetCountAndRange() {
  const std::int64_t count = ctx_.session.Counts().LanderPacketCount;
  countLabel_->setText(QString("Number of Lander packets = %1").arg(count));
  const QSignalBlocker block(scroll_);
  scroll_->setRange(1, ScrollMaximum(count));
}

// The number and its label are set before the file notice can end the method. They therefore name
// the requested packet even while the notice takes the place of the grid, and a later re-read
// knows which packet to fetch.
void RawData::Display_Lander_Packet(std::int64_t n) {
  shown_ = n;
  packetLabel_->setText(QString("Lander packet number %1").arg(n));
  if (ShowFileNotice(picture_)) return;
  const Session& s = ctx_.session;
  picture_->SetDisplayList(RawLanderPacketDisplay(s.DataFileName(), s.Format(), s.ByteReverse(),
                                                  s.Store().OskRecordOffsets, n));
}

void RawData::UpdateRawData() {
  SetCountAndRange();
  {
    const QSignalBlocker block(scroll_);
    scroll_->setValue(scroll_->maximum());
  }
  // Uses the count and not the bar's value: with no packets the bar stands at 1 but 0 is passed.
  Display_Lander_Packet(ctx_.session.Counts().LanderPacketCount);
}

void RawData::SessionChanged(const ChangeRecord& change) {
  if (change.kind == ChangeKind::Polled) {
    if (FollowsRealTime()) {
      UpdateRawData();
    } else {
      SetCountAndRange();
    }
  } else if (change.Outdates(ShownGeneration())) {
    // The same lander packet, read again.
    SetCountAndRange();
    // Keeps the packet inside the new range: packet 80 of a file that now has 50 becomes 50, and a
    // shown_ of 0 becomes 1.
    const std::int64_t n = std::clamp<std::int64_t>(shown_, 1, scroll_->maximum());
    {
      const QSignalBlocker block(scroll_);
      scroll_->setValue(static_cast<int>(n));
    }
    Display_Lander_Packet(n);
  }
  MarkShown();
}

QString RawData::CopyText() const {
  // The display list holds the words as the core laid them out, eight to a
  // row: its rows are the grid's rows.
  return picture_->PlainText();
}

void RawData::Copy() {
  const QString text = CopyText();
  // An empty text leaves the clipboard's earlier content in place.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

}  // namespace taviron
