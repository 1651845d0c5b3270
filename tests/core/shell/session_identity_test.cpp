// The session and the file it read: a real-time log that restarts is read
// again from its first packet, never spliced onto what was read; a loaded
// file that was replaced, rewritten, cut short or removed is told, and one
// that only grew is not.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "core/shell/session.h"
#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using sim::LanderFile;
using sim::PacketBuilder;

// Checks how a Session notices that the file it read is no longer the same one. The fixture writes
// logs of numbered packets, lets a case alter the file, and then asks the session: Poll reads
// growth or a restart in real time, while CheckLoadedFile reports what became of the file without
// reading it again. Changes told to subscribers collect in kinds_. Sequence counts show which log
// an entry came from, since replacement logs mostly start at another number. The constant is the
// length in bytes of one lander packet in these files.
constexpr int kRecord = 282;

// `records` lander packets of complete housekeeping, sequence counts from
// `firstSequence` on, stored low byte first as Byte Reverse reads them.
std::vector<std::uint8_t> Log(int records, int firstSequence) {
  LanderFile f(kRecord);
  for (int n = 0; n < records; ++n) {
    f.NewRecord().Add(
        PacketBuilder(sim::kHousekeepingId, 96).Word(16, 2).Sequence(0, firstSequence + n));
  }
  return f.Bytes(true);
}

// Append mode leaves the bytes already there alone and keeps the same file, which is what growth
// means to the session.
void Append(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Written an hour ago, so that a later write within the clock's tick shows.
void Age(const std::string& path) {
  fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
}

// The members are public because the functions in the case tables call Write through a reference
// to the fixture.
class SessionIdentityTest : public ::testing::Test {
 public:
  void SetUp() override {
    session_.SetRealTimeLogPath(log_);
    // Tests clear the list just before the step they check, so that earlier starts and loads do
    // not count.
    session_.Subscribe([this](const ChangeRecord& r) { kinds_.push_back(r.kind); });
  }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string p = (dir_ / name).string();
    // A function that returns a value cannot use the ASSERT macros, so a failed write is only
    // recorded here.
    EXPECT_TRUE(sim::WriteBytes(p, bytes));
    Age(p);
    return p;
  }
  // The lists count from 1. An empty list gives -1, which no log written here uses as a sequence
  // count.
  std::int32_t FirstSequence() const {
    const EntryList& hk = session_.Store().HousekeepingList;
    return hk.Count() >= 1 ? hk[1].SequenceCount : -1;
  }

  // The order matters: dir_ is built from tmp_, and log_ from dir_.
  test::TempDir tmp_{"identity"};
  fs::path dir_ = tmp_.Path();
  std::string log_ = (dir_ / "tmlog.dat").string();
  Session session_;
  std::vector<ChangeKind> kinds_;
};

struct Restart {
  const char* name;
  std::function<void(SessionIdentityTest&, const std::string& log)> apply;
  int records;  // lander packets of the log after the restart
};

