// taviron-cli on hostile inputs: a directory, a FIFO or /dev/zero in place
// of any file it reads, numbers that fit no field, endless tokens.  Each run
// is a child process with a deadline, so a read that blocks fails the test
// instead of hanging the suite; each must end within a second of processor
// time with exit 2 and one short message naming the file and the cause.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/hostile_inputs.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using hostile::ChildResult;
using hostile::NotAFile;

#if defined(__SANITIZE_ADDRESS__)
constexpr double kWithin = 3.0;  // the sanitizers slow start-up down
#else
constexpr double kWithin = 1.0;
#endif

// A working directory holding a copy of the sample folder: the file list,
// the configuration and a recording in each format.
class CliHostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy(fs::path(TAVIRON_SOURCE_DIR) / "sample", dir_, fs::copy_options::recursive);
  }

  std::string Path(const std::string& rel) const { return (dir_ / rel).string(); }
  // Puts an input of the kind at `rel`.
  std::string Make(const std::string& rel, const NotAFile& kind) const {
    const std::string p = Path(rel);
    fs::remove_all(p);
    fs::rename(folder_.Make("input", kind), p);
    return p;
  }
  void Write(const std::string& rel, const std::string& bytes) const {
    std::ofstream(Path(rel), std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  ChildResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), TAVIRON_CLI_PATH);
    return hostile::RunChild(args, 10, dir_.string());
  }
  // Exit 2, in time, one line on stderr that contains every text of `says`.
  static void ExpectRefused(const ChildResult& r, const std::vector<std::string>& says,
                            const std::string& what) {
    EXPECT_FALSE(r.timedOut) << what << ": still running after 10 s";
    EXPECT_EQ(r.exitCode, 2) << what << "\n" << r.err;
    // A child that waits uses no processor time: the deadline catches it.
    // One that works through endless input does: this catches it, on a
    // loaded machine too.
    EXPECT_LT(r.cpuSeconds, kWithin) << what << " (" << r.seconds << " s on the clock)";
    EXPECT_TRUE(r.out.empty()) << what << "\n" << r.out.substr(0, 300);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << "\n" << r.err;
    EXPECT_LT(r.err.size(), 600u) << what << ": messages quote short";
    for (const std::string& s : says) {
      EXPECT_NE(r.err.find(s), std::string::npos) << what << ": no '" << s << "' in\n" << r.err;
    }
  }

  test::TempDir tmp_{"cli_hostile"};
  std::filesystem::path dir_ = tmp_.Path();
  hostile::HostileFolder folder_;
};

const struct {
  const char* format;
  const char* file;
} kRecordings[] = {{"CSS", "css_sample.dat"},
                   {"QM", "qm_sample.dat"},
                   {"GRM", "grm_sample.dat"},
                   {"FM", "fm_sample.dat"},
                   {"OSK", "osk_sample.txt"}};

std::vector<std::vector<std::string>> Commands(const std::string& format, const std::string& file) {
  return {{"summary", "--format", format, file},
          {"info", "--format", format, file, "1"},
          {"shorttest", "--format", format, "--mode", "EAFT", file},
          {"shorttest", "--format", format, "--mode", "EAFT", "--test", "1", file},
          {"export", "hk", "--format", format, file, "out.txt"},
          {"archive", "add", "--db", "sqlite:campaign.sqlite", "--format", format, file}};
}

TEST_F(CliHostileTest, ATelemetryFileThatIsNoFileIsRefusedByEveryCommandInEveryFormat) {
  for (const auto& rec : kRecordings) {
    for (const NotAFile& kind : hostile::kNotAFile) {
      Make(rec.file, kind);
      for (const auto& command : Commands(rec.format, rec.file)) {
        ExpectRefused(Run(command), {std::string(rec.file) + " " + kind.cause},
                      command[0] + " " + rec.format + " " + kind.name);
      }
    }
  }
  EXPECT_FALSE(fs::exists(Path("out.txt")));
}

TEST_F(CliHostileTest, ConfigurationFilesAndTheFileListThatAreNoFilesAreNamed) {
  const std::string names[] = {"EGSE_info/N-Type.txt", "EGSE_info/Sensors.txt",
                               "EGSE_info/Pressure Sensors.txt", "Taviron_Files.txt"};
  for (const std::string& name : names) {
    const std::string saved = Path(name + ".saved");
    fs::rename(Path(name), saved);
    for (const NotAFile& kind : hostile::kNotAFile) {
      Make(name, kind);
      ExpectRefused(Run({"convert", "1", "0.5"}), {"./" + name + ": it " + kind.cause},
                    name + " " + kind.name);
      ExpectRefused(Run({"summary", "--format", "CSS", "css_sample.dat"}),
                    {"./" + name + ": it " + kind.cause}, name + " " + kind.name);
    }
    fs::remove_all(Path(name));
    fs::rename(saved, Path(name));
  }
  // The range file is read when a test is judged.
  const std::string range = "EGSE_info/Test Ranges/CSS EAFT Mode.txt";
  for (const NotAFile& kind : hostile::kNotAFile) {
    Make(range, kind);
    ExpectRefused(
        Run({"shorttest", "--format", "CSS", "--mode", "EAFT", "--test", "1", "css_sample.dat"}),
        {"./" + range + " cannot be opened (it " + kind.cause},
        std::string("range file ") + kind.name);
  }
}

