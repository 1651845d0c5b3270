// Counting, classification and sensor bytes on small fixtures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/telemetry/loader.h"
#include "core/telemetry/telemetry_file.h"
#include "simulator/telemetry_builder.h"
#include "support/hostile_inputs.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using sim::LanderFile;
using sim::PacketBuilder;

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {}
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  // Replaces any earlier file of that name. The stream is a temporary that closes at the end of
  // its statement, so the bytes are on disk before the path is returned.
  std::string WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string p = Path(name);
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  // For files that are expected to load. On a fault it marks the test as failed with the loader's
  // message and returns an empty store, so the caller carries on; tests of faults call
  // LoadTelemetryFile themselves.
  PacketStore Load(const std::string& path, FileFormat f, bool byteReverse = false,
                   std::vector<std::int32_t> offsets = {}) {
    ClassifyOptions o;
    o.byteReverse = byteReverse;
    o.sensorOffsets = std::move(offsets);
    LoadResult r = LoadTelemetryFile(path, f, o);
    EXPECT_TRUE(r.store.has_value()) << (r.error ? r.error->message : "");
    return r.store ? std::move(*r.store) : PacketStore{};
  }
  // Must stay above dir_, which is initialised from it; members are constructed in the order of
  // their declaration.
  test::TempDir tmp_{"loader"};
  std::filesystem::path dir_ = tmp_.Path();
};

// The count is the file size divided by the record size, rounded up. CSS and QM records have 282
// bytes, GRM and FM records 280, so 2821 bytes of CSS and 2801 of FM both give 11.
TEST_F(LoaderTest, CountsEveryPartialRecordAsWhole) {
  struct Case {
    FileFormat format;
    size_t bytes;
    std::int64_t count;
  } cases[] = {{FileFormat::CSS, 2820, 10}, {FileFormat::CSS, 2821, 11}, {FileFormat::QM, 282, 1},
               {FileFormat::GRM, 2800, 10}, {FileFormat::FM, 2801, 11},  {FileFormat::CSS, 0, 0}};
  for (const auto& c : cases) {
    const std::string p = WriteBytes("f.dat", std::vector<std::uint8_t>(c.bytes, 0));
    EXPECT_EQ(Count_Lander_Packets(p, c.format), c.count) << c.bytes;
  }
  // A missing file counts as 0 records and not as a fault, even when no format is chosen.
  EXPECT_EQ(Count_Lander_Packets(Path("missing.dat"), FileFormat::CSS), 0);
  EXPECT_EQ(Count_Lander_Packets(Path("missing.dat"), FileFormat::None), 0);
}

TEST_F(LoaderTest, EmptyFileLoadsWithNoEntries) {
  PacketStore s = Load(WriteBytes("e.dat", {}), FileFormat::CSS);
  EXPECT_EQ(s.Counts, PacketCounts{});
  EXPECT_EQ(s.TotalEntries(), 0);
}

// File positions count from 1 and the first packet slot of a record is byte 23. The second
// record's slot is thus at 282 + 23 = 305 for CSS and 280 + 23 = 303 for GRM.
TEST_F(LoaderTest, ZeroRecordGivesOneEmptyEntryAtByte23) {
  for (int R : {282, 280}) {
    const std::string p = WriteBytes("z.dat", std::vector<std::uint8_t>(3 * R, 0));
    PacketStore s = Load(p, R == 282 ? FileFormat::CSS : FileFormat::GRM);
    ASSERT_EQ(s.Counts.InformationCount, 3);
    EXPECT_EQ(s.Counts.EmptyCount, 3);
    for (int n = 1; n <= 3; ++n) {
      const PacketEntry& e = s.InformationList[n];
      EXPECT_EQ(e.FilePosition, (n - 1) * R + 23);
      EXPECT_EQ(e.LanderPacketNumber, n);
      // An empty slot has no header to take values from, so the three fields are -1, which stays
      // distinct from a real 0.
      EXPECT_EQ(e.PacketLength, -1);
      EXPECT_EQ(e.SequenceCount, -1);
      EXPECT_EQ(e.LanderTime, -1);
      EXPECT_EQ(e.KindLabel(), "  Empty  ");
    }
  }
}

