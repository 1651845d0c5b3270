// taviron-cli shorttest: the short-form tests of a recording, the
// evaluation of one of them and its report (PDF or HTML).
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_json.h"
#include "cli/cli_parser.h"
#include "cli/cli_session.h"
#include "core/display/plain_text.h"
#include "core/shorttest/result_text.h"
#include "core/shorttest/short_test_run.h"
#include "core/shorttest/test_report.h"
#include "core/shorttest/test_report_file.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

constexpr const char* kCommand = "shorttest";

// The return value suits wrong input. Where a report could not be saved, the callers use only the
// message and return 3 themselves.
int Bad(std::ostream& err, const std::string& problem) {
  err << "taviron-cli " << kCommand << ": " << problem << "\n";
  return 2;
}

// Each row becomes one line that starts with its page's tab, followed by the cells with tabs
// between them. The two closing lines have the same shape, with "Result" or "Message" in the first
// column, so a script can split the whole output on tabs.
void PrintResult(const ShortTestResult& result, std::ostream& out) {
  for (const ResultPage& page : result.pages) {
    for (const ResultTable& table : page.tables) {
      for (const ResultRow& row : table.rows) {
        out << page.tab << '\t' << TabSeparated(ResultRowCells(row)) << '\n';
      }
    }
  }
  out << "Result\t" << result.resultText << '\n';
  out << "Message\t" << result.message << '\n';
}

// The "type" key separates the row objects from the closing verdict. The verdict comes last and
// repeats the test number and mode, so it can be read without the rows before it.
void PrintResultJson(const ShortTestResult& result, std::int64_t test, std::ostream& out) {
  for (const ResultPage& page : result.pages) {
    for (const ResultTable& table : page.tables) {
      for (const ResultRow& row : table.rows) {
        out << JsonLine()
                   .Text("type", "item")
                   .Text("page", page.tab)
                   .Text("name", row.name)
                   .Texts("cells", row.cells)
                   .Bool("pass", row.pass)
                   .Str()
            << '\n';
      }
    }
  }
  out << JsonLine()
             .Text("type", "verdict")
             .Int("test", test)
             .Text("mode", TestModeName(result.mode))
             .Bool("passed", result.passed)
             .Text("result", result.resultText)
             .Text("message", result.message)
             .Str()
      << '\n';
}

// Help text for --json. It describes the objects written by PrintResultJson and by the list loop
// in RunShortTestCommand, so a key changed there has to be changed here too.
constexpr const char* kJsonKeys =
    "the list is one {\"test\",\"entry\",\"item\"} per test; with --test one "
    "{\"type\":\"item\",\"page\",\"name\",\"cells\":[...],\"pass\"} per row of the "
    "result pages, then {\"type\":\"verdict\",\"test\",\"mode\",\"passed\",\"result\","
    "\"message\"}";

// --report OUT [--paper a4|letter]; OUT "-" is standard output.
struct ReportRequest {
  std::string path;  // "" = no report
  PaperSize paper = PaperSize::A4;
  // Used only when the report goes to standard output, since "-" has no ending to tell the form;
  // for a named file the ending has to be .pdf or .html.
  ReportFormat format = ReportFormat::Pdf;  // of "-"
  bool ToStdout() const { return path == "-"; }
};

std::chrono::system_clock::time_point Now() { return std::chrono::system_clock::now(); }

// --all: every test judged, one line each, and the combined report.
int JudgeAll(const Session& state, const ShortTestList& list, const ReportRequest& report,
             std::ostream& out, std::ostream& err, ReportClock clock) {
  // One batch is shared by the runs of the loop through a pointer, so it has to live until the
  // last of them is done.
  ShortTestBatch batch(state.Store());
  std::vector<JudgedShortTest> tests;
  bool allPassed = true;
  // Test numbers count from 1, as --test does, and EntryOfTest turns each into its telemetry
  // entry.
  for (int n = 1; n <= list.Count(); ++n) {
    JudgedShortTest t{n, RunShortTestAt(state, list.EntryOfTest(n), &batch)};
    // The test has already run at this point, so a failure does not stop the later ones. A run
    // without a result counts as not passed: pass, no result, pass gives three lines and exit code
    // 1. An empty list leaves allPassed true and gives 0.
    allPassed = allPassed && t.run.result && t.run.result->passed;
    // The line is written before the test is moved into the vector, because it still reads t.run.
    out << n << '\t' << list.EntryOfTest(n) << '\t' << t.run.origin.landerTime << '\t'
        << JudgedVerdict(t.run) << '\n';
    tests.push_back(std::move(t));
  }
  // The verdict lines are already in the output when the report is made, so they remain even if it
  // fails. A report that cannot be made returns 2, one that cannot be saved returns 3, and both
  // take the place of the verdict's 0 or 1.
  if (!report.path.empty()) {
    const TestReportOutcome made = MakeCombinedTestReport(tests, clock());
    if (made.error) return Bad(err, *made.error);
    if (auto fault = SaveTestReport(*made.report, report.path, report.paper)) {
      Bad(err, *fault);
      return 3;  // the report could not be written
    }
  }
  out.flush();
  return allPassed ? 0 : 1;
}

}  // namespace

int RunShortTestCommand(const CliArgs& args, std::ostream& out, std::ostream& err) {
  return RunShortTestCommand(args, out, err, Now);
}

