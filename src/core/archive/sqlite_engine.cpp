#include "core/archive/sqlite_engine.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

namespace taviron {

namespace {

class SqliteStatement : public DbStatement {
 public:
  SqliteStatement(const SqliteEngine& engine, sqlite3_stmt* stmt) : engine_(engine), stmt_(stmt) {}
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
  sqlite3_stmt* stmt_;
  bool done_ = false;
};

// Times are ISO 8601 text, arrays JSON; tables kept in their key order are
// WITHOUT ROWID.  SQLite has no channel to tell listeners: its readers poll.
constexpr SqlDialect kSqliteDialect{
    .idColumn = "INTEGER PRIMARY KEY AUTOINCREMENT",
    .integerType = "INTEGER",
    .realType = "REAL",
    .timeType = "TEXT",
    .countsType = "TEXT",
    .keyedTableOption = " WITHOUT ROWID",
    .arrayOpen = '[',
    .arrayClose = ']',
    .arrayNull = "null",
    .timeText = "{column}",
    .startPlusLanderTime =
        "strftime('%Y-%m-%dT%H:%M:%SZ', r.start_time, (v.lander_time - "
        "r.first_lander_time) || ' seconds')",
    .spectrumBinView =
        "CREATE VIEW spectrum_bin AS SELECT c.recording_id, c.number, CAST(j.key "
        "AS INTEGER) AS bin, j.value AS counts FROM spectrum_counts c, "
        "json_each(c.counts) j WHERE j.value IS NOT NULL",
    .timeColumnFromText = "",
    // A foreign key costs SQLite one lookup in a page it holds: it stays.
    .keyCheckSetUp = "",
    .keyCheck = "",
    .fastCompression = "",
    // SQLite's b-tree inserts at the end of a recording's rows are cheap.
    .lightIndexes = "",
    .notify = "",
    .identityCatchUp = "",
};

// An INSERT of `rows` rows of `columns` values each, one "?" a value.
std::string MultiRowInsert(const std::string& table, const std::vector<std::string>& columns,
                           int rows) {
  std::string sql = "INSERT INTO " + table + " (";
  std::string row = "(";
  for (size_t i = 0; i < columns.size(); ++i) {
    sql += (i ? ", " : "") + columns[i];
    row += i ? ", ?" : "?";
  }
  row += ")";
  sql += ") VALUES ";
  for (int r = 0; r < rows; ++r) sql += (r ? ", " : "") + row;
  return sql;
}

// Rows gathered into prepared INSERTs of many rows each, so that the cost
// of a statement's step is shared by all its rows; the rows left at the
// end go one INSERT each.  Within the archive's transaction that is
// SQLite's fastest way.
class SqliteBulkWriter : public DbBulkWriter {
 public:
  SqliteBulkWriter(SqliteEngine& engine, std::string table, std::vector<std::string> columns)
      : engine_(engine),
        table_(std::move(table)),
        columns_(std::move(columns)),
        width_(static_cast<int>(columns_.size())),
        rows_(std::max(1, std::min(kMaxRows, kValuesPerInsert / std::max(width_, 1)))) {
    values_.reserve(static_cast<size_t>(rows_ * width_));
  }
  void Null() override { values_.push_back({Kind::Null, 0, 0, {}}); }
  void Int(std::int64_t v) override { values_.push_back({Kind::Int, v, 0, {}}); }
  void Real(double v) override { values_.push_back({Kind::Real, 0, v, {}}); }
  void Text(std::string_view v) override {
    const size_t at = texts_.size();
    texts_.append(v);
    values_.push_back({Kind::Text, static_cast<std::int64_t>(at), 0, v.size()});
  }
  // A JSON array: "[5,null,7]".
  void IntArray(const std::vector<std::int64_t>& values,
                const std::vector<bool>& missing) override {
    std::string text(1, kSqliteDialect.arrayOpen);
    for (size_t i = 0; i < values.size(); ++i) {
      if (i) text.push_back(',');
      if (i < missing.size() && missing[i]) {
        text += kSqliteDialect.arrayNull;
      } else {
        text += std::to_string(values[i]);
      }
    }
    text.push_back(kSqliteDialect.arrayClose);
    Text(text);
  }
  void EndRow() override {
    if (values_.size() != static_cast<size_t>(width_) * static_cast<size_t>(++pending_)) {
      throw DbError(DbFault::Other, "a row for " + table_ + " has the wrong number of values");
    }
    if (pending_ == rows_) Flush();
  }
  void Finish() override {
    if (pending_ == 0) return;
    if (!single_) single_ = engine_.Prepare(MultiRowInsert(table_, columns_, 1));
    for (int r = 0; r < pending_; ++r) Run(*single_, r * width_, width_);
    Clear();
  }

