#pragma once

// Summary: the overview of the loaded file and the hub that opens the detail
// windows.  The top area shows the file and the store's counts; three tabs
// list every housekeeping, science and information entry, one row each, with
// their "Number of :" blocks.  A double-click on a row opens the matching
// detail window at that entry (so does Enter on the current row).  Each tab
// has a filter field over its list, a "Go to entry" box, and Ctrl+C copies
// the selected rows of the tab on show.

#include <array>
#include <cstdint>
#include <string>

#include "app/display/goto_box.h"
#include "app/shell/viewer_window.h"
#include "core/telemetry/packet_store.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace taviron {

class SummaryListModel;
class SummaryListView;

class Summary : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Summary";

  explicit Summary(EgseContext& context, QWidget* parent = nullptr);

  // Writes every value of the top area and of the three tabs.
  void Enter_Label_Information();
  // Appends to each list the rows after those already listed.
  void Enter_ListBox_Information();
  // Real-time poll: new values, the new rows, the last row of each list
  // selected.
  void UpDateSummaryForm(const ChangeRecord& poll);
  void SessionChanged(const ChangeRecord& change) override;

  // The double-click on row `s` (0-based) of a list as shown: acts on the
  // entry that the row shows (its own number, filtered or not).
  void Activate_Row(ListId list, int s);
  // The double-click on entry k (1-based) of a list.
  void Activate_Entry(ListId list, std::int64_t k);

  // Parses the list's filter field and shows the entries that pass; a fault
  // in the text is shown under the field and the list shows every entry.
  void ApplyFilter(ListId list);
  // "Go to entry": selects entry `text` of the list and scrolls to it.
  // False, with a message beside the box, when the text is not the number
  // of an entry shown.
  bool GoToEntry(ListId list, const QString& text);
  // "Go to time": selects the first entry at the latest lander time at or
  // before `text` (seconds, hh:mm:ss or d hh:mm:ss).  False, with a
  // message, when there is none or it does not pass the filter.
  bool GoToTime(ListId list, const QString& text);
  // The texts of the list's selected rows, one per line (at most
  // kMaxCopyRows of them).
  QString SelectedRowsText(ListId list) const;
  // Ctrl+C: puts the selected rows of the tab on show on the clipboard.
  void CopySelection();
  static constexpr std::int64_t kMaxCopyRows = 1000000;

  // Controls (tests).  Value labels carry the names of SummaryFigures'
  // fields as object names ("LanderPackets", "HousekeepingSequenceFrom", ...).
  SummaryListView* List(ListId list) const { return views_[Index(list)]; }
  SummaryListModel* Model(ListId list) const { return models_[Index(list)]; }
  QTabWidget* Tabs() const { return tabs_; }
  QLabel* FileLabel() const { return fileLabel_; }
  QLabel* Value(const char* name) const;
  QLineEdit* FilterField(ListId list) const { return tab(list).filter; }
  QLabel* FilterStatus(ListId list) const { return tab(list).filterStatus; }
  QLineEdit* GotoField(ListId list) const { return tab(list).gotoField; }
  QPushButton* GotoButton(ListId list) const { return tab(list).gotoButton; }
  QLineEdit* GotoTimeField(ListId list) const { return tab(list).gotoTimeField; }
  QLabel* Message(ListId list) const { return tab(list).message; }
  QAction* CopyAction() const { return copyAction_; }

 private:
  // The filter and "Go to entry" controls of one tab.
  struct TabControls {
    QLineEdit* filter = nullptr;
    QLabel* filterStatus = nullptr;  // fault of the filter text, or what passes
    QTimer* filterTimer = nullptr;   // applies the filter shortly after typing stops
    std::string filterError;
    QLineEdit* gotoField = nullptr;
    QPushButton* gotoButton = nullptr;
    QLineEdit* gotoTimeField = nullptr;
    QLabel* message = nullptr;  // "Go to entry" and copy messages
    // The two go-to boxes keep their text while the current row is the
    // entry they went to.
    GotoBox entryBox;
    GotoBox timeBox;
  };

  static size_t Index(ListId list) { return static_cast<size_t>(list); }
  const TabControls& tab(ListId list) const { return tabUi_[Index(list)]; }
  QWidget* BuildTab(ListId list);
  // The list's width and its column captions, from its font.
  void LayOutList(ListId list);
  void ScaleChanged() override;
  QWidget* BuildFilterBar(ListId list, QWidget* page);
  QLabel* AddValue(const char* name);
  void ShowFilterStatus(ListId list);
  // Each list's newest row selected and in sight (Follow).
  void ShowNewestRows();
  // Selects entry k (listed) and scrolls to it; false with a message when
  // it does not pass the filter.
  bool SelectListedEntry(ListId list, std::int64_t k);
  void ShowMessage(ListId list, const QString& text, bool fault);
  ListId CurrentList() const;

  QLabel* fileLabel_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  std::array<SummaryListView*, 3> views_{};
  std::array<SummaryListModel*, 3> models_{};
  std::array<QWidget*, 3> captions_{};
  std::array<TabControls, 3> tabUi_{};
  QAction* copyAction_ = nullptr;
};

}  // namespace taviron
