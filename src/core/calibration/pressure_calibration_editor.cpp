/*
 * Holds the box texts of the calibration dialog and carries them into the table and its file.
 * table_ refers to the table in use and is just read here; a change goes out through replace_, and
 * FillRows then rebuilds the texts from table_, so replace_ must have updated that table by the
 * time it returns. rows_ holds the texts as typed and shown_ the texts as last filled in; Accept
 * compares the two to find the edits. modified_ records that there is something to save or to
 * undo.
 */
#include "core/calibration/pressure_calibration_editor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/calibration/conversion.h"
#include "core/calibration/field_reader.h"
#include "core/display/number_format.h"

namespace taviron {

std::string CalibrationBoxText(double x) {
  const double magnitude = std::fabs(x);
  int pad = 6;
  // Each further digit before the point costs two spaces: 12.5 gets 6 - 2 x 1 = 4 and 1013.25 gets
  // 0. The small addend keeps a power of ten from being floored one too low when its logarithm
  // comes out just under the whole number.
  if (magnitude > 1) pad = 6 - 2 * static_cast<int>(std::floor(Log10(magnitude + 0.000001)));
  if (x < 0) pad -= 1;
  if (pad < 0) pad = 0;
  return std::string(static_cast<size_t>(pad), ' ') + FormatFixed(x, 4);
}

PressureCalibrationEditor::PressureCalibrationEditor(const PressureCalibrationTable& inUse,
                                                     ReplaceFn replace, const SensorTable& sensors,
                                                     std::string filePath, std::string defaultPath,
                                                     UserDialogs& dialogs)
    : table_(inUse),
      replace_(std::move(replace)),
      sensors_(sensors),
      filePath_(std::move(filePath)),
      defaultPath_(std::move(defaultPath)),
      dialogs_(dialogs) {
  FillRows();
}

void PressureCalibrationEditor::FillRows() {
  rows_.clear();
  for (int i = 1; i <= table_.Count(); ++i) {
    const PressureCalibrationRow& row = table_[i];
    CalibrationRowText text;
    text.label = sensors_.Valid(row.SensorNumber) ? sensors_[row.SensorNumber].Label
                                                  : "Sensor " + Dec(row.SensorNumber);
    text.atmosphere = CalibrationBoxText(row.AtmosphereMillivolts);
    text.vacuum = CalibrationBoxText(row.VacuumMillivolts);
    rows_.push_back(std::move(text));
  }
  shown_ = rows_;
}

void PressureCalibrationEditor::SetAtmosphereText(int row, const std::string& text) {
  if (row >= 1 && row <= static_cast<int>(rows_.size())) {
    rows_[static_cast<size_t>(row - 1)].atmosphere = text;
  }
}

void PressureCalibrationEditor::SetVacuumText(int row, const std::string& text) {
  if (row >= 1 && row <= static_cast<int>(rows_.size())) {
    rows_[static_cast<size_t>(row - 1)].vacuum = text;
  }
}

bool PressureCalibrationEditor::Reload(const std::string& path, bool report) {
  PressureResult loaded = LoadPressureCalibration(path);
  if (!loaded.table) {
    if (report && loaded.error) dialogs_.Message(loaded.error->message);
    return false;
  }
  replace_(std::move(*loaded.table));
  return true;
}

void PressureCalibrationEditor::Refresh() {
  if (!editable_) FillRows();
}

void PressureCalibrationEditor::Modify() {
  if (dialogs_.Message(kModifyWarning, MessageButtons::OkCancel) == MessageAnswer::Ok) {
    modified_ = true;
    editable_ = true;
    return;
  }
  // Cancel: back to the saved calibration, and the boxes show it.
  if (Reload(filePath_, true)) FillRows();
}

void PressureCalibrationEditor::Reset() {
  if (dialogs_.Message(kModifyWarning, MessageButtons::OkCancel) != MessageAnswer::Ok) return;
  // A failed load leaves the table and modified_ alone. On success the defaults are in use at
  // once, but the file at filePath_ keeps its old values until Accept saves.
  if (!Reload(defaultPath_, true)) return;
  modified_ = true;
  FillRows();
}

bool PressureCalibrationEditor::Accept() {
  if (!modified_) return true;
  if (dialogs_.Message(kAcceptQuestion, MessageButtons::YesNo) != MessageAnswer::Yes) {
    // Nothing is written; memory goes back to what the file holds.
    Reload(filePath_, true);
    return true;
  }
  // A box keeps its exact value unless its text was changed; a changed
  // text that is not a number is ignored.
  PressureCalibrationTable edited = table_;
  // The table may have been replaced since the rows were filled, so the smaller count keeps the
  // loop inside both.
  const int n = std::min(edited.Count(), static_cast<int>(rows_.size()));
  for (int i = 1; i <= n; ++i) {
    const CalibrationRowText& now = rows_[static_cast<size_t>(i - 1)];
    const CalibrationRowText& was = shown_[static_cast<size_t>(i - 1)];
    // Comparing texts keeps digits the box does not show: 12.34567 appears as 12.3457, and if left
    // untouched it stays 12.34567 in the edited table.
    if (now.atmosphere != was.atmosphere) {
      if (auto v = ParseNumber(now.atmosphere)) edited[i].AtmosphereMillivolts = *v;
    }
    if (now.vacuum != was.vacuum) {
      if (auto v = ParseNumber(now.vacuum)) edited[i].VacuumMillivolts = *v;
    }
  }
  // Saving comes before replace_, so a failed save leaves nothing in memory to undo.
  if (auto error = SavePressureCalibration(filePath_, edited)) {
    // The file and the table in use stay as they were.
    dialogs_.Message(*error);
    return false;
  }
  replace_(std::move(edited));
  modified_ = false;
  FillRows();
  return true;
}

void PressureCalibrationEditor::Cancel() { Reload(filePath_, true); }

void PressureCalibrationEditor::Discard() {
  // After a saved Accept modified_ is false, so closing the dialog does not read the file again.
  if (modified_) Reload(filePath_, false);
}

}  // namespace taviron
