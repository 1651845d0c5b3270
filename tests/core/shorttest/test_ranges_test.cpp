// The test range file: path, records, and the faults a message must name.
#include <gtest/gtest.h>

#include <string>

#include "core/calibration/field_reader.h"
#include "core/shorttest/short_test_run.h"
#include "core/shorttest/test_ranges.h"
#include "support/hostile_inputs.h"
#include "support/short_test_fixture.h"

namespace taviron {
namespace {

using testing_shorttest::RangeFileText;

// Checks the reading of the limits that test readings are compared with, from raw text to the path
// of the file on disk. ParseTestRanges works on text already in memory and uses the path it is
// given for its messages, while LoadTestRanges opens the file itself. Both return a result that
// holds either a table or an error, so a test checks which one is set before it looks inside. The
// valid text comes from RangeFileText, and the fault cases cut it short or swap one line of it.
TEST(TestRanges, ReadsThirtyEightRecordsAndIgnoresTheRest) {
  std::string text = RangeFileText({{11, {-1.5, 2, 3, 4, 5, 6.25}}});
  // A 39th line whose limits are not numbers: it would be a fault if it were read, so success
  // shows that parsing ends after record 38.
  text += "\"Extra\", x, y\r\n";
  const TestRangeResult r = ParseTestRanges("ranges.txt", text);
  ASSERT_TRUE(r.table) << r.error->message;
  // The table is indexed by record number from 1, so 11 is the record overridden above.
  const RangeRecord& heater = (*r.table)[11];
  EXPECT_EQ(heater.ItemName, "Item 11");
  EXPECT_DOUBLE_EQ(heater.Min1, -1.5);
  EXPECT_DOUBLE_EQ(heater.Max3, 6.25);
  EXPECT_DOUBLE_EQ((*r.table)[36].Min3, 380);
  // The first argument picks the pair of limits, and both ends belong to the range: pair 3 runs
  // from 5 to 6.25, so 5 and 6.25 pass and 6.26 fails.
  EXPECT_TRUE(heater.Within(3, 5));
  EXPECT_TRUE(heater.Within(3, 6.25));
  EXPECT_FALSE(heater.Within(3, 6.26));
  EXPECT_FALSE(heater.Within(1, -1.51));
}

TEST(TestRanges, QuotedNameMayHoldCommasAndFieldsMaySpanLines) {
  // The comma inside the quotes must not split the name, and the line break after the third field
  // must not end the record, which needs seven fields.
  std::string text = "\"Pressure Gauge 1, bar\" , 0, 0,\r\n 0, 0, 0.5, 1.5\r\n";
  const std::string rest = RangeFileText();
  // Drops the first standard record, as the one above takes its place. Record 2 must then still be
  // "Item 2", which shows that no field has slipped.
  text += rest.substr(rest.find("\r\n") + 2);
  const TestRangeResult r = ParseTestRanges("ranges.txt", text);
  ASSERT_TRUE(r.table) << r.error->message;
  EXPECT_EQ((*r.table)[1].ItemName, "Pressure Gauge 1, bar");
  EXPECT_DOUBLE_EQ((*r.table)[1].Max3, 1.5);
  EXPECT_EQ((*r.table)[2].ItemName, "Item 2");
}

struct FaultCase {
  const char* label;
  std::string text;
  std::vector<std::string> named;  // texts the message must contain
};

class RangeFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RangeFaults, MessageNamesFileRecordAndField) {
  const FaultCase& c = GetParam();
  // No file is opened here; the path only has to come back in the error, both as its own field and
  // inside the message.
  const TestRangeResult r = ParseTestRanges("/cfg/CSS EAFT Mode.txt", c.text);
  ASSERT_FALSE(r.table);
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->file, "/cfg/CSS EAFT Mode.txt");
  EXPECT_NE(r.error->message.find("/cfg/CSS EAFT Mode.txt"), std::string::npos);
  for (const std::string& part : c.named) {
    EXPECT_NE(r.error->message.find(part), std::string::npos) << r.error->message;
  }
}

// Counts records from 1 and relies on one record per CRLF line: for record 3 it steps over two
// line ends. The new line is passed without CRLF, since the tail still begins with the old one.
// The record must exist in the text.
std::string ReplaceLine(int record, const std::string& line) {
  std::string text = RangeFileText();
  size_t start = 0;
  for (int n = 1; n < record; ++n) start = text.find("\r\n", start) + 2;
  const size_t end = text.find("\r\n", start);
  return text.substr(0, start) + line + text.substr(end);
}

