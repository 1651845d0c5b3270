// How the archive writes, over both engines: rows in bulk arrive as they
// were given (whatever the batching), and a data row always names a
// recording that the archive holds, whether the engine checks that with
// foreign keys or once per statement.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include "core/archive/archive_engine.h"
#include "support/archive_fixture.h"

namespace taviron {
namespace {

using namespace testing_archive;

class ArchiveWriteTest : public ArchiveTest {};

std::int64_t Count(DbEngine& db, const std::string& sql) {
  auto q = db.Prepare(sql);
  EXPECT_TRUE(q->Step()) << sql;
  return q->Int(0);
}

// A statement the archive must refuse; the archive is as it was after it.
void ExpectRefused(DbEngine& db, const std::string& sql) {
  bool refused = false;
  try {
    db.Execute(sql);
  } catch (const DbError&) {
    refused = true;
  }
  EXPECT_TRUE(refused) << sql;
}

// Whether a bulk write of `rows` spectrum rows is refused (and rolled
// back); `key` gives row n's recording and number.
bool BulkSpectrumRowsRefused(DbEngine& db, int rows,
                             const std::function<std::pair<std::int64_t, std::int64_t>(int)>& key) {
  bool refused = false;
  db.BeginWrite();
  try {
    auto w = db.BulkWriter("spectrum", {"recording_id", "number", "kind", "first_entry",
                                        "sub_packets", "sequence_count", "lander_time"});
    for (int n = 1; n <= rows; ++n) {
      const auto [recording, number] = key(n);
      w->Int(recording);
      w->Int(number);
      w->Text("GC spectrum");
      for (int c = 0; c < 4; ++c) w->Int(1);
      w->EndRow();
    }
    w->Finish();
    db.Commit();
  } catch (const DbError&) {
    refused = true;
  }
  db.Rollback();
  return refused;
}

TEST_P(ArchiveWriteTest, BulkRowsArriveAsGivenAcrossBatchBoundaries) {
  CampaignArchive archive = Open();
  DbEngine& db = archive.Engine();
  const SqlDialect& d = db.Dialect();
  db.Execute(d.Schema(
      "CREATE TABLE bulk_probe (n {INT} NOT NULL, i {INT}, r {REAL}, t TEXT, c {COUNTS})"));
  // Row counts around the batches an engine may gather rows in (and hand
  // on to be written in chunks of several batches), texts of
  // every length (empty, quotes, a line feed, UTF-8), nulls in each column
  // and arrays with missing elements.
  for (const int rows : {1, 127, 128, 129, 300, 1023, 1024, 1025, 2500}) {
    SCOPED_TRACE(rows);
    db.BeginWrite();
    db.Execute("DELETE FROM bulk_probe");
    auto w = db.BulkWriter("bulk_probe", {"n", "i", "r", "t", "c"});
    const auto text = [](int n) {
      return n % 7 == 0 ? std::string() : "it's \"" + std::string(n % 50, 'x') + "\"\n\xC2\xB0";
    };
    for (int n = 0; n < rows; ++n) {
      w->Int(n);
      if (n % 5 == 0) {
        w->Null();
      } else {
        w->Int(-(std::int64_t{1} << 40) * n);
      }
      if (n % 3 == 0) {
        w->Null();
      } else {
        w->Real(n / 3.0);
      }
      w->Text(text(n));
      std::vector<std::int64_t> counts(static_cast<size_t>(n % 4));
      std::vector<bool> missing(counts.size(), false);
      for (size_t b = 0; b < counts.size(); ++b) counts[b] = n * 10 + static_cast<int>(b);
      if (!missing.empty()) missing[0] = n % 2 == 1;
      w->IntArray(counts, missing);
      w->EndRow();
    }
    w->Finish();
    w.reset();
    db.Commit();

    auto q = db.Prepare("SELECT n, i, r, t, c FROM bulk_probe ORDER BY n");
    int n = 0;
    for (; q->Step(); ++n) {
      ASSERT_EQ(q->Int(0), n);
      EXPECT_EQ(q->IsNull(1), n % 5 == 0) << n;
      if (n % 5 != 0) {
        EXPECT_EQ(q->Int(1), -(std::int64_t{1} << 40) * n);
      }
      EXPECT_EQ(q->IsNull(2), n % 3 == 0) << n;
      if (n % 3 != 0) {
        EXPECT_DOUBLE_EQ(q->Real(2), n / 3.0);
      }
      EXPECT_EQ(q->Text(3), text(n));
      std::string counts(1, d.arrayOpen);
      for (int b = 0; b < n % 4; ++b) {
        if (b) counts += ",";
        counts += b == 0 && n % 2 == 1 ? std::string(d.arrayNull) : std::to_string(n * 10 + b);
      }
      counts.push_back(d.arrayClose);
      EXPECT_EQ(q->Text(4), counts) << n;
    }
    EXPECT_EQ(n, rows);
  }
}

TEST_P(ArchiveWriteTest, DataRowsAlwaysNameARecordingTheArchiveHolds) {
  CampaignArchive archive = Open();
  const ArchiveAddOutcome added =
      archive.Add(Request(BigCss("rows.css", 1 << 20), FileFormat::CSS));
  ASSERT_FALSE(added.Failed()) << added.error->message;
  const std::string id = std::to_string(added.recordingId);
  DbEngine& db = archive.Engine();
  const char* tables[] = {"information_packet", "housekeeping_packet", "limit_transition",
                          "auxiliary_reading",  "short_test",          "spectrum",
                          "spectrum_counts"};
  std::vector<std::int64_t> before;
  for (const char* t : tables) {
    SCOPED_TRACE(t);
    before.push_back(Count(db, std::string("SELECT COUNT(*) FROM ") + t));
    EXPECT_GT(before.back(), 0) << "the fixture gives every table rows";
    // Moved to a recording that is not there, in bulk or one row.
    ExpectRefused(db, std::string("UPDATE ") + t + " SET recording_id = 999");
  }
  // New rows naming no recording, one or in bulk.
  ExpectRefused(db,
                "INSERT INTO spectrum (recording_id, number, kind, first_entry, sub_packets, "
                "sequence_count, lander_time) VALUES (999, 1, 'GC spectrum', 1, 1, 0, 0)");
  EXPECT_TRUE(BulkSpectrumRowsRefused(db, 300, [](int n) {
    return std::pair<std::int64_t, std::int64_t>{999, n};
  })) << "bulk rows of a recording that is not there";
  // A bulk write dropped unfinished (a fault or a cancel of its caller)
  // leaves the keys checked as before.
  db.BeginWrite();
  {
    auto w = db.BulkWriter("spectrum", {"recording_id", "number", "kind", "first_entry",
                                        "sub_packets", "sequence_count", "lander_time"});
    for (int n = 1; n <= 3000; ++n) {
      for (const std::int64_t v : {added.recordingId, std::int64_t{100000 + n}}) w->Int(v);
      w->Text("GC spectrum");
      for (int c = 0; c < 4; ++c) w->Int(1);
      w->EndRow();
    }
  }
  db.Rollback();
  ExpectRefused(db,
                "INSERT INTO spectrum (recording_id, number, kind, first_entry, sub_packets, "
                "sequence_count, lander_time) VALUES (999, 1, 'GC spectrum', 1, 1, 0, 0)");
  // The recording cannot go, or change its id, while rows name it.
  ExpectRefused(db, "DELETE FROM recording WHERE id = " + id);
  ExpectRefused(db, "UPDATE recording SET id = 999 WHERE id = " + id);
  for (size_t i = 0; i < std::size(tables); ++i) {
    EXPECT_EQ(
        Count(db, std::string("SELECT COUNT(*) FROM ") + tables[i] + " WHERE recording_id = " + id),
        before[i])
        << tables[i];
  }
  // Removed through the archive, everything goes.
  EXPECT_FALSE(archive.Remove(added.recordingId));
  for (const char* t : tables) EXPECT_EQ(Count(db, std::string("SELECT COUNT(*) FROM ") + t), 0);
}

TEST_P(ArchiveWriteTest, ABulkWriteThatBreaksAKeyLeavesNothingAndTheArchiveWorksOn) {
  CampaignArchive archive = Open();
  const ArchiveAddOutcome added =
      archive.Add(Request(BigCss("keys.css", 1 << 20), FileFormat::CSS));
  ASSERT_FALSE(added.Failed()) << added.error->message;
  DbEngine& db = archive.Engine();
  const std::int64_t spectra = Count(db, "SELECT COUNT(*) FROM spectrum");
  // Rows past any batch or chunk the engine gathers, one of them taking a
  // number that an earlier one of the same write took.
  for (const int duplicate : {5, 2500}) {
    SCOPED_TRACE(duplicate);
    EXPECT_TRUE(BulkSpectrumRowsRefused(db, 5000, [&](int n) {
      return std::pair<std::int64_t, std::int64_t>{added.recordingId,
                                                   n == duplicate ? 1 : 100000 + n};
    }));
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM spectrum"), spectra);
  }
  // Removed and added again, the recording is as it was.
  EXPECT_FALSE(archive.Remove(added.recordingId));
  const ArchiveAddOutcome again = archive.Add(Request(Path("keys.css"), FileFormat::CSS));
  ASSERT_FALSE(again.Failed()) << again.error->message;
  EXPECT_EQ(again.kind, ArchiveAddKind::Added);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM spectrum"), spectra);
}

// Sums over every column that tells rows apart, of one recording's rows of
// the large tables.
std::vector<std::int64_t> LargeTableSums(DbEngine& db, std::int64_t recording) {
  const std::string of = " WHERE recording_id = " + std::to_string(recording);
  std::vector<std::int64_t> sums;
  for (const char* sql :
       {"SELECT COUNT(*) + SUM(entry * 7 + lander_packet * 3 + sequence_count + lander_time + "
        "colour1 + LENGTH(line1) + LENGTH(search_text)) FROM information_packet",
        "SELECT COUNT(*) + SUM(entry * 7 + lander_packet * 3 + sequence_count + lander_time + "
        "CAST(s1 * 1000 AS INTEGER) + CAST(s12 * 1000 AS INTEGER)) FROM housekeeping_packet",
        "SELECT COUNT(*) + SUM(entry * 7 + reading * 3 + lander_time + reading_time + channel + "
        "raw) FROM auxiliary_reading",
        "SELECT COUNT(*) + SUM(first_entry * 7 + number * 3 + lander_time + LENGTH(item) + "
        "LENGTH(value)) FROM short_test_item"}) {
    sums.push_back(Count(db, sql + of));
  }
  return sums;
}

TEST_P(ArchiveWriteTest, ALargeNewRecordingIsWrittenAsAnyOtherAndKeepsTheRules) {
  CampaignArchive archive = Open();
  DbEngine& db = archive.Engine();
  const bool postgres = db.Name() == "PostgreSQL";
  const std::string file = BigCss("large.css", 3 << 20);
  // Stopped in the middle of its rows: nothing of it stays, tables neither.
  int calls = 0;
  const ArchiveAddOutcome stopped =
      archive.Add(Request(file, FileFormat::CSS), [&](double f) { return f < 0.5 || ++calls < 3; });
  ASSERT_TRUE(stopped.Failed());
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM information_packet"), 0);
  const std::string ownTables =
      "SELECT COUNT(*) FROM pg_class WHERE relkind = 'r' AND relname LIKE "
      "'%\\_of\\_recording\\_%'";
  if (postgres) {
    EXPECT_EQ(Count(db, ownTables), 0);
  }

  const ArchiveAddOutcome added = archive.Add(Request(file, FileFormat::CSS));
  ASSERT_FALSE(added.Failed()) << added.error->message;
  ASSERT_EQ(added.kind, ArchiveAddKind::Added);
  const std::int64_t recording = added.recordingId;
  const std::string id = std::to_string(recording);
  if (postgres) {
    EXPECT_GE(Count(db, "SELECT COUNT(*) FROM pg_inherits"), 3) << "written apart";
  }
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM housekeeping_packet WHERE recording_id = " + id),
            added.housekeepingRows);
  EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM auxiliary_reading WHERE recording_id = " + id),
            added.auxiliaryReadings);
  const std::vector<std::int64_t> sums = LargeTableSums(db, recording);