TEST_F(SessionIdentityTest, ARestartedLogIsReadAgainFromItsFirstPacket) {
  const Restart restarts[] = {
      {"emptied and written again",
       [](SessionIdentityTest&, const std::string& log) {
         // The file stays the same but ends up with 5 packets, fewer than the 20 already read.
         fs::resize_file(log, 0);
         Append(log, Log(5, 1000));
       },
       5},
      {"emptied", [](SessionIdentityTest&, const std::string& log) { fs::resize_file(log, 0); }, 0},
      {"another log moved over it",
       [](SessionIdentityTest& t, const std::string& log) {
         // The new log has 30 packets against 20 read, so by size alone it would pass for growth
         // of 10.
         fs::rename(t.Write("other.dat", Log(30, 1000)), log);
       },
       30},
      {"first packet rewritten in place, now longer",
       [](SessionIdentityTest&, const std::string& log) {
         // Opening for both reading and writing does not empty the file, so it is overwritten in
         // place. Its 25 packets look like 5 new ones unless the start of the file is compared.
         std::fstream out(log, std::ios::in | std::ios::out | std::ios::binary);
         const std::vector<std::uint8_t> b = Log(25, 1000);
         out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
       },
       25},
      {"rewritten in place to the same length",
       [](SessionIdentityTest&, const std::string& log) {
         // Here even the size is unchanged, so a poll that looked only for more bytes would find
         // nothing.
         std::fstream out(log, std::ios::in | std::ios::out | std::ios::binary);
         const std::vector<std::uint8_t> b = Log(20, 1000);
         out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
       },
       20},
  };
  for (const Restart& r : restarts) {
    SCOPED_TRACE(r.name);
    // The previous round removed the log, so each round starts from a new file with 20 packets
    // counted from 0.
    Write("tmlog.dat", Log(20, 0));
    ASSERT_FALSE(session_.StartRealTime().Failed());
    ASSERT_EQ(session_.Counts().LanderPacketCount, 20);
    const std::uint64_t generation = session_.Generation();
    r.apply(*this, log_);
    kinds_.clear();
    const std::optional<ChangeRecord> poll = session_.Poll();
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->kind, ChangeKind::LogRestarted);
    EXPECT_GT(poll->generation, generation) << "a new generation: every window rebuilds";
    // For the emptied log this is {1, 0}, the empty range.
    EXPECT_EQ(poll->landerPackets, (EntryRange{1, r.records}));
    EXPECT_EQ(session_.Counts().LanderPacketCount, r.records) << "not spliced onto the old log";
    EXPECT_EQ(session_.Counts().HousekeepingCount, r.records);
    // An emptied log has no first entry to look at.
    if (r.records > 0) {
      EXPECT_EQ(FirstSequence(), 1000);
    }
    EXPECT_EQ(session_.LoadedSize(), static_cast<std::int64_t>(fs::file_size(log_)));
    EXPECT_TRUE(session_.RealTimeOn());
    // Subscribers hear of the restart once, with no separate Polled for the packets read along
    // with it.
    EXPECT_EQ(kinds_, std::vector<ChangeKind>{ChangeKind::LogRestarted});
    // Collection goes on from there.
    Append(log_, Log(3, 2000));
    const std::optional<ChangeRecord> next = session_.Poll();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->kind, ChangeKind::Polled);
    // Numbering goes on from the restarted log: after 5 packets the three new ones are 6 to 8.
    EXPECT_EQ(next->landerPackets, (EntryRange{r.records + 1, r.records + 3}));
    EXPECT_FALSE(session_.CheckLoadedFile()) << "the restarted log is the file read";
    // Ends collection before the log is removed, so the shared session can start again in the next
    // round.
    session_.StopRealTime();
    fs::remove(log_);
  }
}

TEST_F(SessionIdentityTest, AGrowingLogIsPolledAndAVanishedOneComesBackAsARestart) {
  Write("tmlog.dat", Log(4, 0));
  ASSERT_FALSE(session_.StartRealTime().Failed());
  // A partly written lander packet waits; the rest of it completes it.
  const std::vector<std::uint8_t> more = Log(2, 4);
  // 300 bytes are one whole packet of 282 and 18 bytes of the next, so the count rises from 4 to 5
  // only. The remaining 264 bytes complete the sixth.
  Append(log_, std::vector<std::uint8_t>(more.begin(), more.begin() + 300));
  ASSERT_TRUE(session_.Poll());
  EXPECT_EQ(session_.Counts().LanderPacketCount, 5);
  Append(log_, std::vector<std::uint8_t>(more.begin() + 300, more.end()));
  ASSERT_TRUE(session_.Poll());
  EXPECT_EQ(session_.Counts().LanderPacketCount, 6);
  // Entry 6 carries sequence count 5 because the counts start at 0; it shows that the two pieces
  // were joined at the right byte.
  EXPECT_EQ(session_.Store().HousekeepingList[6].SequenceCount, 5);

  fs::remove(log_);
  // A missing log makes the poll return nothing; that it is gone is told by CheckLoadedFile. Real
  // time stays on, so a later poll can pick the log up again.
  EXPECT_FALSE(session_.Poll());
  const std::optional<ChangeRecord> gone = session_.CheckLoadedFile();
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->kind, ChangeKind::FileGone);
  Write("tmlog.dat", Log(2, 500));
  const std::optional<ChangeRecord> back = session_.Poll();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, ChangeKind::LogRestarted);
  EXPECT_EQ(session_.Counts().LanderPacketCount, 2);
  EXPECT_EQ(FirstSequence(), 500);
  // The restart alone brings the state back to Present, with no further CheckLoadedFile.
  EXPECT_EQ(session_.FileState(), LoadedFileState::Present);
}

// One way to alter a loaded file, with the state expected afterwards; told is empty where the
// session must stay silent.
struct FileChange {
  const char* name;
  std::function<void(SessionIdentityTest&, const std::string& path)> apply;
  LoadedFileState state;
  std::optional<ChangeKind> told;
};

