// The pass/fail evaluation on readings set directly: the reading map of
// every page, the current-increase and temperature rules, the L-valve rules
// of both modes, the RF rule, the roll-up and the packet message.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "core/shorttest/test_evaluation.h"

namespace taviron {
namespace {

using Limits6 = std::array<double, 6>;

// Makes test data without any packets: all eight slots are filled, the RF report is present with
// 500 kHz, and each reading is 0 unless the map gives it a value. Keys are reading numbers, used
// directly as the index. Since the values are set after conversion, they are volts, milliamperes
// or degrees as the evaluation receives them, and no cold junction is applied.
ShortTestData Readings(const std::map<int, double>& values) {
  ShortTestData d;
  for (int s = 1; s <= kTestSlotCount; ++s) {
    d.Slots[static_cast<size_t>(s)] = {s, true};
  }
  // Only the value is set. Sensor number, raw word and units keep their defaults, so the expected
  // cells do not depend on them.
  for (const auto& [n, v] : values) d.Readings[static_cast<size_t>(n)].ReadingValue = v;
  d.RfFound = true;
  d.RfFrequency = 500;
  return d;
}

// Gives every record limits that ordinary values cannot reach, so that a test can narrow one
// record and know that a failure comes from there. The three pairs after the name are, in order,
// the 5 V current increase, the 28 V current increase, and the temperature increase or the single
// value of a sensor, rail or frequency.
TestRangeTable WideRanges() {
  TestRangeTable t;
  for (int n = 1; n <= kRangeRecordCount; ++n) {
    t[n] = {"Item", -1e5, 1e5, -1e5, 1e5, -1e5, 1e5};
  }
  // The RF record gets a real range, which the 500 kHz from Readings meets. It uses the third pair
  // only.
  t[36] = {"RF Frequency (kHz)", 0, 0, 0, 0, 400, 600};
  return t;
}

// Finds a row by tab and name and returns null when there is none. The tab has to match as well,
// so that a name used on two pages does not give the wrong row. The pointer leads into r and is
// valid only as long as r lives.
const ResultRow* FindRow(const ShortTestResult& r, const std::string& tab,
                         const std::string& name) {
  for (const auto& page : r.pages) {
    if (page.tab != tab) continue;
    for (const auto& table : page.tables) {
      for (const auto& row : table.rows) {
        // Both loops above go by reference; with copies this address would dangle after the
        // return.
        if (row.name == name) return &row;
      }
    }
  }
  return nullptr;
}

// With zero readings and wide limits nothing can fail, so this fixes the frame of a result: the
// order of the tabs and sub-systems, the texts of a pass, and the rows of the valves page.
TEST(ShortTestEvaluation, AllReadingsInRangePassEverything) {
  const ShortTestResult r =
      EvaluateShortTest(Readings({}), WideRanges(), ShortTestMode::CruisePhase);
  std::vector<std::string> tabs;
  for (const auto& page : r.pages) {
    tabs.push_back(page.tab);
    for (const auto& table : page.tables) {
      for (const auto& row : table.rows) EXPECT_TRUE(row.pass) << page.tab << " " << row.name;
    }
  }
  EXPECT_EQ(tabs, (std::vector<std::string>{"Summary", "Sensors", "Valves", "Injector V", "Heaters",
                                            "L-Reactors", "S-Reactors", "L-Valves"}));
  EXPECT_TRUE(r.passed);
  EXPECT_EQ(r.resultText, "Passed");
  EXPECT_EQ(r.modeTitle, "Cruise Phase Mode");
  EXPECT_EQ(r.message, "All 8 Science data packets were collected.");
  EXPECT_FALSE(r.messageRed);
  std::vector<std::string> subsystems;
  for (const auto& row : r.SubSystems().rows) subsystems.push_back(row.name);
  EXPECT_EQ(subsystems, (std::vector<std::string>{"Sensors", "Valves", "Injector Valves", "Heaters",
                                                  "Large Reactors", "Small Reactors", "L-Valves",
                                                  "Voltages and RF"}));
  // There are 12 valve rows although the last is called V 16, so a row's position does not follow
  // from the valve number.
  EXPECT_EQ(r.pages[kValvesPage].tables[0].rows.size(), 12u);
  EXPECT_EQ(r.pages[kValvesPage].tables[0].rows[11].name, "V 16");
  EXPECT_EQ(FindRow(r, "L-Reactors", "Reactor 1")->cells,
            (std::vector<std::string>{"n.m.  ", "n.m.  ", "0.0", "0.0", "0.0"}));
}

// Which readings feed which cells, for each page and mode.
struct MapCase {
  // Becomes the test's name through the generator at the end of the list, so it must be unique and
  // hold only letters, digits and underscores.
  const char* label;
  ShortTestMode mode;
  const char* tab;
  const char* row;
  // An increase is the mean level while switched on minus the mean level before and after. For V 1
  // the 5 V readings are 10 and 14 off, 20 and 22 on: 21 - 12 = 9. The 28 V readings are 1 and 3
  // off, 5 and 7 on: 6 - 2 = 4. Readings not listed are 0, so a wrong reading number shifts the
  // result.
  std::map<int, double> values;
  // The whole row in display order: the 28 V increase comes before the 5 V one, although the range
  // records hold the 5 V pair first. Halves are rounded up, as 85.25 gives "85.3" and the increase
  // of 60.25 gives "60.3".
  std::vector<std::string> cells;
};

const ShortTestMode kCruise = ShortTestMode::CruisePhase;
const ShortTestMode kEaft = ShortTestMode::Eaft;

class ReadingMap : public ::testing::TestWithParam<MapCase> {};

// The limits are wide because only the cells matter here; the verdicts are tested with LimitCase.
// The whole row is compared, so a missing or additional cell also fails.
TEST_P(ReadingMap, CellsComeFromTheirReadings) {
  const MapCase& c = GetParam();
  const ShortTestResult r = EvaluateShortTest(Readings(c.values), WideRanges(), c.mode);
  const ResultRow* row = FindRow(r, c.tab, c.row);
  // Stops the test before the null pointer is used, for instance when a row or tab is renamed.
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->cells, c.cells);
}

// Final readings sit 12 places lower in EAFT than in the Cruise Phase: 207 instead of 219 for the
// first gauge. Some values are decoys that must not count, such as 99 at reading 230 in the EAFT
// rail case, 999 at reading 15 among the 5 V currents, and 100 at readings 219 and 220 for the
// last L-valve. Rails show the mean of two readings, (28 + 27) / 2 = 27.50, and currents the mean
// of four, (100 + 110 + 120 + 130) / 4 = 115.00. An EAFT pair shares its current readings, 9 / 2 =
// 4.5, while each valve keeps its own temperatures.
INSTANTIATE_TEST_SUITE_P(
    Pages, ReadingMap,
    ::testing::Values(
        MapCase{"GaugeCruise",
                kCruise,
                "Sensors",
                "Pressure Gauge 1",
                {{1, 0.5}, {219, 0.524}},
                {"0.50", "0.52", "bar"}},
        MapCase{"GaugeEaft",
                kEaft,
                "Sensors",
                "Pressure Gauge 1",
                {{1, 0.5}, {207, 0.524}},
                {"0.50", "0.52", "bar"}},
        MapCase{"RfCalibration",
                kCruise,
                "Sensors",
                "RF Calibration",
                {{10, 31.25}, {228, 3}},
                {"31.25", "3.00", "V"}},
        MapCase{"FirstValve",
                kCruise,
                "Valves",
                "V 1",
                {{25, 10}, {32, 14}, {28, 20}, {30, 22}, {26, 1}, {33, 3}, {29, 5}, {31, 7}},
                {"4.0", "9.0"}},
        MapCase{
            "LastValve",
            kCruise,
            "Valves",
            "V 16",
            {{102, 10}, {109, 14}, {105, 20}, {107, 22}, {103, 1}, {110, 3}, {106, 5}, {108, 7}},
            {"4.0", "9.0"}},
        MapCase{"InjectorVB",
                kCruise,
                "Injector V",
                "VB",
                {{17, 10}, {21, 12}, {19, 31}, {18, 2}, {22, 4}, {20, 8}},
                {"5.0", "20.0"}},
        MapCase{"HeaterReactor8",
                kCruise,
                "Heaters",
                "Reactor 8",
                {{149, 10},
                 {157, 14},
                 {152, 20},
                 {154, 22},
                 {150, 1},
                 {158, 3},
                 {153, 5},
                 {155, 7},
                 {151, 25},
                 {156, 85.25}},
                {"4.0", "9.0", "25.0", "85.3", "60.3"}},
        MapCase{"FirstHeater",
                kEaft,
                "Heaters",
                "Manifold 1",
                {{109, 1},
                 {117, 1},
                 {112, 3},
                 {114, 3},
                 {110, 2},
                 {118, 2},
                 {113, 2},
                 {115, 6},
                 {111, 20},
                 {116, 30}},
                {"2.0", "2.0", "20.0", "30.0", "10.0"}},
        MapCase{"LargeReactor6",
                kCruise,
                "L-Reactors",
                "Reactor 6",
                {{163, 20}, {168, 120}},
                {"n.m.  ", "n.m.  ", "20.0", "120.0", "100.0"}},
        MapCase{"SmallReactor7",
                kEaft,
                "S-Reactors",
                "Reactor 7",
                {{169, 21}, {174, 41}},
                {"n.m.  ", "n.m.  ", "21.0", "41.0", "20.0"}},
        MapCase{"CruiseLValve1",
                kCruise,
                "L-Valves",
                "L-Valve 1",
                {{179, 10},
                 {187, 14},
                 {182, 20},
                 {184, 22},
                 {180, 1},
                 {188, 3},
                 {183, 5},
                 {185, 7},
                 {181, 30},
                 {186, 40}},
                {"4.0", "9.0", "30.0", "40.0", "10.0"}},
        // The last L-valve has no after readings: the before level alone is off.
        MapCase{"CruiseLValve7",
                kCruise,
                "L-Valves",
                "L-Valve 7",
                {{211, 10},
                 {212, 1},
                 {214, 20},
                 {216, 22},
                 {215, 5},
                 {217, 7},
                 {213, 30},
                 {218, 35},
                 {219, 100},
                 {220, 100}},
                {"5.0", "11.0", "30.0", "35.0", "5.0"}},
        // EAFT pairs: the increase of the pair is halved and shown for both.
        MapCase{"EaftLValve1",
                kEaft,
                "L-Valves",
                "L-Valve 1",
                {{179, 10},
                 {189, 14},
                 {183, 20},
                 {185, 22},
                 {180, 1},
                 {190, 3},
                 {184, 5},
                 {186, 7},
                 {181, 30},
                 {187, 50},
                 {182, 31},
                 {188, 61}},
                {"2.0", "4.5", "30.0", "50.0", "20.0"}},
        MapCase{"EaftLValve2",
                kEaft,
                "L-Valves",
                "L-Valve 2",
                {{179, 10},
                 {189, 14},
                 {183, 20},
                 {185, 22},
                 {180, 1},
                 {190, 3},
                 {184, 5},
                 {186, 7},
                 {181, 30},
                 {187, 50},
                 {182, 31},
                 {188, 61}},
                {"2.0", "4.5", "31.0", "61.0", "30.0"}},
        MapCase{"EaftLValve6",
                kEaft,
                "L-Valves",
                "L-Valve 6",
                {{189, 10},
                 {199, 14},
                 {193, 20},
                 {195, 22},
                 {190, 1},
                 {200, 3},
                 {194, 5},
                 {196, 7},
                 {192, 11},
                 {198, 12}},
                {"2.0", "4.5", "11.0", "12.0", "1.0"}},
        MapCase{
            "EaftLValve7",
            kEaft,
            "L-Valves",
            "L-Valve 7",
            {{199, 10}, {200, 1}, {202, 20}, {204, 22}, {203, 5}, {205, 7}, {201, 30}, {206, 35}},
            {"5.0", "11.0", "30.0", "35.0", "5.0"}},
        MapCase{"FiveVoltRailCruise",
                kCruise,
                "Summary",
                "5V Voltage",
                {{11, 4.9}, {229, 5.1}},
                {"5.00", "V"}},
        MapCase{"TwentyEightVoltRailEaft",
                kEaft,
                "Summary",
                "28V Voltage",
                {{12, 28}, {218, 27}, {230, 99}},
                {"27.50", "V"}},
        MapCase{"FiveVoltCurrent",
                kCruise,
                "Summary",
                "5V Current",
                {{13, 100}, {17, 110}, {21, 120}, {25, 130}, {15, 999}},
                {"115.00", "mA"}},
        MapCase{"TwentyEightVoltCurrent",
                kCruise,
                "Summary",
                "28V Current",
                {{14, 10}, {18, 20}, {22, 30}, {26, 41}},
                {"25.25", "mA"}},
        MapCase{"RfFoundCruise", kCruise, "Summary", "RF Frequency", {}, {"500.00", "kHz"}},
        MapCase{"RfNeverInEaft", kEaft, "Summary", "RF Frequency", {}, {"n.m.", "kHz"}}),
    [](const auto& info) { return std::string(info.param.label); });

// Verdicts at and beyond the limits of each rule.
struct LimitCase {
  const char* label;
  ShortTestMode mode;
  // The range record that is replaced; all others stay wide.
  int record;
  // Minimum and maximum for 5 V, then 28 V, then the temperature or single value. A pair that does
  // not apply to the row can be 0, 0.
  Limits6 limits;
  std::map<int, double> values;
  const char* tab;
  const char* row;
  // The expected verdict of the named row alone; the verdict of the whole test is not compared
  // here.
  bool pass;
};

class Limits : public ::testing::TestWithParam<LimitCase> {};

// Narrows one record in otherwise wide limits and checks the verdict of one row, so a wrong record
// number shows up as a row that passes when it should fail.
TEST_P(Limits, RowVerdict) {
  const LimitCase& c = GetParam();
  TestRangeTable ranges = WideRanges();
  ranges[c.record] = {"Item",      c.limits[0], c.limits[1], c.limits[2],
                      c.limits[3], c.limits[4], c.limits[5]};
  const ShortTestResult r = EvaluateShortTest(Readings(c.values), ranges, c.mode);
  const ResultRow* row = FindRow(r, c.tab, c.row);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->pass, c.pass);
  // The displayed word has to agree with the flag.
  EXPECT_EQ(row->Verdict(), c.pass ? "Pass" : "Fail");
}

