// taviron-cli archive: add, list and query on an SQLite archive, the
// analysis-table layout and the exit codes of bad input and faults.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cli/cli_commands.h"
#include "core/archive/sqlite_engine.h"
#include "support/archive_fixture.h"
#include "support/temp_dir.h"

extern char** environ;

namespace taviron {
namespace {

namespace fs = std::filesystem;

class ArchiveCli : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = "sqlite:" + (dir_ / "campaign.sqlite").string();
    sample_ = std::string(TAVIRON_SOURCE_DIR) + "/sample";
  }
  int Cli(CliArgs args, std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int rc = RunArchiveCommand(args, o, e);
    out = o.str();
    err = e.str();
    return rc;
  }
  std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  test::TempDir tmp_{"cli_archive"};
  std::filesystem::path dir_ = tmp_.Path();
  std::string db_;
  std::string sample_;
};

TEST_F(ArchiveCli, AddsListsAndQueries) {
  std::string out, err;
  const std::string css = sample_ + "/css_sample.dat";
  ASSERT_EQ(Cli({"add", "--db", db_, "--format", "CSS", "--base-dir", sample_, css}, out, err), 0)
      << err;
  EXPECT_EQ(
      out.rfind("Added\trecording 1\t" + css +
                    "\t+240 information packets (now 240), +322 housekeeping packets (now 322)",
                0),
      0u)
      << out;
  ASSERT_EQ(Cli({"add", "--db", db_, "--format", "CSS", "--base-dir", sample_, css}, out, err), 0);
  EXPECT_EQ(out, "Unchanged\trecording 1\t" + css + "\talready archived as CSS (recording 1)\n");

  ASSERT_EQ(Cli({"list", "--db", db_}, out, err), 0) << err;
  auto lines = Lines(out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("Recording,Path,Format,Byte reverse,Size [bytes],SHA-256,Added,Updated,"
                           "LanderPacketCount,HousekeepingCount,",
                           0),
            0u);
  EXPECT_EQ(lines[1].rfind("1," + css + ",CSS,1,61194,7b063d78", 0), 0u) << lines[1];

  ASSERT_EQ(Cli({"query", "--db", db_, "housekeeping", "--sensor", "1,28", "--from", "36004",
                 "--to", "36004"},
                out, err),
            0)
      << err;
  EXPECT_EQ(out,
            "Recording,HK number,Lander packet,Kind,Sequence count,Lander time [s],Reactor 1 "
            "[degC],AD590 [degC]\n1,1,4,Complete,0,36004,-5.86913740593862,23.875\n");

  // A field with the delimiter in it is quoted; no line ends with one.
  ASSERT_EQ(Cli({"query", "--db", db_, "events", "--kind", "warning", "--text", "limit excursion"},
                out, err),
            0);
  lines = Lines(out);
  ASSERT_GE(lines.size(), 2u);
  for (const std::string& l : lines) EXPECT_NE(l.back(), ',');
  EXPECT_NE(lines[1].find(",Operating limit excursion,"), std::string::npos) << lines[1];

  // The limit transitions, into red only.
  ASSERT_EQ(Cli({"query", "--db", db_, "limits", "--state", "RED"}, out, err), 0) << err;
  lines = Lines(out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "Recording,HK number,Lander time [s],Sensor,Label,Value,State,Previous state");
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(",RED_"), std::string::npos) << lines[i];
  }
}

