#include "app/export/export_aux.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/export/export_frame_widget.h"
#include "core/shell/session.h"

namespace taviron {

Export_Aux::Export_Aux(EgseContext& context, QWidget* parent) : ViewerWindow(kId, context, parent) {
  const ExportKindDescriptor& kind = ExportKindOf("aux");
  setWindowTitle(kind.caption);
  frame_ = new ExportFrameWidget(kind, ctx_, this);
  ExportFrameWidget::FitToCaption(this);

  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel(kAuxTemperatureLabel, this));
  temperature_ = new QLineEdit(kAuxTemperatureDefault, this);
  temperature_->setObjectName("txtAD590");
  temperature_->setMaximumWidth(80);
  row->addWidget(temperature_);
  row->addStretch(1);
  frame_->ExtraLayout()->addLayout(row);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame_);

  // Load: the choices this dialog was last left with; the first time Tab,
  // "Raw Data - ADC", the whole list with "All" ticked.
  const ExportDialogSettings remembered = frame_->Remembered();
  frame_->ApplySettings(remembered);
  if (!remembered.temperature.empty()) {
    temperature_->setText(QString::fromStdString(remembered.temperature));
  }
  temperature_->setEnabled(frame_->FormatIndex() ==
                           static_cast<int>(AuxDataFormat::CalibratedWithAd590));

  connect(frame_, &ExportFrameWidget::FormatChosen, this, [this](int index) {
    temperature_->setEnabled(index == static_cast<int>(AuxDataFormat::CalibratedWithAd590));
  });
  connect(frame_, &ExportFrameWidget::ExportClicked, this, [this] { Export(); });
  connect(frame_, &ExportFrameWidget::CancelClicked, this, [this] { ctx_.host.CloseWindow(Id()); });
  CancelOnEscape([this] { ctx_.host.CloseWindow(Id()); });
}

Export_Aux::~Export_Aux() { frame_->Remember(Settings()); }

ExportDialogSettings Export_Aux::Settings() const {
  ExportDialogSettings s = frame_->Settings();
  s.temperature = temperature_->text().toStdString();
  return s;
}

void Export_Aux::SessionChanged(const ChangeRecord& change) {
  if (change.kind == ChangeKind::Polled || change.Outdates(ShownGeneration())) {
    frame_->ItemsChanged(change.NewFile());
  }
  MarkShown();
}

bool Export_Aux::Export() {
  frame_->Remember(Settings());
  ExportJob job;
  job.temperatureText = temperature_->text().toStdString();
  return frame_->RunExport(job);
}

}  // namespace taviron
