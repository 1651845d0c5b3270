#pragma once

// Export_HK: the housekeeping export dialog.  The export frame plus one
// check box per sensor 1..36; the file content is written by
// WriteHousekeepingExport.

#include <array>

#include "app/shell/viewer_window.h"
#include "core/export/housekeeping_export.h"

class QCheckBox;

namespace taviron {

class ExportFrameWidget;

class Export_HK : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Export_HK";

  explicit Export_HK(EgseContext& context, QWidget* parent = nullptr);

  // As a click on "Export"; true when a file was written.
  bool Export();
  // The range follows the entries of the file as it now is.
  void SessionChanged(const ChangeRecord& change) override;

  ExportFrameWidget* Frame() const { return frame_; }
  // Check box of sensor 1..36.
  QCheckBox* SensorBox(int sensor) const { return boxes_[static_cast<size_t>(sensor - 1)]; }

 private:
  ExportFrameWidget* frame_ = nullptr;
  std::array<QCheckBox*, kHkSensorBoxes> boxes_{};
};

}  // namespace taviron
