// The field syntax shared by the configuration files.
#include <gtest/gtest.h>

#include "core/calibration/field_reader.h"

namespace taviron {
namespace {

// Feeds literal texts to FieldReader, which hands out one field per call and returns nullopt for a
// field of the wrong type or at the end of the text. Commas and line ends both separate fields, so
// the order of the Read calls alone decides how a text is understood. The last two tests cover
// ParseNumber, which takes one whole text, and ReadWholeFile.
TEST(FieldReaderTest, FieldsRunAcrossCommasAndLines) {
  FieldReader r("  12, \"a, b\" ,plain text  \r\n\t-3.5 7\n\n\"x\"\r\n\r\n  ");
  EXPECT_EQ(r.ReadInteger(-100, 100), 12);
  EXPECT_EQ(r.ReadText(), "a, b");
  EXPECT_EQ(r.ReadText(), "plain text");
  EXPECT_EQ(r.Line(), 2);
  EXPECT_EQ(r.ReadReal(), -3.5);
  // A number ends at a space: the next number follows on the same line.
  EXPECT_EQ(r.ReadInteger(0, 10), 7);
  EXPECT_FALSE(r.AtEnd());
  EXPECT_EQ(r.Line(), 4);
  EXPECT_EQ(r.ReadText(), "x");
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(r.ReadText(), std::nullopt);
  EXPECT_EQ(r.ReadReal(), std::nullopt);
}

// Numbers may lack the digit before or after the point and may carry a signed exponent.
TEST(FieldReaderTest, NumbersOfThePressureWriterReadBack) {
  FieldReader r(" 22,  .0132, -.5 \r\n 1E-07, +4., 1.5e3");
  EXPECT_EQ(r.ReadInteger(-32768, 32767), 22);
  EXPECT_EQ(r.ReadReal(), 0.0132);
  EXPECT_EQ(r.ReadReal(), -0.5);
  EXPECT_EQ(r.ReadReal(), 1e-7);
  EXPECT_EQ(r.ReadReal(), 4.0);
  EXPECT_EQ(r.ReadReal(), 1500.0);
  EXPECT_TRUE(r.AtEnd());
}

// An integer must fit the given range, so 40000 fails against 32767, and 1e999 fails because it
// overflows a double.
TEST(FieldReaderTest, WrongTypesAreRefusedAndReportedRaw) {
  const struct {
    const char* text;
    bool asInteger;
  } bad[] = {{"abc", true},    {"12.5", true}, {"40000", true}, {"1e3", true},    {"", true},
             {"abc", false},   {"inf", false}, {"nan", false},  {"1e999", false}, {"0x10", false},
             {"1.2.3", false}, {".", false},   {"-", false},    {"1e", false}};
  for (const auto& c : bad) {
    FieldReader r(c.text);
    // The marker shows that raw is also written for the empty field, where it must become an empty
    // string.
    std::string raw = "unset";
    const bool ok =
        c.asInteger ? r.ReadInteger(-32768, 32767, &raw).has_value() : r.ReadReal(&raw).has_value();
    EXPECT_FALSE(ok) << c.text;
    EXPECT_EQ(raw, c.text);
  }
}

// The refused field is consumed together with its comma; otherwise the second call would meet
// "abc" again.
TEST(FieldReaderTest, ReaderMovesPastAFaultyField) {
  FieldReader r("abc, 5");
  EXPECT_EQ(r.ReadInteger(0, 9), std::nullopt);
  EXPECT_EQ(r.ReadInteger(0, 9), 5);
}

// An open quote ends with its line and keeps the comma inside, so the 7 on the next line remains a
// field of its own.
TEST(FieldReaderTest, QuotedNumberAndUnterminatedQuote) {
  FieldReader r("\"42\", \"open text, to the line end\n7");
  EXPECT_EQ(r.ReadInteger(0, 100), 42);
  EXPECT_EQ(r.ReadText(), "open text, to the line end");
  EXPECT_EQ(r.ReadInteger(0, 100), 7);
}

TEST(ParseNumberTest, BoxTexts) {
  EXPECT_EQ(ParseNumber("      0.5000"), 0.5);
  EXPECT_EQ(ParseNumber("   -12.5000  "), -12.5);
  EXPECT_EQ(ParseNumber("25"), 25.0);
  EXPECT_EQ(ParseNumber("-32768"), -32768.0);
  EXPECT_EQ(ParseNumber(""), std::nullopt);
  EXPECT_EQ(ParseNumber("   "), std::nullopt);
  EXPECT_EQ(ParseNumber("12a"), std::nullopt);
  EXPECT_EQ(ParseNumber("1 2"), std::nullopt);
  EXPECT_EQ(ParseNumber("1,5"), std::nullopt);
}

TEST(ReadWholeFileTest, MissingFileOrFolderFails) {
  std::string out;
  EXPECT_FALSE(ReadWholeFile("/nonexistent/taviron/file.txt", out));
  // A folder can often be opened like a file on Linux and only fails when read, so success in
  // opening is not enough.
  EXPECT_FALSE(ReadWholeFile("/tmp", out));
}

}  // namespace
}  // namespace taviron