// Valve V 1 with a 5 V increase of 9 and a 28 V increase of 4.
const std::map<int, double> kValve1 = {{25, 10}, {32, 14}, {28, 20}, {30, 22},
                                       {26, 1},  {33, 3},  {29, 5},  {31, 7}};

INSTANTIATE_TEST_SUITE_P(
    Rules, Limits,
    ::testing::Values(
        LimitCase{"IncreaseAtMinPasses",
                  kCruise,
                  37,
                  {9, 10, 4, 5, 0, 0},
                  kValve1,
                  "Valves",
                  "V 1",
                  true},
        LimitCase{
            "IncreaseAtMaxPasses", kCruise, 37, {8, 9, 3, 4, 0, 0}, kValve1, "Valves", "V 1", true},
        LimitCase{"FiveVoltIncreaseBelowFails",
                  kCruise,
                  37,
                  {9.01, 10, 4, 5, 0, 0},
                  kValve1,
                  "Valves",
                  "V 1",
                  false},
        LimitCase{"TwentyEightVoltIncreaseAboveFails",
                  kCruise,
                  37,
                  {9, 10, 3, 3.99, 0, 0},
                  kValve1,
                  "Valves",
                  "V 1",
                  false},
        LimitCase{"InjectorUsesRecord38",
                  kCruise,
                  38,
                  {0, 0, 0, 0, 0, 0},
                  {{15, 1}},
                  "Injector V",
                  "VA",
                  false},
        LimitCase{"HeaterTemperatureIncrease",
                  kCruise,
                  13,
                  {-1, 1, -1, 1, 50, 60},
                  {{127, 20}, {132, 70}},
                  "Heaters",
                  "GC heater",
                  true},
        LimitCase{"HeaterTemperatureTooLow",
                  kCruise,
                  13,
                  {-1, 1, -1, 1, 50, 60},
                  {{127, 20}, {132, 69.9}},
                  "Heaters",
                  "GC heater",
                  false},
        LimitCase{"HeaterCurrentsChecked",
                  kCruise,
                  11,
                  {1, 2, -1, 1, -1, 1},
                  {},
                  "Heaters",
                  "Manifold 1",
                  false},
        LimitCase{"LargeReactorRecord",
                  kCruise,
                  19,
                  {0, 0, 0, 0, 5, 6},
                  {{161, 1}, {166, 7}},
                  "L-Reactors",
                  "Reactor 4",
                  true},
        LimitCase{"LargeReactorFails",
                  kCruise,
                  19,
                  {0, 0, 0, 0, 5, 6},
                  {{161, 1}, {166, 7.5}},
                  "L-Reactors",
                  "Reactor 4",
                  false},
        LimitCase{"SmallReactorRecord",
                  kEaft,
                  25,
                  {0, 0, 0, 0, 5, 6},
                  {{172, 1}, {177, 8}},
                  "S-Reactors",
                  "Reactor 14",
                  false},
        LimitCase{"CruiseLValveRecord",
                  kCruise,
                  30,
                  {-1, 1, -1, 1, 0, 0},
                  {{205, 1}},
                  "L-Valves",
                  "L-Valve 6",
                  false},
        LimitCase{
            "EaftHalvedIncreaseWithinLimit",
            kEaft,
            28,
            {4.5, 4.5, 2, 2, -1e5, 1e5},
            {{179, 10}, {189, 14}, {183, 20}, {185, 22}, {180, 1}, {190, 3}, {184, 5}, {186, 7}},
            "L-Valves",
            "L-Valve 2",
            true},
        LimitCase{"SensorFinalOutOfRange",
                  kCruise,
                  1,
                  {0, 0, 0, 0, 0, 1},
                  {{1, 0.5}, {219, 1.01}},
                  "Sensors",
                  "Pressure Gauge 1",
                  false},
        LimitCase{"SensorFinalInEaftPosition",
                  kEaft,
                  1,
                  {0, 0, 0, 0, 0, 1},
                  {{1, 0.5}, {219, 5}, {207, 1}},
                  "Sensors",
                  "Pressure Gauge 1",
                  true},
        LimitCase{"Ad590DriftOfTwentyPasses",
                  kCruise,
                  6,
                  {0, 0, 0, 0, 0, 50},
                  {{6, 20}, {224, 40}},
                  "Sensors",
                  "AD590 Temperature",
                  true},
        LimitCase{"Ad590DriftAboveTwentyFails",
                  kCruise,
                  6,
                  {0, 0, 0, 0, 0, 50},
                  {{6, 20}, {224, 40.01}},
                  "Sensors",
                  "AD590 Temperature",
                  false},
        LimitCase{"Ad590DriftEaftPosition",
                  kEaft,
                  6,
                  {0, 0, 0, 0, 0, 50},
                  {{6, 20}, {212, 40.01}, {224, 20}},
                  "Sensors",
                  "AD590 Temperature",
                  false},
        LimitCase{"RailOutOfRange",
                  kCruise,
                  32,
                  {0, 0, 0, 0, 4.9, 5.1},
                  {{11, 5}, {229, 5.3}},
                  "Summary",
                  "5V Voltage",
                  false},
        LimitCase{"RfOutOfRangeCruise",
                  kCruise,
                  36,
                  {0, 0, 0, 0, 400, 499.99},
                  {},
                  "Summary",
                  "RF Frequency",
                  false},
        LimitCase{"RfNotEvaluatedInEaft",
                  kEaft,
                  36,
                  {0, 0, 0, 0, 400, 499.99},
                  {},
                  "Summary",
                  "RF Frequency",
                  true}),
    [](const auto& info) { return std::string(info.param.label); });

