#pragma once

// Sub-commands of taviron-cli.  Each runs the same core code as the
// windows.  `args` excludes the program and command names.  Exit codes:
// 0 success (also after --help, which prints the command's options on
// `out`), 2 bad input (one line on `err`); commands document others.

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace taviron {

using CliArgs = std::vector<std::string>;

int RunSummaryCommand(const CliArgs& args, std::ostream& out, std::ostream& err);
int RunConvertCommand(const CliArgs& args, std::ostream& out, std::ostream& err);
int RunInfoCommand(const CliArgs& args, std::ostream& out, std::ostream& err);
int RunShortTestCommand(const CliArgs& args, std::ostream& out, std::ostream& err);
// The same, with the clock that dates a report (--report).
int RunShortTestCommand(const CliArgs& args, std::ostream& out, std::ostream& err,
                        std::chrono::system_clock::time_point (*clock)());
int RunExportCommand(const CliArgs& args, std::ostream& out, std::ostream& err);
int RunArchiveCommand(const CliArgs& args, std::ostream& out, std::ostream& err);
// Exit codes: 0 no sensor went red, 1 some sensor did, 2 an error.
int RunLimitsCommand(const CliArgs& args, std::ostream& out, std::ostream& err);

// Options shared by the commands that load a file:
//   --format FMT [--no-byte-reverse] [--base-dir DIR] FILE
// (CommandParser::AddLoadOptions declares them).
struct CommonOptions {
  std::string format;
  bool byteReverse = true;
  std::string baseDir;  // empty = Taviron_Files.txt in the working directory
  bool hasBaseDir = false;
};

}  // namespace taviron
