// Start-up from the file list and the configuration folder; loads that
// fail leave the previous file in place.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/shell/session.h"
#include "simulator/telemetry_builder.h"
#include "support/hostile_inputs.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "cfg" / "EGSE_info");
    Write("cfg/EGSE_info/N-Type.txt", "-1000,-40\n0,0\n1000,40\n2000,80\n3000,120\n");
    // The first line gives the number of rows. The last field becomes the sensor's Label, and a
    // quoted field may hold a comma, as "AD590, sensor" does.
    Write("cfg/EGSE_info/Sensors.txt",
          "2\n\"TC one\", 22, 5, 8, \"Reactor 1\"\n\"AD590\", 23, 6, 8, \"AD590, sensor\"\n");
    Write("cfg/EGSE_info/Pressure Sensors.txt", "1\n22, 50, 2\n");
    Write("Taviron_Files.txt", "Taviron file list\ncfg\n");
  }
  // Binary mode keeps the CR, CRLF and NUL bytes of the tests as written. The temporary stream
  // closes at the end of the statement, so the text is on disk before StartUp reads it.
  void Write(const std::string& rel, const std::string& text) {
    std::ofstream(dir_ / rel, std::ios::binary) << text;
  }
  test::TempDir tmp_{"startup"};
  // Must stay declared after tmp_, because members are initialised in order of declaration.
  std::filesystem::path dir_ = tmp_.Path();
};

TEST_F(StartupTest, ReadsTheBaseDirectoryAndTheThreeTables) {
  StartupResult r = StartUp(dir_.string());
  ASSERT_TRUE(r.session) << (r.error ? r.error->message : "");
  EXPECT_EQ(r.session->Thermocouple().RowCount, 5);
  EXPECT_EQ(r.session->Sensors().Count(), 2);
  EXPECT_EQ(r.session->Sensors()[2].Label, "AD590, sensor");
  EXPECT_EQ(r.session->Pressure().Count(), 1);
  EXPECT_TRUE(r.session->ByteReverse());
  EXPECT_EQ(r.session->DataFileName(), "");
  EXPECT_EQ(r.session->Counts(), PacketCounts{});
  // The file list of SetUp has no third line, so this is the default path.
  EXPECT_EQ(r.session->RealTimeLogPath(), "/windows/desktop/OSK - RIVU/tmlog.dat");
}

TEST_F(StartupTest, TheLimitsFileIsOptionalAndAFaultStopsTheStart) {
  ASSERT_TRUE(StartUp(dir_.string()).session);  // no Limits.txt: no limits
  EXPECT_TRUE(StartUp(dir_.string()).session->Limits().Empty());
  // Folder names match regardless of case.
  Write("cfg/EGSE_info/limits.TXT", "' limits\n1, , 300, , 400, 2\n");
  StartupResult r = StartUp(dir_.string());
  ASSERT_TRUE(r.session) << (r.error ? r.error->message : "");
  ASSERT_NE(r.session->Limits().Find(1), nullptr);
  // In the row "1, , 300, , 400, 2" the last field is the persistence; blank fields are accepted,
  // and the line starting with an apostrophe is skipped as a comment.
  EXPECT_EQ(r.session->Limits().Find(1)->persistence, 2);
  EXPECT_EQ(r.session->Monitor().Sensors().size(), 1u);
  EXPECT_EQ(r.session->Monitor().Sensors()[0].label, "Reactor 1");

  Write("cfg/EGSE_info/limits.TXT", "3, , 300, , 400\n");  // sensor 3 is not in the table
  r = StartUp(dir_.string());
  ASSERT_FALSE(r.session);
  ASSERT_TRUE(r.error);
  // The message uses the name as found on disk, limits.TXT, and counts lines from 1.
  EXPECT_EQ(r.error->message,
            "limits.TXT: line 1, field sensor number: sensor 3 is not in the sensor table");
}

TEST_F(StartupTest, ThirdLineNamesTheRealTimeLog) {
  // The backslash in the path is turned into a forward slash.
  Write("Taviron_Files.txt", "list\ncfg\n/tmp/egse\\tmlog.dat\n");
  StartupResult r = StartUp(dir_.string());
  ASSERT_TRUE(r.session);
  EXPECT_EQ(r.session->RealTimeLogPath(), "/tmp/egse/tmlog.dat");
}

TEST_F(StartupTest, FaultsNameTheFile) {
  {
    fs::remove(dir_ / "Taviron_Files.txt");
    StartupResult r = StartUp(dir_.string());
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->message.find("Taviron_Files.txt"), std::string::npos);
  }
  // Puts the list back, so that the missing sensor table is the only fault left.
  Write("Taviron_Files.txt", "list\ncfg\n");
  fs::remove(dir_ / "cfg/EGSE_info/Sensors.txt");
  StartupResult r = StartUp(dir_.string());
  ASSERT_TRUE(r.error);
  EXPECT_NE(r.error->message.find("Sensors.txt"), std::string::npos) << r.error->message;
}

