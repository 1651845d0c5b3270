// The archive as an analysis source, over both engines: an archive of the
// previous schema migrates once and keeps its rows; the long view of the
// housekeeping values, the auxiliary readings and the spectrum bins equal
// the analysis exports; the recording notes are set, listed and filtered.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

#include "core/archive/archive_facts.h"
#include "core/archive/archive_schema.h"
#include "core/archive/postgres_engine.h"
#include "core/archive/sqlite_engine.h"
#include "core/export/analysis_columns.h"
#include "core/export/auxiliary_export.h"
#include "core/export/export_file.h"
#include "core/export/housekeeping_export.h"
#include "core/export/spectra_export.h"
#include "support/archive_fixture.h"
#include "support/export_fixture.h"

namespace taviron {
namespace {

using namespace testing_archive;

// The archive is filled through CampaignArchive and then questioned with plain SQL, so the tables
// and views are judged apart from the code that lists them. One test loads rows of schema version
// 3 and follows them through a read and a migration. Another puts one recording through both the
// exports and the archive and compares them row by row, which relies on both sides having the same
// order. The rest cover the notes, the README's queries and the reading of times. RawEngine opens
// a database without CampaignArchive, so the old schema stays as it is; it expects a url that
// parses.
std::unique_ptr<DbEngine> RawEngine(const std::string& url) {
  const ArchiveUrlResult parsed = ParseArchiveUrl(url);
  if (parsed.url->engine == ArchiveEngineKind::SQLite) {
    return std::make_unique<SqliteEngine>(parsed.url->sqlitePath);
  }
  return std::make_unique<PostgresEngine>(url);
}

// Gives the first column of the first row, so it also serves for single values such as
// first_lander_time. No row gives -1, which no COUNT can return.
std::int64_t Count(DbEngine& db, const std::string& sql) {
  auto q = db.Prepare(sql);
  return q->Step() ? q->Int(0) : -1;
}

// The rows of an analysis export written to a file of the folder.
std::vector<std::vector<std::string>> Exported(
    const std::string& path, const std::function<std::optional<ExportError>(ExportFile&)>& write) {
  ExportFile out;
  // Create, the writer and Commit each return an error or nothing, so false means success. The
  // file is read back only after Commit.
  EXPECT_FALSE(out.Create(path));
  const std::optional<ExportError> e = write(out);
  EXPECT_FALSE(e) << e->MessageText();
  EXPECT_FALSE(out.Commit());
  std::string text = export_test::ReadFileBytes(path);
  // Without the carriage returns, rows parse alike for both kinds of line ending.
  std::erase(text, '\r');
  return ParseAnalysisTable(text);
}

// Counted in the old schema and again after the migration, so each table named here must exist in
// both. The sensor table is checked apart, against the number of calibrations.
const char* const kArchivedTables[] = {
    "calibration",      "recording",          "addition",
    "recording_block",  "information_packet", "housekeeping_packet",
    "limit_transition", "short_test",         "spectrum"};

TEST_P(ArchiveTest, AnArchiveOfThePreviousSchemaMigratesOnceAndKeepsEveryRow) {
  std::map<std::string, std::int64_t> before;
  {
    std::unique_ptr<DbEngine> db = RawEngine(Url());
    MigrateArchiveTo(*db, 3);
    std::ifstream in(std::string(TAVIRON_SOURCE_DIR) + "/tests/core/archive/data/archive_v3.sql");
    std::stringstream text;
    text << in.rdbuf();
    // One INSERT a line; a line that begins otherwise continues a text value.
    std::vector<std::string> statements;
    std::string line;
    while (std::getline(text, line)) {
      if (line.rfind("INSERT INTO ", 0) == 0) {
        statements.push_back(line);
      } else if (!statements.empty()) {
        statements.back() += "\n" + line;
      }
    }
    ASSERT_GT(statements.size(), 100u);
    db->BeginWrite();
    for (const std::string& s : statements) db->Execute(s);
    // The ids were written explicitly: the numbering goes on after them.
    if (const std::string_view catchUp = db->Dialect().identityCatchUp; !catchUp.empty()) {
      for (const char* t : {"recording", "calibration"}) {
        db->Execute(FillTemplate(catchUp, {{"table", t}}));
      }
    }
    db->Commit();
    for (const char* t : kArchivedTables) {
      before[t] = Count(*db, std::string("SELECT COUNT(*) FROM ") + t);
    }
    EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM housekeeping_packet WHERE kind = 'Complete'"), 0)
        << "the previous schema kept the padded kinds";
  }
  {
    // Read as it is, without a migration: lists and queries still work.
    CampaignArchive::OpenResult read = CampaignArchive::Open(Url(), DbOpenMode::Read);
    ASSERT_TRUE(read.archive) << read.error->message;
    const auto list = read.archive->List();
    ASSERT_FALSE(list.error) << list.error->message;
    EXPECT_EQ(list.recordings.at(0).testName, "");
    ArchiveQuery q;
    q.table = ArchiveTable::Housekeeping;
    q.kind = "complete";
    const std::int64_t complete =
        Count(read.archive->Engine(),
              "SELECT COUNT(*) FROM housekeeping_packet WHERE kind = ' Complete '");
    EXPECT_GT(complete, 0);
    EXPECT_EQ(static_cast<std::int64_t>(QueryRows(*read.archive, q).size()), complete + 1);
    EXPECT_EQ(ArchiveSchemaVersion(read.archive->Engine()), 3);
  }
  for (int open = 1; open <= 2; ++open) {
    SCOPED_TRACE(open);
    CampaignArchive archive = Open();
    DbEngine& db = archive.Engine();
    EXPECT_EQ(ArchiveSchemaVersion(db), kArchiveSchemaVersion);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) - COUNT(DISTINCT version) FROM schema_version"), 0)
        << "each migration once";
    for (const char* t : kArchivedTables) {
      EXPECT_EQ(Count(db, std::string("SELECT COUNT(*) FROM ") + t), before[t]) << t;
    }
    EXPECT_EQ(Count(db,
                    "SELECT COUNT(*) FROM housekeeping_packet WHERE kind NOT IN "
                    "('Complete', 'Concise', 'Unknown')"),
              0);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM information_packet WHERE kind <> TRIM(kind)"), 0);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM sensor"), 36 * before["calibration"]);
    EXPECT_EQ(Count(db, "SELECT first_lander_time FROM recording WHERE id = 1"), 36000);
    // The view has one row per value the wide table holds.
    std::string cells = "SELECT SUM(0";
    for (int s = 1; s <= kArchiveSensors; ++s) {
      cells += " + CASE WHEN s" + std::to_string(s) + " IS NULL THEN 0 ELSE 1 END";
    }
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM housekeeping_value"),
              Count(db, cells + ") FROM housekeeping_packet"));
    const auto list = archive.List();
    ASSERT_FALSE(list.error) << list.error->message;
    ASSERT_EQ(list.recordings.size(), 1u);
    EXPECT_EQ(list.recordings[0].addedAt, "2026-12-19T01:36:34Z");
    EXPECT_EQ(list.recordings[0].startTime, "");
  }
  // The migrated recording is known by its content, and new ones follow it.
  CampaignArchive archive = Open();
  const ArchiveAddOutcome same = archive.Add(Request(Sample("css_sample.dat"), FileFormat::CSS));
  ASSERT_FALSE(same.Failed()) << same.error->message;
  EXPECT_EQ(same.kind, ArchiveAddKind::Unchanged);
  const ArchiveAddOutcome qm = archive.Add(Request(Sample("qm_sample.dat"), FileFormat::QM, false));
  ASSERT_FALSE(qm.Failed()) << qm.error->message;
  EXPECT_EQ(qm.recordingId, 2);
}

