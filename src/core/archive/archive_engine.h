#pragma once

// The one interface the campaign archive talks to a database through, with
// an implementation for SQLite and one for PostgreSQL, each with its SQL
// dialect (sql_dialect.h).  Statements are
// prepared once and take their values as bound parameters, written "?" in
// the SQL of both engines; nothing a user typed is ever part of SQL text.
// Faults are thrown as DbError inside the archive code and turned into a
// message that names the archive at its public functions.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/sql_dialect.h"

namespace taviron {

enum class DbFault : std::uint8_t {
  Other,
  Unreachable,     // no server answers, or the file cannot be opened
  Authentication,  // the server refused the user or the password
  ReadOnly,        // the archive cannot be written
  DiskFull,        // no room left (or the file size limit reached)
  Conflict,        // another writer won: a serialization failure, a deadlock, a
                   // duplicate key or a busy lock; the transaction may be retried
  Corrupt,         // the file is no database
  Cancelled,       // the user stopped the operation
  Locked,          // another program held the archive locked longer than the
                   // lock wait allows; not retried
};

// How an archive is opened: only an add creates one; a removal needs one
// that is there; lists and queries read one that is there, read-only.
enum class DbOpenMode : std::uint8_t { Create, Change, Read };

// Waiting for a lock that another program holds: for at most
// lockWaitSeconds, with `onWait` told the seconds waited every few tens of
// milliseconds meanwhile (on the thread that waits); it returns false to
// stop waiting, which cancels the operation.
struct DbWaitPolicy {
  double lockWaitSeconds = 60;
  std::function<bool(double)> onWait;
};

class DbError : public std::runtime_error {
 public:
  DbError(DbFault fault, const std::string& message) : std::runtime_error(message), fault_(fault) {}
  DbFault Fault() const { return fault_; }

 private:
  DbFault fault_;
};

// A prepared statement.  Parameters are numbered from 1 in the order of
// their "?"; result columns from 0.
class DbStatement {
 public:
  virtual ~DbStatement() = default;
  virtual void BindNull(int parameter) = 0;
  virtual void BindInt(int parameter, std::int64_t value) = 0;
  virtual void BindReal(int parameter, double value) = 0;
  virtual void BindText(int parameter, std::string_view value) = 0;
  // Runs the statement on the first call and moves to the next result row
  // on each call; false when there is no (further) row.
  virtual bool Step() = 0;
  virtual bool IsNull(int column) const = 0;
  virtual std::int64_t Int(int column) const = 0;
  virtual double Real(int column) const = 0;
  virtual std::string Text(int column) const = 0;
  // Ready to run again; the bound values stay until bound anew.
  virtual void Reset() = 0;
};

// Rows appended to one table, fastest way the engine has (PostgreSQL:
// COPY).  Each row gives one value per column, in the order of the columns
// named when the writer was made.
class DbBulkWriter {
 public:
  virtual ~DbBulkWriter() = default;
  virtual void Null() = 0;
  virtual void Int(std::int64_t value) = 0;
  virtual void Real(double value) = 0;
  virtual void Text(std::string_view value) = 0;
  // An array of integers in the engine's own form (SqlDialect::countsType);
  // an element whose `missing` is set is null.
  virtual void IntArray(const std::vector<std::int64_t>& values,
                        const std::vector<bool>& missing) = 0;
  virtual void EndRow() = 0;
  // Writes what is left; a writer must be finished before the next
  // statement runs.
  virtual void Finish() = 0;
};

class DbEngine {
 public:
  virtual ~DbEngine() = default;
  // "SQLite" or "PostgreSQL".
  virtual std::string_view Name() const = 0;
  // How this engine spells the archive's SQL.
  virtual const SqlDialect& Dialect() const = 0;
  // Runs SQL without parameters or result rows (DDL, PRAGMA).
  virtual void Execute(const std::string& sql) = 0;
  virtual std::unique_ptr<DbStatement> Prepare(const std::string& sql) = 0;
  virtual std::unique_ptr<DbBulkWriter> BulkWriter(const std::string& table,
                                                   const std::vector<std::string>& columns) = 0;
  // The rows of data table `table` of a recording that this transaction
  // made, written once, about `rows` of them; every row names `recording`.
  // An engine whose indexes and checks cost a bulk write dearly row by row
  // may write a large recording's rows apart and join them to the table at
  // commit (PostgreSQL: a table of the recording's own, inherited by the
  // data table); others write them as BulkWriter does.
  virtual std::unique_ptr<DbBulkWriter> NewRecordingWriter(
      const std::string& table, std::int64_t recording, std::int64_t rows,
      const std::vector<std::string>& columns) {
    (void)recording;
    (void)rows;
    return BulkWriter(table, columns);
  }
  // The recording, whose rows this transaction removed, goes: so do the
  // tables its rows were written apart in.
  virtual void DropRecordingTables(std::int64_t recording) { (void)recording; }
  // A write transaction: SQLite takes the write lock at once (waiting for a
  // while when another writer holds it); PostgreSQL runs it serializable.
  virtual void BeginWrite() = 0;
  virtual void Commit() = 0;
  // Never throws; nothing happens outside a transaction.
  virtual void Rollback() noexcept = 0;
  virtual bool TableExists(const std::string& table) = 0;
};

}  // namespace taviron
