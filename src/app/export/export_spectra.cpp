/*
 * Wraps the shared export frame in a window for spectra and hands it a spectra count and a writing
 * function. The options are read when an export starts, but the range is added only once the frame
 * has checked it. Session changes pass a new count to the frame.
 */
#include "app/export/export_spectra.h"

#include <QVBoxLayout>

#include "app/export/export_frame_widget.h"
#include "core/shell/session.h"

namespace taviron {

Export_Spectra::Export_Spectra(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  setWindowTitle(kSpectraCaption);
  ExportFrameTexts texts{kSpectraRangeFrame, kSpectraFormatFrame, kSpectraRangeMessage, {}};
  // Export casts the button position to SpectraDataFormat, so captions and enum must keep the same
  // order.
  for (const char* caption : kSpectraFormatCaptions) texts.formats.emplace_back(caption);
  frame_ = new ExportFrameWidget(texts, ExportKind::Spectra, ctx_, this);
  ExportFrameWidget::FitToCaption(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame_);

  // Load: Tab, "Raw Data ", From 1 and To Count, "All" not ticked.
  frame_->SetCount(SpectraCount(ctx_.session.Store()));
  frame_->SetDelimiter(ExportDelimiter::Tab);
  frame_->SetFormatIndex(0);
  frame_->ResetRange();

  connect(frame_, &ExportFrameWidget::ExportClicked, this, [this] { Export(); });
  connect(frame_, &ExportFrameWidget::CancelClicked, this, [this] { ctx_.host.CloseWindow(Id()); });
  CancelOnEscape([this] { ctx_.host.CloseWindow(Id()); });
}

void Export_Spectra::SessionChanged(const ChangeRecord& change) {
  if (change.kind == ChangeKind::Polled || change.Outdates(ShownGeneration())) {
    frame_->CountChanged(SpectraCount(ctx_.session.Store()), change.NewFile());
  }
  MarkShown();
}

bool Export_Spectra::Export() {
  SpectraExportRequest request;
  request.Use(frame_->WriterSettings().TextOptions());
  request.format = static_cast<SpectraDataFormat>(frame_->FormatIndex());
  request.sourceName = ctx_.session.DataFileName();
  return frame_->RunExport(
      [this, &request](const ExportRange& range, ExportFile& out, const ProgressFn& progress) {
        // The request is captured by reference and completed here; it lives until RunExport
        // returns.
        request.range = range;
        return WriteSpectraExport(ctx_.session, request, out, progress);
      });
}

}  // namespace taviron
