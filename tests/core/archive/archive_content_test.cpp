// Recordings known by their content, over both engines: snapshots of a
// growing log added in any order make one recording counted once, a file
// that only begins like a recording is a recording of its own, a recording
// read in the wrong format is read again with --replace, and a removed
// recording leaves nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/archive/archive_schema.h"
#include "core/archive/content_index.h"
#include "support/archive_fixture.h"

namespace taviron {
namespace {

using namespace testing_archive;

class ArchiveContentTest : public ArchiveTest {
 protected:
  // The first `bytes` of `from`, with the byte at `flip` (when given)
  // changed.
  std::string Head(const std::string& from, const std::string& name, std::int64_t bytes,
                   std::int64_t flip = -1) {
    std::ifstream in(from, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    data.resize(static_cast<size_t>(std::min<std::int64_t>(bytes, std::ssize(data))));
    if (flip >= 0) data[static_cast<size_t>(flip)] ^= 0x5a;
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << data;
    return path;
  }
  std::int64_t Rows(CampaignArchive& archive, ArchiveTable table, std::int64_t recording) {
    ArchiveQuery q;
    q.table = table;
    q.recording = recording;
    return static_cast<std::int64_t>(QueryRows(archive, q).size()) - 1;
  }
  // Each table of the recording holds exactly what the file holds.
  void ExpectHolds(CampaignArchive& archive, std::int64_t recording, const std::string& path,
                   FileFormat format, bool byteReverse = true) {
    const Session file = Loaded(path, format, byteReverse);
    EXPECT_EQ(Rows(archive, ArchiveTable::Events, recording), file.Counts().InformationCount);
    EXPECT_EQ(Rows(archive, ArchiveTable::Housekeeping, recording),
              file.Counts().HousekeepingCount);
    const auto list = archive.List();
    const auto it = std::find_if(list.recordings.begin(), list.recordings.end(),
                                 [&](const ArchivedRecording& r) { return r.id == recording; });
    ASSERT_NE(it, list.recordings.end());
    EXPECT_EQ(it->counts, file.Counts());
    EXPECT_EQ(it->size, static_cast<std::int64_t>(std::filesystem::file_size(path)));
  }
};

constexpr std::int64_t kPacket = 282;

TEST_P(ArchiveContentTest, SnapshotsOfOneLogAreOneRecordingAndLookalikesAreNot) {
  // About 2,500 lander packets: three blocks of the content index.
  const std::string log = BigCss("log.css", 2500 * kPacket);
  const std::string part1 = Head(log, "part1.css", 1000 * kPacket);
  const std::string part2 = Head(log, "part2.css", 2000 * kPacket);
  struct Step {
    std::string file;
    ArchiveAddKind kind;
    std::int64_t recording;
    std::string note;  // the start of the note, "" for none
  };
  const std::vector<Step> steps = {
      {part1, ArchiveAddKind::Added, 1, ""},
      {part2, ArchiveAddKind::Grown, 1, ""},
      {part1, ArchiveAddKind::Unchanged, 1, "already in recording 1, its first 282,000 bytes"},
      // A prefix at a size never added, across a block boundary.
      {Head(log, "head1500.css", 1500 * kPacket), ArchiveAddKind::Unchanged, 1,
       "already in recording 1, its first 423,000 bytes"},
      // Inside a lander packet: the incomplete one cannot be compared.
      {Head(log, "head1500x.css", 1500 * kPacket + 100), ArchiveAddKind::Unchanged, 1,
       "already in recording 1, its first 423,000 bytes (the last 100 bytes, an incomplete "
       "lander packet, cannot be compared)"},
      // The same start, then other bytes: in the first block, in a later
      // one, and in the last packet of a prefix.
      {Head(log, "other_a.css", 2000 * kPacket, 700 * kPacket + 30), ArchiveAddKind::Added, 2, ""},
      {Head(log, "other_b.css", 2400 * kPacket, 1999 * kPacket + 5), ArchiveAddKind::Added, 3, ""},
      {Head(log, "other_c.css", 1000 * kPacket, 999 * kPacket + 200), ArchiveAddKind::Added, 4, ""},
      {log, ArchiveAddKind::Grown, 1, ""},
      {part2, ArchiveAddKind::Unchanged, 1, "already in recording 1, its first 564,000 bytes"},
      {log, ArchiveAddKind::Unchanged, 1, ""},
  };
  CampaignArchive archive = Open();
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + s.file);
    const ArchiveAddOutcome r = archive.Add(Request(s.file, FileFormat::CSS));
    ASSERT_FALSE(r.Failed()) << r.error->message;
    EXPECT_EQ(AddKindName(r.kind), AddKindName(s.kind));
    EXPECT_EQ(r.recordingId, s.recording);
    EXPECT_EQ(r.note, s.note);
    if (s.kind == ArchiveAddKind::Unchanged) {
      EXPECT_EQ(r.informationRows + r.housekeepingRows, 0);
    }
  }
  // Each packet counted once; the lookalikes hold their own bytes.
  ExpectHolds(archive, 1, log, FileFormat::CSS);
  ExpectHolds(archive, 2, steps[5].file, FileFormat::CSS);
  ExpectHolds(archive, 4, steps[7].file, FileFormat::CSS);
  EXPECT_EQ(archive.List().recordings.size(), 4u);
  // The recording is found where it was last added from.
  EXPECT_EQ(archive.List().recordings[0].path, log);
}

TEST_P(ArchiveContentTest, ReplaceReadsARecordingAgainAndRemoveLeavesNothing) {
  const std::string css = Sample("css_sample.dat");
  const std::string qm = Sample("qm_sample.dat");
  CampaignArchive archive = Open();
  // Archived in the wrong byte order, then in the wrong record size.
  ASSERT_EQ(archive.Add(Request(css, FileFormat::CSS, false)).kind, ArchiveAddKind::Added);
  ASSERT_EQ(archive.Add(Request(qm, FileFormat::GRM, false)).kind, ArchiveAddKind::Added);

  struct Case {
    std::string file;
    FileFormat format;
    bool byteReverse;
    bool replace;
    std::string error;  // a part of the message; "" for none
    std::int64_t recording;
  };
  const std::vector<Case> cases = {
      {css, FileFormat::CSS, true, false,
       "archived as CSS with Byte Reverse off; add it with --replace to read it as CSS with "
       "Byte Reverse on",
       0},
      {css, FileFormat::CSS, true, true, "", 1},
      {qm, FileFormat::QM, false, true, "", 2},
      {Head(css, "css_head.dat", 100 * kPacket), FileFormat::CSS, true, true,
       "is only the first 28,200 bytes of recording 1", 0},
      {Sample("fm_sample.dat"), FileFormat::FM, true, true, "no recording of the archive holds", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.replace ? " --replace" : ""));
    ArchiveAddRequest request = Request(c.file, c.format, c.byteReverse);
    request.replace = c.replace;
    const ArchiveAddOutcome r = archive.Add(request);
    if (!c.error.empty()) {
      ASSERT_TRUE(r.Failed());
      EXPECT_NE(r.error->message.find(c.error), std::string::npos) << r.error->message;
      continue;
    }
    ASSERT_FALSE(r.Failed()) << r.error->message;
    EXPECT_EQ(r.kind, ArchiveAddKind::Replaced);
    EXPECT_EQ(r.recordingId, c.recording);
    ExpectHolds(archive, c.recording, c.file, c.format, c.byteReverse);
  }
  // Read right now: adding it again changes nothing.
  EXPECT_EQ(archive.Add(Request(css, FileFormat::CSS)).kind, ArchiveAddKind::Unchanged);

