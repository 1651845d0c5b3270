// The grids of memory dump and memory checksum packets.
#include <gtest/gtest.h>

#include "core/information/memory_listing.h"
#include "support/information_fixture.h"

namespace taviron {
namespace {

using testing_info::InformationTest;
using testing_info::WithWords;
using Words = std::vector<std::pair<int, std::uint16_t>>;

// One expected item of a listing, in drawing order. The colour tells the parts of a dump block
// apart: red for its two address words, black for the length and blue for the data.
struct Cell {
  double x, y;
  std::string text;
  Rgb color;
};

class MemoryListingTest : public InformationTest {
 protected:
  // The listing is taken from a fully decoded packet, so W9 must carry a valid type and count. The
  // default of 64 bytes gives 32 words, the limit that the tests below work against.
  DisplayList Dump(const Words& words, int bytes = 64) {
    return ViewOne(WithWords(sim::MemoryDump(bytes), words)).decoding.listing;
  }
  // W9 goes in through the event builder, and the pairs fill the reports from W10 on.
  DisplayList Checksums(std::uint16_t w9, const Words& words, int bytes = 64) {
    return ViewOne(WithWords(sim::Event(0x0A00, w9, bytes), words)).decoding.listing;
  }
  static void ExpectCells(const DisplayList& list, const std::vector<Cell>& cells) {
    // This must be an ASSERT: the loop indexes the items by the number of expected cells and would
    // run past a shorter list.
    ASSERT_EQ(list.Items().size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
      const DisplayItem& item = list.Items()[i];
      EXPECT_DOUBLE_EQ(item.x, cells[i].x) << i;
      EXPECT_DOUBLE_EQ(item.y, cells[i].y) << i;
      EXPECT_EQ(item.text, cells[i].text) << i;
      EXPECT_EQ(item.color, cells[i].color) << i;
    }
  }
};

TEST_F(MemoryListingTest, NoBlocksDrawNothing) {
  EXPECT_TRUE(Dump({{9, 0x9600}, {10, 0x1111}, {12, 3}}).Empty());
}

TEST_F(MemoryListingTest, OneBlockOfFiveFillsTheFirstRow) {
  // The block starts at W10 and its length in W12 covers W13 to W17. W18 is filled to show that
  // drawing ends with the block.
  const Words words = {{9, 0x9601},  {10, 0xA001}, {11, 0xA002}, {12, 5},      {13, 0xD001},
                       {14, 0xD002}, {15, 0xD003}, {16, 0xD004}, {17, 0xD005}, {18, 0xEEEE}};
  ExpectCells(Dump(words), {{0, 600, "A001", kRed},
                            {700, 600, "A002", kRed},
                            {1400, 600, "0005", kBlack},
                            {2100, 600, "D001", kBlue},
                            {2800, 600, "D002", kBlue},
                            {3500, 600, "D003", kBlue},
                            {4200, 600, "D004", kBlue},
                            {4900, 600, "D005", kBlue}});
}

TEST_F(MemoryListingTest, SixthDataWordStartsTheNextRow) {
  // Three leading cells and six data words make nine cells. A row holds eight, so the ninth
  // returns to x = 0 and moves down 200 to 800.
  const DisplayList list = Dump({{9, 0x9601}, {12, 6}, {18, 0xD006}});
  ASSERT_EQ(list.Items().size(), 9u);
  EXPECT_EQ(list.Items()[8].text, "D006");
  EXPECT_DOUBLE_EQ(list.Items()[8].x, 0);
  EXPECT_DOUBLE_EQ(list.Items()[8].y, 800);
}

TEST_F(MemoryListingTest, BlockOfLengthZeroIsFollowedThreeWordsLater) {
  // With no data words, the next block starts at W13, three words after W10. Its cells continue on
  // the same row, since a new block does not start a new line.
  const Words words = {{9, 0x9802},  {10, 0xA001}, {11, 0xA002}, {12, 0},
                       {13, 0xB001}, {14, 0xB002}, {15, 1},      {16, 0xD001}};
  ExpectCells(Dump(words), {{0, 600, "A001", kRed},
                            {700, 600, "A002", kRed},
                            {1400, 600, "0000", kBlack},
                            {2100, 600, "B001", kRed},
                            {2800, 600, "B002", kRed},
                            {3500, 600, "0001", kBlack},
                            {4200, 600, "D001", kBlue}});
}

TEST_F(MemoryListingTest, DumpStopsAtTheLastWholeBlockInsideThePacket) {
  struct Case {
    std::string name;
    Words words;
    int bytes;
    // The number of cells that must be drawn. A block is drawn whole or not at all, and one that
    // does not fit ends the listing. In the case ending at W32, block 2 starts at W18 and takes 3
    // + 12 words, so its 15 cells just fit. For zero-length blocks, seven of them use W10 to W30,
    // giving 21 cells, and an eighth would need W33.
    size_t cells;
  } cases[] = {
      // Block 2 (from W18) claims 20 data words: only 32 words exist.
      {"second block too long", {{9, 0x9603}, {12, 5}, {20, 20}}, 64, 8},
      // Block 1 claims 65535 data words.
      {"huge length", {{9, 0x9601}, {12, 0xFFFF}}, 64, 0},
      // 16 words: a block of 5 needs W17.
      {"short packet", {{9, 0x9601}, {12, 5}}, 32, 0},
      // A block that ends exactly at W32.
      {"block ends at word 32", {{9, 0x9602}, {12, 5}, {20, 12}}, 64, 8 + 15},
      // More blocks than the packet holds: blocks of length 0 fill 22 words.
      {"count beyond packet", {{9, 0x96FF}}, 64, 21},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Dump(c.words, c.bytes).Items().size(), c.cells) << c.name;
  }
}

TEST_F(MemoryListingTest, ChecksumRowsStand200Apart) {
  // A report takes four words: two for the address, then the word count and the checksum. The
  // second report therefore starts at W14.
  const Words words = {{10, 0x0010}, {11, 0x0020}, {12, 0x0030}, {13, 0xABCD},
                       {14, 0x0110}, {15, 0x0120}, {16, 0x0130}, {17, 0x1234}};
  const DisplayList list = Checksums(0x9602, words);
  ExpectCells(list, {{0, 200, "Checksum 1", kBlack},
                     {1200, 200, "Address  0010  0020", kBlack},
                     {3000, 200, "Words ", kBlack},
                     {0, 0, "0030", kBlack},
                     {4500, 200, "Checksum  =  ", kBlack},
                     {0, 0, "ABCD", kBlack},
                     {0, 400, "Checksum 2", kBlack},
                     {1200, 400, "Address  0110  0120", kBlack},
                     {3000, 400, "Words ", kBlack},
                     {0, 0, "0130", kBlack},
                     {4500, 400, "Checksum  =  ", kBlack},
                     {0, 0, "1234", kBlack}});
  // The word count and the checksum follow their captions on the same line.
  EXPECT_EQ(list.Items()[3].anchor, Anchor::Continue);
  // Items with this anchor carry 0, 0 as coordinates because their place depends on the text
  // before them, so the order of the items matters.
  EXPECT_EQ(list.Items()[5].anchor, Anchor::Continue);
}

TEST_F(MemoryListingTest, ChecksumListingStopsAtTheLastWholeReport) {
  // Counts reports by their numbered caption. The caption before the checksum value starts with
  // the same word and space, so it has to be excluded or each report would count twice.
  auto rows = [](const DisplayList& list) {
    size_t n = 0;
    for (const auto& item : list.Items())
      n += item.text.rfind("Checksum ", 0) == 0 && item.text != "Checksum  =  ";
    return n;
  };
  // Report n ends at word 9 + 4 * n, so report 5 ends at W29 and is the last that fits in 32
  // words.
  EXPECT_EQ(rows(Checksums(0x9605, {})), 5u);
  EXPECT_EQ(rows(Checksums(0x9606, {})), 5u);  // report 6 would need W33
  EXPECT_EQ(rows(Checksums(0x96FF, {})), 5u);
  // In 16 words report 1 ends at W13, while report 2 would need W17.
  EXPECT_EQ(rows(Checksums(0x9603, {}, 32)), 1u);  // 16 words hold report 1 only
  EXPECT_TRUE(Checksums(0x9600, {}).Empty());
  // W29 is the checksum of report 5, so its value must be the last item drawn.
  const DisplayList five = Checksums(0x9605, {{29, 0x5555}});
  EXPECT_EQ(five.Items().back().text, "5555");
}

}  // namespace
}  // namespace taviron
