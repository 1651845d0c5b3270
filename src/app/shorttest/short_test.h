#pragma once

// ShortTest ("Short (air) Test"): the result pages of the chosen short-form
// test.  The test is evaluated before the window is made, so a range file
// fault is shown in a message and no window opens.  Ctrl+C copies the page
// on show, Ctrl+Shift+C every page, as tab-separated rows (row name, cells,
// verdict) made from the evaluation itself.  Its File button saves the
// test's report as PDF or HTML (Ctrl+S, the same bytes as taviron-cli
// shorttest --report) and prints it (Ctrl+P), on A4 or Letter paper.

#include <functional>
#include <memory>
#include <optional>

#include "app/shell/viewer_window.h"
#include "app/shorttest/background_task.h"
#include "core/shorttest/short_test_run.h"
#include "core/shorttest/test_evaluation.h"
#include "core/shorttest/test_report.h"

class QAction;
class QLabel;
class QPrinter;
class QTabWidget;

namespace taviron {

class ShortTest : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "ShortTest";

  // Evaluates the test of SelectedTestEntry: the window, or nullptr when
  // the entry is not valid or a fault was shown through the dialogs.
  static ShortTest* Open(EgseContext& context, QWidget* parent = nullptr);

  // The bytes the test was judged from are read for their digest at once,
  // on a worker thread.
  ShortTest(EgseContext& context, ShortTestResult result, ShortTestOrigin origin = {},
            QWidget* parent = nullptr);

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

  // "Save Report...": asks for a name, then writes the report, PDF or HTML
  // by the name's suffix.  Every fault is shown in a message.
  void Save_Report();
  // "Print...": the system print dialog, then the report's pages.
  void Print_Report();
  // The report of the test as of now, or nullopt after its fault was shown
  // (or a Cancel).  It quotes the digest of the bytes the test was judged
  // from and is refused when the file no longer starts with them; the file
  // is read on a worker thread, with a progress dialog when that is long.
  std::optional<TestReport> MakeReport();
  QAction* SaveReportAction() const { return saveReportAction_; }
  QAction* PrintAction() const { return printAction_; }

  // The paper of reports and prints (a setting; A4 unless changed).
  PaperSize Paper() const { return paper_; }
  void SetPaper(PaperSize paper);

  // Tests date reports with their own clock and answer the print dialog.
  void SetReportClock(ReportClock clock) { clock_ = clock; }
  using PrintDialogFn = std::function<bool(QPrinter&)>;
  void SetPrintDialog(PrintDialogFn dialog) { printDialog_ = std::move(dialog); }

 private:
  QWidget* BuildFileButton();
  QWidget* BuildPage(const ResultPage& page, int pageIndex);
  QWidget* BuildTable(const ResultTable& table, const QString& prefix);

  ShortTestResult result_;
  ShortTestOrigin origin_;
  // The digest of the judged bytes, computed once; shared with a report
  // being made, which may outlive the window.
  std::shared_ptr<BackgroundTask<PrefixDigest>> judged_;
  PaperSize paper_ = PaperSize::A4;
  ReportClock clock_ = nullptr;
  PrintDialogFn printDialog_;
  QTabWidget* tabs_ = nullptr;
  QLabel* modeTitle_ = nullptr;
  QLabel* startLine_ = nullptr;
  QLabel* resultLabel_ = nullptr;
  QAction* copyAction_ = nullptr;
  QAction* copyAllAction_ = nullptr;
  QAction* saveReportAction_ = nullptr;
  QAction* printAction_ = nullptr;
  QAction* paperA4Action_ = nullptr;
  QAction* paperLetterAction_ = nullptr;
};

}  // namespace taviron
