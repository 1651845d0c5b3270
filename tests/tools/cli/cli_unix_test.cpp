// taviron-cli as a tool for scripts, run as a child in a copy of the sample
// folder: JSON Lines that parse and carry their keys, one exit code per
// class of outcome on every command, "-" as an output to a pipe, the
// versions, and the README's examples run as they are written there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_progress.h"
#include "support/hostile_inputs.h"
#include "support/json_lines.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

using hostile::ChildResult;
using hostile::ChildStdout;
using Keys = std::vector<std::string>;

// Splits without the line breaks. A final line break adds no empty line, which matters to
// ExpectJsonLines, where an empty line would count as one that is no object.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Binary mode keeps the bytes as they are, for the comparison with piped output. A file that
// cannot be opened reads as an empty string, so callers have to notice that themselves.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test works in a sample folder of its own, so archives and exports made by one cannot be
// seen by the next.
class CliUnixTest : public ::testing::Test {
 protected:
  void SetUp() override { tmp_.CopySample(); }
  std::string Db() const { return "sqlite:" + tmp_.Path("campaign.sqlite"); }
  // The child's working folder is the sample folder, so bare names such as grm_sample.dat resolve
  // there and output files land there. The program can be replaced, which the version test uses to
  // run the simulator.
  ChildResult Run(std::vector<std::string> args, ChildStdout to = ChildStdout::Collected,
                  const std::string& program = TAVIRON_CLI_PATH) const {
    args.insert(args.begin(), program);
    return hostile::RunChild(args, 60, tmp_.Path().string(), to);
  }
  // Stores the sample as the first recording of a new archive; the message "(recording 1)"
  // expected further down relies on that. A failed ASSERT leaves only this function, not the test
  // that called it.
  void AddToArchive() const {
    const ChildResult add =
        Run({"archive", "add", "--db", Db(), "--format", "grm", "grm_sample.dat"});
    ASSERT_EQ(add.exitCode, 0) << add.err;
  }

  test::TempDir tmp_{"cli_unix"};
};

// Every line one object; the first and the last hold at least these keys.
void ExpectJsonLines(const std::string& out, const Keys& first, const Keys& last) {
  // The ASSERT below stops on empty output, which would otherwise pass the loop without a single
  // check.
  const std::vector<std::string> lines = Lines(out);
  ASSERT_FALSE(lines.empty());
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::optional<Keys> keys = test::JsonObjectKeys(lines[k]);
    EXPECT_TRUE(keys) << "line " << k + 1 << " is no JSON object: " << lines[k];
    // Lines in between need only parse, as their keys may differ by kind. When the output is a
    // single line, k is 0 and the keys of first are the ones checked. Testing keys first avoids
    // reading the result of a line that did not parse.
    if (keys && (k == 0 || k + 1 == lines.size())) {
      for (const std::string& key : k == 0 ? first : last) {
        EXPECT_NE(std::find(keys->begin(), keys->end(), key), keys->end())
            << "no \"" << key << "\" in line " << k + 1 << ": " << lines[k];
      }
    }
  }
}

