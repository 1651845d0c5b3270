#pragma once

// Export_Aux: the auxiliary export dialog.  The export frame plus the AD590
// temperature box of the with-correction format; the file content is
// written by WriteAuxiliaryExport.  The dialog remembers its choices for the
// next opening.

#include "app/shell/viewer_window.h"
#include "core/export/auxiliary_export.h"
#include "core/export/export_dialog_settings.h"

class QLineEdit;

namespace taviron {

class ExportFrameWidget;

class Export_Aux : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Export_Aux";

  explicit Export_Aux(EgseContext& context, QWidget* parent = nullptr);
  ~Export_Aux() override;

  // As a click on "Export"; true when a file was written.
  bool Export();
  // The range follows the entries of the file as it now is.
  void SessionChanged(const ChangeRecord& change) override;

  ExportFrameWidget* Frame() const { return frame_; }
  QLineEdit* TemperatureBox() const { return temperature_; }

 private:
  ExportDialogSettings Settings() const;
  ExportFrameWidget* frame_ = nullptr;
  QLineEdit* temperature_ = nullptr;
};

}  // namespace taviron
