#include "support/archive_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "core/archive/postgres_engine.h"
#include "simulator/scenario.h"

namespace taviron::testing_archive {

namespace fs = std::filesystem;

PgServer TestServer(const std::string& name) {
  const std::string state = std::string(TAVIRON_BINARY_DIR) + "/" + name + ".env";
  if (!fs::exists(state)) {
    PgServer s;
    s.missing =
        "no test server was started (" + name + ".env is missing; run the tests with ctest)";
    return s;
  }
  return ServerOfState(state);
}

PgServer ServerOfState(const std::string& stateFile) {
  PgServer s;
  std::ifstream in(stateFile);
  if (!in) {
    s.missing = "no test server was started (" + stateFile + " is missing)";
    return s;
  }
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
    if (key == "TAVIRON_PG_MISSING") s.missing = value;
    if (key == "TAVIRON_PG_HOST") s.host = value;
    if (key == "TAVIRON_PG_USER") s.user = value;
    if (key == "TAVIRON_PG_PASSWORD_USER") s.passwordUser = value;
    if (key == "TAVIRON_PG_PASSFILE") s.passfile = value;
  }
  if (s.missing.empty() && s.user.empty()) s.missing = "the test server did not start";
  return s;
}

RestartablePgServer::RestartablePgServer(const std::string& name)
    : state_(std::string(TAVIRON_BINARY_DIR) + "/" + name + ".env"), server_(TestServer(name)) {}

RestartablePgServer::~RestartablePgServer() {
  if (halted_) Resume();
}

bool RestartablePgServer::Halt() {
  halted_ = true;
  return Script("halt");
}

bool RestartablePgServer::Resume() {
  const bool resumed = Script("resume");
  if (resumed) halted_ = false;
  return resumed;
}

bool RestartablePgServer::Script(const std::string& action) {
  const std::string command = "bash '" + std::string(TAVIRON_SOURCE_DIR) +
                              "/scripts/pg-test-server' " + action + " '" + state_ + "'";
  return std::system(command.c_str()) == 0;
}

// The parts are inserted as they are, so they must not need percent-encoding.
std::string PgUrl(const PgServer& server, const std::string& database, const std::string& user) {
  return "postgresql:///" + database + "?host=" + server.host + "&user=" + user;
}

PgDatabase::PgDatabase(const PgServer& server) : server_(server) {
  // The process id separates test processes running at once, the serial number separates databases
  // within one process, and the random part guards against leftovers from a reused process id.
  // Lower-case letters, digits and underscores need no quoting in SQL.
  static std::atomic<int> serial{0};
  std::random_device random;
  name_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + "_" +
          std::to_string(random() % 100000);
  try {
    // A database can't be created from within itself, so this connects to "postgres". The schema
    // grant below needs a second connection, because schemas belong to the new database.
    PostgresEngine admin(PgUrl(server_, "postgres", server_.user));
    admin.Execute("CREATE DATABASE " + name_ + " TEMPLATE template0");
    admin.Execute("GRANT ALL ON DATABASE " + name_ + " TO " + server_.passwordUser);
    url_ = PgUrl(server_, name_, server_.user);
    PostgresEngine owner(url_);
    owner.Execute("GRANT ALL ON SCHEMA public TO " + server_.passwordUser);
  } catch (const DbError& e) {
    // Kept instead of thrown, so the owner must check Error() before using the URL.
    error_ = e.what();
  }
}

