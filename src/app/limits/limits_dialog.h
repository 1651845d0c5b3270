#pragma once

// Limits_Dialog (Calibration > Limits...): the limits of every sensor, one
// row per sensor of the sensor table with its label, the yellow and red
// limits on either side and the persistence.  Save checks the rows, writes
// EGSE_info\Limits.txt atomically and gives the session the new table (every
// window then shows the states it gives); Revert shows the table in use.

#include <vector>

#include "app/shell/viewer_window.h"
#include "core/limits/limit_editor.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace taviron {

class Limits_Dialog : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Limits_Dialog";

  explicit Limits_Dialog(EgseContext& context, QWidget* parent = nullptr);

  // The limits replaced elsewhere show at once, unless rows are being edited.
  void SessionChanged(const ChangeRecord& change) override;

  // True when the file was written and the session took the table.
  bool Save();
  void Revert();

  // The rows as the boxes stand.
  std::vector<LimitEditRow> Rows() const;
  bool Edited() const { return edited_; }
  QTableWidget* Table() const { return table_; }
  QLabel* Status() const { return status_; }
  QSize sizeHint() const override;

 protected:
  void ScaleChanged() override;

 private:
  void ShowRows(const std::vector<LimitEditRow>& rows);

  QTableWidget* table_ = nullptr;
  QLabel* status_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* revert_ = nullptr;
  bool edited_ = false;
  bool filling_ = false;
};

}  // namespace taviron
