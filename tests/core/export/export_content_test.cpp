// Export content beyond the expected files: the sensor table record of the
// housekeeping export, bad packet content, OSK files, a vanished data file
// and cancellation.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/calibration/conversion.h"
#include "core/export/auxiliary_export.h"
#include "core/export/ds_cal_export.h"
#include "core/export/export_file.h"
#include "core/export/export_settings.h"
#include "core/export/housekeeping_export.h"
#include "core/export/spectra_export.h"
#include "support/export_fixture.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using export_test::ExportFixture;
using export_test::ReadFileBytes;

// Runs `write` into a new file and returns its bytes ("" on failure).
template <typename Write>
std::string Export(const ExportFixture& fx, Write write) {
  // The bytes can be read back only after Commit, because until then they are not under this path.
  // A failed write adds a test failure with its message, and `out` is then destroyed without a
  // Commit.
  const std::string path = fx.Path("out.txt");
  ExportFile out;
  if (out.Create(path)) return "";
  if (std::optional<ExportError> e = write(out)) {
    ADD_FAILURE() << e->MessageText();
    return "";
  }
  if (out.Commit()) return "";
  return ReadFileBytes(path);
}

int Lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// Both formats run on one session, so a reading, voltage or value that either export left in the
// shared sensor table would show up in the checks. The writer must keep its intermediate results
// to itself.
TEST(HousekeepingExportTest, CalibratedExportLeavesTheSensorTableAsItWas) {
  ExportFixture fx;
  auto state = fx.LoadGolden();
  ASSERT_TRUE(state);
  HousekeepingExportRequest r;
  r.range = {1, 2};
  r.sensors = {1, 22, 28};
  for (HkDataFormat format : {HkDataFormat::Raw, HkDataFormat::CalibratedWithAd590}) {
    r.format = format;
    Export(fx, [&](ExportFile& out) { return WriteHousekeepingExport(*state, r, out); });
    for (int s : r.sensors) {
      const SensorRecord& rec = state->Sensors()[s];
      EXPECT_EQ(rec.RawReading, 0) << s;
      EXPECT_EQ(rec.VoltageLow, 0) << s;
      EXPECT_EQ(rec.Value, 0) << s;
      EXPECT_EQ(rec.Units, "") << s;
    }
  }
}

// The request names sensors 1 to 36 but the table has 20, so the other 16 must give no column at
// all, not even an empty one.
TEST(HousekeepingExportTest, SensorsMissingFromTheTableAreLeftOut) {
  ExportFixture fx(20);
  ASSERT_TRUE(export_test::GoldenRecording().Write(fx.Path("g.dat")));
  auto state = fx.Load(fx.Path("g.dat"), FileFormat::CSS);
  ASSERT_TRUE(state);
  HousekeepingExportRequest r;
  r.range = {1, 3};
  r.format = HkDataFormat::CalibratedWithAd590;  // no AD590 sensor: no correction
  for (int s = 1; s <= 36; ++s) r.sensors.push_back(s);
  const std::string text =
      Export(fx, [&](ExportFile& out) { return WriteHousekeepingExport(*state, r, out); });
  ASSERT_EQ(Lines(text), 7);
  // The column header is the second line: skip past the first CR LF, then cut at the next.
  const size_t start = text.find("\r\n") + 2;
  const std::string header = text.substr(start, text.find("\r\n", start) - start);
  // A delimiter follows each column, the last one too, so counting tabs counts columns.
  EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), 22);  // 2 + 20 sensors
  EXPECT_EQ(header.substr(header.size() - 13), "\tOven Heater\t");
}

// Splits at commas without regard to quotes, so it suits only tables whose cells hold no comma.
// Each line must end in CR LF, as the next start is taken from where that was found. A line such
// as "a," gives two cells, the second empty.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    std::vector<std::string> cells;
    const std::string line = text.substr(start, end - start);
    size_t c = 0;
    while (true) {
      const size_t comma = line.find(',', c);
      // For the last cell `comma` is npos, and substr stops at the end of the line. The push comes
      // before the break so that this cell is kept.
      cells.push_back(line.substr(c, comma - c));
      if (comma == std::string::npos) break;
      c = comma + 1;
    }
    rows.push_back(cells);
    start = end + 2;
  }
  return rows;
}

