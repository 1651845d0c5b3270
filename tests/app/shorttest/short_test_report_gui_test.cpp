// The short test window's File button: Save Report... writes what
// taviron-cli shorttest --report writes, Print... paints the same pages,
// the paper setting, and the refusals the window shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/shell/egse_mdi.h"
#include "app/shorttest/short_test.h"
#include "cli/cli_commands.h"
#include "support/report_text.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using namespace testing_report;

// Opens one sample test in a ShortTest window on scripted dialogs, and can run the command line
// over the same recording in the same folder. Both sides use the same fixed clock, which lets the
// tests compare whole files instead of picking out fields.
class ShortTestReport : public ::testing::Test {
 protected:
  // The failing Cruise Phase test of the CSS sample.
  void SetUp() override {
    test_ = SampleTests("css_sample.dat", FileFormat::CSS, true)[1];
    // The steps below build on each other: the main window takes the session, the context takes
    // both, and the window opens on the context. The fatal assertion stops before an empty
    // optional is dereferenced.
    session_ = folder_.Open(test_);
    ASSERT_TRUE(session_);
    mdi_ = std::make_unique<EGSE_MDI>(*session_, dialogs_);
    ctx_.emplace(EgseContext{*session_, dialogs_, *mdi_});
    // Open returns a raw pointer which the fixture owns from here on; null means a refusal, and
    // the first dialog message is then printed as the reason.
    window_.reset(ShortTest::Open(*ctx_));
    ASSERT_NE(window_, nullptr) << (dialogs_.messages.empty() ? "" : dialogs_.messages[0]);
    // Without a fixed clock the time of the run could get into the report, and two reports made
    // moments apart would differ.
    window_->SetReportClock(ReportTestTime);
    window_->SetPaper(PaperSize::A4);
  }
  void TearDown() override {
    if (window_) window_->SetPaper(PaperSize::A4);  // the setting outlives the test
    // Taken down in the reverse of the order of SetUp, so the window goes before the context and
    // the main window it was opened on.
    window_.reset();
    ctx_.reset();
    mdi_.reset();
  }
  void Save(const std::string& path) {
    // The answer has to be queued before the action is triggered, because the save dialog is
    // answered from this list while trigger() runs.
    dialogs_.saveFiles.push_back(path);
    window_->SaveReportAction()->trigger();
  }
  // taviron-cli shorttest --report for the same test, with the same clock.
  int CliReport(const std::string& out, const std::string& paper = "a4") {
    std::ostringstream o, e;
    const int rc = RunShortTestCommand(
        {"--format", "CSS", "--mode", test_.mode, "--base-dir", folder_.Dir().string(), "--test",
         std::to_string(test_.number), "--paper", paper, "--report", out, folder_.Path(test_.file)},
        o, e, ReportTestTime);
    EXPECT_EQ(e.str(), "");
    // The exit code is handed back unchecked; the callers expect 1, since the sample test is a
    // failing one.
    return rc;
  }

  SampleFolder folder_;
  SampleTest test_;
  std::optional<Session> session_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<EGSE_MDI> mdi_;
  std::optional<EgseContext> ctx_;
  std::unique_ptr<ShortTest> window_;
};