// A packet's length leads to the next one: 23 + 40 = 63 is where the science packet starts.
TEST_F(LoaderTest, PacketsFollowTheirLengthFields) {
  LanderFile f(282);
  f.NewRecord();
  f.Add(PacketBuilder(sim::kHousekeepingId, 40).Word(16, 1).Sequence(0, 5).Time(100));
  // 188 bytes are chosen to end the packet area exactly. A shorter packet would leave zeros behind
  // it, and those would add an empty entry to the information list.
  f.Add(PacketBuilder(sim::kScienceId, 188).Word(16, 1).Sequence(1, 6).Time(101));
  // The next packet would start at byte 23 + 40 + 188 = 251: no empty entry.
  PacketStore s = Load(WriteBytes("l.dat", f.Bytes()), FileFormat::CSS);
  ASSERT_EQ(s.Counts.HousekeepingCount, 1);
  ASSERT_EQ(s.Counts.ScienceCount, 1);
  EXPECT_EQ(s.Counts.InformationCount, 0);
  EXPECT_EQ(s.HousekeepingList[1].FilePosition, 23);
  EXPECT_EQ(s.HousekeepingList[1].PacketLength, 40);
  EXPECT_EQ(s.HousekeepingList[1].KindLabel(), " Concise  ");
  EXPECT_EQ(s.ScienceList[1].FilePosition, 63);
  EXPECT_EQ(s.ScienceList[1].SequenceFlags, 1);
  EXPECT_EQ(s.ScienceList[1].SequenceCount, 6);
  EXPECT_EQ(s.HousekeepingList[1].SequenceFlags, 0) << "flags only in science entries";
}

// The identifier picks the list, and a second word picks the kind: the word at offset 16 for
// 0x0F34 and 0x0F3C, the word at offset 14 for 0x0F37 and 0x0F31. Labels are compared with their
// padding, so the blanks count.
TEST_F(LoaderTest, KindTableAndCounters) {
  struct Case {
    std::uint16_t id, w14, w16;
    const char* label;
    // A pointer to member lets each row name the counter that has to reach 1.
    std::int64_t PacketCounts::*counter;
  } cases[] = {
      {0x0F34, 0, 1, " Concise  ", &PacketCounts::ConciseCount},
      {0x0F34, 0, 2, " Complete ", &PacketCounts::CompleteCount},
      {0x0F34, 0, 7, " Unknown  ", &PacketCounts::HousekeepingCount},
      {0x0F37, 0x0100, 0, " Normal Progress Event   ", &PacketCounts::NormalEventCount},
      {0x0F37, 0x0200, 0, " Warning Anomalous Event ", &PacketCounts::WarningEventCount},
      {0x0F37, 0x0A00, 0, " NPE - Memory Checksum   ", &PacketCounts::NormalEventCount},
      {0x0F37, 0x0101, 0, " Unknown - progress event", &PacketCounts::UnknownCount},
      {0x0F31, 0x0100, 0, " Acceptance Success      ", &PacketCounts::AcceptanceSuccessCount},
      {0x0F31, 0x0200, 0, " Acceptance Failure      ", &PacketCounts::AcceptanceFailureCount},
      {0x0F31, 0x0A00, 0, " Memory Checksum         ", &PacketCounts::MemoryChecksumCount},
      {0x0F31, 0x0300, 0, " Unknown - acceptance    ", &PacketCounts::UnknownCount},
      {0x0F39, 0, 0, " Memory Dump             ", &PacketCounts::MemoryDumpCount},
      {0x0F3C, 0, 1, " Auxiliary Data   ", &PacketCounts::AuxiliaryCount},
      {0x0F3C, 0, 2, " GC spectrum      ", &PacketCounts::GcSpectrumCount},
      {0x0F3C, 0, 3, " Isotope spectrum ", &PacketCounts::IsotopeSpectrumCount},
      {0x0F3C, 0, 9, " Unknown          ", &PacketCounts::ScienceCount},
      {0x1234, 0, 0, " Unknown ", &PacketCounts::UnknownCount},
  };
  for (const auto& c : cases) {
    LanderFile f(282);
    // One 32-byte packet in a record that is otherwise zero, so a recognised packet is followed by
    // an empty slot in the information list.
    f.Add(PacketBuilder(c.id, 32).Word(14, c.w14).Word(16, c.w16).Sequence(0, 1).Time(9));
    PacketStore s = Load(WriteBytes("k.dat", f.Bytes()), FileFormat::CSS);
    const PacketEntry* e = nullptr;
    // The order of the look-ups matters. Because of that trailing empty slot, the information list
    // is consulted just when the housekeeping and science lists are both empty.
    if (s.HousekeepingList.Count()) e = &s.HousekeepingList[1];
    if (s.ScienceList.Count()) e = &s.ScienceList[1];
    if (!e && s.InformationList.Count()) e = &s.InformationList[1];
    ASSERT_NE(e, nullptr) << c.label;
    EXPECT_EQ(e->KindLabel(), c.label);
    EXPECT_EQ(s.Counts.*c.counter, 1) << c.label;
    // Unknown housekeeping and science kinds count only in their lists.
    if (std::string(c.label) == " Unknown  " || std::string(c.label) == " Unknown          ") {
      EXPECT_EQ(s.Counts.UnknownCount, 0);
    }
  }
}

