#pragma once

// Export_Spectra: the spectra export dialog.  Its range counts the spectra
// of the file when it opens (complete spectra, then GC spectra); the file
// content is written by WriteSpectraExport.

#include "app/shell/viewer_window.h"
#include "core/export/spectra_export.h"

namespace taviron {

class ExportFrameWidget;

class Export_Spectra : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Export_Spectra";

  explicit Export_Spectra(EgseContext& context, QWidget* parent = nullptr);
  ~Export_Spectra() override;

  // As a click on "Export"; true when a file was written.
  bool Export();
  // The range follows the entries of the file as it now is.
  void SessionChanged(const ChangeRecord& change) override;

  ExportFrameWidget* Frame() const { return frame_; }

 private:
  ExportFrameWidget* frame_ = nullptr;
};

}  // namespace taviron
