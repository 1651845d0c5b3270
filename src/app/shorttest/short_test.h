#pragma once

// ShortTest ("Short (air) Test"): the result pages of the chosen short-form
// test.  The test is evaluated before the window is made, so a range file
// fault is shown in a message and no window opens.  Ctrl+C copies the page
// on show, Ctrl+Shift+C every page, as tab-separated rows (row name, cells,
// verdict) made from the evaluation itself.

#include "app/shell/viewer_window.h"
#include "core/shorttest/test_evaluation.h"

class QAction;
class QLabel;
class QTabWidget;

namespace taviron {

class ShortTest : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "ShortTest";

  // Evaluates the test of SelectedTestEntry: the window, or nullptr when
  // the entry is not valid or a fault was shown through the dialogs.
  static ShortTest* Open(EgseContext& context, QWidget* parent = nullptr);

  ShortTest(EgseContext& context, ShortTestResult result, QWidget* parent = nullptr);

  const ShortTestResult& Result() const { return result_; }
  // Another file closes the window (its test is not in the file); byte
  // order, calibration or the file changing judge the test again.
  void SessionChanged(const ChangeRecord& change) override;
  QTabWidget* Tabs() const { return tabs_; }
  QSize sizeHint() const override;

  // Page `pageIndex` as text: the tab's name, then each table (a blank line
  // between tables) as its header lines and one tab-separated line per row;
  // the summary page ends with the packet-collection message.
  QString PageText(int pageIndex) const;
  // The title, start and result lines, then every page, a blank line apart.
  QString AllPagesText() const;
  // Ctrl+C / Ctrl+Shift+C.
  void CopyPage();
  void CopyAllPages();
  QAction* CopyAction() const { return copyAction_; }
  QAction* CopyAllAction() const { return copyAllAction_; }

 private:
  QWidget* BuildPage(const ResultPage& page, int pageIndex);
  QWidget* BuildTable(const ResultTable& table, const QString& prefix);

  ShortTestResult result_;
  QTabWidget* tabs_ = nullptr;
  QLabel* modeTitle_ = nullptr;
  QLabel* startLine_ = nullptr;
  QLabel* resultLabel_ = nullptr;
  QAction* copyAction_ = nullptr;
  QAction* copyAllAction_ = nullptr;
};

}  // namespace taviron
