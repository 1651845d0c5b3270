// A recording of the archive drawn over the sensor trend: its archived
// housekeeping values and short tests give the same overlay as reading its
// file, on either engine.
#include <gtest/gtest.h>

#include <cmath>

#include "core/viewers/trend_overlay.h"
#include "support/archive_fixture.h"
#include "support/housekeeping_fixture.h"

namespace taviron {
namespace {

using testing_archive::ArchiveTest;
using testing_archive::EngineName;

class ArchiveOverlayTest : public ArchiveTest {
 protected:
  // Every sensor of the session's table, as the trend would plot them.
  static TrendSeriesSet AllSensors(const Session& main) {
    TrendSeriesSet set;
    set.Extend(main);
    for (int s = 1; s <= main.Sensors().Count(); ++s) set.Add(main, s);
    return set;
  }

  static void ExpectSameOverlay(const TrendOverlay& archived, const TrendOverlay& file) {
    EXPECT_EQ(archived.Anchors().firstTest, file.Anchors().firstTest);
    EXPECT_EQ(archived.Anchors().firstEntry, file.Anchors().firstEntry);
    EXPECT_EQ(archived.Offset().seconds, file.Offset().seconds);
    EXPECT_EQ(archived.Offset().by, file.Offset().by);
    EXPECT_EQ(archived.Name(), file.Name());
    EXPECT_EQ(archived.Format(), file.Format());
    EXPECT_EQ(archived.Series().ConvertedEntries(), file.Series().ConvertedEntries());
    EXPECT_EQ(archived.Series().LeftOut(), file.Series().LeftOut());
    const auto a = archived.ShiftedExtent();
    const auto f = file.ShiftedExtent();
    ASSERT_EQ(a.has_value(), f.has_value());
    if (a) {
      EXPECT_EQ(a->min, f->min);
      EXPECT_EQ(a->max, f->max);
    }
    ASSERT_EQ(archived.Series().Series().size(), file.Series().Series().size());
    for (const SensorTrend& want : file.Series().Series()) {
      const SensorTrend* got = archived.Series().Find(want.sensor);
      ASSERT_NE(got, nullptr) << want.sensor;
      EXPECT_EQ(got->colour, want.colour);
      EXPECT_EQ(got->label, want.label);
      ASSERT_EQ(got->points.size(), want.points.size()) << want.sensor;
      for (size_t i = 0; i < want.points.size(); ++i) {
        ASSERT_EQ(got->points[i].time, want.points[i].time) << want.sensor << " at " << i;
        ASSERT_EQ(got->points[i].value, want.points[i].value) << want.sensor << " at " << i;
      }
    }
  }
};

TEST_P(ArchiveOverlayTest, AnArchivedSampleOverlaysAsItsFileDoes) {
  const struct {
    const char* name;
    FileFormat format;
    bool byteReverse;
  } samples[] = {
      {"css_sample.dat", FileFormat::CSS, true},
      {"qm_sample.dat", FileFormat::QM, false},
  };
  CampaignArchive archive = Open();
  std::vector<std::int64_t> ids;
  std::vector<std::string> paths;
  for (const auto& s : samples) {
    paths.push_back(Sample(s.name));
    const ArchiveAddOutcome added = archive.Add(Request(paths.back(), s.format, s.byteReverse));
    ASSERT_FALSE(added.Failed()) << added.error->message;
    ids.push_back(added.recordingId);
  }
  // Each sample over each loaded one: aligned on the short tests where both
  // have one, else on the first entries.
  bool alignedOnTests = false;
  for (size_t m = 0; m < std::size(samples); ++m) {
    const Session main = Loaded(paths[m], samples[m].format, samples[m].byteReverse);
    const TrendSeriesSet plotted = AllSensors(main);
    for (size_t o = 0; o < std::size(samples); ++o) {
      SCOPED_TRACE(std::string(samples[o].name) + " over " + samples[m].name);
      TrendOverlay::LoadOutcome file =
          TrendOverlay::Load(main, paths[o], samples[o].format, samples[o].byteReverse);
      ASSERT_TRUE(file.overlay) << file.error->message;
      TrendOverlay::ArchiveOutcome archived = TrendOverlay::LoadFromArchive(main, archive, ids[o]);
      ASSERT_TRUE(archived.overlay) << archived.error->message;
      EXPECT_EQ(archived.overlay->ArchiveRecording(), ids[o]);
      file.overlay->Follow(main, plotted);
      archived.overlay->Follow(main, plotted);
      ASSERT_FALSE(file.overlay->Series().Series().empty());
      ASSERT_FALSE(file.overlay->Series().Series().front().points.empty());
      ExpectSameOverlay(*archived.overlay, *file.overlay);
      alignedOnTests |= archived.overlay->Offset().by == TrendAlignment::ShortTests;
      // The user's offset and the default one again work alike.
      archived.overlay->SetOffset(-3600);
      file.overlay->SetOffset(-3600);
      ExpectSameOverlay(*archived.overlay, *file.overlay);
      archived.overlay->Align(FindTrendAnchors(main));
      file.overlay->Align(FindTrendAnchors(main));
      ExpectSameOverlay(*archived.overlay, *file.overlay);
    }
  }
  // The samples hold short tests: the archive's short-test starts were used.
  EXPECT_TRUE(alignedOnTests);
}

TEST_P(ArchiveOverlayTest, ARecordingNotThereOrACancelledReadGivesNoOverlay) {
  CampaignArchive archive = Open();
  const ArchiveAddOutcome added = archive.Add(Request(Sample("css_sample.dat"), FileFormat::CSS));
  ASSERT_FALSE(added.Failed()) << added.error->message;
  const Session& main = Configured();

  TrendOverlay::ArchiveOutcome missing = TrendOverlay::LoadFromArchive(main, archive, 99);
  EXPECT_FALSE(missing.overlay);
  ASSERT_TRUE(missing.error);
  EXPECT_FALSE(missing.error->Cancelled());
  EXPECT_NE(missing.error->message.find("no recording 99"), std::string::npos)
      << missing.error->message;

  TrendOverlay::ArchiveOutcome cancelled =
      TrendOverlay::LoadFromArchive(main, archive, added.recordingId, [](double) { return false; });
  EXPECT_FALSE(cancelled.overlay);
  ASSERT_TRUE(cancelled.error);
  EXPECT_TRUE(cancelled.error->Cancelled());
}

// Values an archive does not hold (a sensor its tables had not) are left
// out of the series, as are entries without readings.
TEST(ArchivedTrendTest, MissingValuesAndEntriesWithoutReadingsAreLeftOut) {
  const Session main = hktest::MakeState();
  ArchivedHousekeeping hk;
  hk.recording.id = 7;
  hk.recording.path = "/data/run7.dat";
  hk.recording.format = "CSS";
  const double nan = std::nan("");
  for (const std::int32_t t : {100, 110, 120}) {
    PacketEntry e;
    e.Kind = PacketKind::Complete;
    e.LanderTime = t;
    hk.entries.push_back(e);
    hk.values.insert(hk.values.end(), kArchiveSensors, nan);
    hk.values[hk.values.size() - kArchiveSensors] = t / 10.0;  // sensor 1
  }
  hk.values[kArchiveSensors] = nan;  // sensor 1 of entry 2
  hk.entries[2].Kind = PacketKind::HousekeepingUnknown;
  hk.shortTests = {{"EAFT", 4, -1}, {"Cruise Phase", 9, 500}};
  EXPECT_EQ(hk.Value(1, 1), 10.0);
  EXPECT_TRUE(std::isnan(hk.Value(4, 1)));
  EXPECT_TRUE(std::isnan(hk.Value(1, kArchiveSensors + 1)));

  const std::unique_ptr<TrendOverlay> o = TrendOverlay::FromArchive(main, std::move(hk));
  EXPECT_EQ(o->Name(), "run7.dat");
  EXPECT_EQ(o->Format(), FileFormat::CSS);
  EXPECT_EQ(o->ArchiveRecording(), 7);
  // A short test start without a lander time is passed over.
  EXPECT_EQ(o->Anchors().firstTest, 500);
  EXPECT_EQ(o->Anchors().firstEntry, 100);
  EXPECT_EQ(o->Series().LeftOut(), 1);
  TrendSeriesSet plotted;
  plotted.Add(main, 1);
  plotted.Add(main, 2);
  o->Follow(main, plotted);
  const SensorTrend* one = o->Series().Find(1);
  ASSERT_NE(one, nullptr);
  ASSERT_EQ(one->points.size(), 1u);
  EXPECT_EQ(one->points[0].time, 100);
  EXPECT_EQ(one->points[0].value, 10.0);
  ASSERT_NE(o->Series().Find(2), nullptr);
  EXPECT_TRUE(o->Series().Find(2)->points.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, ArchiveOverlayTest,
                         ::testing::Values(ArchiveEngineKind::SQLite,
                                           ArchiveEngineKind::PostgreSQL),
                         [](const auto& info) { return EngineName(info.param); });

}  // namespace
}  // namespace taviron
