// The byte-order check after a load: the sample recordings in the order they
// are stored and the other one, and files too small or too empty to judge.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/telemetry/byte_order.h"
#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

std::string Sample(const char* name) {
  return (std::filesystem::path(TAVIRON_SOURCE_DIR) / "sample" / name).string();
}

TEST(ByteOrderCheckTest, SampleRecordingsInBothOrders) {
  struct Case {
    const char* file;
    FileFormat format;
    bool byteReverse;
    bool otherBetter;
  };
  const Case cases[] = {
      {"css_sample.dat", FileFormat::CSS, true, false},  // stored low byte first
      {"css_sample.dat", FileFormat::CSS, false, true},
      {"qm_sample.dat", FileFormat::QM, true, true},  // stored high byte first
      {"qm_sample.dat", FileFormat::QM, false, false},
      {"grm_sample.dat", FileFormat::GRM, false, true},
  };
  for (const Case& c : cases) {
    const ByteOrderCheck r = CheckByteOrder(Sample(c.file), c.format, c.byteReverse);
    EXPECT_EQ(r.otherOrderBetter, c.otherBetter) << c.file << " reverse " << c.byteReverse;
    EXPECT_GT(r.records, 200) << c.file << ": the empty slots are left out, not every record";
  }
}

TEST(ByteOrderCheckTest, TooLittleToJudge) {
  const test::TempDir tmp("byte_order");
  const auto& dir = tmp.Path();
  // Three records read the wrong way, and records that are all empty slots.
  sim::LanderFile few(282);
  for (int i = 0; i < 3; ++i) few.NewRecord().Add(sim::Housekeeping(1));
  const std::string fewPath = (dir / "few.dat").string();
  ASSERT_TRUE(few.Write(fewPath, true));
  EXPECT_FALSE(CheckByteOrder(fewPath, FileFormat::CSS, false).otherOrderBetter);
  sim::LanderFile empty(282);
  for (int i = 0; i < 50; ++i) empty.NewRecord();
  const std::string emptyPath = (dir / "empty.dat").string();
  ASSERT_TRUE(empty.Write(emptyPath, true));
  const ByteOrderCheck e = CheckByteOrder(emptyPath, FileFormat::CSS, false);
  EXPECT_EQ(e.records, 0);
  EXPECT_FALSE(e.otherOrderBetter);
  EXPECT_FALSE(CheckByteOrder((dir / "missing").string(), FileFormat::CSS, false).otherOrderBetter);
}

}  // namespace
}  // namespace taviron

namespace taviron {
namespace {

TEST(ByteOrderRuleTest, OneRuleForSingleWordsRunsOfWordsAndPacketBytes) {
  EXPECT_EQ(WordOf(0x0F, 0x34, false), 0x0F34);
  EXPECT_EQ(WordOf(0x0F, 0x34, true), 0x340F);
  EXPECT_EQ(WordOf(0x34, 0x0F, true), 0x0F34);
  const std::uint8_t bytes[] = {0x0F, 0x34, 0x00, 0xFF, 0x80, 0x01, 0x12, 0x34};
  for (bool reverse : {false, true}) {
    std::uint16_t words[4];
    ReadWordsAt(bytes, reverse, words, 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(words[k], WordOf(bytes[2 * k], bytes[2 * k + 1], reverse)) << k << reverse;
    }
  }
  EXPECT_EQ(PacketByteOffset(20, false), 20);
  EXPECT_EQ(PacketByteOffset(20, true), 21);
  EXPECT_EQ(PacketByteOffset(21, true), 20);
}

}  // namespace
}  // namespace taviron
