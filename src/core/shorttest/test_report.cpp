#include "core/shorttest/test_report.h"

#include <cctype>
#include <ctime>
#include <filesystem>

#include "core/display/number_format.h"
#include "core/display/pdf_writer.h"
#include "core/shell/program_version.h"
#include "core/shorttest/test_ranges.h"
#include "core/telemetry/input_file.h"
#include "core/telemetry/sha256.h"

namespace taviron {

namespace {

// Strips spaces only, not tabs or line ends. For "  12.5 " the first kept index is 2 and the last
// is 5, so 5 - 2 + 1 = 4 characters remain. A text of nothing but spaces returns early, before the
// subtraction could use npos.
std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The error_code form does not throw; on failure the path is quoted as it was given. The
// normalising works on the text alone, so "." and ".." go but symbolic links are not followed.
std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

std::string ByteOrderText(const ShortTestOrigin& origin) {
  if (IsTextFormat(origin.format)) return "text records (Byte Reverse not used)";
  return origin.byteReverse ? "low byte first (Byte Reverse on)"
                            : "high byte first (Byte Reverse off)";
}

std::string LimitText(const ResultLimit& limit) {
  const std::string range = ShortestRoundTrip(limit.min) + " to " + ShortestRoundTrip(limit.max);
  return limit.quantity.empty() ? range : limit.quantity + ": " + range;
}

// One row with a limit or a note is enough: the Limits column belongs to the whole table, so the
// other rows must then carry a cell for it too.
bool HasChecks(const ResultTable& table) {
  for (const ResultRow& row : table.rows) {
    if (!row.limits.empty() || !row.note.empty()) return true;
  }
  return false;
}

// A table of the window as a report table: the mark column, the row name,
// the cells, the limits the row was judged against and the verdict.
ReportTable ReportTableOf(const ResultTable& table) {
  ReportTable t;
  // The first header names the rows and the last stands over the verdict, so 5 headers leave 3
  // value cells. The test for two headers keeps the unsigned subtraction from wrapping to a huge
  // count.
  const size_t cellCount = table.headers.size() >= 2 ? table.headers.size() - 2 : 0;
  const bool withLimits = HasChecks(table);
  t.columns.push_back({"", CellAlign::Center});
  t.columns.push_back({table.headers.empty() ? "" : table.headers.front(), CellAlign::Left});
  for (size_t c = 0; c < cellCount; ++c) {
    // unitCell counts value cells from 0, without the row name; the header of the same cell is
    // therefore one further on, at c + 1.
    const bool unit = static_cast<int>(c) == table.unitCell;
    std::string header = table.headers[c + 1];
    if (header.empty()) header = unit ? "Unit" : "Value";
    t.columns.push_back({header, unit ? CellAlign::Left : CellAlign::Right});
  }
  if (withLimits) t.columns.push_back({"Limits", CellAlign::Left});
  // With a single header, back() would give the row name's header a second time, so the verdict
  // column stays blank.
  t.columns.push_back({table.headers.size() >= 2 ? table.headers.back() : "", CellAlign::Left});
  for (const HeaderGroup& g : table.groups) {
    t.groups.push_back({g.text, g.firstColumn + 1, g.span});  // after the mark column
  }

  for (const ResultRow& r : table.rows) {
    const bool failed = !r.pass;
    ReportRow row;
    row.failed = failed;
    // Makes a cell of one line, red when the row failed. It appends to the current row, so the
    // calls below must follow the column order set up above: mark, name, values, limits, verdict.
    auto cell = [&](std::string text, bool bold = false) {
      row.cells.push_back({{{std::move(text), bold, failed}}});
    };
    // Passed rows get an empty mark cell, since leaving it out would shift every later cell one
    // column to the left.
    cell(failed ? std::string(kFailedRowMark) : std::string(), true);
    cell(r.name);
    // A row with fewer cells than the headers call for is padded with blanks, and surplus cells
    // are dropped, so the limits and the verdict stay in their columns.
    for (size_t c = 0; c < cellCount; ++c) cell(c < r.cells.size() ? Trimmed(r.cells[c]) : "");
    if (withLimits) {
      ReportCell limits;
      limits.flowing = true;
      // Bold singles out the limit that was not met, while red covers the whole failed row; the
      // legend in ReportOf explains both, so the two must change together.
      for (const ResultLimit& l : r.limits) limits.lines.push_back({LimitText(l), !l.pass, failed});
      if (!r.note.empty()) limits.lines.push_back({r.note, false, failed});
      // A row without limits or note still gets one empty line, so that the cell has at least one
      // line like the others.
      if (limits.lines.empty()) limits.lines.push_back({});
      row.cells.push_back(std::move(limits));
    }
    cell(r.Verdict(), failed);
    t.rows.push_back(std::move(row));
  }
  return t;
}

struct LocalTime {
  std::string text;
  std::string pdfDate;
};

// Gives one instant in two forms, for reading and for the PDF information. The tm fields need
// shifting, as years count from 1900 and months from 0: 124 and 5 become 2024 and 6. tm_gmtoff is
// the offset from UTC in seconds.
LocalTime LocalTimeOf(std::chrono::system_clock::time_point t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S %z", &tm);
  return {buffer, PdfDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec, tm.tm_gmtoff)};
}

}  // namespace