TEST_F(CliUnixTest, JsonLinesParseAndHaveTheirKeys) {
  // The archive rows at the end of the table read what this stores.
  AddToArchive();
  const Keys entry = {"type", "n", "kind", "sequence_count", "lander_time", "lander_packet"};
  const Keys transition = {"entry", "lander_time", "sensor", "label", "value", "state", "previous"};
  // Some rows spell a name in another case, such as "eaft" and "TESTS", and must be understood all
  // the same. Rows with exit 1 carry a verdict of failure, yet their output must be complete JSON
  // like that of the others.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    Keys first;
    Keys last;
  } cases[] = {
      {{"summary", "--format", "GRM", "--json", "grm_sample.dat"},
       0,
       {"type", "file", "format", "LanderPacketCount", "EmptyCount"},
       entry},
      {{"summary", "--format", "OSK", "--json", "--counts", "osk_sample.txt"},
       0,
       {"type", "file", "format", "InformationCount"},
       {"type"}},
      {{"info", "--format", "GRM", "--json", "grm_sample.dat", "5"},
       0,
       {"n", "kind", "words", "lines"},
       {"n"}},
      {{"info", "--format", "OSK", "--json", "osk_sample.txt", "2"}, 0, {"n", "words"}, {"n"}},
      {{"shorttest", "--format", "GRM", "--mode", "eaft", "--json", "grm_sample.dat"},
       0,
       {"test", "entry", "item"},
       {"test", "entry", "item"}},
      {{"shorttest", "--format", "GRM", "--mode", "EAFT", "--test", "2", "--json",
        "grm_sample.dat"},
       1,
       {"type", "page", "name", "cells", "pass"},
       {"type", "test", "mode", "passed", "result", "message"}},
      {{"limits", "--format", "GRM", "--json", "grm_sample.dat"},
       1,
       transition,
       {"type", "sensor", "label", "worst", "samples", "out_of_limits", "current"}},
      {{"archive", "list", "--db", Db(), "--json"},
       0,
       {"recording", "path", "format", "size_bytes", "lander_packet_count", "worst_limit_state"},
       {"recording"}},
      {{"archive", "query", "--db", Db(), "TESTS", "--json"},
       0,
       {"recording", "mode", "lander_time_s", "verdict"},
       {"recording"}},
      {{"archive", "query", "--db", Db(), "limits", "--json"}, 0, {"recording"}, {"recording"}},
  };
  for (const auto& c : cases) {
    // Reads args[3], so a new row needs at least four arguments.
    SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[3]);
    const ChildResult r = Run(c.args);
    ASSERT_EQ(r.exitCode, c.exitCode) << r.err;
    // Silence on stderr is asked of the rows with exit 1 as well: a negative verdict is a result,
    // not an error message.
    EXPECT_EQ(r.err, "");
    ExpectJsonLines(r.out, c.first, c.last);
    // Numbers never take the locale's comma; the output checks hold too.
    EXPECT_EQ(Run(c.args, ChildStdout::DevFull).exitCode, 3);
    // A reader that leaves early must not hide the verdict, so a row with exit 1 still gives 1
    // here, while the full device above turns each row into 3.
    EXPECT_EQ(Run(c.args, ChildStdout::ClosedPipe).exitCode, c.exitCode);
  }
}