// Sensor s sits at byte 21 + s, and its cell is filled only if the packet is long enough and of a
// kind that carries readings. Only byte 23 is set in the first packet, yet all three of its cells
// are filled.
TEST(HousekeepingExportTest, AnalysisTableHasReadingsOnlyWherePacketsCarryThem) {
  ExportFixture fx;
  sim::LanderFile file(282);
  file.Add(sim::Housekeeping(2).Time(10).Byte(22 + 1, 9));  // complete
  file.Add(sim::Housekeeping(1).Time(11).Byte(22 + 1, 9));  // concise
  file.NewRecord();
  file.Add(sim::Housekeeping(3).Time(12));  // " Unknown  ", all zero
  file.NewRecord();
  // Length field 33 means 33 + 7 = 40 bytes, so offsets 23 and 38 are inside while 43 and 49 are
  // not. That gives "xx-" for the first two formats, and three empty cells once the AD590 byte is
  // needed too.
  file.Add(sim::Housekeeping(2).Time(13).LengthField(33));  // 40 bytes: offsets 22..39
  ASSERT_TRUE(file.Write(fx.Path("hk.dat")));
  auto state = fx.Load(fx.Path("hk.dat"), FileFormat::CSS);
  ASSERT_TRUE(state);
  ASSERT_EQ(state->Store().HousekeepingList.Count(), 4);

  HousekeepingExportRequest r;
  r.layout = ExportLayout::Analysis;
  r.range = {1, 4};
  r.sensors = {2, 17, 22};  // byte offsets 23, 38 and 43
  struct Case {
    HkDataFormat format;
    // Which of the three cells of each row hold a reading.
    std::vector<std::string> filled;
  };
  const Case cases[] = {
      {HkDataFormat::Raw, {"xxx", "xxx", "---", "xx-"}},
      {HkDataFormat::Calibrated, {"xxx", "xxx", "---", "xx-"}},
      // Thermocouples 2 and 17 also need the AD590 byte (offset 49).
      {HkDataFormat::CalibratedWithAd590, {"xxx", "xxx", "---", "---"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    r.format = c.format;
    const auto rows = CsvRows(
        Export(fx, [&](ExportFile& out) { return WriteHousekeepingExport(*state, r, out); }));
    ASSERT_EQ(rows.size(), 5u);
    const std::string units = c.format == HkDataFormat::Raw ? "raw" : "degC";
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"Entry", "Sequence count", "Lander time [s]", "Kind",
                                        "Reactor 2 [" + units + "]", "Manifold 1 [" + units + "]",
                                        c.format == HkDataFormat::Raw ? "Pressure Gauge 1 [raw]"
                                                                      : "Pressure Gauge 1 [bar]"}));
    const char* kinds[] = {"Complete", "Concise", "Unknown", "Complete"};
    for (size_t k = 1; k <= 4; ++k) {
      ASSERT_EQ(rows[k].size(), 7u);
      EXPECT_EQ(rows[k][0], std::to_string(k));
      // The packets were given times 10 to 13, so row k must hold 9 + k.
      EXPECT_EQ(rows[k][2], std::to_string(9 + k));
      EXPECT_EQ(rows[k][3], kinds[k - 1]);
      std::string filled;
      for (size_t cell = 4; cell < 7; ++cell) filled += rows[k][cell].empty() ? '-' : 'x';
      EXPECT_EQ(filled, c.filled[k - 1]) << "row " << k;
    }
  }
}

TEST(AuxiliaryExportTest, PacketClaimingTooManyReadingsIsCutTo29) {
  ExportFixture fx;
  std::vector<sim::AuxReading> readings;
  for (int j = 0; j < 29; ++j) readings.push_back({1000 + j, 101, 100});
  sim::PacketBuilder aux = sim::AuxiliaryData(readings);
  aux.Word(18, 60000);  // claims far more than the packet holds
  sim::LanderFile file(282);
  file.Add(aux);
  ASSERT_TRUE(file.Write(fx.Path("aux.dat")));
  auto state = fx.Load(fx.Path("aux.dat"), FileFormat::CSS);
  ASSERT_TRUE(state);
  ASSERT_EQ(state->Store().ScienceList.Count(), 1);
  AuxiliaryExportRequest r;
  r.range = {1, 1};
  const std::string text =
      Export(fx, [&](ExportFile& out) { return WriteAuxiliaryExport(*state, r, out); });
  EXPECT_EQ(Lines(text), 4 + kMaxAuxReadings);
}

// The sheet has 1025 rows, for bins 0 to 1024, after 5 heading lines. One packet starts close to
// that end and the other at 65530, far beyond it, and neither may add a row.
TEST(SpectraExportTest, BinsPastTheLastAreDropped) {
  ExportFixture fx;
  sim::LanderFile file(282);
  file.Add(sim::SpectrumPacket(3, 2, 1020, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}));
  file.Add(sim::SpectrumPacket(3, 0, 65530, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}));
  ASSERT_TRUE(file.Write(fx.Path("s.dat")));
  auto state = fx.Load(fx.Path("s.dat"), FileFormat::CSS);
  ASSERT_TRUE(state);
  ASSERT_EQ(SpectraCount(state->Store()), 1);
  SpectraExportRequest r;
  r.range = {1, 1};
  r.delimiter = ',';
  const std::string text =
      Export(fx, [&](ExportFile& out) { return WriteSpectraExport(*state, r, out); });
  EXPECT_EQ(Lines(text), 5 + 1025);
  // Cells above the number of bin words read stay empty.
  EXPECT_EQ(text.substr(text.size() - 14), "1023,\r\n1024,\r\n");
}

