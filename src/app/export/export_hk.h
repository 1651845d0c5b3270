#pragma once

// Export_HK: the housekeeping export dialog.  The export frame plus one
// check box per sensor 1..36, "All sensors", and the sensor sets: choosing
// a set ticks its sensors; a name typed into the box and "Save set" keeps
// the sensors ticked under that name, "Delete set" removes the set shown.
// The dialog remembers its choices for the next opening.

#include <array>

#include "app/shell/viewer_window.h"
#include "core/export/export_dialog_settings.h"
#include "core/export/housekeeping_export.h"
#include "core/export/sensor_sets.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace taviron {

class ExportFrameWidget;

class Export_HK : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Export_HK";

  explicit Export_HK(EgseContext& context, QWidget* parent = nullptr);
  ~Export_HK() override;

  // As a click on "Export"; true when a file was written.
  bool Export();
  // The range follows the entries of the file as it now is.
  void SessionChanged(const ChangeRecord& change) override;

  ExportFrameWidget* Frame() const { return frame_; }
  // Check box of sensor 1..36.
  QCheckBox* SensorBox(int sensor) const { return boxes_[static_cast<size_t>(sensor - 1)]; }
  QCheckBox* AllSensorsBox() const { return allSensors_; }
  QComboBox* SensorSetBox() const { return setBox_; }
  QPushButton* SaveSetButton() const { return saveSet_; }
  QPushButton* DeleteSetButton() const { return deleteSet_; }

  // The ticked sensors, in increasing number.
  std::vector<int> TickedSensors() const;
  // Ticks exactly `sensors` (those the sensor table defines).
  void TickSensors(const std::vector<int>& sensors);
  // As "Save set" with the name in the box; false with a message when the
  // name or the sensors cannot make a set or the file cannot be written.
  bool SaveSensorSet();
  // As "Delete set" for the set in the box.
  bool DeleteSensorSet();
  // The sets as last read from the working folder.
  const SensorSets& Sets() const { return sets_; }

 private:
  ExportDialogSettings Settings() const;
  void ApplySets(const std::string& shown);
  void ChooseSet(const QString& name);
  // "All sensors" ticked when every sensor that can be ticked is.
  void ShowAllSensorsState();
  std::string SetsPath() const;
  // Writes the sets; false with a message when the file was not written.
  bool WriteSets(const SensorSets& sets);

  ExportFrameWidget* frame_ = nullptr;
  std::array<QCheckBox*, kHkSensorBoxes> boxes_{};
  QCheckBox* allSensors_ = nullptr;
  QComboBox* setBox_ = nullptr;
  QPushButton* saveSet_ = nullptr;
  QPushButton* deleteSet_ = nullptr;
  SensorSets sets_;
  std::string setsFault_;
};

}  // namespace taviron
