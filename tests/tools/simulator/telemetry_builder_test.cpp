/*
 * Pins down the byte layout that the simulator's telemetry builders produce, so that recordings
 * made with them have known contents. Single packets come first: fields are set and the words read
 * back at their offsets. Then come the two containers that take packets, LanderFile with binary
 * records of a fixed size and OskFile with text lines of decimal values. Expected values are
 * largely literal numbers, so a moved offset or a changed sign rule fails a comparison here.
 */
#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace taviron::sim {
namespace {

// Splits at commas, CR and LF alike and skips empty tokens, so the CR LF pair at a line end adds
// no value. "1,-2" and "3" on two lines give 1, -2, 3. std::stoll throws on text that is not a
// number, which fails the calling test.
std::vector<std::int64_t> ParseValues(const std::string& text) {
  std::vector<std::int64_t> values;
  std::string token;
  for (char c : text) {
    if (c == ',' || c == '\r' || c == '\n') {
      if (!token.empty()) values.push_back(std::stoll(token));
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) values.push_back(std::stoll(token));
  return values;
}

TEST(PacketBuilderTest, HeaderFieldsAreWordsHighByteFirst) {
  PacketBuilder p(kHousekeepingId, 40);
  p.Sequence(3, 0x1234).Time(0x00051234);
  EXPECT_EQ(p.SizeBytes(), 40);
  const auto& b = p.Bytes();
  EXPECT_EQ(b[0], 0x0F);
  EXPECT_EQ(b[1], 0x34);
  // The two flag bits sit above the 14-bit count: 3 << 14 is 0xC000, and with 0x1234 the word is
  // 0xD234.
  EXPECT_EQ(p.WordAt(2), 0xC000 | 0x1234);
  EXPECT_EQ(p.WordAt(4), 33);  // length field = total - 7
  EXPECT_EQ(p.WordAt(6), 0x0005);
  EXPECT_EQ(p.WordAt(8), 0x1234);
}

TEST(PacketBuilderTest, NegativeTimeUsesTwosComplementHighWord) {
  PacketBuilder p(kEventId);
  p.Time(-65531);  // high -1 (0xFFFF), low 5: -65536 + 5
  EXPECT_EQ(p.WordAt(6), 0xFFFF);
  EXPECT_EQ(p.WordAt(8), 5);
  p.Time(-1);
  EXPECT_EQ(p.WordAt(6), 0xFFFF);
  EXPECT_EQ(p.WordAt(8), 0xFFFF);
}

TEST(PacketBuilderTest, GrowingKeepsLengthFieldUnlessOverridden) {
  PacketBuilder p(kScienceId, 18);
  // A word at 40 takes bytes 40 and 41, so the 18-byte packet grows to 42 and the length field
  // follows: 42 - 7 = 35.
  p.Word(40, 0xBEEF);
  EXPECT_EQ(p.SizeBytes(), 42);
  EXPECT_EQ(p.WordAt(4), 35);
  // Once the length field is set by hand, growth to 61 bytes leaves it at 0x7FFF. The Size call
  // below derives it again: 30 - 7 = 23.
  p.LengthField(0x7FFF).Byte(60, 1);
  EXPECT_EQ(p.SizeBytes(), 61);
  EXPECT_EQ(p.WordAt(4), 0x7FFF);
  p.Size(30);
  EXPECT_EQ(p.SizeBytes(), 30);
  EXPECT_EQ(p.WordAt(4), 23);
  EXPECT_EQ(p.WordAt(100), 0);  // beyond the packet reads 0
}

TEST(PacketBuilderTest, ConveniencePackets) {
  EXPECT_EQ(Housekeeping(1).SizeBytes(), 64);
  EXPECT_EQ(Housekeeping(2).SizeBytes(), 96);
  EXPECT_EQ(Housekeeping(2).WordAt(16), 2);
  auto e = Event(0x0200, 55007);
  EXPECT_EQ(e.WordAt(0), kEventId);
  EXPECT_EQ(e.WordAt(14), 0x0200);
  EXPECT_EQ(e.WordAt(16), 55007);
  EXPECT_EQ(e.SizeBytes(), 64);
  EXPECT_EQ(Acceptance(0x0A00).WordAt(14), 0x0A00);
  EXPECT_EQ(MemoryDump().WordAt(0), kMemoryDumpId);
  EXPECT_EQ(Science(3).WordAt(16), 3);
}

TEST(PacketBuilderTest, AuxiliaryReadingsAtTheirOffsets) {
  // 65538 is 1 * 65536 + 2, hence time words 1 and 2; -65531 gives 0xFFFF and 5. Two readings of 8
  // bytes after the first 20 bytes make 36.
  auto p = AuxiliaryData({{65538, 23, 0x1111}, {-65531, 64, 0x8000}});
  EXPECT_EQ(p.SizeBytes(), 36);
  EXPECT_EQ(p.WordAt(16), 1);
  EXPECT_EQ(p.WordAt(18), 2);
  // reading j at 12 + 8j: time high, time low, channel, word
  EXPECT_EQ(p.WordAt(20), 1);
  EXPECT_EQ(p.WordAt(22), 2);
  EXPECT_EQ(p.WordAt(24), 23);
  EXPECT_EQ(p.WordAt(26), 0x1111);
  EXPECT_EQ(p.WordAt(28), 0xFFFF);
  EXPECT_EQ(p.WordAt(30), 5);
  EXPECT_EQ(p.WordAt(32), 64);
  EXPECT_EQ(p.WordAt(34), 0x8000);
}

TEST(PacketBuilderTest, SpectrumPacketLayout) {
  SpectrumHeader h;
  h.status = 0xC000;
  h.ricaOverflows = 1;
  h.firstOverflow = 2;
  h.deus = 3;
  h.firstDeu = 4;
  auto p = SpectrumPacket(3, 2, 114, {0x1234, 0xFFFF}, h);
  EXPECT_EQ(p.SizeBytes(), 36);
  EXPECT_EQ(p.WordAt(2) >> 14, 2);
  EXPECT_EQ(p.WordAt(16), 3);
  EXPECT_EQ(p.WordAt(18), 0xC000);
  EXPECT_EQ(p.WordAt(20), 1);
  EXPECT_EQ(p.WordAt(22), 2);
  EXPECT_EQ(p.WordAt(24), 3);
  EXPECT_EQ(p.WordAt(26), 4);
  EXPECT_EQ(p.WordAt(28), 114);
  EXPECT_EQ(p.WordAt(30), 2);
  EXPECT_EQ(p.WordAt(32), 0x1234);
  EXPECT_EQ(p.WordAt(34), 0xFFFF);
}

TEST(LanderFileTest, PacketsBackToBackFromByte23) {
  LanderFile f(282);
  f.Add(Housekeeping(1)).Add(Event(0x0100, 55001, 40));
  EXPECT_EQ(f.NextPosition(), 23 + 64 + 40);
  f.NewRecord().Add(Science(1));
  EXPECT_EQ(f.RecordCount(), 2);
  auto b = f.Bytes();
  ASSERT_EQ(b.size(), 564u);
  EXPECT_EQ(b[22], 0x0F);  // 1-based byte 23
  EXPECT_EQ(b[23], 0x34);
  EXPECT_EQ(b[22 + 64], 0x0F);
  EXPECT_EQ(b[22 + 64 + 1], 0x37);
  EXPECT_EQ(b[22 + 64 + 40], 0);  // empty slot after the event
  EXPECT_EQ(b[282 + 22], 0x0F);
  EXPECT_EQ(b[282 + 23], 0x3C);
}

TEST(LanderFileTest, BytesPastTheRecordEndAreDropped) {
  for (int size : {282, 280}) {
    LanderFile f(size);
    PacketBuilder big(kScienceId, 300);
    // Both bytes of the fill word are equal, so the last byte kept is 0x5A whichever half of a
    // word it is. A 282-byte record holds packet bytes 0 to 259, a 280-byte record only 0 to 257.
    for (int o = 18; o < 300; o += 2) big.Word(o, 0x5A5A);
    f.Add(big);
    auto b = f.Bytes();
    EXPECT_EQ(static_cast<int>(b.size()), size) << size;
    EXPECT_EQ(b[static_cast<size_t>(size) - 1], 0x5A) << size;
    f.Add(Housekeeping(1));  // starts past the end: nothing written
    EXPECT_EQ(static_cast<int>(f.Bytes().size()), size);
    EXPECT_EQ(f.RecordCount(), 1);
  }
}

TEST(LanderFileTest, ByteReverseSwapsEveryWord) {
  LanderFile f(280);
  f.Add(Housekeeping(2).Byte(22, 0xAB).Byte(23, 0xCD));
  auto plain = f.Bytes(false);
  auto rev = f.Bytes(true);
  ASSERT_EQ(plain.size(), rev.size());
  for (size_t i = 0; i + 1 < plain.size(); i += 2) {
    EXPECT_EQ(plain[i], rev[i + 1]);
    EXPECT_EQ(plain[i + 1], rev[i]);
  }
  // The packet starts at the even index 22, so its identifier 0x0F34 fills one file word and comes
  // out as 0x34, 0x0F.
  EXPECT_EQ(rev[22], 0x34);
  EXPECT_EQ(rev[23], 0x0F);
  // sensor byte at packet offset 22 sits at file byte 23 + 22 + 1 when reversed
  EXPECT_EQ(rev[22 + 22 + 1], 0xAB);
}

TEST(LanderFileTest, WriteAndAppend) {
  const test::TempDir tmp("builder");
  const std::string path = tmp.Path("f.css");
  LanderFile f(282);
  f.Add(Housekeeping(1));
  ASSERT_TRUE(f.Write(path, true));
  ASSERT_TRUE(f.Append(path, true));
  EXPECT_EQ(std::filesystem::file_size(path), 564u);
  std::ifstream in(path, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(static_cast<unsigned char>(data[282 + 22]), 0x34);
  f.Clear();
  EXPECT_EQ(f.RecordCount(), 0);
  EXPECT_EQ(f.NextPosition(), 23);
}

TEST(OskFileTest, RecordValuesFollowThePacket) {
  OskFile osk;
  auto hk = Housekeeping(2).Sequence(1, 77).Time(123456);
  hk.Word(18, 0x0305).Word(22, 0xFFFE).Word(254, 0x8000);
  osk.AddPacket(hk);
  osk.AddPacket(Event(0x0200, 55007).Time(-65531));
  osk.AddPacket(hk, /*signedWords=*/false);
  osk.AddEmpty();
  EXPECT_EQ(osk.RecordCount(), 4);
  auto v = ParseValues(osk.Text());
  // The text holds one block of 136 values more than the four records added. It comes first, so
  // record 1 starts at index 136.
  ASSERT_EQ(v.size(), 136u * 5);
  auto at = [&](int record, int value) { return v[static_cast<size_t>(record * 136 + value - 1)]; };
  // The identifier appears without its upper five bits: 0x0F34 & 0x07FF = 0x0734 = 1844.
  EXPECT_EQ(at(1, 5), 1844);
  EXPECT_EQ(at(1, 6), 1);
  EXPECT_EQ(at(1, 7), 77);
  EXPECT_EQ(at(1, 8), 256);  // the word at 254 grew the packet
  EXPECT_EQ(at(1, 9), 123456);
  EXPECT_EQ(at(1, 17), 2);
  EXPECT_EQ(at(1, 18), 0x0305);   // byte 18 -> value 18
  EXPECT_EQ(at(1, 20), -2);       // byte 22 -> value 20, signed
  EXPECT_EQ(at(1, 136), -32768);  // byte 254 -> value 136
  EXPECT_EQ(at(2, 5), 1847);
  EXPECT_EQ(at(2, 9), -65531);
  // Word 14 of the event is 0x0200, and value 15 holds only its high byte, 2.
  EXPECT_EQ(at(2, 15), 2);
  EXPECT_EQ(at(3, 20), 0xFFFE);  // unsigned words
  EXPECT_EQ(at(4, 5), 0);
}

TEST(OskFileTest, IdentifiersInDecimalAndTextShape) {
  OskFile osk;
  osk.AddPacket(Acceptance(0x0100)).AddPacket(MemoryDump()).AddPacket(Science(3));
  // A short record is filled up with zeros: this one starts at 4 * 136 = 544, and its fourth value
  // reads 0.
  osk.AddRecord({1, 2, 3});
  auto text = osk.Text();
  auto v = ParseValues(text);
  ASSERT_EQ(v.size(), 136u * 5);
  EXPECT_EQ(v[136 + 4], 1841);
  EXPECT_EQ(v[272 + 4], 1849);
  EXPECT_EQ(v[408 + 4], 1852);
  EXPECT_EQ(v[544], 1);
  EXPECT_EQ(v[544 + 3], 0);
  // 8 values a line, CR LF line ends: 17 lines per record
  size_t lines = 0;
  for (size_t i = 0; i + 1 < text.size(); ++i) lines += text[i] == '\r' && text[i + 1] == '\n';
  EXPECT_EQ(lines, 17u * 5);
}

}  // namespace
}  // namespace taviron::sim
