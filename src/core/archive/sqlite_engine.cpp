#include "core/archive/sqlite_engine.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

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
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may go
    // away before Step.
    Check(sqlite3_bind_text64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  }
  bool Step() override {
    // Without this latch another sqlite3_step after the end would start the statement again, and
    // an INSERT would run twice. A failed step sets it too, so Reset is needed before the next
    // run.
    if (done_) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc == SQLITE_DONE) return false;
    // The error is built before the reset, while the connection still holds the message of this
    // failure.
    const DbError e = engine_.LastError(rc, "running a statement");
    sqlite3_reset(stmt_);
    throw e;
  }
  bool IsNull(int c) const override { return sqlite3_column_type(stmt_, c) == SQLITE_NULL; }
  std::int64_t Int(int c) const override { return sqlite3_column_int64(stmt_, c); }
  double Real(int c) const override { return sqlite3_column_double(stmt_, c); }
  std::string Text(int c) const override {
    const unsigned char* t = sqlite3_column_text(stmt_, c);
    // The length is asked for after sqlite3_column_text, which may convert the value to UTF-8
    // first and so change its byte count. Taking the length also keeps text with embedded zero
    // bytes whole. NULL comes out as an empty string; IsNull tells the two apart.
    const int n = sqlite3_column_bytes(stmt_, c);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n))
             : std::string();
  }
  void Reset() override {
    // The bound values survive a reset; they stay until they are bound again.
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

// An INSERT of `rows` rows of `columns` values each, one "?" a value.  A
// row that breaks a constraint rolls the whole transaction back: the
// writer's rows are all or nothing anyway, and SQLite then keeps no
// statement journal, which for a statement that changes pages already in
// the file is a copy of every such page for every statement.
std::string MultiRowInsert(const std::string& table, const std::vector<std::string>& columns,
                           int rows) {
  std::string sql = "INSERT OR ROLLBACK INTO " + table + " (";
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
//
// The rows are made on the caller's thread and written on a thread of the
// writer's own, chunk by chunk, so that making the next rows (conversion,
// decoding) runs while SQLite stores the last ones.  The connection is the
// writer's alone until Finish() returns: no other statement runs
// meanwhile.  A fault of the writing thread is thrown at the caller's next
// row or at Finish(); a writer dropped unfinished (the caller's fault, a
// cancel) stops its thread after the statement it runs.
//
// A foreign key checked row by row makes SQLite keep a statement journal
// too: the writer's statements run without it, and the keys its rows name
// are looked up once each when it finishes (a bulk write names one
// recording), as the row-by-row check would have found them.
class SqliteBulkWriter : public DbBulkWriter {
 public:
  SqliteBulkWriter(SqliteEngine& engine, sqlite3* db, std::string table,
                   std::vector<std::string> columns)
      : engine_(engine),
        db_(db),
        table_(std::move(table)),
        columns_(std::move(columns)),
        width_(static_cast<int>(columns_.size())),
        rows_(std::max(1, std::min(kMaxRows, kValuesPerInsert / std::max(width_, 1)))),
        chunkRows_(rows_ * kInsertsPerChunk) {
    current_.values.reserve(static_cast<size_t>(chunkRows_ * width_));
    int keysOn = 0;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FKEY, -1, &keysOn);
    // Outside a transaction each statement commits: its keys are checked
    // row by row then.
    if (keysOn && sqlite3_get_autocommit(db_) == 0) FindKeys();
  }
  ~SqliteBulkWriter() override {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
    for (sqlite3_stmt* s : {batch_, single_}) sqlite3_finalize(s);
    KeysOn();
  }

  void Null() override { current_.values.push_back({Kind::Null, {}}); }
  void Int(std::int64_t v) override {
    if (!keys_.empty()) NoteKey(v);
    Value value{Kind::Int, {}};
    value.i = v;
    current_.values.push_back(value);
  }
  void Real(double v) override {
    if (!keys_.empty()) NoteKey(std::nullopt);
    Value value{Kind::Real, {}};
    value.d = v;
    current_.values.push_back(value);
  }
  void Text(std::string_view v) override {
    if (v.size() > kMaxChunkText) {
      throw DbError(DbFault::Other, "a text for " + table_ + " is too long to be stored");
    }
    if (!keys_.empty()) NoteKey(std::nullopt);
    Value value{Kind::Text, {}};
    value.text = {static_cast<std::uint32_t>(current_.texts.size()),
                  static_cast<std::uint32_t>(v.size())};
    current_.texts.append(v);
    current_.values.push_back(value);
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
    if (current_.values.size() != static_cast<size_t>(width_) * static_cast<size_t>(++pending_)) {
      throw DbError(DbFault::Other, "a row for " + table_ + " has the wrong number of values");
    }
    // A chunk's texts are found by 32-bit offsets: a chunk of long texts
    // goes early.
    if (pending_ == chunkRows_ || current_.texts.size() > kMaxChunkText) HandOver();
  }
  void Finish() override {
    if (!worker_.joinable()) {
      // Fewer rows than a chunk (a live batch): written here, with no
      // thread to start.
      current_.rows = pending_;
      pending_ = 0;
      WriteChunk(current_);
    } else {
      if (pending_ > 0) HandOver();
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        finishing_ = true;
      }
      changed_.notify_all();
      worker_.join();
      if (error_) std::rethrow_exception(error_);
    }
    KeysOn();
    CheckKeys();
    // The texts bound last are the writer's: no statement keeps them.
    for (sqlite3_stmt* s : {batch_, single_}) {
      if (s) sqlite3_clear_bindings(s);
    }
  }

 private:
  static constexpr int kMaxRows = 128;
  static constexpr int kValuesPerInsert = 2048;
  static constexpr int kInsertsPerChunk = 8;
  // Chunks made and not yet written, at most.
  static constexpr size_t kChunksAhead = 4;
  static constexpr size_t kMaxChunkText = size_t{1} << 30;
  enum class Kind : std::uint8_t { Null, Int, Real, Text };
  struct TextSpan {
    std::uint32_t at;  // where the text starts in the chunk's texts
    std::uint32_t size;
  };
  struct Value {
    Kind kind;
    union {
      std::int64_t i;
      double d;
      TextSpan text;
    };
  };
  struct Chunk {
    std::vector<Value> values;
    std::string texts;
    int rows = 0;
  };

  // A foreign key of the table: the column of the writer's rows that holds
  // it, what it names, and the values the rows gave it.
  struct Key {
    size_t column;
    std::string parent;
    std::string parentColumn;
    std::unordered_set<std::int64_t> values;
    std::optional<std::int64_t> last;
    // A value other than an integer or null: the table is checked whole.
    bool other = false;
  };

  // The table's foreign keys of one column each, and foreign keys off for
  // the writer's statements (a key of several columns, or one that names
  // no column, is checked with the whole table).
  void FindKeys() {
    sqlite3_stmt* list = PrepareStatement(
        "SELECT id, \"table\", \"from\", \"to\" FROM "
        "pragma_foreign_key_list(?) ORDER BY id, seq");
    sqlite3_bind_text(list, 1, table_.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::int64_t> ids;
    std::vector<Key> keys;
    while (sqlite3_step(list) == SQLITE_ROW) {
      const auto text = [&](int c) {
        const unsigned char* t = sqlite3_column_text(list, c);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
      };
      const std::int64_t id = sqlite3_column_int64(list, 0);
      const std::string from = text(2);
      const auto column = std::find(columns_.begin(), columns_.end(), from);
      if (!ids.empty() && ids.back() == id) {
        wholeTable_ = true;
        continue;
      }
      ids.push_back(id);
      if (text(3).empty()) {
        wholeTable_ = true;
      } else if (column != columns_.end()) {
        keys.push_back(
            {static_cast<size_t>(column - columns_.begin()), text(1), text(3), {}, {}, false});
      }
    }
    sqlite3_finalize(list);
    if (ids.empty()) return;
    keys_ = std::move(keys);
    keyOfColumn_.assign(columns_.size(), -1);
    for (size_t k = 0; k < keys_.size(); ++k) keyOfColumn_[keys_[k].column] = static_cast<int>(k);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FKEY, 0, nullptr);
    keysOff_ = true;
    if (keys_.empty()) keyOfColumn_.clear();
  }

  void NoteKey(std::optional<std::int64_t> v) {
    const size_t column =
        current_.values.size() - static_cast<size_t>(pending_) * static_cast<size_t>(width_);
    if (column >= keyOfColumn_.size() || keyOfColumn_[column] < 0) return;
    Key& key = keys_[static_cast<size_t>(keyOfColumn_[column])];
    if (!v) {
      key.other = true;
    } else if (key.last != v) {
      key.values.insert(*v);
      key.last = v;
    }
  }

  void KeysOn() noexcept {
    if (!keysOff_) return;
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FKEY, 1, nullptr);
    keysOff_ = false;
  }

  // Every key the rows named is there.
  void CheckKeys() {
    for (Key& key : keys_) {
      if (key.other) wholeTable_ = true;
      if (key.other || key.values.empty()) continue;
      sqlite3_stmt* q = PrepareStatement("SELECT 1 FROM \"" + key.parent + "\" WHERE \"" +
                                         key.parentColumn + "\" = ?");
      for (const std::int64_t v : key.values) {
        sqlite3_bind_int64(q, 1, v);
        const int rc = sqlite3_step(q);
        sqlite3_reset(q);
        if (rc == SQLITE_ROW) continue;
        sqlite3_finalize(q);
        if (rc != SQLITE_DONE) throw engine_.LastError(rc, "checking the rows' keys");
        throw DbError(DbFault::Other, "FOREIGN KEY constraint failed: a row of " + table_ +
                                          " names " + key.parent + " " + std::to_string(v) +
                                          ", which is not there");
      }
      sqlite3_finalize(q);
    }
    if (!wholeTable_) return;
    sqlite3_stmt* q = PrepareStatement("SELECT 1 FROM pragma_foreign_key_check(?)");
    sqlite3_bind_text(q, 1, table_.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(q);
    sqlite3_finalize(q);
    if (rc == SQLITE_ROW) {
      throw DbError(DbFault::Other,
                    "FOREIGN KEY constraint failed: a row of " + table_ + " names a row not there");
    }
    if (rc != SQLITE_DONE) throw engine_.LastError(rc, "checking the rows' keys");
  }

  sqlite3_stmt* PrepareStatement(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc =
        sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      throw engine_.LastError(rc, "preparing a statement");
    }
    return stmt;
  }

  // Gives the rows made so far to the writing thread (started with the
  // first chunk), waiting while it is kChunksAhead chunks behind.
  void HandOver() {
    current_.rows = pending_;
    pending_ = 0;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return error_ || waiting_.size() < kChunksAhead; });
      if (error_) std::rethrow_exception(error_);
      waiting_.push_back(std::move(current_));
      if (!spare_.empty()) {
        current_ = std::move(spare_.back());
        spare_.pop_back();
      } else {
        current_ = Chunk();
      }
    }
    changed_.notify_all();
    current_.values.clear();
    current_.texts.clear();
    if (!worker_.joinable()) worker_ = std::thread([this] { Write(); });
  }

  // The writing thread: chunk after chunk until finished, stopped or
  // failed.
  void Write() {
    for (;;) {
      Chunk chunk;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return stop_ || finishing_ || !waiting_.empty(); });
        if (stop_ || waiting_.empty()) return;
        chunk = std::move(waiting_.front());
        waiting_.pop_front();
      }
      changed_.notify_all();
      try {
        WriteChunk(chunk);
      } catch (...) {
        {
          const std::lock_guard<std::mutex> lock(mutex_);
          error_ = std::current_exception();
        }
        changed_.notify_all();
        return;
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        spare_.push_back(std::move(chunk));
        if (stop_) return;
      }
    }
  }

  // Whole INSERTs of rows_ rows, then one INSERT a row for the rest.
  void WriteChunk(const Chunk& chunk) {
    int row = 0;
    for (; row + rows_ <= chunk.rows; row += rows_) {
      if (!batch_) batch_ = PrepareInsert(rows_);
      Run(batch_, chunk, row * width_, rows_ * width_);
    }
    for (; row < chunk.rows; ++row) {
      if (!single_) single_ = PrepareInsert(1);
      Run(single_, chunk, row * width_, width_);
    }
  }

  sqlite3_stmt* PrepareInsert(int rows) {
    const std::string sql = MultiRowInsert(table_, columns_, rows);
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      throw engine_.LastError(rc, "preparing a statement");
    }
    return stmt;
  }

  // Binds values [first, first + count) of the chunk to the statement and
  // runs it.  Texts are bound in place: the chunk outlives the step.
  void Run(sqlite3_stmt* insert, const Chunk& chunk, int first, int count) {
    const Value* v = chunk.values.data() + first;
    for (int p = 1; p <= count; ++p, ++v) {
      int rc = SQLITE_OK;
      switch (v->kind) {
        case Kind::Null:
          rc = sqlite3_bind_null(insert, p);
          break;
        case Kind::Int:
          rc = sqlite3_bind_int64(insert, p, v->i);
          break;
        case Kind::Real:
          rc = sqlite3_bind_double(insert, p, v->d);
          break;
        case Kind::Text:
          rc = sqlite3_bind_text64(insert, p, chunk.texts.data() + v->text.at, v->text.size,
                                   SQLITE_STATIC, SQLITE_UTF8);
          break;
      }
      if (rc != SQLITE_OK) throw engine_.LastError(rc, "binding a value");
    }
    const int rc = sqlite3_step(insert);
    if (rc != SQLITE_DONE) {
      const DbError e = engine_.LastError(rc, "running a statement");
      sqlite3_reset(insert);
      throw e;
    }
    sqlite3_reset(insert);
  }

  SqliteEngine& engine_;
  sqlite3* db_;
  std::string table_;
  std::vector<std::string> columns_;
  int width_;
  int rows_;
  int chunkRows_;
  int pending_ = 0;
  Chunk current_;
  sqlite3_stmt* batch_ = nullptr;
  sqlite3_stmt* single_ = nullptr;
  std::vector<Key> keys_;
  std::vector<int> keyOfColumn_;  // per column: its key in keys_, or -1
  bool wholeTable_ = false;
  bool keysOff_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk> waiting_;
  std::vector<Chunk> spare_;
  bool finishing_ = false;
  bool stop_ = false;
  std::exception_ptr error_;
  std::thread worker_;
};