TEST_F(CliUnixTest, EachClassOfOutcomeHasItsExitCode) {
  // Needed by the query row, and by the row that adds the same file again and must be refused.
  AddToArchive();
  std::filesystem::create_directory(tmp_.Path("empty"));
  // The folder "empty" exists but "none" inside it does not. The option is written as one argument
  // with "=", unlike the two-argument form used elsewhere.
  const std::string elsewhere = "--base-dir=" + tmp_.Path("empty/none");
  // The second archive add asks for FM although the file was stored as GRM, so the refusal must
  // recognise the recording whatever format is named. The limits file, the archive and the base
  // folder are each missing in one row, and each message has to name what was not found.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* says;  // on stderr, after the command's prefix
  } cases[] = {
      // 1: done, and the data says no.
      {{"shorttest", "--format", "grm", "--mode", "Cruise phase", "--test", "2", "grm_sample.dat"},
       1,
       ""},
      {{"limits", "--format", "GRM", "grm_sample.dat"}, 1, ""},
      // 2: the command or its input is wrong.
      {{"summary", "--format", "GRM", "missing.dat"}, 2, "missing.dat: file not found"},
      {{"info", "--format", "GRM", "grm_sample.dat", "100000"}, 2, "does not exist"},
      {{"shorttest", "--format", "GRM", "--mode", "eaft", "--test", "9", "grm_sample.dat"},
       2,
       "there is no test 9"},
      {{"export", "hk", "--format", "GRM", "--from", "9", "--to", "2", "grm_sample.dat", "-"},
       2,
       "ranges not valid"},
      {{"export", "HK", "--format", "GRM", "--layout", "Analysis", "--decimal", "comma",
        "grm_sample.dat", "out.csv"},
       2,
       "always writes numbers with a full stop"},
      {{"export", "hk", "--format", "GRM", "--delimiter", "colon", "grm_sample.dat", "x"},
       2,
       "must be tab, comma or semicolon"},
      {{"convert", "99", "1"}, 2, "no conversion rule"},
      {{"info", "--format", "GRM", "--copy", "--json", "grm_sample.dat", "1"},
       2,
       "--copy and --json exclude each other"},
      {{"shorttest", "--format", "GRM", "--mode", "EAFT", "--test", "1", "--report", "-", "--json",
        "grm_sample.dat"},
       2,
       "both write to standard output"},
      {{"limits", "--format", "GRM", "--limits", "none.txt", "grm_sample.dat"},
       2,
       "none.txt: file not found"},
      {{"archive", "list", "--db", "sqlite:" + tmp_.Path("none.sqlite")}, 2, "none.sqlite"},
      {{"archive", "query", "--db", Db(), "nothing"}, 2, "unknown query 'nothing'"},
      {{"archive", "add", "--db", Db(), "--format", "FM", "grm_sample.dat"},
       2,
       "already archived as GRM with Byte Reverse on (recording 1)"},
      {{"watch", "--stale", "0"}, 2, "--stale"},
      {{"summary", "--format", "GRM", elsewhere, "grm_sample.dat"}, 2, "none"},
      {{"frobnicate"}, 2, "unknown command"},
      // 3: the output could not be written.
      {{"export", "hk", "--format", "GRM", "grm_sample.dat", "no/such/folder/out.txt"},
       3,
       "Path not found"},
      {{"shorttest", "--format", "GRM", "--mode", "eaft", "--test", "1", "--report",
        "no/such/folder/r.pdf", "grm_sample.dat"},
       3,
       "no/such/folder"},
  };
  for (const auto& c : cases) {
    const std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    SCOPED_TRACE(what + " -> " + std::to_string(c.exitCode));
    const ChildResult r = Run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // Only faults have a message to check; the text in says is not looked at for rows with exit 1.
    if (c.exitCode >= 2) {
      // An unknown command cannot be named as the speaker, so its message begins with the program
      // alone.
      const std::string prefix =
          c.args[0] == "frobnicate" ? "taviron-cli: " : "taviron-cli " + c.args[0] + ": ";
      EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      // One line break means one line per fault, which lets a script log it whole.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
}

TEST_F(CliUnixTest, OutsideAWorkingFolderTheMessageNamesBaseDir) {
  std::filesystem::create_directory(tmp_.Path("elsewhere"));
  // Calls RunChild directly because Run always starts in the sample folder. From "elsewhere" the
  // recording is still reachable through "..", so only the base folder is wrong, and the message
  // has to name both the file looked for and the option that helps.
  const ChildResult r =
      hostile::RunChild({TAVIRON_CLI_PATH, "summary", "--format", "GRM", "../grm_sample.dat"}, 60,
                        tmp_.Path("elsewhere"));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("Taviron_Files.txt"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--base-dir DIR"), std::string::npos) << r.err;
  // The same command from the same folder succeeds once --base-dir points to the parent, which
  // shows that the advice in the message works.
  const ChildResult given = hostile::RunChild(
      {TAVIRON_CLI_PATH, "summary", "--format", "GRM", "--base-dir", "..", "../grm_sample.dat"}, 60,
      tmp_.Path("elsewhere"));
  EXPECT_EQ(given.exitCode, 0) << given.err;
}

TEST_F(CliUnixTest, DashWritesToStandardOutput) {
  // The first element is spelled out as a vector so that the compiler can deduce the list's type;
  // the other two then convert to it.
  for (const std::vector<std::string>& kind : {std::vector<std::string>{"hk"},
                                               {"aux", "--data", "2"},
                                               {"spectra", "--layout", "analysis"}}) {
    SCOPED_TRACE(kind[0]);
    std::vector<std::string> args = {"export"};
    args.insert(args.end(), kind.begin(), kind.end());
    args.insert(args.end(), {"--format", "GRM", "grm_sample.dat"});
    // Copied before "-" is appended, so the two commands differ in their last argument alone and
    // their results can be compared byte for byte.
    std::vector<std::string> toFile = args;
    toFile.push_back("file.txt");
    args.push_back("-");
    // The file must have been written before it can serve as the expected text for the piped run.
    ASSERT_EQ(Run(toFile).exitCode, 0);
    const ChildResult piped = Run(args);
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, ReadFile(tmp_.Path("file.txt")));
    // "-" must mean standard output and never a file of that name in the working folder.
    EXPECT_FALSE(std::filesystem::exists(tmp_.Path("-")));
    EXPECT_EQ(Run(args, ChildStdout::ClosedPipe).exitCode, 0);
    const ChildResult full = Run(args, ChildStdout::DevFull);
    EXPECT_EQ(full.exitCode, 3);
    EXPECT_NE(full.err.find("taviron-cli export: Disk full (standard output)"), std::string::npos)
        << full.err;
  }
  // Test 2 fails in this recording, so a successful report gives exit 1, and the runs below can
  // tell a verdict from a write fault.
  const std::vector<std::string> report = {"shorttest", "--format", "GRM",    "--mode",
                                           "EAFT",      "--test",   "2",      "--report",
                                           "-",         "--paper",  "letter", "grm_sample.dat"};
  const ChildResult pdf = Run(report);
  EXPECT_EQ(pdf.exitCode, 1) << pdf.err;  // the verdict: the test failed
  // With no file name there is no ending to choose the format by, and without --report-format the
  // result is a PDF. Its first and last marks are both looked for, so a report cut short is
  // noticed.
  EXPECT_EQ(pdf.out.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.out.find("%%EOF"), std::string::npos);
  std::vector<std::string> html = report;
  // end() - 1 is the place before the recording, so the new option goes in front of it and the
  // file stays last.
  html.insert(html.end() - 1, {"--report-format", "HTML"});
  const ChildResult page = Run(html);
  EXPECT_EQ(page.exitCode, 1) << page.err;
  EXPECT_NE(page.out.find("<html"), std::string::npos);
  EXPECT_EQ(Run(report, ChildStdout::ClosedPipe).exitCode, 1);
  // The write fault outranks the verdict: exit 3, although the test itself failed and would give
  // 1.
  EXPECT_EQ(Run(report, ChildStdout::DevFull).exitCode, 3);
}

TEST_F(CliUnixTest, BothProgramsTellTheirVersion) {
  // The name printed must be that of the program which ran, so each path is paired with its own.
  for (const auto& [program, name] :
       {std::pair{TAVIRON_CLI_PATH, "taviron-cli"}, std::pair{TAVIRON_SIM_PATH, "taviron-sim"}}) {
    const ChildResult r = Run({"--version"}, ChildStdout::Collected, program);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind(std::string(name) + " (Taviron EGSE) ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nsource: "), std::string::npos) << r.out;
  }
}

