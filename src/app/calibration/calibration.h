#pragma once

// The pressure sensor calibration dialog: one row per gauge (sensor label,
// atmosphere and vacuum reading boxes, 400 twips apart), Modify, Reset,
// Accept and Cancel.  The work is done by PressureCalibrationEditor on the
// run's one calibration table.

#include <memory>
#include <vector>

#include "app/shell/viewer_window.h"
#include "core/calibration/pressure_calibration_editor.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace taviron {

class Calibration : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Calibration";

  explicit Calibration(EgseContext& context, QWidget* parent = nullptr);
  ~Calibration() override;

  const PressureCalibrationEditor& Editor() const { return *editor_; }
  // A calibration changed elsewhere shows at once (the boxes being typed
  // into are left alone).
  void SessionChanged(const ChangeRecord& change) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void cmdModify_Click();
  void cmdReset_Click();
  void cmdAccept_Click();
  void cmdCancel_Click();

  // The box texts as typed go to the editor before each action.
  void ReadBoxes();
  // Shows the editor's rows; rebuilds them when the table changed size.
  void ShowRows();
  void BuildRows(int count);
  void LayOut();
  void Finish();

  std::unique_ptr<PressureCalibrationEditor> editor_;
  bool finished_ = false;

  // Element 0 of each array is the template; elements 1..n the rows.
  std::vector<QLabel*> lblSensor_;
  std::vector<QLineEdit*> txtAtmosphere_;
  std::vector<QLineEdit*> txtVacuum_;

  QLabel* lblModify_ = nullptr;
  QLabel* lblReset_ = nullptr;
  QPushButton* cmdModify_ = nullptr;
  QPushButton* cmdReset_ = nullptr;
  QPushButton* cmdAccept_ = nullptr;
  QPushButton* cmdCancel_ = nullptr;
};

}  // namespace taviron
