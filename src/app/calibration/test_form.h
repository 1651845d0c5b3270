#pragma once

// The General Tests dialog: any sensor number and voltage through the
// conversion routines, showing the value and units.

#include "app/shell/viewer_window.h"

class QLineEdit;
class QPushButton;

namespace taviron {

class TestForm : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "TestForm";

  explicit TestForm(EgseContext& context, QWidget* parent = nullptr);

 private:
  void Command1_Click();

  QLineEdit* txtSensor_ = nullptr;
  QLineEdit* txtVoltage_ = nullptr;
  QLineEdit* txtValue_ = nullptr;
  QLineEdit* txtUnits_ = nullptr;
  QPushButton* Command1_ = nullptr;
};

}  // namespace taviron
