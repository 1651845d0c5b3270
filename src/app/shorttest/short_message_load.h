#pragma once

// ShortMessageLoad: the short-form tests found in the loaded file in the
// current test mode.  A double click on a test opens its result window
// (ShortTest); the list stays open for the next test.  Each test's verdict
// is judged on a worker thread, from copies of what judging needs made
// when the list is filled, and shown beside the test as it comes in
// ("Stop judging" ends the judging).  "Judge all..." writes one report of
// every test (a summary page, then each test's pages), as taviron-cli
// shorttest --all --report does.  "Cancel" and Escape close the window.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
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
  ~ShortMessageLoad() override;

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
  bool Judging() const { return judging_; }
  // Ends the judging; the verdicts so far stay.
  void StopJudging();
  // "Judge all...": waits for the judging of what is left (with progress
  // and Cancel), asks for a name and writes the combined report (PDF or
  // HTML by the name's suffix).
  void Judge_All();
  // Tests date reports with their own clock.
  void SetReportClock(ReportClock clock) { clock_ = clock; }

 private:
  // Lists the tests of the session; verdicts of `kept` (by first entry)
  // are shown again without judging.
  void FillList(std::map<std::int64_t, ShortTestRun> kept = {});
  // Judges the tests not judged yet on the worker thread.
  void StartJudging(std::map<std::int64_t, ShortTestRun> kept = {});
  // Asks the worker to stop and waits for it.  With `keep`, the verdicts it
  // sent are taken in first, and those it was to pass on unjudged are
  // given back (by first entry); otherwise what it sent is dropped.
  std::map<std::int64_t, ShortTestRun> StopWorker(bool keep = false);
  // A verdict or the end of judging run `run` has come in from the worker.
  void TakeVerdict(std::uint64_t run, JudgedShortTest test);
  void JudgingEnded(std::uint64_t run);
  void ShowVerdict(const JudgedShortTest& test);
  void UpdateStatus();

  ShortTestList tests_;
  std::vector<JudgedShortTest> judged_;
  std::unique_ptr<ShortTestBatch> batch_;
  bool judging_ = false;
  // Numbers the worker's runs: a verdict of an older run is stale.
  std::uint64_t run_ = 0;
  // What the worker judges: the first entries of tests first_, first_ + 1,
  // ..., their jobs, and the verdicts it passes on as they are (taken out
  // as it sends them).
  struct Work {
    std::vector<std::int64_t> entries;
    std::vector<ShortTestJob> jobs;
    std::vector<std::optional<ShortTestRun>> known;
  };
  std::shared_ptr<Work> work_;
  std::jthread worker_;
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
