/*
 * Lets the user type a temperature and keeps it in the session as the matching cold-junction EMF.
 * The text shown is worked out from that EMF with the session's thermocouple, and Accept runs the
 * conversion the other way. Both buttons end in Finish, but only Accept writes to the session
 * first.
 */
#include "app/calibration/ad590_cal.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/display/fonts.h"
#include "app/display/picture_area_widget.h"
#include "core/calibration/calibration_inputs.h"
#include "core/shell/session.h"

namespace taviron {

namespace {}  // namespace

AD590_Cal::AD590_Cal(EgseContext& context, QWidget* parent) : ViewerWindow(kId, context, parent) {
  SetScaledFont(this, FormFont(8));
  setWindowTitle("AD590 Calibration");
  SetFixedSizeTwips(this, 4560, 2160);

  auto* heading = new QLabel("AD590 Temperature", this);
  heading->setObjectName("lblAD590Temperature");
  PlaceTwips(heading, 240, 270, 1800, 285);

  txtTemperature_ = new QLineEdit(this);
  txtTemperature_->setObjectName("txtTemperature");
  PlaceTwips(txtTemperature_, 2160, 240, 1215, 315);

  auto* note = new QLabel("Temperature of AD590 to use on the Auxiliary data display", this);
  note->setObjectName("lblNote");
  note->setWordWrap(true);
  PlaceTwips(note, 240, 720, 4080, 480);

  cmdAccept_ = new QPushButton("Accept", this);
  cmdAccept_->setObjectName("cmdAccept");
  PlaceTwips(cmdAccept_, 600, 1440, 1095, 375);
  cmdCancel_ = new QPushButton("Cancel", this);
  cmdCancel_->setObjectName("cmdCancel");
  PlaceTwips(cmdCancel_, 2640, 1440, 1095, 375);
  connect(cmdAccept_, &QPushButton::clicked, this, [this] { cmdAccept_Click(); });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
  CancelOnEscape([this] { cmdCancel_Click(); });

  // The temperature shown is always recomputed from the stored EMF.
  txtTemperature_->setText(QString::fromStdString(
      Ad590TemperatureText(ctx_.session.Thermocouple(), ctx_.session.ColdJunctionEmf())));
}

void AD590_Cal::SessionChanged(const ChangeRecord& change) {
  // setText clears the modified flag and typing sets it, so a refresh made here does not count as
  // an edit, while text the user has begun to type survives a calibration change.
  if (change.kind == ChangeKind::CalibrationChanged && !txtTemperature_->isModified()) {
    txtTemperature_->setText(QString::fromStdString(
        Ad590TemperatureText(ctx_.session.Thermocouple(), ctx_.session.ColdJunctionEmf())));
  }
  MarkShown();
}

void AD590_Cal::cmdAccept_Click() {
  // Text that yields no EMF leaves the stored value as it was.
  if (auto emf =
          Ad590EmfForText(ctx_.session.Thermocouple(), txtTemperature_->text().toStdString())) {
    ctx_.session.SetColdJunctionEmf(*emf);
  }
  Finish();
}

void AD590_Cal::cmdCancel_Click() { Finish(); }

void AD590_Cal::Finish() {
  // The host is told first; close() follows only when the window is still showing after that call.
  ctx_.host.CloseWindow(Id());
  if (isVisible()) close();
}

}  // namespace taviron
