// taviron-cli info: one information packet as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cli/cli_commands.h"
#include "support/information_fixture.h"

namespace taviron {
namespace {

using testing_info::InformationTest;
using testing_info::WithWords;

// Calls the info command inside the test process on packet files written by the fixture, and
// compares the printed kind, words and text lines with expected output. Args builds the argument
// list for a file, and Run clears both streams before each call, so a test can ask for several
// packets in turn. The byte order given to Args has to match the one the file was loaded with.
class CliInfoTest : public InformationTest {
 protected:
  int Run(const CliArgs& args) {
    out_.str("");
    err_.str("");
    return RunInfoCommand(args, out_, err_);
  }
  CliArgs Args(const std::string& format, const std::string& file, const std::string& n,
               bool reverse) {
    CliArgs a = {"--format", format, "--base-dir", BaseDir()};
    // Byte reversal is the command's default, so only the other order needs an option.
    if (!reverse) a.push_back("--no-byte-reverse");
    a.push_back(file);
    a.push_back(n);
    return a;
  }
  std::ostringstream out_, err_;
};

TEST_F(CliInfoTest, PrintsKindWordsAndDecodedLines) {
  // The positions given to WithWords count from 1: word 9 is the 0F3C printed ninth. Word 12,
  // 0x1111, holds two bytes of 0x11, decoded below as type 17 and sub-type 17.
  const sim::PacketBuilder failure =
      WithWords(sim::Acceptance(0x0200), {{9, 0x0F3C}, {10, 0xC123}, {11, 4}, {12, 0x1111}})
          .Sequence(0, 5)
          .TimeWords(1, 2);
  const sim::PacketBuilder connection = sim::Event(0x0200, 0, 20);
  // The same packets are stored in both byte orders and must print the same text.
  for (bool reverse : {false, true}) {
    const std::string file = LoadPackets({failure, connection}, reverse);
    ASSERT_EQ(Run(Args("CSS", file, "1", reverse)), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "KindLabel= Acceptance Failure      \n"
              "Words=0F31 0005 0019 0001 0002 0000 0000 0200 0F3C C123 0004 1111 0000 0000 0000 "
              "0000\n"
              "red\tPacket ID of rejected packet         0F3C\n"
              "red\tSequence control rejected packet C123\n"
              "red\tInvalid Command Code\n"
              "red\tTC type  17    TC sub-type 17    -    Connection test\n"
              "red\t\n");
    EXPECT_EQ(err_.str(), "");
    // Entry 2 is the empty rest of lander packet 1; entry 3 the event.
    ASSERT_EQ(Run(Args("CSS", file, "3", reverse)), 0) << err_.str();
    // The third word is the packet's size in bytes less 7: ten words are 20 bytes, which gives
    // 000D. For the failure packet above, 16 words are 32 bytes, which gives 0019.
    EXPECT_EQ(out_.str(),
              "KindLabel= Warning Anomalous Event \n"
              "Words=0F37 0000 000D 0000 0000 0000 0000 0200 0000 0000\n"
              "black\tConnection Test\n"
              "red\t\n"
              "black\tAll OK\n"
              "red\t\n"
              "red\t\n");
    ASSERT_EQ(Run(Args("CSS", file, "2", reverse)), 0);
    // Five text lines follow the words whatever the packet holds; blank ones fill up the rest. An
    // empty packet has no words but still gets all five.
    EXPECT_EQ(out_.str(),
              "KindLabel=  Empty  \nWords=\n"
              "black\tLooks like an empty packet, perhaps Taviron is bored\n"
              "black\t\nblack\t\nblack\t\nblack\t\n");
  }
}

TEST_F(CliInfoTest, OskPacketPrintsItsValuesWithoutDecoding) {
  const std::string file =
      LoadPackets({WithWords(sim::Event(0x0100, 55107), {{10, 0xFFFF}})}, false, FileFormat::OSK);
  ASSERT_EQ(Run(Args("OSK", file, "1", true)), 0) << err_.str();
  std::istringstream lines(out_.str());
  std::string kind, words, line;
  std::getline(lines, kind);
  std::getline(lines, words);
  EXPECT_EQ(kind, "KindLabel= Normal Progress Event   ");
  // rfind with start 0 can match only at the beginning, so this tests how the line starts. The
  // values are decimal here, not the four hexadecimal digits of the CSS output.
  EXPECT_EQ(words.rfind("Words=1 0 0 0 1847 0 0 64 0 ", 0), 0u) << words;
  // The word 0xFFFF is printed as -1, while 55107 keeps its positive value although it is above
  // 32767.
  EXPECT_NE(words.find(" 55107 -1 "), std::string::npos) << words;
  int count = 0;
  while (std::getline(lines, line)) {
    // The event is not decoded, so all five text lines stay blank.
    EXPECT_EQ(line, "black\t");
    ++count;
  }
  EXPECT_EQ(count, 5);
}

TEST_F(CliInfoTest, BadPacketNumbersAndArgumentsExitWith2) {
  const std::string file = LoadPackets({sim::Acceptance(0x0100)});
  // One packet gives two entries, itself and the empty rest of its lander packet, so 3 is the
  // first number past the end and 2 is not in this list.
  const std::string bad[] = {"0", "3", "-1", "x", "1.5", ""};
  for (const auto& n : bad) {
    EXPECT_EQ(Run(Args("CSS", file, n, false)), 2) << n;
    EXPECT_EQ(out_.str(), "") << n;
    const std::string e = err_.str();
    // Exactly one line end: each refusal is a single line, with no usage text after it.
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
  }
  // Each of these calls spoils one argument: no packet number, no format, a file that does not
  // exist, an unknown format.
  EXPECT_EQ(Run({"--format", "CSS", "--base-dir", BaseDir(), file}), 2);
  EXPECT_EQ(Run({"--base-dir", BaseDir(), file, "1"}), 2);
  EXPECT_EQ(Run(Args("CSS", Path("missing.dat"), "1", false)), 2);
  EXPECT_EQ(Run(Args("XYZ", file, "1", false)), 2);
}

}  // namespace
}  // namespace taviron