TEST_F(StartupTest, FileListLineEndsAndByteOrderMark) {
  // In turn: CR alone, CRLF without a final line end, a UTF-8 byte order mark, and blanks around
  // the directory name.
  for (const char* text :
       {"list\rcfg\r", "list\r\ncfg", "\xEF\xBB\xBFlist\ncfg\n", "list\n\tcfg \r"}) {
    Write("Taviron_Files.txt", text);
    StartupResult r = StartUp(dir_.string());
    EXPECT_TRUE(r.session) << (r.error ? r.error->message : "");
  }
  Write("Taviron_Files.txt", "list\rcfg\r/tmp/log\\tm.dat\rnot read");
  StartupResult r = StartUp(dir_.string());
  ASSERT_TRUE(r.session);
  EXPECT_EQ(r.session->RealTimeLogPath(), "/tmp/log/tm.dat");
}

TEST_F(StartupTest, FileListFaultsSayWhatIsWrong) {
  hostile::Watchdog watchdog;
  const std::string list = (dir_ / "Taviron_Files.txt").string();
  for (const hostile::NotAFile& kind : hostile::kNotAFile) {
    // remove_all also clears a directory left by the previous round, and removes a symbolic link
    // without touching its target.
    fs::remove_all(list);
    if (kind.name == hostile::kDirectory.name) fs::create_directory(list);
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero below never ends, so
    // the kind of file has to be checked before it is read.
    if (kind.name == hostile::kFifo.name) ::mkfifo(list.c_str(), 0644);
    if (kind.name == hostile::kDevZero.name) fs::create_symlink("/dev/zero", list);
    StartupResult r = StartUp(dir_.string());
    ASSERT_TRUE(r.error) << kind.name;
    EXPECT_NE(r.error->message.find("Cannot read the file list " + list + ": it " + kind.cause),
              std::string::npos)
        << r.error->message;
  }
  // Removes the last special file, so that Write creates a regular one.
  fs::remove_all(list);
  // The text is a std::string so that it can hold a NUL. The explicit length 13 carries the text
  // past the NUL up to "/etc" and leaves out the final line end.
  const struct {
    std::string text;
    std::string says;
  } cases[] = {
      {"list\n" + std::string(5000, 'c') + "\n", ": line 2 is longer than 4096 bytes"},
      {std::string(1 << 20, 'x'), ": line 1 is longer than 4096 bytes"},
      {std::string("list\ncfg\0/etc\n", 13),
       ": line 2 holds a NUL byte, which no path may hold: 'cfg\\x00/etc'"},
      {"list\n \n", ": line 2 must name the base directory"},
  };
  for (const auto& c : cases) {
    Write("Taviron_Files.txt", c.text);
    StartupResult r = StartUp(dir_.string());
    ASSERT_TRUE(r.error) << c.says;
    EXPECT_NE(r.error->message.find(list + c.says), std::string::npos) << r.error->message;
    // Even the line of 1048576 characters gives a short message, because an overlong line is not
    // quoted.
    EXPECT_LT(r.error->message.size(), 400u);
  }
}

TEST_F(StartupTest, CaseOfConfigFolderDoesNotMatter) {
  fs::rename(dir_ / "cfg" / "EGSE_info", dir_ / "cfg" / "egse_INFO");
  StartupResult r = StartUp(dir_.string());
  ASSERT_TRUE(r.session) << (r.error ? r.error->message : "");
}

TEST_F(StartupTest, FailedLoadKeepsThePreviousFile) {
  StartupResult r = StartUp(dir_.string());
  ASSERT_TRUE(r.session);
  Session& s = *r.session;
  sim::LanderFile f(282);
  f.Add(sim::PacketBuilder(sim::kHousekeepingId, 40).Word(16, 2).Byte(22, 9));
  const std::string good = (dir_ / "good.dat").string();
  ASSERT_TRUE(f.Write(good, true));
  ASSERT_FALSE(s.Load(good, FileFormat::CSS).Failed());
  EXPECT_EQ(s.Counts().CompleteCount, 1);
  EXPECT_EQ(s.Store().SensorBytes.Get(1, 1), 9);
  EXPECT_EQ(s.HousekeepingIndex(), 1);
  Write("bad.txt", "1,2,three\n");
  const LoadOutcome err = s.Load((dir_ / "bad.txt").string(), FileFormat::OSK);
  ASSERT_TRUE(err.Failed());
  EXPECT_NE(err.Message().find("bad.txt"), std::string::npos);
  EXPECT_EQ(s.DataFileName(), good);
  EXPECT_EQ(s.Format(), FileFormat::CSS);
  EXPECT_EQ(s.Counts().CompleteCount, 1);
}

}  // namespace
}  // namespace taviron