 private:
  static constexpr int kMaxRows = 128;
  static constexpr int kValuesPerInsert = 2048;
  enum class Kind : std::uint8_t { Null, Int, Real, Text };
  struct Value {
    Kind kind;
    std::int64_t i;  // the integer, or where a text starts in texts_
    double d;
    size_t size;  // of a text
  };

  void Flush() {
    if (!batch_) batch_ = engine_.Prepare(MultiRowInsert(table_, columns_, rows_));
    Run(*batch_, 0, rows_ * width_);
    Clear();
  }
  // Binds values [first, first + count) to the statement and runs it.
  void Run(DbStatement& insert, int first, int count) {
    for (int p = 0; p < count; ++p) {
      const Value& v = values_[static_cast<size_t>(first + p)];
      switch (v.kind) {
        case Kind::Null:
          insert.BindNull(p + 1);
          break;
        case Kind::Int:
          insert.BindInt(p + 1, v.i);
          break;
        case Kind::Real:
          insert.BindReal(p + 1, v.d);
          break;
        case Kind::Text:
          insert.BindText(p + 1,
                          std::string_view(texts_.data() + static_cast<size_t>(v.i), v.size));
          break;
      }
    }
    insert.Step();
    insert.Reset();
  }
  void Clear() {
    values_.clear();
    texts_.clear();
    pending_ = 0;
  }

  SqliteEngine& engine_;
  std::string table_;
  std::vector<std::string> columns_;
  int width_;
  int rows_;
  int pending_ = 0;
  std::vector<Value> values_;
  std::string texts_;
  std::unique_ptr<DbStatement> batch_;
  std::unique_ptr<DbStatement> single_;
};

bool IsDiskFullErrno(int e) { return e == ENOSPC || e == EFBIG || e == EDQUOT; }

}  // namespace

namespace {

// A file: URI for sqlite3_open_v2, with the characters URIs give a meaning
// escaped.
std::string FileUri(const std::string& path, const char* query) {
  std::error_code ec;
  std::string absolute = std::filesystem::absolute(path, ec).string();
  if (ec) absolute = path;
  std::string uri = "file:";
  for (char c : absolute) {
    if (c == '%' || c == '?' || c == '#') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      uri += hex;
    } else {
      uri.push_back(c);
    }
  }
  return uri + query;
}

}  // namespace