TEST_F(ShortTestReport, SaveReportWritesTheBytesOfTheCommandLine) {
  for (const char* name : {"report.pdf", "report.html"}) {
    SCOPED_TRACE(name);
    Save(folder_.Path(std::string("window_") + name));
    EXPECT_EQ(CliReport(folder_.Path(std::string("cli_") + name)), 1);  // the test fails
    const std::string bytes = ReadBytes(folder_.Path(std::string("window_") + name));
    // Two empty results would compare equal, so this check gives the next one its meaning.
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, ReadBytes(folder_.Path(std::string("cli_") + name)));
  }
  EXPECT_TRUE(dialogs_.messages.empty());
  // Compares the text of the two PDFs as well, which shows readable lines where a byte comparison
  // would not.
  EXPECT_EQ(PdfLines(folder_.Path("window_report.pdf")), PdfLines(folder_.Path("cli_report.pdf")));

  // The dialog offers both kinds, and a name beside the recording.
  ASSERT_EQ(dialogs_.saveRequests.size(), 2u);
  // The loop saved twice, so there are two requests; the first belongs to the PDF.
  const SaveFileRequest& request = dialogs_.saveRequests[0];
  EXPECT_EQ(request.filters,
            (std::vector<std::string>{"PDF document (*.pdf)", "Web page (*.html *.htm)"}));
  EXPECT_EQ(fs::path(request.suggestedPath),
            fs::absolute(folder_.Dir() / "css_sample_short_test_37445.pdf"));

  // Ctrl+S and Ctrl+P, on the window's File button.
  EXPECT_EQ(window_->SaveReportAction()->shortcut(), QKeySequence(QKeySequence::Save));
  EXPECT_EQ(window_->PrintAction()->shortcut(), QKeySequence(QKeySequence::Print));
  // With this context the shortcut works only while the focus is in the widget or one of its
  // children, so it does not claim Ctrl+P for the rest of the main window.
  EXPECT_EQ(window_->PrintAction()->shortcutContext(), Qt::WidgetWithChildrenShortcut);
  auto* button = window_->findChild<QToolButton*>("cmdFile");
  ASSERT_NE(button, nullptr);
  ASSERT_NE(button->menu(), nullptr);
  EXPECT_TRUE(button->menu()->actions().contains(window_->SaveReportAction()));
  EXPECT_TRUE(button->menu()->actions().contains(window_->PrintAction()));
}

TEST_F(ShortTestReport, TheCommandLinesCopyIsTheWindowsCopyAllPages) {
  std::ostringstream o, e;
  const int rc = RunShortTestCommand(
      {"--format", "CSS", "--mode", test_.mode, "--base-dir", folder_.Dir().string(), "--test",
       std::to_string(test_.number), "--copy", folder_.Path(test_.file)},
      o, e, ReportTestTime);
  EXPECT_EQ(rc, 1) << e.str();  // the test fails
  EXPECT_EQ(e.str(), "");
  const std::string window = window_->AllPagesText().toStdString();
  // Makes sure the window's text holds a real result before it serves as the expected value.
  EXPECT_NE(window.find("Test Result   -  Fail"), std::string::npos);
  // The command line ends its copy with one newline more than the window's text.
  EXPECT_EQ(o.str(), window + "\n");
}

TEST_F(ShortTestReport, PrintPaintsThePagesOfTheSavedReport) {
  const QString printed = QString::fromStdString(folder_.Path("printed.pdf"));
  int asked = 0;
  // The hook stands in for the system's print dialog: it sends the printer's output to a PDF file,
  // which can be read back, and returns true for "print".
  window_->SetPrintDialog([&](QPrinter& printer) {
    ++asked;
    // The paper is already set when the dialog gets the printer, so the user starts from the
    // window's setting.
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    return true;
  });
  window_->PrintAction()->trigger();
  EXPECT_EQ(asked, 1);
  Save(folder_.Path("saved.pdf"));
  ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0];
  const std::string qt = printed.toStdString();
  const int pages = PdfPageCount(folder_.Path("saved.pdf"));
  // Fatal, because the page by page comparison below needs the same number of pages on both sides.
  ASSERT_EQ(PdfPageCount(qt), pages);
  for (int p = 1; p <= pages; ++p) {
    // Only the text is compared here, page by page, not the bytes of the two files.
    EXPECT_EQ(PdfLines(qt, p), PdfLines(folder_.Path("saved.pdf"), p)) << "page " << p;
  }

  // A cancelled print dialog prints nothing.
  fs::remove(qt);
  // The earlier print was removed first, so a file found afterwards could come only from this
  // cancelled attempt.
  window_->SetPrintDialog([](QPrinter&) { return false; });
  window_->PrintAction()->trigger();
  EXPECT_FALSE(fs::exists(qt));
}

