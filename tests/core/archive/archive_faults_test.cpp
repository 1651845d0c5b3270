// Faults of the campaign archive over both engines: each names the archive
// and its cause, and leaves the archive as it was; a cancelled or killed
// add leaves nothing; two processes adding at once lose and double
// nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/archive/archive_engine.h"
#include "core/archive/postgres_engine.h"
#include "core/archive/sqlite_engine.h"
#include "support/archive_fixture.h"

namespace taviron {
namespace {

using namespace testing_archive;

class ArchiveFaultTest : public ArchiveTest {};

// Runs `work` in a child process; its exit code (-1 when it died).
int InChild(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(work());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child's answer: 0 for a success, 10 + the fault otherwise.
int ExitCodeOf(const ArchiveAddOutcome& r) {
  return r.Failed() ? 10 + static_cast<int>(r.error->fault) : 0;
}

std::int64_t EventRows(CampaignArchive& archive, std::optional<std::int64_t> recording = {}) {
  std::ostringstream out;
  ArchiveQuery q;
  q.recording = recording;
  EXPECT_FALSE(archive.Query(q, out));
  return static_cast<std::int64_t>(ParseAnalysisTable(out.str()).size()) - 1;
}

// The archive holds exactly these recordings, each with all its packets.
void ExpectOnly(CampaignArchive& archive, const std::vector<std::string>& paths) {
  const auto list = archive.List();
  ASSERT_FALSE(list.error) << list.error->message;
  ASSERT_EQ(list.recordings.size(), paths.size());
  std::int64_t events = 0;
  for (const ArchivedRecording& r : list.recordings) {
    EXPECT_NE(std::find(paths.begin(), paths.end(), r.path), paths.end()) << r.path;
    EXPECT_EQ(EventRows(archive, r.id), r.counts.InformationCount) << r.path;
    events += r.counts.InformationCount;
  }
  EXPECT_EQ(EventRows(archive), events);
}

// Adds in a child process that is killed while it writes the rows: whether
// it got that far.
bool KilledWhileWritingRows(const std::string& url, const ArchiveAddRequest& request) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    CampaignArchive::OpenResult r = CampaignArchive::Open(url);
    if (!r.archive) ::_exit(3);
    r.archive->Add(request, [&](double f) {
      if (f > 0.6) {
        const char c = 'w';
        (void)!::write(pipeFds[1], &c, 1);
        ::pause();
      }
      return true;
    });
    ::_exit(4);
  }
  ::close(pipeFds[1]);
  char c = 0;
  const bool reached = ::read(pipeFds[0], &c, 1) == 1;
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(pipeFds[0]);
  return reached;
}

TEST_P(ArchiveFaultTest, CancelledOrKilledAddLeavesNothing) {
  const std::string big = BigCss("big.css", 3 << 20);
  {
    CampaignArchive archive = Open();
    const ArchiveAddOutcome cancelled =
        archive.Add(Request(big, FileFormat::CSS), [](double f) { return f < 0.6; });
    ASSERT_TRUE(cancelled.Failed());
    EXPECT_TRUE(cancelled.error->Cancelled()) << cancelled.error->message;
    ExpectOnly(archive, {});
  }
  // Killed while it writes rows.
  ASSERT_TRUE(KilledWhileWritingRows(Url(), Request(big, FileFormat::CSS)));
  CampaignArchive archive = Open();
  ExpectOnly(archive, {});
  const ArchiveAddOutcome added = archive.Add(Request(big, FileFormat::CSS));
  ASSERT_FALSE(added.Failed()) << added.error->message;
  EXPECT_GT(added.housekeepingRows, 4096);
  ExpectOnly(archive, {big});
}

TEST_P(ArchiveFaultTest,
       AKilledFirstAddIntoANewArchiveLeavesNothingAndTheLogComesAfterTheFirstAdd) {
  if (Postgres()) GTEST_SKIP() << "a SQLite file made by the add";
  const std::string big = BigCss("big.css", 3 << 20);
  const std::string file = Path("new.db");
  const std::string url = "sqlite:" + file;
  // The first add into the file it makes, killed while it writes rows:
  // without the log, it leaves a journal that the next opener rolls back.
  ASSERT_TRUE(KilledWhileWritingRows(url, Request(big, FileFormat::CSS)));
  EXPECT_TRUE(std::filesystem::exists(file + "-journal"));
  const auto mode = [](CampaignArchive& a) {
    auto q = a.Engine().Prepare("PRAGMA journal_mode");
    return q->Step() ? q->Text(0) : std::string();
  };
  {
    CampaignArchive::OpenResult r = CampaignArchive::Open(url);
    ASSERT_TRUE(r.archive) << r.error->message;
    ExpectOnly(*r.archive, {});
    EXPECT_EQ(mode(*r.archive), "wal") << "an archive there already takes the log at once";
    const ArchiveAddOutcome added = r.archive->Add(Request(big, FileFormat::CSS));
    ASSERT_FALSE(added.Failed()) << added.error->message;
    ExpectOnly(*r.archive, {big});
  }
  // A new archive whose first add works takes the log when it commits.
  std::filesystem::remove(file);
  std::filesystem::remove(file + "-wal");
  std::filesystem::remove(file + "-shm");
  CampaignArchive::OpenResult r = CampaignArchive::Open(url);
  ASSERT_TRUE(r.archive) << r.error->message;
  EXPECT_EQ(mode(*r.archive), "delete");
  ASSERT_FALSE(r.archive->Add(Request(big, FileFormat::CSS)).Failed());
  EXPECT_EQ(mode(*r.archive), "wal");
  ExpectOnly(*r.archive, {big});
}

TEST_P(ArchiveFaultTest, ConcurrentAddsLoseAndDoubleNothing) {
  // Three unrelated recordings (the CSS sample is the first bytes of the
  // big file, and would be known as such).
  const std::string a = BigCss("a.css", 1 << 20);
  const std::string b = Sample("grm_sample.dat");
  const std::string c = Sample("qm_sample.dat");
  Open();  // the schema, made once
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (const std::vector<std::string>& order :
       {std::vector<std::string>{a, b, c}, std::vector<std::string>{c, b, a}}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      char start = 0;
      if (::read(go[0], &start, 1) != 1) ::_exit(3);
      CampaignArchive::OpenResult r = CampaignArchive::Open(Url());
      if (!r.archive) ::_exit(4);
      for (const std::string& path : order) {
        const FileFormat f =
            path == c ? FileFormat::QM : (path == b ? FileFormat::GRM : FileFormat::CSS);
        const ArchiveAddOutcome added = r.archive->Add(Request(path, f, path != c));
        if (added.Failed()) {
          std::fprintf(stderr, "%s\n", added.error->message.c_str());
          ::_exit(ExitCodeOf(added));
        }
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ASSERT_EQ(::write(go[1], "gg", 2), 2);
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child exit " << status;
  }
  ::close(go[0]);
  ::close(go[1]);
  CampaignArchive archive = Open();
  ExpectOnly(archive, {a, b, c});
}

TEST_P(ArchiveFaultTest, UnreachableArchiveAndWrongCredentialsAreNamed) {
  std::string url;
  if (Postgres()) {
    url = "postgresql:///none?host=" + Path("no-server-here");
  } else {
    std::ofstream(Path("a-file")) << "x";
    url = "sqlite:" + Path("a-file") + "/campaign.sqlite";
  }
  CampaignArchive::OpenResult r = CampaignArchive::Open(url);
  ASSERT_FALSE(r.archive);
  EXPECT_EQ(r.error->fault, DbFault::Unreachable) << r.error->message;
  EXPECT_EQ(r.error->message.rfind("archive " + url + ": ", 0), 0u) << r.error->message;

  if (!Postgres()) return;
  // The password comes from the environment or the password file, never
  // from the URL, and never shows in a message.
  const PgServer server = TestServer();
  const std::string withPassword = PgUrl(server, pg_->Name(), server.passwordUser);
  ::setenv("PGPASSFILE", "/dev/null", 1);
  ::setenv("PGPASSWORD", "not-the-password", 1);
  r = CampaignArchive::Open(withPassword);
  ASSERT_FALSE(r.archive);
  EXPECT_EQ(r.error->fault, DbFault::Authentication) << r.error->message;
  EXPECT_NE(r.error->message.find("password authentication failed"), std::string::npos);
  EXPECT_EQ(r.error->message.find("not-the-password"), std::string::npos);
  ::unsetenv("PGPASSWORD");
  ::setenv("PGPASSFILE", server.passfile.c_str(), 1);
  r = CampaignArchive::Open(withPassword);
  ::unsetenv("PGPASSFILE");
  ASSERT_TRUE(r.archive) << r.error->message;
  EXPECT_FALSE(r.archive->Add(Request(Sample("css_sample.dat"), FileFormat::CSS)).Failed());
}

// The server cuts a connection (stopped, or its backend ended) while a
// statement still has rows to send: the statement ends quietly and the
// next use of the connection names the fault; nothing aborts.
TEST_P(ArchiveFaultTest, AStatementCutOffByTheServerEndsWithoutAborting) {
  if (!Postgres()) return;
  const int code = InChild([&] {
    try {
      PostgresEngine engine(Url());
      std::int64_t backend = 0;
      {
        auto pid = engine.Prepare("SELECT pg_backend_pid()");
        if (!pid->Step()) return 2;
        backend = pid->Int(0);
      }
      {
        auto rows = engine.Prepare("SELECT generate_series(1, 1000000)");
        if (!rows->Step()) return 2;
        const PgServer server = TestServer();
        PostgresEngine admin(PgUrl(server, "postgres", server.user));
        admin.Execute("SELECT pg_terminate_backend(" + std::to_string(backend) + ")");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }  // ended with rows unread
      try {
        engine.Execute("SELECT 1");
      } catch (const DbError& e) {
        // Told as a server that cannot be reached, not as a fault of the
        // statement, so that live archiving waits for it and goes on.
        return e.Fault() == DbFault::Unreachable ? 0 : 5;
      }
      return 3;  // the connection still answered
    } catch (const DbError&) {
      return 4;
    }
  });
  EXPECT_EQ(code, 0) << "-1: the child aborted; 5: not told as unreachable";
}

TEST_P(ArchiveFaultTest, AStatementEndedByAServerStopIsToldAsUnreachable) {
  if (!Postgres()) return;
  // A fast shutdown ends the statements running with 57P01 while the
  // connection still looks open; a crash says 57P02, a start 57P03.
  PostgresEngine engine(Url());
  for (const char* state : {"57P01", "57P02", "57P03", "08006"}) {
    SCOPED_TRACE(state);
    DbFault fault = DbFault::Other;
    try {
      engine.Execute(std::string("DO $$ BEGIN RAISE EXCEPTION 'stopping' USING ERRCODE = '") +
                     state + "'; END $$");
    } catch (const DbError& e) {
      fault = e.Fault();
    }
    EXPECT_EQ(fault, DbFault::Unreachable);
  }
}

TEST_P(ArchiveFaultTest, ReadOnlyArchiveRefusesTheAddAndKeepsItsRecordings) {
  const std::string first = Sample("css_sample.dat");
  const std::string second = Sample("qm_sample.dat");
  {
    CampaignArchive archive = Open();
    ASSERT_FALSE(archive.Add(Request(first, FileFormat::CSS)).Failed());
  }
  const std::string url = ReadOnlyUrl(Path("campaign.sqlite"));
  const int code = InChildNotRoot([&] {
    CampaignArchive::OpenResult r = CampaignArchive::Open(url);
    if (!r.archive) {
      std::fprintf(stderr, "%s\n", r.error->message.c_str());
      return 10 + static_cast<int>(r.error->fault);
    }
    const ArchiveAddOutcome added = r.archive->Add(Request(second, FileFormat::QM, false));
    if (added.Failed()) std::fprintf(stderr, "%s\n", added.error->message.c_str());
    return ExitCodeOf(added);
  });
  EXPECT_EQ(code, 10 + static_cast<int>(DbFault::ReadOnly));
  if (!Postgres()) {
    std::filesystem::permissions(Path("campaign.sqlite"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  CampaignArchive archive = Open();
  ExpectOnly(archive, {first});
}

TEST_P(ArchiveFaultTest, FullDiskFailsTheAddAndKeepsTheArchive) {
  const std::string first = Sample("css_sample.dat");
  const std::string big = BigCss("big.css", 3 << 20);
  std::optional<PgDatabase> small;
  std::string url = Url();
  if (Postgres()) {
    const PgServer server = TestServer("pg_small_disk");
    ASSERT_TRUE(server.Available()) << server.missing;
    small.emplace(server);
    ASSERT_TRUE(small->Error().empty()) << small->Error();
    url = small->Url();
  }
  {
    CampaignArchive::OpenResult r = CampaignArchive::Open(url);
    ASSERT_TRUE(r.archive) << r.error->message;
    ASSERT_FALSE(r.archive->Add(Request(first, FileFormat::CSS)).Failed());
  }
  const std::uintmax_t archiveBytes =
      Postgres() ? 0 : std::filesystem::file_size(Path("campaign.sqlite"));
  const int code = InChild([&] {
    if (!Postgres()) {
      // No room beyond a little more than the archive holds now.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{archiveBytes + (256 << 10), archiveBytes + (256 << 10)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    }
    CampaignArchive::OpenResult r = CampaignArchive::Open(url);
    if (!r.archive) return 4;
    const ArchiveAddOutcome added = r.archive->Add(Request(big, FileFormat::CSS));
    if (added.Failed()) std::fprintf(stderr, "%s\n", added.error->message.c_str());
    return ExitCodeOf(added);
  });
  EXPECT_EQ(code, 10 + static_cast<int>(DbFault::DiskFull));
  CampaignArchive::OpenResult r = CampaignArchive::Open(url);
  ASSERT_TRUE(r.archive) << r.error->message;
  ExpectOnly(*r.archive, {first});
}

TEST_P(ArchiveFaultTest, NewerSchemaIsRefused) {
  { CampaignArchive archive = Open(); }
  {
    CampaignArchive archive = Open();
    archive.Engine().Execute(
        "INSERT INTO schema_version (version, applied_at, program) VALUES (99, 'later', 'next')");
  }
  const CampaignArchive::OpenResult r = CampaignArchive::Open(Url());
  ASSERT_FALSE(r.archive);
  EXPECT_NE(r.error->message.find("schema version 99 is newer"), std::string::npos)
      << r.error->message;
  EXPECT_EQ(r.error->message.rfind("archive " + DisplayUrl(Url()), 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveFaultTest,
                         ::testing::Values(ArchiveEngineKind::SQLite,
                                           ArchiveEngineKind::PostgreSQL),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
}  // namespace taviron
