#include "core/archive/postgres_engine.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace taviron {

namespace {

// Rows go to the server in pieces of about this size; libpq may hold
// kPiecesAhead of them that the server has not read yet.
constexpr size_t kCopyChunkBytes = size_t{64} << 10;
constexpr int kPiecesAhead = 32;
// The rows of a new recording of one data table from which they are
// written into a table of their own.
constexpr std::int64_t kOwnTableRows = 4096;
// The longest a statement may run on the server (a bulk copy of a large
// recording takes a minute or two).
constexpr long kStatementTimeoutMs = 900000;
// The longest the program waits for any answer of the server.
constexpr int kClientTimeoutSeconds = kStatementTimeoutMs / 1000 + 60;

// A null text matches nothing: ErrorOf passes a null state when there is no result or the result
// has no SQLSTATE.
bool StartsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// libpq's messages end in a line feed and may hold several lines.
std::string Tidy(std::string message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  // Line feeds and tabs become spaces and runs of spaces shrink to one, so "a\n\tb" gives "a b".
  std::string tidy;
  for (char c : message) {
    if (c == '\n' || c == '\t') c = ' ';
    if (c == ' ' && !tidy.empty() && tidy.back() == ' ') continue;
    tidy.push_back(c);
  }
  return tidy;
}

// The shortest text that reads back as the same double (0.1 gives "0.1"), whatever the locale. It
// needs at most 24 characters, so the buffer is large enough.
std::string RealText(double v) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

void PutBigEndian(std::string& out, std::uint64_t v, int bytes) {
  char b[8];
  for (int i = 0; i < bytes; ++i) b[i] = static_cast<char>(v >> (8 * (bytes - 1 - i)));
  out.append(b, static_cast<size_t>(bytes));
}

// A field of eight bytes (bigint, double precision): its length, then the
// value, in one append.
void PutEightByteField(std::string& out, std::uint64_t v) {
  char b[12] = {0, 0, 0, 8};
  for (int i = 0; i < 8; ++i) b[4 + i] = static_cast<char>(v >> (8 * (7 - i)));
  out.append(b, sizeof b);
}

class PostgresStatement : public DbStatement {
 public:
  PostgresStatement(const PostgresEngine& engine, std::string name, int parameters)
      : engine_(engine),
        name_(std::move(name)),
        values_(static_cast<size_t>(parameters)),
        nulls_(static_cast<size_t>(parameters), true) {}
  ~PostgresStatement() override {
    // A connection the server cut while rows were still coming (a stopped
    // server) fails the drain: the statement ends all the same, and the
    // connection's next use names the fault.
    try {
      Drain();
    } catch (const DbError&) {
    }
    // The prepared statement lives as long as the connection; the archive
    // prepares a handful per command.
  }

  void BindNull(int i) override {
    Slot(i).clear();
    nulls_[Index(i)] = true;
  }
  void BindInt(int i, std::int64_t v) override { Set(i, std::to_string(v)); }
  void BindReal(int i, double v) override { Set(i, RealText(v)); }
  void BindText(int i, std::string_view v) override { Set(i, std::string(v)); }

  bool Step() override {
    PGconn* conn = engine_.Connection();
    if (!started_) {
      std::vector<const char*> values(values_.size());
      for (size_t i = 0; i < values_.size(); ++i) {
        // A null pointer is SQL NULL; an empty string stays an empty string. libpq copies the
        // values while sending, so the pointers are needed only for this call.
        values[i] = nulls_[i] ? nullptr : values_[i].c_str();
      }
      if (!PQsendQueryPrepared(conn, name_.c_str(), static_cast<int>(values.size()), values.data(),
                               nullptr, nullptr, 0)) {
        throw engine_.ErrorOf(nullptr, "sending a statement");
      }
      // Must come right after the send and before the first result is fetched; otherwise libpq
      // gathers the whole result in memory before giving any row.
      PQsetSingleRowMode(conn);
      started_ = true;
    }
    if (done_) return false;
    PQclear(row_);
    row_ = engine_.NextResult();
    if (!row_) {
      done_ = true;
      return false;
    }
    const ExecStatusType status = PQresultStatus(row_);
    if (status == PGRES_SINGLE_TUPLE) return true;
    // In single-row mode the rows are followed by an empty PGRES_TUPLES_OK; a statement without
    // rows gives PGRES_COMMAND_OK. Drain then clears started_, so a further Step runs the
    // statement again with the values still bound.
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
      Drain();
      return false;
    }
    // Built before Drain, which frees the result that the message and the SQLSTATE are read from.
    const DbError e = engine_.ErrorOf(row_, "running a statement");
    Drain();
    throw e;
  }
  bool IsNull(int c) const override { return !row_ || PQgetisnull(row_, 0, c); }
  // Values arrive as text. NULL reads as 0 here, so a caller that must tell the two apart asks
  // IsNull.
  std::int64_t Int(int c) const override {
    if (IsNull(c)) return 0;
    return std::strtoll(PQgetvalue(row_, 0, c), nullptr, 10);
  }
  double Real(int c) const override {
    if (IsNull(c)) return 0;
    return std::strtod(PQgetvalue(row_, 0, c), nullptr);
  }
  std::string Text(int c) const override {
    if (IsNull(c)) return {};
    return std::string(PQgetvalue(row_, 0, c), static_cast<size_t>(PQgetlength(row_, 0, c)));
  }
  void Reset() override { Drain(); }