// The same data goes through both modes, because only the Cruise Phase needs the report. There the
// missing report fails the row, its sub-system and the whole test.
TEST(ShortTestEvaluation, MissingRfReportFailsInCruisePhaseOnly) {
  ShortTestData d = Readings({});
  // The frequency of 500 stays in the data and would be in range, so the failure comes from this
  // flag alone.
  d.RfFound = false;
  const ShortTestResult cruise = EvaluateShortTest(d, WideRanges(), kCruise);
  const ResultRow* rf = FindRow(cruise, "Summary", "RF Frequency");
  EXPECT_EQ(rf->cells[0], "n.m.");
  EXPECT_FALSE(rf->pass);
  EXPECT_FALSE(FindRow(cruise, "Summary", "Voltages and RF")->pass);
  EXPECT_EQ(cruise.resultText, "Fail");

  // In EAFT the row shows the same "n.m." but does not count against the test.
  const ShortTestResult eaft = EvaluateShortTest(d, WideRanges(), kEaft);
  EXPECT_EQ(FindRow(eaft, "Summary", "RF Frequency")->cells[0], "n.m.");
  EXPECT_TRUE(eaft.passed);
  EXPECT_EQ(eaft.resultText, "Passed");
  EXPECT_EQ(eaft.modeTitle, "Extended AFT");
}

