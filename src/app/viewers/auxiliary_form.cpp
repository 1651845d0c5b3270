#include "app/viewers/auxiliary_form.h"

#include <algorithm>
#include <climits>

#include <QFont>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>

#include "app/display/fonts.h"
#include "app/display/picture_area_widget.h"
#include "core/display/number_format.h"

namespace taviron {

namespace {

// Client area and picture area, in twips.
constexpr int kClientWidth = 8000;
constexpr int kClientHeight = 8580;
constexpr int kPictureLeft = 120;
constexpr int kPictureTop = 1380;
constexpr int kPictureWidth = 7500;
constexpr int kPictureHeight = 7080;

void SetLabel(QLabel* label, const std::string& text) {
  label->setText(QString::fromStdString(text));
}

}  // namespace

Auxiliary_form::Auxiliary_form(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  setWindowTitle("Auxiliary Data");
  FitFormToSize(kClientWidth, kClientHeight);
  SetScaledFont(this, FormFont(8));

  AddLabel(120, 60, 3200, "Number of Auxiliary Data Packets");
  packetCount_ = AddLabel(3400, 60, 1000, "", "lblPacketCount");
  AddLabel(120, 390, 1700, "Aux Data number");
  auxNumber_ = AddLabel(1850, 390, 850, "", "lblAuxDataNumber");
  AddLabel(2800, 390, 1700, "Sequence Control");
  sequenceCount_ = AddLabel(4500, 390, 850, "", "lblSequenceCount");
  AddLabel(5400, 390, 1200, "Lander Time");
  landerTime_ = AddLabel(6600, 390, 1300, "", "lblLanderTime");
  AddLabel(120, 720, 1700, "Sensor readings");
  readingCount_ = AddLabel(1850, 720, 850, "", "lblReadingCount");
  AddLabel(2800, 720, 3200, "AD590 compensation temperature");
  compensation_ = AddLabel(6000, 720, 700, "", "lblCompensationTemperature");
  compensation_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QLabel* degree = AddLabel(6720, 660, 120, "o");
  QFont small = BaseFont(this);
  small.setPointSizeF(6);
  SetScaledFont(degree, small);
  AddLabel(6820, 720, 200, "C");
  note_ = AddLabel(120, 1050, 7800, kAuxColdJunctionNote, "lblNote");

  picture_ = new PictureAreaWidget(this);
  picture_->setObjectName("picAuxiliary");
  // A narrow face keeps the longest labels clear of their values at the
  // fixed column positions.
  picture_->SetBaseFont(FormFont(8));
  PlaceTwips(picture_, kPictureLeft, kPictureTop, kPictureWidth, kPictureHeight);

  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName("VScroll1");
  PlaceTwips(scroll_, kPictureLeft + kPictureWidth + 20, kPictureTop, 255, kPictureHeight);
  scroll_->setSingleStep(1);
  scroll_->setPageStep(10);
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) { ScrollChanged(value); });

  // Opening: the list of auxiliary data packets and the one AuxiliaryIndex
  // selects (the first when it selects none).
  BuildList();
  position_ = AuxiliaryListPosition(list_, ctx_.session.AuxiliaryIndex());
  if (position_ == 0 && list_.size() > 1) position_ = 1;
  SetScrollRange();
  Update_Auxiliary_Packet_Info();
}

QLabel* Auxiliary_form::AddLabel(int left, int top, int width, const QString& text,
                                 const char* name) {
  return AddTwipsLabel(this, left, top, width, text, name);
}

// Slot 0 is not a packet, so 6 entries show a count of 5. position_ may no longer match the new
// list afterwards; callers settle it before they redraw.
void Auxiliary_form::BuildList() {
  list_ = BuildAuxiliaryList(ctx_.session.Store());
  SetLabel(packetCount_, Dec(static_cast<std::int64_t>(list_.size()) - 1));
}

void Auxiliary_form::SetScrollRange() {
  const std::int64_t count = static_cast<std::int64_t>(list_.size()) - 1;
  const int maximum = count < 1 ? 1 : static_cast<int>(std::min<std::int64_t>(count, INT_MAX));
  // Keeps setRange and setValue from calling ScrollChanged, which would redraw and overwrite
  // position_ while the caller is still refreshing.
  const QSignalBlocker block(scroll_);
  scroll_->setRange(1, maximum);
  scroll_->setEnabled(count >= 1);
  scroll_->setValue(static_cast<int>(std::clamp<std::int64_t>(position_, 1, maximum)));
}

void Auxiliary_form::ScrollChanged(int value) {
  if (list_.size() <= 1) return;
  position_ = value;
  Update_Auxiliary_Packet_Info();
}

void Auxiliary_form::Update() {
  BuildList();
  position_ = AuxiliaryListPosition(list_, ctx_.session.AuxiliaryIndex());
  if (position_ == 0 && list_.size() > 1)
    position_ =
        std::clamp<std::int64_t>(scroll_->value(), 1, static_cast<std::int64_t>(list_.size()) - 1);
  SetScrollRange();
  Update_Auxiliary_Packet_Info();
}

void Auxiliary_form::SessionChanged(const ChangeRecord& change) {
  if (change.kind == ChangeKind::TimeFormatChanged) {
    if (position_ >= 1) Update_Auxiliary_Packet_Info();
  } else if (change.kind == ChangeKind::Polled) {
    const bool hadPackets = list_.size() > 1;
    BuildList();
    if (!hadPackets && list_.size() > 1) position_ = 1;
    SetScrollRange();
    if (!hadPackets && list_.size() > 1) Update_Auxiliary_Packet_Info();
  } else if (change.Outdates(ShownGeneration())) {
    const bool newFile = change.NewFile();
    BuildList();
    const std::int64_t count = static_cast<std::int64_t>(list_.size()) - 1;
    position_ = count < 1 ? 0 : std::clamp<std::int64_t>(newFile ? 1 : position_, 1, count);
    SetScrollRange();
    Update_Auxiliary_Packet_Info();
  }
  MarkShown();
}

void Auxiliary_form::Update_Auxiliary_Packet_Info() {
  Session& state = ctx_.session;
  if (ShowFileNotice(picture_)) {
    snapshot_ = AuxiliarySnapshot{};
    return;
  }
  snapshot_ = taviron::Update_Auxiliary_Packet_Info(state, list_, position_);
  if (snapshot_.valid) state.SetAuxiliaryIndex(list_[static_cast<size_t>(position_)]);
  // The temperature the values below are corrected with.
  SetLabel(compensation_,
           CompensationTemperatureText(state.Thermocouple(), state.ColdJunctionEmf()));
  SetLabel(auxNumber_, snapshot_.AuxDataNumberText);
  SetLabel(sequenceCount_, snapshot_.SequenceCountText);
  SetLabel(landerTime_, snapshot_.LanderTimeText);
  SetLabel(readingCount_, snapshot_.ReadingCountText);
  picture_->SetDisplayList(snapshot_.Table);
}

}  // namespace taviron
