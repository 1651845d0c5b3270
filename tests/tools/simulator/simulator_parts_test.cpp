// The simulator's parts: the N-type reference, the inverse conversions
// (checked against the workstation's own conversion module), the short-test
// reading plan, the packing of a recording into lander packets, and the
// command line.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/calibration/config_tables.h"
#include "core/calibration/conversion.h"
#include "core/shell/session.h"
#include "core/telemetry/loader.h"
#include "simulator/ntype_reference.h"
#include "simulator/recording.h"
#include "simulator/sample_folder.h"
#include "simulator/scenario.h"
#include "simulator/sensor_layout.h"
#include "simulator/short_test_plan.h"
#include "simulator/simulator_cli.h"
#include "support/temp_dir.h"

namespace taviron::sim {
namespace {

namespace fs = std::filesystem;

// Tables parsed from the texts the simulator ships.
struct Tables {
  ThermocoupleTable thermocouple;
  SensorTable sensors;
  PressureCalibrationTable pressure;
  // Hands out pointers into this object, so the Tables must outlive the ConversionTables made from
  // it. ShippedTables() meets this by keeping its object in a static.
  ConversionTables Get() const { return {&thermocouple, &sensors, &pressure}; }
};
// Parsed once, on first use, by the workstation's own parsers. The conversions are therefore
// checked with the tables a user would load, not with numbers private to the simulator.
const Tables& ShippedTables() {
  static const Tables t = [] {
    Tables t;
    t.thermocouple = *ParseThermocoupleTable("N-Type.txt", NTypeText()).table;
    t.sensors = *ParseSensorTable("Sensors.txt", SensorsText()).table;
    t.pressure =
        *ParsePressureCalibration("Pressure Sensors.txt", PressureSensorsText(false)).table;
    return t;
  }();
  return t;
}

TEST(NTypeReferenceTest, PublishedReferenceValues) {
  // Pairs of degrees Celsius and microvolts, from the cold end of the type N range to its hot end,
  // with the zero point that a reference junction at 0 degrees gives.
  const std::pair<double, double> points[] = {{-270, -4345}, {-200, -3990}, {-100, -2407},
                                              {0, 0},        {100, 2774},   {200, 5913},
                                              {500, 16748},  {1000, 36256}, {1300, 47513}};
  for (const auto& [t, emf] : points) {
    // Published values are rounded to whole microvolts, which alone can account for a difference
    // of 0.5.
    EXPECT_NEAR(NTypeReferenceEmf(t), emf, 0.6) << t;
    // Goes there and back through the simulator's own functions, so no rounded table value is
    // involved and the tolerance can be far tighter.
    EXPECT_NEAR(NTypeReferenceTemperature(NTypeReferenceEmf(t)), t, 1e-6) << t;
  }
}

TEST(NTypeReferenceTest, ShippedTableIsAscendingAndFitsTheReader) {
  auto rows = NTypeTableRows();
  // More than 100 rows would not fit the workstation's thermocouple table.
  ASSERT_LE(rows.size(), 100u);
  // Rows hold the EMF first and the temperature second, the reverse of the order in the test
  // above.
  EXPECT_EQ(rows.front(), std::make_pair(-4345, -270));
  EXPECT_EQ(rows.back(), std::make_pair(47513, 1300));
  // Both columns must rise strictly. Two equal neighbours would leave the interpolation with an
  // interval of zero width in one direction or the other.
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_LT(rows[i - 1].first, rows[i].first) << i;
    EXPECT_LT(rows[i - 1].second, rows[i].second) << i;
  }
  ThermocoupleResult r = ParseThermocoupleTable("N-Type.txt", NTypeText());
  ASSERT_TRUE(r.table.has_value()) << r.error->message;
  EXPECT_EQ(r.table->RowCount, static_cast<int>(rows.size()));
  // Between the rows the workstation's interpolation follows the reference
  // function closely over the working range.
  for (double t = -50; t <= 400; t += 7.3) {
    EXPECT_NEAR(NTypeEmfToTemperature(*r.table, NTypeReferenceEmf(t)), t, 0.05) << t;
  }
}

TEST(SensorLayoutTest, OffsetsAvoidModeAndRegisterBytes) {
  // One flag for each byte position up to 63; positions below 22 must stay unset.
  std::vector<bool> used(64, false);
  for (int s = 1; s <= kSensorCount; ++s) {
    int f = SensorOffset(s);
    EXPECT_TRUE(f >= 22 && f <= 63) << s;
    // Two sensors on one offset would overwrite each other's reading in the housekeeping packet.
    EXPECT_FALSE(used[static_cast<size_t>(f)]) << "offset " << f << " twice";
    used[static_cast<size_t>(f)] = true;
  }
}

// A modelled value goes out as an ADC word and comes back through the
// workstation's conversion as the same value.
TEST(SensorLayoutTest, AdcWordsConvertBackToTheValue) {
  const Tables& t = ShippedTables();
  struct Case {
    int sensor;
    double value;
    // An absolute tolerance in the sensor's own unit after conversion, so the figures cannot be
    // compared between sensors.
    double tolerance;
  };
  const Case cases[] = {
      {sensor::kReactor1, 131.5, 0.15},     {sensor::kOven, 262.0, 0.15},
      {sensor::kReactor14, 21.5, 0.15},     {sensor::kGauge1, 1.0, 0.001},
      {sensor::kGauge2, 0.004, 0.001},      {sensor::kGauge5, 998.0, 0.5},
      {sensor::kAd590, 25.1, 0.01},         {sensor::kDockingStation, 44.6, 0.01},
      {sensor::kNanotip, 1.85, 0.02},       {sensor::kDetectorVoltage, -2.2, 0.001},
      {sensor::kSupply5V, 5.02, 0.001},     {sensor::kSupply28V, 28.11, 0.005},
      {sensor::kCurrent5V, 327.0, 0.4},     {sensor::kCurrent28V, 460.0, 0.4},
      {sensor::kRfCalibration, 12.4, 0.05},
  };
  // The EMF of a cold junction at 25 degrees. It is given to the simulator when it makes the
  // voltage, and the workstation has to compensate for the same temperature on the way back.
  const double cj = NTypeReferenceEmf(25.0);
  for (const Case& c : cases) {
    // The way out: value to voltage to ADC word, all by the simulator. The lines after it are the
    // way back, by the workstation's functions.
    std::uint16_t w = AdcWord(VoltageForValue(c.sensor, c.value, cj));
    double v = ADC_Voltage(w);
    // Only thermocouples are corrected for the cold junction. The correction takes its EMF from
    // the parsed table and not from the reference function used for cj, so the two sides are
    // independent and the tolerance of 0.15 has to cover the table's interpolation too.
    if (IsThermocouple(c.sensor))
      v = ColdJunctionCorrected(v, NTypeTemperatureToEmf(t.thermocouple, 25.0));
    Converted out = ConvertSensor(t.Get(), c.sensor, v);
    EXPECT_NEAR(out.value, c.value, c.tolerance) << "sensor " << c.sensor;
  }
}

// A housekeeping byte brackets the value between its reading step and the
// next one, with each sensor's sign rule.
TEST(SensorLayoutTest, HousekeepingBytesBracketTheValue) {
  const Tables& t = ShippedTables();
  struct Case {
    int sensor;
    double value;
  };
  const Case cases[] = {{sensor::kAd590, 25.0},           {sensor::kDockingStation, 44.6},
                        {sensor::kSupply5V, 5.02},        {sensor::kSupply28V, 28.1},
                        {sensor::kCurrent28V, 460.0},     {sensor::kGauge1, 1.0},
                        {sensor::kDetectorVoltage, -2.2}, {sensor::kRfCalibration, 12.4}};
  for (const Case& c : cases) {
    // The last argument is the cold-junction EMF, here 0.
    std::uint8_t b = HousekeepingByte(c.sensor, VoltageForValue(c.sensor, c.value, 0));
    HousekeepingVoltage v = HousekeepingReadingToVoltage(t.sensors, c.sensor, b);
    // Both ends of the voltage step are converted, because the single byte cannot tell where
    // within the step the value lay.
    double lo = ConvertSensor(t.Get(), c.sensor, v.VoltageLow).value;
    double hi = ConvertSensor(t.Get(), c.sensor, v.VoltageHigh).value;
    // The lower voltage need not give the lower value: a conversion with a falling slope turns the
    // two ends round. Hence min and max; 1e-9 only absorbs floating-point rounding when the value
    // falls on an edge.
    EXPECT_LE(std::min(lo, hi), c.value + 1e-9) << "sensor " << c.sensor;
    EXPECT_GE(std::max(lo, hi), c.value - 1e-9) << "sensor " << c.sensor;
  }
  // Out of range readings stop at the ends of the byte, never wrap.
  EXPECT_EQ(HousekeepingByte(sensor::kAd590, -1.0), 0);
  // This sensor's byte is unsigned, so its upper end is 255.
  EXPECT_EQ(HousekeepingByte(sensor::kDockingStation, 50.0), 255);
  // The reactor sensors use a signed byte: 127 is the largest value in two's complement.
  EXPECT_EQ(HousekeepingByte(sensor::kReactor1, 20.0), 127);
  // 128 is the bit pattern 0x80, which is -128 and so the lower end of the signed range. Wrapping
  // would turn a strongly negative voltage into a positive reading.
  EXPECT_EQ(HousekeepingByte(sensor::kReactor1, -20.0), 128);
  EXPECT_EQ(HousekeepingByte(sensor::kSupply5V, -20.0), 211);
}

TEST(ShortTestPlanTest, ReadingMapOfBothModes) {
  using namespace sensor;
  // A reading number and the sensor expected there in each mode; 0 means that no sensor belongs to
  // that reading.
  struct Case {
    int reading;
    int cruise;
    int eaft;
  };
  // Many rows sit on the borders of a run of readings, where an error of one would show. Readings
  // 181 and 182, for example, are where Cruise Phase leaves kLValve1 for kCurrent5V while EAFT
  // goes on to kLValve2.
  const Case cases[] = {
      {1, kGauge1, kGauge2},
      {2, kGauge2, kGauge1},
      {6, kAd590, kAd590},
      {8, kNanotip, kNanotip},
      {10, kRfCalibration, kRfCalibration},
      {11, kSupply5V, kSupply5V},
      {12, kSupply28V, kSupply28V},
      {13, kCurrent5V, kCurrent5V},
      {14, kCurrent28V, kCurrent28V},
      {27, 0, 0},
      {28, kCurrent5V, kCurrent5V},
      {29, kCurrent28V, kCurrent28V},
      {104, 0, 0},
      {111, kManifold1, kManifold1},
      {116, kManifold1, kManifold1},
      {151, kReactor8, kReactor8},
      {156, kReactor8, kReactor8},
      {159, kReactor1, kReactor1},
      {168, kReactor6, kReactor6},
      {169, kReactor7, kReactor7},
      {177, kReactor14, kReactor14},
      {178, kReactor15, kReactor15},
      {181, kLValve1, kLValve1},
      {182, kCurrent5V, kLValve2},
      {186, kLValve1, kCurrent28V},
      {187, kCurrent5V, kLValve1},
      {188, kCurrent28V, kLValve2},
      {201, kCurrent28V, kLValve7},
      {206, kCurrent5V, kLValve7},
      {207, kCurrent28V, kGauge2},
      {212, kCurrent28V, kAd590},
      {213, kLValve7, kDockingStation},
      {218, kLValve7, kSupply28V},
      {219, kGauge1, 0},
      {224, kAd590, 0},
      {229, kSupply5V, 0},
      {230, kSupply28V, 0},
      {231, 0, 0},
      {232, 0, 0},
  };
  auto cruise = ShortTestPlan(ShortTestKind::CruisePhase);
  auto eaft = ShortTestPlan(ShortTestKind::Eaft);
  for (const auto& plan : {cruise, eaft}) {
    int readings = 0;
    for (const auto& s : plan) {
      // The comparison adds 1 for a step that takes up a reading number. Unused steps count as
      // well, since leaving them out would shift the number of every later reading; switching
      // steps do not count.
      readings += s.kind == TestStep::Kind::Read || s.kind == TestStep::Kind::Unused;
    }
    EXPECT_EQ(readings, kShortTestReadings);
  }
  for (const Case& c : cases) {
    EXPECT_EQ(PlannedSensor(cruise, c.reading), c.cruise) << "Cruise reading " << c.reading;
    EXPECT_EQ(PlannedSensor(eaft, c.reading), c.eaft) << "EAFT reading " << c.reading;
  }
}

TEST(ShortTestPlanTest, LoadsAreOnForTheOnReadingsOnly) {
  // Valve v: readings 7v+21..7v+24 are taken with it on, 7v+25, 7v+26 off.
  auto plan = ShortTestPlan(ShortTestKind::CruisePhase);
  // Readings are numbered from 1, so index 0 stays unused and the size is one more.
  std::vector<bool> v1On(kShortTestReadings + 1, false);
  bool on = false;
  int n = 0;
  for (const auto& s : plan) {
    // Only a step whose first load is V1 changes the state: SwitchOn sets it, and another kind of
    // step on V1 clears it. Steps for other loads, or with none, leave it as it was.
    if (!s.loads.empty() && s.loads[0] == Load::V1) on = s.kind == TestStep::Kind::SwitchOn;
    // The reading takes the state in force when its turn comes, so the order of steps in the plan
    // is what is tested. The increment comes first, which puts the first reading at index 1.
    if (s.kind == TestStep::Kind::Read || s.kind == TestStep::Kind::Unused) v1On[++n] = on;
  }
  // For valve 1 the rule gives 7 + 21 = 28 to 7 + 24 = 31 as the readings with it on; all others,
  // 32 and 33 included, must find it off.
  for (int r = 1; r <= kShortTestReadings; ++r) EXPECT_EQ(v1On[r], r >= 28 && r <= 31) << r;
}

// The packer against the workstation's own classification.
TEST(RecordingTest, PackingMatchesTheClassification) {
  // The sizes are picked to reach the packer's edges. In record 2, 96 + 64 + 64 bytes from byte 23
  // end at 246 and leave a slot at 247 that counts as empty; in record 3, 200 + 36 bytes end at
  // 258 and the rest is too short to count. Changing a length moves these edges and with them the
  // counts below.
  Recording r;
  r.AddIdle();                       // record 1: one empty slot
  r.Add(Housekeeping(2));            // record 2 from byte 23
  r.Add(Housekeeping(1));            // 119
  r.Add(Event(0x0100, 55001));       // 183 (ends at 246): empty slot at 247
  r.Add(Science(1, 200));            // does not fit: record 3
  r.Add(Event(0x0200, 55003, 36));   // 223 .. 258: next would start at 259
  r.Add(Acceptance(0x0100));         // record 4
  r.Add(PacketBuilder(0x1234, 20));  // unknown: ends record 4
  r.Add(MemoryDump());               // record 5
  // Closes record 5 with room left in it, which gives the third empty slot.
  r.EndRecord();
  r.Add(Science(3, 256).Sequence(3, 0));  // record 6, a whole spectrum
  for (SimFormat f : {SimFormat::CSS, SimFormat::GRM, SimFormat::OSK}) {
    const test::TempDir tmp("simparts_packing");
    fs::path dir = tmp.Path();
    fs::path file = dir / "packed.dat";
    ASSERT_TRUE(r.Write(file.string(), f, true));
    ClassifyOptions options;
    // Must match the last argument of Write above, or the words would be read with their bytes
    // swapped.
    options.byteReverse = true;
    FileFormat core = f == SimFormat::CSS   ? FileFormat::CSS
                      : f == SimFormat::GRM ? FileFormat::GRM
                                            : FileFormat::OSK;
    LoadResult loaded = LoadTelemetryFile(file.string(), core, options);
    ASSERT_TRUE(loaded.store.has_value()) << loaded.error->message;
    PacketCounts expected = r.ExpectedCounts(f);
    // Compares all counters at once, the simulator's prediction against the core's result. The
    // figures below then pin the prediction itself, so that both sides cannot be wrong in the same
    // way.
    EXPECT_EQ(loaded.store->Counts, expected) << SimFormatName(f);
    if (f != SimFormat::OSK) {
      EXPECT_EQ(expected.LanderPacketCount, 6);
      EXPECT_EQ(expected.EmptyCount, 3);  // records 1, 2 and 5
      EXPECT_EQ(expected.UnknownCount, 1);
    } else {
      // In OSK each packet added above stands alone: ten calls, the idle one included, give ten
      // lander packets. With no shared records there are no left-over slots, and only the idle
      // packet is empty.
      EXPECT_EQ(expected.LanderPacketCount, 10);
      EXPECT_EQ(expected.EmptyCount, 1);
    }
    // The 256-value science packet is the whole spectrum; the one with 200 does not make another.
    EXPECT_EQ(expected.CompleteSpectraCount, 1);
  }
}

TEST(SimulatorCliTest, Commands) {
  const test::TempDir tmp("simparts_cli");
  fs::path dir = tmp.Path();
  // Calls the simulator's entry point in this process. The program name goes in first, because
  // inserting into the vector later could move the strings that argv points to.
  auto run = [](std::vector<std::string> args) {
    args.insert(args.begin(), "taviron-sim");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return RunSimulator(static_cast<int>(argv.size()), argv.data());
  };
  fs::path fm = dir / "session.fm";
  // The format name is accepted in lower case here and in upper case below.
  EXPECT_EQ(run({"scenario", "--format", "fm", "--byte-reverse", fm.string()}), 0);
  auto written = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(written(fm), BuildScenario().recording.FileBytes(SimFormat::FM, true));
  fs::path seeded = dir / "seeded.css";
  EXPECT_EQ(run({"scenario", "--format", "CSS", "--seed", "5", seeded.string()}), 0);
  // Without --byte-reverse the file is in plain byte order.
  EXPECT_EQ(written(seeded), BuildScenario(5).recording.FileBytes(SimFormat::CSS, false));

  // The live log grows by whole lander packets, appended to what is there.
  fs::path log = dir / "tmlog.dat";
  // One packet of zeros stands for a log that already has content.
  ASSERT_TRUE(WriteBytes(log.string(), std::vector<std::uint8_t>(282, 0)));
  EXPECT_EQ(run({"live", "--log", log.string(), "--rate", "400", "--seconds", "0.05"}), 0);
  // 400 packets a second for 0.05 s are 20, and with the one already there 21, or 5922 bytes.
  EXPECT_EQ(fs::file_size(log), 282u * 21);
  auto first = BuildScenario().recording.FileBytes(SimFormat::CSS, true);
  auto logged = written(log);
  // Skips the zero packet and compares the 20 new ones with the start of the default scenario.
  // They match its byte-reversed form, although live was given no such option.
  EXPECT_TRUE(std::equal(logged.begin() + 282, logged.end(), first.begin()));

  fs::path big = dir / "big.grm";
  EXPECT_EQ(run({"big", "--format", "GRM", "--bytes", "10K", big.string()}), 0);
  // 10K means 10240 bytes, which holds 36 whole packets of 280, so the file has 10080.
  EXPECT_EQ(fs::file_size(big), 10240u / 280 * 280);

  // Help, of the whole tool and of each command.
  for (const char* command : {"scenario", "live", "big", "sample"}) {
    EXPECT_EQ(run({command, "--help"}), 0) << command;
  }
  EXPECT_EQ(run({"--help"}), 0);

  // Bad command lines.
  EXPECT_EQ(run({}), 2);
  // Exit code 2 stands for a command line that cannot be understood: an unknown option or command,
  // a missing option value, or a value out of range.
  EXPECT_EQ(run({"live", "--bogus"}), 2);
  EXPECT_EQ(run({"scenario", "--format", "XYZ", "out"}), 2);
  EXPECT_EQ(run({"scenario", "--format"}), 2);
  EXPECT_EQ(run({"live", "--rate", "0", "--log", log.string()}), 2);
  EXPECT_EQ(run({"big", "--format", "CSS", "--bytes", "12Q", "x"}), 2);
  EXPECT_EQ(run({"frobnicate"}), 2);
  // Exit code 1 is for a command whose options are valid but which has nowhere to write: no output
  // file is named here, and its folder does not exist in the next line.
  EXPECT_EQ(run({"scenario", "--format", "CSS"}), 1);  // no output file
  EXPECT_EQ(run({"scenario", "--format", "CSS", (dir / "no" / "x.css").string()}), 1);
}

}  // namespace
}  // namespace taviron::sim
