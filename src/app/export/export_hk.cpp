#include "app/export/export_hk.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

#include "app/export/export_frame_widget.h"
#include "core/display/user_dialogs.h"
#include "core/shell/session.h"

namespace taviron {

Export_HK::Export_HK(EgseContext& context, QWidget* parent) : ViewerWindow(kId, context, parent) {
  const ExportKindDescriptor& kind = ExportKindOf("hk");
  setWindowTitle(kind.caption);
  frame_ = new ExportFrameWidget(kind, ctx_, this);
  ExportFrameWidget::FitToCaption(this);

  auto* sensors = new QGroupBox(this);
  sensors->setObjectName("fraSensors");
  auto* column = new QVBoxLayout(sensors);
  allSensors_ = new QCheckBox("All sensors", sensors);
  allSensors_->setObjectName("chkAllSensors");
  column->addWidget(allSensors_);

  // The sensor sets, under the frame's choices.
  auto* sets = new QHBoxLayout;
  sets->addWidget(new QLabel("Sensor set", this));
  setBox_ = new QComboBox(this);
  setBox_->setObjectName("cboSensorSet");
  setBox_->setEditable(true);
  setBox_->setInsertPolicy(QComboBox::NoInsert);
  setBox_->setMinimumContentsLength(12);
  setBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setBox_->lineEdit()->setPlaceholderText("name");
  setBox_->setToolTip("Choose a set to tick its sensors, or type a name and Save set");
  sets->addWidget(setBox_, 1);
  saveSet_ = new QPushButton("Save set", this);
  saveSet_->setObjectName("cmdSaveSet");
  sets->addWidget(saveSet_);
  deleteSet_ = new QPushButton("Delete set", this);
  deleteSet_->setObjectName("cmdDeleteSet");
  sets->addWidget(deleteSet_);
  frame_->ExtraLayout()->addLayout(sets);

  auto* grid = new QGridLayout;
  constexpr int kRows = 12;
  for (int s = 1; s <= kHkSensorBoxes; ++s) {
    auto* box = new QCheckBox(kHkSensorCaptions[static_cast<size_t>(s - 1)], sensors);
    box->setObjectName(QString("chkSensor%1").arg(s));
    // A sensor the sensor table does not define cannot be exported.
    box->setEnabled(ctx_.session.Sensors().Valid(s));
    grid->addWidget(box, (s - 1) % kRows, (s - 1) / kRows);
    boxes_[static_cast<size_t>(s - 1)] = box;
    connect(box, &QCheckBox::toggled, this, [this] { ShowAllSensorsState(); });
  }
  column->addLayout(grid);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(frame_);
  layout->addWidget(sensors);

  // Load: the choices this dialog was last left with; the first time Tab,
  // "Raw Data", the whole list with "All" ticked and no sensor.
  const ExportDialogSettings remembered = frame_->Remembered();
  frame_->ApplySettings(remembered);
  TickSensors(remembered.sensors);
  ApplySets("");

  connect(allSensors_, &QCheckBox::clicked, this, [this](bool ticked) {
    std::vector<int> all;
    if (ticked) {
      for (int s = 1; s <= kHkSensorBoxes; ++s) all.push_back(s);
    }
    TickSensors(all);
  });
  connect(setBox_, &QComboBox::textActivated, this,
          [this](const QString& name) { ChooseSet(name); });
  connect(saveSet_, &QPushButton::clicked, this, [this] { SaveSensorSet(); });
  connect(deleteSet_, &QPushButton::clicked, this, [this] { DeleteSensorSet(); });
  connect(frame_, &ExportFrameWidget::ExportClicked, this, [this] { Export(); });
  connect(frame_, &ExportFrameWidget::CancelClicked, this, [this] { ctx_.host.CloseWindow(Id()); });
  CancelOnEscape([this] { ctx_.host.CloseWindow(Id()); });
}

Export_HK::~Export_HK() { frame_->Remember(Settings()); }

ExportDialogSettings Export_HK::Settings() const {
  ExportDialogSettings s = frame_->Settings();
  s.sensors = TickedSensors();
  return s;
}

std::vector<int> Export_HK::TickedSensors() const {
  std::vector<int> ticked;
  for (int s = 1; s <= kHkSensorBoxes; ++s) {
    if (SensorBox(s)->isChecked()) ticked.push_back(s);
  }
  return ticked;
}

void Export_HK::TickSensors(const std::vector<int>& sensors) {
  for (int s = 1; s <= kHkSensorBoxes; ++s) {
    QCheckBox* box = SensorBox(s);
    const QSignalBlocker quiet(box);
    const bool wanted = std::find(sensors.begin(), sensors.end(), s) != sensors.end();
    box->setChecked(wanted && box->isEnabled());
  }
  ShowAllSensorsState();
}

void Export_HK::ShowAllSensorsState() {
  bool any = false;
  bool all = true;
  for (QCheckBox* box : boxes_) {
    if (!box->isEnabled()) continue;
    any = true;
    all = all && box->isChecked();
  }
  allSensors_->setChecked(any && all);
}

std::string Export_HK::SetsPath() const { return ctx_.session.ConfigPath(kSensorSetsPath); }

void Export_HK::ApplySets(const std::string& shown) {
  const SensorSetsResult read = LoadSensorSets(SetsPath());
  sets_ = read.sets;
  setsFault_ = read.fault;
  const QSignalBlocker quiet(setBox_);
  setBox_->clear();
  for (const SensorSet& set : sets_.sets) setBox_->addItem(QString::fromStdString(set.name));
  setBox_->setCurrentIndex(-1);
  setBox_->setEditText(QString::fromStdString(shown));
  deleteSet_->setEnabled(!sets_.sets.empty());
}

void Export_HK::ChooseSet(const QString& name) {
  if (const SensorSet* set = sets_.Find(name.toStdString())) TickSensors(set->sensors);
}

bool Export_HK::WriteSets(const SensorSets& sets) {
  if (!setsFault_.empty()) {
    // A line that could not be read would be lost.
    ctx_.dialogs.Message(
        "The sensor sets are not saved, so that no line of the file is lost: " + setsFault_,
        MessageButtons::Ok);
    return false;
  }
  if (std::optional<std::string> error = SaveSensorSets(SetsPath(), sets)) {
    ctx_.dialogs.Message(*error, MessageButtons::Ok);
    return false;
  }
  return true;
}

bool Export_HK::SaveSensorSet() {
  std::string why;
  const std::optional<std::string> name = SensorSetName(setBox_->currentText().toStdString(), &why);
  if (!name) {
    ctx_.dialogs.Message(why, MessageButtons::Ok);
    return false;
  }
  const std::vector<int> ticked = TickedSensors();
  if (ticked.empty()) {
    ctx_.dialogs.Message("Tick the sensors of the set first", MessageButtons::Ok);
    return false;
  }
  // Read again: someone else may have saved a set meanwhile.
  ApplySets(*name);
  SensorSets sets = sets_;
  if (const SensorSet* old = sets.Find(*name); old && old->sensors != ticked) {
    if (ctx_.dialogs.Message("Replace the sensors of the set \"" + *name + "\"?",
                             MessageButtons::YesNo) != MessageAnswer::Yes) {
      return false;
    }
  }
  sets.Put(*name, ticked);
  if (!WriteSets(sets)) return false;
  ApplySets(*name);
  return true;
}

bool Export_HK::DeleteSensorSet() {
  const std::string name = setBox_->currentText().trimmed().toStdString();
  ApplySets(name);
  SensorSets sets = sets_;
  if (!sets.Remove(name)) {
    ctx_.dialogs.Message("There is no sensor set \"" + name + "\"", MessageButtons::Ok);
    return false;
  }
  if (ctx_.dialogs.Message("Delete the sensor set \"" + name + "\"?", MessageButtons::YesNo) !=
      MessageAnswer::Yes) {
    return false;
  }
  if (!WriteSets(sets)) return false;
  ApplySets("");
  return true;
}

void Export_HK::SessionChanged(const ChangeRecord& change) {
  if (change.kind == ChangeKind::Polled || change.Outdates(ShownGeneration())) {
    frame_->ItemsChanged(change.NewFile());
  }
  MarkShown();
}

bool Export_HK::Export() {
  frame_->Remember(Settings());
  ExportJob job;
  job.sensors = TickedSensors();
  // Without a sensor the file would hold the entry and time columns only:
  // asked once the range is sound, before the file is chosen.
  frame_->SetBeforeSave([this, none = job.sensors.empty()] {
    return !none || ctx_.dialogs.Message(
                        "No sensor is ticked: the export would hold only the entry number "
                        "and lander time of each packet.  Write it all the same?",
                        MessageButtons::YesNo) == MessageAnswer::Yes;
  });
  return frame_->RunExport(job);
}

}  // namespace taviron
