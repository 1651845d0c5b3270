#pragma once

// Campaign: the recordings of the campaign archive with their packet
// counts and short-test verdicts.  A double click loads a recording in its
// format and byte order, as the File menu would, once the file at its path
// is found to begin with the bytes archived.  Remove takes the selected
// recording out of the archive, after a confirmation.  The window only
// reads the archive (it never makes one).  The archive's URL can be
// changed here; it is kept in the settings.

#include "app/shell/viewer_window.h"
#include "core/archive/campaign_archive.h"

class QLabel;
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

  QTableWidget* Table() const { return table_; }
  QLineEdit* UrlEdit() const { return url_; }
  QLabel* Status() const { return status_; }
  const std::vector<ArchivedRecording>& Recordings() const { return recordings_; }
  QSize sizeHint() const override;

 private:
  void OpenUrl();

  QLineEdit* url_ = nullptr;
  QPushButton* open_ = nullptr;
  QPushButton* remove_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLabel* status_ = nullptr;
  std::vector<ArchivedRecording> recordings_;
};

}  // namespace taviron