 private:
  // Parameters count from 1 and the vectors from 0: parameter 1 is slot 0.
  size_t Index(int i) const {
    if (i < 1 || static_cast<size_t>(i) > values_.size()) {
      throw DbError(DbFault::Other, "parameter " + std::to_string(i) + " does not exist");
    }
    return static_cast<size_t>(i - 1);
  }
  std::string& Slot(int i) { return values_[Index(i)]; }
  void Set(int i, std::string v) {
    Slot(i) = std::move(v);
    nulls_[Index(i)] = false;
  }
  // Reads what the server still sends for this statement.
  void Drain() {
    // Bound values are left alone, so after a Reset only those that change need binding again.
    PQclear(row_);
    row_ = nullptr;
    if (started_ && !done_) {
      while (PGresult* r = engine_.NextResult()) PQclear(r);
    }
    started_ = false;
    done_ = false;
  }

  const PostgresEngine& engine_;
  std::string name_;
  std::vector<std::string> values_;
  std::vector<bool> nulls_;
  PGresult* row_ = nullptr;
  bool started_ = false;
  bool done_ = false;
};

// COPY ... FROM STDIN in PostgreSQL's binary format: the values go over as
// they are held, with no text to format or parse.
class PostgresBulkWriter : public DbBulkWriter {
 public:
  PostgresBulkWriter(const PostgresEngine& engine, const std::string& table,
                     const std::vector<std::string>& columns)
      : engine_(engine), columns_(static_cast<int>(columns.size())) {
    std::string sql = "COPY " + table + " (";
    for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
    sql += ") FROM STDIN (FORMAT binary)";
    if (!PQsendQuery(engine_.Connection(), sql.c_str())) {
      throw engine_.ErrorOf(nullptr, "starting to copy rows");
    }
    PGresult* r = engine_.NextResult();
    // From here until the copy is ended the connection accepts nothing but copy data.
    if (PQresultStatus(r) != PGRES_COPY_IN) {
      const DbError e = engine_.ErrorOf(r, "starting to copy rows");
      PQclear(r);
      throw e;
    }
    PQclear(r);
    open_ = true;
    buffer_.reserve(kCopyChunkBytes + 4096);
    // The length is given because the signature contains a zero byte, which would end a C string
    // early. With the two words below, the header is 19 bytes.
    buffer_.append("PGCOPY\n\377\r\n\0", 11);
    PutBigEndian(buffer_, 0, 4);  // flags
    PutBigEndian(buffer_, 0, 4);  // header extension length
    // A row is always opened ahead, so values can be added at once; Finish cuts off the one left
    // over.
    StartRow();
  }
  ~PostgresBulkWriter() override {
    if (!open_) return;
    // Abandoned (a fault elsewhere): the server drops the rows.
    PGconn* conn = engine_.Connection();
    // An error text, unlike the null in Finish, makes the server fail the COPY. The results are
    // then read off to free the connection, and a fault in doing so is swallowed, since a
    // destructor must not throw.
    PQputCopyEnd(conn, "abandoned");
    try {
      while (PGresult* r = engine_.NextResult(false)) PQclear(r);
    } catch (const DbError&) {
    }
  }

