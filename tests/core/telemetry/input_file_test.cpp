// Opening inputs: only regular files, never a wait; limits; the printable
// form of what messages quote.
#include "core/telemetry/input_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "support/hostile_inputs.h"

namespace taviron {
namespace {

using hostile::HostileFolder;

// Runs each opening function against each kind of path that is no regular file. Opening some such
// paths can block, so the time is checked as well as the fault.
TEST(InputFileTest, OnlyRegularFilesOpenAndTheOthersAreNamedAtOnce) {
  hostile::Watchdog watchdog;
  HostileFolder folder;
  const std::string file = folder.Write("data.dat", "abc");
  const int fd = OpenInputDescriptor(file);
  ASSERT_GE(fd, 0);
  char buf[4] = {};
  // The buffer has room for four bytes, so a result of 3 also shows that the read ended at the end
  // of the file.
  EXPECT_EQ(::read(fd, buf, sizeof buf), 3) << "the descriptor reads (it is not left non-blocking)";
  ::close(fd);
  // A link to a regular file is followed.
  std::filesystem::create_symlink(file, folder.Path("link.dat"));
  // The check returns the fault, so an empty result means the input is fine.
  EXPECT_FALSE(CheckInputFile(folder.Path("link.dat")));

  for (const hostile::NotAFile& kind : hostile::kNotAFile) {
    const std::string p = folder.Make("input", kind);
    // One clock covers the three opening functions together; they share the limit of one second
    // for each kind.
    const auto start = std::chrono::steady_clock::now();
    InputFault fault;
    EXPECT_EQ(OpenInputDescriptor(p, &fault), -1) << kind.name;
    EXPECT_EQ(fault.kind, InputFaultKind::NotRegular) << kind.name;
    // The message puts the path directly before the cause, so the reader learns which input was
    // refused.
    EXPECT_NE(fault.Text(p).find(p + " " + kind.cause), std::string::npos) << fault.Text(p);
    EXPECT_EQ(OpenInputStream(p), nullptr) << kind.name;
    std::string text;
    EXPECT_TRUE(ReadInputText(p, 1024, text)) << kind.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << kind.name;
  }
  const auto missing = CheckInputFile(folder.Path("missing.dat"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->kind, InputFaultKind::Missing);
  EXPECT_EQ(missing->what, "does not exist");
}

// The reads return a fault or nothing, so EXPECT_FALSE stands for success here.
TEST(InputFileTest, TextReadsStopAtTheLimitAndDropAByteOrderMark) {
  HostileFolder folder;
  std::string text;
  EXPECT_FALSE(ReadInputText(folder.Write("bom.txt",
                                          "\xEF\xBB\xBF"
                                          "1,2\n"),
                             64, text));
  EXPECT_EQ(text, "1,2\n");
  // The limit is inclusive: 64 bytes pass and 65 are refused.
  EXPECT_FALSE(ReadInputText(folder.Write("exact.txt", std::string(64, 'x')), 64, text));
  EXPECT_EQ(text.size(), 64u);
  const auto tooLarge = ReadInputText(folder.Write("big.txt", std::string(65, 'x')), 64, text);
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(tooLarge->kind, InputFaultKind::TooLarge);
  EXPECT_EQ(tooLarge->what, "is larger than 64 bytes");
  // text still held 64 characters from the read before. A refused file must clear it, so a caller
  // can't mistake old or partial content for the file's.
  EXPECT_EQ(text, "");

  // Starts as true, so the false expected below has to come from the call.
  bool complete = true;
  // A prefix read treats a longer file as normal: it returns the first 10 bytes and reports the
  // rest through complete instead of a fault.
  EXPECT_FALSE(ReadInputPrefix(folder.Path("big.txt"), 10, text, complete));
  EXPECT_EQ(text, std::string(10, 'x'));
  EXPECT_FALSE(complete);
  EXPECT_EQ(LimitText(std::int64_t{1} << 20), "1 MiB");
  EXPECT_EQ(LimitText(4096), "4 KiB");
}

// Control characters and bytes that form no valid UTF-8 become \x escapes, and a long text is cut
// to 32 characters with its full size added.
TEST(InputFileTest, QuotedTextsArePrintableAndShort) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"1844", "1844"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},    // UTF-8 stays
      {"bad\xFF\xC3", "bad\\xFF\\xC3"},  // stray bytes do not
      {std::string(20'000'000, '7'), std::string(32, '7') + "... (20000000 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(Printable(c.in), c.out);

  // 6 bytes of "/data/", 1048576 of the folder name and 10 of "/tmlog.dat" make the 1048592 quoted
  // below. Both ends of the path are kept, so the file name remains readable.
  const std::string longPath = "/data/" + std::string(1 << 20, 'd') + "/tmlog.dat";
  const std::string shown = PrintablePath(longPath);
  EXPECT_LT(shown.size(), 300u);
  EXPECT_EQ(shown.rfind("/data/ddd", 0), 0u) << shown;
  EXPECT_NE(shown.find("dd/tmlog.dat (a path of 1048592 bytes)"), std::string::npos) << shown;
  EXPECT_EQ(PrintablePath("/short/path.dat"), "/short/path.dat");
}

}  // namespace
}  // namespace taviron