// The length of a packet with an unknown identifier isn't trusted to find the next one. The rest
// of the record is skipped, so the valid housekeeping packet behind it isn't found and no empty
// slot is reported.
TEST_F(LoaderTest, UnknownIdentifierEndsTheLanderPacket) {
  LanderFile f(282);
  f.Add(PacketBuilder(0x4444, 20));
  f.Add(PacketBuilder(sim::kHousekeepingId, 40).Word(16, 1));
  PacketStore s = Load(WriteBytes("u.dat", f.Bytes()), FileFormat::CSS);
  EXPECT_EQ(s.Counts.InformationCount, 1);
  EXPECT_EQ(s.Counts.HousekeepingCount, 0);
  // The packet was built with 20 bytes, yet its entry keeps -1, as for an empty slot.
  EXPECT_EQ(s.InformationList[1].PacketLength, -1);
}

TEST_F(LoaderTest, CompleteSpectraFlagBitDependsOnRecordSize) {
  for (int R : {282, 280}) {
    for (int flags = 0; flags < 4; ++flags) {
      LanderFile f(R);
      f.Add(PacketBuilder(sim::kScienceId, 40).Word(16, 3).Sequence(flags, 1));
      PacketStore s =
          Load(WriteBytes("i.dat", f.Bytes()), R == 282 ? FileFormat::CSS : FileFormat::FM);
      // Of the two sequence flag bits, 282-byte records mark the counted packet with the upper one
      // and 280-byte records with the lower one. Flags 2 and 3 therefore count for CSS, 1 and 3
      // for FM.
      const int bit = R == 282 ? 2 : 1;
      EXPECT_EQ(s.Counts.CompleteSpectraCount, (flags & bit) ? 1 : 0) << R << " " << flags;
    }
  }
}

// The time is the high word times 65536 plus the low word. A high word of 40000 is replaced by -1
// and the low word 5 is still added, giving -65531.
TEST_F(LoaderTest, TimeHighWordAbove32767IsMinusOne) {
  LanderFile f(282);
  f.Add(PacketBuilder(sim::kHousekeepingId, 40).Word(16, 2).TimeWords(40000, 5));
  PacketStore s = Load(WriteBytes("t.dat", f.Bytes()), FileFormat::CSS);
  ASSERT_EQ(s.Counts.HousekeepingCount, 1);
  EXPECT_EQ(s.HousekeepingList[1].LanderTime, -65536 + 5);
}

// Reversing swaps the two bytes of each word in the file. Sensor offsets keep their meaning in
// packet order, so offset 20 has to be fetched from its partner byte at 21, and 21 from 20.
TEST_F(LoaderTest, ByteReverseReadsWordsLowByteFirstAndSensorPartnerBytes) {
  LanderFile f(282);
  PacketBuilder hk(sim::kHousekeepingId, 64);
  hk.Word(16, 2).Byte(20, 0xA1).Byte(21, 0xB2).Sequence(0, 77);
  f.Add(hk);
  const std::string p = WriteBytes("r.dat", f.Bytes(/*byteReverse=*/true));
  PacketStore s = Load(p, FileFormat::CSS, /*byteReverse=*/true, {20, 21});
  ASSERT_EQ(s.Counts.CompleteCount, 1);
  EXPECT_EQ(s.HousekeepingList[1].SequenceCount, 77);
  // Get takes the position in the offsets list first and the housekeeping entry second, both from
  // 1. Swapped values here would mean the partner rule was not applied.
  EXPECT_EQ(s.SensorBytes.Get(1, 1), 0xA1);
  EXPECT_EQ(s.SensorBytes.Get(2, 1), 0xB2);
  // Read the other way the same file is nonsense but never a crash.
  PacketStore wrong = Load(p, FileFormat::CSS, false, {20, 21});
  // In the wrong order the identifier 0x0F34 reads as 0x340F. That is unknown, so it ends the
  // record after a single entry.
  EXPECT_EQ(wrong.Counts.HousekeepingCount, 0);
  EXPECT_EQ(wrong.Counts.UnknownCount, 1);
}

