// The campaign archive over both engines: what an add stores is what the
// windows compute from the file, re-adding changes nothing, a grown file
// adds only its new packets, and the queries filter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/archive/analysis_table.h"
#include "core/archive/archive_facts.h"
#include "core/archive/archive_schema.h"
#include "core/information/information_display.h"
#include "core/limits/limit_monitor.h"
#include "core/shorttest/short_test_run.h"
#include "core/spectra/spectrum_index.h"
#include "core/telemetry/sha256.h"
#include "core/viewers/housekeeping_display.h"
#include "support/archive_fixture.h"

namespace taviron {
namespace {

using namespace testing_archive;

struct SampleCase {
  const char* file;
  FileFormat format;
  bool byteReverse;
};
const SampleCase kSamples[] = {
    {"css_sample.dat", FileFormat::CSS, true},
    {"qm_sample.dat", FileFormat::QM, false},
    {"osk_sample.txt", FileFormat::OSK, true},
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::int64_t Rows(const std::vector<std::vector<std::string>>& table) {
  return static_cast<std::int64_t>(table.size()) - 1;  // the header row
}

TEST_P(ArchiveTest, StoresWhatTheWindowsShowAndReAddsNothing) {
  CampaignArchive archive = Open();
  for (const SampleCase& c : kSamples) {
    SCOPED_TRACE(c.file);
    const std::string path = Sample(c.file);
    const ArchiveAddOutcome added = archive.Add(Request(path, c.format, c.byteReverse));
    ASSERT_FALSE(added.Failed()) << added.error->message;
    EXPECT_EQ(added.kind, ArchiveAddKind::Added);
    const ArchiveAddOutcome again = archive.Add(Request(path, c.format, c.byteReverse));
    ASSERT_FALSE(again.Failed()) << again.error->message;
    EXPECT_EQ(again.kind, ArchiveAddKind::Unchanged);
    EXPECT_EQ(again.recordingId, added.recordingId);

    Session file = Loaded(path, c.format, c.byteReverse);
    const std::int64_t id = added.recordingId;
    const auto list = archive.List();
    ASSERT_FALSE(list.error);
    const auto it = std::find_if(list.recordings.begin(), list.recordings.end(),
                                 [&](const ArchivedRecording& r) { return r.id == id; });
    ASSERT_NE(it, list.recordings.end());
    EXPECT_EQ(it->counts, file.Counts());
    EXPECT_EQ(it->sha256, *FileSha256Hex(path));
    EXPECT_EQ(it->size, static_cast<std::int64_t>(std::filesystem::file_size(path)));
    EXPECT_EQ(it->path, path);
    EXPECT_EQ(it->format, FormatName(c.format));

    // Every information packet with the information window's decoding.
    ArchiveQuery q;
    q.recording = id;
    const auto events = QueryRows(archive, q);
    ASSERT_EQ(Rows(events), file.Counts().InformationCount);
    // ... and the search text a text filter reads, however the engine
    // keeps it.
    std::vector<std::string> searchTexts;
    {
      auto st = archive.Engine().Prepare(
          "SELECT search_text FROM information_packet WHERE recording_id = ? ORDER BY entry");
      st->BindInt(1, id);
      while (st->Step()) searchTexts.push_back(st->Text(0));
    }
    ASSERT_EQ(searchTexts.size() + 1, events.size());
    for (size_t r = 1; r < events.size(); ++r) {
      const std::vector<std::string>& row = events[r];
      ASSERT_EQ(row.size(), 16u);
      const InformationDisplay view = BuildInformationDisplay(file, std::stoll(row[1]));
      ASSERT_TRUE(view.valid);
      EXPECT_EQ(row[3], Trim(view.kindLabel));
      EXPECT_EQ(searchTexts[r - 1], SearchText(view.decoding)) << row[1];
      for (int n = 1; n <= kDecodedLineCount; ++n) {
        EXPECT_EQ(row[static_cast<size_t>(4 + 2 * n)], view.decoding.Line(n).text) << row[1];
        EXPECT_EQ(row[static_cast<size_t>(5 + 2 * n)],
                  view.decoding.Line(n).color == kRed ? "#FF0000" : "#000000");
      }
    }

    // Every housekeeping packet with the housekeeping window's values.
    q.table = ArchiveTable::Housekeeping;
    const auto hk = QueryRows(archive, q);
    ASSERT_EQ(Rows(hk), file.Counts().HousekeepingCount);
    ASSERT_EQ(hk[0].size(), 6u + kArchiveSensors);
    EXPECT_EQ(hk[0][6], "Reactor 1 [degC]");
    EXPECT_EQ(hk[0][6 + 21], "Pressure Gauge 1 [bar]");
    for (size_t r = 1; r < hk.size(); ++r) {
      const std::int64_t h = std::stoll(hk[r][1]);
      const HousekeepingSnapshot snap = Update_Sensor_readings(file, h);
      for (int s = 1; s <= kArchiveSensors; ++s) {
        EXPECT_EQ(hk[r][static_cast<size_t>(5 + s)], AnalysisNumberText(snap.Readings[s].Value))
            << "entry " << h << " sensor " << s;
      }
    }

    // The short tests of both modes with the short test window's verdicts.
    q.table = ArchiveTable::Tests;
    const auto tests = QueryRows(archive, q);
    std::int64_t expected = 0;
    for (const char* mode : {"Cruise Phase", "EAFT"}) {
      file.SetTestMode(mode);
      const ShortTestList found = ListShortTests(file);
      for (size_t t = 0; t < found.TestEntryList.size(); ++t) {
        file.SetSelectedTestEntry(found.TestEntryList[t]);
        const ShortTestRun run = RunShortTest(file);
        ASSERT_TRUE(run.result) << (run.error ? *run.error : "");
        const auto row = std::find_if(tests.begin() + 1, tests.end(), [&](const auto& row) {
          return row[1] == mode && row[2] == std::to_string(found.TestEntryList[t]);
        });
        ASSERT_NE(row, tests.end()) << mode << " test " << t + 1;
        EXPECT_EQ((*row)[5], run.result->resultText);
        EXPECT_EQ((*row)[6], run.result->message);
        ++expected;
      }
    }
    EXPECT_GT(expected, 0);
    EXPECT_EQ(Rows(tests), expected);

    // The spectra of the spectrum index.
    q.table = ArchiveTable::Spectra;
    const auto spectra = QueryRows(archive, q);
    const SpectrumIndex index = AssembleSpectrumIndex(file.Store());
    ASSERT_EQ(Rows(spectra), index.Total());
    for (std::int64_t n = 1; n <= index.Total(); ++n) {
      const auto& row = spectra[static_cast<size_t>(n)];
      EXPECT_EQ(row[1], std::to_string(n));
      EXPECT_EQ(row[3], std::to_string(index.Slots(n).front()));
      EXPECT_EQ(row[4], std::to_string(index.Slots(n).size()));
      EXPECT_EQ(row[2], index.IsComplete(n) ? "Isotope spectrum" : "GC spectrum");
    }
  }
}

TEST_P(ArchiveTest, GrownFileAddsOnlyItsNewPackets) {
  // A cut after a whole lander packet, and one inside a lander packet,
  // whose packets the grown file completes.
  struct Case {
    const char* file;
    FileFormat format;
    bool byteReverse;
    std::int64_t cut;
  };
  const Case cases[] = {
      {"css_sample.dat", FileFormat::CSS, true, 100 * 282},
      {"qm_sample.dat", FileFormat::QM, false, 120 * 282 + 150},
  };
  CampaignArchive archive = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string full = Sample(c.file);
    const std::string log = Path(std::string("growing_") + c.file);
    std::filesystem::copy_file(full, log);
    std::filesystem::resize_file(log, static_cast<std::uintmax_t>(c.cut));
    const ArchiveAddOutcome first = archive.Add(Request(log, c.format, c.byteReverse));
    ASSERT_FALSE(first.Failed()) << first.error->message;
    const Session part = Loaded(log, c.format, c.byteReverse);
    EXPECT_EQ(first.informationRows, part.Counts().InformationCount);

    std::filesystem::copy_file(full, log, std::filesystem::copy_options::overwrite_existing);
    const ArchiveAddOutcome grown = archive.Add(Request(log, c.format, c.byteReverse));
    ASSERT_FALSE(grown.Failed()) << grown.error->message;
    EXPECT_EQ(grown.kind, ArchiveAddKind::Grown);
    EXPECT_EQ(grown.recordingId, first.recordingId);

    const Session whole = Loaded(log, c.format, c.byteReverse);
    // Only the packets of the lander packets the first add did not hold
    // completely are written.
    const std::int64_t kept = c.cut / 282;
    std::int64_t fresh = 0;
    for (const PacketEntry& e : whole.Store().InformationList) fresh += e.LanderPacketNumber > kept;
    EXPECT_EQ(grown.informationRows, fresh);
    EXPECT_LT(grown.informationRows, whole.Counts().InformationCount);

    ArchiveQuery q;
    q.recording = first.recordingId;
    const auto events = QueryRows(archive, q);
    ASSERT_EQ(Rows(events), whole.Counts().InformationCount);
    for (size_t r = 1; r < events.size(); ++r) {
      EXPECT_EQ(events[r][1], std::to_string(r)) << "each entry once, in order";
      const InformationDisplay view = BuildInformationDisplay(whole, static_cast<std::int64_t>(r));
      EXPECT_EQ(events[r][6], view.decoding.Line(1).text);
    }
    q.table = ArchiveTable::Housekeeping;
    EXPECT_EQ(Rows(QueryRows(archive, q)), whole.Counts().HousekeepingCount);

    const auto list = archive.List();
    const auto it =
        std::find_if(list.recordings.begin(), list.recordings.end(),
                     [&](const ArchivedRecording& r) { return r.id == first.recordingId; });
    ASSERT_NE(it, list.recordings.end());
    EXPECT_EQ(it->counts, whole.Counts());
    EXPECT_EQ(it->sha256, *FileSha256Hex(log));
    // The grown file added again is unchanged.
    EXPECT_EQ(archive.Add(Request(log, c.format, c.byteReverse)).kind, ArchiveAddKind::Unchanged);
  }
  EXPECT_EQ(archive.List().recordings.size(), 2u);
}

TEST_P(ArchiveTest, QueriesFilterByRecordingKindTextTimeAndSensor) {
  CampaignArchive archive = Open();
  const std::string css = Sample("css_sample.dat");
  const std::string osk = Sample("osk_sample.txt");
  ASSERT_FALSE(archive.Add(Request(css, FileFormat::CSS)).Failed());
  ASSERT_FALSE(archive.Add(Request(osk, FileFormat::OSK)).Failed());
  const Session file = Loaded(css, FileFormat::CSS);

  ArchiveQuery q;
  q.kind = "warning";
  const auto warnings = QueryRows(archive, q);
  EXPECT_EQ(Rows(warnings), file.Counts().WarningEventCount +
                                Loaded(osk, FileFormat::OSK).Counts().WarningEventCount);

  // Words are found anywhere in the five lines, case ignored, all of them.
  q.kind.reset();
  q.recording = 1;
  q.text = "OPERATING limit";
  std::int64_t expected = 0;
  for (std::int64_t k = 1; k <= file.Counts().InformationCount; ++k) {
    std::string all;
    for (const DecodedLine& l : BuildInformationDisplay(file, k).decoding.lines)
      all += l.text + "\n";
    expected +=
        all.find("operating limit") != std::string::npos ||
        (all.find("operating") != std::string::npos && all.find("limit") != std::string::npos);
  }
  EXPECT_GT(expected, 0);
  EXPECT_EQ(Rows(QueryRows(archive, q)), expected);
  // LIKE's own characters are taken literally.
  q.text = "%";
  EXPECT_EQ(Rows(QueryRows(archive, q)), 0);

  q.text.clear();
  q.table = ArchiveTable::Housekeeping;
  q.sensors = {2, 28};
  q.from = 36500;
  q.to = 37000;
  const auto hk = QueryRows(archive, q);
  ASSERT_GE(hk.size(), 2u);
  EXPECT_EQ(hk[0], (std::vector<std::string>{"Recording", "HK number", "Lander packet", "Kind",
                                             "Sequence count", "Lander time [s]",
                                             "Reactor 2 [degC]", "AD590 [degC]"}));
  std::int64_t inWindow = 0;
  for (const PacketEntry& e : file.Store().HousekeepingList)
    inWindow += e.LanderTime >= 36500 && e.LanderTime <= 37000;
  EXPECT_EQ(Rows(hk), inWindow);

  q = {};
  q.table = ArchiveTable::Tests;
  q.kind = "eaft";
  const auto eaft = QueryRows(archive, q);
  EXPECT_GT(Rows(eaft), 0);
  for (size_t r = 1; r < eaft.size(); ++r) EXPECT_EQ(eaft[r][1], "EAFT");

  // Faults of a query name the cause; nothing is written.
  ArchiveQuery unknownKind;
  unknownKind.kind = "nonsense";
  ArchiveQuery textOnSpectra;
  textOnSpectra.table = ArchiveTable::Spectra;
  textOnSpectra.text = "words";
  ArchiveQuery sensorOutside;
  sensorOutside.table = ArchiveTable::Housekeeping;
  sensorOutside.sensors = {37};
  for (const ArchiveQuery& bad : {unknownKind, textOnSpectra, sensorOutside}) {
    std::ostringstream out;
    const auto e = archive.Query(bad, out);
    ASSERT_TRUE(e);
    EXPECT_EQ(out.str(), "");
  }
}

TEST_P(ArchiveTest, LimitTransitionsAreStoredOnceAndQueried) {
  const std::string full = Sample("css_sample.dat");
  const std::string log = Path("growing.dat");
  std::filesystem::copy_file(full, log);
  std::filesystem::resize_file(log, 120 * 282 + 100);
  CampaignArchive archive = Open();
  ASSERT_EQ(archive.Add(Request(log, FileFormat::CSS)).kind, ArchiveAddKind::Added);
  std::filesystem::copy_file(full, log, std::filesystem::copy_options::overwrite_existing);
  const ArchiveAddOutcome grown = archive.Add(Request(log, FileFormat::CSS));
  ASSERT_EQ(grown.kind, ArchiveAddKind::Grown);

  // The monitor of the whole file, as the windows see it.
  const Session file = Loaded(log, FileFormat::CSS);
  const std::vector<LimitTransition>& all = file.Monitor().Transitions();
  ASSERT_FALSE(all.empty()) << "the sample crosses its limits";
  ASSERT_TRUE(file.Monitor().AnyRed());
  struct Case {
    std::vector<int> sensors;
    std::vector<std::string> states;
  };
  for (const Case& c :
       {Case{{}, {}}, Case{{}, {"red"}}, Case{{20}, {}}, Case{{33, 35}, {"YELLOW", "GREEN"}}}) {
    std::vector<const LimitTransition*> expected;
    for (const LimitTransition& t : all) {
      const bool sensor =
          c.sensors.empty() || std::count(c.sensors.begin(), c.sensors.end(), t.sensor) > 0;
      const std::string severity = Severity(t.state) == 2   ? "red"
                                   : Severity(t.state) == 1 ? "YELLOW"
                                                            : "GREEN";
      const bool state =
          c.states.empty() || std::count(c.states.begin(), c.states.end(), severity) > 0;
      if (sensor && state) expected.push_back(&t);
    }
    ArchiveQuery q;
    q.table = ArchiveTable::Limits;
    q.sensors = c.sensors;
    q.states = c.states;
    const auto rows = QueryRows(archive, q);
    ASSERT_EQ(Rows(rows), static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"Recording", "HK number", "Lander time [s]", "Sensor",
                                        "Label", "Value", "State", "Previous state"}));
    for (size_t i = 0; i < expected.size(); ++i) {
      const LimitTransition& t = *expected[i];
      EXPECT_EQ(rows[i + 1], (std::vector<std::string>{
                                 "1", std::to_string(t.entry), std::to_string(t.landerTime),
                                 std::to_string(t.sensor), t.label, AnalysisNumberText(t.value),
                                 std::string(LimitStateName(t.state)),
                                 std::string(LimitStateName(t.previous))}));
    }
  }
  EXPECT_EQ(archive.List().recordings.at(0).worstLimitState,
            LimitStateName(file.Monitor().Worst()));

  ArchiveQuery badState;
  badState.table = ArchiveTable::Limits;
  badState.states = {"PURPLE"};
  std::ostringstream out;
  ASSERT_TRUE(archive.Query(badState, out));
  EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveTest,
                         ::testing::Values(ArchiveEngineKind::SQLite,
                                           ArchiveEngineKind::PostgreSQL),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
}  // namespace taviron