// The items an add stores are the rows `shorttest --test N` prints, for
// every test of both modes; compare sets them side by side and marks an
// item whose value or verdict differs.
TEST_F(ArchiveCli, TheStoredItemsAreTheShortTestRowsAndCompareSetsThemSideBySide) {
  std::string out, err;
  const std::string css = sample_ + "/css_sample.dat";
  const std::string qm = sample_ + "/qm_sample.dat";
  ASSERT_EQ(Cli({"add", "--db", db_, "--format", "CSS", "--base-dir", sample_, css}, out, err), 0)
      << err;
  ASSERT_EQ(
      Cli({"add", "--db", db_, "--format", "QM", "--no-byte-reverse", "--base-dir", sample_, qm},
          out, err),
      0)
      << err;
  int tests = 0;
  for (const char* mode : {"Cruise Phase", "EAFT"}) {
    ASSERT_EQ(Cli({"query", "--db", db_, "items", "--recording", "1", "--kind", mode}, out, err), 0)
        << err;
    // page \t item \t cells \t verdict, per first entry
    std::map<std::string, std::vector<std::string>> stored;
    std::vector<std::string> entries;
    const auto rows = testing_archive::ParseAnalysisTable(out);
    ASSERT_EQ(rows.at(0),
              (std::vector<std::string>{"Recording", "Mode", "First entry", "Lander time [s]",
                                        "Item number", "Page", "Item", "Value", "Verdict"}));
    for (size_t r = 1; r < rows.size(); ++r) {
      const auto& f = rows[r];
      if (entries.empty() || entries.back() != f[2]) entries.push_back(f[2]);
      stored[f[2]].push_back(f[5] + "\t" + f[6] + (f[7].empty() ? "" : "\t" + f[7]) + "\t" + f[8]);
    }
    ASSERT_FALSE(entries.empty()) << mode;
    for (size_t n = 1; n <= entries.size(); ++n) {
      SCOPED_TRACE(std::string(mode) + " test " + std::to_string(n));
      std::ostringstream o, e;
      RunShortTestCommand({"--format", "CSS", "--base-dir", sample_, "--mode", mode, "--test",
                           std::to_string(n), css},
                          o, e);
      std::vector<std::string> printed = Lines(o.str());
      ASSERT_GE(printed.size(), 2u) << e.str();
      printed.resize(printed.size() - 2);  // the result and the message
      EXPECT_EQ(stored[entries[n - 1]], printed);
      ++tests;
    }
  }
  EXPECT_EQ(tests, 4);

  // The two samples hold the same tests; an item changed in one is marked.
  {
    SqliteEngine db((dir_ / "campaign.sqlite").string());
    db.Execute(
        "UPDATE short_test_item SET value = '99.9\t3.5', verdict = 'Fail' WHERE recording_id = 2 "
        "AND item = 'V 1' AND mode = 'EAFT'");
    db.Execute(
        "UPDATE short_test_item SET value = '5.03\tV' WHERE recording_id = 2 AND item = '5V "
        "Voltage' AND mode = 'EAFT'");
  }
  ASSERT_EQ(Cli({"query", "--db", db_, "compare", "1", "2"}, out, err), 0) << err;
  const auto rows = testing_archive::ParseAnalysisTable(out);
  ASSERT_EQ(rows.at(0), (std::vector<std::string>{"Mode", "Test", "Page", "Item", "Differs",
                                                  "Recording 1 value", "Recording 1 verdict",
                                                  "Recording 2 value", "Recording 2 verdict"}));
  std::vector<std::vector<std::string>> marked;
  for (size_t r = 1; r < rows.size(); ++r) {
    if (!rows[r][4].empty()) marked.push_back(rows[r]);
  }
  const std::vector<std::vector<std::string>> expected = {
      {"EAFT", "1", "Summary", "5V Voltage", "value", "5.02\tV", "Pass", "5.03\tV", "Pass"},
      {"EAFT", "1", "Valves", "V 1", "verdict", "112.0\t2.4", "Pass", "99.9\t3.5", "Fail"},
      {"EAFT", "2", "Summary", "5V Voltage", "value", "5.02\tV", "Pass", "5.03\tV", "Pass"},
      {"EAFT", "2", "Valves", "V 1", "verdict", "112.3\t3.8", "Pass", "99.9\t3.5", "Fail"},
  };
  EXPECT_EQ(marked, expected);
  // A test's own line comes first, with its verdict per recording.
  EXPECT_EQ(std::vector<std::string>(rows.at(1).begin(), rows.at(1).begin() + 5),
            (std::vector<std::string>{"Cruise Phase", "1", "", "", ""}));
  EXPECT_EQ(rows.at(1)[6], "Passed");

  for (const CliArgs& bad : {CliArgs{"query", "--db", db_, "compare", "1"},
                             CliArgs{"query", "--db", db_, "tests", "1", "2"}}) {
    EXPECT_EQ(Cli(bad, out, err), 2);
    EXPECT_EQ(err.rfind("taviron-cli archive: ", 0), 0u) << err;
  }
}

