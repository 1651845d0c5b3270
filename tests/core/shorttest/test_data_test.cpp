// Collection of a test's packets, reading of its readings and RF report,
// and the conversion with the test's own AD590 temperature.
#include <gtest/gtest.h>

#include <cmath>

#include "core/shorttest/short_test_run.h"
#include "core/shorttest/test_data.h"
#include "support/short_test_fixture.h"

namespace taviron {
namespace {

using namespace testing_shorttest;

PacketEntry Science(int seq, std::int32_t time, PacketKind kind = PacketKind::AuxiliaryData) {
  PacketEntry e;
  e.SequenceCount = static_cast<std::int16_t>(seq);
  e.LanderTime = time;
  e.Kind = kind;
  e.PacketLength = 252;
  return e;
}

EntryList ListOf(const std::vector<PacketEntry>& entries) {
  EntryList list;
  for (const auto& e : entries) list.Append(e);
  return list;
}

std::vector<std::int64_t> SlotEntries(const ShortTestData& d) {
  std::vector<std::int64_t> v;
  for (int s = 1; s <= kTestSlotCount; ++s) v.push_back(d.Slots[s].SlotEntry);
  return v;
}

TEST(ShortTestCollect, SlotsFollowSequenceCountsWithinTheWindow) {
  const EntryList list = ListOf({
      Science(7, 100),                            // 1: before the test
      Science(10, 1000),                          // 2: start
      Science(9, 1005),                           // 3: below the start: skipped
      Science(11, 1010),                          // 4: slot 2
      Science(12, 1020, PacketKind::GcSpectrum),  // 5: a spectrum fills nothing
      Science(11, 1015),                          // 6: a duplicate of slot 2: ignored
      Science(13, 1901),                          // 7: more than 900 s later
      Science(14, 1900),                          // 8: exactly 900 s later: slot 5
      Science(17, 1030),                          // 9: slot 8
      Science(18, 1040),                          // 10: beyond: ends the scan
      Science(15, 1050),                          // 11: never reached
  });
  ShortTestData d;
  d.Collect(list, 2);
  EXPECT_EQ(d.StartSequenceCount, 10);
  EXPECT_EQ(d.StartLanderTime, 1000);
  EXPECT_EQ(SlotEntries(d), (std::vector<std::int64_t>{2, 4, 0, 0, 8, 0, 0, 9}));
  EXPECT_TRUE(d.Slots[1].SlotFilled);
  EXPECT_FALSE(d.Slots[3].SlotFilled);
  EXPECT_EQ(d.StartCaption(), "Test started at Lander time 1000 seconds");
  const auto missing = d.MissingSlots();
  EXPECT_TRUE(missing[3] && missing[4] && missing[6] && missing[7]);
  EXPECT_FALSE(missing[1] || missing[2] || missing[5] || missing[8]);
}

TEST(ShortTestCollect, NonAuxiliaryStartLeavesItsSlotEmpty) {
  const EntryList list =
      ListOf({Science(10, 1000, PacketKind::IsotopeSpectrum), Science(11, 1010)});
  ShortTestData d;
  d.Collect(list, 1);
  EXPECT_EQ(SlotEntries(d), (std::vector<std::int64_t>{0, 2, 0, 0, 0, 0, 0, 0}));
}

TEST(ShortTestRf, FrequencyOfTheTwelveBitWord) {
  EXPECT_DOUBLE_EQ(Convert_RF_Frequency(0), 388.6);
  EXPECT_NEAR(Convert_RF_Frequency(4095), 682.928125, 1e-9);
}

class ShortTestData_ : public ShortTestFixture {
 protected:
  ShortTestData Run(ShortTestMode mode = ShortTestMode::CruisePhase) {
    State().SetTestMode(std::string(TestModeName(mode)));
    State().SetSelectedTestEntry(1);
    ShortTestRun run = RunShortTest(State());
    EXPECT_FALSE(run.error) << *run.error;
    // Looked for by time, as when every test of a file is judged: the same.
    ShortTestBatch batch(State().Store());
    const ShortTestRun indexed = RunShortTest(State(), &batch);
    EXPECT_EQ(indexed.data.RfFound, run.data.RfFound);
    EXPECT_EQ(indexed.data.RfFrequency, run.data.RfFrequency);
    return run.data;
  }
};

TEST_F(ShortTestData_, ReadingsComeFromTheSlotsPackets) {
  FixtureReadings readings = PassingReadings(ShortTestMode::CruisePhase);
  readings[30] = {ChannelOfSensor(34), 0x8000};  // slot 2, reading 1
  readings[232] = {999, 0xFFFF};                 // no sensor has channel 999
  for (bool reversed : {false, true}) {
    LoadPackets(TestPackets(readings, 100, 5000), FileFormat::CSS, reversed);
    const ShortTestData d = Run();
    EXPECT_EQ(d.Readings[1].SensorID, 22);
    EXPECT_EQ(d.Readings[30].SensorID, 34);
    EXPECT_EQ(d.Readings[30].RawWord, 0x8000);
    EXPECT_DOUBLE_EQ(d.Readings[30].ReadingVoltage, -10.0);
    EXPECT_DOUBLE_EQ(d.Readings[30].ReadingValue, -10000.0);
    EXPECT_EQ(d.Readings[30].ReadingUnits, "mA");
    EXPECT_EQ(d.Readings[27].SensorID, 0);
    EXPECT_EQ(d.Readings[232].SensorID, 0);
    EXPECT_EQ(d.Readings[232].RawWord, 0xFFFF);
    EXPECT_DOUBLE_EQ(d.Readings[232].ReadingValue, 0);
    EXPECT_EQ(d.Readings[232].ReadingUnits, "");
  }
}

TEST_F(ShortTestData_, MissingPacketLeavesZeroReadings) {
  LoadPackets(
      TestPackets(PassingReadings(ShortTestMode::CruisePhase), 100, 5000, {1, 2, 4, 5, 6, 7, 8}));
  const ShortTestData d = Run();
  EXPECT_FALSE(d.Slots[3].SlotFilled);
  for (int n = 59; n <= 87; ++n) {
    EXPECT_EQ(d.Readings[static_cast<size_t>(n)].RawWord, 0) << n;
    EXPECT_EQ(d.Readings[static_cast<size_t>(n)].SensorID, 0) << n;
  }
  EXPECT_EQ(d.Readings[88].SensorID, 34);
}

TEST_F(ShortTestData_, PacketClaimingMoreThan29ReadingsGivesItsFirst29) {
  // Slot 2 is missing, so a 30th reading of the first packet would show as
  // reading 30; the last packet claims 65535 readings.
  auto packets =
      TestPackets(PassingReadings(ShortTestMode::CruisePhase), 100, 5000, {1, 3, 4, 5, 6, 7, 8});
  packets[0].Word(18, 30).Word(16 + 8 * 30, ChannelOfSensor(28)).Word(18 + 8 * 30, 7);
  packets[6].Word(18, 0xFFFF);
  LoadPackets(packets);
  const ShortTestData d = Run();
  EXPECT_EQ(d.Readings[29].SensorID, 35);
  EXPECT_EQ(d.Readings[30].SensorID, 0);
  EXPECT_EQ(d.Readings[30].RawWord, 0);
  EXPECT_EQ(d.Readings[232].RawWord, 0);  // reading 232 is unused in the Cruise Phase map
  EXPECT_EQ(d.Readings[230].SensorID, 33);
}

TEST_F(ShortTestData_, RfReportStrictlyInsideTheWindowAndOnlyTheFirst) {
  auto packets = TestPackets(PassingReadings(ShortTestMode::CruisePhase), 100, 5000);
  packets.push_back(RfReport(5000, 100));                                     // at the start: no
  packets.push_back(RfReport(5900, 200));                                     // 900 s later: no
  packets.push_back(sim::Event(0x0100, 55112, 64).Time(5100).Word(56, 300));  // other event
  packets.push_back(RfReport(5200, 0xF000 | 4095));                           // used, masked
  packets.push_back(RfReport(5300, 500));  // a second one: ignored
  LoadPackets(packets);
  const ShortTestData d = Run();
  EXPECT_TRUE(d.RfFound);
  EXPECT_NEAR(d.RfFrequency, 682.928125, 1e-9);
}

TEST_F(ShortTestData_, TheFirstRfReportOfTheListNotTheEarliestInTime) {
  auto packets = TestPackets(PassingReadings(ShortTestMode::CruisePhase), 100, 5000);
  packets.push_back(RfReport(5300, 0));    // first in the file: used
  packets.push_back(RfReport(5200, 512));  // earlier lander time, later in the file
  LoadPackets(packets);
  const ShortTestData d = Run();
  EXPECT_TRUE(d.RfFound);
  EXPECT_DOUBLE_EQ(d.RfFrequency, 388.6);
}

TEST_F(ShortTestData_, NoRfReportInTheWindow) {
  auto packets = TestPackets(PassingReadings(ShortTestMode::CruisePhase), 100, 5000);
  packets.push_back(RfReport(5000, 100));
  packets.push_back(RfReport(5900, 200));
  LoadPackets(packets);
  EXPECT_FALSE(Run().RfFound);
}

TEST_F(ShortTestData_, ThermocouplesAreCorrectedWithTheTestsAd590) {
  // AD590 first reading 23.875 oC; the final one (reading 224 in the Cruise
  // Phase mode) 2.9 V = 17 oC: the mean, 20.4375 oC, is the cold junction.
  FixtureReadings readings = PassingReadings(ShortTestMode::CruisePhase);
  readings[224].word = static_cast<std::uint16_t>(2.9 * 3276.8 + 0.5);
  LoadPackets(TestPackets(readings, 100, 5000));
  const ShortTestData d = Run();
  const double final = 100 * ADC_Voltage(readings[224].word) - 273;
  EXPECT_NEAR(d.Ad590Temperature, (23.875 + final) / 2, 1e-9);
  EXPECT_NEAR(d.ColdJunctionValue, 40 * d.Ad590Temperature, 1e-6);
  // Reading 159: reactor 1 initial temperature, 781.25 uV plus the junction.
  EXPECT_NEAR(d.Readings[159].ReadingValue, 781.25 / 40 + d.Ad590Temperature, 1e-6);
  EXPECT_EQ(d.Readings[159].ReadingUnits, "oC");
  // A non-thermocouple reading is not corrected.
  EXPECT_DOUBLE_EQ(d.Readings[11].ReadingValue, 5.0);
}

TEST_F(ShortTestData_, Ad590OfTheEaftModeIsReading212) {
  FixtureReadings readings = PassingReadings(ShortTestMode::Eaft);
  readings[212].word = 0;  // 0 V = -273 oC
  LoadPackets(TestPackets(readings, 100, 5000));
  const ShortTestData d = Run(ShortTestMode::Eaft);
  EXPECT_NEAR(d.Ad590Temperature, (23.875 - 273) / 2, 1e-9);
}

TEST_F(ShortTestData_, OneOrNoAd590Reading) {
  FixtureReadings readings = PassingReadings(ShortTestMode::CruisePhase);
  readings[224].channel = ChannelOfSensor(29);  // not the AD590
  LoadPackets(TestPackets(readings, 100, 5000));
  EXPECT_DOUBLE_EQ(Run().Ad590Temperature, 23.875);

  readings[6].channel = ChannelOfSensor(29);
  LoadPackets(TestPackets(readings, 100, 5000));
  const ShortTestData d = Run();
  EXPECT_DOUBLE_EQ(d.Ad590Temperature, 0);
  EXPECT_NEAR(d.ColdJunctionValue, 0, 1e-9);
  EXPECT_NEAR(d.Readings[159].ReadingValue, 781.25 / 40, 1e-6);
}

}  // namespace
}  // namespace taviron
