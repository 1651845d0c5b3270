// taviron-cli shorttest: the short-form tests of a recording, the
// evaluation of one of them and its report (PDF or HTML).
#include <optional>
#include <string>

#include "cli/cli_commands.h"
#include "cli/cli_session.h"
#include "core/shorttest/short_test_run.h"
#include "core/shorttest/test_report.h"
#include "core/shorttest/test_report_file.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

constexpr const char* kCommand = "shorttest";

int Bad(std::ostream& err, const std::string& problem) {
  err << "taviron-cli " << kCommand << ": " << problem << "\n";
  return 2;
}

void PrintResult(const ShortTestResult& result, std::ostream& out) {
  for (const ResultPage& page : result.pages) {
    for (const ResultTable& table : page.tables) {
      for (const ResultRow& row : table.rows) {
        out << page.tab << '\t' << row.name;
        for (const std::string& cell : row.cells) out << '\t' << cell;
        out << '\t' << row.Verdict() << '\n';
      }
    }
  }
  out << "Result\t" << result.resultText << '\n';
  out << "Message\t" << result.message << '\n';
}

// --report OUT [--paper a4|letter]
struct ReportRequest {
  std::string path;  // "" = no report
  PaperSize paper = PaperSize::A4;
};

std::chrono::system_clock::time_point Now() { return std::chrono::system_clock::now(); }

}  // namespace

int RunShortTestCommand(const CliArgs& args, std::ostream& out, std::ostream& err) {
  return RunShortTestCommand(args, out, err, Now);
}

int RunShortTestCommand(const CliArgs& argsIn, std::ostream& out, std::ostream& err,
                        ReportClock clock) {
  CliArgs args = argsIn;
  CommonOptions common;
  std::string problem = ParseCommonOptions(args, common);
  if (!problem.empty()) return Bad(err, problem);
  std::string mode;
  std::optional<std::int64_t> testNumber;
  ReportRequest report;
  CliArgs rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--mode" || a == "--test" || a == "--report" || a == "--paper") {
      if (i + 1 >= args.size()) return Bad(err, a + " needs a value");
      const std::string& value = args[++i];
      if (a == "--mode") {
        mode = value;
        continue;
      }
      if (a == "--report") {
        if (value.empty()) return Bad(err, "--report needs a file name");
        report.path = value;
        continue;
      }
      if (a == "--paper") {
        const auto paper = ParsePaperSize(value);
        if (!paper) return Bad(err, "--paper must be a4 or letter (got '" + value + "')");
        report.paper = *paper;
        continue;
      }
      size_t used = 0;
      long long n = 0;
      try {
        n = std::stoll(value, &used);
      } catch (...) {
        used = 0;
      }
      if (used != value.size() || n < 1) {
        return Bad(err, "--test needs a test number from 1 (got '" + Printable(value) + "')");
      }
      testNumber = n;
    } else {
      rest.push_back(a);
    }
  }
  if (!ParseTestMode(mode)) return Bad(err, "--mode must be \"Cruise Phase\" or EAFT");
  if (rest.size() != 1) return Bad(err, "exactly one FILE is expected");
  if (!report.path.empty() && !testNumber) return Bad(err, "--report needs --test N");
  if (!report.path.empty() && !ReportFormatOfPath(report.path)) {
    return Bad(err, "--report needs a name ending in .pdf or .html (got '" + report.path + "')");
  }

  std::optional<Session> state;
  if (int rc = OpenSession(common, rest[0], state, err, kCommand); rc != 0) return rc;
  state->TestMode = mode;
  const ShortTestList list = ListShortTests(*state);
  if (!testNumber) {
    for (const std::string& item : list.Items) out << item << '\n';
    out.flush();
    return 0;
  }
  const std::int64_t entry = list.EntryOfTest(*testNumber);
  if (entry == 0) {
    return Bad(err, "there is no test " + std::to_string(*testNumber) + " (the file holds " +
                        std::to_string(list.Count()) + " short form tests in the " + mode +
                        " mode)");
  }
  state->SelectedTestEntry = entry;
  const ShortTestRun run = RunShortTest(*state);
  if (run.error) return Bad(err, *run.error);
  if (!run.result) return Bad(err, "test " + std::to_string(*testNumber) + " cannot be evaluated");
  if (!report.path.empty()) {
    const TestReportOutcome made = MakeTestReport(*run.result, run.origin, clock());
    if (made.error) return Bad(err, *made.error);
    if (auto fault = SaveTestReport(*made.report, report.path, report.paper)) {
      return Bad(err, *fault);
    }
  }
  PrintResult(*run.result, out);
  out.flush();
  return run.result->passed ? 0 : 1;
}

}  // namespace taviron
