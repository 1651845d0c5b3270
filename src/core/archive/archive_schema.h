#pragma once

// The one schema of the campaign archive, for both engines: ordered
// migrations, each applied once and recorded in the schema_version table.
// An archive whose schema is newer than this program's is refused.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/archive_engine.h"

namespace taviron {

// The schema version this program writes.
inline constexpr int kArchiveSchemaVersion = 7;

// Housekeeping rows hold sensors 1..36, the sensors of the housekeeping
// page and export; a sensor table's further sensors are not archived.
inline constexpr int kArchiveSensors = 36;

// Columns of the recording table that hold the packet counters, in the
// order of ListCounters.
inline constexpr int kCounterColumnCount = 18;
extern const std::array<const char*, kCounterColumnCount> kCounterColumns;

// The schema version of the archive; 0 when it holds no archive yet.
int ArchiveSchemaVersion(DbEngine& engine);

// Brings the archive to kArchiveSchemaVersion (nothing is written when it
// is there already).  Throws DbError; a newer schema is a DbError whose
// message says so.
void MigrateArchive(DbEngine& engine);

// Brings the archive up to `version` only (an archive of an older
// program, for the tests of migrations).
void MigrateArchiveTo(DbEngine& engine, int version);

// A time column of the archive as the text "2026-12-18T22:51:23Z" in a
// SELECT (PostgreSQL stores timestamptz, SQLite the text itself).
std::string TimeText(const DbEngine& engine, const std::string& column);

// The sensor rows of a calibration (sensors 1..labels.size()): each
// label trimmed, "Sensor <n>" when empty, its unit and what the stored
// value is; rows there already are kept.
void StoreSensorRows(DbEngine& engine, std::int64_t calibration,
                     const std::vector<std::string>& labels);

// The labels of the sensor records of a calibration's sensor text.
std::vector<std::string> SensorLabelsOfText(const std::string& text);

// What the archive stores for a sensor: "degC, cold-junction corrected by
// the AD590 reading of the same packet", "bar", ...
std::string SensorStoredValue(int sensor);

// The time now in UTC as the archive stores it: "2026-12-18T22:51:23Z".
std::string ArchiveTimeNow();

// The schema's SQL written for one engine: {ID}, {INT}, {REAL},
// {WITHOUT_ROWID} and the other words of SqlDialect::Schema become the
// engine's spelling.
std::string EngineSql(const DbEngine& engine, std::string_view sql);

}  // namespace taviron
