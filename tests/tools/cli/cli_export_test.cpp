// taviron-cli export writes the bytes of the dialogs for the same choices,
// refuses invalid ranges with the dialog's message, and reports files it
// cannot write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_commands.h"
#include "cli/cli_export.h"
#include "core/export/export_kind.h"
#include "core/export/export_settings.h"
#include "support/export_fixture.h"

namespace taviron {
namespace {

using export_test::ExportFixture;
using export_test::ReadFileBytes;

// Calls the export command inside the test process on a recording that SetUp writes, and compares
// its exit code, its error text and the bytes of out.txt with expected values or golden files. Run
// puts common options and the two file paths around a test's own arguments; RunArgs takes a
// finished list, for tests that need other options or targets. Both clear the streams first, so a
// check sees the latest run alone. The size-limit test forks and runs the built program instead,
// since the limit applies to a whole process.
class CliExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recording_ = fx_.Path("golden.dat");
    // Tests that need another recording write it to this same path afterwards, so Run picks it up
    // unchanged.
    ASSERT_TRUE(export_test::GoldenRecording().Write(recording_));
  }
  int Run(std::vector<std::string> args) {
    CliArgs all = {args[0], "--format", "CSS", "--no-byte-reverse", "--base-dir", fx_.Base()};
    // The kind of export has to stay first and the two paths last, so the test's own options go in
    // between. args must hold at least the kind.
    all.insert(all.end(), args.begin() + 1, args.end());
    all.push_back(recording_);
    all.push_back(fx_.Path("out.txt"));
    return RunArgs(all);
  }
  int RunArgs(const CliArgs& args) {
    out_.str("");
    err_.str("");
    return RunExportCommand(args, out_, err_);
  }
  // Returns whatever is at out.txt, including the result of an earlier run, so check the exit code
  // of the latest run before using it.
  std::string Written() { return ReadFileBytes(fx_.Path("out.txt")); }
  // The file without its first line, which names the recording.
  static std::string AfterFirstLine(const std::string& s) { return s.substr(s.find("\r\n") + 2); }
  static std::string Golden(const std::string& name) { return export_test::ReadGolden(name); }

  ExportFixture fx_;
  std::string recording_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CliExportTest, WritesTheSameBytesAsTheDialogs) {
  ASSERT_EQ(Run({"hk", "--data", "3", "--sensors", "1-36"}), 0) << err_.str();
  export_test::ExpectGolden("hk_ad590_tab.txt", Written());

  ASSERT_EQ(Run({"hk", "--from", "2", "--to", "3", "--delimiter", "comma", "--data", "2",
                 "--sensors", "30,22,1"}),
            0)
      << err_.str();
  // The CLI writes full stops; the expected file of a comma locale with
  // "Comma" has full stops too.
  export_test::ExpectGolden("hk_calibrated_comma_decimal_comma.txt", Written());

  ASSERT_EQ(Run({"aux", "--all", "--data", "4", "--ad590", "25"}), 0) << err_.str();
  export_test::ExpectGolden("aux_ad590_25_tab.txt", Written());

  ASSERT_EQ(Run({"dscal", "--data", "3"}), 0) << err_.str();
  // The first line holds the path of this run's recording, which no golden file can contain. It is
  // compared on its own and then cut from both sides.
  EXPECT_EQ(Written().substr(0, Written().find("\r\n")),
            "Docking station calibration data acquired from " + recording_);
  EXPECT_EQ(AfterFirstLine(Written()), AfterFirstLine(Golden("dscal_distance_tab.txt")));

  ASSERT_EQ(Run({"spectra", "--from", "2", "--to", "3", "--delimiter", "comma"}), 0) << err_.str();
  EXPECT_EQ(AfterFirstLine(Written()), AfterFirstLine(Golden("spectra_raw_comma_2_3.txt")));
}

TEST_F(CliExportTest, InvalidRangePrintsTheDialogsMessage) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"hk", "--from", "1.5"}, "taviron-cli export: Housekeeping packet ranges not valid\n"},
      {{"aux", "--from", "3", "--to", "2"},
       "taviron-cli export: Science packet ranges not valid\n"},
      {{"dscal", "--to", "4"}, "taviron-cli export: DS calibration ranges not valid\n"},
      {{"spectra", "--from", "0"}, "taviron-cli export: Science packet ranges not valid\n"},
  };
  // The whole error text is compared, so even an added hint or a second line fails a case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(Run(c.args), 2);
    EXPECT_EQ(err_.str(), c.message);
  }
  // No earlier run in this test succeeds, so a file here would mean that a range was checked only
  // after the output had been created.
  EXPECT_FALSE(std::filesystem::exists(fx_.Path("out.txt")));
}

