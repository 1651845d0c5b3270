// Short-test reports of the sample recordings, read back as text (PDF with
// pdftotext, HTML with Python's html.parser); the refusals when the range
// file is gone, malformed or changed; and the files a report never replaces.
#include "core/shorttest/test_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/shorttest/short_test_run.h"
#include "core/shorttest/test_report_file.h"
#include "core/shorttest/test_report_layout.h"
#include "core/telemetry/sha256.h"
#include "support/report_text.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using namespace testing_report;

// Gives the text the report must show after "Science packets". A failing sample lacks one packet,
// number 3 in an EAFT recording and number 5 in the other mode. The check of the failed rows below
// uses the same two numbers, so change both places together.
std::string Message(const SampleTest& t) {
  if (t.passes) return "All 8 Science data packets were collected.";
  return std::string("There was 1 missing science data packet (pkt no. ") +
         (std::string(t.mode) == "EAFT" ? "3)" : "5)");
}

// The size test has to come first: with an `end` longer than `s` the unsigned subtraction would
// wrap round and compare() would throw std::out_of_range.
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// No two texts on one line of a page overlap, and every text lies on the
// paper.
void ExpectReadable(const ReportLayout& layout) {
  // Pages are checked one by one, so texts at the same height on different pages never count as
  // overlapping.
  for (size_t p = 0; p < layout.pages.size(); ++p) {
    const auto& texts = layout.pages[p].texts;
    for (size_t i = 0; i < texts.size(); ++i) {
      const PageText& a = texts[i];
      EXPECT_GE(a.x, 0);
      // Stricter than the paper's edge: a text must end at least 40 units before the right side,
      // and the next check keeps its baseline 20 units above the bottom.
      EXPECT_LE(a.x + a.width, layout.width - 40) << a.text;
      EXPECT_LE(a.baseline, layout.height - 20) << a.text;
      // Starting at i + 1 compares each pair once and never a text with itself.
      for (size_t j = i + 1; j < texts.size(); ++j) {
        const PageText& b = texts[j];
        // Baselines that differ by more than 0.01 belong to different lines, where sharing a
        // horizontal range is normal.
        if (std::abs(a.baseline - b.baseline) > 0.01) continue;
        // Two texts are apart if either one ends before the other begins, with 0.01 of slack for
        // rounding. A text at x = 50 with width 100 ends at 150, so a neighbour at 150 passes and
        // one at 149 fails.
        const bool apart = a.x + a.width <= b.x + 0.01 || b.x + b.width <= a.x + 0.01;
        EXPECT_TRUE(apart) << "page " << p + 1 << ": \"" << a.text << "\" and \"" << b.text
                           << "\" overlap";
      }
    }
  }
}

// `test` judged in `folder` and its report made.
TestReportOutcome JudgeAndReport(const SampleFolder& folder, const SampleTest& test) {
  // A step that fails ends in an outcome without a report but with an error text, so the callers'
  // single ASSERT on `report` also prints which step went wrong.
  std::optional<Session> session = folder.Open(test);
  if (!session) return {std::nullopt, "the recording does not load"};
  const ShortTestRun run = RunShortTest(*session);
  if (!run.result) return {std::nullopt, run.error.value_or("no result")};
  return MakeTestReport(*run.result, run.origin, ReportTestTime());
}

// GoogleTest builds a new fixture object for each recording, so each run has its own folder_
// member and the report names can be the same every time.
class SampleReports : public ::testing::TestWithParam<SampleTest> {
 protected:
  SampleFolder folder_;
};

