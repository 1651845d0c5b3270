// An export never writes over a telemetry file the session reads, by any
// name, and never opens a target that is not a regular file.
#include "core/export/export_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "core/export/export_file.h"
#include "support/export_fixture.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using export_test::ExportFixture;
using export_test::ReadFileBytes;
using export_test::WriteFileBytes;

// Sets up a data folder with two telemetry files and the list of protected files that the tests
// hand to Create(). Each test gets a fresh set, since gtest builds a new fixture object for each.
class ExportTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(fx_.Path("data/sub"));
    recording_ = fx_.Path("data/v.dat");
    log_ = fx_.Path("data/tmlog.dat");
    // The two files get different fill bytes, so the comparisons at the end notice a change to
    // either one.
    WriteFileBytes(recording_, std::string(282, '\x0F'));
    WriteFileBytes(log_, std::string(282, '\x01'));
    // missing.dat is protected by name but doesn't exist, so there is no file behind it that an
    // export could destroy.
    protected_ = ProtectedFilesOf({recording_, log_, fx_.Path("data/missing.dat")});
  }
  // Counts entries of every type, subfolders and links included, but doesn't descend. A temporary
  // left beside a target therefore raises the number.
  int FilesIn(const std::string& folder) const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
    return n;
  }

  ExportFixture fx_;
  std::string recording_;
  std::string log_;
  std::vector<ProtectedFile> protected_;
};

TEST_F(ExportTargetTest, TelemetryFilesAndSpecialFilesAreRefusedByAnyName) {
  // A hard link is a second name for the same inode. Its path resolves to itself, so comparing
  // paths can't reveal the recording; only the identity of the file can.
  fs::create_hard_link(recording_, fx_.Path("data/hard.dat"));
  fs::create_symlink(recording_, fx_.Path("link.dat"));
  // A link to a link: following a single step would end at link.dat, not at the recording.
  fs::create_symlink(fx_.Path("link.dat"), fx_.Path("link2.dat"));
  fs::create_symlink(log_, fx_.Path("data/sub/log-link"));
  ASSERT_EQ(::mkfifo(fx_.Path("fifo").c_str(), 0600), 0);
  fs::create_symlink(fx_.Path("fifo"), fx_.Path("fifo-link"));
  fs::create_directories(fx_.Path("folder"));
  WriteFileBytes(fx_.Path("old.txt"), "earlier");
  // The same file named from the working directory, which shares no leading text with the absolute
  // path in the protected list.
  const std::string cwdRelative = fs::relative(recording_).string();

  struct Case {
    std::string target;
    int number;  // 0: the export may write it
  };
  const Case cases[] = {
      {recording_, kErrorPermissionDenied},
      {fx_.Path("data/sub/../v.dat"), kErrorPermissionDenied},
      {fx_.Path("data/./v.dat"), kErrorPermissionDenied},
      {cwdRelative, kErrorPermissionDenied},
      {fx_.Path("data/hard.dat"), kErrorPermissionDenied},
      {fx_.Path("link.dat"), kErrorPermissionDenied},
      {fx_.Path("link2.dat"), kErrorPermissionDenied},
      {fx_.Path("data/sub/log-link"), kErrorPermissionDenied},
      {fx_.Path("fifo"), kErrorPathFileAccess},
      {fx_.Path("fifo-link"), kErrorPathFileAccess},
      {fx_.Path("folder"), kErrorPathFileAccess},
      {"/dev/null", kErrorPathFileAccess},
      {fx_.Path("old.txt"), 0},
      {fx_.Path("data/new.txt"), 0},
      {fx_.Path("data/missing.dat"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const auto t0 = std::chrono::steady_clock::now();
    ExportFile out;
    const std::optional<ExportError> e = out.Create(c.target, protected_);
    // Opening a FIFO for writing normally blocks until a reader comes, and none does here. The
    // refusal has to come without such a wait.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    if (c.number == 0) {
      ASSERT_FALSE(e) << e->MessageText();
      out.Append("export");
      ASSERT_FALSE(out.Commit());
      EXPECT_EQ(ReadFileBytes(c.target), "export");
      continue;
    }
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number, c.number) << e->MessageText();
    // The message holds the target as the caller spelled it, link or relative path included, not
    // only the file it resolves to.
    EXPECT_NE(e->description.find(c.target), std::string::npos) << e->description;
    EXPECT_FALSE(out.IsOpen());
  }
  EXPECT_EQ(ReadFileBytes(recording_), std::string(282, '\x0F'));
  EXPECT_EQ(ReadFileBytes(log_), std::string(282, '\x01'));
  // Still a link: a refused export has not put a regular file in its place.
  EXPECT_TRUE(fs::is_symlink(fx_.Path("link.dat")));
  EXPECT_TRUE(fs::is_fifo(fx_.Path("fifo")));
  // v, tmlog, hard, new, missing and sub: no temporaries
  EXPECT_EQ(FilesIn(fx_.Path("data")), 6);

  ExportFile out;
  const std::optional<ExportError> e = out.Create(fx_.Path("link.dat"), protected_);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->MessageText(),
            "Permission denied (" + fx_.Path("link.dat") + " is the telemetry file " + recording_ +
                "; an export never writes over a telemetry file); Error number 70");
}

// Create() accepts the target while it is an ordinary file, then the name is turned into a link to
// the recording. Commit() has to check again, because the answer from Create() no longer holds.
TEST_F(ExportTargetTest, TargetThatBecomesTheRecordingWhileWritingIsNotReplaced) {
  const std::string target = fx_.Path("out.txt");
  WriteFileBytes(target, "earlier");
  ExportFile out;
  ASSERT_FALSE(out.Create(target, protected_));
  out.Append("export");
  // The old file has to go first, since create_symlink() fails on a name that exists.
  fs::remove(target);
  fs::create_symlink(recording_, target);
  const std::optional<ExportError> e = out.Commit();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->number, kErrorPermissionDenied);
  EXPECT_EQ(ReadFileBytes(recording_), std::string(282, '\x0F'));
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_EQ(FilesIn(fx_.Base()), 3);  // EGSE_info, data, out.txt
}

}  // namespace
}  // namespace taviron