  // The data tables' rules hold for those rows as for any.
  ExpectRefused(db, "UPDATE housekeeping_packet SET recording_id = 999");
  ExpectRefused(db,
                "UPDATE auxiliary_reading SET recording_id = 999 WHERE entry = (SELECT MIN(entry) "
                "FROM auxiliary_reading)");
  ExpectRefused(db, "DELETE FROM recording WHERE id = " + id);
  if (postgres) {
    ExpectRefused(db, "INSERT INTO housekeeping_packet_of_recording_" + id +
                          " SELECT * FROM housekeeping_packet WHERE entry = 1");
    ExpectRefused(db, "UPDATE housekeeping_packet_of_recording_" + id +
                          " SET recording_id = 999 WHERE entry = 1");
  }
  EXPECT_EQ(LargeTableSums(db, recording), sums);

  // Read again, the rows are written the usual way, and are the same.
  ArchiveAddRequest again = Request(file, FileFormat::CSS);
  again.replace = true;
  const ArchiveAddOutcome replaced = archive.Add(again);
  ASSERT_FALSE(replaced.Failed()) << replaced.error->message;
  EXPECT_EQ(LargeTableSums(db, recording), sums);

  EXPECT_FALSE(archive.Remove(recording));
  for (const char* t :
       {"information_packet", "housekeeping_packet", "auxiliary_reading", "short_test_item"}) {
    EXPECT_EQ(Count(db, std::string("SELECT COUNT(*) FROM ") + t), 0) << t;
  }
  if (postgres) {
    EXPECT_EQ(Count(db, ownTables), 0) << "tables removed";
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveWriteTest,
                         ::testing::Values(ArchiveEngineKind::SQLite,
                                           ArchiveEngineKind::PostgreSQL),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
}  // namespace taviron