// The checks a row keeps, as "<quantity> <min>..<max> pass|fail".
std::vector<std::string> Checks(const ResultRow* row) {
  std::vector<std::string> checks;
  // A missing row gives a text that matches no expected list, so the comparison fails with a
  // readable message instead of a crash.
  if (row == nullptr) return {"(no row)"};
  for (const ResultLimit& l : row->limits) {
    // The cast cuts off fractions, so tests that use this helper need whole-number limits. A check
    // without a quantity name starts with a blank, as in " 400..600 pass".
    checks.push_back(l.quantity + " " + std::to_string(static_cast<int>(l.min)) + ".." +
                     std::to_string(static_cast<int>(l.max)) + (l.pass ? " pass" : " fail"));
  }
  return checks;
}

// Each row carries the limits it was judged by, so that a display can say why it failed. Three
// records are narrowed to give rows with three, two and one kind of check, with passes and
// failures mixed.
TEST(ShortTestEvaluation, RowsKeepTheChecksTheirVerdictCameFrom) {
  TestRangeTable ranges = WideRanges();
  // The second pair, 3 to 4, is the one for 28 V. The heater's readings are all 0, so that check
  // fails while the other two pass, and one failed check is enough to fail the row.
  ranges[11] = {"Manifold 1", -1, 1, 3, 4, -1, 1};
  ranges[6] = {"AD590 Temperature", 0, 0, 0, 0, -50, 50};
  ranges[37] = {"Valves", -1, 1, -1, 1, 0, 0};
  // Both AD590 values lie within -50 to 50, but the drift is 10 - 31 = -21, just outside the -20
  // to 20 that the evaluation applies itself; that limit does not come from the range record.
  ShortTestData d = Readings({{6, 10}, {224, 31}});
  const ShortTestResult cruise = EvaluateShortTest(d, ranges, kCruise);
  const ResultRow* heater = FindRow(cruise, "Heaters", "Manifold 1");
  EXPECT_EQ(Checks(heater),
            (std::vector<std::string>{"28V 3..4 fail", "5V -1..1 pass", "Increase -1..1 pass"}));
  EXPECT_FALSE(heater->pass);
  EXPECT_EQ(Checks(FindRow(cruise, "Sensors", "AD590 Temperature")),
            (std::vector<std::string>{" -50..50 pass", "First - Final -20..20 fail"}));
  // Valves have no temperature, so the third pair of their record gives no check.
  EXPECT_EQ(Checks(FindRow(cruise, "Valves", "V 1")),
            (std::vector<std::string>{"28V -1..1 pass", "5V -1..1 pass"}));
  EXPECT_EQ(Checks(FindRow(cruise, "Summary", "RF Frequency")),
            (std::vector<std::string>{" 400..600 pass"}));
  // A sub-system row sums up other rows and has no limits of its own.
  EXPECT_TRUE(FindRow(cruise, "Summary", "Heaters")->limits.empty());

  d.RfFound = false;
  const ShortTestResult withoutRf = EvaluateShortTest(d, ranges, kCruise);
  const ResultRow* notMeasured = FindRow(withoutRf, "Summary", "RF Frequency");
  EXPECT_EQ(notMeasured->note, "not measured");
  // A report that was expected but not found keeps its limits and counts as failed, so the row can
  // still show what was required.
  EXPECT_EQ(Checks(notMeasured), (std::vector<std::string>{" 400..600 fail"}));
  const ShortTestResult eaft = EvaluateShortTest(d, ranges, kEaft);
  const ResultRow* notEvaluated = FindRow(eaft, "Summary", "RF Frequency");
  EXPECT_EQ(notEvaluated->note, "not evaluated");
  // In EAFT no check was made, so there is no limit to show, and the row passes. The note tells
  // this apart from a missing report.
  EXPECT_TRUE(notEvaluated->limits.empty());
  EXPECT_TRUE(notEvaluated->pass);
}