// One recording is held by a session, which feeds the exports, and by the archive, which is read
// with SQL. Each of the three parts checks both directions: no row that the export lacks, and none
// missing.
TEST_P(ArchiveTest, TheLongViewAuxiliaryReadingsAndSpectrumBinsEqualTheAnalysisExports) {
  export_test::ExportFixture fx;
  std::unique_ptr<Session> state = fx.LoadGolden();
  ASSERT_TRUE(state);
  CampaignArchive archive = Open();
  // The configuration comes from the session, so the archive calibrates with the same data as the
  // exports.
  ArchiveAddRequest request{fx.Path("golden.dat"), FileFormat::CSS, false, ConfigurationOf(*state)};
  const ArchiveAddOutcome added = archive.Add(request);
  ASSERT_FALSE(added.Failed()) << added.error->message;
  DbEngine& db = archive.Engine();
  const std::int64_t id = added.recordingId;

  // export hk --layout analysis --data 3, every sensor: each filled cell is
  // one row of the view, named as the column is.
  HousekeepingExportRequest hk;
  hk.layout = ExportLayout::Analysis;
  hk.format = HkDataFormat::CalibratedWithAd590;
  hk.range = {1, state->Store().HousekeepingList.Count()};
  for (int s = 1; s <= kArchiveSensors; ++s) hk.sensors.push_back(s);
  const auto table = Exported(
      fx.Path("hk.csv"), [&](ExportFile& out) { return WriteHousekeepingExport(*state, hk, out); });
  std::map<std::pair<std::string, int>, std::string> cells;
  for (size_t r = 1; r < table.size(); ++r) {
    for (int s = 1; s <= kArchiveSensors; ++s) {
      // Four columns come before the sensors, so sensor 1 is in column 4 and sensor s in column 3
      // + s. Empty cells are left out because the view has no row for a missing value.
      const std::string& cell = table[r].at(static_cast<size_t>(3 + s));
      if (!cell.empty()) cells[{table[r][0], s}] = cell;
    }
  }
  ASSERT_FALSE(cells.empty());
  auto q = db.Prepare(
      "SELECT entry, sensor, label, unit, value, lander_time FROM housekeeping_value WHERE "
      "recording_id = ? ORDER BY entry, sensor");
  q->BindInt(1, id);
  size_t rows = 0;
  while (q->Step()) {
    ++rows;
    const std::string entry = std::to_string(q->Int(0));
    const int sensor = static_cast<int>(q->Int(1));
    const auto it = cells.find({entry, sensor});
    ASSERT_NE(it, cells.end()) << "entry " << entry << " sensor " << sensor;
    // The stored number is put through the export's own formatting, so the texts must agree to the
    // last digit.
    EXPECT_EQ(AnalysisNumberText(q->Real(4)), it->second);
    const std::string& header = table[0].at(static_cast<size_t>(3 + sensor));
    // The column's header starts with the label and has the unit in brackets: label "Value" and
    // unit "V" fit "Value [V]".
    EXPECT_EQ(header.rfind(q->Text(2), 0), 0u) << header;
    EXPECT_NE(header.find("[" + q->Text(3) + "]"), std::string::npos) << header;
  }
  // Every row of the view had its cell; the equal count shows that no cell is without its row.
  EXPECT_EQ(rows, cells.size());

  // The auxiliary export of calibrated values: one row per reading.
  AuxiliaryExportRequest aux;
  aux.layout = ExportLayout::Analysis;
  aux.format = AuxDataFormat::Calibrated;
  aux.range = {1, state->Store().ScienceList.Count()};
  const auto readings = Exported(
      fx.Path("aux.csv"), [&](ExportFile& out) { return WriteAuxiliaryExport(*state, aux, out); });
  ASSERT_GT(readings.size(), 2u);
  auto a = db.Prepare(
      "SELECT entry, reading, reading_time, channel, sensor, value FROM auxiliary_reading WHERE "
      "recording_id = ? ORDER BY entry, reading");
  a->BindInt(1, id);
  // Starts at 1 because row 0 is the header. The query is stepped once per export row, so its
  // ORDER BY has to match the order of the export.
  for (size_t r = 1; r < readings.size(); ++r) {
    ASSERT_TRUE(a->Step()) << "reading row " << r;
    const std::vector<std::string>& row = readings[r];
    EXPECT_EQ(std::to_string(a->Int(0)), row[0]);
    EXPECT_EQ(std::to_string(a->Int(1)), row[4]);
    EXPECT_EQ(std::to_string(a->Int(2)), row[5]);
    EXPECT_EQ(std::to_string(a->Int(3)), row[6]);
    std::string value;
    // From column 7 on, at most one column is filled, so joining them gives the value wherever it
    // stands: "", "1.5", "" becomes "1.5". All empty corresponds to NULL in the archive.
    for (size_t c = 7; c < row.size(); ++c) value += row[c];
    EXPECT_EQ(a->IsNull(5) ? "" : AnalysisNumberText(a->Real(5)), value) << "row " << r;
    // The sensor must be NULL exactly when the export says that the reading has none.
    EXPECT_EQ(a->IsNull(4), row[3] == "Auxiliary Data (no sensor)");
  }
  // The query must be used up now; a further row would be one that the export does not have.
  EXPECT_FALSE(a->Step());

  // The raw spectra export: one row per spectrum and bin.
  SpectraExportRequest sp;
  sp.layout = ExportLayout::Analysis;
  sp.range = {1, SpectraCount(state->Store())};
  const auto bins = Exported(fx.Path("spectra.csv"),
                             [&](ExportFile& out) { return WriteSpectraExport(*state, sp, out); });
  ASSERT_GT(bins.size(), 2u);
  auto b = db.Prepare(
      "SELECT number, bin, counts FROM spectrum_bin WHERE recording_id = ? ORDER BY number, bin");
  b->BindInt(1, id);
  for (size_t r = 1; r < bins.size(); ++r) {
    ASSERT_TRUE(b->Step()) << "bin row " << r;
    EXPECT_EQ(std::to_string(b->Int(0)), bins[r][0]);
    EXPECT_EQ(std::to_string(b->Int(1)), bins[r][3]);
    EXPECT_EQ(std::to_string(b->Int(2)), bins[r][4]);
  }
  EXPECT_FALSE(b->Step());
  // The header row is not a bin, hence the 1 taken off.
  EXPECT_EQ(added.spectrumBins, static_cast<std::int64_t>(bins.size()) - 1);

  // Removed, nothing of it is left.
  ASSERT_FALSE(archive.Remove(id));
  // Whole tables are counted, which works because the removed recording was the only one in this
  // archive.
  for (const char* t : {"auxiliary_reading", "spectrum_counts"}) {
    EXPECT_EQ(Count(db, std::string("SELECT COUNT(*) FROM ") + t), 0) << t;
  }
}

