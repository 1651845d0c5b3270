/*
 * Runs the docking-station calibration export dialog around a list built from the session.
 * BuildList replaces the list and tells the frame its length, and ShowListState then adapts the
 * From box, button and tooltip to whether it is empty. That order holds both at opening and on a
 * session change. Export hands the list to the writer together with the range chosen in the frame.
 */
#include "app/export/export_ds_cal.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/export/export_frame_widget.h"
#include "core/shell/session.h"

namespace taviron {

Export_DS_Cal::Export_DS_Cal(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  setWindowTitle(kDsCalCaption);
  ExportFrameTexts texts{kDsCalRangeFrame, kDsCalFormatFrame, kDsCalRangeMessage, {}};
  for (const char* caption : kDsCalFormatCaptions) texts.formats.emplace_back(caption);
  frame_ = new ExportFrameWidget(texts, ExportKind::DsCal, ctx_, this);
  ExportFrameWidget::FitToCaption(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame_);

  // Load: Tab, "ADC Values", From 1 and To Count, "All" not ticked; without
  // docking-station data From is 0 and Export cannot be used.
  BuildList();
  frame_->SetDelimiter(ExportDelimiter::Tab);
  frame_->SetFormatIndex(0);
  frame_->ResetRange();
  // Has to follow ResetRange, so that the 0 for an empty list is what remains in the From box.
  ShowListState();

  connect(frame_, &ExportFrameWidget::ExportClicked, this, [this] { Export(); });
  connect(frame_, &ExportFrameWidget::CancelClicked, this, [this] { ctx_.host.CloseWindow(Id()); });
  CancelOnEscape([this] { ctx_.host.CloseWindow(Id()); });
}

void Export_DS_Cal::BuildList() {
  list_ = BuildDsCalList(ctx_.session);
  // The range counts positions in this list, not entries of the file: 12 packets give a count of
  // 12 however long the file is.
  frame_->SetCount(static_cast<std::int64_t>(list_.size()));
}

void Export_DS_Cal::ShowListState() {
  if (list_.empty()) frame_->FromEdit()->setText("0");
  // Set both ways, so the button comes back when a later change brings data.
  frame_->SetExportEnabled(!list_.empty());
  // The disabled button says why.
  frame_->ExportButton()->setToolTip(list_.empty() ? QString::fromStdString(NothingToExportMessage(
                                                         ctx_.session, ExportKind::DsCal))
                                                   : QString());
}

void Export_DS_Cal::SessionChanged(const ChangeRecord& change) {
  // The list holds entry numbers of the file as it now is.
  if (change.kind == ChangeKind::Polled || change.Outdates(ShownGeneration())) {
    BuildList();
    // Comes before ShowListState for the same reason as at opening: the frame adjusts its range
    // first, then an empty list puts 0 in From.
    frame_->CountChanged(static_cast<std::int64_t>(list_.size()), change.NewFile());
    ShowListState();
  }
  MarkShown();
}

bool Export_DS_Cal::Export() {
  DsCalExportRequest request;
  request.Use(frame_->WriterSettings().TextOptions());
  // A plain cast of the index, so the format captions must stand in the order of DsCalDataFormat.
  request.format = static_cast<DsCalDataFormat>(frame_->FormatIndex());
  request.sourceName = ctx_.session.DataFileName();
  return frame_->RunExport(
      [this, &request](const ExportRange& range, ExportFile& out, const ProgressFn& progress) {
        // Filled in when the frame calls back with the range; the rest of the request is fixed
        // beforehand.
        request.range = range;
        return WriteDsCalExport(ctx_.session, list_, request, out, progress);
      });
}

}  // namespace taviron