// Each sensor's byte is the packet byte at its offset, whatever the byte
// order and however the table's offsets run: a long run from an even
// offset (copied or swapped whole words at a time, with a tail), runs of
// exactly eight words and of one word, a run from an odd offset, an odd
// count, offsets out of order.
TEST_F(LoaderTest, SensorBytesAreThePacketBytesAtTheirOffsets) {
  LanderFile f(282);
  PacketBuilder hk(sim::kHousekeepingId, 96);
  hk.Word(16, 2);
  const auto value = [](int offset) { return static_cast<std::uint8_t>(offset * 7 + 3); };
  for (int o = 18; o < 96; ++o) hk.Byte(o, value(o));
  f.Add(hk);
  std::vector<std::int32_t> run36, run16, run11;
  for (int o = 20; o < 56; ++o) run36.push_back(o);
  for (int o = 80; o < 96; ++o) run16.push_back(o);
  for (int o = 21; o < 32; ++o) run11.push_back(o);
  const std::vector<std::int32_t> layouts[] = {run36, run16,        {30, 31},
                                               run11, {22, 23, 24}, {40, 19, 41, 60, 95}};
  for (bool reversed : {true, false}) {
    const std::string p = WriteBytes("sensors.dat", f.Bytes(reversed));
    for (const auto& offsets : layouts) {
      const PacketStore s = Load(p, FileFormat::CSS, reversed, offsets);
      ASSERT_EQ(s.Counts.CompleteCount, 1);
      for (size_t j = 0; j < offsets.size(); ++j) {
        EXPECT_EQ(s.SensorBytes.Get(static_cast<int>(j) + 1, 1), value(offsets[j]))
            << "offset " << offsets[j] << (reversed ? ", reversed" : "");
      }
    }
  }
}

TEST_F(LoaderTest, TruncatedLastRecordReadsAsZeros) {
  LanderFile f(282);
  f.Add(PacketBuilder(sim::kHousekeepingId, 40).Word(16, 1));
  f.NewRecord();
  f.Add(PacketBuilder(sim::kHousekeepingId, 40).Word(16, 1));
  std::vector<std::uint8_t> bytes = f.Bytes();
  // Just 10 bytes of the second record remain, fewer than the 22 that come before the first packet
  // slot.
  bytes.resize(282 + 10);  // the second record stops before its packet
  PacketStore s = Load(WriteBytes("tr.dat", bytes), FileFormat::CSS, false, {30});
  // The cut record still counts as a lander packet, in line with the rounding up in
  // Count_Lander_Packets.
  EXPECT_EQ(s.Counts.LanderPacketCount, 2);
  EXPECT_EQ(s.Counts.HousekeepingCount, 1);
  // Record 1: the housekeeping packet and the zeros after it; record 2
  // stops before its packet, so its missing bytes read as an empty slot.
  ASSERT_EQ(s.Counts.EmptyCount, 2);
  // 23 + 40 = 63, directly after the housekeeping packet.
  EXPECT_EQ(s.InformationList[1].FilePosition, 63);
  EXPECT_EQ(s.InformationList[2].FilePosition, 282 + 23);
}

// The field holds the packet length minus 7, so 60000 is stored as 60007. A packet reaching past
// its record closes that record, and the search resumes at the next record's own slot, byte 305,
// not 60007 bytes further on.
TEST_F(LoaderTest, LengthFieldPastTheRecordEndsIt) {
  LanderFile f(282);
  f.Add(PacketBuilder(sim::kHousekeepingId, 40).Word(16, 1).LengthField(60000));
  f.NewRecord();
  f.Add(PacketBuilder(sim::kHousekeepingId, 40).Word(16, 2));
  // Offset 200 lies beyond the 40 bytes built but inside the length the packet claims.
  PacketStore s = Load(WriteBytes("lf.dat", f.Bytes()), FileFormat::CSS, false, {200});
  ASSERT_EQ(s.Counts.HousekeepingCount, 2);
  EXPECT_EQ(s.HousekeepingList[1].PacketLength, 60007);
  EXPECT_EQ(s.HousekeepingList[2].FilePosition, 282 + 23);
}