TEST_F(SessionIdentityTest, ALoadedFileThatIsNoLongerTheFileReadIsTold) {
  const auto overwrite = [](const std::string& path, std::int64_t at,
                            const std::vector<std::uint8_t>& b) {
    // Opening for reading as well keeps the old content; opening for output alone would empty the
    // file and turn a rewrite into a cut.
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(at);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  const FileChange changes[] = {
      {"grown", [](SessionIdentityTest&, const std::string& p) { Append(p, Log(3, 100)); },
       LoadedFileState::Present, std::nullopt},
      {"only its permissions changed",
       [](SessionIdentityTest&, const std::string& p) {
         // The content and its write time stay as they were, so a change of permissions must not
         // count as a change of the file.
         fs::permissions(p, fs::perms::owner_exec, fs::perm_options::add);
       },
       LoadedFileState::Present, std::nullopt},
      {"cut short",
       [](SessionIdentityTest&, const std::string& p) { fs::resize_file(p, 7 * kRecord + 9); },
       LoadedFileState::Truncated, ChangeKind::FileTruncated},
      {"removed", [](SessionIdentityTest&, const std::string& p) { fs::remove(p); },
       LoadedFileState::Gone, ChangeKind::FileGone},
      {"another file moved over it",
       [](SessionIdentityTest& t, const std::string& p) {
         fs::rename(t.Write("other.dat", Log(12, 0)), p);
       },
       LoadedFileState::Changed, ChangeKind::FileChanged},
      {"the same bytes copied back over it",
       [](SessionIdentityTest& t, const std::string& p) {
         // Length and bytes equal what was loaded, yet Changed is expected: a different file has
         // taken the path, whatever it holds.
         fs::rename(t.Write("copy.dat", Log(12, 0)), p);
       },
       LoadedFileState::Changed, ChangeKind::FileChanged},
      {"first packet rewritten",
       [&](SessionIdentityTest&, const std::string& p) { overwrite(p, 0, Log(1, 900)); },
       LoadedFileState::Changed, ChangeKind::FileChanged},
      {"a middle packet rewritten, same length",
       [&](SessionIdentityTest&, const std::string& p) { overwrite(p, 5 * kRecord, Log(1, 900)); },
       LoadedFileState::Changed, ChangeKind::FileChanged},
      {"a larger file moved over it",
       [](SessionIdentityTest& t, const std::string& p) {
         // With 40 packets against 12 this is larger, like the grown file, but it must not pass
         // for growth.
         fs::rename(t.Write("big.dat", Log(40, 0)), p);
       },
       LoadedFileState::Changed, ChangeKind::FileChanged},
  };
  for (const FileChange& c : changes) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("loaded.dat", Log(12, 0));
    ASSERT_FALSE(session_.Load(path, FileFormat::CSS).Failed());
    EXPECT_EQ(session_.LoadedSize(), 12 * kRecord);
    c.apply(*this, path);
    kinds_.clear();
    const std::optional<ChangeRecord> told = session_.CheckLoadedFile();
    // The record is reduced to its kind, so that silence and a wrong kind are both caught by one
    // comparison.
    EXPECT_EQ(told ? std::optional<ChangeKind>(told->kind) : std::nullopt, c.told);
    EXPECT_EQ(session_.FileState(), c.state);
    EXPECT_EQ(session_.FileReadable(), c.state == LoadedFileState::Present);
    EXPECT_FALSE(session_.CheckLoadedFile()) << "told once";
    if (c.state != LoadedFileState::Present) {
      EXPECT_NE(LoadedFileNotice(session_).find(path), std::string::npos);
      EXPECT_FALSE(FileNoticeLinesOf(session_).first.empty());
      // A poll outside real time never reads from what is not the file read.
      EXPECT_FALSE(session_.Poll());
      // The packets read at loading stay in the session although the file behind them has changed
      // or gone.
      EXPECT_EQ(session_.Counts().LanderPacketCount, 12);
    }
    // In the removed case there is nothing left to delete; fs::remove then returns false and does
    // not throw.
    fs::remove(path);
  }
}

TEST_F(SessionIdentityTest, AFileMovedAwayAndBackIsRestored) {
  const std::string path = Write("loaded.dat", Log(12, 0));
  ASSERT_FALSE(session_.Load(path, FileFormat::CSS).Failed());
  // A rename keeps the file itself and its write time, so on its return it is known as the file
  // read, unlike a copy put in its place. The check in between has to see it gone, or there would
  // be nothing to restore.
  fs::rename(path, path + ".away");
  ASSERT_EQ(session_.CheckLoadedFile()->kind, ChangeKind::FileGone);
  fs::rename(path + ".away", path);
  ASSERT_EQ(session_.CheckLoadedFile()->kind, ChangeKind::FileRestored);
  EXPECT_TRUE(session_.FileReadable());
}

