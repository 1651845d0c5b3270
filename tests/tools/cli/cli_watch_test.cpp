// taviron-cli watch on a real-time log that the test writes while the
// command follows it: growth, a red transition, an instrument event, the
// link going stale and coming back, --idle-exit and SIGINT.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_commands.h"
#include "simulator/sensor_layout.h"
#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

using std::chrono::milliseconds;

constexpr int kCurrent28V = sim::sensor::kCurrent28V;

// One lander packet: a concise housekeeping packet with the 28 V supply
// current at `milliamperes`, and the instrument events given.
sim::LanderFile Record(double milliamperes, const std::vector<sim::PacketBuilder>& events = {},
                       std::int64_t time = 40852) {
  sim::PacketBuilder hk = sim::Housekeeping(1).Time(time);
  hk.Byte(sim::SensorOffset(kCurrent28V),
          sim::HousekeepingByte(kCurrent28V, sim::VoltageForValue(kCurrent28V, milliamperes, 0)));
  sim::LanderFile file(282);
  file.NewRecord().Add(hk);
  for (const sim::PacketBuilder& e : events) file.Add(sim::PacketBuilder(e).Time(time));
  return file;
}

sim::PacketBuilder SafeLimitViolation() {
  return sim::Event(0x0200, 55007)
      .Word(18, static_cast<std::uint16_t>(sim::SensorChannel(kCurrent28V)))
      .Word(20, 0x7F00);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value of "key":"..." or "key":123 in a JSON line ("" when absent).
std::string Field(const std::string& line, const std::string& key) {
  const std::string tag = "\"" + key + "\":";
  const size_t at = line.find(tag);
  if (at == std::string::npos) return "";
  size_t begin = at + tag.size();
  if (line[begin] == '"') {
    const size_t end = line.find('"', begin + 1);
    return line.substr(begin + 1, end - begin - 1);
  }
  const size_t end = line.find_first_of(",}", begin);
  return line.substr(begin, end - begin);
}

class CliWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.CopySampleConfiguration();
    std::ofstream(tmp_.Path("EGSE_info/Limits.txt"), std::ios::binary)
        << "' sensor, yellow low, yellow high, red low, red high, persistence\r\n"
        << kCurrent28V << ",,500,,1000\r\n";
  }
  bool Append(const sim::LanderFile& file) { return file.Append(log_, true); }
  CliArgs Args(std::vector<std::string> more) const {
    CliArgs a = {"--base-dir", tmp_.Path().string(), "--log", log_};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }

  test::TempDir tmp_{"watch"};
  std::string log_ = tmp_.Path("tmlog.dat");
};

// The log grows while the command runs; every kind of line appears in its
// order, and the red excursion makes the exit code 1.
TEST_F(CliWatchTest, FollowsTheGrowingLog) {
  ASSERT_TRUE(sim::LanderFile(282).Write(log_));
  ASSERT_TRUE(Append(Record(300, {sim::Event(0x0100, 55107).Word(18, 4)})));
  std::ostringstream out, err;
  int rc = -1;
  const auto start = std::chrono::steady_clock::now();
  std::thread watch([&] {
    rc = RunWatchCommand(Args({"--json", "--stale", "0.7", "--idle-exit", "2.6"}), out, err);
  });
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(Append(Record(1700, {SafeLimitViolation()})));
  // Long enough for the link to go stale (0.7 s, seen at a poll).
  std::this_thread::sleep_for(milliseconds(2000));
  EXPECT_TRUE(Append(Record(300)));
  watch.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  EXPECT_EQ(rc, 1) << err.str();
  EXPECT_EQ(err.str(), "");
  const std::vector<std::string> lines = Lines(out.str());
  std::vector<std::string> types;
  for (const std::string& line : lines) types.push_back(Field(line, "type"));
  const std::vector<std::string> expected = {"poll",  "event",   "poll", "transition", "event",
                                             "stale", "resumed", "poll", "transition", "stale"};
  ASSERT_EQ(types, expected) << out.str();
  EXPECT_EQ(lines[0],
            R"({"type":"poll","lander_packets":1,"new_lander_packets":1,"housekeeping":1,)"
            R"("science":0,"information":2})");
  EXPECT_EQ(lines[1],
            R"({"type":"event","entry":1,"lander_time":40852,"kind":"Normal Progress Event",)"
            R"("category":"normal","text":"Mode 4 execution just completed"})");
  EXPECT_EQ(Field(lines[2], "new_lander_packets"), "1");
  // The transition has exactly its seven keys after the type.
  const std::string& red = lines[3];
  EXPECT_EQ(red.substr(0, red.find("\"value\"")),
            R"({"type":"transition","entry":2,"lander_time":40852,"sensor":35,)"
            R"("label":"28V supply current",)");
  EXPECT_GT(std::stod(Field(red, "value")), 1000);
  EXPECT_TRUE(red.ends_with(R"(,"state":"RED_HIGH","previous":"GREEN"})")) << red;
  EXPECT_EQ(Field(lines[4], "category"), "limit");
  EXPECT_TRUE(
      Field(lines[4], "text")
          .starts_with("Safe limit violation | 28V supply current reading exceeded safe limit"))
      << lines[4];
  EXPECT_GE(std::stod(Field(lines[5], "seconds")), 0.7);
  EXPECT_EQ(Field(lines[5], "since").size(), 20u) << lines[5];  // 2026-12-19T00:43:01Z
  EXPECT_GE(std::stod(Field(lines[6], "after_seconds")), 0.7);
  EXPECT_TRUE(lines[8].ends_with(R"(,"state":"GREEN","previous":"RED_HIGH"})")) << lines[8];
  // --idle-exit: it ended 2.6 s after the last growth, not much later.
  EXPECT_LT(seconds, 2.3 + 2.6 + 2.0);
}