TEST_F(ShortTestReport, ThePaperIsASettingForReportsAndPrints) {
  auto* letter = window_->findChild<QAction*>("actPaperLetter");
  ASSERT_NE(letter, nullptr);
  letter->trigger();
  EXPECT_EQ(window_->Paper(), PaperSize::Letter);
  // Another window starts with it.
  std::unique_ptr<ShortTest> again(ShortTest::Open(*ctx_));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Paper(), PaperSize::Letter);
  EXPECT_TRUE(again->findChild<QAction*>("actPaperLetter")->isChecked());

  Save(folder_.Path("letter.pdf"));
  // Letter is 8.5 by 11 inches, which at 72 points an inch gives 612 x 792.
  EXPECT_EQ(PdfPageSize(folder_.Path("letter.pdf")), "612 x 792 pts (letter)");
  EXPECT_EQ(CliReport(folder_.Path("cli_letter.pdf"), "letter"), 1);
  EXPECT_EQ(ReadBytes(folder_.Path("letter.pdf")), ReadBytes(folder_.Path("cli_letter.pdf")));
  QPageSize::PageSizeId offered = QPageSize::A4;
  window_->SetPrintDialog([&](QPrinter& printer) {
    // The variable starts as A4, so the check below fails if the hook is not called at all.
    // Returning false ends the print once the size is known.
    offered = printer.pageLayout().pageSize().id();
    return false;
  });
  window_->PrintAction()->trigger();
  EXPECT_EQ(offered, QPageSize::Letter);
}

TEST_F(ShortTestReport, ARecordingReplacedSinceTheTestWasJudgedIsRefused) {
  // The judged bytes are read once the window opens, on a worker thread;
  // a report waits for that digest.
  ASSERT_TRUE(window_->MakeReport());
  const std::string recording = folder_.Path(test_.file);
  std::string other = ReadBytes(recording);
  other[other.size() / 3] ^= 0x11;  // another file of the same size
  // The stream is a temporary, so it is closed and flushed at the end of this statement, before
  // Save looks at the recording.
  std::ofstream(recording, std::ios::binary | std::ios::trunc) << other;
  Save(folder_.Path("replaced.pdf"));
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  // The size in the message is that of the judged bytes; it equals other.size() because the
  // replacement changed one byte and kept the length.
  EXPECT_NE(dialogs_.messages[0].find("no longer starts with the " + std::to_string(other.size()) +
                                      " bytes the test was judged from"),
            std::string::npos)
      << dialogs_.messages[0];
  EXPECT_FALSE(fs::exists(folder_.Path("replaced.pdf")));
}

TEST_F(ShortTestReport, ARangeFileGoneSinceOpeningIsRefusedWithTheWindowsMessage) {
  // A cancelled dialog writes nothing and says nothing.
  dialogs_.saveFiles.push_back(std::nullopt);
  // The nullopt queued above is the cancelled answer; it is used up here, so the later Save gets
  // its own path.
  window_->SaveReportAction()->trigger();
  EXPECT_TRUE(dialogs_.messages.empty());

  fs::remove(folder_.RangeFile("CSS", "Cruise Phase"));
  Save(folder_.Path("gone.pdf"));
  // The report is refused before the print dialog is reached, so a call of this hook is a failure
  // in itself.
  window_->SetPrintDialog([](QPrinter&) {
    ADD_FAILURE() << "no print dialog without a report";
    return false;
  });
  window_->PrintAction()->trigger();
  // What the window says when the test is opened now.
  EXPECT_EQ(ShortTest::Open(*ctx_), nullptr);
  // The messages come in the order of the attempts: 0 from saving, 1 from printing, 2 from opening
  // the test again. The last one is the model for the other two.
  ASSERT_EQ(dialogs_.messages.size(), 3u);
  EXPECT_NE(dialogs_.messages[2].find("CSS Cruise Phase Mode.txt"), std::string::npos);
  EXPECT_EQ(dialogs_.messages[0], dialogs_.messages[2]);
  EXPECT_EQ(dialogs_.messages[1], dialogs_.messages[2]);
  EXPECT_FALSE(fs::exists(folder_.Path("gone.pdf")));
}

}  // namespace
}  // namespace taviron