// The read of the log made apart from the session (as on a worker thread)
// and taken in afterwards: the session is untouched until then, a read
// for a session that moved on meanwhile is dropped, and the store keeps
// the byte order it was read in.
TEST_F(SessionIdentityTest, ALogReadApartIsTakenInOnlyWhileItStillFits) {
  Write("tmlog.dat", Log(6, 0));
  ASSERT_FALSE(PrepareRealTimeLog(log_));
  const LogReadRequest request = session_.RealTimeLogRequest();
  LogReadOutcome read = ReadLogAfresh(request);
  ASSERT_TRUE(read.read);
  EXPECT_TRUE(kinds_.empty()) << "reading changes nothing";
  EXPECT_EQ(session_.Counts().LanderPacketCount, 0);
  // Byte Reverse switched while the read ran: the lists follow the order
  // they were read in, and the reload is offered as after any switch.
  session_.SetByteReverse(false);
  kinds_.clear();
  session_.StartRealTime(std::move(*read.read));
  EXPECT_EQ(kinds_, std::vector<ChangeKind>{ChangeKind::RealTimeStarted});
  EXPECT_EQ(session_.Counts().HousekeepingCount, 6);
  EXPECT_TRUE(session_.StoreByteReverse());
  EXPECT_FALSE(session_.ByteReverse());
  session_.SetByteReverse(true);

  // The log restarts: a poll that leaves the read to the caller only says so.
  const auto restart = [&] {
    fs::remove(log_);
    Write("tmlog.dat", Log(3, 700));
  };
  restart();
  kinds_.clear();
  const PollStep step = session_.PollAppending();
  EXPECT_TRUE(step.logRestarted);
  EXPECT_FALSE(step.change);
  EXPECT_TRUE(kinds_.empty());
  EXPECT_EQ(session_.Counts().LanderPacketCount, 6);

  const struct {
    const char* what;
    std::function<void()> meanwhile;
    bool taken;
  } cases[] = {
      {"nothing happened meanwhile", [] {}, true},
      {"collection was switched off", [&] { session_.StopRealTime(); }, false},
      {"the calibration changed", [&] { session_.SetColdJunctionEmf(12.5); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!session_.RealTimeOn()) {
      ASSERT_FALSE(session_.StartRealTime().Failed());
    }
    restart();
    ASSERT_TRUE(session_.PollAppending().logRestarted);
    LogReadOutcome again = ReadLogAfresh(session_.RealTimeLogRequest());
    ASSERT_TRUE(again.read);
    c.meanwhile();
    const std::uint64_t generation = session_.Generation();
    kinds_.clear();
    const std::optional<ChangeRecord> taken = session_.TakeRestartedLog(std::move(*again.read));
    EXPECT_EQ(taken.has_value(), c.taken);
    if (c.taken) {
      EXPECT_EQ(kinds_, std::vector<ChangeKind>{ChangeKind::LogRestarted});
      EXPECT_EQ(session_.Counts().LanderPacketCount, 3);
      EXPECT_EQ(FirstSequence(), 700);
    } else {
      EXPECT_TRUE(kinds_.empty());
      EXPECT_EQ(session_.Generation(), generation);
    }
  }

  // A read of a log that cannot be opened is none, and says why.
  LogReadRequest missing = session_.RealTimeLogRequest();
  missing.path = (dir_ / "no such log").string();
  const LogReadOutcome none = ReadLogAfresh(missing);
  EXPECT_FALSE(none.read);
  ASSERT_TRUE(none.error);
  EXPECT_FALSE(none.error->cancelled);
  EXPECT_NE(none.error->message.find("no such log"), std::string::npos);
}

TEST_F(SessionIdentityTest, NewKindsHaveTheirNames) {
  EXPECT_EQ(ChangeKindName(ChangeKind::LogRestarted), "log restarted");
  EXPECT_EQ(ChangeKindName(ChangeKind::FileChanged), "file changed");
  // Ties the count to the last kind: one added after FileChanged makes this fail until both are
  // brought into line.
  EXPECT_EQ(static_cast<int>(ChangeKind::FileChanged) + 1, kChangeKindCount);
}

}  // namespace
}  // namespace taviron