TEST_F(LoaderTest, RandomBytesNeverCrash) {
  // A fixed seed gives the same files in each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::uint8_t> bytes(282 * 5 + rng() % 282);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    // Odd rounds read the bytes in reversed order. The offset -3 lies before the packet, which the
    // sensor reading has to survive as well.
    PacketStore s = Load(WriteBytes("rnd.dat", bytes), FileFormat::CSS, round % 2, {0, 1, 255, -3});
    EXPECT_EQ(s.Counts.LanderPacketCount, 6);
    // Whatever the bytes decode to, each entry belongs to exactly one of the three lists.
    EXPECT_EQ(s.Counts.HousekeepingCount + s.Counts.ScienceCount + s.Counts.InformationCount,
              s.TotalEntries());
    // Sensor bytes and housekeeping entries share their numbering, so their counts may not drift
    // apart.
    EXPECT_EQ(s.SensorBytes.EntryCount(), s.Counts.HousekeepingCount);
  }
}

TEST_F(LoaderTest, OskRecordsClassifyAndGiveSensorBytes) {
  sim::OskFile osk;
  osk.AddPacket(PacketBuilder(sim::kHousekeepingId, 64).Word(16, 2).Sequence(0, 3).Time(500));
  std::vector<std::int64_t> values(136, 0);
  values[4] = 1844;  // value 5
  values[16] = 1;    // value 17: concise
  values[19] = -2;   // value 20 holds bytes 22 and 23
  osk.AddRecord(values);
  osk.AddEmpty();
  const std::string p = Path("o.txt");
  ASSERT_TRUE(osk.Write(p));
  PacketStore s = Load(p, FileFormat::OSK, false, {22, 23});
  EXPECT_EQ(s.Counts.LanderPacketCount, 3);
  ASSERT_EQ(s.Counts.HousekeepingCount, 2);
  EXPECT_EQ(s.HousekeepingList[1].KindLabel(), " Complete ");
  EXPECT_EQ(s.HousekeepingList[1].FilePosition, 0);
  EXPECT_EQ(s.HousekeepingList[1].LanderTime, 500);
  EXPECT_EQ(s.HousekeepingList[2].KindLabel(), " Concise  ");
  EXPECT_EQ(s.SensorBytes.Get(1, 2), 0xFF);
  EXPECT_EQ(s.SensorBytes.Get(2, 2), 0xFE);
  EXPECT_EQ(s.Counts.EmptyCount, 1);
  ASSERT_EQ(s.OskRecordOffsets.size(), 4u);
  EXPECT_EQ(Count_Lander_Packets(p, FileFormat::OSK), 3);
  // Sensors that share a word, name a byte twice or lie outside the record.
  const PacketStore t = Load(p, FileFormat::OSK, false, {23, 300, 22, 23});
  ASSERT_EQ(t.Counts.HousekeepingCount, 2);
  EXPECT_EQ(t.SensorBytes.Get(1, 2), 0xFE);
  EXPECT_EQ(t.SensorBytes.Get(2, 2), 0);
  EXPECT_EQ(t.SensorBytes.Get(3, 2), 0xFF);
  EXPECT_EQ(t.SensorBytes.Get(4, 2), 0xFE);
}

