// The format table and the readers it makes: every format reads a file of
// its own kind through the loader, the packet reader and the poll.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/telemetry/loader.h"
#include "core/telemetry/packet_reader.h"
#include "core/telemetry/telemetry_format.h"
#include "core/telemetry/telemetry_reader.h"
#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

using sim::PacketBuilder;

TEST(TelemetryFormatTest, TheFiveFormatsInMenuOrder) {
  struct Case {
    FileFormat id;
    std::string_view name, caption, entry;
    int recordSize, flagBit;
  } cases[] = {
      {FileFormat::CSS, "CSS", "Load &CSS file (282 bytes)", "mnuFileLoad_CSS", 282, 2},
      {FileFormat::GRM, "GRM", "Load &GRM file (280 bytes)", "mnuLoadFile_GRM", 280, 1},
      {FileFormat::FM, "FM", "Load & FM file (280 bytes)", "mnuLoadFile_FM", 280, 1},
      {FileFormat::QM, "QM", "Load &QM file (282 bytes)", "mnuLoadFile_QM", 282, 2},
      {FileFormat::OSK, "OSK", "Load File (&OSK format)", "mnuLoadFile_OskFormat", 0, 1},
  };
  const auto& formats = TelemetryFormats();
  ASSERT_EQ(formats.size(), std::size(cases));
  for (size_t i = 0; i < formats.size(); ++i) {
    const TelemetryFormat& f = formats[i];
    const Case& c = cases[i];
    EXPECT_EQ(f.id, c.id) << i;
    EXPECT_EQ(f.name, c.name);
    EXPECT_EQ(f.menuCaption, c.caption);
    EXPECT_EQ(f.menuEntry, c.entry);
    EXPECT_EQ(f.recordSize, c.recordSize) << c.name;
    EXPECT_EQ(f.completeFlagBit, c.flagBit) << c.name;
    EXPECT_EQ(RecordSize(c.id), c.recordSize);
    EXPECT_EQ(IsBinaryFormat(c.id), c.recordSize > 0);
    EXPECT_EQ(FindTelemetryFormat(c.id), &f);
    ASSERT_NE(ReaderOf(c.id), nullptr) << c.name;
    // Only binary logs grow by whole records.
    EXPECT_EQ(ReaderOf(c.id)->CanPoll(), c.recordSize > 0) << c.name;
  }
  EXPECT_EQ(FormatNameList(), "CSS, GRM, FM, QM or OSK");
  EXPECT_EQ(BinaryFormatOfRecordSize(282), FileFormat::CSS);
  EXPECT_EQ(BinaryFormatOfRecordSize(280), FileFormat::GRM);
  EXPECT_EQ(BinaryFormatOfRecordSize(0), FileFormat::None);
  EXPECT_EQ(CompleteFlagBitOfRecordSize(282), 2);
  EXPECT_EQ(CompleteFlagBitOfRecordSize(280), 1);
}

TEST(TelemetryFormatTest, NamesParseInAnyCaseAndNothingElseDoes) {
  for (const TelemetryFormat& f : TelemetryFormats()) {
    std::string lower(f.name);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(ParseFormat(lower), f.id) << f.name;
    EXPECT_EQ(ParseFormat(f.name), f.id);
    EXPECT_EQ(FormatName(f.id), f.name);
  }
  for (std::string_view bad : {"", "XYZ", "CSS ", "C", "None", "282"}) {
    EXPECT_FALSE(ParseFormat(bad).has_value()) << bad;
  }
  EXPECT_EQ(FormatName(FileFormat::None), "");
  EXPECT_EQ(RecordSize(FileFormat::None), 0);
  EXPECT_EQ(FindTelemetryFormat(FileFormat::None), nullptr);
  EXPECT_EQ(ReaderOf(FileFormat::None), nullptr);
}

TEST(TelemetryFormatTest, NamesAndMenuEntriesAreUnique) {
  std::set<std::string_view> names, entries, captions;
  for (const TelemetryFormat& f : TelemetryFormats()) {
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    EXPECT_TRUE(entries.insert(f.menuEntry).second) << f.menuEntry;
    EXPECT_TRUE(captions.insert(f.menuCaption).second) << f.menuCaption;
    EXPECT_EQ(f.menuEntry.substr(0, 3), "mnu") << f.menuEntry;
  }
}

