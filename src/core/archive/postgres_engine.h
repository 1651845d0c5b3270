#pragma once

// The campaign archive on a PostgreSQL server, through libpq.  Write
// transactions run serializable; rows are written in bulk with binary COPY.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive_engine.h"

struct pg_conn;
struct pg_result;

namespace taviron {

class PostgresEngine : public DbEngine {
 public:
  // Connects with a postgresql:// URL (libpq reads the password from
  // PGPASSWORD or the password file), with TCP keepalives, a connect
  // timeout, a statement timeout and the wait policy's lock timeout; Read
  // makes every transaction read-only.  Throws DbError.
  explicit PostgresEngine(const std::string& url, DbOpenMode mode = DbOpenMode::Create,
                          const DbWaitPolicy& wait = {});
  ~PostgresEngine() override;
  PostgresEngine(const PostgresEngine&) = delete;
  PostgresEngine& operator=(const PostgresEngine&) = delete;

  std::string_view Name() const override { return "PostgreSQL"; }
  const SqlDialect& Dialect() const override;
  void Execute(const std::string& sql) override;
  std::unique_ptr<DbStatement> Prepare(const std::string& sql) override;
  std::unique_ptr<DbBulkWriter> BulkWriter(const std::string& table,
                                           const std::vector<std::string>& columns) override;
  // A large recording's rows go into a new table of their own, checked to
  // name the recording only, without indexes while they are copied; the
  // data table's indexes are then built on it in one sorted pass each, and
  // at commit the data table inherits it, so that the rows appear in the
  // data table with the rest of the add or, rolled back, not at all.
  std::unique_ptr<DbBulkWriter> NewRecordingWriter(
      const std::string& table, std::int64_t recording, std::int64_t rows,
      const std::vector<std::string>& columns) override;
  void DropRecordingTables(std::int64_t recording) override;
  void BeginWrite() override;
  void Commit() override;
  void Rollback() noexcept override;
  bool TableExists(const std::string& table) override;

  pg_conn* Connection() const { return conn_; }
  // The fault of a failed result (or of the connection when `result` is
  // null).  The result is not freed.
  DbError ErrorOf(const pg_result* result, const std::string& doing) const;

  // The next result of what was sent, nullptr after the last.  The wait
  // for it is told to the wait policy (`tell`: as a wait, else as none),
  // which may cancel the statement, and given up with a DbError when the
  // server says nothing for far longer than its statement timeout.
  pg_result* NextResult(bool tell = true) const;
  // Sends what is queued, waiting as NextResult does.
  void Flush() const;
  // Runs SQL that works at length without waiting for anyone (an index
  // built): the time it takes is not told as a wait.
  void Work(const std::string& sql);

 private:
  // All results of a statement sent (`sent`: the PQsend... call's answer):
  // the first failed one, or else the first.
  pg_result* Exchange(int sent, const std::string& doing, bool tell = true);
  void Run(const std::string& sql, bool tell);
  void Patience(std::chrono::steady_clock::time_point since, bool tell) const;

  pg_conn* conn_ = nullptr;
  int nextStatement_ = 1;
  // The tables of new recordings' rows the data tables inherit at commit.
  std::vector<std::string> joins_;
  DbWaitPolicy wait_;
  mutable bool cancelSent_ = false;
};

// "?" parameters as PostgreSQL writes them ($1, $2, ...); question marks
// inside quoted literals and identifiers stay.
std::string NumberedParameters(const std::string& sql);

}  // namespace taviron
