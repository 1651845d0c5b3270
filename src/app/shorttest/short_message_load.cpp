#include "app/shorttest/short_message_load.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>

#include "app/display/picture_area_widget.h"
#include "app/shorttest/background_task.h"
#include "app/shorttest/short_test.h"
#include "core/display/user_dialogs.h"
#include "core/shell/session.h"
#include "core/shorttest/test_report_file.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

// The paper the test window's reports use.
constexpr const char* kPaperSetting = "ShortTest/reportPaper";
// Room beside an item for the longest verdict ("Fail (12 failed, 58 missing)").
constexpr int kVerdictChars = 32;

}  // namespace

ShortMessageLoad::ShortMessageLoad(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  setWindowTitle("Short form tests");

  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  auto* layout = new QVBoxLayout(this);
  firstLine_ = new QLabel(this);
  firstLine_->setObjectName("lblFirstLine");
  layout->addWidget(firstLine_);

  auto* header = new QLabel(QString::fromStdString(ShortTestListHeader()) + "   Verdict", this);
  header->setObjectName("lblHeaders");
  SetScaledFont(header, fixed);
  layout->addWidget(header);

  list_ = new QListWidget(this);
  list_->setObjectName("lstTests");
  SetScaledFont(list_, fixed);
  list_->setUniformItemSizes(true);
  layout->addWidget(list_, 1);
  // The headers start where the items do, inside the list's frame.
  header->setContentsMargins(list_->frameWidth() + list_->spacing() + 2, 0, 0, 0);

  secondLine_ = new QLabel(this);
  secondLine_->setObjectName("lblSecondLine");
  layout->addWidget(secondLine_);
  status_ = new QLabel(this);
  status_->setObjectName("lblJudging");
  layout->addWidget(status_);

  auto* buttons = new QHBoxLayout;
  stop_ = new QPushButton("Stop judging", this);
  stop_->setObjectName("cmdStop");
  judgeAll_ = new QPushButton("Judge all...", this);
  judgeAll_->setObjectName("cmdJudgeAll");
  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("cmdCancel");
  buttons->addStretch(1);
  for (QPushButton* b : {stop_, judgeAll_, cancel_}) buttons->addWidget(b);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  connect(list_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { Open_Test(list_->row(item)); });
  connect(cancel_, &QPushButton::clicked, this, [this] { ctx_.host.CloseWindow(kId); });
  CancelOnEscape([this] { ctx_.host.CloseWindow(kId); });
  connect(stop_, &QPushButton::clicked, this, [this] { StopJudging(); });
  connect(judgeAll_, &QPushButton::clicked, this, [this] { Judge_All(); });
  FillList();
}

ShortMessageLoad::~ShortMessageLoad() { StopWorker(); }

void ShortMessageLoad::FillList(std::map<std::int64_t, ShortTestRun> kept) {
  StopWorker();
  tests_ = ListShortTests(ctx_.session);
  judged_.clear();
  batch_ = std::make_unique<ShortTestBatch>(ctx_.session.Store());
  firstLine_->setText(QString::fromStdString(tests_.FirstLine));
  secondLine_->setText(QString::fromStdString(tests_.SecondLine));
  list_->clear();
  for (const std::string& item : tests_.Items) list_->addItem(QString::fromStdString(item));
  StartJudging(std::move(kept));
}