TEST_F(CliUnixTest, EveryHelpEndsWithTheExitCodeTable) {
  // The actions of archive print help of their own, so two of them are listed beside the command
  // itself.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"summary", "--help"},
                                             {"convert", "--help"},
                                             {"info", "--help"},
                                             {"shorttest", "--help"},
                                             {"export", "--help"},
                                             {"archive", "--help"},
                                             {"archive", "add", "--help"},
                                             {"archive", "query", "--help"},
                                             {"limits", "--help"},
                                             {"watch", "--help"}}) {
    SCOPED_TRACE(args[0]);
    const ChildResult r = Run(args);
    EXPECT_EQ(r.exitCode, 0);
    // The leading blanks are part of the text searched for, so changing the table's indentation
    // fails here too.
    for (const char* line :
         {"Exit status:", "  0  done", "  1  done, and the data says no",
          "  2  the command or its input is wrong", "  3  the output could not be written"}) {
      EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
  }
}

TEST(CliProgressLine, DrawsInPlaceOnlyWhenShownAndLeavesNothingBehind) {
  std::ostringstream err;
  {
    ProgressLine line(err, "export", true);
    // Stage returns the function that draws this stage's percentage; nothing is written until it
    // is called.
    const ProgressFn loading = line.Stage("loading a.dat");
    loading(0.25);
    // 0.251 comes to 25 whole percent, as 0.25 did, so the expected text holds "25%" once.
    loading(0.251);  // the same percentage is not drawn again
    loading(1.0);    // a finished stage clears the line
    // This stage stops at 50% and never clears itself, so the line is left for the destructor at
    // the end of the block.
    line.Stage("writing b.txt")(0.5);
  }  // the end of the command clears it too
  // Read after the block, because the destructor writes the last part. "\r" returns to the start
  // of the line and "\x1b[K" erases from the cursor to its end, so a shorter text leaves no
  // remains of a longer one. Each stage thus gives one drawing followed by one clearing.
  EXPECT_EQ(err.str(),
            "\rtaviron-cli export: loading a.dat 25%\x1b[K\r\x1b[K"
            "\rtaviron-cli export: writing b.txt 50%\x1b[K\r\x1b[K");
  std::ostringstream quiet;
  {
    ProgressLine line(quiet, "export", false);
    // A hidden line hands back a function that tests false, so a caller can skip the reporting
    // altogether; it has to test before calling.
    EXPECT_FALSE(line.Stage("loading"));
  }
  EXPECT_EQ(quiet.str(), "");
}

