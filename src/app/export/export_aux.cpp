/*
 * Runs the auxiliary export dialog: a shared export frame with a temperature box added to it. The
 * constructor sets the opening state first and connects the signals last. Export collects the
 * settings from the widgets and passes the frame a callback that writes the file. Session changes
 * only refresh the frame's entry count.
 */
#include "app/export/export_aux.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/export/export_frame_widget.h"
#include "core/shell/session.h"

namespace taviron {

Export_Aux::Export_Aux(EgseContext& context, QWidget* parent) : ViewerWindow(kId, context, parent) {
  setWindowTitle(kAuxCaption);
  ExportFrameTexts texts{kAuxRangeFrame, kAuxFormatFrame, kAuxRangeMessage, {}};
  for (const char* caption : kAuxFormatCaptions) texts.formats.emplace_back(caption);
  frame_ = new ExportFrameWidget(texts, ExportKind::Auxiliary, ctx_, this);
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

  // Load: Tab, "Raw Data - ADC", the whole list with "All" ticked.
  frame_->SetCount(ctx_.session.Store().ScienceList.Count());
  frame_->SetDelimiter(ExportDelimiter::Tab);
  frame_->SetFormatIndex(0);
  frame_->SetAll(true);
  // Set by hand to suit format 0, because FormatChosen is not connected until below.
  temperature_->setEnabled(false);

  connect(frame_, &ExportFrameWidget::FormatChosen, this, [this](int index) {
    // The list index is compared with the enum value, so the order of the format captions must
    // follow AuxDataFormat; Export relies on the same match.
    temperature_->setEnabled(index == static_cast<int>(AuxDataFormat::CalibratedWithAd590));
  });
  connect(frame_, &ExportFrameWidget::ExportClicked, this, [this] { Export(); });
  connect(frame_, &ExportFrameWidget::CancelClicked, this, [this] { ctx_.host.CloseWindow(Id()); });
  CancelOnEscape([this] { ctx_.host.CloseWindow(Id()); });
}

void Export_Aux::SessionChanged(const ChangeRecord& change) {
  if (change.kind == ChangeKind::Polled || change.Outdates(ShownGeneration())) {
    frame_->CountChanged(ctx_.session.Store().ScienceList.Count(), change.NewFile());
  }
  // Runs for every change, and only after the test above has read ShownGeneration.
  MarkShown();
}

bool Export_Aux::Export() {
  AuxiliaryExportRequest request;
  request.Use(frame_->WriterSettings().TextOptions());
  request.format = static_cast<AuxDataFormat>(frame_->FormatIndex());
  // Passed on as typed; nothing here checks that it is a number.
  request.temperatureText = temperature_->text().toStdString();
  return frame_->RunExport(
      [this, &request](const ExportRange& range, ExportFile& out, const ProgressFn& progress) {
        // The range is known only once the frame calls back. The request is captured by reference,
        // so the callback may run only while Export is active.
        request.range = range;
        return WriteAuxiliaryExport(ctx_.session, request, out, progress);
      });
}

}  // namespace taviron
