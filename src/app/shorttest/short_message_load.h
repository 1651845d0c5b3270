#pragma once

// ShortMessageLoad: the short-form tests found in the loaded file in the
// current test mode.  A double click on a test opens its result window
// (ShortTest); the list stays open for the next test.  Each test's verdict
// is judged one test at a time while the event loop runs and shown beside
// the test ("Stop" ends the judging).  "Judge all..." writes one report of
// every test (a summary page, then each test's pages), as taviron-cli
// shorttest --all --report does.  "Cancel" and Escape close the window.

#include <QTimer>
#include <vector>

#include "app/shell/viewer_window.h"
#include "core/shorttest/short_test_run.h"
#include "core/shorttest/test_list.h"
#include "core/shorttest/test_report.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace taviron {

class ShortMessageLoad : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "ShortMessageLoad";

  explicit ShortMessageLoad(EgseContext& context, QWidget* parent = nullptr);

  const ShortTestList& Tests() const { return tests_; }
  // The list is that of the file as it now is: a poll or a new file lists
  // the tests again (and judges them again).
  void SessionChanged(const ChangeRecord& change) override;
  QListWidget* List() const { return list_; }
  QSize sizeHint() const override;

  // Opens the test at list row `row` (0-based); a row outside the list does
  // nothing.  The list stays open.
  void Open_Test(int row);

  // The tests judged so far, in list order (element n - 1 is test n).
  const std::vector<JudgedShortTest>& Judged() const { return judged_; }
  bool Judging() const { return timer_.isActive(); }
  // Judges the next test; false when every test is judged.
  bool JudgeNext();
  // Ends the judging; the verdicts so far stay.
  void StopJudging();
  // "Judge all...": judges what is left, asks for a name and writes the
  // combined report (PDF or HTML by the name's suffix).
  void Judge_All();
  // Tests date reports with their own clock.
  void SetReportClock(ReportClock clock) { clock_ = clock; }

 private:
  void FillList();
  void ShowVerdict(const JudgedShortTest& test);
  void UpdateStatus();

  ShortTestList tests_;
  std::vector<JudgedShortTest> judged_;
  std::unique_ptr<ShortTestBatch> batch_;
  QTimer timer_;
  ReportClock clock_ = nullptr;
  QLabel* firstLine_ = nullptr;
  QLabel* secondLine_ = nullptr;
  QLabel* status_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* judgeAll_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace taviron
