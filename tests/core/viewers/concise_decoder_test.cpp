// The concise data window's parser of one lander packet.
#include "core/viewers/concise_decoder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

// Checks first the mapping from identifier and subtype words to a row text, then the walk that
// finds the packets inside one lander packet and fills up to eight rows. The walk starts at byte
// 23, moves on by each packet's length and ends past byte 250 or when the rows are full. A row
// that was not reached stays an empty string, whereas a zero identifier gives the text " Empty ".
// The file tests write small simulated files and ask for a lander packet by number, counted from
// 1.
TEST(ConciseKindTextTest, KindTextsByIdentifierAndSubtype) {
  struct Case {
    // Which word decides depends on the identifier: word16 for 0x0F34 and 0x0F3C, word14 for
    // 0x0F37 and 0x0F31. For the other identifiers in the table neither matters.
    std::uint16_t id, word14, word16;
    const char* text;
  };
  const Case cases[] = {
      {0x0F34, 0, 1, " Concise HK "},
      {0x0F34, 0, 2, " Complete HK"},
      {0x0F34, 0, 3, " Unknown  "},
      {0x0F37, 0x0100, 0, " Normal Progress Event   "},
      {0x0F37, 0x0200, 0, " Warning Anomalous Event "},
      {0x0F37, 0x0A00, 0, " NPE - Memory Checksum   "},
      {0x0F37, 0x0101, 0, " Unknown - progress event"},  // a low byte: no whole subtype
      {0x0F31, 0x0100, 0, " Acceptance Success      "},
      {0x0F31, 0x0200, 0, " Acceptance Failure      "},
      {0x0F31, 0x0A00, 0, " Unknown - acceptance    "},
      {0x0F39, 0, 0, " Memory Dump "},
      {0x0F3C, 0, 1, " Auxiliary Data   "},
      {0x0F3C, 0, 2, " GC spectrum      "},
      {0x0F3C, 0, 3, " Isotope spectrum "},
      {0x0F3C, 0, 4, " Unknown          "},
      {0x0000, 0, 0, " Empty "},
      {0x1234, 0, 0, " Unknown "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConciseKindText(c.id, c.word14, c.word16), c.text)
        << std::hex << c.id << " " << c.word14 << " " << c.word16;
  }
}

class ConciseFileTest : public ::testing::Test {
 protected:
  void SetUp() override {}
  // Each call takes a new number for its file name, so a test can write several files without
  // overwriting one. The default byte order is the reversed one, matching the true that most
  // callers pass to ConciseKinds.
  std::string Write(const sim::LanderFile& f, bool reversed = true) {
    const std::string p = (dir_ / ("f" + std::to_string(n_++))).string();
    EXPECT_TRUE(f.Write(p, reversed));
    return p;
  }
  // Must stay declared before dir_, which is initialised from it; members are initialised in
  // declaration order.
  test::TempDir tmp_{"concise"};
  std::filesystem::path dir_ = tmp_.Path();
  int n_ = 0;
};

TEST_F(ConciseFileTest, OneCompleteHousekeepingPacketOf250Bytes) {
  sim::LanderFile f(282);
  // The packet starts at byte 23, so 250 bytes bring the walk to 273, past its end, and only the
  // first row is filled.
  f.NewRecord().Add(sim::Housekeeping(2).Size(250));
  const ConciseRows rows = ConciseKinds(Write(f), FileFormat::CSS, true, 1);
  EXPECT_EQ(rows[0], " Complete HK");
  for (int r = 1; r < 8; ++r) EXPECT_EQ(rows[static_cast<size_t>(r)], "") << "row " << r + 1;
}

TEST_F(ConciseFileTest, ARecordOfZerosShowsEightEmptyRows) {
  sim::LanderFile f(280);
  f.NewRecord();
  const ConciseRows rows = ConciseKinds(Write(f), FileFormat::GRM, true, 1);
  // An empty packet counts as 7 bytes, so eight of them reach only byte 79: here the number of
  // rows ends the walk, not byte 250.
  for (const std::string& row : rows) EXPECT_EQ(row, " Empty ");
}