// Another log moved over the one followed: it is read from its first
// packet, and its events and transitions are told again from there.
TEST_F(CliWatchTest, TellsARestartedLog) {
  ASSERT_TRUE(Append(Record(300, {sim::Event(0x0100, 55107).Word(18, 4)})));
  std::ostringstream out, err;
  int rc = -1;
  std::thread watch([&] { rc = RunWatchCommand(Args({"--idle-exit", "1.2"}), out, err); });
  std::this_thread::sleep_for(milliseconds(300));
  const std::string other = tmp_.Path("other.dat");
  sim::LanderFile again = Record(1700, {sim::Event(0x0200, 55003)});
  ASSERT_TRUE(again.Write(other, true));
  ASSERT_TRUE(Record(1700).Append(other, true));
  std::filesystem::rename(other, log_);
  watch.join();

  EXPECT_EQ(rc, 1) << err.str();
  EXPECT_EQ(err.str(), "");
  std::vector<std::string> lines = Lines(out.str());
  ASSERT_EQ(lines.size(), 5u) << out.str();
  // The value as the limits report writes it.
  const size_t value = lines[3].find("current\t") + 8;
  lines[3].replace(value, lines[3].find('\t', value) - value, "V");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "poll\t+1 lander packets (1 in all)\thousekeeping +1\tscience +0\t"
                       "information +2",
                       "event\t1\t40852\tNormal Progress Event\tnormal\tMode 4 execution just "
                       "completed",
                       "restarted\tthe real-time log was started again (2 lander packets)",
                       "transition\t1\t40852\t35\t28V supply current\tV\tRED_HIGH\tGREEN",
                       "event\t1\t40852\tWarning Anomalous Event\twarning\tTaviron Timeout",
                   }));
}

// --new-only: the log's content at the start is only counted; its red
// excursion and its event are not told, and do not make the exit code 1.
TEST_F(CliWatchTest, NewOnlyTellsWhatArrivesAfterTheStart) {
  ASSERT_TRUE(Append(Record(1700, {sim::Event(0x0200, 55003)})));
  std::ostringstream out, err;
  int rc = -1;
  std::thread watch([&] {
    rc = RunWatchCommand(Args({"--new-only", "--idle-exit", "1.2"}), out, err);
  });
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(Append(Record(1700, {sim::Event(0x0100, 55107).Word(18, 4)})));
  watch.join();
  EXPECT_EQ(rc, 0) << err.str();
  EXPECT_EQ(out.str(),
            "poll\t+1 lander packets (1 in all)\thousekeeping +1\tscience +0\tinformation +2\n"
            "poll\t+1 lander packets (2 in all)\thousekeeping +1\tscience +0\tinformation +2\n"
            "event\t3\t40852\tNormal Progress Event\tnormal\tMode 4 execution just completed\n");
}

TEST_F(CliWatchTest, FaultsEndWithOneLineAndExitTwo) {
  std::ofstream(tmp_.Path("bad limits.txt")) << "35,,x\n";
  struct Case {
    CliArgs args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--base-dir", tmp_.Path().string(), "--log", tmp_.Path("none/tmlog.dat")},
       "The folder of the real-time log does not exist: " + tmp_.Path("none") +
           " Real-time data collection stays off."},
      {Args({"--limits", tmp_.Path("missing.txt")}), tmp_.Path("missing.txt") + ": file not found"},
      {Args({"--stale", "0.05"}),
       "--stale: '0.05' is not a number of seconds from 0.1 to 86400 (see taviron-cli watch "
       "--help)"},
      {Args({"--idle-exit", "soon"}),
       "--idle-exit: 'soon' is not a number of seconds from 0.1 to 86400 (see taviron-cli watch "
       "--help)"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(RunWatchCommand(c.args, out, err), 2);
    EXPECT_EQ(err.str(), "taviron-cli watch: " + c.err + "\n");
    EXPECT_EQ(out.str(), "");
  }
  std::ostringstream out, err;
  EXPECT_EQ(RunWatchCommand(Args({"--limits", tmp_.Path("bad limits.txt")}), out, err), 2);
  EXPECT_TRUE(err.str().starts_with("taviron-cli watch: ")) << err.str();
  EXPECT_NE(err.str().find("bad limits.txt"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("line 1"), std::string::npos) << err.str();
}

// The built program, as a user runs it: text lines, and Ctrl+C ends it
// cleanly with exit 0.
TEST_F(CliWatchTest, InterruptEndsItCleanly) {
  ASSERT_TRUE(Append(Record(300)));
  const std::string cli = TAVIRON_CLI_PATH;
  const std::string outPath = tmp_.Path("out.txt");
  const std::string errPath = tmp_.Path("err.txt");
  const std::string base = tmp_.Path().string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    execl(cli.c_str(), cli.c_str(), "watch", "--base-dir", base.c_str(), "--log", log_.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Until the first poll is out (at most 10 s).
  for (int i = 0; i < 200 && read(outPath).empty(); ++i) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  kill(pid, SIGINT);
  int status = 0;
  for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
    std::this_thread::sleep_for(milliseconds(50));
  }
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "SIGINT did not end the watch";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << read(errPath);
  EXPECT_EQ(read(outPath),
            "poll\t+1 lander packets (1 in all)\thousekeeping +1\tscience +0\tinformation +1\n");
  EXPECT_EQ(read(errPath), "");
}

}  // namespace
}  // namespace taviron