// A file of its own kind in each format: two records, a housekeeping
// packet and an isotope spectrum with sequence flags 2.
class FormatReaderTest : public ::testing::TestWithParam<FileFormat> {
 protected:
  std::string WriteFixture() {
    const TelemetryFormat& f = *FindTelemetryFormat(GetParam());
    const PacketBuilder hk =
        PacketBuilder(sim::kHousekeepingId, 64).Word(16, 2).Sequence(0, 3).Time(500);
    const PacketBuilder iso =
        PacketBuilder(sim::kScienceId, 40).Word(16, 3).Sequence(2, 4).Time(501);
    const std::string path = (tmp_.Path() / (std::string(f.name) + ".dat")).string();
    if (f.Binary()) {
      sim::LanderFile file(f.recordSize);
      file.Add(hk).NewRecord().Add(iso);
      EXPECT_TRUE(file.Write(path));
    } else {
      sim::OskFile file;
      file.AddPacket(hk).AddPacket(iso);
      EXPECT_TRUE(file.Write(path));
    }
    return path;
  }
  test::TempDir tmp_{"formats"};
};

TEST_P(FormatReaderTest, LoadsCountsAndReadsItsPacketsThroughItsReader) {
  const TelemetryFormat& f = *FindTelemetryFormat(GetParam());
  const std::string path = WriteFixture();
  EXPECT_EQ(Count_Lander_Packets(path, f.id), 2);
  ClassifyOptions o;
  o.byteReverse = false;
  o.sensorOffsets = {22, 23};
  LoadResult r = LoadTelemetryFile(path, f.id, o);
  ASSERT_TRUE(r.store) << r.error->message;
  const PacketStore& s = *r.store;
  EXPECT_EQ(s.Counts.LanderPacketCount, 2);
  ASSERT_EQ(s.HousekeepingList.Count(), 1);
  EXPECT_EQ(s.HousekeepingList[1].KindLabel(), " Complete ");
  ASSERT_EQ(s.ScienceList.Count(), 1);
  EXPECT_EQ(s.ScienceList[1].KindLabel(), " Isotope spectrum ");
  // The flag rule of the format's descriptor.
  EXPECT_EQ(s.Counts.CompleteSpectraCount, (2 & f.completeFlagBit) ? 1 : 0);
  EXPECT_EQ(s.SensorBytes.EntryCount(), 1);

  PacketReader reader(path, f.id, false, &s.OskRecordOffsets);
  ASSERT_TRUE(reader.IsOpen());
  EXPECT_EQ(reader.Word(s.HousekeepingList[1], 16), 2);
  EXPECT_EQ(reader.Word(s.ScienceList[1], 16), 3);
  EXPECT_FALSE(reader.IsEventPacket(s.ScienceList[1]));
  EXPECT_EQ(reader.Record(s.ScienceList[1]).empty(), f.Binary());
}

TEST_P(FormatReaderTest, OnlyBinaryFilesArePolledAndThenOnlyTheirNewRecords) {
  const TelemetryFormat& f = *FindTelemetryFormat(GetParam());
  const std::string path = WriteFixture();
  ClassifyOptions o;
  o.byteReverse = false;
  LoadResult r = LoadTelemetryFile(path, f.id, o);
  ASSERT_TRUE(r.store);
  PacketStore s = std::move(*r.store);
  EXPECT_EQ(PollGrowingFile(s, path, f.id, o), 0);  // nothing new yet
  if (f.Binary()) {
    sim::LanderFile more(f.recordSize);
    more.Add(PacketBuilder(sim::kHousekeepingId, 64).Word(16, 2).Sequence(0, 5));
    ASSERT_TRUE(more.Append(path));
  }
  EXPECT_EQ(PollGrowingFile(s, path, f.id, o), f.Binary() ? 1 : 0);
  EXPECT_EQ(s.HousekeepingList.Count(), f.Binary() ? 2 : 1);
}

TEST(TelemetryFormatTest, WithoutAFormatNothingIsReadOrLoaded) {
  test::TempDir tmp{"formats"};
  const std::string path = (tmp.Path() / "f.dat").string();
  sim::LanderFile(282).Add(PacketBuilder(sim::kHousekeepingId, 64)).Write(path);
  EXPECT_EQ(Count_Lander_Packets(path, FileFormat::None), 0);
  LoadResult r = LoadTelemetryFile(path, FileFormat::None, {});
  EXPECT_FALSE(r.store);
  PacketReader reader(path, FileFormat::None, false);
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.Word(PacketEntry{}, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(AllFormats, FormatReaderTest,
                         ::testing::Values(FileFormat::CSS, FileFormat::GRM, FileFormat::FM,
                                           FileFormat::QM, FileFormat::OSK),
                         [](const auto& info) { return std::string(FormatName(info.param)); });

}  // namespace
}  // namespace taviron
