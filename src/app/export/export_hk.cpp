/*
 * Puts a grid of sensor boxes beside the shared export frame and turns both into a housekeeping
 * export request. The frame owns the range, the options and the export procedure; this window
 * supplies the entry count, a question to ask before saving and the function that writes the
 * content. Session changes only refresh the count, while the sensor ticks are read afresh at each
 * export.
 */
#include "app/export/export_hk.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>

#include "app/export/export_frame_widget.h"
#include "core/display/user_dialogs.h"
#include "core/shell/session.h"

namespace taviron {

Export_HK::Export_HK(EgseContext& context, QWidget* parent) : ViewerWindow(kId, context, parent) {
  setWindowTitle(kHkCaption);
  ExportFrameTexts texts{kHkRangeFrame, kHkFormatFrame, kHkRangeMessage, {}};
  // The caption order must match HkDataFormat, because Export casts the chosen position to that
  // enum.
  for (const char* caption : kHkFormatCaptions) texts.formats.emplace_back(caption);
  frame_ = new ExportFrameWidget(texts, ExportKind::Housekeeping, ctx_, this);
  ExportFrameWidget::FitToCaption(this);

  auto* sensors = new QGroupBox(this);
  sensors->setObjectName("fraSensors");
  auto* grid = new QGridLayout(sensors);
  constexpr int kRows = 12;
  for (int s = 1; s <= kHkSensorBoxes; ++s) {
    auto* box = new QCheckBox(kHkSensorCaptions[static_cast<size_t>(s - 1)], sensors);
    box->setObjectName(QString("chkSensor%1").arg(s));
    // A sensor the sensor table does not define cannot be exported.
    box->setEnabled(ctx_.session.Sensors().Valid(s));
    // Fills column by column, 12 boxes to each: sensor 12 lands in row 11 of column 0, sensor 13
    // in row 0 of column 1.
    grid->addWidget(box, (s - 1) % kRows, (s - 1) / kRows);
    boxes_[static_cast<size_t>(s - 1)] = box;
  }

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(frame_);
  layout->addWidget(sensors);

  // Load: Tab, "Raw Data", the whole list with "All" ticked.
  frame_->SetCount(ctx_.session.Store().HousekeepingList.Count());
  frame_->SetDelimiter(ExportDelimiter::Tab);
  frame_->SetFormatIndex(0);
  frame_->SetAll(true);

  connect(frame_, &ExportFrameWidget::ExportClicked, this, [this] { Export(); });
  connect(frame_, &ExportFrameWidget::CancelClicked, this, [this] { ctx_.host.CloseWindow(Id()); });
  CancelOnEscape([this] { ctx_.host.CloseWindow(Id()); });
}

void Export_HK::SessionChanged(const ChangeRecord& change) {
  // A poll refreshes the count even if the shown generation is still current. Only a new file
  // forces the range back to the whole list.
  if (change.kind == ChangeKind::Polled || change.Outdates(ShownGeneration())) {
    frame_->CountChanged(ctx_.session.Store().HousekeepingList.Count(), change.NewFile());
  }
  MarkShown();
}

bool Export_HK::Export() {
  HousekeepingExportRequest request;
  request.Use(frame_->WriterSettings().TextOptions());
  request.format = static_cast<HkDataFormat>(frame_->FormatIndex());
  for (int s = 1; s <= kHkSensorBoxes; ++s) {
    if (SensorBox(s)->isChecked()) request.sensors.push_back(s);
  }
  // Without a sensor the file would hold the entry and time columns only:
  // asked once the range is sound, before the file is chosen.
  frame_->SetBeforeSave([this, none = request.sensors.empty()] {
    // The frame keeps this function after Export returns, so the answer is captured by value; a
    // reference to the local request would dangle. Setting it at each export also replaces the
    // answer of the one before.
    return !none || ctx_.dialogs.Message(
                        "No sensor is ticked: the export would hold only the entry number "
                        "and lander time of each packet.  Write it all the same?",
                        MessageButtons::YesNo) == MessageAnswer::Yes;
  });
  return frame_->RunExport(
      [this, &request](const ExportRange& range, ExportFile& out, const ProgressFn& progress) {
        request.range = range;
        return WriteHousekeepingExport(ctx_.session, request, out, progress);
      });
}

}  // namespace taviron
