#pragma once

// Events_Form: the information packets of the session as a live list, each
// with its decoded plain-language text, warnings and the instrument's limit
// events marked, filtered by kind, category and text, newest last and
// following real-time collection.  A double click opens the information
// window on the packet.  The rows are the core's events feed.

#include <QAbstractTableModel>
#include <cstdint>
#include <vector>

#include "app/shell/viewer_window.h"
#include "core/information/event_feed.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace taviron {

// The rows of the feed that pass the filter.
class EventListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit EventListModel(const EventFeed& feed, QObject* parent = nullptr);
  // Takes in the feed after `update`: only its new rows when it was not
  // rebuilt.
  void Take(const EventFeedUpdate& update);
  void SetFilter(const EventFilter& filter);
  const EventFilter& Filter() const { return filter_; }
  // The feed row shown in row `row`; nullptr when none.
  const EventRow* RowAt(int row) const;
  // Lander times written in `format` (every row again).
  void SetTimeFormat(LanderTimeFormat format);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  const EventFeed& feed_;
  EventFilter filter_;
  std::vector<std::size_t> shown_;  // indexes into feed_.Rows()
  LanderTimeFormat format_ = LanderTimeFormat::Seconds;
};

class Events_Form : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Events_Form";

  explicit Events_Form(EgseContext& context, QWidget* parent = nullptr);

  void SessionChanged(const ChangeRecord& change) override;
  // Opens the information window on the packet of list row `row`.
  void OpenEvent(int row);
  // The filter from the controls.
  void ApplyFilter();

  const EventFeed& Feed() const { return feed_; }
  EventListModel* Model() const { return model_; }
  QTableView* View() const { return view_; }
  QComboBox* KindBox() const { return kind_; }
  QComboBox* CategoryBox() const { return category_; }
  QLineEdit* TextBox() const { return text_; }
  QLabel* CountLabel() const { return count_; }
  QSize sizeHint() const override;

 protected:
  void ScaleChanged() override;

 private:
  void FitColumns();
  void ShowCount();
  void Take(const EventFeedUpdate& update);

  EventFeed feed_;
  EventListModel* model_ = nullptr;
  QComboBox* kind_ = nullptr;
  QComboBox* category_ = nullptr;
  QLineEdit* text_ = nullptr;
  QLabel* count_ = nullptr;
  QTableView* view_ = nullptr;
};

}  // namespace taviron
