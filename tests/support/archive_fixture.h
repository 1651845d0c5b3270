#pragma once

// Archives for the archive tests: a fresh SQLite file, or a fresh database
// on the PostgreSQL server that the test command starts (see
// scripts/pg-test-server), and the sample recordings with the sample
// configuration.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/archive_url.h"
#include "core/archive/campaign_archive.h"
#include "core/shell/session.h"
#include "support/temp_dir.h"

namespace taviron::testing_archive {

// One of the test servers: "pg_server", or "pg_small_disk" (started under a
// file size limit).
struct PgServer {
  std::string missing;  // why there is none (the binaries are not installed)
  std::string host;     // socket folder
  std::string user;     // superuser
  std::string passwordUser;
  std::string passfile;
  bool Available() const { return missing.empty() && !host.empty(); }
};
PgServer TestServer(const std::string& name = "pg_server");
// The server that scripts/pg-test-server wrote `stateFile` of.
PgServer ServerOfState(const std::string& stateFile);

// A test server that a test stops and starts again ("pg_restartable",
// which no other test uses: the shared ones must not be stopped).  It is
// running again at destruction, whatever the test did.
class RestartablePgServer {
 public:
  explicit RestartablePgServer(const std::string& name = "pg_restartable");
  ~RestartablePgServer();
  RestartablePgServer(const RestartablePgServer&) = delete;
  RestartablePgServer& operator=(const RestartablePgServer&) = delete;
  const PgServer& Server() const { return server_; }
  // A fast shutdown (the clients' connections cut), and a start again on
  // the same socket and data: whether the script succeeded.
  bool Halt();
  bool Resume();

 private:
  bool Script(const std::string& action);
  std::string state_;
  PgServer server_;
  bool halted_ = false;
};

// A database of its own on a server, dropped at destruction.
class PgDatabase {
 public:
  explicit PgDatabase(const PgServer& server);
  ~PgDatabase();
  PgDatabase(const PgDatabase&) = delete;
  PgDatabase& operator=(const PgDatabase&) = delete;
  const std::string& Url() const { return url_; }
  const std::string& Error() const { return error_; }
  const std::string& Name() const { return name_; }

 private:
  PgServer server_;
  std::string name_;
  std::string url_;
  std::string error_;
};

// "postgresql:///DB?host=HOST&user=USER".
std::string PgUrl(const PgServer& server, const std::string& database, const std::string& user);

std::string EngineName(ArchiveEngineKind engine);

// A test over each engine: a temporary folder and an empty archive.
class ArchiveTest : public ::testing::TestWithParam<ArchiveEngineKind> {
 protected:
  void SetUp() override;
  void TearDown() override;

  bool Postgres() const { return GetParam() == ArchiveEngineKind::PostgreSQL; }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  const std::string& Url() const { return url_; }
  // The archive, opened afresh.
  CampaignArchive Open();
  // A session with the sample configuration (and the sample range files).
  Session& Configured() { return *config_; }
  ArchiveAddRequest Request(const std::string& path, FileFormat format, bool byteReverse = true);
  // A sample recording ("css_sample.dat", ...) copied into the folder.
  std::string Sample(const std::string& name);
  // A session that has loaded `path` as the File menu does.
  Session Loaded(const std::string& path, FileFormat format, bool byteReverse = true);
  // A CSS file of about `bytes` of the simulated session, low byte first.
  std::string BigCss(const std::string& name, std::int64_t bytes);
  // The archive made read-only: PostgreSQL through read-only transactions,
  // SQLite by the permissions of its file (already at `sqliteFile`).
  std::string ReadOnlyUrl(const std::string& sqliteFile);
  // Runs `work` in a child process that is not root (root writes whatever
  // the permissions say); its exit code, -1 when it died.
  static int InChildNotRoot(const std::function<int()>& work);
  // Rows of an analysis table, split into fields.
  std::vector<std::vector<std::string>> QueryRows(CampaignArchive& archive, const ArchiveQuery& q);

  test::TempDir tmp_{"archive"};
  std::filesystem::path dir_ = tmp_.Path();
  std::string url_;
  std::optional<PgDatabase> pg_;
  std::optional<Session> config_;
};

// What a query of every table says of the archive's recordings.
std::string Everything(CampaignArchive& archive);
// The content index and the recording rows as stored.
std::string Stored(CampaignArchive& archive);

// Splits an analysis table into rows of fields (quotes undone).
std::vector<std::vector<std::string>> ParseAnalysisTable(const std::string& text, char d = ',');

}  // namespace taviron::testing_archive
