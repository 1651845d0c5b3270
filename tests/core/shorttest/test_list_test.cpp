// Detection of short-form tests, the list items and the message lines.
#include <gtest/gtest.h>

#include "core/shorttest/short_test_run.h"
#include "core/shorttest/test_list.h"
#include "support/short_test_fixture.h"

namespace taviron {
namespace {

using namespace testing_shorttest;

class TestList : public ShortTestFixture {
 protected:
  std::vector<sim::PacketBuilder> Test(ShortTestMode mode, int q0, std::int64_t t0) {
    return TestPackets(PassingReadings(mode), q0, t0);
  }
  ShortTestList List(const std::string& mode) {
    State().SetTestMode(mode);
    return ListShortTests(State());
  }
};

// Keeps the order of the parts, which decides the entry numbers the list must report.
std::vector<sim::PacketBuilder> Concat(std::vector<std::vector<sim::PacketBuilder>> parts) {
  std::vector<sim::PacketBuilder> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// The columns are 6, 15, 9 and 15 wide, 45 characters in all, with the test number to the left and
// count and time to the right. A value too wide for its column is kept whole and pushes the rest
// along, as 1234567 and 1234567890 do here.
TEST(TestListText, ItemColumnsAndHeaders) {
  EXPECT_EQ(ShortTestItemText(3, 1234, 56789), "3     Short form test     1234          56789");
  EXPECT_EQ(ShortTestItemText(1234567, 1234567890, 0),
            "1234567Short form test1234567890              0");
  const std::string header = ShortTestListHeader();
  // With 45 characters the time column begins at 45 - 15 = 30, so the count heading, 10 characters
  // and a space, must begin at 19.
  const std::string item = ShortTestItemText(1, 1, 1);
  // The headers stand over their columns, one space apart.
  EXPECT_EQ(header.find("Seq. Count") + 11, item.size() - 15);
  EXPECT_EQ(header.size(), item.size());
  EXPECT_EQ(header.substr(header.size() - 15), "Lander time (s)");
}

TEST(TestListText, MessageLines) {
  EXPECT_EQ(ShortTestListFirstLine(0),
            "There were no Short form tests collected during this session");
  EXPECT_EQ(ShortTestListSecondLine(0), "Press 'cancel' to exit");
  EXPECT_EQ(ShortTestListFirstLine(1), "There was 1 Short form test collected during this session");
  EXPECT_EQ(ShortTestListSecondLine(1), "Double click on test to view or Press 'cancel' to exit");
  EXPECT_EQ(ShortTestListFirstLine(12),
            "There were 12 Short form tests collected during this session");
  EXPECT_EQ(ShortTestListSecondLine(2), "Double click on test to view or Press 'cancel' to exit");
}

TEST_F(TestList, NoFileLoadedFindsNoTest) {
  const ShortTestList list = List("Cruise Phase");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.FirstLine, "There were no Short form tests collected during this session");
  // Entries count from 1, so 0 is free to mean that there is no such test.
  EXPECT_EQ(list.EntryOfTest(1), 0);
}

TEST_F(TestList, EachModeListsItsOwnTests) {
  LoadPackets(
      Concat({Test(ShortTestMode::CruisePhase, 100, 5000), Test(ShortTestMode::Eaft, 300, 9000),
              Test(ShortTestMode::CruisePhase, 500, 12000)}));
  const ShortTestList cruise = List("Cruise Phase");
  ASSERT_EQ(cruise.Count(), 2);
  // Each simulated test fills 8 packets here, so the three begin at entries 1, 9 and 17. The EAFT
  // packets in between still count as entries, but the second cruise item is numbered 2, not 3.
  EXPECT_EQ(cruise.TestEntryList, (std::vector<std::int64_t>{1, 17}));
  EXPECT_EQ(cruise.Items[0], ShortTestItemText(1, 100, 5000));
  EXPECT_EQ(cruise.Items[1], ShortTestItemText(2, 500, 12000));
  EXPECT_EQ(cruise.FirstLine, "There were 2 Short form tests collected during this session");

  const ShortTestList eaft = List("EAFT");
  ASSERT_EQ(eaft.Count(), 1);
  EXPECT_EQ(eaft.EntryOfTest(1), 9);
  EXPECT_EQ(eaft.Items[0], "1     Short form test      300           9000");
  EXPECT_EQ(eaft.FirstLine, "There was 1 Short form test collected during this session");

  // A mode that matches neither kind lists nothing, although three tests are loaded.
  EXPECT_EQ(List("").Count(), 0);
}

TEST_F(TestList, SpectrumWithinSevenCountsHidesTheTest) {
  auto packets = Test(ShortTestMode::CruisePhase, 100, 5000);
  // The count lies 107 - 100 = 7 after that of the opening packet, so the limit itself still hides
  // the test.
  packets.insert(packets.begin() + 3, sim::Science(2, 40).Sequence(3, 107).Time(5030));
  LoadPackets(packets);
  EXPECT_EQ(List("Cruise Phase").Count(), 0);
}

TEST_F(TestList, SpectrumBeyondSevenCountsDoesNotHideIt) {
  auto packets = Test(ShortTestMode::CruisePhase, 100, 5000);
  // Here the distance is 108 - 100 = 8. Position and time are as in the test above, so the count
  // alone decides.
  packets.insert(packets.begin() + 3, sim::Science(2, 40).Sequence(3, 108).Time(5030));
  LoadPackets(packets);
  EXPECT_EQ(List("Cruise Phase").Count(), 1);
}

TEST_F(TestList, FirstPacketAtTheEndOfTheListIsListed) {
  auto packets = Test(ShortTestMode::Eaft, 40, 700);
  // Leaves just the opening packet. A test cut off by the end of the recording must still be
  // listed, and the scan must cope with having no entry after it.
  packets.erase(packets.begin() + 1, packets.end());
  LoadPackets(packets);
  const ShortTestList list = List("EAFT");
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.EntryOfTest(1), 1);
}

struct ContentCase {
  const char* label;
  int offset;
  std::uint16_t value;
};

// The parameter comes in through WithParamInterface because TestList already brings the gtest base
// class; TestWithParam would add a second one.
class ContentWords : public TestList, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(ContentWords, EachWordMustHaveItsValue) {
  auto packets = Test(ShortTestMode::CruisePhase, 100, 5000);
  // One word of the opening packet is changed and the rest stays valid, so a count of 0 shows that
  // this word is compared.
  packets[0].Word(GetParam().offset, GetParam().value);
  LoadPackets(packets);
  EXPECT_EQ(List("Cruise Phase").Count(), 0);
}

// Channel words lie 8 apart from offset 24: the eighth is at 24 + 7 * 8 = 80, the 27th at 24 + 26
// * 8 = 232.
INSTANTIATE_TEST_SUITE_P(Words, ContentWords,
                         ::testing::Values(ContentCase{"ReadingCount", 18, 28},
                                           ContentCase{"FirstChannel", 24, 24},
                                           ContentCase{"EighthChannel", 80, 65},
                                           ContentCase{"TwentySeventhChannel", 232, 1},
                                           ContentCase{"LastChannel", 248, 145}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(TestList, ByteReversedFileIsReadWordByWord) {
  LoadPackets(Test(ShortTestMode::CruisePhase, 100, 5000), FileFormat::CSS, true);
  EXPECT_EQ(List("Cruise Phase").Count(), 1);
  State().SetByteReverse(false);  // the wrong order finds nothing
  EXPECT_EQ(List("Cruise Phase").Count(), 0);
}

TEST_F(TestList, OtherFormatsFindTheirTests) {
  LoadPackets(Test(ShortTestMode::Eaft, 100, 5000), FileFormat::GRM);
  EXPECT_EQ(List("EAFT").Count(), 1);
  // This load must replace the one before; if both recordings were kept, the count would be 2.
  LoadPackets(Test(ShortTestMode::Eaft, 100, 5000), FileFormat::OSK);
  const ShortTestList osk = List("EAFT");
  ASSERT_EQ(osk.Count(), 1);
  EXPECT_EQ(osk.Items[0], ShortTestItemText(1, 100, 5000));
}

}  // namespace
}  // namespace taviron
