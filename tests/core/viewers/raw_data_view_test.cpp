// The raw data window's drawing: places, colours and texts of the words.
#include "core/viewers/raw_data_display.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

// Byte i holds i modulo 256, so in a 282-byte record the values start again at 0 from index 256.
// Size must not be negative.
std::vector<std::uint8_t> Counting(int size) {
  std::vector<std::uint8_t> bytes(static_cast<size_t>(size));
  for (int i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i);
  return bytes;
}

TEST(RawDataViewTest, WordsStandInRowsOfEightWithAGapAfterTheFourth) {
  const DisplayList list = BuildRawWordsDisplay(Counting(282), false);
  // 282 bytes make 141 words, one item each in record order, so word n is item n - 1.
  ASSERT_EQ(list.Items().size(), 141u);
  struct Case {
    int word;
    double x, y;
  };
  // Columns are 700 apart from x 200, with 210 more from the fifth on: word 5 is at 200 + 4 * 700
  // + 210 = 3210. Rows are 250 apart. Word 141 has 140 words before it, 17 full rows and 4 more,
  // which puts it at 3210 and 17 * 250 = 4250.
  for (const Case& c : {Case{1, 200, 0}, Case{4, 2300, 0}, Case{5, 3210, 0}, Case{8, 5310, 0},
                        Case{9, 200, 250}, Case{141, 3210, 4250}}) {
    const DisplayItem& item = list.Items()[static_cast<size_t>(c.word - 1)];
    EXPECT_DOUBLE_EQ(item.x, c.x) << "word " << c.word;
    EXPECT_DOUBLE_EQ(item.y, c.y) << "word " << c.word;
    EXPECT_EQ(item.anchor, Anchor::Left);
  }
}

TEST(RawDataViewTest, HeaderAndTrailerWordsAreRedTheBodyBlue) {
  for (int size : {282, 280}) {
    const DisplayList list = BuildRawWordsDisplay(Counting(size), false);
    const int words = size / 2;
    ASSERT_EQ(static_cast<int>(list.Items().size()), words);
    for (int k = 1; k <= words; ++k) {
      // The first 11 words are the 22 header bytes. The trailer starts at word 140 in both sizes,
      // so it is two words long in a 282-byte record and one in a 280-byte record.
      const bool red = k <= 11 || k >= 140;
      EXPECT_EQ(list.Items()[static_cast<size_t>(k - 1)].color, red ? kRed : kBlue)
          << size << "-byte record, word " << k;
    }
  }
}

TEST(RawDataViewTest, WordTextIsMostSignificantByteFirst) {
  std::vector<std::uint8_t> bytes(282, 0);
  bytes[22] = 0x34;  // record bytes 23 and 24: word 12, the first packet word
  bytes[23] = 0x0F;
  bytes[280] = 0xAB;  // word 141
  bytes[281] = 0x0C;
  // The flag says that the record stores the low byte first: 0x34, 0x0F then reads as 0F34.
  // Without it the bytes are shown in stored order, 340F.
  EXPECT_EQ(BuildRawWordsDisplay(bytes, true).Items()[11].text, "0F34");
  EXPECT_EQ(BuildRawWordsDisplay(bytes, false).Items()[11].text, "340F");
  EXPECT_EQ(BuildRawWordsDisplay(bytes, false).Items()[140].text, "AB0C");
  EXPECT_EQ(BuildRawWordsDisplay(bytes, false).Items()[0].text, "0000");
}

TEST(RawDataViewTest, OskValuesAreBlueAsReadWithoutGap) {
  // Values count from 1 as in the record, so 137 slots hold 136 values and slot 0 is not drawn.
  std::vector<OskValue> record(137);
  for (int k = 1; k <= 136; ++k) {
    // The texts are shown as they were read, in decimal and with their sign, and not turned into
    // hex words.
    record[static_cast<size_t>(k)].text = k == 5 ? "1844" : (k == 9 ? "-12" : std::to_string(k));
  }
  const DisplayList list = BuildOskRecordDisplay(record);
  ASSERT_EQ(list.Items().size(), 136u);
  EXPECT_EQ(list.Items()[4].text, "1844");
  // Fifth column at 200 + 4 * 700 = 3000, where the word display would have 3210.
  EXPECT_DOUBLE_EQ(list.Items()[4].x, 3000);  // no gap after the fourth column
  EXPECT_EQ(list.Items()[8].text, "-12");
  EXPECT_DOUBLE_EQ(list.Items()[8].y, 250);
  // 136 values fill 17 rows of eight exactly, so the last one is in row 16 counted from 0.
  EXPECT_DOUBLE_EQ(list.Items()[135].y, 250 * 16);
  for (const DisplayItem& item : list.Items()) EXPECT_EQ(item.color, kBlue);
}

class RawDataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {}
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  test::TempDir tmp_{"raw"};
  // Set from tmp_, so it has to stay declared after it: members are initialised in the order of
  // their declaration.
  std::filesystem::path dir_ = tmp_.Path();
};

TEST_F(RawDataFileTest, ShowsTheAskedLanderPacketAndZerosBeyondTheEnd) {
  sim::LanderFile f(282);
  // Each packet starts a record of its own, which makes packet 1 the first record and packet 2 the
  // second.
  f.NewRecord().Add(sim::Housekeeping(1));
  f.NewRecord().Add(sim::Science(2));
  const std::string path = Path("two.css");
  ASSERT_TRUE(f.Write(path, true));  // stored low byte first
  // Cut the second record short: its last words read as zeros.
  fs::resize_file(path, 282 + 100);

  const DisplayList second = RawLanderPacketDisplay(path, FileFormat::CSS, true, {}, 2);
  ASSERT_EQ(second.Items().size(), 141u);
  EXPECT_EQ(second.Items()[11].text, "0F3C");  // the science identifier
  EXPECT_EQ(second.Items()[60].text, "0000");  // beyond the end of the file
  const DisplayList first = RawLanderPacketDisplay(path, FileFormat::CSS, true, {}, 1);
  EXPECT_EQ(first.Items()[11].text, "0F34");
  // Read as the wrong order, the same bytes show swapped.
  EXPECT_EQ(RawLanderPacketDisplay(path, FileFormat::CSS, false, {}, 1).Items()[11].text, "340F");

  // The format alone sets the record size, 280 bytes here, so 140 words are shown even though the
  // file was written in records of 282.
  EXPECT_EQ(RawLanderPacketDisplay(path, FileFormat::GRM, true, {}, 1).Items().size(), 140u);
  // Without a format, or with packet number 0, there is no record to show and the list is empty.
  // That differs from the absent file below, which gives a full page of zeros.
  EXPECT_TRUE(RawLanderPacketDisplay(path, FileFormat::None, true, {}, 1).Empty());
  EXPECT_TRUE(RawLanderPacketDisplay(path, FileFormat::CSS, true, {}, 0).Empty());
  // A file that has gone shows zeros, not a fault.
  EXPECT_EQ(RawLanderPacketDisplay(Path("missing"), FileFormat::CSS, true, {}, 1).Items()[11].text,
            "0000");
}

TEST_F(RawDataFileTest, OskLanderPacketOneIsTheRecordAfterTheHeader) {
  sim::OskFile osk;
  // The two packets differ in identifier, sequence count and time, so each value below shows which
  // record was read.
  osk.AddPacket(sim::Housekeeping(2).Sequence(0, 17).Time(4242));
  osk.AddPacket(sim::Science(1).Sequence(3, 9).Time(77));
  const std::string path = Path("rec.osk");
  ASSERT_TRUE(osk.Write(path));
  // Without the record offsets the records before n are skipped.
  const DisplayList first = RawLanderPacketDisplay(path, FileFormat::OSK, true, {}, 1);
  ASSERT_EQ(first.Items().size(), 136u);
  // 1844 is 0x734, the low eleven bits of the identifier 0F34 that the binary formats show for
  // housekeeping; 1852 for science is 0x73C in the same way.
  EXPECT_EQ(first.Items()[4].text, "1844");
  EXPECT_EQ(first.Items()[6].text, "17");
  EXPECT_EQ(first.Items()[8].text, "4242");
  const DisplayList second = RawLanderPacketDisplay(path, FileFormat::OSK, true, {}, 2);
  EXPECT_EQ(second.Items()[4].text, "1852");
  EXPECT_EQ(second.Items()[8].text, "77");
  // Past the last record: blanks.
  const DisplayList third = RawLanderPacketDisplay(path, FileFormat::OSK, true, {}, 3);
  // The page keeps its 136 places but with empty texts, where the binary formats fill up with
  // "0000".
  ASSERT_EQ(third.Items().size(), 136u);
  EXPECT_EQ(third.Items()[4].text, "");
}

}  // namespace
}  // namespace taviron