// The examples of the README ("    $ taviron-cli ...", with "# exit N" when
// they end with another code than 0), in order, in one copy of the sample
// folder, through bash with pipefail so that a pipe's writer is judged.
TEST_F(CliUnixTest, ReadmeExamplesRunAsWritten) {
  // An unreadable README gives an empty string and no examples, which the count at the end turns
  // into a failure.
  const std::string readme = ReadFile(std::string(TAVIRON_SOURCE_DIR) + "/README.md");
  int examples = 0;
  for (const std::string& line : Lines(readme)) {
    const std::string mark = "    $ ";
    if (line.rfind(mark, 0) != 0) continue;
    std::string command = line.substr(mark.size());
    int expected = 0;
    // The mark is 10 characters long, three blanks included, so the number begins at hash + 10:
    // "taviron-cli limits ...   # exit 1" expects 1. Without the mark 0 is expected. Text after
    // the mark that does not begin with a number would make stoi throw.
    if (const size_t hash = command.find("   # exit "); hash != std::string::npos) {
      expected = std::stoi(command.substr(hash + 10));
      // Removed so that the searches for ">" and "--json" below see only the command.
      command.erase(hash);
    }
    SCOPED_TRACE(command);
    ++examples;
    // The build folder comes first, so the plain "taviron-cli" of an example starts the program
    // just built and not an installed one.
    const std::string path = std::string("PATH=") + TAVIRON_BINARY_DIR + ":/usr/bin:/bin";
    const ChildResult r = hostile::RunChild(
        {"/usr/bin/env", path, "bash", "-o", "pipefail", "-c", command}, 60, tmp_.Path().string());
    EXPECT_EQ(r.exitCode, expected) << r.err;
    // An example that redirects may rightly print nothing here, and one that is expected to fail
    // need not print either.
    if (expected == 0 && command.find(">") == std::string::npos) {
      EXPECT_FALSE(r.out.empty());
    }
    // Empty key lists ask only that there is output and that each line is a JSON object, since the
    // examples may use any command.
    if (command.find("--json") != std::string::npos && command.find(">") == std::string::npos) {
      ExpectJsonLines(r.out, {}, {});
    }
  }
  // Without this, a README whose examples are indented or prompted differently would match nothing
  // and the test would pass without running any.
  EXPECT_GT(examples, 0) << "the README's examples were not found";
}

}  // namespace
}  // namespace taviron
