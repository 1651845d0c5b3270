#pragma once

// The AD590 temperature dialog: sets the cold-junction temperature that the
// auxiliary data window uses, stored as an EMF in ColdJunctionEmf.

#include "app/shell/viewer_window.h"

class QLineEdit;
class QPushButton;

namespace taviron {

class AD590_Cal : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "AD590_Cal";

  explicit AD590_Cal(EgseContext& context, QWidget* parent = nullptr);
  // The temperature shown follows the stored EMF until the user types.
  void SessionChanged(const ChangeRecord& change) override;

 private:
  void cmdAccept_Click();
  void cmdCancel_Click();
  void Finish();

  QLineEdit* txtTemperature_ = nullptr;
  QPushButton* cmdAccept_ = nullptr;
  QPushButton* cmdCancel_ = nullptr;
};

}  // namespace taviron