TEST_F(LoaderTest, OskFaultsNameTheFileAndTheValue) {
  {
    // Values are counted through the whole file and not per line, so "x5" on the second line is
    // value 5.
    std::ofstream(Path("bad.txt")) << "1,2,3\n4,x5,6\n";
    ClassifyOptions o;
    LoadResult r = LoadTelemetryFile(Path("bad.txt"), FileFormat::OSK, o);
    ASSERT_FALSE(r.store);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->message.find("bad.txt"), std::string::npos);
    EXPECT_NE(r.error->message.find("value 5"), std::string::npos) << r.error->message;
  }
  {
    std::ofstream out(Path("short.txt"));
    // 277 values are two records and 5 more. A file whose values don't fill whole records is
    // refused.
    for (int i = 0; i < 136 * 2 + 5; ++i) out << i << (i % 8 == 7 ? "\n" : ",");
    // Closing flushes the text; without it the loader could see a shorter file than intended.
    out.close();
    LoadResult r = LoadTelemetryFile(Path("short.txt"), FileFormat::OSK, {});
    ASSERT_FALSE(r.store);
    EXPECT_NE(r.error->message.find("136"), std::string::npos) << r.error->message;
  }
  {
    std::ofstream out(Path("exact.txt"));
    // One value per line shows that records are formed by counting values, not lines. Value 5 of
    // each record is 0, which makes the record empty whatever its other values are.
    for (int i = 0; i < 136 * 11; ++i) out << (i % 136 == 4 ? 0 : i) << "\n";
    out.close();
    // Eleven records of 136 values, of which the first is the header and isn't counted.
    EXPECT_EQ(Count_Lander_Packets(Path("exact.txt"), FileFormat::OSK), 10);
    PacketStore s = Load(Path("exact.txt"), FileFormat::OSK);
    EXPECT_EQ(s.Counts.LanderPacketCount, 10);
    EXPECT_EQ(s.Counts.EmptyCount, 10);
  }
}

TEST_F(LoaderTest, NothingButARegularFileLoadsInAnyFormat) {
  hostile::Watchdog watchdog;
  hostile::HostileFolder folder;
  for (FileFormat format :
       {FileFormat::CSS, FileFormat::QM, FileFormat::GRM, FileFormat::FM, FileFormat::OSK}) {
    for (const hostile::NotAFile& kind : hostile::kNotAFile) {
      const std::string p = folder.Make("input", kind);
      const LoadResult r = LoadTelemetryFile(p, format, {});
      EXPECT_FALSE(r.store) << kind.name;
      // Fatal, because the next line reads the message through r.error.
      ASSERT_TRUE(r.error) << kind.name;
      EXPECT_NE(r.error->message.find(p + " " + kind.cause), std::string::npos) << r.error->message;
    }
  }
  // A directory is no recording of 15 empty packets.
  EXPECT_EQ(Count_Lander_Packets(folder.Make("input", hostile::kDirectory), FileFormat::CSS), 0);
}

// An OSK file of the header record and one auxiliary data record whose
// value k is `token`.
std::string OskWithValue(int k, const std::string& token) {
  std::string out;
  // The header record holds its own value numbers 1 to 136, eight to a line, with \r\n line ends
  // that count in the reported byte positions.
  for (int i = 1; i <= 136; ++i) out += std::to_string(i) + (i % 8 == 0 ? "\r\n" : ",");
  for (int i = 1; i <= 136; ++i) {
    // 1852 is 0x73C, the low eleven bits of the science identifier 0x0F3C, and the 1 in value 17
    // makes it auxiliary data. Value 7 is the sequence count.
    std::string v = i == 5 ? "1852" : i == 17 ? "1" : i == 7 ? "12" : "0";
    // Comes after the defaults, so the token can also replace value 5, 7 or 17.
    if (i == k) v = token;
    out += v + (i % 8 == 0 || i == 136 ? "\r\n" : ",");
  }
  return out;
}