  void Null() override {
    PutBigEndian(buffer_, 0xffffffffu, 4);
    ++fields_;
  }
  void Int(std::int64_t v) override {
    PutEightByteField(buffer_, static_cast<std::uint64_t>(v));
    ++fields_;
  }
  void Real(double v) override {
    PutEightByteField(buffer_, std::bit_cast<std::uint64_t>(v));
    ++fields_;
  }
  void Text(std::string_view v) override {
    PutBigEndian(buffer_, v.size(), 4);
    buffer_.append(v);
    ++fields_;
  }
  // bigint[] in the binary form: dimensions, whether a null is there, the
  // element type, the length and lower bound of the one dimension, then
  // each element as a field.
  void IntArray(const std::vector<std::int64_t>& values,
                const std::vector<bool>& missing) override {
    constexpr std::uint64_t kInt8Oid = 20;
    const size_t n = values.size();
    size_t nulls = 0;
    for (size_t i = 0; i < n; ++i) nulls += (i < missing.size() && missing[i]) ? 1 : 0;
    if (n == 0) {
      PutBigEndian(buffer_, 12, 4);
      PutBigEndian(buffer_, 0, 4);  // no dimensions: the empty array
      PutBigEndian(buffer_, 0, 4);
      PutBigEndian(buffer_, kInt8Oid, 4);
      ++fields_;
      return;
    }
    PutBigEndian(buffer_, 20 + 12 * (n - nulls) + 4 * nulls, 4);
    PutBigEndian(buffer_, 1, 4);
    PutBigEndian(buffer_, nulls ? 1 : 0, 4);
    PutBigEndian(buffer_, kInt8Oid, 4);
    PutBigEndian(buffer_, n, 4);
    PutBigEndian(buffer_, 1, 4);
    for (size_t i = 0; i < n; ++i) {
      if (i < missing.size() && missing[i]) {
        PutBigEndian(buffer_, 0xffffffffu, 4);
      } else {
        PutEightByteField(buffer_, static_cast<std::uint64_t>(values[i]));
      }
    }
    ++fields_;
  }
  void EndRow() override {
    if (fields_ != columns_) {
      throw DbError(DbFault::Other, "a copied row has " + std::to_string(fields_) + " values for " +
                                        std::to_string(columns_) + " columns");
    }
    if (buffer_.size() >= kCopyChunkBytes) Send();
    StartRow();
  }
  void Finish() override {
    // The row that was started is not given: the trailer takes its place.
    buffer_.resize(rowStart_);
    PutBigEndian(buffer_, 0xffff, 2);
    Send(true);
    PGconn* conn = engine_.Connection();
    open_ = false;
    int ended = 0;
    while ((ended = PQputCopyEnd(conn, nullptr)) == 0) engine_.Flush();
    if (ended != 1) throw engine_.ErrorOf(nullptr, "ending a copy");
    std::optional<DbError> error;
    // The server writes the rows now: that is no wait to tell.
    while (PGresult* r = engine_.NextResult(false)) {
      if (PQresultStatus(r) != PGRES_COMMAND_OK && !error)
        error = engine_.ErrorOf(r, "copying rows");
      PQclear(r);
    }
    if (error) throw *error;
  }

 private:
  void StartRow() {
    rowStart_ = buffer_.size();
    PutBigEndian(buffer_, static_cast<std::uint64_t>(columns_), 2);
    fields_ = 0;
  }
  // Hands the rows made so far to libpq and sends what the socket takes
  // without waiting, so that the server reads one piece while the next is
  // made.  Only when the server has fallen far behind (libpq still holds
  // what the last kPiecesAhead pieces left), or at the end, is everything
  // sent with a wait, bounded and told as an answer's wait is.
  void Send(bool last = false) {
    PGconn* conn = engine_.Connection();
    while (!buffer_.empty()) {
      const int queued = PQputCopyData(conn, buffer_.data(), static_cast<int>(buffer_.size()));
      if (queued < 0) throw engine_.ErrorOf(nullptr, "copying rows");
      if (queued == 1) break;
      engine_.Flush();
    }
    buffer_.clear();
    rowStart_ = 0;
    const int pending = PQflush(conn);
    if (pending < 0) throw engine_.ErrorOf(nullptr, "copying rows");
    behind_ = pending == 0 ? 0 : behind_ + 1;
    if (last || behind_ >= kPiecesAhead) {
      engine_.Flush();
      behind_ = 0;
    }
  }

  const PostgresEngine& engine_;
  int columns_;
  int fields_ = 0;
  size_t rowStart_ = 0;
  std::string buffer_;
  int behind_ = 0;
  bool open_ = false;
};

