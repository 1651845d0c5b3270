#include "app/shorttest/short_test.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPageSize>
#include <QPalette>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/display/picture_area_widget.h"
#include "app/shorttest/test_report_printing.h"
#include "core/display/user_dialogs.h"
#include "core/shell/session.h"
#include "core/shorttest/result_text.h"
#include "core/shorttest/short_test_run.h"
#include "core/shorttest/test_report_file.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

QLabel* MakeLabel(const std::string& text, QWidget* parent, bool bold = false) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  if (bold) {
    QFont f = BaseFont(parent);
    f.setBold(true);
    SetScaledFont(label, f);
  }
  return label;
}

// Failures are shown in red RGB(255, 0, 0).
void SetRed(QLabel* label, bool red) {
  if (!red) return;
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, QColor(255, 0, 0));
  label->setPalette(p);
}

// The test list reads the same key, so the paper chosen here also applies to its combined report.
constexpr const char* kPaperSetting = "ShortTest/reportPaper";

}  // namespace

ShortTest* ShortTest::Open(EgseContext& context, QWidget* parent) {
  ShortTestRun run = RunShortTest(context.session);
  if (run.invalidSelection) return nullptr;
  if (run.error) {
    context.dialogs.Message(*run.error, MessageButtons::Ok);
    return nullptr;
  }
  if (!run.result) return nullptr;
  return new ShortTest(context, std::move(*run.result), std::move(run.origin), parent);
}

ShortTest::ShortTest(EgseContext& context, ShortTestResult result, ShortTestOrigin origin,
                     QWidget* parent)
    : ViewerWindow(kId, context, parent), result_(std::move(result)), origin_(std::move(origin)) {
  // Without a path judged_ stays null, and MakeReport goes straight to the check.
  if (!origin_.recordingPath.empty()) {
    judged_ = std::make_shared<BackgroundTask<PrefixDigest>>(
        [origin = origin_](const DigestProgressFn& progress) {
          // The worker has its own copy of the origin and never touches the window.
          return JudgedRecordingDigest(origin, progress);
        });
  }
  setWindowTitle("Short (air) Test");
  CancelOnEscape([this] { ctx_.host.CloseWindow(kId); });
  auto* layout = new QVBoxLayout(this);

  modeTitle_ = MakeLabel(result_.modeTitle, this, true);
  modeTitle_->setObjectName("lblModeTitle");
  QFont big = BaseFont(modeTitle_);
  big.setPointSizeF(big.pointSizeF() * 1.4);
  SetScaledFont(modeTitle_, big);
  modeTitle_->setAlignment(Qt::AlignHCenter);
  layout->addWidget(modeTitle_);

  startLine_ = MakeLabel(result_.startCaption, this);
  startLine_->setObjectName("lblStart");
  layout->addWidget(startLine_);

  auto* resultRow = new QHBoxLayout();
  resultRow->addWidget(MakeLabel(kResultLabelText, this, true));
  resultLabel_ = MakeLabel(result_.resultText, this, true);
  resultLabel_->setObjectName("lblTestResult");
  SetRed(resultLabel_, !result_.passed);
  resultRow->addWidget(resultLabel_);
  resultRow->addStretch(1);
  resultRow->addWidget(BuildFileButton());
  layout->addLayout(resultRow);

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("tabResults");
  // Tabs are added in page order, so a tab's index is also its page's index; CopyPage relies on
  // that.
  for (int i = 0; i < static_cast<int>(result_.pages.size()); ++i) {
    const ResultPage& page = result_.pages[static_cast<size_t>(i)];
    tabs_->addTab(BuildPage(page, i), QString::fromStdString(page.tab));
  }
  layout->addWidget(tabs_, 1);

  // A click anywhere in the window gives it the focus, so that the copy
  // keys reach it; a right-click offers them.
  setFocusPolicy(Qt::ClickFocus);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  copyAction_ = AddWindowAction("&Copy page", QKeySequence::Copy, "actCopy");
  connect(copyAction_, &QAction::triggered, this, [this] { CopyPage(); });
  copyAllAction_ = AddWindowAction("Copy &all pages",
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), "actCopyAll");
  connect(copyAllAction_, &QAction::triggered, this, [this] { CopyAllPages(); });
}

