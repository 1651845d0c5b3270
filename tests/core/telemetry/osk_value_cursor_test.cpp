// The fast reader of OSK values against the tokenizer: every value, its
// offset and the first fault the same, whatever the block size, the text
// around the 64-byte windows and the values wanted.
#include "core/telemetry/osk_value_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/telemetry/osk_file.h"
#include "core/telemetry/positioned_file.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

struct Read {
  std::vector<double> values;
  std::vector<std::int64_t> offsets;
  OskTokenizer::Status last = OskTokenizer::Status::End;  // what ended the values
};

// Every value as the tokenizer reads it, from `from` on.
Read ByTokenizer(const PositionedFile& file, std::int64_t from) {
  Read r;
  OskTokenizer tok(file);
  tok.Seek(from);
  for (;;) {
    double v = 0;
    std::int64_t off = 0;
    std::string_view text;
    const auto st = tok.Next(v, off, text);
    if (st != OskTokenizer::Status::Value) {
      r.last = st;
      return r;
    }
    r.values.push_back(v);
    r.offsets.push_back(off);
  }
}

bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A whole number that fits a packet word: what a value not wanted may read
// as 0 for.
bool Skippable(double v) {
  return v == std::trunc(v) && v >= kOskPacketWordMin && v <= kOskPacketWordMax;
}

// Reads `file` from `from` with the cursor in groups of `group` values,
// wanting the values whose bit is set in `pattern` (repeating every 64),
// and compares with the tokenizer; `baseLoops`: with the loops built for
// every machine rather than those the machine may run.  `readBits`: with
// the form that leaves the values passed over as they stand and says which
// values may not be small whole numbers: those it does not name must be.
// `lend`: the cursor is lent the file's first `lend` bytes from `from` on
// (cut to the file) and reads the rest itself.
void ExpectAsTokenizer(const PositionedFile& file, std::int64_t from, size_t block, int group,
                       std::uint64_t pattern, bool baseLoops, const std::string& where,
                       bool readBits = false, std::int64_t lend = -1) {
  const Read expected = ByTokenizer(file, from);
  OskValueCursor cursor(file, block, baseLoops);
  std::vector<std::uint8_t> lent;
  if (lend >= 0) {
    lent.resize(static_cast<size_t>(std::min(lend, file.Size() - from)) + 1);
    file.Read(from, lent.data(), static_cast<std::int64_t>(lent.size()) - 1);
    cursor.Seek(from, lent.data(), from, static_cast<std::int64_t>(lent.size()) - 1);
  } else {
    cursor.Seek(from);
  }
  const std::uint64_t wanted[4] = {pattern, pattern, pattern, pattern};
  // A value no read gives: what a value passed over must still hold.
  const double untouched = std::bit_cast<double>(std::uint64_t{0x7FF4000000C0FFEEULL});
  std::vector<double> values(static_cast<size_t>(group));
  std::uint64_t read[4];
  size_t at = 0;
  for (;;) {
    std::int64_t offset = -1;
    std::fill(values.begin(), values.end(), untouched);
    std::fill(std::begin(read), std::end(read), ~std::uint64_t{0});
    const bool ok = readBits ? cursor.NextValues(values.data(), group, wanted, offset, read)
                             : cursor.NextValues(values.data(), group, wanted, offset);
    const size_t got = ok ? static_cast<size_t>(group)
                          : std::min(static_cast<size_t>(group), expected.values.size() - at);
    for (size_t k = 0; k < got && at + k < expected.values.size(); ++k) {
      const double want = expected.values[at + k];
      const double v = values[k];
      const bool isWanted = (pattern >> (k % 64)) & 1;
      if (readBits && ok) {
        const bool unsure = (read[k / 64] >> (k % 64)) & 1;
        if (unsure || isWanted) {
          ASSERT_TRUE(SameDouble(v, want))
              << where << ": value " << at + k << " " << v << " vs " << want;
        } else {
          ASSERT_TRUE(SameDouble(v, want) || SameDouble(v, untouched))
              << where << ": value " << at + k << " " << v << " vs " << want;
        }
        if (!unsure) {
          ASSERT_TRUE(Skippable(want))
              << where << ": value " << at + k << " " << want << " not said to be unsure";
        }
      } else if (readBits) {
        ASSERT_TRUE(SameDouble(v, want) || (SameDouble(v, untouched) && Skippable(want)))
            << where << ": value " << at + k << " " << v << " vs " << want;
      } else if (isWanted) {
        ASSERT_TRUE(SameDouble(v, want))
            << where << ": value " << at + k << " " << v << " vs " << want;
      } else {
        ASSERT_TRUE(SameDouble(v, want) || (v == 0 && Skippable(want)))
            << where << ": value " << at + k << " " << v << " vs " << want;
      }
    }
    if (at < expected.offsets.size() && (ok || got > 0)) {
      EXPECT_EQ(offset, expected.offsets[at]) << where << ": value " << at;
    }
    if (!ok) {
      EXPECT_LE(at, expected.values.size()) << where;
      EXPECT_GT(at + static_cast<size_t>(group), expected.values.size()) << where;
      EXPECT_EQ(cursor.LastStatus(), expected.last) << where << " at value " << at;
      return;
    }
    at += static_cast<size_t>(group);
    ASSERT_LE(at, expected.values.size()) << where << ": values read past the end";
  }
}