// Makes one report, saves it as PDF and as HTML, and looks for the same rows in the text read back
// from both. The expected values are worked out here from the sample's description and the files
// on disk, not taken from the report object.
TEST_P(SampleReports, HoldTheVerdictTheFailedRowsAndTheRecordingDigest) {
  const SampleTest& t = GetParam();
  const TestReportOutcome made = JudgeAndReport(folder_, t);
  ASSERT_TRUE(made.report) << made.error.value_or("");
  const std::string pdf = folder_.Path("report.pdf");
  const std::string html = folder_.Path("report.html");
  ASSERT_EQ(SaveTestReport(*made.report, pdf, PaperSize::A4), std::nullopt);
  ASSERT_EQ(SaveTestReport(*made.report, html, PaperSize::A4), std::nullopt);

  const std::string recording = folder_.Path(t.file);
  // Hashes the whole file. That equals the digest of the judged bytes only because the whole
  // sample is judged, which the "Bytes judged" row below confirms with the file's size.
  const std::string sha = Sha256Hex(ReadBytes(recording));
  const bool eaft = std::string(t.mode) == "EAFT";
  // The format is asked before the flag, so an OSK recording gives the text about records whatever
  // its byteReverse says.
  const std::string byteOrder = t.format == FileFormat::OSK ? "text records (Byte Reverse not used)"
                                : t.byteReverse             ? "low byte first (Byte Reverse on)"
                                                            : "high byte first (Byte Reverse off)";
  // The two readers differ only in what stands between the cells of a row. Keeping that in `gap`
  // lets one set of expected rows serve both forms: a space for the PDF, " | " for the HTML.
  struct Form {
    const char* name;
    std::vector<std::string> lines;
    std::string gap;  // between the cells of a row
  };
  for (const Form& form : {Form{"PDF", PdfLines(pdf), " "}, Form{"HTML", HtmlLines(html), " | "}}) {
    SCOPED_TRACE(form.name);
    const std::vector<std::string>& lines = form.lines;
    const std::string& gap = form.gap;
    EXPECT_TRUE(HasLine(lines, std::string("Short (air) Test Report: ") +
                                   (eaft ? "Extended AFT" : "Cruise Phase Mode")));
    EXPECT_TRUE(HasLine(lines, std::string("Test Result - ") + (t.passes ? "Passed" : "Fail")));
    EXPECT_TRUE(HasLine(lines, "Recording SHA-256" + gap + sha));
    EXPECT_TRUE(HasLine(lines, "Recording" + gap + fs::absolute(recording).string()));
    EXPECT_TRUE(HasLine(lines, "Bytes judged" + gap + std::to_string(fs::file_size(recording)) +
                                   " bytes from the start of the recording"));
    EXPECT_TRUE(HasLine(lines, "Byte order" + gap + byteOrder));
    EXPECT_TRUE(HasLine(lines, "Science packets" + gap + Message(t)));
    // The digest is taken from the range file of this format and mode, so a report that quoted
    // another mode's file would fail here.
    EXPECT_TRUE(HasLine(lines, "Range file SHA-256" + gap +
                                   Sha256Hex(ReadBytes(folder_.RangeFile(
                                       std::string(FormatName(t.format)), t.mode)))));

    // Exactly the failing rows are marked, each with its verdict.
    const std::vector<std::string> marked = LinesStartingWith(lines, "**" + gap);
    // The count and the loop below work together: the loop finds a marked row for each expected
    // name, and the equal count leaves no room for a marked row that was not expected.
    EXPECT_EQ(marked.size(), t.failedRows.size());
    for (const std::string& name : t.failedRows) {
      // The gap after the name keeps a longer name from matching: a search for "Pressure Gauge 1"
      // must not find a row of "Pressure Gauge 10".
      const std::vector<std::string> rows = LinesStartingWith(lines, "**" + gap + name + gap);
      // Has to be an ASSERT, since rows[0] is read below and does not exist when nothing was
      // found.
      ASSERT_EQ(rows.size(), 1u) << name;
      // A row short of the missing packet's readings says so instead of "Fail".
      const std::string missing =
          std::string("missing (packet ") + (std::string(t.mode) == "EAFT" ? "3)" : "5)");
      EXPECT_TRUE(EndsWith(rows[0], gap + "Fail") || EndsWith(rows[0], gap + missing)) << rows[0];
    }
    // Only for passing recordings. In the PDF form the gap is a single space, so the headline
    // "Test Result - Fail" of a failing one would itself match " Fail".
    if (t.passes) {
      for (const std::string& line : lines) {
        EXPECT_FALSE(EndsWith(line, gap + "Fail")) << line;
      }
    }
  }
  // The row's class is markup and is not among the text lines compared above, so it is counted in
  // the raw page.
  const std::string page = ReadBytes(html);
  size_t failedRows = 0;
  // The ++at steps past the start of the match just found; without it find() would return the same
  // place for ever.
  for (size_t at = 0; (at = page.find("<tr class=\"failed\">", at)) != std::string::npos; ++at) {
    ++failedRows;
  }
  EXPECT_EQ(failedRows, t.failedRows.size());

  // Both files above were saved for A4. The layout is checked for Letter too, because other page
  // dimensions can move a text over its neighbour or off the page.
  for (const PaperSize paper : {PaperSize::A4, PaperSize::Letter}) {
    SCOPED_TRACE(PaperSizeName(paper));
    ExpectReadable(LayOutTestReport(*made.report, paper));
  }
}

