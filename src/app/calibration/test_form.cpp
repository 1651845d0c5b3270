#include "app/calibration/test_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/display/fonts.h"
#include "app/display/picture_area_widget.h"
#include "core/calibration/calibration_inputs.h"
#include "core/display/user_dialogs.h"
#include "core/shell/session.h"

namespace taviron {

namespace {

// The parent owns the box; position and size are in twips.
QLineEdit* Box(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  PlaceTwips(box, left, top, width, height);
  return box;
}

}  // namespace

TestForm::TestForm(EgseContext& context, QWidget* parent) : ViewerWindow(kId, context, parent) {
  SetScaledFont(this, FormFont(8));
  setWindowTitle("Test Form");
  SetFixedSizeTwips(this, 4800, 2640);

  const struct {
    const char* name;
    const char* text;
    int top;
  } labels[] = {
      {"lblSensor", "sensor", 270}, {"lblVoltage", "voltage", 750}, {"lblResult", "result", 1230}};
  for (const auto& l : labels) {
    auto* label = new QLabel(l.text, this);
    label->setObjectName(l.name);
    PlaceTwips(label, 240, l.top, 1000, 285);
  }
  txtSensor_ = Box(this, "txtSensor", 1320, 240, 1455, 315);
  txtVoltage_ = Box(this, "txtVoltage", 1320, 720, 1455, 315);
  txtValue_ = Box(this, "txtValue", 1320, 1200, 1935, 315);
  txtUnits_ = Box(this, "txtUnits", 3360, 1200, 1095, 315);
  // The result is shown, not typed.
  txtValue_->setReadOnly(true);
  txtUnits_->setReadOnly(true);

  Command1_ = new QPushButton("Command1", this);
  Command1_->setObjectName("Command1");
  PlaceTwips(Command1_, 1320, 1800, 1455, 495);
  connect(Command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });

  txtSensor_->setText("0");
  txtVoltage_->setText("-32768");
  CancelOnEscape([this] { ctx_.host.CloseWindow(Id()); });
}

void TestForm::Command1_Click() {
  // Both texts go in as typed, with no check here; a problem comes back as text in r.fault.
  const ConversionTestResult r = RunConversionTest(
      ctx_.session.Tables(), txtSensor_->text().toStdString(), txtVoltage_->text().toStdString());
  txtValue_->setText(QString::fromStdString(r.value));
  txtUnits_->setText(QString::fromStdString(r.units));
  // The result boxes are written even on a fault, so an earlier result does not stay on show
  // behind the message.
  if (!r.fault.empty()) ctx_.dialogs.Message(r.fault);
}

}  // namespace taviron
