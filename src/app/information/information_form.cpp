#include "app/information/information_form.h"

#include <algorithm>
#include <cstdint>

#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "app/display/fonts.h"
#include "app/display/picture_area_widget.h"

namespace taviron {

namespace {

// Client area of the window, in twips: the layout of the window, and a row
// below it for stepping through the packets of one kind.
constexpr int kClientWidth = 6735;
// The decoded text ends at 2520 + 1215 = 3735, which leaves 105 twips above this row.
constexpr int kNavigationTop = 3840;
// The time field ends at 3840 + 420 + 330 = 4590, so 270 twips remain below it.
constexpr int kClientHeight = 4860;  // room for the "Go to time" row

}  // namespace

Information_Form::Information_Form(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  setWindowTitle("Information Packet");
  FitFormToSize(kClientWidth, kClientHeight);

  // A small font, so that each label fits before the next twip position.
  SetScaledFont(this, FormFont(7.5));
  const QFont pictureFont = FormFont(8);

  AddLabel(240, 360, "Raw Data");
  landerPacket_ = AddLabel(2160, 360, "");
  informationPacket_ = AddLabel(4440, 360, "");

  raw_ = new PictureAreaWidget(this);
  raw_->setObjectName("RawWords");
  raw_->SetBaseFont(pictureFont);
  PlaceTwips(raw_, 360, 600, 5895, 975);

  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName("VScroll1");
  PlaceTwips(scroll_, 6240, 600, 255, 975);
  // Set before valueChanged is connected: the bar moves from Qt's default 0 to 1 here, and
  // ShowPacket would use widgets that are created further down.
  scroll_->setRange(1, 1);
  scroll_->setSingleStep(1);
  scroll_->setPageStep(10);
  // The raw words reach to 360 + 5895 = 6255 but the bar starts at 6240; raising it keeps the 15
  // shared twips on the bar's side.
  scroll_->raise();

  AddLabel(360, 1800, "Lander Time");
  landerTime_ = AddLabel(1320, 1800, "");
  AddLabel(3840, 1800, "Sequence Count");
  sequenceCount_ = AddLabel(5160, 1800, "");
  AddLabel(480, 2280, "Packet type  -");
  kindLabel_ = AddLabel(1680, 2280, "");

  decoded_ = new PictureAreaWidget(this);
  decoded_->setObjectName("DecodedText");
  decoded_->SetBaseFont(pictureFont);
  PlaceTwips(decoded_, 360, 2520, 6135, 1215);

  // The null test is there because gotoField_ is created after this connection. GoToEntry("12")
  // sets the value 12, which matches the typed text, so the field keeps it; a drag on to 13
  // empties the field.
  connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
    // A number typed earlier no longer names the entry on show.
    if (gotoField_ && gotoField_->text().trimmed() != QString::number(value)) gotoField_->clear();
    ShowPacket(value);
  });

  // Stepping through the packets of the kind on show, and going to one.
  previousKind_ = new QPushButton(QString::fromUtf8("\u25C0 Same kind"), this);
  previousKind_->setObjectName("cmdPreviousOfKind");
  previousKind_->setToolTip("Previous packet of this kind (Ctrl+Up)");
  PlaceTwips(previousKind_, 360, kNavigationTop, 1260, 330);
  nextKind_ = new QPushButton(QString::fromUtf8("Same kind \u25B6"), this);
  nextKind_->setObjectName("cmdNextOfKind");
  nextKind_->setToolTip("Next packet of this kind (Ctrl+Down)");
  PlaceTwips(nextKind_, 1680, kNavigationTop, 1260, 330);
  connect(previousKind_, &QPushButton::clicked, this, [this] { StepToKind(-1); });
  connect(nextKind_, &QPushButton::clicked, this, [this] { StepToKind(+1); });
  // The keys (and the right-click menu) do the same.
  connect(AddWindowAction("Previous of this kind", QKeySequence(Qt::CTRL | Qt::Key_Up),
                          "actPreviousOfKind"),
          &QAction::triggered, this, [this] { StepToKind(-1); });
  connect(
      AddWindowAction("Next of this kind", QKeySequence(Qt::CTRL | Qt::Key_Down), "actNextOfKind"),
      &QAction::triggered, this, [this] { StepToKind(+1); });
  AddLabel(3240, kNavigationTop + 60, "Go to entry");
  gotoField_ = new QLineEdit(this);
  gotoField_->setObjectName("txtGotoEntry");
  PlaceTwips(gotoField_, 4200, kNavigationTop, 900, 330);
  connect(gotoField_, &QLineEdit::returnPressed, this, [this] { GoToEntry(gotoField_->text()); });
  AddLabel(3240, kNavigationTop + 480, "Go to time");
  gotoTimeField_ = new QLineEdit(this);
  gotoTimeField_->setObjectName("txtGotoTime");
  gotoTimeField_->setToolTip("The entry at or before this lander time (s or d hh:mm:ss)");
  PlaceTwips(gotoTimeField_, 4200, kNavigationTop + 420, 1400, 330);
  connect(gotoTimeField_, &QLineEdit::returnPressed, this,
          [this] { GoToTime(gotoTimeField_->text()); });
  gotoMessage_ = new QLabel(this);
  gotoMessage_->setObjectName("lblGotoMessage");
  gotoMessage_->setTextFormat(Qt::PlainText);
  PlaceTwips(gotoMessage_, 5160, kNavigationTop + 60, 1500, 270);
  QPalette red = gotoMessage_->palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));
  gotoMessage_->setPalette(red);

  // A click anywhere in the window gives it the focus, so that Ctrl+C
  // reaches it; a right-click offers the copy.
  setFocusPolicy(Qt::ClickFocus);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  copyAction_ = AddWindowAction("&Copy", QKeySequence::Copy, "actCopy");
  connect(copyAction_, &QAction::triggered, this, [this] { Copy(); });

  // Opening: the packet that InformationIndex selects, when there is one.
  SetScrollRange();
  // The signal is not relied on here: with InformationIndex at 1 the bar would not change its
  // value, so Update shows the packet itself.
  if (ctx_.session.Store().InformationList.Count() >= 1) Update();
}

