// Archiving while collecting from a log that `taviron-sim live` writes, as
// the workstation does during real time: a session polls the log and
// tells the live archiver of each change.  On PostgreSQL the server is
// stopped in the middle and started again on the same socket and data;
// collection never stops, archiving pauses, says so and catches up.  The
// archive ends equal to a fresh `taviron-cli archive add` of the finished
// log, and another process sees the recording grow meanwhile.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/archive/archive_facts.h"
#include "core/archive/archive_listener.h"
#include "core/archive/live_archiver.h"
#include "support/archive_fixture.h"

extern char** environ;

namespace taviron {
namespace {

using namespace testing_archive;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kPacket = 282;

// A program run as a child, killed (by its id) if it is still running at
// destruction.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool Started() const { return pid_ > 0; }
  // Whether it has ended (its exit code in `code`, -1 when it died).
  bool Ended(int& code) {
    if (pid_ <= 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }

 private:
  pid_t pid_ = -1;
};

// What a command prints, and its exit code.
struct Ran {
  int code = -1;
  std::string out;
};
Ran RunCommand(const std::string& command) {
  Ran r;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) r.out.append(buffer, n);
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// The sizes of the recordings another process lists (taviron-cli, as a
// second workstation's Campaign window reads the archive).
std::vector<std::int64_t> ListedSizes(const std::string& url) {
  const Ran r =
      RunCommand(std::string(TAVIRON_CLI_PATH) + " archive list --json --db " + Quoted(url));
  EXPECT_EQ(r.code, 0) << r.out;
  std::vector<std::int64_t> sizes;
  const std::regex size("\"size_bytes\": *([0-9]+)");
  for (auto m = std::sregex_iterator(r.out.begin(), r.out.end(), size); m != std::sregex_iterator();
       ++m) {
    sizes.push_back(std::stoll((*m)[1].str()));
  }
  return sizes;
}

// Where two long texts part: the first line that differs, and its number
// (gtest's diff of whole tables would be too long to read, and to make).
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream x(a);
  std::istringstream y(b);
  std::string p;
  std::string q;
  for (int line = 1;; ++line) {
    const bool more = static_cast<bool>(std::getline(x, p));
    const bool moreOther = static_cast<bool>(std::getline(y, q));
    if (!more && !moreOther) return "the same";
    if (!more || !moreOther || p != q) {
      return "line " + std::to_string(line) + ":\n  live:  " + (more ? p : "(ended)") +
             "\n  fresh: " + (moreOther ? q : "(ended)");
    }
  }
}

class LiveCollectionTest : public ArchiveTest {
 protected:
  // Collects until `done` says so or `seconds` have passed, polling as the
  // workstation's real-time timer does; whether `done` said so.
  bool CollectUntil(const std::function<bool()>& done, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
      session_->Poll();
      if (done()) return true;
      if (Clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
  }
  std::int64_t Collected() const { return session_->Counts().LanderPacketCount; }

  // The session collecting from `log` and, as the workstation's setting
  // "Archive while collecting" does, the archiver it tells of its changes.
  void StartCollecting(const std::string& log, const std::string& url) {
    SessionConfiguration c = Request(log, FileFormat::CSS).configuration;
    c.RealTimeLogPath = log;
    session_.emplace(c);
    session_->SetByteReverse(true);  // taviron-sim live writes low byte first
    session_->Subscribe([this, url](const ChangeRecord& change) {
      if (!archiver_ && session_->RealTimeOn()) {
        archiver_ = std::make_unique<LiveArchiver>(url, DbWaitPolicy{}, 0.25);
        archiver_->OnChange(ChangeKind::RealTimeStarted, LiveSourceOf(*session_));
      } else if (archiver_) {
        archiver_->OnChange(change, *session_);
      }
    });
    const LoadOutcome started = session_->StartRealTime();
    ASSERT_FALSE(started.Failed()) << started.Message();
    ASSERT_TRUE(archiver_);
  }

  // The archive the live session made against a fresh add of the finished
  // log by taviron-cli: every table, the content index, the counts.
  void ExpectEqualToAFreshAdd(const std::string& url, const std::string& log) {
    const std::string fresh = "sqlite:" + Path("fresh.sqlite");
    const Ran added = RunCommand(
        std::string(TAVIRON_CLI_PATH) + " archive add --quiet --format CSS --db " + Quoted(fresh) +
        " --base-dir " + Quoted(std::string(TAVIRON_SOURCE_DIR) + "/sample") + " " + Quoted(log));
    ASSERT_EQ(added.code, 0) << added.out;
    CampaignArchive::OpenResult live = CampaignArchive::Open(url, DbOpenMode::Read);
    ASSERT_TRUE(live.archive) << live.error->message;
    CampaignArchive::OpenResult other = CampaignArchive::Open(fresh, DbOpenMode::Read);
    ASSERT_TRUE(other.archive) << other.error->message;
    const auto liveList = live.archive->List();
    const auto otherList = other.archive->List();
    ASSERT_EQ(liveList.recordings.size(), 1u) << "one recording, grown with the log";
    ASSERT_EQ(otherList.recordings.size(), 1u);
    EXPECT_EQ(liveList.recordings[0].counts, otherList.recordings[0].counts);
    EXPECT_FALSE(liveList.recordings[0].startTime.empty());
    const std::string liveRows = Everything(*live.archive);
    EXPECT_TRUE(liveRows == Everything(*other.archive))
        << FirstDifference(liveRows, Everything(*other.archive));
    const std::string liveIndex = Stored(*live.archive);
    EXPECT_TRUE(liveIndex == Stored(*other.archive))
        << FirstDifference(liveIndex, Stored(*other.archive));
  }

  // The archiver ends (its last batch) before the session it follows.
  std::optional<Session> session_;
  std::unique_ptr<LiveArchiver> archiver_;
};

TEST_P(LiveCollectionTest, ArchivingASimulatedLiveSessionEndsEqualToAFreshAddOfItsLog) {
  // PostgreSQL: a server that only this test uses, stopped in the middle
  // (the shared ones serve other tests meanwhile).
  std::optional<RestartablePgServer> server;
  std::optional<PgDatabase> database;
  std::string url = Url();
  if (Postgres()) {
    server.emplace();
    ASSERT_TRUE(server->Server().Available()) << server->Server().missing;
    database.emplace(server->Server());
    ASSERT_TRUE(database->Error().empty()) << database->Error();
    url = database->Url();
  }
  const std::string log = Path("tmlog.dat");
  // PostgreSQL: the server stopped about a second in, for about 3 s, and
  // seconds more of the session once it is back; SQLite: 3 s without a
  // fault.
  const double seconds = Postgres() ? 8 : 3;
  // Collection is switched on first (the log made empty), then the lander
  // sends.
  StartCollecting(log, url);
  ASSERT_TRUE(archiver_);
  Child sim({TAVIRON_SIM_PATH, "live", "--log", log, "--rate", "150", "--seconds",
             std::to_string(seconds)});
  ASSERT_TRUE(sim.Started());

  // Archived as it grows, batch by batch, and seen growing by another
  // process.
  ASSERT_TRUE(CollectUntil([&] { return archiver_->Status().appends >= 2; }, 10))
      << archiver_->Status().message;
  EXPECT_EQ(archiver_->Status().wholeLogAdds, 1);
  const std::vector<std::int64_t> seenBefore = ListedSizes(url);
  ASSERT_EQ(seenBefore.size(), 1u);
  EXPECT_GT(seenBefore[0], 0);

  if (Postgres()) {
    // A window listening to the archive (the Campaign window).
    ArchiveListener listener(url);
    ASSERT_GE(listener.Socket(), 0) << listener.Error();
    ASSERT_TRUE(server->Halt());
    const std::int64_t atStop = Collected();
    // Collection goes on; archiving pauses and says so.
    EXPECT_TRUE(
        CollectUntil([&] { return archiver_->Status().state == LiveArchiveState::Paused; }, 10))
        << archiver_->Status().message;
    CollectUntil([] { return false; }, 2.5);
    const LiveArchiveStatus paused = archiver_->Status();
    EXPECT_EQ(paused.state, LiveArchiveState::Paused) << paused.message;
    EXPECT_NE(paused.message.find("Archiving paused"), std::string::npos) << paused.message;
    EXPECT_GE(paused.failures, 2) << "tried again while the server is down";
    EXPECT_GT(Collected(), atStop + 100) << "collection went on";
    const std::int64_t appendsBefore = paused.appends;
    // The listener learns that its connection was cut, as a window does,
    // when its socket says so (after any changes told before the stop).
    for (int i = 0; i < 20 && listener.Socket() >= 0; ++i) {
      pollfd fd{listener.Socket(), POLLIN, 0};
      if (::poll(&fd, 1, 100) == 1) listener.TakeChanges();
    }
    EXPECT_EQ(listener.Socket(), -1);
    EXPECT_TRUE(listener.Lost());

    ASSERT_TRUE(server->Resume());
    // Once the server is back a new listener is told of the appends.
    ArchiveListener again(url);
    ASSERT_GE(again.Socket(), 0) << again.Error();
    EXPECT_FALSE(again.Lost());
    // It catches up with everything the log gained, and appends again.
    EXPECT_TRUE(CollectUntil(
        [&] {
          const LiveArchiveStatus s = archiver_->Status();
          return s.failures == 0 && s.appends > appendsBefore &&
                 s.bytes >= atStop * kPacket + 100 * kPacket;
        },
        10))
        << archiver_->Status().message;
    EXPECT_EQ(archiver_->Status().recording, 1) << "the same recording goes on";
    EXPECT_EQ(archiver_->Status().wholeLogAdds, 1) << "appended after the outage, not added again";
    EXPECT_TRUE(again.TakeChanges()) << "the catching up was told";
    const std::vector<std::int64_t> seenAfter = ListedSizes(url);
    ASSERT_EQ(seenAfter.size(), 1u);
    EXPECT_GT(seenAfter[0], seenBefore[0]);
  }

  // The session ends: the last packets are collected and archived.
  int code = -1;
  ASSERT_TRUE(CollectUntil([&] { return sim.Ended(code); }, 20));
  EXPECT_EQ(code, 0);
  session_->Poll();
  session_->StopRealTime();
  ASSERT_TRUE(archiver_->WaitUpToDate(20)) << archiver_->Status().message;
  const LiveArchiveStatus last = archiver_->Status();
  EXPECT_EQ(last.state, LiveArchiveState::UpToDate) << last.message;
  EXPECT_EQ(last.bytes, Collected() * kPacket);
  EXPECT_EQ(Collected(), static_cast<std::int64_t>(seconds * 150 + 0.5));
  archiver_.reset();
  ExpectEqualToAFreshAdd(url, log);
}

INSTANTIATE_TEST_SUITE_P(Engines, LiveCollectionTest,
                         ::testing::Values(ArchiveEngineKind::SQLite,
                                           ArchiveEngineKind::PostgreSQL),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
}  // namespace taviron
