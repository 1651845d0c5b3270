// Archiving while collecting, over both engines: a log that grows batch by
// batch ends as one recording equal to a fresh add of the finished log,
// also when the archive cannot be reached for a while in the middle.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <poll.h>

#include "core/archive/archive_facts.h"
#include "core/archive/archive_listener.h"
#include "core/archive/archive_schema.h"
#include "core/archive/live_archiver.h"
#include "core/archive/postgres_engine.h"
#include "support/archive_fixture.h"

namespace taviron {
namespace {

using namespace testing_archive;

// Size in bytes of one packet of the sample log. Growth steps before the last one end on a
// multiple of it, so the archiver meets a log without a torn packet until the rest is written.
constexpr std::int64_t kPacket = 282;

// What a query of every table says of recording 1.
std::string Everything(CampaignArchive& archive) {
  std::string all;
  for (ArchiveTable t : {ArchiveTable::Events, ArchiveTable::Housekeeping, ArchiveTable::Tests,
                         ArchiveTable::Items, ArchiveTable::Spectra, ArchiveTable::Limits}) {
    ArchiveQuery q;
    q.table = t;
    std::ostringstream out;
    EXPECT_FALSE(archive.Query(q, out));
    all += out.str();
  }
  return all;
}

// Makes the PostgreSQL archive unreachable (no connections to its
// database) and reachable again.
class Outage {
 public:
  // With SQLite both calls do nothing; the test plays that outage with a file standing where the
  // folder should be.
  Outage(bool postgres, const std::string& database) : postgres_(postgres), database_(database) {}
  void Begin() {
    if (!postgres_) return;
    const PgServer server = TestServer();
    // Connects to the "postgres" database because a session cannot close the database it is
    // connected to, and End could not enter the closed one to open it again.
    PostgresEngine admin(PgUrl(server, "postgres", server.user));
    // New connections are barred first, then the open ones are ended. The other way round, a
    // client could reconnect between the two statements.
    admin.Execute("ALTER DATABASE " + database_ + " ALLOW_CONNECTIONS false");
    admin.Execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                  database_ + "'");
  }
  void End() {
    if (!postgres_) return;
    const PgServer server = TestServer();
    PostgresEngine admin(PgUrl(server, "postgres", server.user));
    admin.Execute("ALTER DATABASE " + database_ + " ALLOW_CONNECTIONS true");
  }

