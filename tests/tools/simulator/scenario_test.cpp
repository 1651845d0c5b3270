// The simulated session read back through the workstation's own core: the
// classification counts the simulator promises, the short tests it builds
// (found in the test list and judged Passed or Fail against the shipped
// range files), and the shipped sample folder being exactly what the
// simulator writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/shell/session.h"
#include "core/shorttest/short_test_run.h"
#include "simulator/sample_folder.h"
#include "simulator/scenario.h"
#include "support/temp_dir.h"

namespace taviron::sim {
namespace {

namespace fs = std::filesystem;

// Points into the source tree rather than at a copy in a temporary directory, so the tests that
// use it check the very files that ship.
fs::path SampleDir() { return fs::path(TAVIRON_SOURCE_DIR) / "sample"; }

// Binary mode keeps line ends and telemetry bytes as they are on disk. A file that cannot be
// opened gives an empty string, not an error, so the folder comparison checks that the file exists
// before it compares contents.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The simulator writes the workstation's own formats.
FileFormat CoreFormat(SimFormat f) { return f; }

// Built on first use with the default seed and then shared, const, by the tests that need the
// expected counts and short tests. Tests about the seed itself call BuildScenario directly.
const ScenarioResult& Scenario() {
  static const ScenarioResult scenario = BuildScenario();
  return scenario;
}

// The sample folder as the workstation starts with it.
Session StartSample() {
  StartupResult started = StartUp(SampleDir().string());
  // EXPECT and not ASSERT, because ASSERT macros return without a value and cannot be used in a
  // function that returns a Session. A failed start is therefore recorded here and the caller goes
  // on with an empty Session.
  EXPECT_FALSE(started.error.has_value()) << (started.error ? started.error->message : "");
  return started.session ? std::move(*started.session) : Session{};
}

// Writes a fresh sample folder and compares it file by file with the shipped one. A change to the
// simulator's output fails here until sample/ is generated again.
TEST(SampleFolderTest, ShippedFolderIsWhatTheSimulatorWrites) {
  const test::TempDir tmp("sim_sample");
  fs::path out = tmp.Path();
  std::string error;
  ASSERT_TRUE(WriteSampleFolder(out.string(), &error)) << error;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    fs::path rel = fs::relative(entry.path(), out);
    // Must come before the comparison: a missing file would otherwise be read as an empty string
    // and be reported as a difference in content.
    ASSERT_TRUE(fs::exists(SampleDir() / rel)) << rel << " is missing from sample/";
    // The comparison is done inside EXPECT_TRUE so that a mismatch prints the file name and the
    // hint, and not two whole binary files.
    EXPECT_TRUE(ReadFile(entry.path()) == ReadFile(SampleDir() / rel))
        << rel << " differs: regenerate with taviron-sim sample sample";
  }
  // 22 files. The exact count also keeps the test from passing when the walk finds nothing to
  // compare.
  EXPECT_EQ(files, 1 + 5 + 10 + 5 + 1);
  std::uintmax_t total = 0;
  // Sums the shipped telemetry files alone, without the configuration files; together they must
  // stay under 2 MiB, which is 2097152 bytes.
  for (const SampleFile& s : SampleFiles()) total += fs::file_size(SampleDir() / s.name);
  EXPECT_LT(total, 2u * 1024 * 1024);
}

TEST(SampleFolderTest, ConfigurationLoadsIntoTheWorkstation) {
  Session state = StartSample();
  // ASSERT, because the loop below indexes sensors 1 to 36 and must not run on a shorter table.
  ASSERT_EQ(state.Sensors().Count(), 36);
  EXPECT_EQ(state.Pressure().Count(), 5);
  EXPECT_GE(state.Thermocouple().RowCount, 50);
  EXPECT_LE(state.Thermocouple().RowCount, 100);
  for (int s = 1; s <= 36; ++s) {
    int f = state.Sensors()[s].HkByteOffset;
    // The same range, 22 to 63, that the simulator's own SensorOffset is held to, so the shipped
    // table and the packets it builds agree on where sensor bytes may lie.
    EXPECT_TRUE(f >= 22 && f < 64) << "sensor " << s << " offset " << f;
    EXPECT_EQ(state.Sensors()[s].ScaleExponent, 8);
    EXPECT_NE(state.Sensors()[s].ChannelId, 0) << "channel 0 marks unused readings";
  }
  // The channels the short-test detection relies on.
  EXPECT_EQ(Get_Sensor_ID(state.Sensors(), 23), 22);   // reading 1, Cruise Phase
  // The first reading tells the two kinds of short test apart: it comes from sensor 22 in a Cruise
  // Phase test and from sensor 23 in an EAFT. If both channels gave the same sensor, that
  // difference would be lost.
  EXPECT_EQ(Get_Sensor_ID(state.Sensors(), 24), 23);   // reading 1, EAFT
  EXPECT_EQ(Get_Sensor_ID(state.Sensors(), 64), 30);   // reading 8
  EXPECT_EQ(Get_Sensor_ID(state.Sensors(), 144), 35);  // reading 29
  // Channel 0 belongs to no sensor, so the lookup has to give 0. This is why the loop above
  // insists that no sensor uses channel 0.
  EXPECT_EQ(Get_Sensor_ID(state.Sensors(), 0), 0);     // reading 27
  EXPECT_EQ(state.Sensors()[28].Label, "AD590");
  EXPECT_EQ(state.Sensors()[22].Label, "Pressure Gauge 1");
  // N-type table: published reference points convert back.
  EXPECT_NEAR(NTypeEmfToTemperature(state.Thermocouple(), 2774), 100.0, 0.05);
  // EMFs are in microvolts, so 16748 stands for 16.748 mV, the type N value at 500 degrees
  // Celsius.
  EXPECT_NEAR(NTypeEmfToTemperature(state.Thermocouple(), 16748), 500.0, 0.05);
  // Here the tolerance is in microvolts, not degrees. Near room temperature the slope is about
  // 658.6 / 25 = 26 microvolts per degree, so 1.0 allows an error of about 0.04 degrees.
  EXPECT_NEAR(NTypeTemperatureToEmf(state.Thermocouple(), 25.0), 658.6, 1.0);
  // The gauge calibration in use differs from the maker's default.
  PressureResult defaults =
      LoadPressureCalibration(state.ConfigPath("\\EGSE_info\\Default_Pressure Sensors.txt"));
  ASSERT_TRUE(defaults.table.has_value());
  EXPECT_FALSE(*defaults.table == state.Pressure());
}

// Carries no state of its own. Each TEST_P below runs once per entry of SampleFiles() and starts
// its own Session, so one format cannot influence the next.
class SampleFileTest : public ::testing::TestWithParam<SampleFile> {};

TEST_P(SampleFileTest, ClassificationGivesTheExpectedCounts) {
  const SampleFile& s = GetParam();
  Session state = StartSample();
  // The byte order has to be set before Load, which classifies the packets while it reads them;
  // the flag comes from the sample's own description.
  state.SetByteReverse(s.byteReverse);
  const LoadOutcome loaded = state.Load((SampleDir() / s.name).string(), CoreFormat(s.format));
  ASSERT_FALSE(loaded.Failed()) << loaded.Message();
  // The expectation is asked for per format, because the same recording gives different lander
  // packet and empty counts in different formats.
  EXPECT_EQ(state.Store().Counts, Scenario().recording.ExpectedCounts(s.format));
  // Keeps the equality above from being met by two empty results.
  EXPECT_GT(state.Store().Counts.LanderPacketCount, 150);
}

TEST_P(SampleFileTest, HousekeepingBytesConvertToTheModelledValues) {
  const SampleFile& s = GetParam();
  Session state = StartSample();
  state.SetByteReverse(s.byteReverse);
  ASSERT_FALSE(state.Load((SampleDir() / s.name).string(), CoreFormat(s.format)).Failed());
  // The lambda below reads housekeeping packet 1, so the list must hold entries before it is used.
  ASSERT_GT(state.Store().HousekeepingList.Count(), 10);
  // The first housekeeping packet: the bench in air at room temperature.
  auto value = [&](int sensor) {
    const SensorTable& sensors = state.Sensors();
    // A housekeeping byte stands for a step of voltage, not a point. The low end of the step is
    // converted, so the tolerances below have to cover the width of a step as well as the modelled
    // noise-free value.
    HousekeepingVoltage v =
        HousekeepingReadingToVoltage(sensors, sensor, state.Store().SensorBytes.Get(sensor, 1));
    return ConvertSensor(state.Tables(), sensor, v.VoltageLow).value;
  };
  EXPECT_NEAR(value(28), 24.5, 2.0);  // AD590, oC
  EXPECT_NEAR(value(32), 5.0, 0.2);   // 5 V rail
  EXPECT_NEAR(value(33), 28.0, 0.8);  // 28 V rail
  EXPECT_NEAR(value(22), 1.0, 0.05);  // pressure gauge 1, bar
  EXPECT_NEAR(value(26), 1000, 50);   // gauge 5, mbar
  EXPECT_NEAR(value(29), 2.0, 0.5);   // docked, mm
}

TEST_P(SampleFileTest, ShortTestsAreListedAndJudged) {
  const SampleFile& s = GetParam();
  Session state = StartSample();
  state.SetByteReverse(s.byteReverse);
  ASSERT_FALSE(state.Load((SampleDir() / s.name).string(), CoreFormat(s.format)).Failed());
  for (ShortTestKind kind : {ShortTestKind::CruisePhase, ShortTestKind::Eaft}) {
    state.SetTestMode(kind == ShortTestKind::Eaft ? "EAFT" : "Cruise Phase");
    std::vector<ShortTestInfo> expected;
    for (const ShortTestInfo& t : Scenario().tests) {
      if (t.kind == kind) expected.push_back(t);
    }
    ShortTestList list = ListShortTests(state);
    ASSERT_EQ(list.Count(), static_cast<int>(expected.size())) << s.name << " " << state.TestMode();
    for (size_t i = 0; i < expected.size(); ++i) {
      const ShortTestInfo& t = expected[i];
      EXPECT_EQ(list.TestEntryList[i], t.sciencePosition);
      state.SetSelectedTestEntry(list.TestEntryList[i]);
      ShortTestRun run = RunShortTest(state);
      ASSERT_FALSE(run.error.has_value()) << *run.error;
      ASSERT_TRUE(run.result.has_value());
      const ShortTestResult& r = *run.result;
      std::string failing;
      for (const ResultPage& page : r.pages) {
        for (const ResultTable& table : page.tables) {
          for (const ResultRow& row : table.rows) {
            if (!row.pass) {
              failing += page.tab + "/" + row.name + " [";
              for (const auto& c : row.cells) failing += c + " ";
              failing += "] ";
            }
          }
        }
      }
      EXPECT_EQ(r.passed, t.expectedPass) << s.name << " test " << i + 1 << ": " << failing;
      if (t.expectedPass) {
        EXPECT_EQ(r.message, "All 8 Science data packets were collected.");
        EXPECT_EQ(run.data.RfFound, kind == ShortTestKind::CruisePhase);
      } else {
        EXPECT_EQ(r.message, "There was 1 missing science data packet (pkt no. " +
                                 std::to_string(t.missingPacket) + ")");
      }
    }
  }
}

// The generator names each instance after its format. GoogleTest needs these names to be unique
// within the suite, so SampleFiles() can hold one file per format.
INSTANTIATE_TEST_SUITE_P(AllFormats, SampleFileTest, ::testing::ValuesIn(SampleFiles()),
                         [](const auto& info) {
                           return std::string(SimFormatName(info.param.format));
                         });

TEST(ScenarioTest, SameSeedSameBytesOtherSeedOtherBytes) {
  auto a = BuildScenario(7).recording.FileBytes(SimFormat::CSS, false);
  // A second, separate build with the same seed: equality shows that nothing carried over from the
  // first build reaches the bytes.
  auto b = BuildScenario(7).recording.FileBytes(SimFormat::CSS, false);
  auto c = BuildScenario(8).recording.FileBytes(SimFormat::CSS, false);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(ScenarioTest, ByteReversedFileSwapsEveryWord) {
  const Recording& r = Scenario().recording;
  auto plain = r.FileBytes(SimFormat::GRM, false);
  auto reversed = r.FileBytes(SimFormat::GRM, true);
  ASSERT_EQ(plain.size(), reversed.size());
  // GRM lander packets are 280 bytes long. The length is even, so 16-bit words line up from the
  // start of the file to its end and the pairwise check below covers every byte.
  ASSERT_EQ(plain.size() % 280, 0u);
  for (size_t i = 0; i + 1 < plain.size(); i += 2) {
    ASSERT_EQ(plain[i], reversed[i + 1]);
    ASSERT_EQ(plain[i + 1], reversed[i]);
  }
}

TEST(ScenarioTest, ShortTestsLieWithinTheirWindow) {
  // Every packet of a test must come within 900 s of its first one, and the
  // RF calibration report of a Cruise Phase test strictly inside that span.
  Session state = StartSample();
  state.SetByteReverse(false);
  ASSERT_FALSE(state.Load((SampleDir() / "qm_sample.dat").string(), FileFormat::QM).Failed());
  for (const ShortTestInfo& t : Scenario().tests) {
    const EntryList& science = state.Store().ScienceList;
    // Positions in the entry lists count from 1, so the check comes before the list is indexed.
    ASSERT_TRUE(science.Valid(t.sciencePosition));
    std::int64_t start = science[t.sciencePosition].LanderTime;
    EXPECT_EQ(start, t.startTime);
    int found = 0;
    for (std::int64_t k = t.sciencePosition; k <= science.Count(); ++k) {
      const PacketEntry& e = science[k];
      // The eight packets of a test have consecutive sequence counts, from firstSequenceCount to
      // firstSequenceCount + 7. The first larger count belongs to what follows the test and ends
      // the search.
      if (e.SequenceCount > t.firstSequenceCount + 7) break;
      ++found;
      EXPECT_LE(e.LanderTime, start + 900);
    }
    // A lost packet leaves a gap in the sequence counts, so seven are found in place of eight.
    EXPECT_EQ(found, t.missingPacket == 0 ? 8 : 7);
  }
}

TEST(LanderPacketStreamTest, RepeatsTheSessionWithCountsAndTimesMovedOn) {
  LanderPacketStream stream(SimFormat::CSS, true);
  const std::int64_t n = stream.RecordsPerBlock();
  std::vector<std::uint8_t> bytes(static_cast<size_t>(2 * n * 282));
  stream.Next(2 * n, bytes.data());
  auto first = Scenario().recording.FileBytes(SimFormat::CSS, true);
  ASSERT_EQ(first.size(), static_cast<size_t>(n * 282));
  EXPECT_TRUE(std::equal(first.begin(), first.end(), bytes.begin()));

  const test::TempDir tmp("sim_stream");
  fs::path dir = tmp.Path();
  fs::path file = dir / "two.css";
  ASSERT_TRUE(WriteBytes(file.string(), bytes));
  Session state = StartSample();
  state.SetByteReverse(true);
  ASSERT_FALSE(state.Load(file.string(), FileFormat::CSS).Failed());
  const PacketCounts one = Scenario().recording.ExpectedCounts(SimFormat::CSS);
  EXPECT_EQ(state.Store().Counts.HousekeepingCount, 2 * one.HousekeepingCount);
  EXPECT_EQ(state.Store().Counts.CompleteSpectraCount, 2 * one.CompleteSpectraCount);
  // Housekeeping sequence counts run on across the repetition, and lander
  // times never go back.
  const EntryList& hk = state.Store().HousekeepingList;
  for (std::int64_t k = 2; k <= hk.Count(); ++k) {
    ASSERT_EQ(hk[k].SequenceCount, (hk[k - 1].SequenceCount + 1) & 0x3FFF) << k;
    ASSERT_GE(hk[k].LanderTime, hk[k - 1].LanderTime) << k;
  }
  // The repeated block holds its short tests again.
  state.SetTestMode("Cruise Phase");
  EXPECT_EQ(ListShortTests(state).Count(), 4);
}

TEST(BigFileTest, WritesWholeLanderPacketsOfTheRepeatingSession) {
  const test::TempDir tmp("sim_big");
  fs::path dir = tmp.Path();
  std::string error;
  fs::path css = dir / "big.css";
  ASSERT_TRUE(WriteBigFile(css.string(), SimFormat::CSS, 3 << 20, true, &error)) << error;
  // The size asked for is an upper bound, rounded down to whole packets: 3145728 / 282 gives 11155
  // packets, which is 3145710 bytes.
  EXPECT_EQ(fs::file_size(css), (3u << 20) / 282 * 282);
  fs::path grm = dir / "big.grm";
  ASSERT_TRUE(WriteBigFile(grm.string(), SimFormat::GRM, 100, false, &error)) << error;
  // 100 bytes would round down to no packet at all, so the minimum of one applies.
  EXPECT_EQ(fs::file_size(grm), 280u);  // at least one lander packet
  // OSK is refused for big files, even with a writable path and a reasonable size.
  EXPECT_FALSE(WriteBigFile((dir / "x.txt").string(), SimFormat::OSK, 1000, false, &error));
  EXPECT_FALSE(WriteBigFile((dir / "no" / "such" / "dir.css").string(), SimFormat::CSS, 1000, false,
                            &error));
  // The message has to name the path that could not be written.
  EXPECT_NE(error.find("dir.css"), std::string::npos);

  Session state = StartSample();
  state.SetByteReverse(true);
  ASSERT_FALSE(state.Load(css.string(), FileFormat::CSS).Failed());
  EXPECT_EQ(state.Store().Counts.LanderPacketCount, (3 << 20) / 282);
  EXPECT_GT(state.Store().Counts.HousekeepingCount, 3000);
}

}  // namespace
}  // namespace taviron::sim
