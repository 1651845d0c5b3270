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

std::string Trimmed(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.lexically_normal().string();
}

std::string ByteOrderText(const ShortTestOrigin& origin) {
  if (origin.format == FileFormat::OSK) return "text records (Byte Reverse not used)";
  return origin.byteReverse ? "low byte first (Byte Reverse on)"
                            : "high byte first (Byte Reverse off)";
}

std::string LimitText(const ResultLimit& limit) {
  const std::string range = ShortestRoundTrip(limit.min) + " to " + ShortestRoundTrip(limit.max);
  return limit.quantity.empty() ? range : limit.quantity + ": " + range;
}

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
  const size_t cellCount = table.headers.size() >= 2 ? table.headers.size() - 2 : 0;
  const bool withLimits = HasChecks(table);
  t.columns.push_back({"", CellAlign::Center});
  t.columns.push_back({table.headers.empty() ? "" : table.headers.front(), CellAlign::Left});
  for (size_t c = 0; c < cellCount; ++c) {
    const bool unit = static_cast<int>(c) == table.unitCell;
    std::string header = table.headers[c + 1];
    if (header.empty()) header = unit ? "Unit" : "Value";
    t.columns.push_back({header, unit ? CellAlign::Left : CellAlign::Right});
  }
  if (withLimits) t.columns.push_back({"Limits", CellAlign::Left});
  t.columns.push_back({table.headers.size() >= 2 ? table.headers.back() : "", CellAlign::Left});
  for (const HeaderGroup& g : table.groups) {
    t.groups.push_back({g.text, g.firstColumn + 1, g.span});  // after the mark column
  }

  for (const ResultRow& r : table.rows) {
    const bool failed = !r.pass;
    ReportRow row;
    row.failed = failed;
    auto cell = [&](std::string text, bool bold = false) {
      row.cells.push_back({{{std::move(text), bold, failed}}});
    };
    cell(failed ? std::string(kFailedRowMark) : std::string(), true);
    cell(r.name);
    for (size_t c = 0; c < cellCount; ++c) cell(c < r.cells.size() ? Trimmed(r.cells[c]) : "");
    if (withLimits) {
      ReportCell limits;
      limits.flowing = true;
      for (const ResultLimit& l : r.limits) limits.lines.push_back({LimitText(l), !l.pass, failed});
      if (!r.note.empty()) limits.lines.push_back({r.note, false, failed});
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
  for (const char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "a4") return PaperSize::A4;
  if (lower == "letter") return PaperSize::Letter;
  return std::nullopt;
}

std::string_view PaperSizeName(PaperSize paper) {
  return paper == PaperSize::Letter ? "Letter" : "A4";
}

PrefixDigest JudgedRecordingDigest(const ShortTestOrigin& origin,
                                   const DigestProgressFn& progress) {
  return FilePrefixSha256(origin.recordingPath, origin.recordingSize, progress);
}

TestReportOutcome MakeTestReport(const ShortTestResult& result, const ShortTestOrigin& origin,
                                 std::chrono::system_clock::time_point madeAt,
                                 const DigestProgressFn& progress) {
  TestReportOutcome outcome;
  const PrefixDigest now = JudgedRecordingDigest(origin, progress);
  if (now.stopped) {
    outcome.stopped = true;
    return outcome;
  }
  const std::string judged = "the " + Dec(origin.recordingSize) + " bytes the test was judged from";
  if (!now.sha256) {
    outcome.error = "The telemetry file " + PrintablePath(origin.recordingPath) +
                    " no longer holds " + judged + " (" + now.fault +
                    "): load it again and judge the test again";
    return outcome;
  }
  if (!origin.recordingSha256.empty() && *now.sha256 != origin.recordingSha256) {
    outcome.error = "The telemetry file " + PrintablePath(origin.recordingPath) +
                    " no longer starts with " + judged +
                    ": it has changed since the test was judged; load it again and judge the "
                    "test again";
    return outcome;
  }
  const std::string& recordingSha = *now.sha256;
  // The limits in the result came from the range file as it was when the
  // test was judged; the report quotes that file, so it must still be the
  // same.
  const TestRangeResult ranges = LoadTestRanges(origin.rangePath);
  if (!ranges.table) {
    outcome.error = ranges.error ? ranges.error->message : "The test range file cannot be read";
    return outcome;
  }
  if (ranges.sha256 != origin.rangeSha256) {
    outcome.error = "Test range file " + origin.rangePath +
                    " has changed since the test was judged: open the test again to judge it "
                    "with the limits it holds now";
    return outcome;
  }

  TestReport r;
  r.title = "Short (air) Test Report: " + result.modeTitle;
  r.resultLabel = kResultLabelText;
  r.resultText = result.resultText;
  r.passed = result.passed;
  r.startCaption = result.startCaption;
  r.recordingPath = AbsolutePath(origin.recordingPath);
  r.rangePath = AbsolutePath(origin.rangePath);
  r.facts = {
      {"Recording", r.recordingPath},
      {"Format", std::string(FormatName(origin.format))},
      {"Byte order", ByteOrderText(origin)},
      {"Bytes judged", Dec(origin.recordingSize) + " bytes from the start of the recording"},
      {"Recording SHA-256", recordingSha},
      {"Range file", r.rangePath},
      {"Range file SHA-256", ranges.sha256},
      {"First entry", "science list entry " + Dec(origin.firstEntry)},
      {"Sequence count", Dec(origin.sequenceCount)},
      {"Lander time", Dec(origin.landerTime) + " s"},
      {"Science packets", result.message, result.messageRed},
  };
  r.legend = "Rows that failed are shown in red and marked " + std::string(kFailedRowMark) +
             "; a limit that was not met is set in bold.";
  for (const ResultPage& page : result.pages) {
    ReportSection section{page.tab, {}};
    for (const ResultTable& table : page.tables) section.tables.push_back(ReportTableOf(table));
    r.sections.push_back(std::move(section));
  }
  r.signatureFields = {"Tested by", "Signature", "Date"};
  r.program = ProgramTitle();
  const LocalTime made = LocalTimeOf(madeAt);
  r.madeAt = made.text;
  r.pdfDate = made.pdfDate;
  outcome.report = std::move(r);
  return outcome;
}

}  // namespace taviron