// No space left, file size limit and quota exceeded all mean that the file cannot grow.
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
  // The percent sign must be escaped along with the others, or a name that already holds "%3F"
  // would be decoded into another name. For example "a?b#1" becomes "a%3Fb%231". The query is
  // added afterwards, so its own question mark keeps its meaning.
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
  const bool made = mode == DbOpenMode::Create && !std::filesystem::exists(path, ec);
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
      // The first add into an archive made here writes its rows once,
      // without the log: the rollback journal keeps no copy of pages added
      // past the file's end, whereas the log holds every page and the
      // checkpoint writes it again.  It is as all-or-nothing (a killed add
      // leaves a journal that the next opener rolls back); a reader opening
      // the new archive meanwhile waits for that add.  The log comes once
      // the add commits.
      if (made) {
        walPending_ = true;
      } else {
        SetUp("PRAGMA journal_mode = WAL");
      }
      // In WAL mode a commit is still atomic and durable against a crash
      // of the program; NORMAL leaves out the sync of each commit's log
      // pages until a checkpoint.  Without the log every commit syncs in
      // full (NORMAL could then corrupt the file on a power failure).
      if (!walPending_) SetUp("PRAGMA synchronous = NORMAL");
    }
    SetUp("PRAGMA cache_size = -65536");
  } catch (...) {
    Close();
    throw;
  }
}