TEST_F(CliExportTest, BadOptionsAreRefused) {
  // Run appends the two paths after these arguments, so in the last case "--from" is followed by
  // the recording's path and not by the end of the list.
  const std::vector<std::vector<std::string>> cases = {
      {"hk", "--data", "4"},
      {"spectra", "--data", "0"},
      {"hk", "--sensors", "0-3"},
      {"hk", "--sensors", "37"},
      {"aux", "--sensors", "1"},
      {"hk", "--delimiter", "pipe"},
      {"table"},
      {"hk", "--from"},
  };
  for (const auto& args : cases) {
    // Several cases share the kind "hk", so the last argument is the one that tells them apart in
    // a failure.
    SCOPED_TRACE(args.back());
    EXPECT_EQ(Run(args), 2);
    EXPECT_FALSE(err_.str().empty());
  }
}

TEST_F(CliExportTest, FileWithoutSpectraIsRefused) {
  sim::LanderFile file(282);
  file.Add(sim::Housekeeping(2).Time(10));
  // Replaces the golden recording with one that holds a single housekeeping packet.
  ASSERT_TRUE(file.Write(recording_));
  EXPECT_EQ(Run({"spectra"}), 2);
  EXPECT_EQ(err_.str(),
            "taviron-cli export: " + recording_ + ": The EGSE data file contains no spectra\n");
}

// One spectrum more than a spreadsheet has columns (with the bin column):
// the sheet is written and the warning follows; the analysis table, one row
// per spectrum and bin, has no such limit.
TEST_F(CliExportTest, SpectraSheetPastTheSpreadsheetColumnsIsWarned) {
  ASSERT_TRUE(export_test::ManySpectraRecording(kSpreadsheetColumnLimit).Write(recording_));
  ASSERT_EQ(Run({"spectra"}), 0) << err_.str();
  // The exit code stays 0: the warning goes to the error stream, but the export counts as done.
  EXPECT_EQ(err_.str(), "taviron-cli export: " + fx_.Path("out.txt") +
                            ": The file has 16385 columns; spreadsheets show only the first "
                            "16384 of them.\n");

  ASSERT_EQ(Run({"spectra", "--layout", "analysis"}), 0) << err_.str();
  EXPECT_EQ(err_.str(), "");
  const std::string table = Written();
  // One header line and one row for each of the 16384 spectra, each with a single bin, make 16385
  // line ends.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), kSpreadsheetColumnLimit + 1);
  // Cuts out the last row. The search starts before the final line end, so it finds the one that
  // closes the row above: in "a\r\nb\r\n", of size 6, it starts at 3, finds 1, and the text from 3
  // on is "b\r\n".
  EXPECT_EQ(table.substr(table.rfind("\r\n", table.size() - 3) + 2),
            "16384,Isotope spectrum,17384,0,1\r\n");
}

TEST_F(CliExportTest, OutputThatCannotBeWrittenExitsWithThree) {
  // Written out in full because Run would append out.txt as the target. The folder "missing" is
  // not created, so the file cannot be opened.
  CliArgs args = {"hk",         "--format", "CSS",      "--no-byte-reverse",
                  "--base-dir", fx_.Base(), recording_, fx_.Path("missing/out.txt")};
  EXPECT_EQ(RunExportCommand(args, out_, err_), 3);
  EXPECT_NE(err_.str().find("Error number 76"), std::string::npos) << err_.str();
}

