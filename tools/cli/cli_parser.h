#pragma once

// Option parsing of the taviron-cli commands, on CLI11.  Each command
// declares its options and arguments in one table, a CommandParser, and
// every bad option or argument is reported in one wording, on one line:
//
//   taviron-cli <command>: <what is wrong> (see taviron-cli <command> --help)
//
// with exit code 2.  --help (or -h) prints the command's options on `out`
// and exits 0.

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "cli/cli_commands.h"

namespace taviron {

// The exit codes of every command, printed at the end of each --help and
// of the usage:
//   0 done; 1 done, and the data says no (a failed short test, a red
//   limit); 2 the command or its input is wrong; 3 the output could not be
//   written (a reader that closes the pipe early is no fault).
extern const char* const kExitCodeTable;

class CommandParser {
 public:
  CommandParser(std::string command, std::string description);

  CLI::App& App() { return app_; }
  const std::string& Command() const { return command_; }

  // --format FMT (required), --no-byte-reverse and --base-dir DIR.
  void AddLoadOptions(CommonOptions& options);
  // --base-dir DIR only.
  void AddBaseDirOption(CommonOptions& options);
  // --json: JSON Lines on standard output; `keys` says what the lines hold.
  void AddJsonOption(bool& json, const std::string& keys);
  // --quiet: no progress line and no counts on standard error.
  void AddQuietOption(bool& quiet);
  // An option with a value that is set only when the option is given.
  CLI::Option* AddOptional(const std::string& name, std::optional<std::string>& value,
                           const std::string& description);

  // Parses `args` (the command's arguments, without program and command
  // names).  nullopt when the command is to run; otherwise its exit code:
  // 0 after --help, 2 after a bad option (reported on `err`).
  std::optional<int> Parse(const CliArgs& args, std::ostream& out, std::ostream& err);

  // Reports `problem` on `err` in the wording of a bad option; returns 2.
  int OptionError(std::ostream& err, const std::string& problem) const;

 private:
  std::string command_;
  CLI::App app_;
};

// A validator from a check that returns "" for a good text, or what is
// wrong with it.
CLI::Validator TextCheck(std::function<std::string(const std::string&)> check);
// Whole numbers from 1.
CLI::Validator PositiveWholeNumber();

}  // namespace taviron