// A failed open usually still leaves a handle, which carries the message and must be closed, so
// LastError comes before Close. The busy handler belongs to the connection and is set again for
// each one.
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
  // With statements still open, sqlite3_close_v2 puts off freeing the connection until the last is
  // finalized.
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// SQLite passes how often it has called for the same lock, so 0 starts a new wait. Returning 1
// makes it try again, 0 makes the call fail as busy.
int SqliteEngine::Busy(void* self, int count) {
  return static_cast<SqliteEngine*>(self)->KeepWaiting(count == 0) ? 1 : 0;
}

// Measures from the first call of a wait, so the limit covers all retries together. The policy's
// callback is asked before the limit is checked, so a cancel wins over an expiry, and even a limit
// of 0 seconds reports one wait of 0. Sleeps are 5 ms during the first 0.2 s, for short locks,
// then 25 ms.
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
      // Conflict here means that SQLite refused without a finished busy wait, so the waiting is
      // done in this loop. A wait that ended in the busy handler arrives as Locked or Cancelled
      // and is passed on.
      if (e.Fault() != DbFault::Conflict || !KeepWaiting(first)) {
        if (e.Fault() != DbFault::Conflict) throw;
        // KeepWaiting has just set waitEnd_, so this busy code becomes Locked or Cancelled instead
        // of Conflict.
        throw LastError(SQLITE_BUSY, "running \"" + sql + "\"");
      }
    }
  }
}