// A recording's rows written into a table of their own (see
// NewRecordingWriter): copied, then given the data table's indexes.
class OwnTableWriter : public PostgresBulkWriter {
 public:
  OwnTableWriter(PostgresEngine& engine, std::string table, const std::string& own,
                 const std::vector<std::string>& columns)
      : PostgresBulkWriter(engine, own, columns),
        owner_(engine),
        table_(std::move(table)),
        own_(own) {}

  void Finish() override {
    PostgresBulkWriter::Finish();
    // Each index of the data table, as it is defined there, built on the
    // rows at once: a sort instead of an insert per row.
    std::vector<std::string> indexes;
    {
      auto q = owner_.Prepare(
          "SELECT pg_get_indexdef(i.indexrelid), i.indisunique::int FROM pg_index i WHERE "
          "i.indrelid = ?::regclass ORDER BY i.indexrelid");
      q->BindText(1, table_);
      while (q->Step()) {
        const std::string definition = q->Text(0);
        const size_t using_ = definition.find(" USING ");
        if (using_ == std::string::npos) continue;
        indexes.push_back(std::string("CREATE ") + (q->Int(1) ? "UNIQUE " : "") + "INDEX ON " +
                          own_ + definition.substr(using_));
      }
    }
    // Memory enough to sort a large recording's keys at once, for this
    // transaction only.
    owner_.Execute("SET LOCAL maintenance_work_mem = '512MB'");
    for (const std::string& sql : indexes) owner_.Work(sql);
  }

 private:
  PostgresEngine& owner_;
  std::string table_;
  std::string own_;
};

// Without a processor of its own, libpq prints the server's notices to stderr.
void IgnoreNotice(void*, const char*) {}

