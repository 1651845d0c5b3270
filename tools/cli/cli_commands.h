#pragma once

// Sub-commands of taviron-cli.  Each runs the same core code as the
// windows.  `args` excludes the program and command names.  Exit codes, the
// same for every command (kExitCodeTable in cli_parser.h closes each
// --help): 0 success (also after --help, which prints the command's options
// on `out`), 1 done and the data says no (a failed short test, a red
// limit), 2 bad input (one line on `err`), 3 an output could not be written.  Whether
// `out` itself was written is checked once for every command, by the
// program (cli_output.h): exit 3 when it was not.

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
// taviron-cli watch: follows the real-time log until --idle-exit, SIGINT, an
// error or output that cannot be written.  Exit 0 done, 1 when a sensor
// went red during the watch, 2 on an error (3 for the output is the
// program's, from its checked standard output).
int RunWatchCommand(const CliArgs& args, std::ostream& out, std::ostream& err);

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