SqliteEngine::SqliteEngine(const std::string& path, DbOpenMode mode, DbWaitPolicy wait)
    : path_(path), wait_(std::move(wait)) {
  // SQLite counts every allocation under a lock unless told not to, before
  // it starts; nothing here reads the counts.
  static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
  (void)configured;
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (mode == DbOpenMode::Create) {
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
      std::filesystem::create_directories(folder, ec);
      if (ec) {
        throw DbError(DbFault::Unreachable,
                      "its folder " + folder.string() + " cannot be made: " + ec.message());
      }
    }
  } else {
    // Only an add makes an archive: a list or a query of a name typed
    // wrong is an error, not a new empty archive.
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
      throw DbError(DbFault::Unreachable,
                    "its folder " + folder.string() + " does not exist (only an add creates one)");
    }
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
      throw DbError(DbFault::Unreachable,
                    "the file " + path + " does not exist (only an add creates an archive)");
    }
    if (std::filesystem::is_regular_file(status) && std::filesystem::file_size(path, ec) == 0) {
      throw DbError(DbFault::Corrupt, "the file " + path + " is empty: it holds no archive");
    }
  }
  const int common = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  if (mode == DbOpenMode::Read) {
    // Read-only; a folder that cannot be written (read-only media) leaves
    // no room for the shared-memory file of write-ahead logging, and
    // nothing can change the file there: it is read as unchanging.
    const bool folderWritable =
        ::access((folder.empty() ? std::string(".") : folder.string()).c_str(), W_OK) == 0;
    Connect(FileUri(path, folderWritable ? "?mode=ro" : "?mode=ro&immutable=1"),
            SQLITE_OPEN_READONLY | common);
    try {
      Execute("PRAGMA foreign_keys = ON");
      TableExists("schema_version");
    } catch (const DbError& e) {
      if (!folderWritable || e.Fault() == DbFault::Corrupt) {
        Close();
        throw;
      }
      Close();
      Connect(FileUri(path, "?mode=ro&immutable=1"), SQLITE_OPEN_READONLY | common);
    }
    return;
  }
  Connect(FileUri(path, ""),
          SQLITE_OPEN_READWRITE | common | (mode == DbOpenMode::Create ? SQLITE_OPEN_CREATE : 0));
  try {
    // A file that is no database says so at its first read.
    SetUp("PRAGMA foreign_keys = ON");
    if (sqlite3_db_readonly(db_, "main") == 0) {
      // A new archive gets the largest pages: a recording's rows fill them
      // in key order, and every page written through the log costs two
      // writes and a read, so fewer pages make a large add faster.  (An
      // archive there already keeps its page size.)
      SetUp("PRAGMA page_size = 65536");
      SetUp("PRAGMA journal_mode = WAL");
      // In WAL mode a commit is still atomic and durable against a crash
      // of the program; NORMAL leaves out the sync of each commit's log
      // pages until a checkpoint.
      SetUp("PRAGMA synchronous = NORMAL");
    }
    SetUp("PRAGMA cache_size = -65536");
  } catch (...) {
    Close();
    throw;
  }
}

void SqliteEngine::Connect(const std::string& uri, int flags) {
  const int rc = sqlite3_open_v2(uri.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    const DbError e = db_ ? LastError(rc, "opening the file")
                          : DbError(DbFault::Unreachable, "the file cannot be opened");
    Close();
    throw e;
  }
  sqlite3_busy_handler(db_, &SqliteEngine::Busy, this);
}

void SqliteEngine::Close() noexcept {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

int SqliteEngine::Busy(void* self, int count) {
  return static_cast<SqliteEngine*>(self)->KeepWaiting(count == 0) ? 1 : 0;
}

bool SqliteEngine::KeepWaiting(bool first) {
  const auto now = std::chrono::steady_clock::now();
  if (first) waitStart_ = now;
  const double waited = std::chrono::duration<double>(now - waitStart_).count();
  if (wait_.onWait && !wait_.onWait(waited)) {
    waitEnd_ = WaitEnd::Cancelled;
    return false;
  }
  if (waited >= wait_.lockWaitSeconds) {
    waitEnd_ = WaitEnd::Expired;
    return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(waited < 0.2 ? 5 : 25));
  return true;
}

void SqliteEngine::SetUp(const std::string& sql) {
  for (bool first = true;; first = false) {
    try {
      Execute(sql);
      return;
    } catch (const DbError& e) {
      if (e.Fault() != DbFault::Conflict || !KeepWaiting(first)) {
        if (e.Fault() != DbFault::Conflict) throw;
        throw LastError(SQLITE_BUSY, "running \"" + sql + "\"");
      }
    }
  }
}

SqliteEngine::~SqliteEngine() { Close(); }

const SqlDialect& SqliteEngine::Dialect() const { return kSqliteDialect; }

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
      if (waitEnd_ == WaitEnd::Cancelled) {
        fault = DbFault::Cancelled;
        message = "cancelled while waiting for the archive, locked by another program";
      } else if (waitEnd_ == WaitEnd::Expired) {
        fault = DbFault::Locked;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", wait_.lockWaitSeconds);
        message = std::string("another program held the archive locked for ") + seconds +
                  " s, longer than the lock wait allows";
      } else {
        fault = DbFault::Conflict;
        message += " (another program is writing to the archive)";
      }
      waitEnd_ = WaitEnd::None;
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
  return std::make_unique<SqliteStatement>(*this, stmt);
}

std::unique_ptr<DbBulkWriter> SqliteEngine::BulkWriter(const std::string& table,
                                                       const std::vector<std::string>& columns) {
  return std::make_unique<SqliteBulkWriter>(*this, table, columns);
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
