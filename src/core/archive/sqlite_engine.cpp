#include "core/archive/sqlite_engine.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace taviron {

namespace {

// How long a writer waits for another one to finish before it reports the
// archive busy.
constexpr int kBusyTimeoutMs = 120000;

class SqliteStatement : public DbStatement {
 public:
  SqliteStatement(const SqliteEngine& engine, sqlite3* db, sqlite3_stmt* stmt)
      : engine_(engine), db_(db), stmt_(stmt) {}
  ~SqliteStatement() override { sqlite3_finalize(stmt_); }

  void BindNull(int i) override { Check(sqlite3_bind_null(stmt_, i)); }
  void BindInt(int i, std::int64_t v) override { Check(sqlite3_bind_int64(stmt_, i, v)); }
  void BindReal(int i, double v) override { Check(sqlite3_bind_double(stmt_, i, v)); }
  void BindText(int i, std::string_view v) override {
    Check(sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  }
  bool Step() override {
    if (done_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc == SQLITE_DONE) return false;
    const DbError e = engine_.LastError(rc, "running a statement");
    sqlite3_reset(stmt_);
    throw e;
  }
  bool IsNull(int c) const override { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
  std::int64_t Int(int c) const override { return sqlite3_column_int64(stmt_, c); }
  double Real(int c) const override { return sqlite3_column_double(stmt_, c); }
  std::string Text(int c) const override {
    const unsigned char* t = sqlite3_column_text(stmt_, c);
    const int n = sqlite3_column_bytes(stmt_, c);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n))
             : std::string();
  }
  void Reset() override {
    sqlite3_reset(stmt_);
    done_ = false;
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) throw engine_.LastError(rc, "binding a value");
  }
  const SqliteEngine& engine_;
  sqlite3* db_;
  sqlite3_stmt* stmt_;
  bool done_ = false;
};

// Rows through one prepared INSERT: within the archive's transaction that
// is SQLite's fastest way.
class SqliteBulkWriter : public DbBulkWriter {
 public:
  explicit SqliteBulkWriter(std::unique_ptr<DbStatement> insert) : insert_(std::move(insert)) {}
  void Null() override { insert_->BindNull(++column_); }
  void Int(std::int64_t v) override { insert_->BindInt(++column_, v); }
  void Real(double v) override { insert_->BindReal(++column_, v); }
  void Text(std::string_view v) override { insert_->BindText(++column_, v); }
  void EndRow() override {
    insert_->Step();
    insert_->Reset();
    column_ = 0;
  }
  void Finish() override {}

 private:
  std::unique_ptr<DbStatement> insert_;
  int column_ = 0;
};

bool IsDiskFullErrno(int e) { return e == ENOSPC || e == EFBIG || e == EDQUOT; }

}  // namespace

SqliteEngine::SqliteEngine(const std::string& path) : path_(path) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      throw DbError(DbFault::Unreachable,
                    "its folder " + folder.string() + " cannot be made: " + ec.message());
    }
  }
  const int rc = sqlite3_open_v2(
      path.c_str(), &db_,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
      nullptr);
  if (rc != SQLITE_OK) {
    const DbError e = db_ ? LastError(rc, "opening the file")
                          : DbError(DbFault::Unreachable, "the file cannot be opened");
    sqlite3_close(db_);
    db_ = nullptr;
    throw e;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  try {
    // A file that is no database says so at its first read.
    Execute("PRAGMA foreign_keys = ON");
    if (sqlite3_db_readonly(db_, "main") == 0) {
      Execute("PRAGMA journal_mode = WAL");
      // In WAL mode a commit is still atomic and durable against a crash
      // of the program; NORMAL leaves out the sync of each commit's log
      // pages until a checkpoint.
      Execute("PRAGMA synchronous = NORMAL");
    }
    Execute("PRAGMA cache_size = -65536");
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

SqliteEngine::~SqliteEngine() {
  if (db_) sqlite3_close_v2(db_);
}

DbError SqliteEngine::LastError(int code, const std::string& doing) const {
  const int primary = code & 0xff;
  std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  const int sysErrno = db_ ? sqlite3_system_errno(db_) : 0;
  DbFault fault = DbFault::Other;
  switch (primary) {
    case SQLITE_READONLY:
      fault = DbFault::ReadOnly;
      if (::access(path_.c_str(), W_OK) != 0) message += " (the file is read-only)";
      break;
    case SQLITE_FULL:
      fault = DbFault::DiskFull;
      message += " (disk full or file size limit reached)";
      break;
    case SQLITE_IOERR:
      // A write that fails is nearly always a full disk or a file size
      // limit; the system's error number is not kept reliably.
      if (IsDiskFullErrno(sysErrno)) {
        fault = DbFault::DiskFull;
        message += std::string(" (") + std::strerror(sysErrno) + ")";
      } else if (code == SQLITE_IOERR_WRITE || code == SQLITE_IOERR_FSYNC ||
                 code == SQLITE_IOERR_TRUNCATE || code == SQLITE_IOERR_SHMSIZE) {
        fault = DbFault::DiskFull;
        message += " (the disk may be full or a file size limit reached)";
      }
      break;
    case SQLITE_CANTOPEN:
      fault = DbFault::Unreachable;
      if (sysErrno != 0) message += std::string(" (") + std::strerror(sysErrno) + ")";
      break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      fault = DbFault::ReadOnly;
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      fault = DbFault::Conflict;
      message += " (another program is writing to the archive)";
      break;
    case SQLITE_CONSTRAINT:
      if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
        fault = DbFault::Conflict;
      }
      break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      fault = DbFault::Corrupt;
      break;
    case SQLITE_INTERRUPT:
      fault = DbFault::Cancelled;
      break;
    default:
      break;
  }
  return DbError(fault, message + " while " + doing);
}

void SqliteEngine::Execute(const std::string& sql) {
  char* error = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
  sqlite3_free(error);
  if (rc != SQLITE_OK) throw LastError(rc, "running \"" + sql.substr(0, 40) + "\"");
}

std::unique_ptr<DbStatement> SqliteEngine::Prepare(const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    throw LastError(rc, "preparing a statement");
  }
  return std::make_unique<SqliteStatement>(*this, db_, stmt);
}

std::unique_ptr<DbBulkWriter> SqliteEngine::BulkWriter(const std::string& table,
                                                       const std::vector<std::string>& columns) {
  std::string sql = "INSERT INTO " + table + " (";
  std::string values;
  for (size_t i = 0; i < columns.size(); ++i) {
    sql += (i ? ", " : "") + columns[i];
    values += i ? ", ?" : "?";
  }
  sql += ") VALUES (" + values + ")";
  return std::make_unique<SqliteBulkWriter>(Prepare(sql));
}

void SqliteEngine::BeginWrite() { Execute("BEGIN IMMEDIATE"); }

void SqliteEngine::Commit() { Execute("COMMIT"); }

void SqliteEngine::Rollback() noexcept {
  if (db_ && sqlite3_get_autocommit(db_) == 0)
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteEngine::TableExists(const std::string& table) {
  auto q = Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  q->BindText(1, table);
  return q->Step();
}

}  // namespace taviron
