#pragma once

// The report of a judged short-form test: what a test engineer files,
// prints and signs.  It is made from the evaluation result and the test's
// origin (recording, range file, first packet), never from a window, so the
// test window and the command-line tool report the same.  One layout step
// turns it into pages (test_report_layout.h), which the PDF writer and the
// window's printing draw alike; the HTML form is written from this model.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shorttest/short_test_run.h"
#include "core/shorttest/test_evaluation.h"
#include "core/telemetry/sha256.h"

namespace taviron {

enum class PaperSize { A4, Letter };

// "a4" or "letter", in any case.
std::optional<PaperSize> ParsePaperSize(std::string_view text);
// "A4", "Letter".
std::string_view PaperSizeName(PaperSize paper);

// The mark of a failed row beside its red colour, so that a black-and-white
// print shows it too.
inline constexpr std::string_view kFailedRowMark = "**";

enum class CellAlign { Left, Right, Center };

struct ReportText {
  std::string text;
  bool bold = false;
  bool red = false;
};

struct ReportCell {
  // One or more lines, top to bottom.  In a flowing cell they are parts
  // that share a line, joined by "; ", as far as the column's width allows.
  std::vector<ReportText> lines;
  bool flowing = false;
};

inline constexpr std::string_view kFlowingSeparator = "; ";

struct ReportColumn {
  std::string header;
  CellAlign align = CellAlign::Left;
};

// A header over several columns ("Readings", "Temperatures (°C)").
struct ReportHeaderGroup {
  std::string text;
  int firstColumn = 0;
  int span = 1;
};

struct ReportRow {
  std::vector<ReportCell> cells;  // one per column
  bool failed = false;
};

struct ReportTable {
  std::vector<ReportColumn> columns;
  std::vector<ReportHeaderGroup> groups;
  std::vector<ReportRow> rows;
};

// One page of the test window: its tab name and its tables.
struct ReportSection {
  std::string heading;
  std::vector<ReportTable> tables;
  bool newPage = false;  // starts on a page of its own (each test of a combined report)
};

struct ReportFact {
  std::string label;
  std::string value;
  bool red = false;
};

struct TestReport {
  std::string title;        // "Short (air) Test Report: Cruise Phase Mode"
  std::string resultLabel;  // "Test Result   -  "
  std::string resultText;   // "Passed" or "Fail"
  bool passed = true;
  std::string startCaption;  // "Test started at Lander time <t> seconds"
  std::vector<ReportFact> facts;
  std::string legend;  // how failed rows are marked
  std::vector<ReportSection> sections;
  std::vector<std::string> signatureFields;
  std::string program;  // "Taviron EGSE 1.0"
  std::string madeAt;   // local date and time, "2024-06-11 14:03:27 +0200"
  std::string pdfDate;  // the same as a PDF date
  // The files the report describes; a report is never written over them.
  std::string recordingPath;
  std::string rangePath;
};

using ReportClock = std::chrono::system_clock::time_point (*)();

struct TestReportOutcome {
  std::optional<TestReport> report;
  // Why no report can be made: the recording cannot be read or no longer
  // starts with the bytes the test was judged from, or the range file is
  // missing, malformed or changed since the test was judged.
  std::optional<std::string> error;
  bool stopped = false;  // the progress callback said stop: neither is set
};

// The digest of the bytes a test was judged from (the first
// origin.recordingSize bytes of its recording), as the report quotes it:
// a fault when the file is gone or now shorter.
PrefixDigest JudgedRecordingDigest(const ShortTestOrigin& origin,
                                   const DigestProgressFn& progress = {});

// The report of `result`, judged from `origin`, made at `madeAt`.  The
// recording must still start with the bytes the test was judged from: when
// origin.recordingSha256 is known, the prefix is read again and compared
// with it, otherwise its digest is computed now.  The range file must still
// be the one the limits came from.  `progress` follows reading the
// recording, which takes a while for a large one; it may be called on
// whatever thread runs this.
TestReportOutcome MakeTestReport(const ShortTestResult& result, const ShortTestOrigin& origin,
                                 std::chrono::system_clock::time_point madeAt,
                                 const DigestProgressFn& progress = {});

// One report of several tests of one recording (every test of the list, as
// "Judge all" and `taviron-cli shorttest --all` make it): a summary page
// with one row per test, then each test's pages, each test starting on a
// new page under the facts of that test.  The recording and range file are
// checked once, as MakeTestReport does; the tests must all come from the
// same recording and range file.
TestReportOutcome MakeCombinedTestReport(const std::vector<JudgedShortTest>& tests,
                                         std::chrono::system_clock::time_point madeAt,
                                         const DigestProgressFn& progress = {});

}  // namespace taviron
