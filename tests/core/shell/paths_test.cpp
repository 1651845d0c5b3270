// Windows-style configuration paths on this platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/shell/paths.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

// Checks two conversions of configured Windows paths: ToPlatformPath works on the text alone,
// turning backslashes round and dropping a drive letter, while JoinConfigPath places a path under
// a base folder and fits its components to the names found on disk.
TEST(PathsTest, BackslashesAndDriveLetters) {
  EXPECT_EQ(ToPlatformPath("C:\\Egse\\EGSE_info\\Sensors.txt"), "/Egse/EGSE_info/Sensors.txt");
  EXPECT_EQ(ToPlatformPath(".\\EGSE_info"), "./EGSE_info");
  EXPECT_EQ(ToPlatformPath("/home/egse"), "/home/egse");
  EXPECT_EQ(ToPlatformPath("c:\\windows\\desktop\\OSK - RIVU\\tmlog.dat"),
            "/windows/desktop/OSK - RIVU/tmlog.dat");
}

TEST(PathsTest, ComponentsMatchCaseInsensitivelyWhenMissing) {
  const test::TempDir tmp("paths");
  const fs::path& base = tmp.Path();
  // The spelling made here is the one expected back, whatever case the configured path uses.
  fs::create_directories(base / "EGSE_info" / "Test Ranges");
  std::ofstream(base / "EGSE_info" / "Test Ranges" / "CSS EAFT Mode.txt") << "x";
  const std::string b = base.string();
  EXPECT_EQ(JoinConfigPath(b, "\\EGSE_Info\\Test Ranges\\CSS EAFT Mode.txt"),
            b + "/EGSE_info/Test Ranges/CSS EAFT Mode.txt");
  // Every component differs in case here, so folders and file name each have to be matched, not
  // just the first.
  EXPECT_EQ(JoinConfigPath(b, "\\egse_INFO\\test ranges\\css eaft mode.txt"),
            b + "/EGSE_info/Test Ranges/CSS EAFT Mode.txt");
  // A name that matches nothing is kept as written.
  EXPECT_EQ(JoinConfigPath(b, "\\EGSE_Info\\Nothing.txt"), b + "/EGSE_info/Nothing.txt");
}

}  // namespace
}  // namespace taviron