TEST_F(ArchiveCli, BadInputAndFaultsExitTwoNamingTheArchive) {
  {
    std::string out, err;
    ASSERT_EQ(Cli({"add", "--db", db_, "--format", "CSS", "--base-dir", sample_,
                   sample_ + "/css_sample.dat"},
                  out, err),
              0)
        << err;
  }
  std::ofstream((dir_ / "a-file").string()) << "x";
  const std::string unreachable = "sqlite:" + (dir_ / "a-file").string() + "/campaign.sqlite";
  struct Case {
    CliArgs args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{}, "add, list, query, annotate or remove"},
      {{"delete", "--db", db_}, "unknown action"},
      {{"remove", "--db", db_}, "ID"},
      {{"add", "--db", db_, "--lock-wait", "0", "--format", "CSS", "x"}, "--lock-wait"},
      {{"add", "--db", db_, sample_ + "/css_sample.dat"}, "--format is required"},
      {{"add", "--db", db_, "--format", "CSS"}, "FILE"},
      {{"query", "--db", db_, "packets"}, "unknown query"},
      {{"query", "--db", db_, "events", "--recording", "x"}, "--recording"},
      {{"query", "--db", db_, "housekeeping", "--sensor", "40"}, "--sensor"},
      {{"query", "--db", db_, "events", "--kind", "nothing"}, "kind \"nothing\" is not known"},
      {{"list", "--db", "postgresql://egse:hunter2@db.example/c"}, "holds a password"},
      {{"query", "--db", "postgresql://db.example/c?p%61ssword=hunter2", "events"},
       "holds a password"},
      // No archive named: never the default one instead, nor one in memory.
      {{"list", "--db", ""}, "--db: needs an archive URL"},
      {{"add", "--db", "", "--format", "CSS", sample_ + "/css_sample.dat"}, "--db: needs"},
      {{"add", "--db", "sqlite::memory:", "--format", "CSS", sample_ + "/css_sample.dat"},
       "in-memory database"},
      {{"list", "--db", "sqlite:"}, "names no file"},
      {{"list", "--db", "sqlite:file::memory:?cache=shared"}, "in-memory database"},
      {{"list", "--db", unreachable}, "archive " + unreachable + ": "},
      {{"add", "--db", db_, "--format", "CSS", "--base-dir", sample_, (dir_ / "none.dat").string()},
       "file not found"},
  };
  for (const Case& c : cases) {
    std::string out, err;
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(Cli(c.args, out, err), 2);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(err.find("hunter2"), std::string::npos) << err;
    EXPECT_EQ(err.rfind("taviron-cli archive: ", 0), 0u) << err;
  }
}

TEST_F(ArchiveCli, OnlyAddCreatesAnArchive) {
  const fs::path typo = dir_ / "typo" / "x.sqlite";
  const std::string missing = "sqlite:" + typo.string();
  std::ofstream((dir_ / "empty.sqlite").string());
  const std::string empty = "sqlite:" + (dir_ / "empty.sqlite").string();
  struct Case {
    CliArgs args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"list", "--db", missing}, (dir_ / "typo").string() + " does not exist"},
      {{"query", "--db", missing, "events"}, (dir_ / "typo").string() + " does not exist"},
      {{"remove", "--db", missing, "1"}, (dir_ / "typo").string() + " does not exist"},
      {{"list", "--db", db_}, (dir_ / "campaign.sqlite").string() + " does not exist"},
      {{"list", "--db", empty}, "is empty: it holds no archive"},
  };
  for (const Case& c : cases) {
    std::string out, err;
    SCOPED_TRACE(c.args[0] + " " + c.args[2]);
    EXPECT_EQ(Cli(c.args, out, err), 2);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(out, "");
  }
  EXPECT_FALSE(fs::exists(dir_ / "typo"));
  EXPECT_FALSE(fs::exists(dir_ / "campaign.sqlite"));
  EXPECT_EQ(fs::file_size(dir_ / "empty.sqlite"), 0u);
  std::string out, err;
  ASSERT_EQ(Cli({"add", "--db", missing, "--format", "CSS", "--base-dir", sample_,
                 sample_ + "/css_sample.dat"},
                out, err),
            0)
      << err;
  EXPECT_EQ(Cli({"list", "--db", missing}, out, err), 0) << err;
  EXPECT_EQ(Lines(out).size(), 2u);
}

