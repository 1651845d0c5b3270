#include "app/viewers/housekeeping_form.h"

#include <algorithm>
#include <climits>

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "app/display/fonts.h"
#include "app/display/picture_area_widget.h"

namespace taviron {

namespace {

// Client area and picture area, in twips.
constexpr int kClientWidth = 7260;
constexpr int kClientHeight = 8100;
constexpr int kPictureLeft = 120;
constexpr int kPictureTop = 1680;
constexpr int kPictureWidth = 6700;
// The picture ends at 1680 + 6300 = 7980, inside the client height of 8100.
constexpr int kPictureHeight = 6300;

constexpr const char* kMoreCaption = "More...";
constexpr const char* kSensorsCaption = "Sensors";

void SetLabel(QLabel* label, const std::string& text) {
  label->setText(QString::fromStdString(text));
}

}  // namespace

Housekeeping_form::Housekeeping_form(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  setWindowTitle("Housekeeping");
  FitFormToSize(kClientWidth, kClientHeight);
  SetScaledFont(this, FormFont(8));

  packetType_ = AddLabel(120, 90, 4200, "", "lblPacketType");
  more_ = new QPushButton(kMoreCaption, this);
  more_->setObjectName("cmdMore");
  PlaceTwips(more_, 5700, 60, 1120, 360);
  more_->setEnabled(false);

  AddLabel(120, 450, 1950, "HK Packet number");
  packetNumber_ = AddLabel(2100, 450, 950, "", "lblPacketNumber");
  AddLabel(3100, 450, 3000, "Number of Housekeeping Packets");
  housekeepingCount_ = AddLabel(6250, 450, 900, "", "lblHousekeepingCount");
  AddLabel(120, 750, 1950, "Sequence Control");
  sequenceCount_ = AddLabel(2100, 750, 950, "", "lblSequenceCount");
  AddLabel(3100, 750, 1500, "Lander Time");
  landerTime_ = AddLabel(4600, 750, 1500, "", "lblLanderTime");
  AddLabel(120, 1050, 700, "Mode");
  mode_ = AddLabel(820, 1050, 2250, "", "lblMode");
  AddLabel(3100, 1050, 700, "Line");
  line_ = AddLabel(3800, 1050, 1200, "", "lblLine");
  AddLabel(kPictureLeft, kPictureTop - 300, 2000, "Sensor readings");
  AddLabel(5100, 1050, 1000, "Go to time");
  gotoTime_ = new QLineEdit(this);
  gotoTime_->setObjectName("txtGotoTime");
  gotoTime_->setToolTip("The packet at or before this lander time (s or d hh:mm:ss)");
  PlaceTwips(gotoTime_, 6000, 1000, 1140, 300);
  connect(gotoTime_, &QLineEdit::returnPressed, this, [this] { GoToTime(gotoTime_->text()); });
  gotoMessage_ = AddLabel(2200, kPictureTop - 300, 4900, "", "lblGotoMessage");
  QPalette red = gotoMessage_->palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));
  gotoMessage_->setPalette(red);

  picture_ = new PictureAreaWidget(this);
  picture_->setObjectName("picHousekeeping");
  // A narrow face keeps the longest labels clear of their values at the
  // fixed column positions.
  picture_->SetBaseFont(FormFont(7));
  PlaceTwips(picture_, kPictureLeft, kPictureTop, kPictureWidth, kPictureHeight);

  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName("VScroll1");
  PlaceTwips(scroll_, kPictureLeft + kPictureWidth + 20, kPictureTop, 255, kPictureHeight);
  scroll_->setSingleStep(1);
  scroll_->setPageStep(10);

  connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) { ScrollChanged(value); });
  connect(more_, &QPushButton::clicked, this, [this] { ToggleExtra(); });
  setContextMenuPolicy(Qt::ActionsContextMenu);
  AddHoldAction([this] {
    if (ctx_.host.RealTimeTimerEnabled()) UpdateRealtime();
  });

  // Opening: the packet that HousekeepingIndex selects, when there is one.
  const std::int64_t count = EntryCount();
  if (count >= 1) {
    SetScrollRange(static_cast<int>(std::clamp<std::int64_t>(
        ctx_.session.HousekeepingIndex(), 1, std::min<std::int64_t>(count, INT_MAX))));
    ScrollChanged(scroll_->value());
  } else {
    SetScrollRange(1);
  }
}

QLabel* Housekeeping_form::AddLabel(int left, int top, int width, const QString& text,
                                    const char* name) {
  return AddTwipsLabel(this, left, top, width, text, name);
}

// Turns the text into an entry number and lets the scroll bar select it. Entry 0 means that no
// packet was found, and an entry above INT_MAX could not be a scroll bar value; both leave the
// selection as it was.
bool Housekeeping_form::GoToTime(const QString& text) {
  const TimeLookup found =
      EntryAtOrBeforeTimeText(ctx_.session.Store().HousekeepingList, text.toStdString());
  if (found.entry == 0 || found.entry > INT_MAX) {
    gotoMessage_->setText(QString::fromStdString(found.message));
    return false;
  }
  gotoMessage_->clear();
  const int k = static_cast<int>(found.entry);
  // setValue with the present value emits nothing, so the drawing is started directly. It also
  // brings the sensor page back if the register page was on show.
  if (scroll_->value() == k) {
    ScrollChanged(k);
  } else {
    scroll_->setValue(k);
  }
  return true;
}

