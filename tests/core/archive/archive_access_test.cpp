// Reaching the archive, over both engines: reading never creates one, a
// read-only archive is read, a wait for another program's lock is told,
// bounded and can be cancelled, and a file that grows while it is added is
// added as it was when the add began.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/archive/postgres_engine.h"
#include "core/archive/sqlite_engine.h"
#include "support/archive_fixture.h"

namespace taviron {
namespace {

using namespace testing_archive;
namespace fs = std::filesystem;

// Each test here is about reaching an archive under difficult conditions, with outcomes checked
// through the returned error, kind and counts instead of exceptions. The tests go through
// CampaignArchive::Open with a mode, or through the fixture's Open() when the way of opening does
// not matter. The difficulties are made for real: a folder without write permission, a second
// engine that holds a lock, a file appended to from inside the progress callback, and four threads
// that open the same archive. Every test takes its engine from the suite's parameter and so must
// hold for both.
class ArchiveAccessTest : public ArchiveTest {};

// Uses the steady clock, since a correction of the wall clock during a test would falsify the
// measured wait.
double SecondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

TEST_P(ArchiveAccessTest, ReadingNeedsAnArchiveThatIsThere) {
  // A new database (or file) holds no archive until an add makes one.
  std::string url = Url();
  // The two engines lack an archive in different ways: SQLite gets a folder that does not exist,
  // PostgreSQL an existing database without the archive's tables. The expected messages differ
  // accordingly.
  if (!Postgres()) url = "sqlite:" + Path("typo/campaign.sqlite");
  for (DbOpenMode mode : {DbOpenMode::Read, DbOpenMode::Change}) {
    const CampaignArchive::OpenResult r = CampaignArchive::Open(url, mode);
    ASSERT_FALSE(r.archive);
    // rfind with position 0 can match only at the very start, so this is a test for the prefix.
    EXPECT_EQ(r.error->message.rfind("archive " + DisplayUrl(url) + ": ", 0), 0u);
    EXPECT_NE(r.error->message.find(Postgres() ? "holds no campaign archive"
                                               : Path("typo") + " does not exist"),
              std::string::npos)
        << r.error->message;
  }
  // The refused opens must leave nothing behind, neither the version table nor the folder.
  if (Postgres()) {
    PostgresEngine db(url);
    EXPECT_FALSE(db.TableExists("schema_version"));
  } else {
    EXPECT_FALSE(fs::exists(Path("typo")));
  }
  // Runs after the checks above because it makes the archive, for SQLite with its missing folder.
  // Reading the same url then succeeds, which shows that only the absence was refused.
  ASSERT_TRUE(CampaignArchive::Open(url, DbOpenMode::Create).archive);
  EXPECT_TRUE(CampaignArchive::Open(url, DbOpenMode::Read).archive);
}

TEST_P(ArchiveAccessTest, AReadOnlyArchiveIsListedAndQueried) {
  const std::string css = Sample("css_sample.dat");
  {
    // The inner scope closes this archive before its file is moved below.
    CampaignArchive archive = Open();
    ASSERT_FALSE(archive.Add(Request(css, FileFormat::CSS)).Failed());
  }
  std::string url = ReadOnlyUrl(Path("campaign.sqlite"));
  if (!Postgres()) {
    // Read-only media: neither the file nor its folder can be written.
    fs::create_directory(Path("media"));
    fs::rename(Path("campaign.sqlite"), Path("media/campaign.sqlite"));
    url = "sqlite:" + Path("media/campaign.sqlite");
    // Replaces all permission bits, so nobody may write. It has to follow the rename, which needs
    // write permission on the folder.
    fs::permissions(Path("media"), fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
  }
  // Permission bits do not stop root, so the reading is done without root's rights. The lambda
  // reports by number: 4 when the open fails, 5 when the list or the query is wrong, 0 when both
  // are right.
  const int code = InChildNotRoot([&] {
    CampaignArchive::OpenResult r = CampaignArchive::Open(url, DbOpenMode::Read);
    if (!r.archive) {
      std::fprintf(stderr, "%s\n", r.error->message.c_str());
      return 4;
    }
    const auto list = r.archive->List();
    std::ostringstream out;
    ArchiveQuery q;
    q.table = ArchiveTable::Housekeeping;
    const auto e = r.archive->Query(q, out);
    const bool ok = !list.error && list.recordings.size() == 1 && !e &&
                    ParseAnalysisTable(out.str()).size() == 323;
    return ok ? 0 : 5;
  });
  EXPECT_EQ(code, 0);
  if (!Postgres()) {
    // Gives the owner write permission again, without which the files in the folder could not be
    // deleted. The missing "-wal" file shows that reading left no write-ahead log on the media.
    fs::permissions(Path("media"), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_FALSE(fs::exists(Path("media/campaign.sqlite-wal")));
  }
}

TEST_P(ArchiveAccessTest, AWaitForAnotherProgramsLockIsBoundedToldAndCancelled) {
  const std::string css = Sample("css_sample.dat");
  // Makes the archive and closes it at once, so the lock below meets existing tables and the add
  // is what has to wait.
  Open();
  // Another program holds the archive locked.
  std::unique_ptr<DbEngine> other;
  if (Postgres()) {
    other = std::make_unique<PostgresEngine>(Url());
    other->Execute("BEGIN");
    // This lock mode conflicts with every other one in PostgreSQL, even that of a plain SELECT. It
    // lasts until the transaction ends, hence the BEGIN before it.
    other->Execute("LOCK TABLE recording IN ACCESS EXCLUSIVE MODE");
  } else {
    other = std::make_unique<SqliteEngine>(Path("campaign.sqlite"));
    other->BeginWrite();
  }
  struct Case {
    double cancelAfter;  // the wait's observer says stop then; 0 never
    DbFault fault;
  };
  // With 0 the observer always says go on, and the wait runs to its limit of one second: Locked.
  // With 0.3 the first call that reports 0.3 seconds or more returns false: Cancelled.
  for (const Case& c : {Case{0, DbFault::Locked}, Case{0.3, DbFault::Cancelled}}) {
    SCOPED_TRACE(c.cancelAfter);
    double longest = 0;
    DbWaitPolicy wait;
    wait.lockWaitSeconds = 1;
    wait.onWait = [&](double waited) {
      longest = std::max(longest, waited);
      return c.cancelAfter == 0 || waited < c.cancelAfter;
    };
    const auto t0 = std::chrono::steady_clock::now();
    CampaignArchive::OpenResult r = CampaignArchive::Open(Url(), DbOpenMode::Create, wait);
    // The open itself must succeed while the lock is held; the fault belongs to the add.
    ASSERT_TRUE(r.archive) << r.error->message;
    const ArchiveAddOutcome added = r.archive->Add(Request(css, FileFormat::CSS));
    const double took = SecondsSince(t0);
    ASSERT_TRUE(added.Failed());
    EXPECT_LT(took, 8) << "one bounded wait, not one per retry";
    EXPECT_EQ(added.error->fault, c.fault) << added.error->message;
    EXPECT_GE(longest, c.cancelAfter == 0 ? 0.9 : 0.3);
    EXPECT_LT(longest, 1.5);
  }
  // The lock must be gone before the archive is opened again. The empty list then shows that the
  // failed adds stored nothing.
  other->Rollback();
  other.reset();
  CampaignArchive archive = Open();
  EXPECT_TRUE(archive.List().recordings.empty());
  EXPECT_FALSE(archive.Add(Request(css, FileFormat::CSS)).Failed());
}

TEST_P(ArchiveAccessTest, AFileThatGrowsWhileItIsAddedIsAddedAsItWasWhenTheAddBegan) {
  // The live log at the start: whole lander packets, or one being written.
  for (const std::int64_t partial : {0, 141}) {
    SCOPED_TRACE(partial);
    const std::string log = Path("tmlog" + std::to_string(partial) + ".dat");
    fs::copy_file(Sample("css_sample.dat"), log, fs::copy_options::overwrite_existing);
    std::ofstream(log, std::ios::binary | std::ios::app) << std::string(partial, '\0');
    // It goes on: more packets are appended during the add.
    bool appended = false;
    CampaignArchive archive = Open();
    // The progress callback is a moment when the add has surely begun. The flag makes the file
    // grow just once, by two packets, and is asserted afterwards so that the test cannot pass
    // without any growth.
    const ArchiveAddOutcome r = archive.Add(Request(log, FileFormat::CSS), [&](double f) {
      if (!appended && f > 0.05) {
        std::ofstream(log, std::ios::binary | std::ios::app) << std::string(282 * 2, '\0');
        appended = true;
      }
      return true;
    });
    ASSERT_TRUE(appended);
    ASSERT_FALSE(r.Failed()) << r.error->message;
    EXPECT_EQ(r.kind, ArchiveAddKind::Added);
    EXPECT_EQ(r.bytes, 61194);
    EXPECT_EQ(r.note, log +
                          " grew while it was added: its first 217 lander packets (61,194 "
                          "bytes), complete when the add began, were added");
    const auto list = archive.List();
    ASSERT_EQ(list.recordings.size(), 1u);
    EXPECT_EQ(list.recordings[0].size, 61194);
    EXPECT_EQ(list.recordings[0].path, log);
    EXPECT_EQ(list.recordings[0].counts.LanderPacketCount, 217);
    // Added again, the grown log adds its new packets to the recording.
    const ArchiveAddOutcome grown = archive.Add(Request(log, FileFormat::CSS));
    EXPECT_EQ(grown.kind, ArchiveAddKind::Grown);
    EXPECT_EQ(grown.note, "");
    // Empties the archive for the next round, which adds the same packets again and expects a
    // single recording.
    ASSERT_FALSE(archive.Remove(r.recordingId));
  }
}

TEST_P(ArchiveAccessTest, FirstAddsOfFourWritersIntoANewArchiveAllSucceed) {
  const std::vector<std::pair<std::string, FileFormat>> files = {
      {"css_sample.dat", FileFormat::CSS},
      {"qm_sample.dat", FileFormat::QM},
      {"grm_sample.dat", FileFormat::GRM},
      {"osk_sample.txt", FileFormat::OSK},
  };
  std::vector<ArchiveAddRequest> requests;
  for (const auto& [file, format] : files) {
    requests.push_back(Request(Sample(file), format, format != FileFormat::QM));
  }
  // The archive is made by whichever writer comes first: the others wait
  // for it, and none fails (the set-up of each connection included).
  std::vector<std::string> faults(files.size());
  std::vector<std::thread> writers;
  for (size_t i = 0; i < files.size(); ++i) {
    // Each thread opens its own archive and writes only its own element of faults, which has its
    // full size beforehand, so no mutex is needed. The index is captured by value because the loop
    // goes on changing it.
    writers.emplace_back([&, i] {
      CampaignArchive::OpenResult r = CampaignArchive::Open(Url());
      if (!r.archive) {
        faults[i] = r.error->message;
        return;
      }
      const ArchiveAddOutcome added = r.archive->Add(requests[i]);
      if (added.Failed()) faults[i] = added.error->message;
    });
  }
  for (std::thread& w : writers) w.join();
  for (const std::string& fault : faults) EXPECT_EQ(fault, "");
  CampaignArchive archive = Open();
  EXPECT_EQ(archive.List().recordings.size(), files.size());
}

// Runs each test once per engine and puts the engine's name into the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, ArchiveAccessTest,
                         ::testing::Values(ArchiveEngineKind::SQLite,
                                           ArchiveEngineKind::PostgreSQL),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
}  // namespace taviron
