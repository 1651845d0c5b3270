/*
 * Checks that an export replaces its target completely or not at all. Create opens a new file in
 * the target's folder, the Append and End calls fill it, and only Commit puts it in the target's
 * place. If Commit is not reached or fails, the earlier file keeps its content. Create and Commit
 * return an optional error, so an empty result means success, which is why the tests assert false
 * on them. The error carries a number and a message ending in that number.
 */
#include "core/export/export_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "support/export_fixture.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using export_test::ExportFixture;
using export_test::ReadFileBytes;
using export_test::WriteFileBytes;

// Counts the entries directly in the folder, which is how the tests notice a new file that was
// left behind.
int FilesIn(const std::string& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(ExportFileTest, LinesEndInCarriageReturnLineFeed) {
  ExportFixture fx;
  const std::string path = fx.Path("out.txt");
  ExportFile out;
  ASSERT_FALSE(out.Create(path));
  out.Append("a");
  out.Put('\t');
  out.AppendInt(-65526);
  out.EndLine();
  out.EndLine();
  ASSERT_FALSE(out.Commit());
  EXPECT_EQ(ReadFileBytes(path), "a\t-65526\r\n\r\n");
}

// Writes 300000 times 10 bytes, enough to reach the disk before Commit, and the target must still
// read "earlier" at that point.
TEST(ExportFileTest, EarlierFileIsReplacedOnlyWhenTheExportIsComplete) {
  ExportFixture fx;
  const std::string folder = fx.Path("out");
  fs::create_directories(folder);
  const std::string path = folder + "/data.txt";
  WriteFileBytes(path, "earlier");
  {
    ExportFile out;
    ASSERT_FALSE(out.Create(path));
    for (int i = 0; i < 300000; ++i) out.Append("0123456789");  // several buffers
    EXPECT_EQ(ReadFileBytes(path), "earlier");
    ASSERT_FALSE(out.Commit());
  }
  EXPECT_EQ(ReadFileBytes(path).size(), 3000000u);
  EXPECT_EQ(FilesIn(folder), 1);  // no new file left behind
}

// The new file exists beside the target as soon as Create returns, hence `before + 1`. The
// destructor must remove it, so the inner scope has to end before the last count.
TEST(ExportFileTest, AbandonedExportKeepsTheEarlierFile) {
  ExportFixture fx;
  const std::string path = fx.Path("data.txt");
  WriteFileBytes(path, "earlier");
  const int before = FilesIn(fx.Base());
  {
    ExportFile out;
    ASSERT_FALSE(out.Create(path));
    out.Append("partial");
    EXPECT_EQ(FilesIn(fx.Base()), before + 1);
  }  // destroyed without Commit
  EXPECT_EQ(ReadFileBytes(path), "earlier");
  EXPECT_EQ(FilesIn(fx.Base()), before);
}

TEST(ExportFileTest, DiskFullWhileWritingKeepsTheEarlierFileAndLeavesNoPartialFile) {
  ExportFixture fx;
  const std::string folder = fx.Path("out");
  fs::create_directories(folder);
  const std::string path = folder + "/data.txt";
  WriteFileBytes(path, "earlier");

  // A file size limit makes the system refuse the writes as a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ ends the process by default; when it is ignored, the write fails with an error
  // instead.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = saved;
  // Only the soft limit is lowered, as an ordinary process could not raise a lowered hard limit
  // again. The export would need 3000000 bytes, so it fails on the way.
  limit.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::optional<ExportError> e;
  {
    ExportFile out;
    e = out.Create(path);
    if (!e) {
      for (int i = 0; i < 300000 && !out.Failed(); ++i) out.Append("0123456789");
      e = out.Commit();
    }
  }
  // Restored before the first assertion on the result, because a failing ASSERT leaves the test at
  // once and the limit would stay on for later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  ASSERT_TRUE(e);
  EXPECT_EQ(e->number, kErrorDiskFull);
  EXPECT_EQ(e->MessageText(), "Disk full (" + path + "); Error number 61");
  EXPECT_EQ(ReadFileBytes(path), "earlier");
  EXPECT_EQ(FilesIn(folder), 1);
}

// The loss of the folder is reported by Commit, which must not create the folder again.
TEST(ExportFileTest, FolderRemovedWhileWritingIsReported) {
  ExportFixture fx;
  const std::string folder = fx.Path("gone");
  fs::create_directories(folder);
  const std::string path = folder + "/data.txt";
  ExportFile out;
  ASSERT_FALSE(out.Create(path));
  out.Append("text");
  fs::remove_all(folder);
  const std::optional<ExportError> e = out.Commit();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->number, kErrorPathNotFound);
  EXPECT_FALSE(fs::exists(folder));
}