// Times are timestamptz, arrays PostgreSQL's own; every write is told on a
// channel with NOTIFY.
constexpr SqlDialect kPostgresDialect{
    .idColumn = "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY",
    .integerType = "BIGINT",
    .realType = "DOUBLE PRECISION",
    .timeType = "timestamptz",
    .countsType = "BIGINT[]",
    .keyedTableOption = "",
    .arrayOpen = '{',
    .arrayClose = '}',
    .arrayNull = "NULL",
    .timeText = "to_char({column} AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')",
    .startPlusLanderTime =
        "r.start_time + (v.lander_time - r.first_lander_time) * interval '1 second'",
    .spectrumBinView =
        "CREATE VIEW spectrum_bin AS SELECT c.recording_id, c.number, b.i - 1 AS "
        "bin, b.n AS counts FROM spectrum_counts c CROSS JOIN LATERAL "
        "unnest(c.counts) WITH ORDINALITY AS b(n, i) WHERE b.n IS NOT NULL",
    .timeColumnFromText =
        "ALTER TABLE {table} ALTER COLUMN {column} TYPE timestamptz USING {column}::timestamptz",
    // Statement-level triggers over the rows each statement wrote (a COPY
    // is one statement): the rows' recordings must be there, and a
    // recording that goes (or changes its id) must leave no rows behind.
    // Writers run serializable, so a check that read a recording conflicts
    // with a transaction that removes it at the same time.
    .keyCheckSetUp =
        "CREATE FUNCTION archive_rows_have_recording() RETURNS trigger LANGUAGE plpgsql AS $$\n"
        "BEGIN\n"
        "  IF EXISTS (SELECT 1 FROM (SELECT DISTINCT recording_id FROM new_rows) n\n"
        "             WHERE NOT EXISTS (SELECT 1 FROM recording r WHERE r.id = n.recording_id))\n"
        "  THEN\n"
        "    RAISE foreign_key_violation USING MESSAGE = 'a row of ' || TG_TABLE_NAME ||\n"
        "      ' names a recording that the archive does not hold';\n"
        "  END IF;\n"
        "  RETURN NULL;\n"
        "END $$;\n"
        "CREATE FUNCTION archive_recording_rows_gone() RETURNS trigger LANGUAGE plpgsql AS $$\n"
        "DECLARE left_behind boolean;\n"
        "BEGIN\n"
        "  EXECUTE format('SELECT EXISTS (SELECT 1 FROM old_rows o JOIN %I x ON x.recording_id =\n"
        "    o.id WHERE NOT EXISTS (SELECT 1 FROM recording r WHERE r.id = o.id))', TG_ARGV[0])\n"
        "    INTO left_behind;\n"
        "  IF left_behind THEN\n"
        "    RAISE foreign_key_violation USING MESSAGE = 'a recording that rows of ' ||\n"
        "      TG_ARGV[0] || ' name cannot go';\n"
        "  END IF;\n"
        "  RETURN NULL;\n"
        "END $$",
    .keyCheck =
        "ALTER TABLE {table} DROP CONSTRAINT {table}_recording_id_fkey;\n"
        "CREATE TRIGGER {table}_recording_insert AFTER INSERT ON {table} REFERENCING NEW TABLE AS "
        "new_rows FOR EACH STATEMENT EXECUTE FUNCTION archive_rows_have_recording();\n"
        "CREATE TRIGGER {table}_recording_update AFTER UPDATE ON {table} REFERENCING NEW TABLE AS "
        "new_rows FOR EACH STATEMENT EXECUTE FUNCTION archive_rows_have_recording();\n"
        "CREATE TRIGGER {table}_recording_delete AFTER DELETE ON recording REFERENCING OLD TABLE "
        "AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION archive_recording_rows_gone('{table}');\n"
        "CREATE TRIGGER {table}_recording_renumber AFTER UPDATE ON recording REFERENCING OLD "
        "TABLE AS old_rows FOR EACH STATEMENT EXECUTE FUNCTION "
        "archive_recording_rows_gone('{table}')",
    // lz4 instead of pglz: a third of the time for the arrays of counts.  A
    // server built without lz4 (or older than version 14) keeps pglz.
    .fastCompression =
        "DO $$ BEGIN ALTER TABLE {table} ALTER COLUMN {column} SET COMPRESSION "
        "lz4; EXCEPTION WHEN OTHERS THEN NULL; END $$",
    // A b-tree insert per row and index cost a bulk copy about as much as
    // the rows themselves.  The rows of a recording are appended together,
    // so their lander times are ordered on disk: a block range index finds
    // a time span of a recording from the least and greatest value of each
    // range, and costs an append almost nothing.  Ranges are summarized as
    // they fill (autosummarize) and by vacuum; until then a query reads the
    // range, so answers never depend on it.  The events' kinds take a bloom
    // summary (PostgreSQL 14 on; an older server keeps its b-tree).
    .lightIndexes =
        "DROP INDEX information_packet_time;\n"
        "DROP INDEX housekeeping_packet_time;\n"
        "DROP INDEX auxiliary_reading_time;\n"
        "DROP INDEX short_test_item_time;\n"
        "CREATE INDEX information_packet_time ON information_packet USING brin (recording_id, "
        "lander_time) WITH (autosummarize = on);\n"
        "CREATE INDEX housekeeping_packet_time ON housekeeping_packet USING brin (recording_id, "
        "lander_time) WITH (autosummarize = on);\n"
        "CREATE INDEX auxiliary_reading_time ON auxiliary_reading USING brin (recording_id, "
        "lander_time) WITH (autosummarize = on);\n"
        "CREATE INDEX short_test_item_time ON short_test_item USING brin (recording_id, "
        "lander_time) WITH (autosummarize = on);\n"
        "DO $$ BEGIN\n"
        "  EXECUTE 'CREATE INDEX information_packet_kind_summary ON information_packet USING brin "
        "(kind text_bloom_ops) WITH (autosummarize = on)';\n"
        "  DROP INDEX information_packet_kind;\n"
        "  ALTER INDEX information_packet_kind_summary RENAME TO information_packet_kind;\n"
        "EXCEPTION WHEN undefined_object OR feature_not_supported OR syntax_error THEN NULL;\n"
        "END $$",
    .notify = "NOTIFY {channel}",
    .identityCatchUp =
        "SELECT setval(pg_get_serial_sequence('{table}', 'id'), (SELECT MAX(id) FROM {table}))",
};

}  // namespace

