#include "core/archive/archive_schema.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "core/calibration/conversion.h"
#include "core/export/analysis_columns.h"
#include "core/shell/link_watch.h"

namespace taviron {

namespace {
// Returns a view into the caller's text, so it lives no longer than that text. A carriage return
// is removed at the end only.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}
}  // namespace

// Migration 1 builds the recording table from these names, so renaming or reordering them would
// give new archives a different table from those already made. There must be exactly
// kCounterColumnCount names: a shorter list leaves null pointers, which CounterColumnsDdl would
// try to append.
const std::array<const char*, kCounterColumnCount> kCounterColumns = {
    "lander_packet_count",      "housekeeping_count", "science_count",
    "information_count",        "complete_count",     "concise_count",
    "auxiliary_count",          "gc_spectrum_count",  "isotope_spectrum_count",
    "complete_spectra_count",   "normal_event_count", "warning_event_count",
    "memory_checksum_count",    "memory_dump_count",  "acceptance_success_count",
    "acceptance_failure_count", "unknown_count",      "empty_count",
};

namespace {

// One step of the schema. The statements run in the order given, each passed through EngineSql
// first, and share a transaction with the fill and the version record.
struct Migration {
  int version;
  // Statements for every engine, in the schema's words (SqlDialect::Schema);
  // one that reads "TIME:table.column" turns a text column of times into
  // the engine's time type, where it has one, and "COMPRESSION:table.column"
  // gives the column the engine's fastest compression; "KEY_CHECK_SET_UP" and
  // "KEY_CHECK:table" put the engine's statement-level check of a data
  // table's recording in place of its foreign key, where it has one.
  std::vector<std::string> statements;
  // What SQL alone cannot do, run after the statements.
  void (*fill)(DbEngine&) = nullptr;
};

constexpr std::string_view kTimeColumn = "TIME:";
constexpr std::string_view kCompression = "COMPRESSION:";
constexpr std::string_view kKeyCheckSetUp = "KEY_CHECK_SET_UP";
constexpr std::string_view kKeyCheck = "KEY_CHECK:";
constexpr std::string_view kLightIndexes = "LIGHT_INDEXES";

// A migration's statement as the engine runs it; empty when the engine has
// nothing to do for it.
std::string MigrationSql(const SqlDialect& dialect, std::string_view statement) {
  if (statement == kKeyCheckSetUp) return std::string(dialect.keyCheckSetUp);
  if (statement == kLightIndexes) return std::string(dialect.lightIndexes);
  if (statement.substr(0, kKeyCheck.size()) == kKeyCheck) {
    return FillTemplate(dialect.keyCheck, {{"table", statement.substr(kKeyCheck.size())}});
  }
  for (const auto& [prefix, templ] : {std::pair{kTimeColumn, dialect.timeColumnFromText},
                                      std::pair{kCompression, dialect.fastCompression}}) {
    if (statement.substr(0, prefix.size()) != prefix) continue;
    statement.remove_prefix(prefix.size());
    const size_t dot = statement.find('.');
    return FillTemplate(
        templ, {{"table", statement.substr(0, dot)}, {"column", statement.substr(dot + 1)}});
  }
  return dialect.Schema(statement);
}

// The value of archived sensor s of a housekeeping row h.
std::string SensorValueCase() {
  // Turns the columns s1, s2 and so on of one housekeeping row into a value for each sensor: "CASE
  // s.number WHEN 1 THEN h.s1 WHEN 2 THEN h.s2 ... END". A number without a branch gives NULL,
  // which the view housekeeping_value filters out. The aliases s and h must match those of that
  // view.
  std::string c = "CASE s.number";
  for (int s = 1; s <= kArchiveSensors; ++s) {
    c += " WHEN " + std::to_string(s) + " THEN h.s" + std::to_string(s);
  }
  return c + " END";
}

// Sensor rows of the calibrations archived before the sensor table, from
// the label field (the fifth) of their sensor records.
void FillSensorRows(DbEngine& engine) {
  // The calibrations are collected first and the query is released at the end of its block, so no
  // read of the calibration table is still open while the sensor rows are inserted.
  std::vector<std::pair<std::int64_t, std::string>> calibrations;
  {
    auto q = engine.Prepare("SELECT id, sensors FROM calibration ORDER BY id");
    while (q->Step()) calibrations.emplace_back(q->Int(0), q->Text(1));
  }
  for (const auto& [id, text] : calibrations) {
    StoreSensorRows(engine, id, SensorLabelsOfText(text));
  }
}

std::string CounterColumnsDdl() {
  // Each column brings its own leading comma, so the text can follow the last fixed column
  // directly: ",\n  lander_packet_count {INT} NOT NULL". The {INT} is left for EngineSql to
  // replace.
  std::string ddl;
  for (const char* c : kCounterColumns) ddl += std::string(",\n  ") + c + " {INT} NOT NULL";
  return ddl;
}

// The sensor columns allow NULL, unlike the counters, so a row can lack a value. As migration 1
// uses this text, another value of kArchiveSensors would change the table of new archives but not
// of existing ones.
std::string SensorColumnsDdl() {
  std::string ddl;
  for (int s = 1; s <= kArchiveSensors; ++s) ddl += ",\n  s" + std::to_string(s) + " {REAL}";
  return ddl;
}

// Migrations in order.  A migration, once released, never changes: a later
// schema is a further migration.
const std::vector<Migration>& Migrations() {
  static const std::vector<Migration> migrations = {
      {1,
       {
           "CREATE TABLE calibration (\n"
           "  id {ID},\n"
           "  sha256 TEXT NOT NULL UNIQUE,\n"
           "  thermocouple TEXT NOT NULL,\n"
           "  sensors TEXT NOT NULL,\n"
           "  pressure TEXT NOT NULL)",
           "CREATE TABLE recording (\n"
           "  id {ID},\n"
           "  sha256 TEXT NOT NULL UNIQUE,\n"
           "  path TEXT NOT NULL,\n"
           "  format TEXT NOT NULL,\n"
           "  byte_reverse {INT} NOT NULL,\n"
           "  size {INT} NOT NULL,\n"
           "  added_at TEXT NOT NULL,\n"
           "  updated_at TEXT NOT NULL" +
               CounterColumnsDdl() + ")",
           "CREATE TABLE addition (\n"
           "  recording_id {INT} NOT NULL REFERENCES recording (id),\n"
           "  number {INT} NOT NULL,\n"
           "  added_at TEXT NOT NULL,\n"
           "  from_size {INT} NOT NULL,\n"
           "  size {INT} NOT NULL,\n"
           "  sha256 TEXT NOT NULL,\n"
           "  first_lander_packet {INT} NOT NULL,\n"
           "  calibration_id {INT} NOT NULL REFERENCES calibration (id),\n"
           "  PRIMARY KEY (recording_id, number))",
           "CREATE TABLE information_packet (\n"
           "  recording_id {INT} NOT NULL REFERENCES recording (id),\n"
           "  entry {INT} NOT NULL,\n"
           "  lander_packet {INT} NOT NULL,\n"
           "  kind TEXT NOT NULL,\n"
           "  sequence_count {INT} NOT NULL,\n"
           "  lander_time {INT} NOT NULL,\n"
           "  line1 TEXT NOT NULL, colour1 {INT} NOT NULL,\n"
           "  line2 TEXT NOT NULL, colour2 {INT} NOT NULL,\n"
           "  line3 TEXT NOT NULL, colour3 {INT} NOT NULL,\n"
           "  line4 TEXT NOT NULL, colour4 {INT} NOT NULL,\n"
           "  line5 TEXT NOT NULL, colour5 {INT} NOT NULL,\n"
           "  search_text TEXT NOT NULL,\n"
           "  PRIMARY KEY (recording_id, entry)){WITHOUT_ROWID}",
           "CREATE INDEX information_packet_kind ON information_packet (kind)",
           "CREATE TABLE housekeeping_packet (\n"
           "  recording_id {INT} NOT NULL REFERENCES recording (id),\n"
           "  entry {INT} NOT NULL,\n"
           "  lander_packet {INT} NOT NULL,\n"
           "  kind TEXT NOT NULL,\n"
           "  sequence_count {INT} NOT NULL,\n"
           "  lander_time {INT} NOT NULL" +
               SensorColumnsDdl() +
               ",\n"
               "  PRIMARY KEY (recording_id, entry)){WITHOUT_ROWID}",
           "CREATE TABLE short_test (\n"
           "  recording_id {INT} NOT NULL REFERENCES recording (id),\n"
           "  mode TEXT NOT NULL,\n"
           "  first_entry {INT} NOT NULL,\n"
           "  sequence_count {INT} NOT NULL,\n"
           "  lander_time {INT} NOT NULL,\n"
           "  verdict TEXT NOT NULL,\n"
           "  message TEXT NOT NULL,\n"
           "  failures TEXT NOT NULL,\n"
           "  PRIMARY KEY (recording_id, mode, first_entry))",
           "CREATE TABLE spectrum (\n"
           "  recording_id {INT} NOT NULL REFERENCES recording (id),\n"
           "  number {INT} NOT NULL,\n"
           "  kind TEXT NOT NULL,\n"
           "  first_entry {INT} NOT NULL,\n"
           "  sub_packets {INT} NOT NULL,\n"
           "  sequence_count {INT} NOT NULL,\n"
           "  lander_time {INT} NOT NULL,\n"
           "  PRIMARY KEY (recording_id, number))",
       }},
      // The content index: each recording's unit digests and prefix chain,
      // block by block (see content_index.h).  Recordings archived before
      // have no rows and are known by their whole SHA-256 until they grow.
      {2,
       {
           "CREATE TABLE recording_block (\n"
           "  recording_id {INT} NOT NULL REFERENCES recording (id),\n"
           "  number {INT} NOT NULL,\n"
           "  units {INT} NOT NULL,\n"
           "  end_offset {INT} NOT NULL,\n"
           "  open_tail {INT} NOT NULL,\n"
           "  head TEXT NOT NULL,\n"
           "  chain TEXT NOT NULL,\n"
           "  digests TEXT NOT NULL,\n"
           "  PRIMARY KEY (recording_id, number))",
           "CREATE INDEX recording_block_head ON recording_block (head)",
       }},
      // The limit transitions of each recording, as the limits monitor
      // finds them over its housekeeping entries.
      {3,
       {
           "CREATE TABLE limit_transition (\n"
           "  recording_id {INT} NOT NULL REFERENCES recording (id),\n"
           "  entry {INT} NOT NULL,\n"
           "  sensor {INT} NOT NULL,\n"
           "  lander_time {INT} NOT NULL,\n"
           "  label TEXT NOT NULL,\n"
           "  value {REAL} NOT NULL,\n"
           "  state TEXT NOT NULL,\n"
           "  previous TEXT NOT NULL,\n"
           "  severity {INT} NOT NULL,\n"
           "  PRIMARY KEY (recording_id, entry, sensor))",
       }},
      // The archive as an analysis source: named sensors and a long view of
      // the housekeeping values, trimmed kinds, real timestamps, recording
      // notes and start time, auxiliary readings and spectrum bins, and an
      // index on the lander time of every time-ordered table.
      {4,
       {
           "ALTER TABLE recording ADD COLUMN calibration_id {INT} REFERENCES calibration (id)",
           "ALTER TABLE recording ADD COLUMN test_name TEXT NOT NULL DEFAULT ''",
           "ALTER TABLE recording ADD COLUMN unit_name TEXT NOT NULL DEFAULT ''",
           "ALTER TABLE recording ADD COLUMN operator_name TEXT NOT NULL DEFAULT ''",
           "ALTER TABLE recording ADD COLUMN notes TEXT NOT NULL DEFAULT ''",
           "ALTER TABLE recording ADD COLUMN start_time {TIME}",
           "ALTER TABLE recording ADD COLUMN first_lander_time {INT}",
           // Counts the changes of a recording (grown, read again, annotated),
           // so that a window sees a change with one query.
           "ALTER TABLE recording ADD COLUMN revision {INT} NOT NULL DEFAULT 0",
           "UPDATE recording SET calibration_id = (SELECT a.calibration_id FROM addition a "
           "WHERE a.recording_id = recording.id ORDER BY a.number DESC LIMIT 1)",
           "UPDATE recording SET first_lander_time = (SELECT MIN(f.t) FROM (SELECT "
           "MIN(h.lander_time) AS t FROM housekeeping_packet h WHERE h.recording_id = "
           "recording.id AND h.lander_time >= 0 UNION ALL SELECT MIN(i.lander_time) FROM "
           "information_packet i WHERE i.recording_id = recording.id AND i.lander_time >= 0) f)",
           "UPDATE information_packet SET kind = TRIM(kind)",
           "UPDATE housekeeping_packet SET kind = TRIM(kind)",
           "UPDATE spectrum SET kind = TRIM(kind)",
           "TIME:recording.added_at",
           "TIME:recording.updated_at",
           "TIME:addition.added_at",
           "CREATE TABLE sensor (\n"
           "  calibration_id {INT} NOT NULL REFERENCES calibration (id),\n"
           "  number {INT} NOT NULL,\n"
           "  label TEXT NOT NULL,\n"
           "  unit TEXT NOT NULL,\n"
           "  stored_value TEXT NOT NULL,\n"
           "  PRIMARY KEY (calibration_id, number))",
           "CREATE TABLE auxiliary_reading (\n"
           "  recording_id {INT} NOT NULL REFERENCES recording (id),\n"
           "  entry {INT} NOT NULL,\n"
           "  reading {INT} NOT NULL,\n"
           "  lander_time {INT} NOT NULL,\n"
           "  reading_time {INT} NOT NULL,\n"
           "  channel {INT} NOT NULL,\n"
           "  sensor {INT},\n"
           "  raw {INT} NOT NULL,\n"
           "  value {REAL},\n"
           "  PRIMARY KEY (recording_id, entry, reading)){WITHOUT_ROWID}",
           // The counts of a complete spectrum from bin 0 to its last bin
           // read, as one compact array (null for a bin not read);
           // spectrum_bin gives one row per spectrum and bin.
           "CREATE TABLE spectrum_counts (\n"
           "  recording_id {INT} NOT NULL REFERENCES recording (id),\n"
           "  number {INT} NOT NULL,\n"
           "  counts {COUNTS} NOT NULL,\n"
           "  PRIMARY KEY (recording_id, number))",
           "{SPECTRUM_BIN_VIEW}",
           "CREATE INDEX information_packet_time ON information_packet (recording_id, "
           "lander_time)",
           "CREATE INDEX housekeeping_packet_time ON housekeeping_packet (recording_id, "
           "lander_time)",
           "CREATE INDEX auxiliary_reading_time ON auxiliary_reading (recording_id, lander_time)",
           "CREATE INDEX spectrum_time ON spectrum (recording_id, lander_time)",
           "CREATE INDEX short_test_time ON short_test (recording_id, lander_time)",
           "CREATE INDEX limit_transition_time ON limit_transition (recording_id, lander_time)",
           "CREATE VIEW housekeeping_value AS SELECT v.recording_id, v.entry, v.lander_time, "
           "v.sensor, v.label, v.unit, v.value FROM (SELECT h.recording_id, h.entry, "
           "h.lander_time, s.number AS sensor, s.label, s.unit, " +
               SensorValueCase() +
               " AS value FROM housekeeping_packet h JOIN recording r ON r.id = h.recording_id "
               "JOIN sensor s ON s.calibration_id = r.calibration_id AND s.number <= " +
               std::to_string(kArchiveSensors) + ") v WHERE v.value IS NOT NULL",
           "CREATE VIEW housekeeping_value_time AS SELECT v.recording_id, v.entry, {START_PLUS} "
           "AS time, v.lander_time, v.sensor, v.label, v.unit, v.value FROM housekeeping_value "
           "v JOIN recording r ON r.id = v.recording_id",
       },
       FillSensorRows},
      // Every item of every short test with its value and verdict, as the
      // result pages show them, so that runs compare item by item.  The
      // recordings archived before have their items after an add with
      // --replace.
      {5,
       {
           "CREATE TABLE short_test_item (\n"
           "  recording_id {INT} NOT NULL REFERENCES recording (id),\n"
           "  mode TEXT NOT NULL,\n"
           "  first_entry {INT} NOT NULL,\n"
           "  number {INT} NOT NULL,\n"
           "  lander_time {INT} NOT NULL,\n"
           "  page TEXT NOT NULL,\n"
           "  item TEXT NOT NULL,\n"
           "  value TEXT NOT NULL,\n"
           "  verdict TEXT NOT NULL,\n"
           "  PRIMARY KEY (recording_id, mode, first_entry, number)){WITHOUT_ROWID}",
           "CREATE INDEX short_test_item_time ON short_test_item (recording_id, lander_time)",
       }},
      // Bulk writes without a foreign key check per row: the data tables'
      // keys to their recording are checked once per statement where the
      // engine's row-by-row check is costly; and the arrays of counts
      // compressed the fastest way the engine has.
      {6,
       {
           "KEY_CHECK_SET_UP",
           "KEY_CHECK:information_packet",
           "KEY_CHECK:housekeeping_packet",
           "KEY_CHECK:limit_transition",
           "KEY_CHECK:auxiliary_reading",
           "KEY_CHECK:short_test",
           "KEY_CHECK:spectrum",
           "KEY_CHECK:spectrum_counts",
           "KEY_CHECK:short_test_item",
           "COMPRESSION:spectrum_counts.counts",
       }},
      // Bulk appends without a b-tree insert per row for the indexes that
      // only narrow a search (lander times, kinds), where the engine has a
      // cheaper kind of index.
      {7,
       {
           "LIGHT_INDEXES",
       }},
  };
  return migrations;
}

}  // namespace

std::string ArchiveTimeNow() {
  // Whole seconds, as the archive has always written them.
  return UtcTimestampText(std::chrono::system_clock::from_time_t(std::time(nullptr)));
}

std::string EngineSql(const DbEngine& engine, std::string_view sql) {
  return engine.Dialect().Schema(sql);
}

// Version 0 stands for an archive without a schema. MAX over an empty table still returns one row,
// holding NULL, so the null check is needed besides the one on Step.
int ArchiveSchemaVersion(DbEngine& engine) {
  if (!engine.TableExists("schema_version")) return 0;
  auto q = engine.Prepare("SELECT MAX(version) FROM schema_version");
  if (!q->Step() || q->IsNull(0)) return 0;
  return static_cast<int>(q->Int(0));
}

std::string TimeText(const DbEngine& engine, const std::string& column) {
  return engine.Dialect().TimeText(column);
}

std::string SensorStoredValue(int sensor) {
  const std::string unit = AnalysisUnits(CalibratedUnits(sensor));
  // Thermocouples are told apart first, as their text has to mention the correction as well as the
  // unit.
  if (IsThermocoupleSensor(sensor)) {
    return unit + ", cold-junction corrected by the AD590 reading of the same packet";
  }
  if (unit.empty()) return "engineering value";
  return unit;
}

// Reads back the sensor text of CalibrationOf. The first line, the count, is skipped without being
// checked. A row "T1", 4, 2, 0, "Reactor ""A""" has five fields, and its label is Reactor "A".
// Text without a line feed gives no labels.
std::vector<std::string> SensorLabelsOfText(const std::string& text) {
  std::vector<std::string> labels;
  size_t pos = text.find('\n');
  // The line feed that ends the last row has nothing behind it, so it does not start another,
  // empty row.
  while (pos != std::string::npos && pos + 1 < text.size()) {
    const size_t start = pos + 1;
    pos = text.find('\n', start);
    // Fields separated by ", "; text fields quoted with doubled quotes.
    std::vector<std::string> fields(1);
    bool quoted = false;
    const size_t end = pos == std::string::npos ? text.size() : pos;
    for (size_t i = start; i < end; ++i) {
      const char c = text[i];
      if (quoted) {
        // A doubled quote stands for one quote in the field and both characters are consumed. A
        // single one closes the quoted part, after which a comma separates fields again.
        if (c == '"' && i + 1 < end && text[i + 1] == '"') {
          fields.back().push_back('"');
          ++i;
        } else if (c == '"') {
          quoted = false;
        } else {
          fields.back().push_back(c);
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        fields.emplace_back();
        // Only the one space that belongs to the separator is dropped; further spaces stay in the
        // field.
        if (i + 1 < end && text[i + 1] == ' ') ++i;
      } else {
        fields.back().push_back(c);
      }
    }
    // A row with fewer than five fields still adds an empty label, since the position in the list
    // is the sensor number: leaving it out would shift the names of the sensors behind it.
    labels.push_back(fields.size() >= 5 ? fields[4] : std::string());
  }
  return labels;
}

// The label at index i belongs to sensor i + 1. Rows already there are kept as they are, so
// storing the same calibration twice does no harm and does not change a label either.
void StoreSensorRows(DbEngine& engine, std::int64_t calibration,
                     const std::vector<std::string>& labels) {
  auto insert = engine.Prepare(
      "INSERT INTO sensor (calibration_id, number, label, unit, stored_value) VALUES (?, ?, ?, "
      "?, ?) ON CONFLICT (calibration_id, number) DO NOTHING");
  for (size_t i = 0; i < labels.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    std::string label = ToUtf8(Trimmed(labels[i]));
    // A blank label gets a name made from its number, so the seventh sensor becomes "Sensor 7" and
    // the views always have something to show.
    if (label.empty()) label = "Sensor " + std::to_string(number);
    insert->BindInt(1, calibration);
    insert->BindInt(2, number);
    insert->BindText(3, label);
    insert->BindText(4, AnalysisUnits(CalibratedUnits(number)));
    insert->BindText(5, SensorStoredValue(number));
    insert->Step();
    insert->Reset();
  }
}

void MigrateArchive(DbEngine& engine) { MigrateArchiveTo(engine, kArchiveSchemaVersion); }

void MigrateArchiveTo(DbEngine& engine, int version) {
  const auto refuseNewer = [](int found) {
    if (found > kArchiveSchemaVersion) {
      throw DbError(DbFault::Other, "its schema version " + std::to_string(found) +
                                        " is newer than version " +
                                        std::to_string(kArchiveSchemaVersion) +
                                        " of this program: use a newer Taviron EGSE");
    }
  };
  const int found = ArchiveSchemaVersion(engine);
  refuseNewer(found);
  if (found >= version) return;
  // Two programs opening a new archive at once: one creates it, the other
  // finds it made when its own attempt is refused.
  for (int attempt = 1;; ++attempt) {
    try {
      engine.BeginWrite();
      const int now = ArchiveSchemaVersion(engine);
      refuseNewer(now);
      if (now == 0) {
        engine.Execute(EngineSql(engine,
                                 "CREATE TABLE schema_version (\n"
                                 "  version {INT} PRIMARY KEY,\n"
                                 "  applied_at TEXT NOT NULL,\n"
                                 "  program TEXT NOT NULL)"));
      }
      auto record = engine.Prepare(
          "INSERT INTO schema_version (version, applied_at, program) VALUES (?, ?, ?)");
      for (const Migration& m : Migrations()) {
        if (m.version <= now || m.version > version) continue;
        for (const std::string& statement : m.statements) {
          const std::string sql = MigrationSql(engine.Dialect(), statement);
          if (!sql.empty()) engine.Execute(sql);
        }
        if (m.fill) m.fill(engine);
        record->BindInt(1, m.version);
        record->BindText(2, ArchiveTimeNow());
        record->BindText(3, "Taviron EGSE");
        record->Step();
        record->Reset();
      }
      record.reset();
      engine.Commit();
      return;
    } catch (const DbError& e) {
      engine.Rollback();
      if (e.Fault() != DbFault::Conflict || attempt >= 5) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
    }
  }
}

}  // namespace taviron
