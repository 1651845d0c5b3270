#include "core/archive/archive_schema.h"

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace taviron {

const std::array<const char*, kCounterColumnCount> kCounterColumns = {
    "lander_packet_count",      "housekeeping_count", "science_count",
    "information_count",        "complete_count",     "concise_count",
    "auxiliary_count",          "gc_spectrum_count",  "isotope_spectrum_count",
    "complete_spectra_count",   "normal_event_count", "warning_event_count",
    "memory_checksum_count",    "memory_dump_count",  "acceptance_success_count",
    "acceptance_failure_count", "unknown_count",      "empty_count",
};

namespace {

struct Migration {
  int version;
  std::vector<std::string> statements;
};

std::string CounterColumnsDdl() {
  std::string ddl;
  for (const char* c : kCounterColumns) ddl += std::string(",\n  ") + c + " {INT} NOT NULL";
  return ddl;
}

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
  };
  return migrations;
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size()) {
    s.replace(pos, from.size(), to);
  }
}

}  // namespace

std::string ArchiveTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string EngineSql(const DbEngine& engine, std::string_view sql) {
  std::string s(sql);
  const bool pg = engine.IsPostgres();
  ReplaceAll(s, "{ID}",
             pg ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                : "INTEGER PRIMARY KEY AUTOINCREMENT");
  ReplaceAll(s, "{INT}", pg ? "BIGINT" : "INTEGER");
  ReplaceAll(s, "{REAL}", pg ? "DOUBLE PRECISION" : "REAL");
  ReplaceAll(s, "{WITHOUT_ROWID}", pg ? "" : " WITHOUT ROWID");
  return s;
}

int ArchiveSchemaVersion(DbEngine& engine) {
  if (!engine.TableExists("schema_version")) return 0;
  auto q = engine.Prepare("SELECT MAX(version) FROM schema_version");
  if (!q->Step() || q->IsNull(0)) return 0;
  return static_cast<int>(q->Int(0));
}

void MigrateArchive(DbEngine& engine) {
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
  if (found == kArchiveSchemaVersion) return;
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
        if (m.version <= now) continue;
        for (const std::string& statement : m.statements) {
          engine.Execute(EngineSql(engine, statement));
        }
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
