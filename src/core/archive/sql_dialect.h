#pragma once

// How one database engine spells the archive's SQL: its column types, the
// array of spectrum counts, time columns, the views that need the engine's
// own functions, and what the engine does besides (telling listeners of a
// change, numbering ids).  Each engine gives one dialect; the archive code
// asks the dialect, never which engine it talks to, so that another engine
// is one engine class and one dialect.
//
// Templates name their holes in braces ({column}, {table}, {channel});
// an empty template means the engine needs nothing there.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace taviron {

struct SqlDialect {
  // Column types and table options of the schema, the words the schema's
  // SQL writes as {ID}, {INT}, {REAL}, {TIME}, {COUNTS} and
  // {WITHOUT_ROWID}.
  std::string_view idColumn;          // an integer primary key the database numbers
  std::string_view integerType;       // 64-bit integers
  std::string_view realType;          // double precision
  std::string_view timeType;          // a wall-clock time
  std::string_view countsType;        // an array of counts
  std::string_view keyedTableOption;  // after a table stored in the order of its key

  // An array of counts as text: its brackets, the value of a missing
  // element; elements are separated by commas ("{5,NULL,7}", "[5,null,7]").
  char arrayOpen = '[';
  char arrayClose = ']';
  std::string_view arrayNull;

  // A time column ({column}) in a SELECT as the text "2026-12-18T22:51:23Z".
  std::string_view timeText;
  // The wall-clock time of the row v of lander time v.lander_time in
  // recording r ({START_PLUS} of the schema).
  std::string_view startPlusLanderTime;
  // The view spectrum_bin: one row per spectrum and bin of spectrum_counts
  // ({SPECTRUM_BIN_VIEW} of the schema).
  std::string_view spectrumBinView;
  // Turns a text column of times ({table}, {column}) into the time type;
  // empty when times are text.
  std::string_view timeColumnFromText;

  // Where the engine checks a foreign key row by row at a cost that bulk
  // writes feel (PostgreSQL: a lookup and a lock per row), a data table's
  // key to its recording ({table}.recording_id) is checked once per
  // statement instead: keyCheckSetUp makes what the checks share, and
  // keyCheck puts the check on {table} in place of its foreign key (rows
  // naming no recording, and a recording removed or renumbered while rows
  // name it, are refused as the foreign key refused them).  Empty: the
  // foreign keys stay.
  std::string_view keyCheckSetUp;
  std::string_view keyCheck;

  // Makes the engine compress the large values of {table}.{column} (the
  // arrays of counts) with its fastest method, where it has a choice and
  // the default costs the adds; empty: as the engine does by default.
  std::string_view fastCompression;

  // Where the engine pays dearly, row by row, for b-tree indexes that bulk
  // appends do not need to keep exact (the lander-time indexes of the large
  // data tables and the kind index of the events), the engine's own SQL
  // that puts cheaper summary indexes in their place, under the same names;
  // empty: the b-trees stay.
  std::string_view lightIndexes;

  // Tells the listeners of {channel} that the archive changed, at commit.
  std::string_view notify;
  // Brings the numbering of {table}'s ids past ids that were written
  // explicitly.
  std::string_view identityCatchUp;

  // The schema's SQL for this engine: the words above put in.
  std::string Schema(std::string_view sql) const;
  // A time column as text in a SELECT.
  std::string TimeText(const std::string& column) const;
};

// `templ` with each {name} of `holes` put in.
std::string FillTemplate(std::string_view templ,
                         const std::vector<std::pair<std::string_view, std::string_view>>& holes);

}  // namespace taviron
