#pragma once

// The campaign archive in one SQLite file: write-ahead logging, so that
// readers never wait for a writer, and one writer at a time.

#include <memory>
#include <string>

#include "core/archive/archive_engine.h"

struct sqlite3;

namespace taviron {

class SqliteEngine : public DbEngine {
 public:
  // Opens (creating when missing, with its folder) the archive file.
  // Throws DbError.
  explicit SqliteEngine(const std::string& path);
  ~SqliteEngine() override;
  SqliteEngine(const SqliteEngine&) = delete;
  SqliteEngine& operator=(const SqliteEngine&) = delete;

  std::string_view Name() const override { return "SQLite"; }
  bool IsPostgres() const override { return false; }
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
  sqlite3* db_ = nullptr;
  std::string path_;
};

}  // namespace taviron