// Turns each ? outside quotes into $1, $2 and so on: "a = ? AND b = '?'" becomes "a = $1 AND b =
// '?'". A doubled quote inside a literal closes and reopens it, so the text after it still counts
// as quoted. PostgreSQL operators containing ? cannot be written in this SQL.
std::string NumberedParameters(const std::string& sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  int n = 0;
  char quote = 0;
  for (char c : sql) {
    if (quote) {
      if (c == quote) quote = 0;
      out.push_back(c);
    } else if (c == '\'' || c == '"') {
      quote = c;
      out.push_back(c);
    } else if (c == '?') {
      out += "$" + std::to_string(++n);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

PostgresEngine::PostgresEngine(const std::string& url, DbOpenMode mode, const DbWaitPolicy& wait)
    : wait_(wait) {
  // A server that stops answering is noticed: the connection is given up
  // after kConnectTimeout, a dead peer by the keepalives, and a statement
  // the server cannot finish (or a lock it cannot get) by its timeouts.
  // The URL's own settings come last and win; the encoding is always ours.
  const long lockMs = std::max(1L, static_cast<long>(wait.lockWaitSeconds * 1000));
  std::string options = "-c statement_timeout=" + std::to_string(kStatementTimeoutMs) +
                        " -c lock_timeout=" + std::to_string(lockMs);
  // The server itself then refuses writes, with SQLSTATE 25006, which ErrorOf reports as ReadOnly.
  if (mode == DbOpenMode::Read) options += " -c default_transaction_read_only=on";
  const char* keys[] = {"connect_timeout",
                        "keepalives",
                        "keepalives_idle",
                        "keepalives_interval",
                        "keepalives_count",
                        "tcp_user_timeout",
                        "options",
                        "application_name",
                        "dbname",
                        "client_encoding",
                        nullptr};
  // In the order of the keys. An idle dead peer is noticed after about 30 + 3 * 10 = 60 s;
  // tcp_user_timeout, in milliseconds, sets the same 60 s for data sent but not acknowledged.
  const char* values[] = {
      "10",           "1",         "30",   "10",   "3", "60000", options.c_str(),
      "taviron-egse", url.c_str(), "UTF8", nullptr};
  // The 1 makes libpq expand dbname as a connection string, which is how a whole URL can be passed
  // there.
  conn_ = PQconnectdbParams(keys, values, 1);
  if (!conn_) throw DbError(DbFault::Other, "out of memory while connecting");
  if (PQstatus(conn_) != CONNECTION_OK) {
    // Copied and judged before PQfinish, which frees the connection that holds the message.
    const std::string message = Tidy(PQerrorMessage(conn_));
    const bool auth = PQconnectionNeedsPassword(conn_) ||
                      Contains(message, "authentication failed") ||
                      Contains(message, "no password supplied");
    PQfinish(conn_);
    conn_ = nullptr;
    throw DbError(auth ? DbFault::Authentication : DbFault::Unreachable, message);
  }
  PQsetNoticeProcessor(conn_, IgnoreNotice, nullptr);
  // Every exchange waits in NextResult, where a wait is bounded and told.
  PQsetnonblocking(conn_, 1);
}

const SqlDialect& PostgresEngine::Dialect() const { return kPostgresDialect; }

PostgresEngine::~PostgresEngine() {
  if (conn_) PQfinish(conn_);
}

DbError PostgresEngine::ErrorOf(const PGresult* result, const std::string& doing) const {
  std::string message =
      Tidy(result && PQresultErrorMessage(result)[0] ? PQresultErrorMessage(result)
                                                     : PQerrorMessage(conn_));
  if (message.empty()) message = "the server gave no answer";
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  DbFault fault = DbFault::Other;
  if (PQstatus(conn_) == CONNECTION_BAD) {
    fault = DbFault::Unreachable;
  } else if (StartsWith(state, "55P03") && Contains(message, "lock timeout")) {
    fault = DbFault::Locked;
    message = "another program held the archive locked longer than the lock wait allows (" +
              message + ")";
  } else if (StartsWith(state, "57014") && Contains(message, "statement timeout")) {
    fault = DbFault::Unreachable;
    message = "the server did not finish a statement within " +
              std::to_string(kStatementTimeoutMs / 1000) + " s (" + message + ")";
  } else if (StartsWith(state, "40001") || StartsWith(state, "40P01") ||
             StartsWith(state, "23505") || StartsWith(state, "55P03") ||
             StartsWith(state, "42P07")) {
    fault = DbFault::Conflict;
  } else if (StartsWith(state, "53") || Contains(message, "could not extend file") ||
             Contains(message, "No space left") || Contains(message, "File too large")) {
    fault = DbFault::DiskFull;
  } else if (StartsWith(state, "28")) {
    fault = DbFault::Authentication;
  } else if (StartsWith(state, "08") || StartsWith(state, "57P01") || StartsWith(state, "57P02") ||
             StartsWith(state, "57P03")) {
    // A lost connection, or a server shutting down, crashed or starting up
    // (a statement cut off by a server stop fails with 57P01 before the
    // connection is seen to be gone).
    fault = DbFault::Unreachable;
  } else if (StartsWith(state, "25006") || StartsWith(state, "42501")) {
    fault = DbFault::ReadOnly;
  } else if (StartsWith(state, "57014")) {
    fault = DbFault::Cancelled;
  }
  return DbError(fault, message + " while " + doing);
}

void PostgresEngine::Flush() const {
  const auto t0 = std::chrono::steady_clock::now();
  for (;;) {
    const int rc = PQflush(conn_);
    if (rc == 0) return;
    if (rc < 0) throw ErrorOf(nullptr, "sending to the server");
    // Input is watched as well, because a server that is blocked sending to us stops reading;
    // unless its data is taken in, both sides would wait for each other.
    pollfd p{PQsocket(conn_), POLLOUT | POLLIN, 0};
    if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN) && !PQconsumeInput(conn_)) {
      throw ErrorOf(nullptr, "sending to the server");
    }
    // Reached at least every 50 ms or so while data is unsent, so a cancel is noticed even before
    // the statement has gone out.
    Patience(t0, false);
  }
}

void PostgresEngine::Patience(std::chrono::steady_clock::time_point since, bool tell) const {
  const double waited =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
  // 900000 / 1000 + 60 = 960 s, a minute beyond the server's statement timeout, so a server that
  // still works reports its own timeout first.
  if (waited > kClientTimeoutSeconds) {
    // A server that is stopped or gone answers nothing, and its own
    // timeouts never fire: the connection is given up here.
    ::shutdown(PQsocket(conn_), SHUT_RDWR);
    // With the socket shut down, later reads on this connection end at once, so cleaning up after
    // this error does not wait the full time again.
    throw DbError(DbFault::Unreachable,
                  "the server gave no answer for " + std::to_string(kClientTimeoutSeconds) + " s");
  }
  // onWait is called even when there is no wait to tell, with 0, so that it can still cancel.
  // After a cancel it is not asked again until the statement's results have ended.
  if (wait_.onWait && !cancelSent_ && !wait_.onWait(tell ? waited : 0)) {
    // The server ends the statement with "canceling statement due to user
    // request", a cancel.
    if (PGcancel* c = PQgetCancel(conn_)) {
      char error[256];
      PQcancel(c, error, sizeof error);
      PQfreeCancel(c);
    }
    // Nothing is thrown here: the caller goes on waiting, and the cancelled statement arrives as
    // an error result with SQLSTATE 57014.
    cancelSent_ = true;
  }
}

PGresult* PostgresEngine::NextResult(bool tell) const {
  // A command still partly in libpq's buffer would never be answered, so it is sent in full first.
  Flush();
  const auto t0 = std::chrono::steady_clock::now();
  while (PQisBusy(conn_)) {
    pollfd p{PQsocket(conn_), POLLIN, 0};
    // On a failed read the loop is left, and PQgetResult turns the failure into an error result.
    if (::poll(&p, 1, 50) > 0 && !PQconsumeInput(conn_)) break;
    if (PQisBusy(conn_)) Patience(t0, tell);
  }
  PGresult* r = PQgetResult(conn_);
  // Null ends the statement's results, so the next statement can be cancelled afresh.
  if (!r) cancelSent_ = false;
  return r;
}

PGresult* PostgresEngine::Exchange(int sent, const std::string& doing, bool tell) {
  if (!sent) throw ErrorOf(nullptr, doing);
  // The result kept so far is owned here until it is returned: a wait
  // given up or a failed send between two results throws, and must not
  // leave it behind.
  std::unique_ptr<PGresult, decltype(&PQclear)> kept(nullptr, &PQclear);
  while (PGresult* r = NextResult(tell)) {
    std::unique_ptr<PGresult, decltype(&PQclear)> next(r, &PQclear);
    const ExecStatusType status = PQresultStatus(r);
    const bool failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
    const ExecStatusType keptStatus = kept ? PQresultStatus(kept.get()) : PGRES_EMPTY_QUERY;
    if (!kept || (failed && (keptStatus == PGRES_COMMAND_OK || keptStatus == PGRES_TUPLES_OK))) {
      kept = std::move(next);
    }
  }
  return kept.release();
}

void PostgresEngine::Execute(const std::string& sql) { Run(sql, true); }

void PostgresEngine::Work(const std::string& sql) { Run(sql, false); }

void PostgresEngine::Run(const std::string& sql, bool tell) {
  PGresult* r = Exchange(PQsendQuery(conn_, sql.c_str()), "sending a statement", tell);
  const ExecStatusType status = PQresultStatus(r);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    const DbError e = ErrorOf(r, "running \"" + sql.substr(0, 40) + "\"");
    PQclear(r);
    throw e;
  }
  PQclear(r);
}