TEST_F(CliExportTest, NeverWritesOverTheRecording) {
  const std::string before = ReadFileBytes(recording_);
  std::filesystem::create_symlink(recording_, fx_.Path("link.dat"));
  // Three names for one file: the same path, a detour through a subfolder and a symbolic link.
  // Comparing the path texts would catch only the first.
  for (const std::string& target :
       {recording_, fx_.Path("./EGSE_info/../golden.dat"), fx_.Path("link.dat")}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(RunArgs({"hk", "--format", "CSS", "--all", "--data", "1", "--no-byte-reverse",
                       "--base-dir", fx_.Base(), recording_, target}),
              3);
    EXPECT_NE(err_.str().find(" is the telemetry file " + recording_), std::string::npos)
        << err_.str();
  }
  // The exit code alone would not show whether the recording had been truncated before the
  // refusal.
  EXPECT_EQ(ReadFileBytes(recording_), before);

  // Opening a FIFO for writing normally blocks until a reader appears, and there is none here. The
  // command has to look at the kind of file first, or this test would hang.
  ASSERT_EQ(mkfifo(fx_.Path("pipe").c_str(), 0600), 0);
  EXPECT_EQ(RunArgs({"hk", "--format", "CSS", "--no-byte-reverse", "--base-dir", fx_.Base(),
                     recording_, fx_.Path("pipe")}),
            3);
  EXPECT_NE(err_.str().find("is a FIFO, not a regular file"), std::string::npos) << err_.str();
}

// Sets the C library's locale for one test and puts "C" back.
class ScopedCLocale {
 public:
  // setlocale returns null when the locale is not installed and then leaves the current one in
  // place, so callers must ask Ok() before relying on it.
  explicit ScopedCLocale(const char* name) : ok_(std::setlocale(LC_ALL, name) != nullptr) {}
  // Runs on an early return too, such as a failed ASSERT or a skip, so later tests in this process
  // do not inherit the locale.
  ~ScopedCLocale() { std::setlocale(LC_ALL, "C"); }
  bool Ok() const { return ok_; }

 private:
  bool ok_;
};

TEST_F(CliExportTest, DecimalSeparatorComesFromTheLocaleUnlessGiven) {
  const std::vector<std::string> semicolonComma = {
      "hk", "--data", "3", "--delimiter", "semicolon", "--sensors", "28,1,2,3,4,5,22"};
  // A copy, because the list without "--decimal" is needed again under the German locale.
  std::vector<std::string> args = semicolonComma;
  args.insert(args.end(), {"--decimal", "comma"});
  ASSERT_EQ(Run(args), 0) << err_.str();
  export_test::ExpectGolden("hk_ad590_semicolon_decimal_comma.txt", Written());

  // Comes after the run with an explicit comma, which needs no locale, so a machine without this
  // one still checks that part.
  ScopedCLocale german("de_DE.UTF-8");
  if (!german.Ok())
    GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/install-deps)";
  ASSERT_EQ(Run(semicolonComma), 0) << err_.str();
  // The same golden file as above: the comma now comes from the locale and not from an option.
  export_test::ExpectGolden("hk_ad590_semicolon_decimal_comma.txt", Written());
  // The German locale is still active here, so full stops in the result show that the option wins
  // over it.
  ASSERT_EQ(Run({"hk", "--data", "3", "--sensors", "1-36", "--decimal", "point"}), 0);
  export_test::ExpectGolden("hk_ad590_tab.txt", Written());
}

TEST_F(CliExportTest, Ad590TemperatureIsReadWithTheDecimalSeparator) {
  ASSERT_EQ(Run({"aux", "--data", "4", "--delimiter", "semicolon", "--decimal", "comma", "--ad590",
                 "25,5"}),
            0)
      << err_.str();
  // Kept in a variable because the next run overwrites out.txt.
  std::string comma = Written();
  EXPECT_EQ(comma.substr(0, comma.find("\r\n")),
            "Auxiliary Science - Calibrated Data with AD590 correction of 25,5 oC");
  ASSERT_EQ(Run({"aux", "--data", "4", "--delimiter", "semicolon", "--ad590", "25.5"}), 0);
  // Replacing every comma works because the columns are separated by semicolons, which leaves
  // commas as decimal separators.
  std::replace(comma.begin(), comma.end(), ',', '.');
  EXPECT_EQ(comma, Written());  // the same correction, written with full stops

  for (const char* bad : {"warm", "25,5"}) {  // "25,5" with full stops
    EXPECT_EQ(Run({"aux", "--data", "4", "--decimal", "point", "--ad590", bad}), 2);
    EXPECT_EQ(err_.str(), std::string("taviron-cli export: --ad590: '") + bad +
                              "' is not a number (see taviron-cli export --help)\n");
  }
}

