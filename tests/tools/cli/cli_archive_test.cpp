// taviron-cli archive: add, list and query on an SQLite archive, the
// analysis-table layout and the exit codes of bad input and faults.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli_commands.h"
#include "support/temp_dir.h"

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
      out.rfind("Added\trecording 1\t" + css + "\t240 information packets, 322 housekeeping", 0),
      0u)
      << out;
  ASSERT_EQ(Cli({"add", "--db", db_, "--format", "CSS", "--base-dir", sample_, css}, out, err), 0);
  EXPECT_EQ(out, "Unchanged\trecording 1\t" + css + "\n");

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
}

TEST_F(ArchiveCli, BadInputAndFaultsExitTwoNamingTheArchive) {
  std::ofstream((dir_ / "a-file").string()) << "x";
  const std::string unreachable = "sqlite:" + (dir_ / "a-file").string() + "/campaign.sqlite";
  struct Case {
    CliArgs args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{}, "add, list or query"},
      {{"remove", "--db", db_}, "unknown action"},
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

}  // namespace
}  // namespace taviron