SqliteEngine::~SqliteEngine() {
  TakeWriteAheadLog();
  Close();
}

const SqlDialect& SqliteEngine::Dialect() const { return kSqliteDialect; }

DbError SqliteEngine::LastError(int code, const std::string& doing) const {
  // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xff is 10, SQLITE_IOERR.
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
      // Cleared once used, or a later busy error would be blamed on this wait.
      waitEnd_ = WaitEnd::None;
      break;
    case SQLITE_CONSTRAINT:
      // A duplicate key counts as a conflict; other broken constraints, such as NOT NULL or CHECK,
      // stay Other.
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
  // The message copy is not needed, as LastError reads the text from the connection, but it is the
  // caller's to free.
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
  bulkWritten_ = true;
  return std::make_unique<SqliteBulkWriter>(*this, db_, table, columns);
}

void SqliteEngine::BeginWrite() {
  bulkWritten_ = false;
  Execute("BEGIN IMMEDIATE");
}

void SqliteEngine::Commit() {
  Execute("COMMIT");
  if (walPending_ && bulkWritten_) TakeWriteAheadLog();
}

void SqliteEngine::TakeWriteAheadLog() noexcept {
  if (!walPending_ || !db_ || sqlite3_get_autocommit(db_) == 0) return;
  // Refused while another connection reads the archive: the add has
  // committed and does not wait for that reader; whoever opens the archive
  // next for writing sets it.
  sqlite3_stmt* mode = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &mode, nullptr) != SQLITE_OK) return;
  sqlite3_busy_handler(db_, nullptr, nullptr);
  const bool taken =
      sqlite3_step(mode) == SQLITE_ROW &&
      sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0;
  sqlite3_finalize(mode);
  sqlite3_busy_handler(db_, &SqliteEngine::Busy, this);
  if (!taken) return;
  walPending_ = false;
  sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
}

void SqliteEngine::Rollback() noexcept {
  // Autocommit is off just while a transaction is open. SQLite can end one by itself after some
  // errors, such as a full disk, and a ROLLBACK would then fail.
  if (db_ && sqlite3_get_autocommit(db_) == 0)
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteEngine::TableExists(const std::string& table) {
  // Views do not count, and the name must match in case.
  auto q = Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  q->BindText(1, table);
  return q->Step();
}

}  // namespace taviron
