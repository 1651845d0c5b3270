#include "support/report_text.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/shorttest/short_test_run.h"

namespace taviron::testing_report {

namespace fs = std::filesystem;

std::chrono::system_clock::time_point ReportTestTime() {
  return std::chrono::system_clock::from_time_t(1718107407);  // 2024-06-11 12:03:27 UTC
}

// Standard error is not captured unless the command redirects it, which is why the callers here
// append 2>&1. A status of -1 means that the pipe could not be opened or the command did not exit
// normally, for instance when a signal ended it.
std::string CommandOutput(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status) *status = -1;
    return out;
  }
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // The output is read to its end first; closing earlier could break the pipe while the command is
  // still writing. The value returned is a wait status and has to be unpacked before it can be
  // compared with 0.
  const int rc = ::pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::string ShellQuoted(const std::string& text) {
  std::string q = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added,
      // and quoting reopened: it's becomes 'it'\''s'.
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

namespace {

std::vector<std::string> NormalisedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::string flat;
    for (const char c : line) {
      // pdftotext separates pages with a form feed, which would otherwise stick to the first line
      // of the next page.
      const bool space = c == ' ' || c == '\t' || c == '\f' || c == '\r';
      if (space) {
        // A blank is added only after some text and never twice, so "  A \t B" becomes "A B".
        if (!flat.empty() && flat.back() != ' ') flat += ' ';
      } else {
        flat += c;
      }
    }
    while (!flat.empty() && flat.back() == ' ') flat.pop_back();
    if (!flat.empty()) lines.push_back(flat);
  }
  return lines;
}

// Returns an empty string when the field is absent, which PdfPageCount turns into 0.
std::string PdfInfoField(const std::string& pdf, const std::string& field) {
  int status = 0;
  const std::string info = CommandOutput("pdfinfo " + ShellQuoted(pdf) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << "pdfinfo (poppler-utils) failed on " << pdf << ": " << info;
  std::istringstream in(info);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field + ":", 0) == 0) {
      // The colon sits at index field.size(), so the search for the value starts one past it. For
      // "Pages:   3" that is index 6.
      const size_t value = line.find_first_not_of(' ', field.size() + 1);
      return value == std::string::npos ? "" : line.substr(value);
    }
  }
  return "";
}

}  // namespace

std::vector<std::string> PdfLines(const std::string& pdf, int page) {
  std::string pages;
  // Setting first and last page alike restricts the output: page 2 gives -f 2 -l 2.
  if (page > 0) pages = " -f " + std::to_string(page) + " -l " + std::to_string(page);
  int status = 0;
  const std::string text = CommandOutput(
      "pdftotext -raw -enc UTF-8" + pages + " " + ShellQuoted(pdf) + " - 2>&1", &status);
  EXPECT_EQ(status, 0) << "pdftotext (poppler-utils) failed on " << pdf << ": " << text;
  return NormalisedLines(text);
}

int PdfPageCount(const std::string& pdf) { return std::atoi(PdfInfoField(pdf, "Pages").c_str()); }

std::string PdfPageSize(const std::string& pdf) { return PdfInfoField(pdf, "Page size"); }

std::vector<std::string> HtmlLines(const std::string& html) {
  const std::string script = std::string(TAVIRON_SOURCE_DIR) + "/tests/support/html_text.py";
  int status = 0;
  const std::string text = CommandOutput(
      "/usr/bin/python3 " + ShellQuoted(script) + " " + ShellQuoted(html) + " 2>&1", &status);
  EXPECT_EQ(status, 0) << html << " does not parse: " << text;
  return NormalisedLines(text);
}

std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& l : lines) {
    // Searching backwards from position 0 can match only at the start of the line. An empty prefix
    // matches every line.
    if (l.rfind(prefix, 0) == 0) found.push_back(l);
  }
  return found;
}

// The whole line must be equal, so text sought in normalised lines needs single spaces and no
// blanks at either end.
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// googletest finds this overload through the namespace of SampleTest, so it must stay there.
void PrintTo(const SampleTest& test, std::ostream* os) {
  *os << test.file << " " << test.mode << " test " << test.number;
}

// The file name is kept as a pointer, so it must outlive the returned tests; a string literal
// does. Numbers restart in each mode, where test 1 passes and test 2 fails.
std::vector<SampleTest> SampleTests(const char* file, FileFormat format, bool byteReverse) {
  // What sample/README.md says of the four tests, row by row.
  const std::vector<std::string> cruiseFails = {"Heaters",       "Large Reactors", "Manifold 1",
                                                "Manifold 2",    "GC heater",      "Ion Trap",
                                                "Transfer Pipe", "Reactor 2"};
  const std::vector<std::string> eaftFails = {
      "28V Voltage", "Valves", "Voltages and RF", "V 7", "V 8", "V 9", "V 10", "V 11"};
  return {{file, format, byteReverse, "Cruise Phase", 1, true, {}},
          {file, format, byteReverse, "Cruise Phase", 2, false, cruiseFails},
          {file, format, byteReverse, "EAFT", 1, true, {}},
          {file, format, byteReverse, "EAFT", 2, false, eaftFails}};
}

// Format "CSS" and mode "EAFT" give EGSE_info/Test Ranges/CSS EAFT Mode.txt.
std::string SampleFolder::RangeFile(const std::string& format, const std::string& mode) const {
  return (dir_ / "EGSE_info" / "Test Ranges" / (format + " " + mode + " Mode.txt")).string();
}

std::optional<Session> SampleFolder::Open(const SampleTest& test) const {
  StartupResult start = StartUp(dir_.string(), dir_.string());
  if (!start.session) {
    ADD_FAILURE() << (start.error ? start.error->message : "start-up failed");
    return std::nullopt;
  }
  std::optional<Session> session = std::move(start.session);
  session->SetByteReverse(test.byteReverse);
  if (const LoadOutcome r = session->Load(Path(test.file), test.format); r.Failed()) {
    ADD_FAILURE() << r.Message();
    return std::nullopt;
  }
  session->SetTestMode(test.mode);
  const ShortTestList list = ListShortTests(*session);
  session->SetSelectedTestEntry(list.EntryOfTest(test.number));
  if (session->SelectedTestEntry() == 0) {
    ADD_FAILURE() << test.file << " has no test " << test.number << " in the " << test.mode
                  << " mode";
    return std::nullopt;
  }
  return session;
}

}  // namespace taviron::testing_report