 private:
  bool postgres_;
  std::string database_;
};

TEST_P(ArchiveTest, ALiveSessionEndsEqualToAFreshAddOfTheFinishedLogThroughAnOutage) {
  const std::string sample = Sample("css_sample.dat");
  const std::string whole = [&] {
    std::ifstream in(sample, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  const std::string log = Path("tmlog.dat");
  // SQLite: the archive's folder is a file until the outage ends.
  if (!Postgres()) std::ofstream(Path("later")) << "not a folder";
  const std::string url = Postgres() ? Url() : "sqlite:" + Path("later/campaign.sqlite");
  Outage outage(Postgres(), Postgres() ? pg_->Name() : "");
  LiveSource source;
  source.path = log;
  source.format = FileFormat::CSS;
  source.byteReverse = true;
  source.configuration = ConfigurationOf(Configured());

  const std::int64_t packets = static_cast<std::int64_t>(whole.size()) / kPacket;
  const std::int64_t steps = 6;
  {
    LiveArchiver archiver(url, {}, 0.05);
    EXPECT_EQ(archiver.Status().state, LiveArchiveState::Idle);
    std::ofstream out(log, std::ios::binary);
    std::int64_t written = 0;
    for (std::int64_t step = 1; step <= steps; ++step) {
      SCOPED_TRACE(step);
      const std::int64_t to = step == steps ? static_cast<std::int64_t>(whole.size())
                                            : packets * step / steps * kPacket;
      out.write(whole.data() + written, to - written);
      out.flush();
      written = to;
      source.landerPackets = to / kPacket;
      if (step == 3 && Postgres()) outage.Begin();
      archiver.OnChange(step == 1 ? ChangeKind::RealTimeStarted : ChangeKind::Polled, source);
      if (step == 3 || step == 4) {
        // Unreachable: archiving pauses and says so; collection goes on.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (archiver.Status().state != LiveArchiveState::Paused &&
               std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(archiver.WaitUpToDate(0.2));
        const LiveArchiveStatus status = archiver.Status();
        EXPECT_EQ(status.state, LiveArchiveState::Paused);
        EXPECT_NE(status.message.find("Archiving paused"), std::string::npos) << status.message;
        EXPECT_GT(status.failures, 0);
        continue;
      }
      if (step == 5) {
        outage.End();
        if (!Postgres()) {
          std::filesystem::remove(Path("later"));
          std::filesystem::create_directory(Path("later"));
        }
      }
      if (!Postgres() && step < 3) continue;  // no folder yet: paused from the start
      ASSERT_TRUE(archiver.WaitUpToDate(20)) << archiver.Status().message;
      const LiveArchiveStatus status = archiver.Status();
      EXPECT_EQ(status.state, LiveArchiveState::UpToDate);
      EXPECT_EQ(status.recording, 1);
      EXPECT_EQ(status.bytes, to);
      // What another workstation sees: one recording, grown to the log.
      CampaignArchive::OpenResult seen = CampaignArchive::Open(url, DbOpenMode::Read);
      ASSERT_TRUE(seen.archive) << seen.error->message;
      const auto list = seen.archive->List();
      ASSERT_EQ(list.recordings.size(), 1u);
      EXPECT_EQ(list.recordings[0].size, to);
      EXPECT_FALSE(list.recordings[0].startTime.empty());
    }
    archiver.OnChange(ChangeKind::RealTimeStopped, source);
    EXPECT_TRUE(archiver.WaitUpToDate(20));
  }
  CampaignArchive::OpenResult live = CampaignArchive::Open(url, DbOpenMode::Read);
  ASSERT_TRUE(live.archive) << live.error->message;
  const std::string fresh = Path("fresh.sqlite");
  CampaignArchive::OpenResult other = CampaignArchive::Open("sqlite:" + fresh);
  ASSERT_TRUE(other.archive);
  ASSERT_FALSE(other.archive->Add(Request(log, FileFormat::CSS)).Failed());
  EXPECT_EQ(Everything(*live.archive), Everything(*other.archive));
  EXPECT_EQ(live.archive->List().recordings.at(0).counts,
            other.archive->List().recordings.at(0).counts);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The content index and the recording row as stored.
std::string Stored(CampaignArchive& archive) {
  std::string all;
  auto q = archive.Engine().Prepare(
      "SELECT number, units, end_offset, open_tail, head, chain, digests FROM recording_block "
      "ORDER BY recording_id, number");
  while (q->Step()) {
    for (int c = 0; c < 7; ++c) all += q->Text(c) + ",";
    all += "\n";
  }
  const auto list = archive.List();
  for (const ArchivedRecording& r : list.recordings) {
    all += r.sha256 + "," + std::to_string(r.size) + "," + std::to_string(r.testsPassed) + "," +
           std::to_string(r.testsFailed) + "," + r.worstLimitState + "\n";
  }
  return all;
}

// Collects `whole` into a log, `cuts` bytes at a time (the end last), each
// step told as a poll and archived before the next: after the first batch
// each only appends, and the archive ends as a fresh add of the log.
void CollectInBatches(const std::string& url, const ArchiveAddRequest& log,
                      const std::string& whole, const std::vector<std::int64_t>& cuts,
                      const std::string& fresh) {
  LiveSource source;
  source.path = log.path;
  source.format = log.format;
  source.configuration = log.configuration;
  {
    LiveArchiver archiver(url, {}, 0.01);
    std::ofstream out(log.path, std::ios::binary);
    std::int64_t written = 0;
    for (size_t step = 0; step < cuts.size(); ++step) {
      const std::int64_t to = std::min<std::int64_t>(cuts[step], whole.size());
      SCOPED_TRACE(to);
      out.write(whole.data() + written, to - written);
      out.flush();
      written = to;
      source.landerPackets = to / kPacket;
      archiver.OnChange(step == 0 ? ChangeKind::RealTimeStarted : ChangeKind::Polled, source);
      ASSERT_TRUE(archiver.WaitUpToDate(30)) << archiver.Status().message;
    }
    archiver.OnChange(ChangeKind::RealTimeStopped, source);
    ASSERT_TRUE(archiver.WaitUpToDate(30));
    const LiveArchiveStatus status = archiver.Status();
    EXPECT_EQ(status.wholeLogAdds, 1) << "only the first batch reads the whole log";
    EXPECT_EQ(status.appends, static_cast<std::int64_t>(cuts.size()));
    EXPECT_EQ(status.bytes, static_cast<std::int64_t>(whole.size()) / kPacket * kPacket);
  }
  CampaignArchive::OpenResult live = CampaignArchive::Open(url, DbOpenMode::Read);
  ASSERT_TRUE(live.archive) << live.error->message;
  CampaignArchive::OpenResult other = CampaignArchive::Open("sqlite:" + fresh);
  ASSERT_TRUE(other.archive);
  ASSERT_FALSE(other.archive->Add(log).Failed());
  EXPECT_EQ(Everything(*live.archive), Everything(*other.archive));
  EXPECT_EQ(Stored(*live.archive), Stored(*other.archive));
  EXPECT_EQ(live.archive->List().recordings.at(0).counts,
            other.archive->List().recordings.at(0).counts);
}

TEST_P(ArchiveTest, BatchesAppendOnlyTheNewPacketsAndEndEqualToAFreshAdd) {
  // The sample nine packets at a time: cuts inside short tests and spectra.
  const std::string whole = ReadAll(Sample("css_sample.dat"));
  std::vector<std::int64_t> cuts;
  for (std::int64_t p = 9; p * kPacket < static_cast<std::int64_t>(whole.size()); p += 9) {
    cuts.push_back(p * kPacket);
  }
  cuts.push_back(static_cast<std::int64_t>(whole.size()));
  CollectInBatches(Url(), Request(Path("tmlog.dat"), FileFormat::CSS), whole, cuts,
                   Path("fresh.sqlite"));
}

TEST_P(ArchiveTest, BatchesAcrossBlocksOfTheContentIndexEndEqualToAFreshAdd) {
  const std::string whole = ReadAll(BigCss("big.dat", 2100 * kPacket));
  ASSERT_GE(whole.size(), 2050u * kPacket);
  // Around the ends of the first two blocks of 1,024 lander packets, and a
  // cut inside a packet (collected when it is complete).
  const std::vector<std::int64_t> cuts = {1000 * kPacket,
                                          1023 * kPacket,
                                          1024 * kPacket,
                                          1025 * kPacket + 100,
                                          2047 * kPacket,
                                          2048 * kPacket,
                                          static_cast<std::int64_t>(whole.size())};
  CollectInBatches(Url(), Request(Path("tmlog.dat"), FileFormat::CSS), whole, cuts,
                   Path("fresh.sqlite"));
}

// Collection that starts on an empty log: the recording's start time is
// when its first lander packet came, not when collection began.
TEST_P(ArchiveTest, TheStartTimeIsTheReceptionOfTheFirstPacket) {
  const std::string whole = ReadAll(Sample("css_sample.dat"));
  LiveSource source;
  source.path = Path("tmlog.dat");
  source.format = FileFormat::CSS;
  source.configuration = ConfigurationOf(Configured());
  LiveArchiver archiver(Url(), {}, 0.01);
  std::ofstream out(source.path, std::ios::binary);
  archiver.OnChange(ChangeKind::RealTimeStarted, source);
  ASSERT_TRUE(archiver.WaitUpToDate(30)) << archiver.Status().message;
  const auto startOf = [&] {
    CampaignArchive::OpenResult seen = CampaignArchive::Open(Url(), DbOpenMode::Read);
    return seen.archive->List().recordings.at(0).startTime;
  };
  EXPECT_EQ(startOf(), "") << "no packet yet";
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const std::string before = ArchiveTimeNow();
  out.write(whole.data(), 20 * kPacket);
  out.flush();
  source.landerPackets = 20;
  archiver.OnChange(ChangeKind::Polled, source);
  ASSERT_TRUE(archiver.WaitUpToDate(30)) << archiver.Status().message;
  const std::string first = startOf();
  EXPECT_GE(first, before);
  EXPECT_LE(first, ArchiveTimeNow());
  // Later packets keep it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  out.write(whole.data() + 20 * kPacket, 20 * kPacket);
  out.flush();
  source.landerPackets = 40;
  archiver.OnChange(ChangeKind::Polled, source);
  ASSERT_TRUE(archiver.WaitUpToDate(30));
  EXPECT_EQ(startOf(), first);
  EXPECT_EQ(archiver.Status().appends, 2);
}

TEST_P(ArchiveTest, EveryWriteIsToldToThoseListeningOnAPostgresArchive) {
  CampaignArchive archive = Open();
  ArchiveListener listener(Url());
  if (!Postgres()) {
    EXPECT_EQ(listener.Socket(), -1) << "SQLite readers poll";
    return;
  }
  ASSERT_GE(listener.Socket(), 0) << listener.Error();
  // Nothing may be pending before the first write, otherwise the checks below could pass on an old
  // notice.
  EXPECT_FALSE(listener.TakeChanges());
  const auto told = [&] {
    pollfd fd{listener.Socket(), POLLIN, 0};
    // Notices arrive asynchronously, so this waits up to 5000 ms for the socket to become
    // readable. On a timeout TakeChanges is not called and the result is false.
    return ::poll(&fd, 1, 5000) == 1 && listener.TakeChanges();
  };
  const ArchiveAddOutcome added = archive.Add(Request(Sample("css_sample.dat"), FileFormat::CSS));
  ASSERT_FALSE(added.Failed());
  EXPECT_TRUE(told());
  RecordingNotes n;
  n.notes = "told";
  ASSERT_FALSE(archive.Annotate(added.recordingId, n));
  EXPECT_TRUE(told());
  EXPECT_FALSE(listener.TakeChanges()) << "each change once";
  ASSERT_FALSE(archive.Remove(added.recordingId));
  EXPECT_TRUE(told());
}

}  // namespace
}  // namespace taviron