TEST_P(ArchiveTest, NotesAreSetListedFilteredAndRunsOfOneTestCompared) {
  CampaignArchive archive = Open();
  const std::int64_t css =
      archive.Add(Request(Sample("css_sample.dat"), FileFormat::CSS)).recordingId;
  const std::int64_t qm =
      archive.Add(Request(Sample("qm_sample.dat"), FileFormat::QM, false)).recordingId;
  const std::int64_t fm =
      archive.Add(Request(Sample("fm_sample.dat"), FileFormat::FM, false)).recordingId;
  // Three adds to a new archive give the ids 1, 2 and 3. The checks below rely on this order when
  // they take recordings by position.
  ASSERT_EQ(fm, 3);
  RecordingNotes n;
  // The spaces around the name must be trimmed, and the other recording below spells it in another
  // case, so that matching the two tests whether case is ignored.
  n.testName = " Cold soak ";
  n.unit = "QM";
  n.operatorName = "A. Ortega";
  n.notes = "heater 2 slow";
  // 23:51:23 at one hour ahead of UTC is stored as 22:51:23Z.
  n.startTime = "2026-12-18 23:51:23+01:00";
  ASSERT_FALSE(archive.Annotate(css, n));
  RecordingNotes m;
  m.testName = "cold SOAK";
  m.unit = "FM";
  m.startTime = "2026-12-10";
  ASSERT_FALSE(archive.Annotate(qm, m));
  // Only the notes are set here. A field that is not set keeps its stored value, unlike one set to
  // an empty text, which clears it.
  RecordingNotes onlyNotes;
  onlyNotes.notes = "second try";
  ASSERT_FALSE(archive.Annotate(qm, onlyNotes));

  const auto list = archive.List();
  ASSERT_FALSE(list.error);
  const ArchivedRecording& a = list.recordings.at(0);
  EXPECT_EQ(a.testName, "Cold soak");
  EXPECT_EQ(a.unit, "QM");
  EXPECT_EQ(a.operatorName, "A. Ortega");
  EXPECT_EQ(a.startTime, "2026-12-18T22:51:23Z");
  const ArchivedRecording& b = list.recordings.at(1);
  EXPECT_EQ(b.testName, "cold SOAK") << "a field not given is kept";
  EXPECT_EQ(b.notes, "second try");
  EXPECT_EQ(b.startTime, "2026-12-10T00:00:00Z");

  // The start time places the lander times on the wall clock.
  DbEngine& db = archive.Engine();
  // Takes the last entry, whose distance from the first lander time is the number of seconds to
  // add to the start time.
  auto t = db.Prepare("SELECT " + TimeText(db, "v.time") +
                      ", v.lander_time - r.first_lander_time FROM housekeeping_value_time v JOIN "
                      "recording r ON r.id = v.recording_id WHERE v.recording_id = ? ORDER BY "
                      "v.entry DESC, v.sensor LIMIT 1");
  t->BindInt(1, css);
  ASSERT_TRUE(t->Step());
  std::tm start{};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026. timegm reads the
  // fields as UTC, where mktime would apply the local time zone.
  start.tm_year = 126;
  start.tm_mon = 11;
  start.tm_mday = 18;
  start.tm_hour = 22;
  start.tm_min = 51;
  start.tm_sec = 23;
  const std::time_t at = timegm(&start) + static_cast<std::time_t>(t->Int(1));
  std::tm utc{};
  gmtime_r(&at, &utc);
  char expected[32];
  std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%SZ", &utc);
  // With a distance of 0 the expected time would be the start time itself, and the addition would
  // go untested.
  EXPECT_GT(t->Int(1), 0);
  EXPECT_EQ(t->Text(0), expected);
  t.reset();

  struct FilterCase {
    RecordingFilter filter;
    std::vector<std::int64_t> ids;
  };
  const std::string today = ArchiveTimeNow().substr(0, 10);
  // An empty field does not filter. "HEATER" finds css through its notes in lower case, and unit
  // "fm" finds the recording qm, since that is the unit it was given above. The last day counts in
  // full: css began at 22:51 on 2026-12-18 and is found with that day as the end.
  const FilterCase cases[] = {
      {{"HEATER", "", "", "", ""}, {css}},         {{"soak", "", "", "", ""}, {css, qm}},
      {{"fm_sample", "", "", "", ""}, {fm}},       {{"", "fm", "", "", ""}, {qm}},
      {{"", "", "", "2026-12-11", ""}, {css, fm}}, {{"", "", "", "", "2026-12-18"}, {css, qm}},
      {{"", "", "", today, today}, {fm}},
  };
  for (const FilterCase& c : cases) {
    std::vector<std::int64_t> found;
    for (const ArchivedRecording& r : list.recordings) {
      if (MatchesFilter(r, c.filter)) found.push_back(r.id);
    }
    EXPECT_EQ(found, c.ids) << c.filter.text << "|" << c.filter.unit << "|" << c.filter.fromDay
                            << "|" << c.filter.toDay;
  }
  // "Cold soak" and "cold SOAK" count as one test, and the recording asked about is not in its own
  // result. The fm recording was given no test name and so has no other runs.
  EXPECT_EQ(RunsOfSameTest(list.recordings, css), std::vector<std::int64_t>{qm});
  EXPECT_TRUE(RunsOfSameTest(list.recordings, fm).empty());

  std::ostringstream listed;
  CampaignArchive::WriteRecordingTable(list.recordings, listed);
  const auto rows = ParseAnalysisTable(listed.str());
  // Must hold before the last five cells are taken, since end() - 5 on a shorter row would be out
  // of bounds.
  ASSERT_GE(rows[0].size(), 5u);
  EXPECT_EQ(std::vector<std::string>(rows[0].end() - 5, rows[0].end()),
            (std::vector<std::string>{"Test", "Unit", "Operator", "Notes", "Start time"}));
  EXPECT_EQ(rows[1].back(), "2026-12-18T22:51:23Z");

  // Faults name the cause and change nothing.
  RecordingNotes bad;
  bad.startTime = "18/12/2026";
  // The refused call is made twice, here for the fault and below for its message; the list
  // afterwards must still show the old start time.
  ASSERT_TRUE(archive.Annotate(css, bad));
  EXPECT_NE(archive.Annotate(css, bad)->message.find("18/12/2026"), std::string::npos);
  EXPECT_NE(archive.Annotate(99, n)->message.find("no recording 99"), std::string::npos);
  EXPECT_EQ(archive.List().recordings.at(0).startTime, "2026-12-18T22:51:23Z");
  RecordingNotes clear;
  // Set but empty, so the stored start time is cleared. Leaving the field unset would keep it.
  clear.startTime = "";
  ASSERT_FALSE(archive.Annotate(css, clear));
  EXPECT_EQ(archive.List().recordings.at(0).startTime, "");

  // The short tests side by side.
  const auto compared = archive.CompareShortTests({css, qm, fm});
  ASSERT_FALSE(compared.error);
  ASSERT_FALSE(compared.comparison.rows.empty());
  for (const ShortTestComparison::Row& row : compared.comparison.rows) {
    ASSERT_EQ(row.verdicts.size(), 3u);
    // Two comparisons are enough for three recordings, as equality carries over from the first to
    // the third. A row differs as soon as a verdict or a failure does.
    const bool same = row.verdicts[0] == row.verdicts[1] && row.verdicts[1] == row.verdicts[2] &&
                      row.failures[0] == row.failures[1] && row.failures[1] == row.failures[2];
    EXPECT_EQ(row.differs, !same) << row.mode << " " << row.number;
  }
}