// The cut comes after the nth CRLF, so a caller can append another record directly, as
// LastRecordShort does.
std::string FirstRecords(int n) {
  std::string text = RangeFileText();
  size_t end = 0;
  for (int k = 0; k < n; ++k) end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

// Fields are counted from the name as 1, so "abc" in LimitNotANumber is field 4, Min2. A short
// file is reported at the first record it lacks: 36 records give record 37. The last record with a
// name and three limits lacks field 5, Max2. 1e999 is well formed but too large for a double, so
// it gets a message of its own. A huge token is quoted by its beginning and its length, which
// keeps the message readable.
INSTANTIATE_TEST_SUITE_P(
    Faults, RangeFaults,
    ::testing::Values(
        FaultCase{"LimitNotANumber",
                  ReplaceLine(12, "\"Manifold 2\", 1, 2, abc, 4, 5, 6"),
                  {"record 12", "field 4 (Min2)", "abc", "line 12"}},
        FaultCase{
            "TooFewRecords", FirstRecords(36), {"record 37", "holds 36 records", "38 are needed"}},
        FaultCase{"LastRecordShort",
                  FirstRecords(37) + "\"RF\", 1, 2, 3\r\n",
                  {"record 38", "field 5 (Max2)", "missing"}},
        FaultCase{"EmptyFile", "", {"record 1", "holds 0 records"}},
        FaultCase{"LimitBeyondAnyNumber",
                  ReplaceLine(3, "\"Gauge 3\", 0, 0, 0, 0, 1e999, 2"),
                  {"record 3", "field 6 (Min3)", "'1e999' is out of range"}},
        FaultCase{"HugeTokenIsQuotedShort",
                  ReplaceLine(2, "\"Gauge 2\", " + std::string(500'000, '-') + ", 0, 0, 0, 0, 0"),
                  {"record 2",
                   "'--------------------------------... (500000 "
                   "bytes)' is not a number"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TestRanges, MissingFileIsNamed) {
  const TestRangeResult r = LoadTestRanges("/nowhere/QM EAFT Mode.txt");
  ASSERT_FALSE(r.table);
  EXPECT_NE(r.error->message.find("/nowhere/QM EAFT Mode.txt"), std::string::npos);
  EXPECT_NE(r.error->message.find("cannot be opened"), std::string::npos);
}

TEST(TestRanges, ARangeFileIsASmallRegularFile) {
  hostile::Watchdog watchdog;
  hostile::HostileFolder folder;
  // For each kind the message must give both the path and the particular cause, so a general
  // failure to open is not enough.
  for (const hostile::NotAFile& kind : hostile::kNotAFile) {
    const std::string p = folder.Make("CSS EAFT Mode.txt", kind);
    const TestRangeResult r = LoadTestRanges(p);
    ASSERT_TRUE(r.error) << kind.name;
    EXPECT_NE(r.error->message.find("Test range file " + p + " cannot be opened (it " + kind.cause),
              std::string::npos)
        << r.error->message;
  }
  // The records are valid and only line ends follow them, so size is the one reason to refuse this
  // file. The padding alone has the length of the limit, and the records take it over.
  const std::string big =
      folder.Write("CSS EAFT Mode.txt", RangeFileText() + std::string(kMaxFieldFileBytes, '\n'));
  const TestRangeResult large = LoadTestRanges(big);
  ASSERT_TRUE(large.error);
  EXPECT_EQ(large.error->message,
            "Test range file " + big + " is larger than 1 MiB, the most a range file may hold");
  // The three bytes are a UTF-8 byte order mark; it must be skipped, not taken as part of the
  // first name.
  EXPECT_TRUE(LoadTestRanges(folder.Write("bom.txt", "\xEF\xBB\xBF" + RangeFileText())).table);
}

// Format and mode are joined by a space and followed by " Mode.txt". The relative path keeps
// backslashes; TestRangePath turns it into one that can be opened.
TEST(TestRanges, RelativePathJoinsFormatAndMode) {
  EXPECT_EQ(TestRangeRelativePath("FM", "Cruise Phase"),
            "\\EGSE_Info\\Test Ranges\\FM Cruise Phase Mode.txt");
  EXPECT_EQ(TestRangeRelativePath("QM", "EAFT"), "\\EGSE_Info\\Test Ranges\\QM EAFT Mode.txt");
}

class RangePath : public testing_shorttest::ShortTestFixture {};

TEST_F(RangePath, FoundBelowTheBaseDirectoryWhateverTheCaseOfEgseInfo) {
  State().Adopt(PacketStore{}, Path("empty.dat"), FileFormat::GRM);
  State().SetTestMode("EAFT");
  // The fixture's folder is "EGSE_info"; the range path asks for "EGSE_Info".
  EXPECT_EQ(TestRangePath(State()), BaseDir() + "/EGSE_info/Test Ranges/GRM EAFT Mode.txt");
  EXPECT_TRUE(LoadTestRanges(TestRangePath(State())).table);
}

}  // namespace
}  // namespace taviron
