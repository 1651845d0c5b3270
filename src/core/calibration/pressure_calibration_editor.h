#pragma once

// What the pressure sensor calibration dialog does, without widgets: the
// rows it shows (label and the two box texts), Modify, Reset, Accept and
// Cancel with their questions, and the saving and reloading of the file.
// The dialog copies the box texts in before Accept and shows Rows() after
// each action.

#include <functional>
#include <string>
#include <vector>

#include "core/calibration/config_tables.h"
#include "core/display/user_dialogs.h"

namespace taviron {

// Message texts of the dialog.
inline constexpr const char* kModifyWarning =
    "Warning - modifying the pressure sensor calibration will alter the display of the pressure "
    "sensor values";
inline constexpr const char* kAcceptQuestion =
    "Are you sure that you want to change the pressure sensor calibration values";

// Text of a calibration box for x: spaces that right-align the number in a
// proportional font (two spaces for one digit), then x as "#0.0000".
// Values too wide for the alignment (|x| of 10000 or more, 1000 or more when
// negative) get no spaces.
std::string CalibrationBoxText(double x);

struct CalibrationRowText {
  std::string label;
  std::string atmosphere;
  std::string vacuum;
};

class PressureCalibrationEditor {
 public:
  // `inUse` is the run's one calibration table; every change to it goes
  // through `replace` (the session, which tells the windows), so that it
  // takes effect at once for every later conversion.  `filePath` is
  // Pressure Sensors.txt, `defaultPath` the manufacturer's defaults.
  using ReplaceFn = std::function<void(PressureCalibrationTable)>;
  PressureCalibrationEditor(const PressureCalibrationTable& inUse, ReplaceFn replace,
                            const SensorTable& sensors, std::string filePath,
                            std::string defaultPath, UserDialogs& dialogs);

  bool CalibrationModified() const { return modified_; }
  // True once Modify was confirmed: the boxes may be typed into.
  bool Editable() const { return editable_; }
  // Rows 1..n of the table, in order (element 0 is row 1).
  const std::vector<CalibrationRowText>& Rows() const { return rows_; }

  // The box texts as they stand in the dialog (row is 1-based).
  void SetAtmosphereText(int row, const std::string& text);
  void SetVacuumText(int row, const std::string& text);

  // The table in use changed (the session says so): unless the boxes are
  // open for typing, the rows show it.
  void Refresh();
  void Modify();
  void Reset();
  // True when the dialog is to close (false: the save failed and the
  // dialog stays open with the values typed).
  bool Accept();
  // Reloads the saved calibration; the dialog then closes.
  void Cancel();
  // The dialog was closed from its frame: unsaved changes are dropped like
  // Cancel, without messages.
  void Discard();

 private:
  void FillRows();
  // Replaces the table with the file's; on a fault shows it (when `report`)
  // and keeps the table.
  bool Reload(const std::string& path, bool report);

  const PressureCalibrationTable& table_;
  ReplaceFn replace_;
  const SensorTable& sensors_;
  std::string filePath_;
  std::string defaultPath_;
  UserDialogs& dialogs_;
  bool modified_ = false;
  bool editable_ = false;
  std::vector<CalibrationRowText> rows_;
  std::vector<CalibrationRowText> shown_;  // the texts as the dialog last wrote them
};

}  // namespace taviron