TEST_P(ArchiveTest, AVersionFourArchiveKeepsEveryRowAndGainsItemsOnReplace) {
  const std::vector<std::string> tables = {"calibration",
                                           "sensor",
                                           "recording",
                                           "addition",
                                           "recording_block",
                                           "information_packet",
                                           "housekeeping_packet",
                                           "limit_transition",
                                           "auxiliary_reading",
                                           "short_test",
                                           "spectrum",
                                           "spectrum_counts"};
  std::map<std::string, std::int64_t> before;
  {
    CampaignArchive archive = Open();
    ASSERT_FALSE(archive.Add(Request(Sample("css_sample.dat"), FileFormat::CSS)).Failed());
    ASSERT_FALSE(archive.Add(Request(Sample("qm_sample.dat"), FileFormat::QM, false)).Failed());
    // The short-test items are all that migration 5 brought, and migration
    // 6 only put statement-level key checks in place of the foreign keys
    // where the engine has them: undone, this is what a version-4 program
    // leaves.
    DbEngine& db = archive.Engine();
    db.BeginWrite();
    db.Execute("DROP TABLE short_test_item");
    if (!db.Dialect().keyCheck.empty()) {
      for (const char* t :
           {"information_packet", "housekeeping_packet", "limit_transition", "auxiliary_reading",
            "short_test", "spectrum", "spectrum_counts", "short_test_item"}) {
        const std::string table = t;
        if (table != "short_test_item") {
          db.Execute("DROP TRIGGER " + table + "_recording_insert ON " + table);
          db.Execute("DROP TRIGGER " + table + "_recording_update ON " + table);
          db.Execute("ALTER TABLE " + table + " ADD CONSTRAINT " + table +
                     "_recording_id_fkey FOREIGN KEY (recording_id) REFERENCES recording (id)");
        }
        db.Execute("DROP TRIGGER " + table + "_recording_delete ON recording");
        db.Execute("DROP TRIGGER " + table + "_recording_renumber ON recording");
      }
      db.Execute("DROP FUNCTION archive_rows_have_recording()");
      db.Execute("DROP FUNCTION archive_recording_rows_gone()");
    }
    db.Execute("DELETE FROM schema_version WHERE version >= 5");
    db.Commit();
    ASSERT_EQ(ArchiveSchemaVersion(db), 4);
    for (const std::string& t : tables) before[t] = Count(db, "SELECT COUNT(*) FROM " + t);
  }
  {
    // Read as it is: the tests compare without items.
    CampaignArchive::OpenResult read = CampaignArchive::Open(Url(), DbOpenMode::Read);
    ASSERT_TRUE(read.archive) << read.error->message;
    const auto compared = read.archive->CompareShortTests({1, 2});
    ASSERT_FALSE(compared.error) << compared.error->message;
    ASSERT_EQ(compared.comparison.rows.size(), 4u);
    EXPECT_TRUE(compared.comparison.rows[0].items.empty());
    EXPECT_EQ(ArchiveSchemaVersion(read.archive->Engine()), 4);
  }
  for (int open = 1; open <= 2; ++open) {
    SCOPED_TRACE(open);
    CampaignArchive archive = Open();
    DbEngine& db = archive.Engine();
    EXPECT_EQ(ArchiveSchemaVersion(db), kArchiveSchemaVersion);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM schema_version"), kArchiveSchemaVersion)
        << "each migration once";
    for (const std::string& t : tables) {
      EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM " + t), before[t]) << t;
    }
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM short_test_item"), 0);
  }
  // Read again, a recording gains its items; the other keeps its rows.
  CampaignArchive archive = Open();
  ArchiveAddRequest again = Request(Sample("css_sample.dat"), FileFormat::CSS);
  again.replace = true;
  const ArchiveAddOutcome replaced = archive.Add(again);
  ASSERT_FALSE(replaced.Failed()) << replaced.error->message;
  EXPECT_GT(replaced.shortTestItems, 4 * 50);
  DbEngine& db = archive.Engine();
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM short_test_item WHERE recording_id = 1"),
            replaced.shortTestItems);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM short_test_item WHERE recording_id = 2"), 0);
  for (const std::string& t : tables) {
    // The add is recorded; what it read is what was there.
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM " + t), before[t] + (t == "addition")) << t;
  }
  const auto compared = archive.CompareShortTests({1, 2});
  ASSERT_FALSE(compared.error);
  ASSERT_FALSE(compared.comparison.rows.at(0).items.empty());
  const ShortTestComparison::Item& first = compared.comparison.rows[0].items[0];
  EXPECT_EQ(first.verdicts, (std::vector<std::string>{"Pass", ""}));
  EXPECT_TRUE(first.verdictDiffers) << "an item one recording lacks is marked";
}