TEST_F(CliExportTest, AnalysisTableIsCommaSeparated) {
  ASSERT_EQ(Run({"hk", "--layout", "analysis", "--data", "3", "--sensors", "28,1,22,29"}), 0)
      << err_.str();
  export_test::ExpectGolden("analysis_hk_ad590.csv", Written());
  // A delimiter that contradicts the layout is refused, not silently ignored.
  EXPECT_EQ(Run({"hk", "--layout", "analysis", "--delimiter", "tab"}), 2);
  EXPECT_NE(err_.str().find("always comma-separated"), std::string::npos) << err_.str();
}

TEST_F(CliExportTest, MessagesNameWhatIsMissing) {
  sim::OskFile osk;
  osk.AddPacket(sim::Housekeeping(2).Time(50));
  osk.AddPacket(sim::AuxiliaryData({{10, 101, 1000}}).Time(51));
  osk.AddPacket(sim::Event(0x0100, 55114, 64).Time(52));
  // The OSK file holds one housekeeping, one auxiliary and one event packet. It has auxiliary data
  // to export, but no docking-station data.
  ASSERT_TRUE(osk.Write(fx_.Path("f.osk")));
  const std::string osk_ = fx_.Path("f.osk");
  const std::string out = fx_.Path("out.txt");
  struct Case {
    CliArgs args;
    // With 2 the export is refused and the message starts with the input file. With 0 the export
    // succeeds without data rows and the message starts with the output file.
    int rc;
    std::string err;
  };
  const Case cases[] = {
      // Written high byte first and read the other way round.
      {{"hk", "--format", "CSS", "--base-dir", fx_.Base(), recording_, out},
       2,
       recording_ +
           ": The file holds no housekeeping packets: is Byte Reverse right for this file?"},
      {{"dscal", "--format", "OSK", "--base-dir", fx_.Base(), osk_, out},
       2,
       osk_ + ": The file holds no docking-station data (OSK records carry no packet bytes)"},
      {{"aux", "--format", "OSK", "--base-dir", fx_.Base(), osk_, out},
       0,
       out + ": no data rows written: OSK records carry no packet bytes, so auxiliary readings "
             "cannot be read"},
      {{"aux", "--format", "CSS", "--no-byte-reverse", "--from", "4", "--to", "6", "--base-dir",
        fx_.Base(), recording_, out},
       0,
       out + ": no data rows written: the range holds no auxiliary data readings"},
  };
  for (const Case& c : cases) {
    // Index 2 is the value of "--format", which tells the two "aux" cases apart.
    SCOPED_TRACE(c.args[0] + " " + c.args[2]);
    EXPECT_EQ(RunArgs(c.args), c.rc);
    EXPECT_EQ(err_.str(), "taviron-cli export: " + c.err + "\n");
  }
}

// The built program, run as a user runs it.
TEST_F(CliExportTest, FileSizeLimitIsDiskFull) {
  const std::string cli = TAVIRON_CLI_PATH;
  const std::string out = fx_.Path("out.txt");
  // Earlier content in the target lets the end of the test show that a failed export leaves the
  // old file as it was.
  export_test::WriteFileBytes(out, "earlier");
  const std::string errPath = fx_.Path("stderr.txt");
  // The limit is set in the child only; in the test process it would also hit the files of the
  // tests that follow.
  const pid_t pid = fork();
  if (pid == 0) {
    // Writing past 512 bytes raises SIGXFSZ, which ends a process by default. With the signal
    // ignored or handled, the write fails with an error that the program can report.
    const rlimit limit{512, 512};
    setrlimit(RLIMIT_FSIZE, &limit);
    // Sends the child's error stream to a file that the parent reads later. The limit holds for
    // this file too, so the message must fit in 512 bytes.
    const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    execl(cli.c_str(), cli.c_str(), "export", "hk", "--format", "CSS", "--no-byte-reverse",
          "--sensors", "1-36", "--base-dir", fx_.Base().c_str(), recording_.c_str(), out.c_str(),
          static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit leaves without flushing buffers copied from the parent or
    // running its exit handlers, and 127 cannot be confused with the expected 3.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A program that left SIGXFSZ at its default would fail here, before its exit code is read.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(ReadFileBytes(errPath),
            "taviron-cli export: Disk full (" + out + "); Error number 61\n");
  EXPECT_EQ(ReadFileBytes(out), "earlier");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(fx_.Base())) ++files;
  // A fifth entry would be a partly written or temporary file left behind.
  EXPECT_EQ(files, 4);  // EGSE_info, golden.dat, out.txt, stderr.txt
}

