#pragma once

// The campaign archive in one SQLite file: write-ahead logging, so that
// readers never wait for a writer, and one writer at a time.  A writer
// that finds the archive locked waits as the wait policy says, telling
// how long it has waited.

#include <chrono>
#include <memory>
#include <string>

#include "core/archive/archive_engine.h"

struct sqlite3;

namespace taviron {

class SqliteEngine : public DbEngine {
 public:
  // Opens the archive file: Create makes it (and its folder) when missing;
  // Change and Read need it there, and Read opens it read-only (on
  // read-only media as an unchanging file).  Throws DbError.
  explicit SqliteEngine(const std::string& path, DbOpenMode mode = DbOpenMode::Create,
                        DbWaitPolicy wait = {});
  ~SqliteEngine() override;
  SqliteEngine(const SqliteEngine&) = delete;
  SqliteEngine& operator=(const SqliteEngine&) = delete;

  std::string_view Name() const override { return "SQLite"; }
  const SqlDialect& Dialect() const override;
  void Execute(const std::string& sql) override;
  std::unique_ptr<DbStatement> Prepare(const std::string& sql) override;
  std::unique_ptr<DbBulkWriter> BulkWriter(const std::string& table,
                                           const std::vector<std::string>& columns) override;
  void BeginWrite() override;
  void Commit() override;
  void Rollback() noexcept override;
  bool TableExists(const std::string& table) override;

  // The fault of the last failed call, as a DbError to throw.
  DbError LastError(int code, const std::string& doing) const;

 private:
  enum class WaitEnd : std::uint8_t { None, Expired, Cancelled };
  static int Busy(void* self, int count);
  bool KeepWaiting(bool first);
  void Connect(const std::string& uri, int flags);
  void Close() noexcept;
  // Runs a set-up statement, again while the archive is locked (a journal
  // mode change can be refused at once, without the busy wait).
  void SetUp(const std::string& sql);
  // A new archive is written without the write-ahead log until its first
  // bulk write commits, and takes the log then (or when it is closed).
  void TakeWriteAheadLog() noexcept;

  sqlite3* db_ = nullptr;
  bool walPending_ = false;
  bool bulkWritten_ = false;
  std::string path_;
  DbWaitPolicy wait_;
  std::chrono::steady_clock::time_point waitStart_{};
  mutable WaitEnd waitEnd_ = WaitEnd::None;
};

}  // namespace taviron
