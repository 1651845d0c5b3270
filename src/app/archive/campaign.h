#pragma once

// Campaign: the recordings of the campaign archive with their packet
// counts and short-test verdicts.  A double click loads a recording in its
// format and byte order, as the File menu would, once the file at its path
// is found to begin with the bytes archived.  Remove takes the selected
// recording out of the archive, after a confirmation.  The window only
// reads the archive (it never makes one).  The archive's URL can be
// changed here; it is kept in the settings.
//
// The test name, unit, operator, notes and start time of a recording are
// edited in place (F2, or a click on a selected cell) and written to the
// archive at once.  The filter row shows only the recordings whose path,
// test, operator or notes hold the words typed, of a unit, a verdict and
// days; "Same test" shows the runs of the selected recording's test, and
// "Compare" the short tests of the selected recordings side by side, the
// rows that differ marked.

#include <memory>
#include "app/shell/viewer_window.h"

#include "core/archive/archive_listener.h"
#include "core/archive/campaign_archive.h"

class QComboBox;
class QLabel;
class QTableWidgetItem;
class QTimer;
class QSocketNotifier;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace taviron {

class Campaign : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Campaign";

  explicit Campaign(EgseContext& context, QWidget* parent = nullptr);

  // Reads the archive's recordings again (after an add).
  void Refresh();
  // Loads the recording of table row `row` (0-based).
  void Load_Recording(int row);
  // Removes the recording of the selected row, when the user confirms.
  void Remove_Recording();
  void Update() override { Refresh(); }
  // Reads the list again when the archive changed since it was read (a
  // colleague's add, a live session that grew); the window does this every
  // two seconds on its own, and not while a cell is edited.
  void RefreshIfChanged();
  // Shows only the recordings the filter row lets through.
  void ApplyFilter();
  // Shows the selected recording and the other runs of its test.
  void Show_Same_Test();
  // The short tests of the selected recordings side by side.
  void Compare_Recordings();

  // The first column of the notes, in the order of RecordingNotes.
  static constexpr int kTestColumn = 15;

  QTableWidget* Table() const { return table_; }
  QLineEdit* UrlEdit() const { return url_; }
  QLabel* Status() const { return status_; }
  QLineEdit* FilterText() const { return filterText_; }
  QLineEdit* FilterUnit() const { return filterUnit_; }
  QLineEdit* FilterTo() const { return filterTo_; }
  QTableWidget* Comparison() const { return compare_; }
  const std::vector<ArchivedRecording>& Recordings() const { return recordings_; }
  QSize sizeHint() const override;

 private:
  void OpenUrl();
  void NoteEdited(QTableWidgetItem* item);
  std::vector<std::int64_t> SelectedIds() const;

  QLineEdit* url_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* remove_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* status_ = nullptr;
  QLineEdit* filterText_ = nullptr;
  QLineEdit* filterUnit_ = nullptr;
  QComboBox* filterVerdict_ = nullptr;
  QLineEdit* filterFrom_ = nullptr;
  QLineEdit* filterTo_ = nullptr;
  QTableWidget* compare_ = nullptr;
  bool filling_ = false;
  // Listens to a PostgreSQL archive (made when the URL is set): a change
  // told reads the list again at once; the polling stays for SQLite and
  // for a connection lost.
  void Listen();
  std::unique_ptr<ArchiveListener> listener_;
  QSocketNotifier* notifier_ = nullptr;
  // The archive's change stamp when the list was read.
  std::string stamp_;
  QTimer* watch_ = nullptr;
  std::vector<ArchivedRecording> recordings_;
};

}  // namespace taviron
