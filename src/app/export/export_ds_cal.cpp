#include "app/export/export_ds_cal.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/export/export_frame_widget.h"
#include "core/shell/session.h"

namespace taviron {

Export_DS_Cal::Export_DS_Cal(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  const ExportKindDescriptor& kind = ExportKindOf("dscal");
  setWindowTitle(kind.caption);
  frame_ = new ExportFrameWidget(kind, ctx_, this);
  ExportFrameWidget::FitToCaption(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame_);

  // Load: the choices this dialog was last left with; the first time Tab,
  // "ADC Values", From 1 and To Count, "All" not ticked.  Without
  // docking-station data From is 0 and Export cannot be used.
  frame_->ApplySettings(frame_->Remembered());
  ShowListState();

  connect(frame_, &ExportFrameWidget::ExportClicked, this, [this] { Export(); });
  connect(frame_, &ExportFrameWidget::CancelClicked, this, [this] { ctx_.host.CloseWindow(Id()); });
  CancelOnEscape([this] { ctx_.host.CloseWindow(Id()); });
}

Export_DS_Cal::~Export_DS_Cal() { frame_->Remember(frame_->Settings()); }

const std::vector<std::int64_t>& Export_DS_Cal::DsCalList() const {
  return frame_->Items().entries;
}

void Export_DS_Cal::ShowListState() {
  const bool empty = DsCalList().empty();
  if (empty) frame_->FromEdit()->setText("0");
  frame_->SetExportEnabled(!empty);
  // The disabled button says why.
  frame_->ExportButton()->setToolTip(
      empty ? QString::fromStdString(frame_->Kind().nothingToExport(ctx_.session)) : QString());
}

void Export_DS_Cal::SessionChanged(const ChangeRecord& change) {
  // The list holds entry numbers of the file as it now is.
  if (change.kind == ChangeKind::Polled || change.Outdates(ShownGeneration())) {
    frame_->ItemsChanged(change.NewFile());
    ShowListState();
  }
  MarkShown();
}

bool Export_DS_Cal::Export() {
  frame_->Remember(frame_->Settings());
  return frame_->RunExport(ExportJob{});
}

}  // namespace taviron
