// Reading the words of an information packet and the raw-words grids.
#include <gtest/gtest.h>

#include <fstream>

#include "core/information/information_words.h"
#include "core/telemetry/telemetry_file.h"
#include "support/information_fixture.h"

namespace taviron {
namespace {

using testing_info::InformationTest;
using testing_info::SetWord;
using testing_info::WithWords;

// Loads words straight from a reader and a hand-made entry, so lengths and positions that the
// classifier might not produce can be tried. The grid tests further down use whole packets from
// the fixture instead.
class InformationWordsTest : public InformationTest {
 protected:
  // A file of raw bytes and an entry over its first `length` bytes.
  InformationWords LoadRaw(const std::vector<std::uint8_t>& bytes, std::int32_t length,
                           bool byteReverse, std::int64_t position = 1) {
    const std::string path = Path("raw.dat");
    // The stream is a temporary, destroyed at the end of this statement, so the bytes are flushed
    // and the file closed before the reader opens it. Binary mode keeps the bytes from being
    // translated.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    PacketEntry entry;
    // File positions count from 1: position 3 in a file of 1, 2, 3, 4 yields the word 0304.
    entry.FilePosition = position;
    entry.PacketLength = length;
    PacketReader reader(path, FileFormat::CSS, byteReverse);
    InformationWords words;
    words.Load(reader, entry);
    return words;
  }
};

TEST_F(InformationWordsTest, WordsAndTextsFollowTheByteOrder) {
  const std::vector<std::uint8_t> bytes = {0x12, 0x34, 0x05, 0xAB};
  const InformationWords plain = LoadRaw(bytes, 4, false);
  ASSERT_EQ(plain.Count(), 2);
  EXPECT_EQ(plain.Word(1), 0x1234);
  EXPECT_EQ(plain.Hex(1), "1234");
  EXPECT_EQ(plain.Word(2), 0x05AB);
  EXPECT_EQ(plain.Hex(2), "05AB");

  const InformationWords reversed = LoadRaw(bytes, 4, true);
  // 13330 is 0x3412, so the number and its hex text must both follow the swapped order.
  EXPECT_EQ(reversed.Word(1), 13330);
  EXPECT_EQ(reversed.Hex(1), "3412");
  EXPECT_EQ(reversed.Word(2), 0xAB05);
  EXPECT_EQ(reversed.Hex(2), "AB05");
}

TEST_F(InformationWordsTest, OddLengthEndsInAHalfWordWithoutReadingPastThePacket) {
  // The fourth byte follows the packet and must not be taken in.
  const std::vector<std::uint8_t> bytes = {0x12, 0x34, 0x56, 0x78};
  // The lone byte keeps its place in the word: it is the high byte in plain order, 0x5600, and the
  // low byte when reversed, 0x0056. Its text has two digits in both cases.
  for (bool reverse : {false, true}) {
    const InformationWords w = LoadRaw(bytes, 3, reverse);
    ASSERT_EQ(w.Count(), 2) << reverse;
    EXPECT_EQ(w.Word(2), reverse ? 0x0056 : 0x5600) << reverse;
    EXPECT_EQ(w.Hex(2), "56") << reverse;
  }
}

TEST_F(InformationWordsTest, LongPacketsShowTheirFirst64Bytes) {
  std::vector<std::uint8_t> bytes(100);
  // Byte n of the packet holds n, so W32 must combine bytes 63 and 64, 0x3F and 0x40. W33 reads
  // zero although the packet goes on.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
  const InformationWords w = LoadRaw(bytes, 100, false);
  ASSERT_EQ(w.Count(), 32);
  EXPECT_EQ(w.Hex(32), "3F40");
  EXPECT_EQ(w.Word(33), 0);
}

TEST_F(InformationWordsTest, WordsPastAShortPacketReadAsZero) {
  // The file holds nonzero bytes after the four that belong to the packet, so a zero in W3 can
  // come only from the bounds check and not from the file.
  const InformationWords w = LoadRaw({0xFF, 0xFF, 0xEE, 0xEE, 0xDD, 0xDD}, 4, false);
  EXPECT_EQ(w.Count(), 2);
  EXPECT_EQ(w.Word(3), 0);
  EXPECT_EQ(w.Hex(3), "0000");
  // Word numbers start at 1, so zero and negative numbers are out of range too and must not index
  // the storage.
  EXPECT_EQ(w.Word(0), 0);
  EXPECT_EQ(w.Word(-5), 0);
  EXPECT_EQ(w.Hex(40), "0000");
}

TEST_F(InformationWordsTest, EntriesWithoutLengthAndPacketsPastTheFileEnd) {
  // Lengths of -1 and 0 must both give an empty set of words; a negative length must not turn into
  // a huge unsigned size.
  EXPECT_EQ(LoadRaw({1, 2, 3, 4}, -1, false).Count(), 0);
  EXPECT_EQ(LoadRaw({1, 2, 3, 4}, 0, false).Count(), 0);
  // A packet that starts near the end of the file: the missing bytes read 0.
  const InformationWords w = LoadRaw({1, 2, 3, 4}, 8, false, 3);
  // The count follows the entry's length of 8 bytes, not the two bytes left in the file.
  ASSERT_EQ(w.Count(), 4);
  EXPECT_EQ(w.Hex(1), "0304");
  EXPECT_EQ(w.Hex(2), "0000");
}

TEST_F(InformationWordsTest, RawGridHasEightColumnsWithAGapAndRows250Apart) {
  // 48 bytes: 24 words in three rows; the third row holds words 17 to 24.
  sim::PacketBuilder packet = sim::Acceptance(0x0100, 48);
  // Each word carries its own number in the low byte, so a misplaced cell is recognisable: W17 is
  // A011 and W24 is A018.
  for (int k = 9; k <= 24; ++k) SetWord(packet, k, static_cast<std::uint16_t>(0xA000 + k));
  for (bool reverse : {false, true}) {
    LoadPackets({packet}, reverse);
    const InformationDisplay view = View(0);
    ASSERT_EQ(view.words.Count(), 24);
    const auto& items = view.rawWords.Items();
    ASSERT_EQ(items.size(), 24u);
    // Columns are 700 apart, with 210 more between the fourth and fifth: 2300 + 910 = 3210.
    const double xs[8] = {200, 900, 1600, 2300, 3210, 3910, 4610, 5310};
    for (int k = 1; k <= 24; ++k) {
      const DisplayItem& item = items[static_cast<size_t>(k - 1)];
      // Column and row come from k - 1: word 17 gives column 0 of row 2, at y = 500.
      EXPECT_DOUBLE_EQ(item.x, xs[(k - 1) % 8]) << k;
      EXPECT_DOUBLE_EQ(item.y, 250.0 * ((k - 1) / 8)) << k;
      EXPECT_EQ(item.color, kBlue);
      EXPECT_EQ(item.text, view.words.Hex(k));
    }
    EXPECT_EQ(items[0].text, "0F31");
    EXPECT_EQ(items[16].text, "A011");
    EXPECT_EQ(items[23].text, "A018");
  }
}

TEST_F(InformationWordsTest, OskPacketShowsItsRecordAndIsNotDecoded) {
  const sim::PacketBuilder first = sim::Event(0x0100, 55001);
  const sim::PacketBuilder second = WithWords(sim::Event(0x0100, 55107), {{10, 7}});
  LoadPackets({first, second}, false, FileFormat::OSK);
  ASSERT_EQ(State().Store().InformationList.Count(), 2);
  const InformationDisplay view = BuildInformationDisplay(State(), 2);
  ASSERT_TRUE(view.valid);
  EXPECT_TRUE(view.rawShown);
  EXPECT_FALSE(view.decoded);
  EXPECT_TRUE(view.decodedText.Empty());
  const auto& items = view.rawWords.Items();
  // A record shows 136 values, which is 17 rows of 8. Item i stands at x = 200 + 700 * (i % 8) and
  // y = 250 * (i / 8), so item 31 is at 5100 and 750.
  ASSERT_EQ(items.size(), 136u);
  EXPECT_EQ(items[0].text, "2");  // value 1: the record number
  EXPECT_EQ(items[4].text, "1847");
  EXPECT_EQ(items[16].text, "55107");
  EXPECT_EQ(items[17].text, "7");
  // No gap between the fourth and fifth columns; 17 rows.
  EXPECT_DOUBLE_EQ(items[4].x, 3000);
  EXPECT_DOUBLE_EQ(items[8].x, 200);
  EXPECT_DOUBLE_EQ(items[8].y, 250);
  EXPECT_DOUBLE_EQ(items[31].x, 5100);
  EXPECT_DOUBLE_EQ(items[31].y, 750);
  EXPECT_DOUBLE_EQ(items[135].y, 16 * 250.0);
  for (const auto& item : items) EXPECT_EQ(item.color, kBlue);
}

TEST_F(InformationWordsTest, EmptySlotShowsNoWordsButIsStillDecoded) {
  LoadPackets({sim::Acceptance(0x0100, 32)});
  // The rest of the lander packet after the acceptance report is empty.
  ASSERT_EQ(State().Store().InformationList.Count(), 2);
  const InformationDisplay view = BuildInformationDisplay(State(), 2);
  EXPECT_EQ(view.kindLabel, "  Empty  ");
  // An empty slot has no time or sequence count of its own and shows -1 for both, while its packet
  // numbers remain usable.
  EXPECT_EQ(view.landerTimeText, "-1");
  EXPECT_EQ(view.sequenceCountText, "-1");
  EXPECT_EQ(view.landerPacketText, "Lander Pkt  1");
  EXPECT_EQ(view.informationPacketText, "Information Pkt 2");
  EXPECT_EQ(view.words.Count(), 0);
  EXPECT_TRUE(view.rawWords.Empty());
  EXPECT_TRUE(view.decoded);
  EXPECT_EQ(view.decoding.Line(1).text, "Looks like an empty packet, perhaps Taviron is bored");
}

TEST_F(InformationWordsTest, IndexOutsideTheListShowsNothing) {
  LoadPackets({sim::Acceptance(0x0100, 32)});
  // The list has two entries, the report and the empty rest, and indexes start at 1, so 0 and 3
  // are the nearest values outside.
  EXPECT_FALSE(BuildInformationDisplay(State(), 0).valid);
  EXPECT_FALSE(BuildInformationDisplay(State(), 3).valid);
}

}  // namespace
}  // namespace taviron