// A refused Create leaves the object closed. The 300-character name is over the usual limit of 255
// bytes, so it counts as a bad name and not as a missing path.
TEST(ExportFileTest, FilesThatCannotBeCreatedGiveTheirErrorNumber) {
  ExportFixture fx;
  fs::create_directories(fx.Path("folder"));
  struct Case {
    std::string path;
    int number;
  };
  const Case cases[] = {
      {fx.Path("missing/data.txt"), kErrorPathNotFound},
      {fx.Path("folder"), kErrorPathFileAccess},
      {"", kErrorBadFileName},
      {fx.Path(std::string(300, 'x')), kErrorBadFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ExportFile out;
    const std::optional<ExportError> e = out.Create(c.path);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->number, c.number);
    EXPECT_EQ(e->MessageText(), e->description + "; Error number " + std::to_string(c.number));
    EXPECT_FALSE(out.IsOpen());
  }
  ExportFile out;
  const std::optional<ExportError> e = out.Create(fx.Path("missing/data.txt"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->MessageText(),
            "Path not found (" + fx.Path("missing/data.txt") + "); Error number 76");
}

// Renaming over a file needs write permission on the folder only, so Create has to look at the
// target's own permissions.
TEST(ExportFileTest, ReadOnlyFileIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
  ExportFixture fx;
  const std::string path = fx.Path("locked.txt");
  WriteFileBytes(path, "earlier");
  fs::permissions(path, fs::perms::owner_read);
  ExportFile out;
  const std::optional<ExportError> e = out.Create(path);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->number, kErrorPermissionDenied);
  EXPECT_EQ(ReadFileBytes(path), "earlier");
}

// A rename onto the link's own path would replace the link with a plain file, so the link's target
// must be the one replaced.
TEST(ExportFileTest, LinkedFileIsReplacedThroughTheLink) {
  ExportFixture fx;
  const std::string real = fx.Path("real.txt");
  const std::string link = fx.Path("link.txt");
  WriteFileBytes(real, "earlier");
  fs::create_symlink(real, link);
  ExportFile out;
  ASSERT_FALSE(out.Create(link));
  out.Append("new");
  ASSERT_FALSE(out.Commit());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), "new");
}

// Lines() counts EndLine and EndRow alike, giving 3, while DataRows() counts EndRow only.
// AppendField quotes a text that contains the delimiter.
TEST(ExportFileTest, LinesAndDataRowsAreCounted) {
  ExportFixture fx;
  ExportFile out;
  ASSERT_FALSE(out.Create(fx.Path("out.txt")));
  out.Append("title");
  out.EndLine();
  out.EndLine();
  out.AppendField("a,b", ',');
  out.EndRow();
  EXPECT_EQ(out.Lines(), 3);
  EXPECT_EQ(out.DataRows(), 1);
  ASSERT_FALSE(out.Commit());
  EXPECT_EQ(ReadFileBytes(fx.Path("out.txt")), "title\r\n\r\n\"a,b\"\r\n");
}

}  // namespace
}  // namespace taviron