// One failing row fails its own sub-system only, and the test.
struct RollUpCase {
  // The record to narrow. The readings stay 0, so a pair of 1, 2 makes the row fail, while 0, 0
  // passes because limits are inclusive.
  int record;
  Limits6 limits;
  // The name of the summary row that must fail, spelled exactly as in the result.
  const char* subsystem;
};

class RollUp : public ::testing::TestWithParam<RollUpCase> {};

// Checks the way up from a row to its sub-system and on to the test. It runs in Cruise Phase mode,
// where the RF row counts too; the 500 kHz keeps that row passing.
TEST_P(RollUp, FailingRowFailsItsSubSystemAndTheTest) {
  const RollUpCase& c = GetParam();
  TestRangeTable ranges = WideRanges();
  ranges[c.record] = {"Item",      c.limits[0], c.limits[1], c.limits[2],
                      c.limits[3], c.limits[4], c.limits[5]};
  const ShortTestResult r = EvaluateShortTest(Readings({}), ranges, kCruise);
  for (const ResultRow& row : r.SubSystems().rows) {
    // Tests both directions at once: the named sub-system must fail and each of the others must
    // pass. A misspelled name would make the failing row show up here.
    EXPECT_EQ(row.pass, row.name != c.subsystem) << row.name;
  }
  EXPECT_FALSE(r.passed);
  EXPECT_EQ(r.resultText, "Fail");
}