// A result below 1 from NextEntryOfKind means there is no further packet of the kind. The keys
// reach this method even while the buttons are disabled, so that case does occur and needs its
// note.
void Information_Form::StepToKind(int step) {
  const std::int64_t next =
      NextEntryOfKind(ctx_.session.Store().InformationList, scroll_->value(), step);
  if (next >= 1) {
    scroll_->setValue(static_cast<int>(next));
    gotoMessage_->clear();
  } else {
    gotoMessage_->setText(step > 0 ? "No later one" : "No earlier one");
  }
  // After a step ShowPacket has already done this through the bar's signal; the call matters when
  // nothing was found and the value stayed put.
  ShowStepButtons();
}

// Text that is empty or not a whole number leaves ok false. Valid is asked with the full 64-bit
// number, before the casts to int below could cut it short. The note quotes at most 12 characters,
// to suit its narrow label.
bool Information_Form::GoToEntry(const QString& text) {
  bool ok = false;
  const qlonglong k = text.trimmed().toLongLong(&ok);
  if (!ok || !ctx_.session.Store().InformationList.Valid(k)) {
    gotoMessage_->setText(QString("No entry %1").arg(text.trimmed().left(12)));
    return false;
  }
  gotoMessage_->clear();
  // setValue emits nothing when the value is unchanged, so the entry already selected has to be
  // shown directly.
  if (scroll_->value() == k) {
    ShowPacket(static_cast<int>(k));
  } else {
    scroll_->setValue(static_cast<int>(k));
  }
  return true;
}

bool Information_Form::GoToTime(const QString& text) {
  const TimeLookup found =
      EntryAtOrBeforeTimeText(ctx_.session.Store().InformationList, text.toStdString());
  // Entry 0 stands for no match, and the lookup then supplies the message. A match goes through
  // GoToEntry, which checks the number and clears the note.
  if (found.entry == 0) {
    gotoMessage_->setText(QString::fromStdString(found.message));
    return false;
  }
  return GoToEntry(QString::number(found.entry));
}