TEST_F(CliHostileTest, OskNumbersThatFitNoFieldAreFaults) {
  std::string sample;
  {
    std::ifstream in(Path("osk_sample.txt"), std::ios::binary);
    sample.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Where each value starts, up to the first housekeeping record (value 5
  // 1844): its fields are those the rules check.
  std::vector<size_t> starts;
  size_t i = 0;
  size_t record = 0;
  while (i < sample.size() && (record == 0 || starts.size() < (record + 1) * 136)) {
    while (i < sample.size() && (sample[i] == ',' || sample[i] == '\r' || sample[i] == '\n')) ++i;
    starts.push_back(i);
    while (i < sample.size() && sample[i] != ',' && sample[i] != '\r' && sample[i] != '\n') ++i;
    if (record == 0 && starts.size() % 136 == 5 && starts.size() > 136 &&
        sample.compare(starts.back(), i - starts.back(), "1844") == 0) {
      record = starts.size() / 136;
    }
  }
  ASSERT_GT(record, 0u);
  const std::string landerPacket = "(lander packet " + std::to_string(record);
  const auto withValue = [&](int k, const std::string& token) {
    const size_t at = starts[record * 136 + static_cast<size_t>(k) - 1];
    const size_t end = sample.find_first_of(",\r\n", at);
    return sample.substr(0, at) + token + sample.substr(end);
  };
  const struct {
    int value;
    std::string token;
    std::string says;
  } cases[] = {
      {20, "nan", landerPacket + ", value 20; byte"},
      {20, "70000", landerPacket + ", value 20), the packet word: '70000' does not fit"},
      {20, "nan", "is not a finite number: 'nan'"},
      {9, "inf", "is not a finite number: 'inf'"},
      {9, "1e308", "the lander time: '1e308' does not fit the field"},
      {9, "1e999", "'1e999'"},
      {7, "20000", "the sequence count: '20000' does not fit the field (whole numbers 0..16383)"},
      {7, "40000", "the sequence count: '40000'"},
      {7, "1e23", "the sequence count: '1e23'"},
      {7, "inf", "is not a finite number: 'inf'"},
      {20, std::string(20'000'000, '1'), "is longer than 64 characters"},
      {20, std::string("1\0\0", 3), "is not a number: '1\\x00\\x00'"},
  };
  for (const auto& c : cases) {
    Write("hostile.txt", withValue(c.value, c.token));
    for (const auto& command : Commands("OSK", "hostile.txt")) {
      ExpectRefused(Run(command), {"hostile.txt: value", c.says},
                    command[0] + " value " + std::to_string(c.value) + " " + c.token.substr(0, 10));
    }
  }
  // A byte-order mark before the first value is skipped.
  Write("bom.txt", "\xEF\xBB\xBF" + sample);
  const ChildResult r = Run({"summary", "--counts", "--format", "OSK", "bom.txt"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("LanderPacketCount="), std::string::npos);
}

TEST_F(CliHostileTest, ConfigurationThatMisleadsGetsAClearMessage) {
  // A thermocouple table whose slopes overflow once converted "NaN oC".
  Write("EGSE_info/N-Type.txt", "-1e308,-1e308\r\n0,0\r\n1e308,1e308\r\n");
  ExpectRefused(Run({"convert", "1", "0.5"}),
                {"N-Type.txt: record 2: the interpolation of the table is not a finite number"},
                "thermocouple of 1e308");
  fs::copy_file(fs::path(TAVIRON_SOURCE_DIR) / "sample/EGSE_info/N-Type.txt",
                Path("EGSE_info/N-Type.txt"), fs::copy_options::overwrite_existing);
  // Line ends of CR alone, and a huge second line.
  Write("Taviron_Files.txt", "list\r.\r");
  EXPECT_EQ(Run({"convert", "1", "0.5"}).exitCode, 0);
  Write("Taviron_Files.txt", "list\n" + std::string(1 << 20, 'd') + "\n");
  ExpectRefused(Run({"convert", "1", "0.5"}), {"Taviron_Files.txt: line 2 is longer than 4096"},
                "a 1 MiB base directory");
  Write("Taviron_Files.txt", "list\n.\n");
  // A long path and a long number are quoted short.
  ExpectRefused(Run({"summary", "--format", "CSS", std::string(100'000, 'p')}),
                {"(a path of 100000 bytes) cannot be opened (File name too long)"},
                "a 100 kB path");
  ExpectRefused(Run({"convert", "1", std::string(100'000, '5') + "x"}), {"VOLTAGE '5555"},
                "a 100 kB voltage");
}

}  // namespace
}  // namespace taviron
