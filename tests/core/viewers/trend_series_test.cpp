// The series of the sensor trend: the housekeeping window's conversion of
// every entry, the time order, extension after a poll and a new load.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/calibration/conversion.h"
#include "core/viewers/housekeeping_display.h"
#include "core/viewers/trend_series.h"
#include "simulator/telemetry_builder.h"
#include "support/housekeeping_fixture.h"
#include "support/session_helpers.h"
#include "support/trend_fixture.h"

namespace taviron {
namespace {

// Gives each test its own session and a way to fill it from a housekeeping file. Tests write
// further packets to the same path to play a growing or a replaced file.
class TrendSeriesTest : public ::testing::Test {
 protected:
  void SetUp() override { state = hktest::MakeState(); }
  // Writes one packet per given time, its sensor bytes supplied by the function from sensor number
  // and zero-based packet index, then loads the file into the session. Calling it again replaces
  // the file's content.
  void Load(const std::vector<std::int64_t>& times,
            const trendtest::ByteFn& bytes = trendtest::VaryingByte) {
    path = hktest::TempPath("trend.dat");
    trendtest::WriteHousekeepingFile(path, times, bytes);
    hktest::LoadInto(state, path, FileFormat::CSS);
  }
  // Strips the values so that a test can compare the order of the points alone.
  std::vector<double> Times(const SensorTrend& t) const {
    std::vector<double> out;
    for (const TrendPoint& p : t.points) out.push_back(p.time);
    return out;
  }