// Uses the same lookup as StepToKind, so that a button is enabled by the very test that decides
// whether a step succeeds.
void Information_Form::ShowStepButtons() {
  const EntryList& list = ctx_.session.Store().InformationList;
  const std::int64_t k = scroll_->value();
  previousKind_->setEnabled(NextEntryOfKind(list, k, -1) >= 1);
  nextKind_->setEnabled(NextEntryOfKind(list, k, +1) >= 1);
}

QLabel* Information_Form::AddLabel(int left, int top, const QString& text) {
  auto* label = new QLabel(text, this);
  // Plain text keeps Qt from reading characters of the text as markup.
  label->setTextFormat(Qt::PlainText);
  MoveTwips(label, left, top);
  return label;
}

// An empty list still gets the range 1 to 1, and a count beyond int is cut to INT32_MAX. If the
// list shrinks from 50 to 40 entries while 50 is selected, Qt pulls the value to 40; the blocked
// signal keeps that from showing a packet, which is left to the caller.
void Information_Form::SetScrollRange() {
  const std::int64_t count = ctx_.session.Store().InformationList.Count();
  const QSignalBlocker block(scroll_);
  const int maximum = count < 1 ? 1 : static_cast<int>(std::min<std::int64_t>(count, INT32_MAX));
  scroll_->setRange(1, maximum);
}

void Information_Form::Update() {
  SetScrollRange();
  if (ctx_.session.Store().InformationList.Count() < 1) return;
  const std::int64_t index = ctx_.session.InformationIndex();
  {
    const QSignalBlocker block(scroll_);
    scroll_->setValue(static_cast<int>(std::clamp<std::int64_t>(index, 1, scroll_->maximum())));
  }
  ShowPacket(scroll_->value());
}

void Information_Form::ShowPacket(int value) {
  Session& state = ctx_.session;
  state.SetInformationIndex(value);
  ShowStepButtons();
  if (ShowFileNotice(raw_)) {
    view_ = InformationDisplay{};
    decoded_->Clear();
    return;
  }
  view_ = BuildInformationDisplay(state, value);
  if (!view_.valid) return;
  auto setText = [](QLabel* label, const std::string& text) {
    label->setText(QString::fromStdString(text));
    label->adjustSize();
  };
  setText(landerPacket_, view_.landerPacketText);
  setText(informationPacket_, view_.informationPacketText);
  setText(landerTime_, view_.landerTimeText);
  setText(sequenceCount_, view_.sequenceCountText);
  setText(kindLabel_, view_.kindLabel);
  if (view_.rawShown) raw_->SetDisplayList(view_.rawWords);
  if (view_.decoded) {
    decoded_->SetDisplayList(view_.decodedText);
    decodedGeneration_ = state.Generation();
  } else if (decodedGeneration_ != state.Generation()) {
    // The decoding on show was read in an earlier generation (another file,
    // the other byte order): it no longer describes anything.
    decoded_->Clear();
  }
}

void Information_Form::SessionChanged(const ChangeRecord& change) {
  if (change.kind == ChangeKind::TimeFormatChanged) {
    if (view_.valid) ShowPacket(scroll_->value());
  } else if (change.kind == ChangeKind::Polled) {
    SetScrollRange();
  } else if (change.Outdates(ShownGeneration())) {
    SetScrollRange();
    const std::int64_t count = ctx_.session.Store().InformationList.Count();
    if (count >= 1) {
      const int value =
          static_cast<int>(std::clamp<std::int64_t>(ctx_.session.InformationIndex(), 1, count));
      {
        const QSignalBlocker block(scroll_);
        scroll_->setValue(value);
      }
      ShowPacket(value);
    } else {
      Clear();
    }
  }
  MarkShown();
}

// view_ is reset along with the widgets, because CopyText would otherwise still return the packet
// that is gone.
void Information_Form::Clear() {
  view_ = InformationDisplay{};
  for (QLabel* label :
       {landerPacket_, informationPacket_, landerTime_, sequenceCount_, kindLabel_}) {
    label->clear();
  }
  raw_->Clear();
  decoded_->Clear();
}

QString Information_Form::CopyText() const {
  return QString::fromStdString(InformationCopyText(view_));
}

void Information_Form::Copy() {
  const QString text = CopyText();
  // With nothing to copy, the clipboard keeps what it holds.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

}  // namespace taviron