PgDatabase::~PgDatabase() {
  try {
    PostgresEngine admin(PgUrl(server_, "postgres", server_.user));
    // FORCE ends sessions still connected, which would otherwise block the drop. IF EXISTS covers
    // a constructor that failed early.
    admin.Execute("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
  } catch (const DbError&) {
  }
}

std::string EngineName(ArchiveEngineKind engine) {
  return engine == ArchiveEngineKind::SQLite ? "SQLite" : "PostgreSQL";
}

void ArchiveTest::SetUp() {
  const std::string sample = std::string(TAVIRON_SOURCE_DIR) + "/sample";
  StartupResult start = StartUp(sample, sample);
  ASSERT_TRUE(start.session) << (start.error ? start.error->message : "");
  config_ = std::move(start.session);
  if (Postgres()) {
    const PgServer server = TestServer();
    // Skipping in SetUp also skips the test body. TearDown still runs, and resetting the empty pg_
    // does nothing.
    if (!server.Available()) GTEST_SKIP() << "PostgreSQL cases skipped: " << server.missing;
    pg_.emplace(server);
    ASSERT_TRUE(pg_->Error().empty()) << pg_->Error();
    url_ = pg_->Url();
  } else {
    url_ = "sqlite:" + Path("campaign.sqlite");
  }
}

void ArchiveTest::TearDown() { pg_.reset(); }

CampaignArchive ArchiveTest::Open() {
  CampaignArchive::OpenResult r = CampaignArchive::Open(url_);
  if (!r.archive) {
    ADD_FAILURE() << r.error->message;
    // There is no archive to return, so the exception ends the test after the failure is recorded.
    throw std::runtime_error(r.error->message);
  }
  return std::move(*r.archive);
}

ArchiveAddRequest ArchiveTest::Request(const std::string& path, FileFormat format,
                                       bool byteReverse) {
  SessionConfiguration c;
  c.BaseDirectory = config_->BaseDirectory();
  c.RealTimeLogPath = config_->RealTimeLogPath();
  c.Thermocouple = config_->Thermocouple();
  c.Sensors = config_->Sensors();
  c.Pressure = config_->Pressure();
  c.Limits = config_->Limits();
  return ArchiveAddRequest{path, format, byteReverse, std::move(c)};
}

// Tests work on the copy, so the original stays unchanged. Asking for the same name again restores
// its content.
std::string ArchiveTest::Sample(const std::string& name) {
  const fs::path to = dir_ / name;
  fs::copy_file(fs::path(TAVIRON_SOURCE_DIR) / "sample" / name, to,
                fs::copy_options::overwrite_existing);
  return to.string();
}

Session ArchiveTest::Loaded(const std::string& path, FileFormat format, bool byteReverse) {
  Session s(Request(path, format, byteReverse).configuration);
  s.SetByteReverse(byteReverse);
  const LoadOutcome r = s.Load(path, format);
  EXPECT_FALSE(r.Failed()) << r.Message();
  return s;
}

std::string ArchiveTest::BigCss(const std::string& name, std::int64_t bytes) {
  const std::string path = Path(name);
  std::string error;
  EXPECT_TRUE(sim::WriteBigFile(path, sim::SimFormat::CSS, bytes, true, &error)) << error;
  return path;
}

std::string ArchiveTest::ReadOnlyUrl(const std::string& sqliteFile) {
  // The URL already has a query part, hence the ampersand. Decoded, the option reads "-c
  // default_transaction_read_only=on", which applies to each session opened with it.
  if (Postgres()) return Url() + "&options=-c%20default_transaction_read_only%3Don";
  fs::permissions(sqliteFile,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  return "sqlite:" + sqliteFile;
}

int ArchiveTest::InChildNotRoot(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Exit code 3 is taken by a failed change of user, so `work` should return other values. _exit
    // skips the exit handlers and buffered output that the child inherited from the parent.
    if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
    ::_exit(work());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::vector<std::string>> ArchiveTest::QueryRows(CampaignArchive& archive,
                                                             const ArchiveQuery& q) {
  std::ostringstream out;
  const auto e = archive.Query(q, out);
  EXPECT_FALSE(e) << e->message;
  return ParseAnalysisTable(out.str(), q.delimiter);
}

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

// Walks the text once, tracking whether it is inside quotes, where delimiters and line ends are
// plain characters. A row is added only at a line end, so the last line needs one. For example,
// a,"b,""c""" gives the fields a and b,"c".
std::vector<std::vector<std::string>> ParseAnalysisTable(const std::string& text, char d) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Must be tested before the closing quote, or a doubled quote would end the field's quoting.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == d) {
      row.push_back(field);
      field.clear();
    } else if (c == '\n') {
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
    } else {
      field.push_back(c);
    }
  }
  return rows;
}

}  // namespace taviron::testing_archive
