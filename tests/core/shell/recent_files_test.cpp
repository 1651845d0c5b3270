// The recent-files list and the format a dropped file suggests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/shell/recent_files.h"
#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

// Checks the recent-files list, from adding and finding entries to its saved lines, and the format
// guessed from a file's content. The list keeps one entry per path, newest first, up to the cap
// given at construction.
TEST(RecentFilesTest, NewestFirstWithoutDuplicatesAndCapped) {
  RecentFiles r(3);
  r.Add("/a", FileFormat::CSS);
  r.Add("/b", FileFormat::GRM);
  r.Add("/a", FileFormat::QM, false);  // moves up with its new format and byte order
  r.Add("/c", FileFormat::OSK);
  // The list goes a; b a; a b; c a b; and now d c a, with /b pushed out by the cap of 3.
  r.Add("/d", FileFormat::FM);
  ASSERT_EQ(r.Items().size(), 3u);
  EXPECT_EQ(r.Items()[0], (RecentFile{"/d", FileFormat::FM, true}));
  EXPECT_EQ(r.Items()[1], (RecentFile{"/c", FileFormat::OSK, true}));
  EXPECT_EQ(r.Items()[2], (RecentFile{"/a", FileFormat::QM, false}));
  ASSERT_NE(r.Find("/a"), nullptr);
  EXPECT_FALSE(r.Find("/a")->byteReverse);
  EXPECT_EQ(r.Find("/b"), nullptr);
  const RecentFiles back = RecentFiles::Deserialize(r.Serialize(), 3);
  EXPECT_EQ(back.Items(), r.Items());
  // Unusable lines are skipped without an error: an unknown format, no separator, and two with an
  // empty path.
  EXPECT_TRUE(RecentFiles::Deserialize({"XYZ|/x", "no bar", "CSS|", "CSS|high|"}).Items().empty());
  // The older lines without a byte order read with Byte Reverse on.
  const RecentFiles old = RecentFiles::Deserialize({"GRM|/old path|x", "QM|high|/q"});
  // In the first line the part after the format is no byte order, so the rest is the path, bar
  // included; "high" in the second means Byte Reverse off.
  ASSERT_EQ(old.Items().size(), 2u);
  EXPECT_EQ(old.Items()[0], (RecentFile{"/old path|x", FileFormat::GRM, true}));
  EXPECT_EQ(old.Items()[1], (RecentFile{"/q", FileFormat::QM, false}));
}

TEST(RecentFilesTest, SuggestsTheFormatFromContent) {
  const test::TempDir tmp("suggest");
  const fs::path& dir = tmp.Path();
  for (int R : {282, 280}) {
    for (bool reverse : {false, true}) {
      sim::LanderFile f(R);
      for (int n = 0; n < 4; ++n) {
        f.NewRecord();
        f.Add(sim::PacketBuilder(sim::kHousekeepingId, 64).Word(16, 2));
      }
      // The same name serves both record lengths and both byte orders, so only the content can
      // tell CSS (282) from GRM (280).
      const std::string p = (dir / "f.dat").string();
      ASSERT_TRUE(f.Write(p, reverse));
      EXPECT_EQ(SuggestFormat(p), R == 282 ? FileFormat::CSS : FileFormat::GRM) << R << reverse;
    }
  }
  std::ofstream(dir / "o.txt") << "1,2,3\n-4,5.5,6\n";
  EXPECT_EQ(SuggestFormat((dir / "o.txt").string()), FileFormat::OSK);
}

}  // namespace
}  // namespace taviron
