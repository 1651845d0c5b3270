// A second recording over the sensor trend: read beside the loaded file,
// aligned on the first short tests (else the first entries), its series
// following the trend's sensors, and its offset as the user writes it.
#include <gtest/gtest.h>

#include "core/viewers/trend_overlay.h"
#include "simulator/telemetry_builder.h"
#include "support/short_test_fixture.h"

namespace taviron {
namespace {

using namespace testing_shorttest;

TEST(TrendAlignmentTest, TheFirstShortTestsElseTheFirstEntriesAreAligned) {
  const struct {
    TrendAnchors main, overlay;
    TrendOffset expected;
  } cases[] = {
      {{7000, 10}, {91000, 50}, {7000 - 91000, TrendAlignment::ShortTests}},
      {{7000, 10}, {std::nullopt, 50}, {10 - 50, TrendAlignment::FirstEntries}},
      {{std::nullopt, 10}, {91000, 500}, {10 - 500, TrendAlignment::FirstEntries}},
      {{7000, std::nullopt}, {std::nullopt, 50}, {0, TrendAlignment::None}},
      {{}, {}, {0, TrendAlignment::None}},
  };
  for (const auto& c : cases) {
    const TrendOffset o = AlignTrends(c.main, c.overlay);
    EXPECT_EQ(o.seconds, c.expected.seconds);
    EXPECT_EQ(o.by, c.expected.by);
  }
}

TEST(TrendAlignmentTest, AnOffsetIsWrittenAndReadWithItsSign) {
  const struct {
    std::int64_t seconds;
    const char* plain;
    const char* dayClock;
  } cases[] = {
      {0, "+0", "+0 00:00:00"},
      {3600, "+3600", "+0 01:00:00"},
      {-84000, "-84000", "-0 23:20:00"},
      {-90061, "-90061", "-1 01:01:01"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatTrendOffset(c.seconds, LanderTimeFormat::Seconds), c.plain);
    EXPECT_EQ(FormatTrendOffset(c.seconds, LanderTimeFormat::DayClock), c.dayClock);
    EXPECT_EQ(ParseTrendOffset(c.plain), c.seconds);
    EXPECT_EQ(ParseTrendOffset(c.dayClock), c.seconds);
  }
  EXPECT_EQ(ParseTrendOffset("  -120 s"), -120);
  EXPECT_EQ(ParseTrendOffset("1:00:00"), 3600);
  for (const char* bad : {"", "-", "+-5", "ten", "5 s s", "0 00:61:00", "--5"}) {
    EXPECT_FALSE(ParseTrendOffset(bad).has_value()) << bad;
  }
}

class TrendOverlayTest : public ShortTestFixture {
 protected:
  std::string Write(const std::string& name, const std::vector<sim::PacketBuilder>& packets) {
    const std::string path = Path(name);
    sim::LanderFile file(282);
    for (const auto& p : packets) {
      file.NewRecord();
      file.Add(p);
    }
    EXPECT_TRUE(file.Write(path, false));
    return path;
  }
  // Housekeeping packets at the times, then a short test at `testTime`
  // (none when 0).
  std::vector<sim::PacketBuilder> Recording(const std::vector<std::int64_t>& hkTimes,
                                            std::int64_t testTime) {
    std::vector<sim::PacketBuilder> packets;
    int q = 1;
    for (std::int64_t t : hkTimes) packets.push_back(sim::Housekeeping(2).Sequence(3, q++).Time(t));
    if (testTime > 0) {
      for (auto& p : TestPackets(PassingReadings(ShortTestMode::CruisePhase), 200, testTime)) {
        packets.push_back(p);
      }
    }
    return packets;
  }
};

TEST_F(TrendOverlayTest, AnOverlayIsReadBesideTheLoadedFileAndAlignedOnTheFirstShortTests) {
  const std::string main = LoadPackets(Recording({10, 20, 30}, 7000));
  const PacketCounts before = State().Counts();
  const std::string other = Write("other.dat", Recording({50, 60, 70, 80}, 91000));

  TrendOverlay::LoadOutcome r = TrendOverlay::Load(State(), other, FileFormat::CSS, false);
  ASSERT_TRUE(r.overlay) << (r.error ? r.error->message : "");
  const TrendOverlay& o = *r.overlay;
  EXPECT_EQ(o.Anchors().firstTest, 91000);
  EXPECT_EQ(o.Anchors().firstEntry, 50);
  EXPECT_EQ(o.Offset().seconds, 7000 - 91000);
  EXPECT_EQ(o.Offset().by, TrendAlignment::ShortTests);
  EXPECT_EQ(o.Name(), "other.dat");
  EXPECT_EQ(o.Store().Counts.HousekeepingCount, 4);
  // The session still shows its own file.
  EXPECT_EQ(State().DataFileName(), main);
  EXPECT_EQ(State().Counts().HousekeepingCount, before.HousekeepingCount);
}

TEST_F(TrendOverlayTest, WithoutAShortTestInBothTheFirstEntriesAreAligned) {
  LoadPackets(Recording({10, 20, 30}, 7000));
  const std::string other = Write("other.dat", Recording({300, 400}, 0));
  TrendOverlay::LoadOutcome r = TrendOverlay::Load(State(), other, FileFormat::CSS, false);
  ASSERT_TRUE(r.overlay);
  EXPECT_FALSE(r.overlay->Anchors().firstTest.has_value());
  EXPECT_EQ(r.overlay->Offset().seconds, 10 - 300);
  EXPECT_EQ(r.overlay->Offset().by, TrendAlignment::FirstEntries);
  const auto extent = r.overlay->ShiftedExtent();
  ASSERT_TRUE(extent);
  EXPECT_EQ(extent->min, 10);
  EXPECT_EQ(extent->max, 110);

  r.overlay->SetOffset(-250);
  EXPECT_EQ(r.overlay->Offset().by, TrendAlignment::User);
  EXPECT_EQ(r.overlay->ShiftedExtent()->min, 50);
  r.overlay->Align(FindTrendAnchors(State()));
  EXPECT_EQ(r.overlay->Offset().seconds, -290);
}

TEST_F(TrendOverlayTest, ItsSeriesAreTheTrendsSensorsInTheirColours) {
  LoadPackets(Recording({10, 20, 30}, 0));
  const std::string other = Write("other.dat", Recording({300, 400}, 0));
  TrendOverlay::LoadOutcome r = TrendOverlay::Load(State(), other, FileFormat::CSS, false);
  ASSERT_TRUE(r.overlay);
  TrendOverlay& o = *r.overlay;

  TrendSeriesSet main;
  main.Extend(State());
  main.Add(State(), 34);
  main.Add(State(), 35);
  main.Add(State(), 1);
  main.Remove(35);  // sensor 1 keeps colour 2, 35's colour 1 is free again
  main.Add(State(), 28);
  o.Follow(State(), main);
  ASSERT_EQ(o.Series().Series().size(), 3u);
  for (const SensorTrend& m : main.Series()) {
    const SensorTrend* s = o.Series().Find(m.sensor);
    ASSERT_NE(s, nullptr) << m.sensor;
    EXPECT_EQ(s->colour, m.colour) << m.sensor;
    EXPECT_EQ(s->points.size(), 2u);
    EXPECT_EQ(s->points.front().time, 300);
  }
  main.Remove(34);
  o.Follow(State(), main);
  EXPECT_FALSE(o.Series().Contains(34));
  EXPECT_EQ(o.Series().Series().size(), 2u);
}

TEST_F(TrendOverlayTest, AFileThatCannotBeReadGivesNoOverlay) {
  const std::string main = LoadPackets(Recording({10}, 0));
  TrendOverlay::LoadOutcome r =
      TrendOverlay::Load(State(), Path("missing.dat"), FileFormat::CSS, false);
  EXPECT_FALSE(r.overlay);
  ASSERT_TRUE(r.error);
  EXPECT_NE(r.error->message.find("missing.dat"), std::string::npos) << r.error->message;
  EXPECT_EQ(State().DataFileName(), main);
}

}  // namespace
}  // namespace taviron