TEST_F(ConciseFileTest, TheWalkGoesOnPastEmptyAndUnknownPacketsUntilByte250) {
  sim::LanderFile f(282);
  f.NewRecord()
      .Add(sim::Housekeeping(1).Size(64))   // 23
      .Add(sim::PacketBuilder(0x1234, 20))  // 87: unknown, its length still counts
      .Add(sim::Event(0x0100, 1, 64))       // 107
      .Add(sim::Science(1, 32))             // 171
      .Add(sim::MemoryDump(44));            // 203 -> 247
  // 247 still starts a packet (zeros: empty, 7 bytes); 254 ends the walk.
  const ConciseRows rows = ConciseKinds(Write(f), FileFormat::CSS, true, 1);
  // The sixth row is a packet of zeros that the walk did visit; the last two were not reached and
  // stay blank.
  const ConciseRows expected = {" Concise HK ",
                                " Unknown ",
                                " Normal Progress Event   ",
                                " Auxiliary Data   ",
                                " Memory Dump ",
                                " Empty ",
                                "",
                                ""};
  EXPECT_EQ(rows, expected);
}

TEST_F(ConciseFileTest, MemoryChecksumEventInEveryBinaryFormat) {
  for (FileFormat format : {FileFormat::CSS, FileFormat::QM, FileFormat::GRM, FileFormat::FM}) {
    // The record size differs by format, and lander packet 2 is found only if the reader steps by
    // the same size.
    sim::LanderFile f(RecordSize(format));
    f.NewRecord().Add(sim::Housekeeping(1));        // lander packet 1
    // 23 + 230 = 253 is past byte 250, so no second row follows.
    f.NewRecord().Add(sim::Event(0x0A00, 5, 230));  // lander packet 2
    const ConciseRows rows = ConciseKinds(Write(f), format, true, 2);
    EXPECT_EQ(rows[0], " NPE - Memory Checksum   ") << FormatName(format);
    EXPECT_EQ(rows[1], "") << FormatName(format);
  }
}

TEST_F(ConciseFileTest, ByteOrderFollowsTheSetting) {
  sim::LanderFile f(282);
  f.NewRecord().Add(sim::Acceptance(0x0200, 240));
  EXPECT_EQ(ConciseKinds(Write(f, false), FileFormat::CSS, false, 1)[0],
            " Acceptance Failure      ");
  EXPECT_EQ(ConciseKinds(Write(f, true), FileFormat::CSS, true, 1)[0], " Acceptance Failure      ");
  // Read in the wrong order the identifier is 0x340F: unknown.
  EXPECT_EQ(ConciseKinds(Write(f, true), FileFormat::CSS, false, 1)[0], " Unknown ");
}

TEST_F(ConciseFileTest, OskAndNoFileGiveEightEmptyRows) {
  sim::OskFile osk;
  osk.AddPacket(sim::Housekeeping(2));
  const std::string p = (dir_ / "a.osk").string();
  ASSERT_TRUE(osk.Write(p));
  // A default ConciseRows holds eight blank strings, which is not the same as eight " Empty "
  // rows.
  EXPECT_EQ(ConciseKinds(p, FileFormat::OSK, true, 1), ConciseRows{});
  EXPECT_EQ(ConciseKinds("", FileFormat::None, true, 1), ConciseRows{});
  // A lander packet past the end of the file reads as zeros.
  sim::LanderFile f(282);
  f.NewRecord().Add(sim::Housekeeping(2));
  // The file has one record and packet 5 is asked for. Checking the last row shows that the zeros
  // filled all eight.
  EXPECT_EQ(ConciseKinds(Write(f), FileFormat::CSS, true, 5)[7], " Empty ");
}

}  // namespace
}  // namespace taviron