  ASSERT_FALSE(archive.Remove(1));
  for (ArchiveTable t : {ArchiveTable::Events, ArchiveTable::Housekeeping, ArchiveTable::Tests,
                         ArchiveTable::Spectra}) {
    EXPECT_EQ(Rows(archive, t, 1), 0);
  }
  for (const char* table : {"addition", "recording_block"}) {
    auto q = archive.Engine().Prepare(std::string("SELECT COUNT(*) FROM ") + table +
                                      " WHERE recording_id = 1");
    ASSERT_TRUE(q->Step());
    EXPECT_EQ(q->Int(0), 0) << table;
  }
  ASSERT_EQ(archive.List().recordings.size(), 1u);
  const std::optional<ArchiveError> again = archive.Remove(1);
  ASSERT_TRUE(again);
  EXPECT_NE(again->message.find("holds no recording 1"), std::string::npos);
  // The removed file comes back as a recording of its own.
  const ArchiveAddOutcome back = archive.Add(Request(css, FileFormat::CSS));
  EXPECT_EQ(back.kind, ArchiveAddKind::Added);
  EXPECT_EQ(back.recordingId, 3);
}

TEST_P(ArchiveContentTest, RecordingsArchivedBeforeTheContentIndexAreKnownAndGrow) {
  const std::string full = Sample("css_sample.dat");
  const std::string part = Head(full, "part.css", 100 * kPacket);
  {
    CampaignArchive archive = Open();
    ASSERT_EQ(archive.Add(Request(part, FileFormat::CSS)).kind, ArchiveAddKind::Added);
    // The recording as the schema before the content index left it: the
    // migration that made the index gave it no blocks.
    archive.Engine().Execute("DELETE FROM recording_block");
  }
  CampaignArchive archive = Open();
  EXPECT_EQ(ArchiveSchemaVersion(archive.Engine()), kArchiveSchemaVersion);
  EXPECT_EQ(archive.Add(Request(part, FileFormat::CSS)).kind, ArchiveAddKind::Unchanged);
  const ArchiveAddOutcome grown = archive.Add(Request(full, FileFormat::CSS));
  EXPECT_EQ(grown.kind, ArchiveAddKind::Grown);
  EXPECT_EQ(grown.recordingId, 1);
  ExpectHolds(archive, 1, full, FileFormat::CSS);
  // Grown, it has its content index: the old part is a prefix now.
  EXPECT_EQ(archive.Add(Request(part, FileFormat::CSS)).note,
            "already in recording 1, its first 28,200 bytes");
}