  Session state;
  std::string path;
};

TEST_F(TrendSeriesTest, EveryReadingIsTheHousekeepingWindowsValue) {
  Load(trendtest::Times(5000, 2, 40));
  ASSERT_EQ(state.Counts().HousekeepingCount, 40);
  TrendSeriesSet set;
  set.Extend(state);
  // The sensors are added after Extend, so Add itself has to convert the entries that the set
  // already covers.
  for (int s = 1; s <= 36; ++s) ASSERT_TRUE(set.Add(state, s));

  // The window converts into a copy of the sensor table; neither touches
  // the state's own records.
  SensorTable window;
  for (std::int64_t h = 1; h <= 40; ++h) {
    ConvertHousekeepingReadings(state, h, window);
    for (int s = 1; s <= 36; ++s) {
      const SensorTrend* t = set.Find(s);
      ASSERT_NE(t, nullptr);
      ASSERT_EQ(t->points.size(), 40u);
      // Entries count from 1 and points from 0, so entry h is point h - 1, with time 5000 + 2 x (h
      // - 1).
      const TrendPoint& p = t->points[static_cast<size_t>(h - 1)];
      EXPECT_EQ(p.time, 5000 + 2 * (h - 1));
      EXPECT_DOUBLE_EQ(p.value, window[s].Value) << "sensor " << s << " entry " << h;
    }
  }
  for (int s = 1; s <= 36; ++s) {
    const SensorRecord& r = state.Sensors()[s];
    EXPECT_EQ(r.VoltageLow, 0);
    EXPECT_EQ(r.Value, 0);
    EXPECT_TRUE(r.Units.empty());
  }
  // The series carries its own units and label, although the session's records checked above still
  // have empty units.
  EXPECT_EQ(set.Find(1)->units, "oC");
  EXPECT_EQ(set.Find(26)->units, "mbar");
  EXPECT_EQ(set.Find(34)->label, "S34");
}

TEST_F(TrendSeriesTest, TheColdJunctionOfTheSamePacketCorrectsTheThermocouples) {
  // Thermocouple byte fixed, the AD590 alone changes: the value moves with
  // the cold junction by exactly its EMF.
  Load(trendtest::Times(100, 1, 3), [](int s, int k) -> std::uint8_t {
    // Bytes 36, 38 and 40 give 2.8125, 2.96875 and 3.125 V, which the formula below turns into
    // cold junctions of 8.25, 23.875 and 39.5 oC.
    if (s == kAd590Sensor) return static_cast<std::uint8_t>(36 + 2 * k);
    return 5;
  });
  TrendSeriesSet set;
  set.Extend(state);
  set.Add(state, 3);
  set.Add(state, 22);  // a pressure gauge takes no correction
  // A byte is scaled by 256 x 10 / 32768, so 5 becomes 0.390625 V.
  const double v = 5 * 256 * 10.0 / 32768;
  for (int k = 0; k < 3; ++k) {
    const double tcj = (36 + 2 * k) * 256 * 10.0 / 32768 * 100 - 273;
    const double emf = NTypeTemperatureToEmf(state.Thermocouple(), tcj);
    EXPECT_DOUBLE_EQ(TrendColdJunctionEmf(state, k + 1), emf);
    // The EMF is scaled by 100 / 1e6 to be added to the voltage, and the factor 10000 undoes that
    // scaling, so the function receives v x 10000 + emf. The expected value thus differs between
    // packets only through the cold junction.
    EXPECT_DOUBLE_EQ(set.Find(3)->points[static_cast<size_t>(k)].value,
                     NTypeEmfToTemperature(state.Thermocouple(), (v + emf * 100 / 1e6) * 10000));
    // The gauge is the control: its byte is also 5 in all packets and its value must not follow
    // the cold junction.
    EXPECT_DOUBLE_EQ(set.Find(22)->points[static_cast<size_t>(k)].value,
                     ConvertSensor(state.Tables(), 22, v).value);
  }
}

TEST_F(TrendSeriesTest, WithoutAnAd590SensorThereIsNoCorrection) {
  state = hktest::MakeState(20);
  Load(trendtest::Times(100, 1, 2));
  TrendSeriesSet set;
  set.Extend(state);
  ASSERT_TRUE(set.Add(state, 4));
  // Sensor 28 is not in this smaller table, so it is refused, while sensor 4 is still added.
  EXPECT_FALSE(set.Add(state, 28));
  EXPECT_EQ(TrendColdJunctionEmf(state, 1), 0);
  // Passing the table as const keeps this reference calculation from writing into the session's
  // records. Packet index 0 matches entry 1.
  const HousekeepingVoltage v =
      HousekeepingReadingToVoltage(std::as_const(state.Sensors()), 4, trendtest::VaryingByte(4, 0));
  // With an EMF of 0 the value is the plain conversion of the voltage.
  EXPECT_DOUBLE_EQ(set.Find(4)->points[0].value,
                   ConvertSensor(state.Tables(), 4, v.VoltageLow).value);
}

TEST_F(TrendSeriesTest, PointsAreInTimeOrderAndEqualTimesKeepTheirEntryOrder) {
  // Times run backwards once (a clock reset) and repeat.
  Load({300, 310, 310, 120, 130, 310, 50},
       [](int s, int k) -> std::uint8_t { return s == 30 ? static_cast<std::uint8_t>(k + 1) : 0; });
  TrendSeriesSet set;
  set.Extend(state);
  set.Add(state, 30);  // 100 x V: reading k + 1 gives (k + 1) x 7.8125
  const SensorTrend& t = *set.Find(30);
  // Entries 2, 3 and 6 share time 310 and must stay in that order, which calls for a stable
  // insertion by time.
  EXPECT_EQ(Times(t), (std::vector<double>{50, 120, 130, 300, 310, 310, 310}));
  std::vector<int> readings;
  // Dividing by 7.8125 recovers the byte that each packet carried, and the added 0.5 rounds to the
  // nearest whole number before the cast cuts it. The result lists the entry numbers in time
  // order.
  for (const TrendPoint& p : t.points) readings.push_back(static_cast<int>(p.value / 7.8125 + 0.5));
  EXPECT_EQ(readings, (std::vector<int>{7, 4, 5, 1, 2, 3, 6}));
  ASSERT_TRUE(set.TimeExtent().has_value());
  // The extent is that of the sorted times: the first entry has 300 and the last 50, so taking
  // these two would be wrong.
  EXPECT_EQ(set.TimeExtent()->min, 50);
  EXPECT_EQ(set.TimeExtent()->max, 310);
}

TEST_F(TrendSeriesTest, APollAppendsOnlyTheNewEntries) {
  Load(trendtest::Times(1000, 10, 5));
  TrendSeriesSet set;
  // Extend returns how many entries it converted in this call, so a second call without new data
  // gives 0.
  EXPECT_EQ(set.Extend(state), 5);
  set.Add(state, 1);
  set.Add(state, 33);
  EXPECT_EQ(set.Extend(state), 0);

  // Three more packets, one of them earlier than the last one shown.
  trendtest::WriteHousekeepingFile(path, {1050, 1035, 1060}, trendtest::VaryingByte, true);
  PollOnce(state, 3);
  // A poll grows the list without starting a new generation; were the set stale here, the next
  // Extend would convert all 8 entries instead of 3.
  EXPECT_FALSE(set.Stale(state));
  EXPECT_EQ(set.Extend(state), 3);
  EXPECT_EQ(set.ConvertedEntries(), 8);
  // The packet at 1035 arrives after the one at 1050 yet belongs between 1030 and 1040, so
  // extending a series can insert among points that are already there.
  EXPECT_EQ(Times(*set.Find(1)),
            (std::vector<double>{1000, 1010, 1020, 1030, 1035, 1040, 1050, 1060}));

  // The same as converting the grown file in one go.
  TrendSeriesSet fresh;
  fresh.Extend(state);
  fresh.Add(state, 1);
  fresh.Add(state, 33);
  EXPECT_EQ(set.Find(1)->points, fresh.Find(1)->points);
  EXPECT_EQ(set.Find(33)->points, fresh.Find(33)->points);
  EXPECT_EQ(set.TimeExtent()->max, 1060);
}

TEST_F(TrendSeriesTest, AnotherFileMakesTheSetStaleAndARebuildConvertsIt) {
  Load(trendtest::Times(1000, 10, 6));
  TrendSeriesSet set;
  set.Extend(state);
  set.Add(state, 2);
  const std::string other = hktest::TempPath("other.dat");
  trendtest::WriteHousekeepingFile(other, trendtest::Times(9000, 1, 2));
  hktest::LoadInto(state, other, FileFormat::CSS);
  EXPECT_TRUE(set.Stale(state));
  // The chosen sensors survive a rebuild: sensor 2 is found below without being added again, with
  // only the two readings of the new file.
  set.Rebuild(state);
  EXPECT_FALSE(set.Stale(state));
  // The count drops from 6 to 2, so it tells the entries of the current file and does not add up
  // over loads.
  EXPECT_EQ(set.ConvertedEntries(), 2);
  EXPECT_EQ(Times(*set.Find(2)), (std::vector<double>{9000, 9001}));
  EXPECT_EQ(set.TimeExtent()->min, 9000);
}

TEST_F(TrendSeriesTest, EveryLoadMakesTheSeriesStale) {
  Load(trendtest::Times(1000, 10, 4));
  TrendSeriesSet set;
  set.Extend(state);
  set.Add(state, 9);
  EXPECT_FALSE(set.Stale(state));
  state.SetColdJunctionEmf(0);
  EXPECT_TRUE(set.Stale(state)) << "a calibration change is a new generation";
  // Extend on a stale set converts everything again and clears the stale state, so no separate
  // Rebuild is needed.
  set.Extend(state);
  EXPECT_FALSE(set.Stale(state));

  // Same name, same times and count, other sensor bytes.
  trendtest::WriteHousekeepingFile(path, trendtest::Times(1000, 10, 4),
                                   [](int s, int k) { return trendtest::VaryingByte(s, k + 1); });
  // Name, times and entry count equal those of the former load, so a check on these would miss the
  // change; the set has to notice the load itself.
  hktest::LoadInto(state, path, FileFormat::CSS);
  EXPECT_TRUE(set.Stale(state));
  EXPECT_EQ(set.Extend(state), 4);  // converted again from the first entry
  TrendSeriesSet fresh;
  fresh.Extend(state);
  fresh.Add(state, 9);
  // Values are compared along with times, as the times alone are the same in both loads.
  EXPECT_EQ(set.Find(9)->points, fresh.Find(9)->points);
}

TEST_F(TrendSeriesTest, SensorsOutsideTheTableAreRefusedAndColoursAreReused) {
  Load(trendtest::Times(0, 1, 2));
  TrendSeriesSet set;
  set.Extend(state);
  // Sensor numbers run from 1 to 36 here, so 0 and 37 are the first values outside on either side.
  EXPECT_FALSE(set.Add(state, 0));
  EXPECT_FALSE(set.Add(state, 37));
  EXPECT_TRUE(set.Add(state, 5));
  // A sensor already in the set is refused, which keeps it to one series and one colour.
  EXPECT_FALSE(set.Add(state, 5));
  EXPECT_TRUE(set.Add(state, 6));
  EXPECT_TRUE(set.Add(state, 7));
  EXPECT_EQ(set.Find(5)->colour, 0);
  EXPECT_EQ(set.Find(6)->colour, 1);
  EXPECT_EQ(set.Find(7)->colour, 2);
  EXPECT_TRUE(set.Remove(6));
  EXPECT_FALSE(set.Remove(6));
  EXPECT_TRUE(set.Add(state, 8));
  // Removing sensor 6 freed colour 1, and sensor 8 takes it instead of the next unused colour 3;
  // the other series keep theirs.
  EXPECT_EQ(set.Find(8)->colour, 1);
}

TEST_F(TrendSeriesTest, AnEmptyStoreHasNoExtent) {
  TrendSeriesSet set;
  EXPECT_EQ(set.Extend(state), 0);
  // Adding succeeds without any entry: the series exists with no points, and the extent stays
  // empty instead of becoming 0..0.
  EXPECT_TRUE(set.Add(state, 1));
  EXPECT_TRUE(set.Find(1)->points.empty());
  EXPECT_FALSE(set.TimeExtent().has_value());
}

}  // namespace
}  // namespace taviron