std::vector<SampleTest> AllSampleTests() {
  std::vector<SampleTest> all;
  // Joins the sample tests of the three recordings into one list. The flag given with each file is
  // true for CSS and OSK and false for QM, so both byte orders are covered.
  for (const auto& format : {SampleTests("css_sample.dat", FileFormat::CSS, true),
                             SampleTests("qm_sample.dat", FileFormat::QM, false),
                             SampleTests("osk_sample.txt", FileFormat::OSK, true)}) {
    all.insert(all.end(), format.begin(), format.end());
  }
  return all;
}

// GoogleTest wants unique names made of letters, digits and underscores. Format, mode and number
// together tell the samples apart and show in the test output which recording failed.
INSTANTIATE_TEST_SUITE_P(Recordings, SampleReports, ::testing::ValuesIn(AllSampleTests()),
                         [](const ::testing::TestParamInfo<SampleTest>& info) {
                           std::string name = FormatName(info.param.format).data();
                           name += std::string(info.param.mode) == "EAFT" ? "_Eaft_" : "_Cruise_";
                           return name + std::to_string(info.param.number);
                         });

// ---------------------------------------------------------------------------
// Refusals: the report quotes the range file the test was judged with.

class ReportRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sample at index 1 and the "Cruise Phase" range file fetched below must stay a pair: the
    // tests spoil ranges_, which has an effect only if it is the file this sample is judged with.
    test_ = SampleTests("css_sample.dat", FileFormat::CSS, true)[1];
    session_ = folder_.Open(test_);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can dereference
    // session_ and run_.result without asking again.
    ASSERT_TRUE(session_);
    run_ = RunShortTest(*session_);
    ASSERT_TRUE(run_.result) << run_.error.value_or("");
    ranges_ = folder_.RangeFile("CSS", "Cruise Phase");
  }
  // Opening the stream empties the file, and the temporary is closed at the end of the statement,
  // so the next reader sees the full text. Binary mode keeps line ends as they are, which lets the
  // original bytes, and so their digest, be restored exactly.
  void Replace(const std::string& text) { std::ofstream(ranges_, std::ios::binary) << text; }

  SampleFolder folder_;
  SampleTest test_;
  std::optional<Session> session_;
  ShortTestRun run_;
  std::string ranges_;
};

TEST_F(ReportRefusal, AMissingOrMalformedRangeFileGivesTheMessageOfTheWindow) {
  const std::string original = ReadBytes(ranges_);
  // The + 1 keeps the line end, so the file cut down to one record still holds a complete line.
  const std::string firstLine = original.substr(0, original.find('\n') + 1);
  struct Fault {
    const char* what;
    std::function<void()> make;
  };
  // The lambdas capture by reference and run only in the loop, one fault at a time.
  const Fault faults[] = {
      {"missing", [&] { fs::remove(ranges_); }},
      {"one record", [&] { Replace(firstLine); }},
      {"a limit that is no number", [&] { Replace("\"Pressure Gauge 1\",0,0,0,0,low,1.1\n"); }},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.what);
    f.make();
    // What the window shows when the test is opened with this file.
    const ShortTestRun again = RunShortTest(*session_);
    // Without this the comparison below could pass with two empty errors, which would prove
    // nothing about the message.
    ASSERT_TRUE(again.error);
    // Uses the result judged before the fault, so the refusal can only come from reading the range
    // file again while the report is made.
    const TestReportOutcome made = MakeTestReport(*run_.result, run_.origin, ReportTestTime());
    EXPECT_FALSE(made.report);
    EXPECT_EQ(made.error, again.error);
    // Puts the file back, creating it again after "missing", so each fault starts from the intact
    // file.
    Replace(original);
  }
  // With the original bytes restored the same result gives a report again, so the refusals
  // followed the file's state and left nothing behind.
  EXPECT_TRUE(MakeTestReport(*run_.result, run_.origin, ReportTestTime()).report);
}

// Covers a range file that reads well but has other limits than the ones the verdict was based on.
TEST_F(ReportRefusal, ARangeFileChangedSinceTheTestWasJudgedIsRefused) {
  std::string text = ReadBytes(ranges_);
  // Changes the first "0.9" to a text of the same length, so the file's size does not give the
  // change away. If the file had no "0.9", replace() would throw and the test would fail instead
  // of passing unnoticed.
  text.replace(text.find("0.9"), 3, "0.8");
  Replace(text);
  ASSERT_TRUE(RunShortTest(*session_).result);  // still a valid file
  const TestReportOutcome made = MakeTestReport(*run_.result, run_.origin, ReportTestTime());
  EXPECT_FALSE(made.report);
  ASSERT_TRUE(made.error);
  EXPECT_NE(made.error->find("has changed since the test was judged"), std::string::npos);
  EXPECT_NE(made.error->find("CSS Cruise Phase Mode.txt"), std::string::npos);
}