// One case for each of the eight sub-systems. The pair with 1, 2 differs between them: valves fail
// on the 5 V increase, injector valves on the 28 V increase, and heaters and reactors on the
// temperature, so each of the three pairs is seen to reach the summary.
INSTANTIATE_TEST_SUITE_P(SubSystems, RollUp,
                         ::testing::Values(RollUpCase{9, {0, 0, 0, 0, 1, 2}, "Sensors"},
                                           RollUpCase{37, {1, 2, 0, 0, 0, 0}, "Valves"},
                                           RollUpCase{38, {0, 0, 1, 2, 0, 0}, "Injector Valves"},
                                           RollUpCase{16, {0, 0, 0, 0, 1, 2}, "Heaters"},
                                           RollUpCase{21, {0, 0, 0, 0, 1, 2}, "Large Reactors"},
                                           RollUpCase{26, {0, 0, 0, 0, 1, 2}, "Small Reactors"},
                                           RollUpCase{31, {1, 2, 0, 0, 0, 0}, "L-Valves"},
                                           RollUpCase{35, {0, 0, 0, 0, 1, 2}, "Voltages and RF"}));

struct MessageCase {
  // Slot numbers from 1 to 8 in rising order, the order in which the message names them.
  std::vector<int> missing;
  const char* text;
};

class PacketMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(PacketMessage, NamesTheMissingPackets) {
  ShortTestData d = Readings({});
  // An empty slot object counts as not filled. The readings are not touched, so only the message
  // and its colour depend on the missing packets here.
  for (int s : GetParam().missing) d.Slots[static_cast<size_t>(s)] = {};
  const ShortTestResult r = EvaluateShortTest(d, WideRanges(), kCruise);
  EXPECT_EQ(r.message, GetParam().text);
  // The message is red exactly when at least one packet is missing, whatever the verdict of the
  // test.
  EXPECT_EQ(r.messageRed, !GetParam().missing.empty());
}

// Covers each form of the sentence: none missing, the singular with "was" and "no.", two joined by
// "and", and longer lists with commas but none before "and". The last case has all eight missing,
// which must still give a message and not an empty result.
INSTANTIATE_TEST_SUITE_P(
    Wording, PacketMessage,
    ::testing::Values(
        MessageCase{{}, "All 8 Science data packets were collected."},
        MessageCase{{4}, "There was 1 missing science data packet (pkt no. 4)"},
        MessageCase{{3, 8}, "There were 2 missing science data packets (pkt nos. 3 and 8)"},
        MessageCase{{2, 5, 7}, "There were 3 missing science data packets (pkt nos. 2, 5 and 7)"},
        MessageCase{{1, 2, 3, 4, 5, 6, 7, 8},
                    "There were 8 missing science data packets (pkt nos. 1, 2, 3, 4, 5, 6, 7 "
                    "and 8)"}));

}  // namespace
}  // namespace taviron