TEST_F(CliExportTest, EveryKindOfTheExportTableHasItsWord) {
  for (const ExportKindDescriptor& kind : ExportKinds()) {
    SCOPED_TRACE(kind.cliWord);
    EXPECT_EQ(Run({kind.cliWord}), 0) << err_.str();
    EXPECT_FALSE(Written().empty());
  }
  EXPECT_EQ(Run({"frob"}), 2);
  EXPECT_NE(err_.str().find("unknown export 'frob' (hk, aux, dscal or spectra)"), std::string::npos)
      << err_.str();
}

TEST_F(CliExportTest, ExportByLanderTimeEqualsExportByTheMatchingEntries) {
  // The housekeeping entries are at 5400, 5460 and 5520 seconds.
  const struct {
    std::vector<std::string> byTime;
    std::vector<std::string> byEntries;
  } cases[] = {
      {{"--time-from", "5460", "--time-to", "5519"}, {"--from", "2", "--to", "2"}},
      {{"--time-from", "0 01:31:00"}, {"--from", "2"}},
      {{"--time-to", "01:31:00"}, {"--to", "2"}},
      {{"--time-from", "0", "--time-to", "1 00:00:00"}, {"--all"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byTime[1]);
    std::vector<std::string> args = {"hk", "--sensors", "1-36", "--data", "3"};
    std::vector<std::string> byTime = args;
    byTime.insert(byTime.end(), c.byTime.begin(), c.byTime.end());
    ASSERT_EQ(Run(byTime), 0) << err_.str();
    const std::string timed = Written();
    args.insert(args.end(), c.byEntries.begin(), c.byEntries.end());
    ASSERT_EQ(Run(args), 0) << err_.str();
    EXPECT_EQ(timed, Written());
  }
}

TEST_F(CliExportTest, LanderTimesThatCannotChooseTheEntriesAreRefused) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"hk", "--time-from", "5400", "--from", "1"}, "give them without --from, --to and --all"},
      {{"aux", "--time-to", "5400", "--all"}, "give them without --from, --to and --all"},
      {{"dscal", "--time-from", "6000"}, "--time-from applies to hk and aux only"},
      {{"spectra", "--time-to", "6000"}, "--time-to applies to hk and aux only"},
      {{"hk", "--time-from", "5461", "--time-to", "5519"},
       "No entry has a lander time in the range asked for"},
      {{"hk", "--time-from", "noon"}, "\"noon\" is not a lander time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    EXPECT_EQ(Run(c.args), 2);
    EXPECT_EQ(err_.str().rfind("taviron-cli export: ", 0), 0u) << err_.str();
    EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
    EXPECT_FALSE(std::filesystem::exists(fx_.Path("out.txt")));
  }
}

TEST_F(CliExportTest, SensorSetOfTheWorkingFolderTicksItsSensors) {
  export_test::WriteFileBytes(fx_.Path("EGSE_info/Sensor Sets.txt"),
                              "\"Pressures\",22-26\r\n\"Odd\",1,28\r\n");
  ASSERT_EQ(Run({"hk", "--sensor-set", "Pressures", "--data", "2"}), 0) << err_.str();
  const std::string bySet = Written();
  ASSERT_EQ(Run({"hk", "--sensors", "22-26", "--data", "2"}), 0) << err_.str();
  EXPECT_EQ(bySet, Written());

  const struct {
    std::vector<std::string> args;
    const char* says;
  } refused[] = {
      {{"hk", "--sensor-set", "pressures"}, "no set \"pressures\""},
      {{"aux", "--sensor-set", "Odd"}, "--sensor-set applies to hk only"},
      {{"hk", "--sensor-set", "Odd", "--sensors", "1"}, "cannot both be given"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.says);
    EXPECT_EQ(Run(c.args), 2);
    EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
  }
}

TEST(SensorListTest, ListsAndRanges) {
  // Ranges include both ends and are expanded in place: "1-5" gives five numbers.
  EXPECT_EQ(ParseSensorList("1-5,22,28"), (std::vector<int>{1, 2, 3, 4, 5, 22, 28}));
  EXPECT_EQ(ParseSensorList("36"), (std::vector<int>{36}));
  for (const char* bad : {"", "1,", "5-1", "a", "1-", "0", "1-37", "1;2"}) {
    // One bad part rejects the whole list: "1-37" does not become 1 to 36. Valid numbers run from
    // 1 to 36, and a range must not run backwards.
    EXPECT_EQ(ParseSensorList(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace taviron