// The report signs the bytes the test was judged from: a file that grew
// since is reported with the judged prefix (what `head -c N FILE | sha256sum`
// gives), one that no longer starts with those bytes is refused.
TEST_F(ReportRefusal, TheRecordingMustStillStartWithTheBytesThatWereJudged) {
  const std::string recording = folder_.Path(test_.file);
  const std::string original = ReadBytes(recording);
  const std::int64_t judged = session_->LoadedSize();
  // The whole sample was loaded, so the judged prefix is the complete original file. The cases
  // below depend on this: one byte less is already too short, and anything appended lies outside
  // the prefix.
  ASSERT_EQ(judged, static_cast<std::int64_t>(original.size()));
  ShortTestOrigin origin = run_.origin;
  ASSERT_EQ(origin.recordingSize, judged);
  // Must be taken while the recording is still untouched, because it is the value that later
  // contents are held against.
  origin.recordingSha256 = *JudgedRecordingDigest(origin).sha256;  // as the window does

  auto write = [&](const std::string& bytes) {
    std::ofstream(recording, std::ios::binary) << bytes;
  };
  std::string sameSize = original;
  // XOR with a value other than zero always alters the byte, so the file differs from the original
  // while its size stays equal. Only the digest can tell the two apart.
  sameSize[sameSize.size() / 2] ^= 0x5A;
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* refusal;  // nullptr: a report
  };
  // The refusals come in two kinds: "no longer starts with" when enough bytes are there but
  // differ, and "no longer holds" when the file is short or absent.
  const Case cases[] = {
      {"unchanged", [] {}, nullptr},
      {"grown", [&] { write(original + std::string(1000, '\x7F')); }, nullptr},
      {"another file of the same size", [&] { write(sameSize); }, "no longer starts with"},
      {"shorter", [&] { write(original.substr(0, original.size() - 1)); }, "no longer holds"},
      {"gone", [&] { fs::remove(recording); }, "no longer holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case begins with the original contents, so changes do not pile up and the file exists
    // again after a case that removed it.
    write(original);
    c.change();
    const TestReportOutcome made = MakeTestReport(*run_.result, origin, ReportTestTime());
    if (c.refusal) {
      EXPECT_FALSE(made.report);
      ASSERT_TRUE(made.error);
      EXPECT_NE(made.error->find(c.refusal), std::string::npos) << *made.error;
      // Besides the reason, a refusal must name the number of judged bytes and the recording, so
      // the user can see which file is meant.
      EXPECT_NE(made.error->find(std::to_string(judged) + " bytes"), std::string::npos);
      EXPECT_NE(made.error->find(test_.file), std::string::npos) << *made.error;
      continue;
    }
    ASSERT_TRUE(made.report) << made.error.value_or("");
    const std::string pdf = folder_.Path("judged.pdf");
    ASSERT_EQ(SaveTestReport(*made.report, pdf, PaperSize::A4), std::nullopt);
    // An independent digest made by the system's tools from exactly the judged bytes. In the
    // "grown" case a digest of the whole file would be a different one.
    const std::string head = CommandOutput("head -c " + std::to_string(judged) + " " +
                                           ShellQuoted(recording) + " | sha256sum");
    const std::vector<std::string> lines = PdfLines(pdf);
    EXPECT_TRUE(HasLine(lines, "Bytes judged " + std::to_string(judged) +
                                   " bytes from the start of the recording"));
    // sha256sum prints 64 hexadecimal digits followed by a file name, so only the first 64
    // characters are compared.
    EXPECT_TRUE(HasLine(lines, "Recording SHA-256 " + head.substr(0, 64))) << head;
  }
}

TEST_F(ReportRefusal, NeverWrittenOverTheRecordingOrTheRangeFile) {
  const TestReportOutcome made = MakeTestReport(*run_.result, run_.origin, ReportTestTime());
  ASSERT_TRUE(made.report);
  const std::string recording = folder_.Path(test_.file);
  const std::string recordingBytes = ReadBytes(recording);
  const std::string rangeBytes = ReadBytes(ranges_);
  // The links have names with an accepted suffix, so the name check cannot stop them. The symbolic
  // links lead to a protected file by path, while the hard link is a second name of the same file
  // and shows only when file identities are compared.
  fs::create_symlink(recording, folder_.Path("linked.pdf"));
  fs::create_hard_link(recording, folder_.Path("hard.html"));
  fs::create_symlink(ranges_, folder_.Path("ranges.pdf"));
  struct Target {
    std::string path;
    std::string says;
  };
  // The recording's own path is turned down for its suffix. The other three must be recognised as
  // the telemetry file or the range file behind the name.
  const Target targets[] = {
      {recording, "needs a name ending in .pdf"},
      {folder_.Path("linked.pdf"), "telemetry file"},
      {folder_.Path("hard.html"), "telemetry file"},
      {folder_.Path("ranges.pdf"), "test range file"},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(t.path);
    const std::optional<std::string> fault = SaveTestReport(*made.report, t.path, PaperSize::A4);
    ASSERT_TRUE(fault);
    EXPECT_NE(fault->find(t.says), std::string::npos) << *fault;
  }
  // An error alone is not enough: the contents must also be unchanged, which rules out a save that
  // empties the target first and complains afterwards.
  EXPECT_EQ(ReadBytes(recording), recordingBytes);
  EXPECT_EQ(ReadBytes(ranges_), rangeBytes);
}

