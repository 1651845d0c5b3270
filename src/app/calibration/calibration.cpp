/*
 * Shows the pressure calibration as rows of text boxes and leaves the work on them to a
 * PressureCalibrationEditor, which supplies the row texts and says whether they may be edited.
 * Modify, Reset and Accept first copy the boxes into the editor, let it act, then show its rows
 * again, except that a successful Accept closes the window. The widget arrays run one ahead of the
 * editor's rows, because their element 0 is a hidden template. A change in the number of rows
 * rebuilds the widgets and moves everything below them.
 */
#include "app/calibration/calibration.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/display/fonts.h"
#include "app/display/picture_area_widget.h"
#include "core/shell/session.h"

namespace taviron {

namespace {

// Layout in twips.
constexpr int kLeft = 240;
constexpr int kAtmosphereLeft = 2640;
constexpr int kVacuumLeft = 5040;
constexpr int kBoxWidth = 1815;
constexpr int kBoxHeight = 315;
constexpr int kLabelWidth = 2295;
constexpr int kTemplateTop = 440;  // element 0 of the row arrays
// Row i starts at 440 + 400 * i, so the first visible row is at 840, clear of the column headings
// at 480.
constexpr int kRowStep = 400;
constexpr int kButtonWidth = 1095;
constexpr int kButtonHeight = 375;
constexpr int kClientWidth = 7140;

// Plain text format keeps a label that happens to contain markup from being drawn as rich text.
QLabel* FixedLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

Calibration::Calibration(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  SetScaledFont(this, FormFont(8));
  setWindowTitle("Calibration");

  Session& state = ctx_.session;
  // The editor hands a changed table back through the callback, so the session's own setter
  // applies it. The callback holds a reference to the session, which must therefore outlive the
  // editor.
  editor_ = std::make_unique<PressureCalibrationEditor>(
      state.Pressure(),
      [&state](PressureCalibrationTable table) { state.SetPressureCalibration(std::move(table)); },
      state.Sensors(), state.ConfigPath(kPressurePath), state.ConfigPath(kDefaultPressurePath),
      ctx_.dialogs);

  QLabel* title = FixedLabel(this, "lblPressureSensors", "Pressure Sensors");
  QFont bold = BaseFont(this);
  bold.setBold(true);
  SetScaledFont(title, bold);
  PlaceTwips(title, kLeft, 120, 3000, 285);
  PlaceTwips(FixedLabel(this, "lblSensorHeading", "Sensor"), kLeft, 480, 2000, 285);
  PlaceTwips(FixedLabel(this, "lblAtmosphereHeading", "Atmosphere reading (mV)"), kAtmosphereLeft,
             480, 2400, 285);
  PlaceTwips(FixedLabel(this, "lblVacuumHeading", "Vacuum reading (mV)"), kVacuumLeft, 480, 2040,
             285);

  lblModify_ = FixedLabel(this, "lblModify", "Click to modify pressure sensor calibration");
  lblReset_ = FixedLabel(this, "lblReset",
                         "Click to reset pressure sensor calibration to maufactureers default "
                         "values");
  lblReset_->setWordWrap(true);
  lblModify_->setWordWrap(true);

  cmdModify_ = new QPushButton("Modify", this);
  cmdModify_->setObjectName("cmdModify");
  cmdReset_ = new QPushButton("Reset", this);
  cmdReset_->setObjectName("cmdReset");
  cmdAccept_ = new QPushButton("Accept", this);
  cmdAccept_->setObjectName("cmdAccept");
  cmdCancel_ = new QPushButton("Cancel", this);
  cmdCancel_->setObjectName("cmdCancel");
  connect(cmdModify_, &QPushButton::clicked, this, [this] { cmdModify_Click(); });
  connect(cmdReset_, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
  connect(cmdAccept_, &QPushButton::clicked, this, [this] { cmdAccept_Click(); });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  CancelOnEscape([this] { cmdCancel_Click(); });

  // The designer's template row (element 0) stays hidden.
  BuildRows(0);
  // The arrays now hold just the template, which counts as zero rows, so any row in the editor
  // makes ShowRows build its widgets.
  ShowRows();
}

Calibration::~Calibration() = default;

// Leaves each array count + 1 long. The template is made on the first call and kept; the other
// rows are made anew and empty, so the caller has to fill them. The buttons and their labels must
// already exist, since LayOut places them.
void Calibration::BuildRows(int count) {
  // Remove the rows beyond element 0, then create elements 1..count.
  for (size_t i = 1; i < lblSensor_.size(); ++i) {
    // Deleting a child widget also takes it off its parent, so the window will not delete it
    // again.
    delete lblSensor_[i];
    delete txtAtmosphere_[i];
    delete txtVacuum_[i];
  }
  if (lblSensor_.empty()) {
    auto* label = new QLabel(this);
    label->setObjectName("lblSensor_0");
    auto* atm = new QLineEdit(this);
    atm->setObjectName("txtAtmosphere_0");
    auto* vac = new QLineEdit(this);
    vac->setObjectName("txtVacuum_0");
    PlaceTwips(label, kLeft, kTemplateTop + 30, kLabelWidth, 285);
    PlaceTwips(atm, kAtmosphereLeft, kTemplateTop, kBoxWidth, kBoxHeight);
    PlaceTwips(vac, kVacuumLeft, kTemplateTop, kBoxWidth, kBoxHeight);
    for (QWidget* w :
         {static_cast<QWidget*>(label), static_cast<QWidget*>(atm), static_cast<QWidget*>(vac)}) {
      w->hide();
    }
    lblSensor_.push_back(label);
    txtAtmosphere_.push_back(atm);
    txtVacuum_.push_back(vac);
  }
  // Drops the pointers just deleted, and makes the push_back calls below put row i at index i.
  lblSensor_.resize(1);
  txtAtmosphere_.resize(1);
  txtVacuum_.resize(1);
  for (int i = 1; i <= count; ++i) {
    const int top = kTemplateTop + kRowStep * i;
    auto* label = new QLabel(this);
    label->setObjectName(QString("lblSensor_%1").arg(i));
    label->setTextFormat(Qt::PlainText);
    PlaceTwips(label, kLeft, top + 30, kLabelWidth, 285);
    auto* atm = new QLineEdit(this);
    atm->setObjectName(QString("txtAtmosphere_%1").arg(i));
    PlaceTwips(atm, kAtmosphereLeft, top, kBoxWidth, kBoxHeight);
    auto* vac = new QLineEdit(this);
    vac->setObjectName(QString("txtVacuum_%1").arg(i));
    PlaceTwips(vac, kVacuumLeft, top, kBoxWidth, kBoxHeight);
    // A child added to a window already on screen stays hidden until it is shown, which matters
    // when the rows are rebuilt later.
    label->show();
    atm->show();
    vac->show();
    lblSensor_.push_back(label);
    txtAtmosphere_.push_back(atm);
    txtVacuum_.push_back(vac);
  }
  LayOut();
}

void Calibration::LayOut() {
  const int rows = static_cast<int>(lblSensor_.size()) - 1;
  // With 3 rows this gives 440 + 400 * 4 + 120 = 2160, below the last row, which ends at 1955.
  // Accept and Cancel then sit at 3360 and the window is 3975 high.
  const int top = kTemplateTop + kRowStep * (rows + 1) + 120;
  PlaceTwips(cmdModify_, kLeft, top, kButtonWidth, kButtonHeight);
  PlaceTwips(lblModify_, kLeft + kButtonWidth + 240, top + 45, 5400, 285);
  PlaceTwips(cmdReset_, kLeft, top + 480, kButtonWidth, kButtonHeight);
  PlaceTwips(lblReset_, kLeft + kButtonWidth + 240, top + 480, 5400, 480);
  const int bottom = top + 1200;
  PlaceTwips(cmdAccept_, kAtmosphereLeft, bottom, kButtonWidth, kButtonHeight);
  PlaceTwips(cmdCancel_, kVacuumLeft, bottom, kButtonWidth, kButtonHeight);
  SetFixedSizeTwips(this, kClientWidth, bottom + kButtonHeight + 240);
  if (QWidget* frame = parentWidget()) frame->adjustSize();
}

void Calibration::ShowRows() {
  const auto& rows = editor_->Rows();
  // Three editor rows match four labels, the template being the extra one.
  if (static_cast<int>(rows.size()) != static_cast<int>(lblSensor_.size()) - 1) {
    BuildRows(static_cast<int>(rows.size()));
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    lblSensor_[i + 1]->setText(QString::fromStdString(rows[i].label));
    txtAtmosphere_[i + 1]->setText(QString::fromStdString(rows[i].atmosphere));
    txtVacuum_[i + 1]->setText(QString::fromStdString(rows[i].vacuum));
    // Set on every pass, because an action may have changed whether the editor allows editing.
    txtAtmosphere_[i + 1]->setReadOnly(!editor_->Editable());
    txtVacuum_[i + 1]->setReadOnly(!editor_->Editable());
  }
}

void Calibration::SessionChanged(const ChangeRecord& change) {
  // Refreshing while the rows are editable would overwrite what is being typed. The pointer is
  // null until the constructor has made the editor.
  if (change.kind == ChangeKind::CalibrationChanged && editor_ && !editor_->Editable()) {
    editor_->Refresh();
    ShowRows();
  }
  MarkShown();
}

void Calibration::ReadBoxes() {
  for (size_t i = 1; i < txtAtmosphere_.size(); ++i) {
    // The setters get the box index, counted from 1, whereas ShowRows reads Rows() from 0.
    editor_->SetAtmosphereText(static_cast<int>(i), txtAtmosphere_[i]->text().toStdString());
    editor_->SetVacuumText(static_cast<int>(i), txtVacuum_[i]->text().toStdString());
  }
}

void Calibration::cmdModify_Click() {
  // Has to come before ShowRows, which writes the editor's texts over the boxes and would
  // otherwise lose whatever was typed since the last action.
  ReadBoxes();
  editor_->Modify();
  ShowRows();
}

void Calibration::cmdReset_Click() {
  ReadBoxes();
  editor_->Reset();
  ShowRows();
}

void Calibration::cmdAccept_Click() {
  ReadBoxes();
  // On refusal the window stays open and shows the rows as the editor now holds them.
  if (editor_->Accept()) {
    Finish();
  } else {
    ShowRows();
  }
}

void Calibration::cmdCancel_Click() {
  editor_->Cancel();
  Finish();
}

void Calibration::Finish() {
  // Set before the window closes, so that closeEvent does not discard again after Accept or Cancel
  // has settled the edits.
  finished_ = true;
  ctx_.host.CloseWindow(Id());
  if (isVisible()) close();
}

void Calibration::closeEvent(QCloseEvent* event) {
  // Closed from its frame: unsaved changes are dropped as by Cancel.
  if (!finished_) {
    finished_ = true;
    editor_->Discard();
  }
  ViewerWindow::closeEvent(event);
}

}  // namespace taviron