std::optional<PaperSize> ParsePaperSize(std::string_view text) {
  std::string lower;
  // tolower is undefined for negative values other than EOF, which a plain char above 127 can be,
  // hence the cast. Spaces are not trimmed, so "a4 " is not recognised.
  for (const char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "a4") return PaperSize::A4;
  if (lower == "letter") return PaperSize::Letter;
  return std::nullopt;
}

std::string_view PaperSizeName(PaperSize paper) {
  return paper == PaperSize::Letter ? "Letter" : "A4";
}

// Only the first recordingSize bytes count, so a recording that has grown since the test was
// judged still gives the same digest.
PrefixDigest JudgedRecordingDigest(const ShortTestOrigin& origin,
                                   const DigestProgressFn& progress) {
  return FilePrefixSha256(origin.recordingPath, origin.recordingSize, progress);
}

namespace {

// ReportOf adds this only when rows are missing; the combined report carries it in every case.
constexpr const char* kMissingNote =
    "A row whose verdict reads \"missing (packet n)\" was not judged: packet n of the test was "
    "not collected, so its readings are not known (they are not taken as zero).  Such rows are "
    "counted apart from the rows that failed on their values; a test with any of them is not "
    "passed, since the sub-systems they belong to were not shown to work.";

// Digests of the files as they are now, handed out only after both checks in CheckOrigin have
// held.
struct CheckedFiles {
  std::string recordingSha256;
  std::string rangeSha256;
};

// The recording must still start with the bytes the test was judged from
// and the range file must still be the one its limits came from; the
// digests, or nullopt with the fault (or the stop) set in `outcome`.
std::optional<CheckedFiles> CheckOrigin(const ShortTestOrigin& origin,
                                        const DigestProgressFn& progress,
                                        TestReportOutcome& outcome) {
  const PrefixDigest now = JudgedRecordingDigest(origin, progress);
  // A stop is neither a fault nor a mismatch, so it is looked at first and leaves the error unset.
  if (now.stopped) {
    outcome.stopped = true;
    return std::nullopt;
  }
  const std::string judged = "the " + Dec(origin.recordingSize) + " bytes the test was judged from";
  if (!now.sha256) {
    outcome.error = "The telemetry file " + PrintablePath(origin.recordingPath) +
                    " no longer holds " + judged + " (" + now.fault +
                    "): load it again and judge the test again";
    return std::nullopt;
  }
  // An empty recorded digest means there is nothing to compare with. The prefix must still be
  // readable at its full length, and the digest just computed is the one the report quotes.
  if (!origin.recordingSha256.empty() && *now.sha256 != origin.recordingSha256) {
    outcome.error = "The telemetry file " + PrintablePath(origin.recordingPath) +
                    " no longer starts with " + judged +
                    ": it has changed since the test was judged; load it again and judge the "
                    "test again";
    return std::nullopt;
  }
  // The limits in the result came from the range file as it was when the
  // test was judged; the report quotes that file, so it must still be the
  // same.
  const TestRangeResult ranges = LoadTestRanges(origin.rangePath);
  // The table is needed only as proof that the file still parses; the limits shown in the report
  // are those stored in the result.
  if (!ranges.table) {
    outcome.error = ranges.error ? ranges.error->message : "The test range file cannot be read";
    return std::nullopt;
  }
  if (ranges.sha256 != origin.rangeSha256) {
    outcome.error = "Test range file " + origin.rangePath +
                    " has changed since the test was judged: open the test again to judge it "
                    "with the limits it holds now";
    return std::nullopt;
  }
  return CheckedFiles{*now.sha256, ranges.sha256};
}

// MakeCombinedTestReport cuts the facts of ReportOf down to this many, keeping those that hold for
// every test. A fact about the files added to that list, or a change of its order, must be matched
// here.
constexpr size_t kRecordingFactCount = 7;  // recording .. range file digest

// One section per window page, in page order. The prefix is empty for a single test; in a combined
// report it is of the form "Test 3: ", which tells apart the same tab of different tests.
std::vector<ReportSection> SectionsOf(const ShortTestResult& result, const std::string& prefix) {
  std::vector<ReportSection> sections;
  for (const ResultPage& page : result.pages) {
    ReportSection section{prefix + page.tab, {}};
    for (const ResultTable& table : page.tables) section.tables.push_back(ReportTableOf(table));
    sections.push_back(std::move(section));
  }
  return sections;
}

// Expects `files` from CheckOrigin. The digests are taken from there and not from the origin,
// whose recording digest may be empty.
TestReport ReportOf(const ShortTestResult& result, const ShortTestOrigin& origin,
                    const CheckedFiles& files, std::chrono::system_clock::time_point madeAt) {
  TestReport r;
  r.title = "Short (air) Test Report: " + result.modeTitle;
  r.resultLabel = kResultLabelText;
  r.resultText = result.resultText;
  r.passed = result.passed;
  r.startCaption = result.startCaption;
  // The absolute paths serve twice: as facts to read, and for SaveTestReport to recognise a target
  // that is one of these files.
  r.recordingPath = AbsolutePath(origin.recordingPath);
  r.rangePath = AbsolutePath(origin.rangePath);
  // The files come first and the facts of the one test after them; kRecordingFactCount relies on
  // that order.
  r.facts = {
      {"Recording", r.recordingPath},
      {"Format", std::string(FormatName(origin.format))},
      {"Byte order", ByteOrderText(origin)},
      {"Bytes judged", Dec(origin.recordingSize) + " bytes from the start of the recording"},
      {"Recording SHA-256", files.recordingSha256},
      {"Range file", r.rangePath},
      {"Range file SHA-256", files.rangeSha256},
      {"First entry", "science list entry " + Dec(origin.firstEntry)},
      {"Sequence count", Dec(origin.sequenceCount)},
      {"Lander time", Dec(origin.landerTime) + " s"},
      {"Science packets", result.message, result.messageRed},
  };
  // Missing and failed rows are separate counts: 2 missing and 3 failed give "2 (missing packets),
  // counted apart from 3 rows that failed on their values". With none missing, the fact is left
  // out.
  if (const ResultCounts counts = result.Counts(); counts.missing > 0) {
    r.facts.push_back({"Rows not judged",
                       Dec(counts.missing) + " (missing packets), counted apart from " +
                           Dec(counts.failed) + " rows that failed on their values",
                       true});
  }
  r.legend = "Rows that failed are shown in red and marked " + std::string(kFailedRowMark) +
             "; a limit that was not met is set in bold.";
  if (result.Counts().missing > 0) r.legend += std::string(" ") + kMissingNote;
  r.sections = SectionsOf(result, "");
  r.signatureFields = {"Tested by", "Signature", "Date"};
  r.program = ProgramTitle();
  const LocalTime made = LocalTimeOf(madeAt);
  r.madeAt = made.text;
  r.pdfDate = made.pdfDate;
  return r;
}

// The flags are taken as red, then bold, but ReportText holds bold before red, so they change
// places here.
ReportCell Cell(std::string text, bool red = false, bool bold = false) {
  return {{{std::move(text), bold, red}}};
}

}  // namespace

