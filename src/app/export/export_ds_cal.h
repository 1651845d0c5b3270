#pragma once

// Export_DS_Cal: the docking-station calibration export dialog.  Its list of
// docking-station sensor data packets is built when it opens (the kind's
// items); the file content is written by WriteDsCalExport.  The dialog
// remembers its choices for the next opening.

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/viewer_window.h"
#include "core/export/ds_cal_export.h"

namespace taviron {

class ExportFrameWidget;

class Export_DS_Cal : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Export_DS_Cal";

  explicit Export_DS_Cal(EgseContext& context, QWidget* parent = nullptr);
  ~Export_DS_Cal() override;

  // As a click on "Export"; true when a file was written.
  bool Export();
  // The list and range follow the file as it now is.
  void SessionChanged(const ChangeRecord& change) override;

  ExportFrameWidget* Frame() const { return frame_; }
  const std::vector<std::int64_t>& DsCalList() const;

 private:
  // Without docking-station data From is 0 and Export cannot be used.
  void ShowListState();

  ExportFrameWidget* frame_ = nullptr;
};

}  // namespace taviron