TEST_F(ReportRefusal, AnEarlierReportIsReplacedWhollyAndAFailureKeepsIt) {
  const TestReportOutcome made = MakeTestReport(*run_.result, run_.origin, ReportTestTime());
  ASSERT_TRUE(made.report);
  const std::string path = folder_.Path("out/report.pdf");
  fs::create_directory(folder_.Path("out"));
  // Half a million bytes of filler stand in for an earlier report. Writing a shorter one over them
  // without cutting the file would leave a tail of 'x' that the next comparison finds.
  std::ofstream(path) << std::string(500000, 'x');
  ASSERT_EQ(SaveTestReport(*made.report, path, PaperSize::Letter), std::nullopt);
  // Comparing with a second rendering works only if TestReportPdf gives the same bytes for the
  // same report, so nothing that varies between calls, such as the current time, may enter it.
  EXPECT_EQ(ReadBytes(path), TestReportPdf(*made.report, PaperSize::Letter));
  // Nothing else is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.Path("out")), fs::directory_iterator()),
            1);

  // Saving does not create a missing folder; it returns an error text instead.
  const std::optional<std::string> fault =
      SaveTestReport(*made.report, folder_.Path("no such folder/report.html"), PaperSize::A4);
  ASSERT_TRUE(fault);
  EXPECT_NE(fault->find("Path not found"), std::string::npos) << *fault;
}

// Names in any script are drawn and read back as they are, in both paper
// sizes (the PDF embeds the faces that have their characters).
TEST(UnicodeReport, NamesReadBackFromThePdfExactly) {
  SampleFolder folder;
  SampleTest test = SampleTests("css_sample.dat", FileFormat::CSS, true)[0];
  // One name mixes accented Latin, Greek, Chinese and Cyrillic letters, so a single line of the
  // report needs characters of several scripts. The escapes keep the source file plain ASCII.
  const char* name = "Pr\u00FCfung_\u0394_\u6D4B\u8BD5_\u0422\u0435\u0441\u0442.css";
  fs::copy_file(folder.Path(test.file), folder.Path(name));
  // The rest of the test entry still fits, since the copy has the same contents under another
  // name.
  test.file = name;
  const TestReportOutcome made = JudgeAndReport(folder, test);
  ASSERT_TRUE(made.report) << made.error.value_or("");
  for (const PaperSize paper : {PaperSize::A4, PaperSize::Letter}) {
    // Both sizes go to the same path, so the second save also replaces the first report.
    const std::string pdf = folder.Path("unicode.pdf");
    ASSERT_EQ(SaveTestReport(*made.report, pdf, paper), std::nullopt);
    const std::vector<std::string> lines = PdfLines(pdf);
    EXPECT_TRUE(HasLine(lines, "Recording " + fs::absolute(folder.Path(name)).string()))
        << PaperSizeName(paper);
  }
}

TEST(ReportFormat, ComesFromTheSuffix) {
  struct Case {
    const char* path;
    std::optional<ReportFormat> format;
  };
  // Only the last suffix counts, in upper or lower case, so "r.pdf.txt" has no format. A bare
  // ".pdf" is a name without a suffix, and "reports.pdf/" ends in a folder separator and names no
  // file.
  const Case cases[] = {
      {"r.pdf", ReportFormat::Pdf},   {"/a/b/R.PDF", ReportFormat::Pdf},
      {"r.html", ReportFormat::Html}, {"r.Htm", ReportFormat::Html},
      {"r.pdf.txt", std::nullopt},    {"pdf", std::nullopt},
      {".pdf", std::nullopt},         {"reports.pdf/", std::nullopt},
      {"r.dat", std::nullopt},        {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReportFormatOfPath(c.path), c.format) << c.path;
}

}  // namespace
}  // namespace taviron