std::unique_ptr<DbStatement> PostgresEngine::Prepare(const std::string& sql) {
  // Names must differ because prepared statements stay on the connection until it closes.
  const std::string name = "taviron_" + std::to_string(nextStatement_++);
  const std::string text = NumberedParameters(sql);
  // No parameter types are given, so the server infers them from the SQL; that is what allows
  // every value to be bound as text.
  PGresult* r = Exchange(PQsendPrepare(conn_, name.c_str(), text.c_str(), 0, nullptr),
                         "preparing a statement");
  if (PQresultStatus(r) != PGRES_COMMAND_OK) {
    const DbError e = ErrorOf(r, "preparing a statement");
    PQclear(r);
    throw e;
  }
  PQclear(r);
  int parameters = 0;
  // The server is asked how many parameters it found, and this sets the range of indexes the Bind
  // methods accept.
  if (PGresult* d =
          Exchange(PQsendDescribePrepared(conn_, name.c_str()), "preparing a statement")) {
    parameters = PQnparams(d);
    PQclear(d);
  }
  return std::make_unique<PostgresStatement>(*this, name, parameters);
}

std::unique_ptr<DbBulkWriter> PostgresEngine::BulkWriter(const std::string& table,
                                                         const std::vector<std::string>& columns) {
  return std::make_unique<PostgresBulkWriter>(*this, table, columns);
}