TEST_F(ArchiveCli, ReplaceReadsARecordingAgainAndRemoveTakesItOut) {
  const std::string css = sample_ + "/css_sample.dat";
  std::string out, err;
  const CliArgs add = {"add", "--db", db_, "--format", "CSS", "--base-dir", sample_, css};
  CliArgs wrong = add;
  wrong.insert(wrong.begin() + 1, "--no-byte-reverse");
  ASSERT_EQ(Cli(wrong, out, err), 0) << err;
  EXPECT_EQ(Cli(add, out, err), 2);
  EXPECT_NE(err.find("already archived as CSS with Byte Reverse off (recording 1); add it with "
                     "--replace to read it as CSS with Byte Reverse on"),
            std::string::npos)
      << err;
  CliArgs replace = add;
  replace.insert(replace.begin() + 1, "--replace");
  ASSERT_EQ(Cli(replace, out, err), 0) << err;
  EXPECT_EQ(out.rfind("Replaced\trecording 1\t" + css + "\t+240 information packets (now 240)", 0),
            0u)
      << out;
  ASSERT_EQ(Cli({"remove", "--db", db_, "1"}, out, err), 0) << err;
  EXPECT_EQ(out, "Removed\trecording 1\n");
  EXPECT_EQ(Cli({"remove", "--db", db_, "1"}, out, err), 2);
  EXPECT_NE(err.find("holds no recording 1"), std::string::npos) << err;
  ASSERT_EQ(Cli({"list", "--db", db_}, out, err), 0);
  EXPECT_EQ(Lines(out).size(), 1u);
}

TEST_F(ArchiveCli, AWaitForALockIsToldAndBounded) {
  std::string out, err;
  const CliArgs add = {"add", "--db",       db_,     "--format",
                       "CSS", "--base-dir", sample_, sample_ + "/css_sample.dat"};
  ASSERT_EQ(Cli({"add", "--db", db_, "--format", "QM", "--no-byte-reverse", "--base-dir", sample_,
                 sample_ + "/qm_sample.dat"},
                out, err),
            0)
      << err;
  // Another program holds the write lock.
  SqliteEngine other((dir_ / "campaign.sqlite").string());
  other.BeginWrite();
  CliArgs waiting = add;
  waiting.insert(waiting.begin() + 1, {"--lock-wait", "3"});
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(Cli(waiting, out, err), 2);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(took, 2.9);
  EXPECT_LT(took, 15);
  const auto lines = Lines(err);
  ASSERT_EQ(lines.size(), 2u) << err;
  EXPECT_EQ(lines[0].rfind("taviron-cli archive: waiting for the archive, locked by another "
                           "program\u2026",
                           0),
            0u);
  EXPECT_NE(lines[1].find("held the archive locked for 3 s"), std::string::npos) << lines[1];
  // Readers do not wait for a writer.
  EXPECT_EQ(Cli({"list", "--db", db_}, out, err), 0) << err;
  other.Rollback();
  EXPECT_EQ(Cli(add, out, err), 0) << err;
}

TEST_F(ArchiveCli, FirstAddsOfSeveralProgramsIntoANewArchiveAllSucceed) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> files = {
      {"css_sample.dat", {"--format", "CSS"}},
      {"qm_sample.dat", {"--format", "QM", "--no-byte-reverse"}},
      {"grm_sample.dat", {"--format", "GRM"}},
      {"osk_sample.txt", {"--format", "OSK"}},
  };
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string db =
        "sqlite:" + (dir_ / ("new" + std::to_string(round)) / "a.sqlite").string();
    std::vector<pid_t> children;
    for (const auto& [file, options] : files) {
      std::vector<std::string> args = {TAVIRON_CLI_PATH, "archive", "add", "--db", db,
                                       "--base-dir",     sample_};
      args.insert(args.end(), options.begin(), options.end());
      args.push_back(sample_ + "/" + file);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      pid_t pid = 0;
      ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit status " << status;
    }
    std::string out, err;
    ASSERT_EQ(Cli({"list", "--db", db}, out, err), 0) << err;
    EXPECT_EQ(Lines(out).size(), 1 + files.size());
  }
}

}  // namespace
}  // namespace taviron