void ShortTest::SessionChanged(const ChangeRecord& change) {
  switch (change.kind) {
    case ChangeKind::FileLoaded:
    case ChangeKind::RealTimeStarted:
    case ChangeKind::LogRestarted:
      ctx_.host.CloseWindow(kId);
      return;
    case ChangeKind::ByteOrderChanged:
    case ChangeKind::CalibrationChanged:
    case ChangeKind::FileRestored: {
      if (!ctx_.session.FileReadable()) break;
      // Evaluated again by a new window at this place.
      WindowHost& host = ctx_.host;
      const QPoint place = host.WindowPosition(this);
      host.CloseWindow(kId);
      if (ViewerWindow* again = host.ShowWindow(kId, false)) host.MoveWindow(again, place);
      return;
    }
    // A test judged before its file went, shrank or changed stays as it
    // was judged.
    case ChangeKind::FileGone:
    case ChangeKind::FileTruncated:
    case ChangeKind::FileChanged:
    case ChangeKind::Polled:
    case ChangeKind::RealTimeStopped:
    case ChangeKind::LimitsChanged:  // the short tests have limits of their own
    case ChangeKind::TimeFormatChanged:
      break;
  }
  MarkShown();
}

QString ShortTest::PageText(int pageIndex) const {
  return QString::fromStdString(ResultPageText(result_, pageIndex));
}

QString ShortTest::AllPagesText() const {
  return QString::fromStdString(ResultAllPagesText(result_));
}

