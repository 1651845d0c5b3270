#pragma once

// Summary: the overview of the loaded file and the hub that opens the detail
// windows.  The top area shows the file and the store's counts; three tabs
// list every housekeeping, science and information entry, one row each, with
// their "Number of :" blocks.  A double-click on a row opens the matching
// detail window at that entry.

#include <array>

#include "telemetry/packet_store.h"
#include "viewers/viewer_window.h"

class QLabel;
class QTabWidget;

namespace taviron {

class SummaryListModel;
class SummaryListView;

class SummaryWindow : public ViewerWindow {
  Q_OBJECT
 public:
  explicit SummaryWindow(EgseContext& context, QWidget* parent = nullptr);

  // Writes every value of the top area and of the three tabs.
  void Enter_Label_Information();
  // Appends to each list the rows after those already listed.
  void Enter_ListBox_Information();
  // Real-time poll: new values, the new rows, the last row of each list
  // selected.
  void UpDateSummaryForm();
  void UpdateRealtime() override { UpDateSummaryForm(); }

  // The double-click on row `s` (0-based) of a list.
  void Activate_Row(ListId list, int s);

  // Controls (tests).  Value labels carry the names of SummaryFigures'
  // fields as object names ("LanderPackets", "HousekeepingSequenceFrom", ...).
  SummaryListView* List(ListId list) const { return views_[Index(list)]; }
  SummaryListModel* Model(ListId list) const { return models_[Index(list)]; }
  QTabWidget* Tabs() const { return tabs_; }
  QLabel* FileLabel() const { return fileLabel_; }
  QLabel* Value(const char* name) const;

 private:
  static size_t Index(ListId list) { return static_cast<size_t>(list); }
  QWidget* BuildTab(ListId list);
  QLabel* AddValue(const char* name);

  QLabel* fileLabel_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  std::array<SummaryListView*, 3> views_{};
  std::array<SummaryListModel*, 3> models_{};
};

}  // namespace taviron