// An OSK file fills the entry lists, but exports that need packet words find none: auxiliary data
// gives only its 4 heading lines, BuildDsCalList returns nothing and the spectrum column has no
// values. Housekeeping readings are still there.
TEST(ExportContentTest, OskFilesGiveNoPacketWords) {
  ExportFixture fx;
  sim::OskFile osk;
  osk.AddPacket(sim::Housekeeping(2).Time(50).Byte(22, 7));
  osk.AddPacket(sim::AuxiliaryData({{10, 101, 1000}}).Time(51));
  osk.AddPacket(sim::Event(0x0100, 55114, 64).Time(52));
  osk.AddPacket(sim::SpectrumPacket(3, 1, 0, {0x10}).Time(53));
  ASSERT_TRUE(osk.Write(fx.Path("f.osk")));
  auto state = fx.Load(fx.Path("f.osk"), FileFormat::OSK);
  ASSERT_TRUE(state);

  HousekeepingExportRequest hk;
  hk.range = {1, 1};
  hk.sensors = {1};
  // The row is entry 1, time 50 and the reading 7 that was set at byte 22, the place of sensor 1.
  EXPECT_NE(Export(fx, [&](ExportFile& out) { return WriteHousekeepingExport(*state, hk, out); })
                .find("\r\n1\t50\t7\t\r\n"),
            std::string::npos);

  AuxiliaryExportRequest aux;
  aux.range = {1, state->Store().ScienceList.Count()};
  EXPECT_EQ(
      Lines(Export(fx, [&](ExportFile& out) { return WriteAuxiliaryExport(*state, aux, out); })),
      4);

  EXPECT_TRUE(BuildDsCalList(*state).empty());

  ASSERT_EQ(SpectraCount(state->Store()), 1);
  {
    SpectraExportRequest sp;
    sp.range = {1, 1};
    const std::string text =
        Export(fx, [&](ExportFile& out) { return WriteSpectraExport(*state, sp, out); });
    EXPECT_NE(text.find("\r\n0\t\r\n"), std::string::npos);  // an empty column
  }
}

// The export goes back to the data file for its packets, so removing that file after loading makes
// it fail. The message must name the data file and not the output file, whose Create succeeded.
TEST(ExportContentTest, VanishedDataFileIsReported) {
  ExportFixture fx;
  auto state = fx.LoadGolden();
  ASSERT_TRUE(state);
  fs::remove(state->DataFileName());
  ExportFile out;
  ASSERT_FALSE(out.Create(fx.Path("out.txt")));
  AuxiliaryExportRequest r;
  r.range = {1, 6};
  const std::optional<ExportError> e = WriteAuxiliaryExport(*state, r, out);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->number, kErrorFileNotFound);
  EXPECT_EQ(e->MessageText(), "File not found (" + state->DataFileName() + "); Error number 53");
}

// The callback returns false at its first call, since ++calls < 1 is then 1 < 1, and that stops
// the export. Cancelling comes back as an error with `cancelled` set, so a caller can tell it from
// success and must not Commit.
TEST(ExportContentTest, CancelledExportWritesNothing) {
  ExportFixture fx;
  sim::LanderFile file(282);
  for (int i = 0; i < 5000; ++i) {
    file.NewRecord();
    file.Add(sim::Housekeeping(2).Time(i));
    file.Add(sim::Housekeeping(2).Time(i));
  }
  ASSERT_TRUE(file.Write(fx.Path("big.dat")));
  auto state = fx.Load(fx.Path("big.dat"), FileFormat::CSS);
  ASSERT_TRUE(state);
  ASSERT_EQ(state->Store().HousekeepingList.Count(), 10000);
  export_test::WriteFileBytes(fx.Path("out.txt"), "earlier");
  ExportFile out;
  ASSERT_FALSE(out.Create(fx.Path("out.txt")));
  HousekeepingExportRequest r;
  r.range = {1, 10000};
  r.sensors = {1, 2, 3};
  int calls = 0;
  const std::optional<ExportError> e =
      WriteHousekeepingExport(*state, r, out, [&calls](double) { return ++calls < 1; });
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->cancelled);
  out.Abandon();
  EXPECT_EQ(ReadFileBytes(fx.Path("out.txt")), "earlier");
}

}  // namespace
}  // namespace taviron