// The lander-time and kind indexes of the large tables, as a version-6
// program made them.
const char* const kSearchIndexes[][2] = {
    {"information_packet_time", "information_packet (recording_id, lander_time)"},
    {"housekeeping_packet_time", "housekeeping_packet (recording_id, lander_time)"},
    {"auxiliary_reading_time", "auxiliary_reading (recording_id, lander_time)"},
    {"short_test_item_time", "short_test_item (recording_id, lander_time)"},
    {"information_packet_kind", "information_packet (kind)"}};

TEST_P(ArchiveTest, AVersionSixArchiveTakesTheLightIndexesKeepingEveryRowAndAnswer) {
  const std::vector<std::string> tables = {"recording", "information_packet", "housekeeping_packet",
                                           "auxiliary_reading", "short_test_item"};
  // Answers the search indexes serve: a span of lander times of one
  // recording, and one kind.
  const std::vector<std::string> answers = {
      "SELECT COUNT(*) FROM housekeeping_packet WHERE recording_id = 1 AND lander_time BETWEEN "
      "(SELECT MIN(lander_time) + 5 FROM housekeeping_packet WHERE recording_id = 1) AND (SELECT "
      "MIN(lander_time) + 40 FROM housekeeping_packet WHERE recording_id = 1)",
      "SELECT COUNT(*) FROM auxiliary_reading WHERE recording_id = 2 AND lander_time >= (SELECT "
      "MAX(lander_time) - 30 FROM auxiliary_reading WHERE recording_id = 2)",
      "SELECT COUNT(*) FROM information_packet WHERE kind = (SELECT MIN(kind) FROM "
      "information_packet)",
      "SELECT COUNT(*) FROM short_test_item WHERE recording_id = 1 AND lander_time > 0"};
  std::map<std::string, std::int64_t> before;
  std::vector<std::int64_t> answered;
  {
    CampaignArchive archive = Open();
    ASSERT_FALSE(archive.Add(Request(Sample("css_sample.dat"), FileFormat::CSS)).Failed());
    ASSERT_FALSE(archive.Add(Request(Sample("qm_sample.dat"), FileFormat::QM, false)).Failed());
    DbEngine& db = archive.Engine();
    db.BeginWrite();
    if (!db.Dialect().lightIndexes.empty()) {
      for (const auto& [name, on] : kSearchIndexes) {
        db.Execute(std::string("DROP INDEX ") + name);
        db.Execute(std::string("CREATE INDEX ") + name + " ON " + on);
      }
    }
    db.Execute("DELETE FROM schema_version WHERE version > 6");
    db.Commit();
    ASSERT_EQ(ArchiveSchemaVersion(db), 6);
    for (const std::string& t : tables) before[t] = Count(db, "SELECT COUNT(*) FROM " + t);
    for (const std::string& q : answers) answered.push_back(Count(db, q));
  }
  ASSERT_GT(answered[0], 0);
  ASSERT_GT(answered[1], 0);
  ASSERT_GT(answered[2], 0);
  for (int open = 1; open <= 2; ++open) {
    SCOPED_TRACE(open);
    CampaignArchive archive = Open();
    DbEngine& db = archive.Engine();
    EXPECT_EQ(ArchiveSchemaVersion(db), kArchiveSchemaVersion);
    for (const std::string& t : tables) {
      EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM " + t), before[t]) << t;
    }
    if (!db.Dialect().lightIndexes.empty()) {
      EXPECT_EQ(Count(db,
                      "SELECT COUNT(*) FROM pg_class c JOIN pg_am a ON a.oid = c.relam WHERE "
                      "a.amname = 'brin' AND c.relname IN ('information_packet_time', "
                      "'housekeeping_packet_time', 'auxiliary_reading_time', "
                      "'short_test_item_time', 'information_packet_kind')"),
                5);
      // Read through the summary indexes alone, ranges summarized or not.
      db.Execute("SET enable_seqscan = off");
      db.Execute("SET enable_indexscan = off");
    }
    for (size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(Count(db, answers[i]), answered[i]) << i;
  }
  // Rows added after the migration, in ranges not yet summarized, are found.
  CampaignArchive archive = Open();
  ArchiveAddRequest again = Request(Sample("css_sample.dat"), FileFormat::CSS);
  again.replace = true;
  ASSERT_FALSE(archive.Add(again).Failed());
  DbEngine& db = archive.Engine();
  if (!db.Dialect().lightIndexes.empty()) {
    db.Execute("SET enable_seqscan = off");
    db.Execute("SET enable_indexscan = off");
  }
  EXPECT_EQ(Count(db, answers[0]), answered[0]);
  EXPECT_EQ(Count(db, answers[3]), answered[3]);
}

TEST_P(ArchiveTest, TheExampleQueriesOfTheReadmeRunAsWritten) {
  CampaignArchive archive = Open();
  ASSERT_EQ(archive.Add(Request(Sample("css_sample.dat"), FileFormat::CSS)).recordingId, 1);
  ASSERT_EQ(archive.Add(Request(Sample("qm_sample.dat"), FileFormat::QM, false)).recordingId, 2);
  RecordingNotes n;
  n.startTime = "2026-12-18T22:51:23Z";
  ASSERT_FALSE(archive.Annotate(1, n));
  std::ifstream in(std::string(TAVIRON_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  const size_t section = readme.find("\n## Campaign archive");
  ASSERT_NE(section, std::string::npos);
  const size_t end = readme.find("\n## ", section + 1);
  int queries = 0;
  for (size_t at = readme.find("```sql\n", section); at < end; at = readme.find("```sql\n", at)) {
    at += 7;
    const size_t close = readme.find("```", at);
    std::string sql = readme.substr(at, close - at);
    while (!sql.empty() && (sql.back() == '\n' || sql.back() == ';')) sql.pop_back();
    SCOPED_TRACE(sql);
    auto q = archive.Engine().Prepare(sql);
    int rows = 0;
    while (q->Step()) ++rows;
    EXPECT_GT(rows, 0);
    ++queries;
    at = close + 3;
  }
  EXPECT_EQ(queries, 5);
}

TEST(ArchiveTimeTest, TakesTheUsualFormsAsUtc) {
  // An offset west of UTC is added: 00:10-0130 becomes 01:40:00Z. Missing seconds or a missing
  // time count as zero. 29 February passes in 2024, a leap year, and fails in 2026. An empty
  // expected text stands for a refusal.
  const std::pair<const char*, const char*> cases[] = {
      {"2026-12-18T22:51:23Z", "2026-12-18T22:51:23Z"},
      {"2026-12-18 23:51:23+01:00", "2026-12-18T22:51:23Z"},
      {"2026-12-18T00:10-0130", "2026-12-18T01:40:00Z"},
      {"2026-12-18", "2026-12-18T00:00:00Z"},
      {" 2024-02-29 12:00 ", "2024-02-29T12:00:00Z"},
      {"2026-02-29", ""},
      {"2026-13-01", ""},
      {"18/12/2026", ""},
      {"2026-12-18T25:00", ""},
      {"2026-12-18T22:51:23 junk", ""},
  };
  for (const auto& [text, expected] : cases) {
    std::string error;
    const std::optional<std::string> t = ParseArchiveTime(text, error);
    EXPECT_EQ(t.value_or(""), expected) << text;
    // Exactly one of the two is given: a time without an error text, or an error text without a
    // time.
    EXPECT_EQ(error.empty(), t.has_value()) << text;
  }
}

}  // namespace
}  // namespace taviron