class OskValueCursorTest : public ::testing::Test {
 protected:
  std::string Write(const std::string& text) {
    const std::string p = dir_.Path("values.txt");
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  void ExpectAllWays(const std::string& text, const std::string& name) {
    const PositionedFile file(Write(text));
    ASSERT_TRUE(file.IsOpen());
    for (const size_t block : {size_t{384}, size_t{1000}, size_t{1} << 18}) {
      for (const int group : {1, 7, 136}) {
        for (const std::uint64_t pattern :
             {~std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{0x11}, std::uint64_t{0}}) {
          for (const bool base : {false, true}) {
            for (const bool readBits : {false, true}) {
              const std::string where = name + ", block " + std::to_string(block) + ", groups of " +
                                        std::to_string(group) + ", wanted " +
                                        std::to_string(pattern) + (base ? ", base loops" : "") +
                                        (readBits ? ", read bits" : "");
              ExpectAsTokenizer(file, 0, block, group, pattern, base, where, readBits);
            }
          }
        }
      }
    }
    // Lent bytes that end at a value, a separator or inside a window's
    // margin, and all of the file.
    for (const std::int64_t lend :
         {std::int64_t{0}, std::int64_t{97}, std::int64_t{700}, std::int64_t{1001}, file.Size()}) {
      for (const int group : {7, 136}) {
        for (const std::uint64_t pattern : {~std::uint64_t{0}, std::uint64_t{0x11}}) {
          const std::string where = name + ", lent " + std::to_string(lend) + ", groups of " +
                                    std::to_string(group) + ", wanted " + std::to_string(pattern);
          ExpectAsTokenizer(file, 0, 1000, group, pattern, false, where, true, lend);
        }
      }
    }
  }
  test::TempDir dir_{"osk_cursor"};
};

TEST_F(OskValueCursorTest, SampleReadsAsTheTokenizerReadsIt) {
  std::ifstream in(std::string(TAVIRON_SOURCE_DIR) + "/sample/osk_sample.txt", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  ExpectAllWays(all.str(), "sample");
}

// Texts whose values and separators fall every way against the windows:
// each case repeated with a growing run of blanks before it shifts it by
// one byte at a time across a window's end.
TEST_F(OskValueCursorTest, EveryKindOfValueReadsAsTheTokenizerReadsIt) {
  const std::pair<const char*, std::string> cases[] = {
      {"small", "0,1,-2,33,-444,5555,-6666"},
      {"five digits and more", "12345,-32768,65535,99999,123456789,1234567890123456"},
      {"five digits at a packet word's bounds",
       "65535,65536,-32768,-32769,10000,-10000,00000,-00000,09999,65534,-32767,99999,-99999"},
      {"five digits then a byte of a value", "65535x,1,32768.5,1,-32768e0,1,12345-,1"},
      {"sixteen digits and more", "12345678901234567,-99999999999999999,000000000000000001"},
      {"leading zeros and minus zero", "0002,-0,-0000,00000"},
      {"not plain", "+5,1.5,-2.5e3,1e2,.5,5."},
      {"separators", "1 ,2\t3\r\n4,\r\n5 , 6\n\n\n7,   8"},
      {"long run of blanks", "1," + std::string(200, ' ') + "2"},
      {"run of blanks longer than a block", "1,\n" + std::string(1500, ' ') + "2"},
      {"empty value", "1,2,,3"},
      {"empty value across blanks", "1,2, \r\n ,3"},
      {"comma then blanks then value", "1,\r\n2"},
      {"not a number", "1,12x,3"},
      {"sign alone", "1,-,3"},
      {"two signs", "1,--3,4"},
      {"sign inside", "1,1-2,3"},
      {"not finite", "1,inf,3"},
      {"too long", "1," + std::string(100, '7') + ",3"},
      {"a byte of no kind", std::string("1,2\0003,4", 8)},
      {"ends in a comma", "1,2,3,"},
      {"ends in a value", "1,2,3"},
  };
  for (const auto& [name, text] : cases) {
    for (int shift = 0; shift < 70; shift += 3) {
      const std::string shifted = std::string(static_cast<size_t>(shift), ' ') + text;
      std::string repeated;
      while (repeated.size() < 2000) repeated += shifted + ",";
      // The case once at the end of the file, where the tokenizer reads it.
      ExpectAllWays(repeated + shifted, std::string(name) + ", shifted " + std::to_string(shift));
      if (HasFailure()) return;
    }
  }
}

// Every byte inside a value and between two values, at each place of a
// 32-byte half of a window that differs: each is a separator, a digit, a
// sign or a byte the tokenizer names, as it says.
TEST_F(OskValueCursorTest, EveryByteReadsAsTheTokenizerReadsIt) {
  std::string values;
  for (int k = 0; k < 40; ++k) values += std::to_string(k * 37) + ",";
  for (int byte = 0; byte < 256; ++byte) {
    for (const int shift : {0, 1, 31, 32, 63}) {
      for (const char* around : {"12#3", "12,#3"}) {
        std::string text =
            values.substr(0, static_cast<size_t>(64 + shift)) + around + ",4," + values;
        text[text.find('#')] = static_cast<char>(byte);
        const PositionedFile file(Write(text));
        ASSERT_TRUE(file.IsOpen());
        for (const bool base : {false, true}) {
          for (const std::uint64_t pattern : {~std::uint64_t{0}, std::uint64_t{0}}) {
            ExpectAsTokenizer(file, 0, size_t{1} << 18, 136, pattern, base,
                              "byte " + std::to_string(byte) + " in " + around + ", shifted " +
                                  std::to_string(shift) + (base ? ", base loops" : ""),
                              /*readBits=*/pattern == 0);
          }
        }
        if (HasFailure()) return;
      }
    }
  }
}

// Random texts from the pieces above: values of every length, separators
// and now and then something the fast path leaves to the tokenizer.
TEST_F(OskValueCursorTest, RandomTextsReadAsTheTokenizerReadsThem) {
  std::mt19937 random(20270104);
  const std::vector<std::string> odd = {"+7", "1.5", "-", ",", " , ", "1e3", "x", "-0"};
  for (int round = 0; round < 40; ++round) {
    std::string text;
    const int values = 300 + static_cast<int>(random() % 2000);
    const bool faults = round % 4 == 3;
    for (int k = 0; k < values; ++k) {
      const int digits =
          static_cast<int>(random() % 20 < 16 ? random() % 4 + 1 : random() % 18 + 1);
      if (random() % 3 == 0) text += '-';
      for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
      if (faults && random() % 200 == 0) text += odd[random() % odd.size()];
      const unsigned sep = random() % 16;
      text += sep < 10 ? "," : sep < 12 ? "\n" : sep < 13 ? "\r\n" : sep < 14 ? ", " : " ";
    }
    ExpectAllWays(text, "random text " + std::to_string(round));
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace taviron