// The message counts a value twice, through the file and within its lander packet: value 20 of
// packet 1 is 136 + 20 = 156. Its byte is 498 because the header takes 453 bytes and the 19 values
// before it 44. The tokens sit just outside a field's range where possible: 2147483648 is one
// above a signed 32-bit time, and 65536 and -32769 lie just past the unsigned and signed 16-bit
// words.
TEST_F(LoaderTest, OskValuesThatFitNoFieldAreFaultsNamingTheValueAndTheField) {
  const struct {
    int value;
    std::string token;
    std::string says;
  } cases[] = {
      {20, "nan", "value 156 (lander packet 1, value 20; byte 498) is not a finite number: 'nan'"},
      {9, "inf", "is not a finite number: 'inf'"},
      {9, "-Infinity", "is not a finite number"},
      {9, "1e999", "is out of range (beyond the largest number): '1e999'"},
      {9, "1e308", "value 145 (lander packet 1, value 9), the lander time: '1e308' does not fit"},
      {9, "2147483648", "lander time"},
      {7, "20000", "the sequence count: '20000' does not fit the field (whole numbers 0..16383)"},
      {7, "40000", "sequence count"},
      {7, "1e23", "sequence count"},
      {7, "-1", "sequence count"},
      {7, "12.5", "sequence count"},
      {6, "4", "the sequence flags: '4' does not fit the field (whole numbers 0..3)"},
      {8, "70000", "the packet length"},
      {30, "65536", "value 166 (lander packet 1, value 30), the packet word"},
      {30, "-32769", "packet word"},
      {3, std::string("1\0\0\0", 4), "is not a number: '1\\x00\\x00\\x00'"},
      {3, std::string(20'000'000, '9'), "is longer than 64 characters: '9999"},
      {3, "++1", "is not a number"},
  };
  for (const auto& c : cases) {
    const std::string p = Path("hostile.txt");
    // Binary mode keeps the zero bytes and the \r\n as written, which the byte numbers in the
    // messages depend on.
    std::ofstream(p, std::ios::binary) << OskWithValue(c.value, c.token);
    const LoadResult r = LoadTelemetryFile(p, FileFormat::OSK, {});
    ASSERT_TRUE(r.error) << c.value << " " << c.token.substr(0, 20);
    EXPECT_FALSE(r.store);
    EXPECT_NE(r.error->message.find(p + ": "), std::string::npos) << r.error->message;
    EXPECT_NE(r.error->message.find(c.says), std::string::npos) << r.error->message;
    // One token has 20 million digits, so a message that quoted it whole would be useless.
    EXPECT_LT(r.error->message.size(), 400u) << "values are quoted short";
  }
}

TEST_F(LoaderTest, OskPacketWordThatDoesNotFitIsFoundWhereverItStands) {
  // Every place against the values checked two or four at a time.
  for (const int k :
       {10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 130, 131, 132, 133, 134, 135, 136}) {
    for (const char* token : {"65536", "-32769", "0.5", "nan"}) {
      const std::string p = Path("word.txt");
      std::ofstream(p, std::ios::binary) << OskWithValue(k, token);
      const LoadResult r = LoadTelemetryFile(p, FileFormat::OSK, {});
      ASSERT_TRUE(r.error) << k << " " << token;
      const std::string says = "(lander packet 1, value " + std::to_string(k);
      EXPECT_NE(r.error->message.find(says), std::string::npos) << r.error->message;
    }
  }
}

TEST_F(LoaderTest, OskFieldsAtTheirLimitsAndAByteOrderMarkLoad) {
  const std::string p = Path("edge.txt");
  // 16383 is the largest value of a 14-bit count; the case above shows 20000 being refused.
  std::string text = OskWithValue(7, "16383");
  std::ofstream(p, std::ios::binary) << "\xEF\xBB\xBF" << text;
  PacketStore s = Load(p, FileFormat::OSK);
  ASSERT_EQ(s.Counts.AuxiliaryCount, 1);
  EXPECT_EQ(s.ScienceList[1].SequenceCount, 16383);
  // Record 0 is the header. It starts behind the three bytes of the mark, and later readings that
  // seek by these offsets need them to count from the real start of the file.
  EXPECT_EQ(s.OskRecordOffsets[0], 3) << "offsets count the mark's bytes";
  // Values of an empty record are not fields of any entry.
  text = OskWithValue(7, "99999");
  // The first "1852" in the text is value 5 of the data record. Setting it to 0 makes the record
  // empty, so the 99999 in value 7 is not checked against the sequence count's range.
  text.replace(text.find("1852"), 4, "0");
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  EXPECT_EQ(Load(p, FileFormat::OSK).Counts.EmptyCount, 1);
}

