// The option parsing shared by the taviron-cli commands: every command has
// --help, and every bad option is reported in the same wording with exit 2.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cli/cli_commands.h"

namespace taviron {
namespace {

using RunFn = int (*)(const CliArgs&, std::ostream&, std::ostream&);

// One row ties a command's entry point to the word that follows "taviron-cli" in its usage line
// and error prefix, so name must match what the command prints about itself.
struct CommandCase {
  const char* name;
  RunFn run;
  const char* helpShows;  // a part of its table
};

// The help test and the bad-option test both loop over this table, so a row added here puts that
// command under both rules.
const CommandCase kCommandCases[] = {
    {"summary", RunSummaryCommand, "--base-dir"}, {"convert", RunConvertCommand, "--base-dir"},
    {"info", RunInfoCommand, "--base-dir"},       {"shorttest", RunShortTestCommand, "--mode"},
    {"export", RunExportCommand, "--sensors"},    {"archive", RunArchiveCommand, "query"},
};

struct Result {
  int rc;
  std::string out;
  std::string err;
};

// Calls the command in this process with a string stream for each output. Both texts are taken
// after run returns, so the tests can demand that one stream stays empty while the other is
// filled.
Result RunCommand(RunFn run, const CliArgs& args) {
  std::ostringstream out, err;
  const int rc = run(args, out, err);
  return {rc, out.str(), err.str()};
}

TEST(CliParserTest, EveryCommandHasHelp) {
  for (const CommandCase& c : kCommandCases) {
    SCOPED_TRACE(c.name);
    for (const char* help : {"--help", "-h"}) {
      const Result r = RunCommand(c.run, {help});
      EXPECT_EQ(r.rc, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find(std::string("Usage: taviron-cli ") + c.name), std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find(c.helpShows), std::string::npos) << r.out;
    }
  }
}

TEST(CliParserTest, ArchiveActionsHaveHelp) {
  // The action comes before --help, so the text must be that of "add"; an option of the action is
  // searched for to tell it from the help of archive as a whole.
  const Result r = RunCommand(RunArchiveCommand, {"add", "--help"});
  EXPECT_EQ(r.rc, 0);
  EXPECT_NE(r.out.find("--no-byte-reverse"), std::string::npos) << r.out;
}

TEST(CliParserTest, BadOptionsShareOneWording) {
  const CliArgs bad[] = {
      {"--bogus"},                // unknown option
      {"--base-dir"},             // option without its value
      {"a", "b", "c", "d", "e"},  // too many arguments
  };
  for (const CommandCase& c : kCommandCases) {
    for (const CliArgs& args : bad) {
      SCOPED_TRACE(std::string(c.name) + " " + args[0]);
      const Result r = RunCommand(c.run, args);
      EXPECT_EQ(r.rc, 2);
      EXPECT_EQ(r.out, "");
      const std::string prefix = std::string("taviron-cli ") + c.name + ": ";
      const std::string suffix = std::string(" (see taviron-cli ") + c.name + " --help)\n";
      // rfind with position 0 can match only at the start, so 0 means that the message begins with
      // the prefix.
      EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
      // Must stop the test here: with a shorter message the subtraction below would wrap around
      // and substr would throw.
      ASSERT_GE(r.err.size(), suffix.size());
      EXPECT_EQ(r.err.substr(r.err.size() - suffix.size()), suffix) << r.err;
      // The first line break is also the last character, so the message is one line.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
  }
}

TEST(CliParserTest, ValuesAreCheckedWhereTheyAreDeclared) {
  struct Case {
    RunFn run;
    CliArgs args;
    const char* message;
  };
  const Case cases[] = {
      {RunSummaryCommand,
       {"--format", "XYZ", "f"},
       "taviron-cli summary: --format: unknown format 'XYZ' (CSS, GRM, FM, QM or OSK)"},
      {RunExportCommand,
       {"table", "--format", "CSS", "f", "o"},
       "taviron-cli export: KIND: unknown export 'table' (hk, aux, dscal or spectra)"},
      {RunExportCommand,
       {"hk", "--format", "CSS", "--delimiter", "pipe", "f", "o"},
       "taviron-cli export: --delimiter: must be tab, comma or semicolon"},
      {RunExportCommand,
       {"hk", "--format", "CSS", "--data", "4", "f", "o"},
       "taviron-cli export: --data: must be 1..3 for hk"},
      {RunShortTestCommand,
       {"--format", "CSS", "--mode", "EAFT", "--test", "0", "f"},
       "taviron-cli shorttest: --test: '0' is not a whole number from 1"},
      {RunShortTestCommand, {"--format", "CSS", "f"}, "taviron-cli shorttest: --mode is required"},
  };
  for (const Case& c : cases) {
    const Result r = RunCommand(c.run, c.args);
    EXPECT_EQ(r.rc, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find(" (see ")), c.message);
  }
}

}  // namespace
}  // namespace taviron