std::unique_ptr<DbBulkWriter> PostgresEngine::NewRecordingWriter(
    const std::string& table, std::int64_t recording, std::int64_t rows,
    const std::vector<std::string>& columns) {
  // A few thousand rows cost less than the tables and index builds.
  if (rows < kOwnTableRows) return BulkWriter(table, columns);
  const std::string id = std::to_string(recording);
  const std::string own = table + "_of_recording_" + id;
  // A table left by a recording that was removed holds no rows: rows
  // cannot outlive their recording.
  Execute("DROP TABLE IF EXISTS " + own + ";\nCREATE TABLE " + own + " (LIKE " + table +
          " INCLUDING DEFAULTS INCLUDING STORAGE INCLUDING COMPRESSION, CONSTRAINT " + own +
          "_recording CHECK (recording_id = " + id + "))");
  joins_.push_back("ALTER TABLE " + own + " INHERIT " + table);
  return std::make_unique<OwnTableWriter>(*this, table, own, columns);
}

void PostgresEngine::DropRecordingTables(std::int64_t recording) {
  std::vector<std::string> tables;
  {
    auto q = Prepare(
        "SELECT c.relname FROM pg_inherits i JOIN pg_class c ON c.oid = i.inhrelid WHERE "
        "c.relname LIKE ?");
    q->BindText(1, "%\\_of\\_recording\\_" + std::to_string(recording));
    while (q->Step()) tables.push_back(q->Text(0));
  }
  for (const std::string& t : tables) Execute("DROP TABLE " + t);
}

void PostgresEngine::BeginWrite() {
  joins_.clear();
  Execute("BEGIN ISOLATION LEVEL SERIALIZABLE");
}

void PostgresEngine::Commit() {
  // Joined last, so that the data tables' lock for it is held only for
  // the commit itself.
  std::string joins;
  for (const std::string& j : joins_) joins += j + ";\n";
  joins_.clear();
  if (!joins.empty()) Execute(joins);
  Execute("COMMIT");
}

void PostgresEngine::Rollback() noexcept {
  joins_.clear();
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return;
  if (PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
  try {
    if (PGresult* r = Exchange(PQsendQuery(conn_, "ROLLBACK"), "rolling back")) PQclear(r);
  } catch (const DbError&) {
  }
}

bool PostgresEngine::TableExists(const std::string& table) {
  // Looks only in the current schema, the one in which unqualified CREATE TABLE statements make
  // their tables. The name is compared exactly, and PostgreSQL folds unquoted names to lower case.
  auto q = Prepare(
      "SELECT 1 FROM information_schema.tables WHERE table_schema = current_schema() AND "
      "table_name = ?");
  q->BindText(1, table);
  const bool found = q->Step();
  q->Reset();
  return found;
}

}  // namespace taviron