TestReportOutcome MakeTestReport(const ShortTestResult& result, const ShortTestOrigin& origin,
                                 std::chrono::system_clock::time_point madeAt,
                                 const DigestProgressFn& progress) {
  TestReportOutcome outcome;
  if (auto files = CheckOrigin(origin, progress, outcome)) {
    outcome.report = ReportOf(result, origin, *files, madeAt);
  }
  return outcome;
}

TestReportOutcome MakeCombinedTestReport(const std::vector<JudgedShortTest>& tests,
                                         std::chrono::system_clock::time_point madeAt,
                                         const DigestProgressFn& progress) {
  TestReportOutcome outcome;
  const JudgedShortTest* first = nullptr;
  for (const JudgedShortTest& t : tests) {
    // The first test with a result lends its origin, mode title and file facts to the whole
    // report; tests that could not be judged have no result to offer.
    if (t.run.result && !first) first = &t;
  }
  if (!first) {
    outcome.error = tests.empty() ? "There are no short form tests to report"
                                  : "None of the short form tests could be judged";
    return outcome;
  }
  const ShortTestOrigin& origin = first->run.origin;
  // One check of the files can vouch for all tests only if they share paths, size and limits:
  // tests judged from 1000 and from 1200 bytes of a recording are refused. Doing this before
  // CheckOrigin avoids reading a large recording for nothing. Tests without a result are passed
  // over.
  for (const JudgedShortTest& t : tests) {
    const ShortTestOrigin& o = t.run.origin;
    if (t.run.result &&
        (o.recordingPath != origin.recordingPath || o.recordingSize != origin.recordingSize ||
         o.rangePath != origin.rangePath || o.rangeSha256 != origin.rangeSha256)) {
      outcome.error = "Test " + Dec(t.number) +
                      " was judged from another state of the recording or range file: judge all "
                      "the tests again";
      return outcome;
    }
  }
  const std::optional<CheckedFiles> files = CheckOrigin(origin, progress, outcome);
  if (!files) return outcome;

  const ShortTestResult& firstResult = *first->run.result;
  TestReport r = ReportOf(firstResult, origin, *files, madeAt);
  r.facts.resize(kRecordingFactCount);
  // The first test's pages are made again in the loop below, under its own number; kept here they
  // would appear twice.
  r.sections.clear();
  r.title = "Short (air) Test Report: " + firstResult.modeTitle + ", all tests";
  r.legend = "Rows that failed are shown in red and marked " + std::string(kFailedRowMark) +
             "; a limit that was not met is set in bold. " + kMissingNote;

  ReportTable summary;
  summary.columns = {{"", CellAlign::Center},
                     {"Test", CellAlign::Right},
                     {"First entry", CellAlign::Right},
                     {"Seq. count", CellAlign::Right},
                     {"Lander time (s)", CellAlign::Right},
                     {"Failed rows", CellAlign::Right},
                     {"Missing rows", CellAlign::Right},
                     {"Test Result", CellAlign::Left}};
  // Each test adds to exactly one of these four, so together they equal the size of the list.
  int passed = 0, failed = 0, incomplete = 0, unjudged = 0;
  // Collected apart because the summary must stand before them but is complete only after the
  // loop.
  std::vector<ReportSection> pages;
  for (const JudgedShortTest& t : tests) {
    ReportRow row;
    const std::string number = Dec(t.number);
    // A test without a result still takes a summary row, with the reason in the last cell, but
    // gets no pages. The blanks keep the eight cells under their eight columns.
    if (!t.run.result) {
      ++unjudged;
      row.failed = true;
      const std::string why = t.run.error ? *t.run.error : "it cannot be evaluated";
      row.cells = {Cell(std::string(kFailedRowMark), true, true),
                   Cell(number, true),
                   Cell(Dec(t.run.origin.firstEntry), true),
                   Cell("", true),
                   Cell("", true),
                   Cell("", true),
                   Cell("", true),
                   Cell("not judged: " + why, true)};
      summary.rows.push_back(std::move(row));
      continue;
    }
    const ShortTestResult& result = *t.run.result;
    const ResultCounts counts = result.Counts();
    if (result.passed) {
      ++passed;
    } else if (counts.failed > 0) {
      ++failed;
    } else {
      ++incomplete;
    }
    const bool red = !result.passed;
    row.failed = red;
    row.cells = {Cell(red ? std::string(kFailedRowMark) : std::string(), red, true),
                 Cell(number, red),
                 Cell(Dec(t.run.origin.firstEntry), red),
                 Cell(Dec(t.run.origin.sequenceCount), red),
                 Cell(Dec(t.run.origin.landerTime), red),
                 Cell(Dec(counts.failed), red),
                 Cell(Dec(counts.missing), red),
                 Cell(result.VerdictText(), red)};
    summary.rows.push_back(std::move(row));

    const std::string prefix = "Test " + number + ": ";
    ReportTable facts;
    facts.columns = {{"", CellAlign::Left}, {"", CellAlign::Left}};
    // Adds a row of two cells, a bold label and its value. The row itself is not marked failed;
    // only the value can be red.
    auto fact = [&facts](std::string label, std::string value, bool red = false) {
      facts.rows.push_back({{Cell(std::move(label), false, true), Cell(std::move(value), red)}});
    };
    fact("Result", result.VerdictText(), !result.passed);
    fact("Started", result.startCaption);
    fact("First entry", "science list entry " + Dec(t.run.origin.firstEntry));
    fact("Sequence count", Dec(t.run.origin.sequenceCount));
    fact("Science packets", result.message, result.messageRed);
    // Only this head section asks for a new page; the test's other sections follow on after it.
    ReportSection head{prefix + "the test", {std::move(facts)}, true};
    pages.push_back(std::move(head));
    for (ReportSection& section : SectionsOf(result, prefix)) pages.push_back(std::move(section));
  }
  const int judged = static_cast<int>(tests.size()) - unjudged;
  // Tests not judged count against the whole: of 5 tests with 4 passed and 1 not judged, 4 is not
  // 5, so the result is "Fail" and the fact below reads "4 of 5".
  r.passed = passed == static_cast<int>(tests.size());
  r.resultText = r.passed ? "Passed" : "Fail";
  r.startCaption = Dec(static_cast<std::int64_t>(tests.size())) +
                   " short form tests: " + Dec(passed) + " passed, " + Dec(failed) +
                   " failed on judged values, " + Dec(incomplete) +
                   " not judged in full (missing packets only)" +
                   (unjudged > 0 ? ", " + Dec(unjudged) + " not judged" : std::string()) + ".";
  r.facts.push_back(
      {"Tests judged", Dec(judged) + " of " + Dec(static_cast<std::int64_t>(tests.size()))});
  r.sections.push_back({"Summary of the tests", {std::move(summary)}});
  for (ReportSection& section : pages) r.sections.push_back(std::move(section));
  outcome.report = std::move(r);
  return outcome;
}

}  // namespace taviron