int RunShortTestCommand(const CliArgs& args, std::ostream& out, std::ostream& err,
                        ReportClock clock) {
  CommonOptions common;
  std::string mode;
  std::optional<std::int64_t> testNumber;
  ReportRequest report;
  bool copyText = false;
  bool all = false;
  std::string file;
  CommandParser parser(kCommand,
                       "The short-form tests of a recording, the evaluation of one of them and its "
                       "report.");
  parser.AddLoadOptions(common);
  CLI::App& app = parser.App();
  app.add_option("--mode", mode, "test mode: \"Cruise Phase\" or EAFT")
      ->type_name("MODE")
      ->required()
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParseTestMode(v) ? "" : "must be \"Cruise Phase\" or EAFT";
      }));
  app.add_option_function<std::int64_t>(
         "--test", [&testNumber](std::int64_t n) { testNumber = n; },
         "evaluate test N of the list (from 1) instead of listing the tests")
      ->type_name("N")
      ->check(PositiveWholeNumber());
  app.add_flag("--all", all,
               "judge every test of the list: one line per test (number, first entry, lander "
               "time, verdict); with --report, one combined report");
  app.add_option("--report", report.path,
                 "with --test or --all: also write the report (.pdf or .html; with --test, - "
                 "writes it to standard output instead of the result)")
      ->type_name("OUT")
      ->check(TextCheck([](const std::string& v) -> std::string {
        return v.empty() ? "needs a file name" : "";
      }));
  app.add_option_function<std::string>(
         "--paper", [&report](const std::string& v) { report.paper = *ParsePaperSize(v); },
         "paper of a PDF report: a4 (default) or letter")
      ->type_name("SIZE")
      ->check(TextCheck([](const std::string& v) -> std::string {
        return ParsePaperSize(v) ? "" : "must be a4 or letter (got '" + v + "')";
      }));
  app.add_option_function<std::string>(
         "--report-format",
         [&report](const std::string& v) {
           report.format = SameKeyword(v, "html") ? ReportFormat::Html : ReportFormat::Pdf;
         },
         "the form of --report -: pdf (default) or html")
      ->type_name("FORM")
      ->check(TextCheck([](const std::string& v) -> std::string {
        return SameKeyword(v, "pdf") || SameKeyword(v, "html") ? "" : "must be pdf or html";
      }));
  bool json = false;
  parser.AddJsonOption(json, kJsonKeys);
  app.add_flag("--copy", copyText,
               "with --test: print the result as the window's Copy All Pages gives it");
  app.add_option("FILE", file, "the telemetry file")->type_name("")->required();
  if (std::optional<int> rc = parser.Parse(args, out, err)) return *rc;
  if (copyText && !testNumber) return parser.OptionError(err, "--copy needs --test N");
  if (json && copyText) return parser.OptionError(err, "--copy and --json exclude each other");
  if (json && report.ToStdout()) {
    return parser.OptionError(err, "--report - and --json both write to standard output");
  }
  if (all && testNumber) return parser.OptionError(err, "--all and --test N exclude each other");
  if (all && copyText) return parser.OptionError(err, "--copy needs --test N, not --all");
  if (all && json) return parser.OptionError(err, "--json needs --test N or the list, not --all");
  if (all && report.ToStdout()) {
    return parser.OptionError(err, "--report - needs --test N; name a file for --all");
  }
  if (!report.path.empty() && !testNumber && !all)
    return parser.OptionError(err, "--report needs --test N or --all");
  if (!report.path.empty() && !report.ToStdout() && !ReportFormatOfPath(report.path)) {
    return parser.OptionError(
        err, "--report needs a name ending in .pdf or .html (got '" + report.path + "')");
  }

  std::optional<Session> state;
  if (int rc = OpenSession(common, file, state, err, kCommand); rc != 0) return rc;
  state->SetTestMode(std::string(TestModeName(*ParseTestMode(mode))));
  mode = state->TestMode();
  const ShortTestList list = ListShortTests(*state);
  if (all) return JudgeAll(*state, list, report, out, err, clock);
  if (!testNumber) {
    for (size_t k = 0; k < list.Items.size(); ++k) {
      if (json) {
        out << JsonLine()
                   .Int("test", static_cast<std::int64_t>(k + 1))
                   .Int("entry", list.TestEntryList[k])
                   .Text("item", list.Items[k])
                   .Str()
            << '\n';
      } else {
        out << list.Items[k] << '\n';
      }
    }
    out.flush();
    return 0;
  }
  const std::int64_t entry = list.EntryOfTest(*testNumber);
  if (entry == 0) {
    return Bad(err, "there is no test " + std::to_string(*testNumber) + " (the file holds " +
                        std::to_string(list.Count()) + " short form tests in the " + mode +
                        " mode)");
  }
  state->SetSelectedTestEntry(entry);
  const ShortTestRun run = RunShortTest(*state);
  if (run.error) return Bad(err, *run.error);
  if (!run.result) return Bad(err, "test " + std::to_string(*testNumber) + " cannot be evaluated");
  if (!report.path.empty()) {
    const TestReportOutcome made = MakeTestReport(*run.result, run.origin, clock());
    if (made.error) return Bad(err, *made.error);
    if (report.ToStdout()) {
      // The report is the output; the verdict is the exit code.
      out << TestReportBytes(*made.report, report.format, report.paper);
      out.flush();
      return run.result->passed ? 0 : 1;
    }
    if (auto fault = SaveTestReport(*made.report, report.path, report.paper)) {
      Bad(err, *fault);
      return 3;  // the report could not be written
    }
  }
  if (json) {
    PrintResultJson(*run.result, *testNumber, out);
  } else if (copyText) {
    out << ResultAllPagesText(*run.result) << '\n';
  } else {
    PrintResult(*run.result, out);
  }
  out.flush();
  return run.result->passed ? 0 : 1;
}

}  // namespace taviron