void ShortMessageLoad::StartJudging(std::map<std::int64_t, ShortTestRun> kept) {
  StopWorker();
  // Kept verdicts at the head of the list are shown at once.
  while (static_cast<int>(judged_.size()) < tests_.Count()) {
    const int n = static_cast<int>(judged_.size()) + 1;
    const auto it = kept.find(tests_.EntryOfTest(n));
    if (it == kept.end()) break;
    judged_.push_back({n, std::move(it->second)});
    kept.erase(it);
    ShowVerdict(judged_.back());
  }
  const int first = static_cast<int>(judged_.size()) + 1;
  if (first > tests_.Count()) {
    UpdateStatus();
    return;
  }
  // What each test needs is copied here, on the session's thread: the
  // worker never touches the session, whose store the polls append to.  A
  // test whose verdict was kept is passed on as it is.
  const std::shared_ptr<const ShortTestContext>& context = batch_->Context(ctx_.session);
  auto work = std::make_shared<Work>();
  for (int n = first; n <= tests_.Count(); ++n) {
    const std::int64_t entry = tests_.EntryOfTest(n);
    work->entries.push_back(entry);
    const auto it = kept.find(entry);
    if (it != kept.end()) {
      work->jobs.emplace_back();
      work->known.emplace_back(std::move(it->second));
    } else {
      work->jobs.push_back(MakeShortTestJob(ctx_.session, context, entry, &batch_->Times()));
      work->known.emplace_back();
    }
  }
  work_ = work;
  const std::uint64_t run = ++run_;
  judging_ = true;
  worker_ = std::jthread([this, run, first, work](const std::stop_token& stop) {
    TestRangeCache ranges;
    for (size_t i = 0; i < work->jobs.size() && !stop.stop_requested(); ++i) {
      std::optional<ShortTestRun>& known = work->known[i];
      JudgedShortTest test{first + static_cast<int>(i),
                           known ? std::move(*known) : JudgeShortTest(work->jobs[i], &ranges)};
      known.reset();
      QMetaObject::invokeMethod(
          this,
          [this, run, test = std::move(test)]() mutable { TakeVerdict(run, std::move(test)); },
          Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(
        this, [this, run] { JudgingEnded(run); }, Qt::QueuedConnection);
  });
  UpdateStatus();
}

std::map<std::int64_t, ShortTestRun> ShortMessageLoad::StopWorker(bool keep) {
  std::map<std::int64_t, ShortTestRun> unsent;
  if (worker_.joinable()) {
    worker_.request_stop();
    worker_.join();
  }
  if (keep) {
    // The verdicts on their way in are taken in.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    if (work_) {
      for (size_t i = 0; i < work_->known.size(); ++i) {
        if (work_->known[i]) unsent.emplace(work_->entries[i], std::move(*work_->known[i]));
      }
    }
  }
  work_.reset();
  // Whatever the stopped worker posted is of a run that is over.
  ++run_;
  judging_ = false;
  return unsent;
}

void ShortMessageLoad::TakeVerdict(std::uint64_t run, JudgedShortTest test) {
  if (run != run_ || test.number != static_cast<int>(judged_.size()) + 1) return;
  judged_.push_back(std::move(test));
  ShowVerdict(judged_.back());
  UpdateStatus();
}

void ShortMessageLoad::JudgingEnded(std::uint64_t run) {
  if (run != run_) return;
  if (worker_.joinable()) worker_.join();
  judging_ = false;
  UpdateStatus();
}

void ShortMessageLoad::StopJudging() {
  StopWorker();
  UpdateStatus();
}

void ShortMessageLoad::ShowVerdict(const JudgedShortTest& test) {
  QListWidgetItem* item = list_->item(test.number - 1);
  if (!item) return;
  // The verdict is added to the stored text, not to what the list shows, so a second call cannot
  // append it twice.
  const std::string& text = tests_.Items[static_cast<size_t>(test.number - 1)];
  item->setText(QString::fromStdString(text + "   " + JudgedVerdict(test.run)));
  // A run that ended without a result counts as not passed and turns red.
  const bool passed = test.run.result && test.run.result->passed;
  item->setForeground(passed ? palette().text() : QBrush(Qt::red));
}

void ShortMessageLoad::UpdateStatus() {
  const int judged = static_cast<int>(judged_.size());
  int passed = 0;
  for (const JudgedShortTest& t : judged_) passed += t.run.result && t.run.result->passed ? 1 : 0;
  QString text;
  if (tests_.Count() > 0) {
    text = QString("%1 of %2 tests judged, %3 passed").arg(judged).arg(tests_.Count()).arg(passed);
    if (judging_)
      text += "; judging...";
    else if (judged < tests_.Count())
      text += "; judging stopped";
  }
  status_->setText(text);
  stop_->setEnabled(judging_);
  judgeAll_->setEnabled(tests_.Count() > 0);
}

void ShortMessageLoad::SessionChanged(const ChangeRecord& change) {
  // The tests of the file as it now is; byte order or calibration judge
  // them again.  A poll may complete a test or bring its report: only the
  // verdicts the new entries could change are judged again.
  if (change.Outdates(ShownGeneration())) {
    FillList();
  } else if (change.kind == ChangeKind::Polled && (!change.Added(ListId::Science).Empty() ||
                                                   !change.Added(ListId::Information).Empty())) {
    // (New housekeeping entries alone change neither the list nor a
    // verdict.)
    std::map<std::int64_t, ShortTestRun> kept;
    std::map<std::int64_t, ShortTestRun> unsent = StopWorker(true);
    const auto keep = [&](std::int64_t entry, ShortTestRun& run) {
      if (!AppendCouldChange(run, ctx_.session.Store(), change.Added(ListId::Information))) {
        kept.emplace(entry, std::move(run));
      }
    };
    for (JudgedShortTest& test : judged_) keep(test.run.origin.firstEntry, test.run);
    for (auto& [entry, run] : unsent) keep(entry, run);
    FillList(std::move(kept));
  }
  MarkShown();
}

QSize ShortMessageLoad::sizeHint() const {
  // Room for an item with its verdict and scroll bar, and for the longer
  // message line.
  const QFontMetrics metrics(list_->font());
  // 52 + 32 = 84 digits wide; in a fixed-pitch font one digit stands for any character.
  const int items = metrics.horizontalAdvance(QString(52 + kVerdictChars, QChar('0')));
  const QSize content = ViewerWindow::sizeHint();
  return {std::max({content.width(), items, TwipsToPixelsX(this, 6000)}),
          std::max(content.height(), TwipsToPixelsY(this, 4800))};
}

void ShortMessageLoad::Open_Test(int row) {
  const std::int64_t entry = tests_.EntryOfTest(static_cast<std::int64_t>(row) + 1);
  if (entry == 0) return;
  ctx_.session.SetSelectedTestEntry(entry);
  ctx_.host.CloseWindow(ShortTest::kId);
  // When the test cannot be shown (its range file is missing or faulty) a
  // message has said so; the list stays open either way.
  ctx_.host.ShowWindow(ShortTest::kId, true);
}

void ShortMessageLoad::Judge_All() {
  if (tests_.Count() == 0) return;
  const QPointer<ShortMessageLoad> self(this);
  if (static_cast<int>(judged_.size()) < tests_.Count()) {
    if (!judging_) StartJudging();
    BackgroundProgress shown;
    shown.total = tests_.Count();
    const bool done = WaitWithProgress(this, "Judging the tests...", shown, [&] {
      if (!self) return true;
      shown.done = static_cast<std::int64_t>(judged_.size());
      return !judging_;
    });
    if (!self) return;
    if (!done) {
      StopJudging();
      return;
    }
  }
  const std::string& recordingPath = ctx_.session.DataFileName();
  const QFileInfo recording(QString::fromStdString(recordingPath));
  SaveFileRequest request;
  request.caption = "Save Report of All Tests";
  request.filters = {"PDF document (*.pdf)", "Web page (*.html *.htm)"};
  if (!recordingPath.empty()) {
    request.suggestedPath = recording.absoluteDir()
                                .filePath(recording.completeBaseName() + "_short_tests.pdf")
                                .toStdString();
  }
  const std::optional<std::string> path = ctx_.dialogs.SaveFileAs(request);
  if (!path) return;
  const auto now = clock_ ? clock_() : std::chrono::system_clock::now();
  // The recording is read again for its digest: on a worker thread.
  BackgroundTask<TestReportOutcome> made([tests = judged_, now](const DigestProgressFn& progress) {
    return MakeCombinedTestReport(tests, now, progress);
  });
  const std::optional<TestReportOutcome> outcome =
      made.Wait(this, "Checking that " + QString::fromStdString(PrintablePath(recordingPath)) +
                          " still holds the bytes of the tests...");
  if (!self || !outcome || outcome->stopped) return;
  if (outcome->error) {
    ctx_.dialogs.Message(*outcome->error, MessageButtons::Ok);
    return;
  }
  const PaperSize paper = ParsePaperSize(QSettings().value(kPaperSetting).toString().toStdString())
                              .value_or(PaperSize::A4);
  if (auto fault = SaveTestReport(*outcome->report, *path, paper)) {
    ctx_.dialogs.Message(*fault, MessageButtons::Ok);
  }
}

}  // namespace taviron
