#pragma once

// Limits_Form: the live limits monitor.  The state of every sensor with
// limits, the unacknowledged alarms (acknowledged one by one or all at
// once) and every transition of the session (entry, lander time, sensor,
// value, from -> to), newest last, following real-time collection.  A
// double click on a transition opens the housekeeping window at its entry.
// Everything shown is the session's monitor and the main window's alarm
// list; the window keeps no state of its own.

#include <QAbstractTableModel>
#include <cstdint>

#include "app/shell/viewer_window.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableView;
class QTableWidget;

namespace taviron {

class Session;

// The transitions of the session's monitor as table rows; appends signal
// only the new rows.
class TransitionModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TransitionModel(const Session& session, QObject* parent = nullptr);
  // Takes in what the monitor holds now: new rows after a poll, all rows
  // again after a new generation.  True when rows were added.
  bool Sync();
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // The housekeeping entry of row `row` (0 when none).
  std::int64_t EntryAt(int row) const;
  // Lander times are written another way: the time cells are read again.
  void TimesChanged();

 private:
  const Session& session_;
  int rows_ = 0;
  std::uint64_t generation_ = 0;
};

class Limits_Form : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Limits_Form";

  explicit Limits_Form(EgseContext& context, QWidget* parent = nullptr);

  void SessionChanged(const ChangeRecord& change) override;
  // The alarms changed (raised or acknowledged).
  void Update() override;
  // Opens the housekeeping window at the entry of transition row `row`.
  void OpenTransition(int row);
  // Acknowledges the selected alarms (the first listed when none is
  // selected).
  void AcknowledgeSelected();
  void AcknowledgeAll();

  QTableWidget* States() const { return states_; }
  TransitionModel* Transitions() const { return model_; }
  QListWidget* AlarmsList() const { return alarms_; }
  QLabel* Summary() const { return summary_; }
  QSize sizeHint() const override;

 protected:
  void ScaleChanged() override;

 private:
  void FitColumns();
  void ShowStates();
  void ShowAlarms();
  void ShowSummary();

  QLabel* summary_ = nullptr;
  QTableWidget* states_ = nullptr;
  QListWidget* alarms_ = nullptr;
  QPushButton* acknowledge_ = nullptr;
  QPushButton* acknowledgeAll_ = nullptr;
  QTableView* transitions_ = nullptr;
  TransitionModel* model_ = nullptr;
};

}  // namespace taviron