// Polling differs from a full load at the end of the file: a load counts a partial last record as
// whole, while a poll leaves it for later, since the rest may still be written.
TEST_F(LoaderTest, PollClassifiesOnlyCompleteNewRecords) {
  LanderFile f(282);
  for (int n = 0; n < 3; ++n) {
    f.NewRecord();
    // 228 bytes fill the record up to byte 250: no empty slot follows.
    f.Add(PacketBuilder(sim::kHousekeepingId, 228).Word(16, 1).Sequence(0, n));
  }
  std::vector<std::uint8_t> all = f.Bytes();
  const std::string p = Path("log.dat");
  // Rewrites the file with a longer prefix of the same bytes, which to the poll looks like a
  // growing file.
  auto write = [&](size_t n) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(all.data()), static_cast<std::streamsize>(n));
  };
  write(282);
  ClassifyOptions o;
  o.byteReverse = false;
  o.sensorOffsets = {30};
  PacketStore s;
  // This store doesn't come from a load, so the sensor table has to be sized by hand for the one
  // offset in o.
  s.SensorBytes.Reset(1);
  // The result is the number of records newly classified, not the total.
  EXPECT_EQ(PollGrowingFile(s, p, FileFormat::CSS, o), 1);
  Save_Packet_Counts(s);
  EXPECT_EQ(s.Counts.HousekeepingCount, 1);
  write(282 + 100);  // a partly written record waits
  // 100 bytes of the second record are present. Nothing may be added for them, not even an empty
  // entry.
  EXPECT_EQ(PollGrowingFile(s, p, FileFormat::CSS, o), 0);
  EXPECT_EQ(s.Counts.InformationCount, 0);
  write(282 * 3);
  // The second record is read again from its start, now whole, together with the third.
  EXPECT_EQ(PollGrowingFile(s, p, FileFormat::CSS, o), 2);
  // Polling moves Counts alone. PreviousCounts keeps the state of the last Save_Packet_Counts, so
  // the difference of the two is what has arrived since.
  EXPECT_EQ(s.PreviousCounts.HousekeepingCount, 1);
  Save_Packet_Counts(s);
  EXPECT_EQ(s.Counts.HousekeepingCount, 3);
  // New entries go behind the old ones, so entry 3 carries the count 2 of the third record.
  EXPECT_EQ(s.HousekeepingList[3].SequenceCount, 2);
  EXPECT_EQ(s.Counts.EmptyCount, 0);
  EXPECT_EQ(s.SensorBytes.EntryCount(), 3);
}

// Positions count from 1. Reads before the first byte or past the last one give zeros, which is
// why a truncated record looks like empty slots to the loader.
TEST(TelemetryFileTest, GetWordHonoursByteOrderAndEnd) {
  const test::TempDir tmp("gw");
  const auto p = tmp.Path() / "words";
  // The length is given because the bytes are data, not a terminated string; the odd number leaves
  // the last word half missing.
  std::ofstream(p, std::ios::binary).write("\x0F\x34\x12", 3);
  TelemetryFile f(p.string());
  EXPECT_EQ(f.Get_Word(1, false), 0x0F34);
  EXPECT_EQ(f.Get_Word(1, true), 0x340F);
  EXPECT_EQ(f.Get_Word(3, false), 0x1200) << "the missing second byte reads 0";
  EXPECT_EQ(f.Get_Word(100, false), 0);
  EXPECT_EQ(f.Get_Word(-1, false), 0);
  EXPECT_EQ(f.Byte(0), 0);
  fs::remove(p);
  EXPECT_EQ(Get_Word(p.string(), 1, false), 0) << "a missing file reads as zeros";
}

}  // namespace
}  // namespace taviron

namespace taviron {
namespace {

// Each field gets the largest value it has to hold, then the lot is read back. A new entry starts
// with -1 in the count, length and time, the same values the loader reports for an empty slot.
TEST(PacketEntryTest, FieldsKeepTheirRangesInTwentyBytes) {
  PacketEntry e;
  EXPECT_EQ(e.SequenceCount, -1);
  EXPECT_EQ(e.PacketLength, -1);
  EXPECT_EQ(e.LanderTime, -1);
  EXPECT_EQ(e.Kind, PacketKind::Empty);
  e.FilePosition = kMaxFilePosition;
  e.SequenceCount = 16383;
  e.SequenceFlags = 3;
  e.Kind = PacketKind::Unknown;
  // A negative time, as it results from a high word above 32767.
  e.LanderTime = -65536 + 5;
  EXPECT_EQ(e.FilePosition, kMaxFilePosition);
  EXPECT_EQ(e.SequenceCount, 16383);
  EXPECT_EQ(e.SequenceFlags, 3u);
  EXPECT_EQ(e.Kind, PacketKind::Unknown);
  EXPECT_EQ(e.LanderTime, -65531);
  // The count needs -1 as well as 16383, so it has to be a signed field. Writing -1 sets its bits
  // to ones, the value most likely to show up in a neighbour if the fields overlapped.
  e.SequenceCount = -1;
  EXPECT_EQ(e.SequenceCount, -1);
  EXPECT_EQ(e.FilePosition, kMaxFilePosition) << "neighbouring fields stay apart";
}

}  // namespace
}  // namespace taviron