std::int64_t Housekeeping_form::EntryCount() const {
  return ctx_.session.Store().HousekeepingList.Count();
}

// Sets range and value without a redraw; callers draw when they need to. An empty list still gets
// the range 1..1.
void Housekeeping_form::SetScrollRange(int value) {
  const std::int64_t count = EntryCount();
  const int maximum = count < 1 ? 1 : static_cast<int>(std::min<std::int64_t>(count, INT_MAX));
  const QSignalBlocker block(scroll_);
  scroll_->setRange(1, maximum);
  scroll_->setValue(std::clamp(value, 1, maximum));
}

void Housekeeping_form::ScrollChanged(int value) {
  if (EntryCount() < 1) return;
  ctx_.session.SetHousekeepingIndex(value);
  extraShown_ = false;
  more_->setText(kMoreCaption);
  Update_Sensor_readings();
}

void Housekeeping_form::Update() {
  const std::int64_t count = EntryCount();
  const int maximum = count < 1 ? 1 : static_cast<int>(std::min<std::int64_t>(count, INT_MAX));
  const int value =
      static_cast<int>(std::clamp<std::int64_t>(ctx_.session.HousekeepingIndex(), 1, maximum));
  const int before = scroll_->value();
  scroll_->setRange(1, maximum);  // may clamp the value and redraw
  scroll_->setValue(value);       // redraws when the value differs
  // The same value redraws only when that packet is not on show yet.
  if (scroll_->value() == before && shown_ != value) ScrollChanged(value);
  // An index outside the list now names the packet on show.
  if (count >= 1) ctx_.session.SetHousekeepingIndex(scroll_->value());
}

void Housekeeping_form::UpdateRealtime() {
  const std::int64_t count = EntryCount();
  if (count < 1) return;
  const int newest = static_cast<int>(std::min<std::int64_t>(count, INT_MAX));
  const int before = scroll_->value();
  scroll_->setRange(1, newest);
  scroll_->setValue(newest);
  // Covers the first packet of an empty list: the bar stood at 1 and the newest entry is 1, so no
  // signal comes, but shown_ is still 0. When the newest packet is already drawn nothing happens,
  // and an open register page stays.
  if (scroll_->value() == before && shown_ != newest) ScrollChanged(newest);
}

void Housekeeping_form::SessionChanged(const ChangeRecord& change) {
  if (change.kind == ChangeKind::TimeFormatChanged) {
    const EntryList& list = ctx_.session.Store().HousekeepingList;
    if (shown_ >= 1 && list.Valid(shown_)) {
      snapshot_.LanderTimeText = ctx_.session.LanderTimeText(list[shown_].LanderTime);
      SetLabel(landerTime_, snapshot_.LanderTimeText);
    }
  } else if (change.kind == ChangeKind::Polled) {
    if (FollowsRealTime()) {
      UpdateRealtime();
    } else {
      SetScrollRange(scroll_->value());
    }
  } else if (change.Outdates(ShownGeneration())) {
    // Calibration, byte order or the file: the same packet, converted and
    // read again.
    SetScrollRange(scroll_->value());
    if (EntryCount() >= 1) {
      const int value = scroll_->value();
      ctx_.session.SetHousekeepingIndex(value);
      if (extraShown_) {
        Show_HK_Extra();
      } else {
        Update_Sensor_readings();
      }
    } else {
      shown_ = 0;
      picture_->Clear();
      more_->setEnabled(false);
    }
  }
  MarkShown();
}

// Both pages are drawn from the same HousekeepingIndex, so switching does not change the selected
// packet.
void Housekeeping_form::ToggleExtra() {
  if (!extraShown_) {
    extraShown_ = true;
    more_->setText(kSensorsCaption);
    Show_HK_Extra();
  } else {
    extraShown_ = false;
    more_->setText(kMoreCaption);
    Update_Sensor_readings();
  }
}

void Housekeeping_form::Update_Sensor_readings() {
  const std::int64_t h = ctx_.session.HousekeepingIndex();
  snapshot_ = taviron::Update_Sensor_readings(ctx_.session, h);
  if (!snapshot_.valid) {
    shown_ = 0;
    picture_->Clear();
    more_->setEnabled(false);
    return;
  }
  shown_ = h;
  SetLabel(packetType_, snapshot_.PacketTypeText);
  SetLabel(packetNumber_, snapshot_.PacketNumberText);
  SetLabel(sequenceCount_, snapshot_.SequenceCountText);
  SetLabel(landerTime_, snapshot_.LanderTimeText);
  SetLabel(housekeepingCount_, snapshot_.HousekeepingCountText);
  SetLabel(mode_, snapshot_.ModeText);
  SetLabel(line_, snapshot_.LineText);
  more_->setEnabled(snapshot_.RegisterPageAvailable);
  picture_->SetDisplayList(snapshot_.Page);
}

void Housekeeping_form::Show_HK_Extra() {
  picture_->SetDisplayList(taviron::Show_HK_Extra(ctx_.session, ctx_.session.HousekeepingIndex()));
}

}  // namespace taviron