void ShortTest::CopyPage() {
  const QString text = PageText(tabs_->currentIndex());
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void ShortTest::CopyAllPages() { QApplication::clipboard()->setText(AllPagesText()); }

QWidget* ShortTest::BuildFileButton() {
  saveReportAction_ = AddWindowAction("&Save Report...", QKeySequence::Save, "actSaveReport");
  connect(saveReportAction_, &QAction::triggered, this, [this] { Save_Report(); });
  printAction_ = AddWindowAction("&Print...", QKeySequence::Print, "actPrint");
  connect(printAction_, &QAction::triggered, this, [this] { Print_Report(); });

  auto* menu = new QMenu(this);
  menu->addAction(saveReportAction_);
  menu->addAction(printAction_);
  menu->addSeparator();
  QMenu* paperMenu = menu->addMenu("P&aper");
  auto* group = new QActionGroup(this);
  paperA4Action_ = paperMenu->addAction("A&4");
  paperA4Action_->setObjectName("actPaperA4");
  paperLetterAction_ = paperMenu->addAction("&Letter");
  paperLetterAction_->setObjectName("actPaperLetter");
  for (QAction* a : {paperA4Action_, paperLetterAction_}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  // triggered comes from the user's choice and not from setChecked, so ticking an entry in
  // SetPaper does not call SetPaper again.
  connect(paperA4Action_, &QAction::triggered, this, [this] { SetPaper(PaperSize::A4); });
  connect(paperLetterAction_, &QAction::triggered, this, [this] { SetPaper(PaperSize::Letter); });
  const QString saved = QSettings().value(kPaperSetting).toString();
  // A missing or unknown setting gives A4. paper_ is set directly, not through SetPaper, so
  // opening a window writes no setting.
  paper_ = ParsePaperSize(saved.toStdString()).value_or(PaperSize::A4);
  (paper_ == PaperSize::Letter ? paperLetterAction_ : paperA4Action_)->setChecked(true);

  auto* button = new QToolButton(this);
  button->setObjectName("cmdFile");
  // No mnemonic: Alt+F belongs to the main window's File menu.
  button->setText("File");
  button->setPopupMode(QToolButton::InstantPopup);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setMenu(menu);
  return button;
}

void ShortTest::SetPaper(PaperSize paper) {
  paper_ = paper;
  (paper == PaperSize::Letter ? paperLetterAction_ : paperA4Action_)->setChecked(true);
  // The name's length is passed along with its data, so no terminating zero is needed.
  // ParsePaperSize reads this name back for the next window.
  QSettings().setValue(kPaperSetting,
                       QString::fromUtf8(PaperSizeName(paper).data(),
                                         static_cast<int>(PaperSizeName(paper).size())));
}

std::optional<TestReport> ShortTest::MakeReport() {
  // Taken before the waits, so the report carries the time it was asked for, not when the reading
  // ended.
  const auto now = clock_ ? clock_() : std::chrono::system_clock::now();
  const QPointer<ShortTest> self(this);
  const QString recording = QString::fromStdString(PrintablePath(origin_.recordingPath));
  ShortTestOrigin origin = origin_;
  // The local pointer keeps the task alive through its own Wait even if the window, and judged_
  // with it, is destroyed meanwhile.
  if (const std::shared_ptr<BackgroundTask<PrefixDigest>> judged = judged_) {
    const std::optional<PrefixDigest> digest =
        judged->Wait(this, "Reading the SHA-256 of " + recording + "...");
    // After a Cancel the digest work goes on, as judged_ still holds the task, and the next try
    // picks up its result. self is asked first because the window may be gone.
    if (!self || !digest) return std::nullopt;
    // Without it (the file was gone or shorter already), the report's own
    // reading says why.
    if (digest->sha256) origin.recordingSha256 = *digest->sha256;
  }
  BackgroundTask<TestReportOutcome> check(
      [result = result_, origin, now](const DigestProgressFn& progress) {
        return MakeTestReport(result, origin, now, progress);
      });
  std::optional<TestReportOutcome> made =
      check.Wait(this, "Checking that " + recording + " still holds the bytes of the test...");
  // Unlike the digest, this check belongs to the call: a Cancel returns, and dropping the task
  // stops the worker and waits for it.
  if (!self || !made || made->stopped) return std::nullopt;
  if (made->error) {
    ctx_.dialogs.Message(*made->error, MessageButtons::Ok);
    return std::nullopt;
  }
  return std::move(made->report);
}

void ShortTest::Save_Report() {
  // Offered beside the recording, named after it and the test's start.
  const QFileInfo recording(QString::fromStdString(origin_.recordingPath));
  // With recording day.2.dat and landerTime 1200 this gives day.2_short_test_1200.pdf.
  const QString name =
      recording.completeBaseName() + "_short_test_" + QString::number(origin_.landerTime) + ".pdf";
  SaveFileRequest request;
  request.caption = "Save Report";
  request.filters = {"PDF document (*.pdf)", "Web page (*.html *.htm)"};
  if (!origin_.recordingPath.empty()) {
    request.suggestedPath = recording.absoluteDir().filePath(name).toStdString();
  }
  // Asked before the report is made, so a cancelled name costs no wait.
  const std::optional<std::string> path = ctx_.dialogs.SaveFileAs(request);
  if (!path) return;
  const std::optional<TestReport> report = MakeReport();
  // No message here: MakeReport has shown its fault, or the user cancelled. The window may also be
  // gone, so no member is touched.
  if (!report) return;
  if (auto fault = SaveTestReport(*report, *path, paper_)) {
    ctx_.dialogs.Message(*fault, MessageButtons::Ok);
  }
}

void ShortTest::Print_Report() {
  const std::optional<TestReport> report = MakeReport();
  if (!report) return;
  QPrinter printer(QPrinter::HighResolution);
  // Set before the dialog, which starts from the printer's settings. paper_ is not changed by what
  // the user picks there.
  printer.setPageSize(QPageSize(paper_ == PaperSize::Letter ? QPageSize::Letter : QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setDocName(QString::fromStdString(report->title));
  bool accepted = false;
  if (printDialog_) {
    accepted = printDialog_(printer);
  } else {
    QPrintDialog dialog(&printer, this);
    accepted = dialog.exec() == QDialog::Accepted;
  }
  if (!accepted) return;
  if (!PrintTestReport(printer, *report)) {
    ctx_.dialogs.Message(
        "The report could not be printed on " + printer.printerName().toStdString(),
        MessageButtons::Ok);
  }
}

QSize ShortTest::sizeHint() const {
  const QSize content = ViewerWindow::sizeHint();
  // At least 10500 by 6000 twips, about 7.3 by 4.2 inches at 1440 twips to the inch.
  return {std::max(content.width(), TwipsToPixelsX(this, 10500)),
          std::max(content.height(), TwipsToPixelsY(this, 6000))};
}

QWidget* ShortTest::BuildPage(const ResultPage& page, int pageIndex) {
  auto* w = new QWidget(tabs_);
  auto* v = new QVBoxLayout(w);
  auto* h = new QHBoxLayout();
  const QString tab = QString::fromStdString(page.tab);
  for (size_t t = 0; t < page.tables.size(); ++t) {
    if (t > 0) h->addSpacing(TwipsToPixelsX(w, 600));
    // The prefix keeps verdict names apart when tables share row names: row Bus in the second
    // table of tab Power becomes Power:1:Bus. Top alignment starts tables of different height
    // level.
    h->addWidget(BuildTable(page.tables[t], tab + ":" + QString::number(t)), 0, Qt::AlignTop);
  }
  h->addStretch(1);
  v->addLayout(h);
  if (pageIndex == kSummaryPage) {
    auto* message = MakeLabel(result_.message, w);
    message->setObjectName("lblPacketMessage");
    message->setWordWrap(true);
    SetRed(message, result_.messageRed);
    v->addSpacing(TwipsToPixelsY(w, 200));
    v->addWidget(message);
  }
  v->addStretch(1);
  return w;
}

QWidget* ShortTest::BuildTable(const ResultTable& table, const QString& prefix) {
  // Made without a parent; it gets one when BuildPage adds it to the page's layout.
  auto* w = new QWidget();
  auto* grid = new QGridLayout(w);
  grid->setHorizontalSpacing(TwipsToPixelsX(w, 240));
  int row = 0;
  // Without groups the headers take grid row 0; with them the groups take row 0 and the headers
  // row 1.
  if (!table.groups.empty()) {
    for (const HeaderGroup& g : table.groups) {
      auto* label = MakeLabel(g.text, w, true);
      label->setAlignment(Qt::AlignHCenter);
      grid->addWidget(label, row, g.firstColumn, 1, g.span);
    }
    ++row;
  }
  for (size_t c = 0; c < table.headers.size(); ++c) {
    auto* label = MakeLabel(table.headers[c], w, true);
    label->setAlignment(c == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
    grid->addWidget(label, row, static_cast<int>(c));
  }
  ++row;
  // The verdict goes under the last header: with 6 headers that is column 5, leaving columns 1 to
  // 4 for the cells. A row with more cells would run into it.
  const int verdictColumn = static_cast<int>(table.headers.size()) - 1;
  for (const ResultRow& r : table.rows) {
    grid->addWidget(MakeLabel(r.name, w), row, 0);
    for (size_t c = 0; c < r.cells.size(); ++c) {
      auto* cell = MakeLabel(r.cells[c], w);
      // Numbers are right-aligned, units left-aligned.
      const bool unit = static_cast<int>(c) == table.unitCell;
      cell->setAlignment((unit ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
      // Column 0 holds the name, so cell 0 goes to column 1, and a unitCell of 2 is grid column 3.
      grid->addWidget(cell, row, static_cast<int>(c) + 1);
    }
    auto* verdict = MakeLabel(r.Verdict(), w);
    verdict->setObjectName(prefix + ":" + QString::fromStdString(r.name));
    verdict->setAlignment(Qt::AlignHCenter);
    SetRed(verdict, !r.pass);
    grid->addWidget(verdict, row, verdictColumn);
    ++row;
  }
  return w;
}

}  // namespace taviron