namespace taviron {
namespace {

// The middle packet is loaded as a housekeeping entry of unknown kind, so the set must pass over
// it without losing its place in the entry list.
TEST(TrendLeftOutTest, PacketsWithoutSensorReadingsAreLeftOutAndCounted) {
  Session state = hktest::MakeState();
  sim::LanderFile file(282);
  // An " Unknown  " housekeeping packet of all-zero bytes between readings.
  file.NewRecord().Add(sim::Housekeeping(2).Time(100).Byte(22, 40));
  file.NewRecord().Add(sim::Housekeeping(7).Time(110));
  file.NewRecord().Add(sim::Housekeeping(1).Time(120).Byte(22, 41));
  const std::string path = hktest::TempPath("left_out.dat");
  ASSERT_TRUE(file.Write(path));
  hktest::LoadInto(state, path, FileFormat::CSS);
  // These two checks show that the store keeps the unknown packet as entry 2, so it is the series
  // that drops it and not the load.
  ASSERT_EQ(state.Counts().HousekeepingCount, 3);
  ASSERT_EQ(state.Store().HousekeepingList[2].Kind, PacketKind::HousekeepingUnknown);

  TrendSeriesSet set;
  set.Extend(state);
  ASSERT_TRUE(set.Add(state, 28));
  // The entry left out still counts as converted; otherwise a later Extend would come back to it.
  // Of 3 entries, 2 become points and 1 is left out.
  EXPECT_EQ(set.ConvertedEntries(), 3);
  EXPECT_EQ(set.LeftOut(), 1);
  ASSERT_EQ(set.Find(28)->points.size(), 2u);
  EXPECT_EQ(set.Find(28)->points[0].time, 100);
  EXPECT_EQ(set.Find(28)->points[1].time, 120);
  EXPECT_EQ(set.TimeExtent()->min, 100);
  // Converted again from the first entry: the count starts afresh.
  set.Rebuild(state);
  EXPECT_EQ(set.LeftOut(), 1);
}

}  // namespace
}  // namespace taviron