TEST_P(ArchiveContentTest, DoubleClickCheckFindsAChangedFile) {
  const std::string css = Sample("css_sample.dat");
  CampaignArchive archive = Open();
  ASSERT_FALSE(archive.Add(Request(css, FileFormat::CSS)).Failed());
  const ArchivedRecording recording = archive.List().recordings.at(0);
  EXPECT_EQ(CheckArchivedFile(recording), "");
  EXPECT_EQ(CheckArchivedFile(recording, [](double) { return false; }), std::nullopt)
      << "cancelled";
  { std::ofstream(css, std::ios::binary | std::ios::app) << std::string(282, 'x'); }
  EXPECT_EQ(CheckArchivedFile(recording), "") << "a grown file still holds the recording";
  Head(Path("css_sample.dat"), "css_sample.dat", 61194, 5000);
  EXPECT_NE(CheckArchivedFile(recording)->find("are not the bytes that were archived"),
            std::string::npos);
  Head(Path("css_sample.dat"), "css_sample.dat", 1000);
  EXPECT_NE(CheckArchivedFile(recording)->find("it holds 1,000 bytes, the recording 61,194"),
            std::string::npos);
  std::filesystem::remove(css);
  EXPECT_NE(CheckArchivedFile(recording)->find("is no longer there"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveContentTest,
                         ::testing::Values(ArchiveEngineKind::SQLite,
                                           ArchiveEngineKind::PostgreSQL),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
}  // namespace taviron
