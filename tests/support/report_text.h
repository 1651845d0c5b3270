#pragma once

// Reading a written report back as text: a PDF with Debian's poppler-utils
// (pdftotext, pdfinfo), an HTML page with /usr/bin/python3's html.parser
// (tests/support/html_text.py).  And a copy of the sample folder with its
// four short-form tests, for the report tests.

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/shell/session.h"
#include "support/temp_dir.h"

namespace taviron::testing_report {

// The time the report tests date their reports with (a fixed one, so
// that two reports of a test are the same bytes).
std::chrono::system_clock::time_point ReportTestTime();

// Standard output of a shell command; `status` receives its exit status.
std::string CommandOutput(const std::string& command, int* status = nullptr);
// `text` quoted for the shell.
std::string ShellQuoted(const std::string& text);

// The text of a PDF in the order it was drawn (pdftotext -raw): one line
// per line of the page, runs of spaces as one, empty lines dropped.  Page
// `page` alone when it is above 0.  A test fails when pdftotext does.
std::vector<std::string> PdfLines(const std::string& pdf, int page = 0);
// pdfinfo's "Pages" and "Page size" ("595.28 x 841.89 pts (A4)").
int PdfPageCount(const std::string& pdf);
std::string PdfPageSize(const std::string& pdf);

// The lines tests/support/html_text.py prints for an HTML page: a table row
// as its cells joined by " | ".  A test fails when the page does not parse.
std::vector<std::string> HtmlLines(const std::string& html);

// The lines that begin with `prefix`.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& lines,
                                           const std::string& prefix);
bool HasLine(const std::vector<std::string>& lines, const std::string& line);

std::string ReadBytes(const std::string& path);

// One of the sample recordings' short-form tests.
struct SampleTest {
  const char* file;
  FileFormat format;
  bool byteReverse;
  const char* mode;  // "Cruise Phase" or "EAFT"
  int number;        // in the test list of the mode
  bool passes;
  // Every row that fails (sub-systems and items), by name.
  std::vector<std::string> failedRows;
};

// "css_sample.dat Cruise Phase test 2", for the test names.
void PrintTo(const SampleTest& test, std::ostream* os);

// The four tests of a sample recording (`file`, `format`, its byte order).
std::vector<SampleTest> SampleTests(const char* file, FileFormat format, bool byteReverse);

// A copy of the sample folder in a fresh temporary directory.
class SampleFolder {
 public:
  SampleFolder() { tmp_.CopySample(); }

  const std::filesystem::path& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string RangeFile(const std::string& format, const std::string& mode) const;
  // Start-up in the folder, the test's recording loaded, its mode set and
  // the test selected; nullopt (and a test failure) when any step fails.
  std::optional<Session> Open(const SampleTest& test) const;

 private:
  test::TempDir tmp_{"report"};
  std::filesystem::path dir_ = tmp_.Path();
};

}  // namespace taviron::testing_report
