#include "app/export/export_spectra.h"

#include <QVBoxLayout>

#include "app/export/export_frame_widget.h"
#include "core/shell/session.h"

namespace taviron {

Export_Spectra::Export_Spectra(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  const ExportKindDescriptor& kind = ExportKindOf("spectra");
  setWindowTitle(kind.caption);
  frame_ = new ExportFrameWidget(kind, ctx_, this);
  ExportFrameWidget::FitToCaption(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame_);

  // Load: the choices this dialog was last left with; the first time Tab,
  // "Raw Data ", From 1 and To Count, "All" not ticked.
  frame_->ApplySettings(frame_->Remembered());

  connect(frame_, &ExportFrameWidget::ExportClicked, this, [this] { Export(); });
  connect(frame_, &ExportFrameWidget::CancelClicked, this, [this] { ctx_.host.CloseWindow(Id()); });
  CancelOnEscape([this] { ctx_.host.CloseWindow(Id()); });
}

Export_Spectra::~Export_Spectra() { frame_->Remember(frame_->Settings()); }

void Export_Spectra::SessionChanged(const ChangeRecord& change) {
  if (change.kind == ChangeKind::Polled || change.Outdates(ShownGeneration())) {
    frame_->ItemsChanged(change.NewFile());
  }
  MarkShown();
}

bool Export_Spectra::Export() {
  frame_->Remember(frame_->Settings());
  return frame_->RunExport(ExportJob{});
}

}  // namespace taviron
