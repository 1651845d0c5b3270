// Fields between delimiters: quoted only when they would split or break a
// line, with inner quotes doubled.
#include <gtest/gtest.h>

#include "core/export/analysis_columns.h"
#include "core/export/export_settings.h"
#include "core/export/export_text.h"
#include "core/telemetry/input_file.h"

namespace taviron {
namespace {

// The same text is quoted or left alone depending on the delimiter: "Reactor 1, tip" gets quotes
// between commas and none between tabs. A quote, line feed or carriage return inside the field
// brings quotes with any of the delimiters tried here, and an empty field stays empty.
TEST(DelimitedFieldTest, QuotesOnlyWhatWouldSplitTheLine) {
  struct Case {
    const char* field;
    char delimiter;
    const char* written;
  };
  const Case cases[] = {
      {"Reactor 1", ',', "Reactor 1"},
      {"Reactor 1, tip", ',', "\"Reactor 1, tip\""},
      {"Reactor 1, tip", '\t', "Reactor 1, tip"},
      {"Reactor 1; tip", ';', "\"Reactor 1; tip\""},
      {"a\tb", '\t', "\"a\tb\""},
      {"say \"hi\"", '\t', "\"say \"\"hi\"\"\""},
      {"two\nlines", ',', "\"two\nlines\""},
      {"cr\r", ';', "\"cr\r\""},
      {"", ',', ""},
      {"-5.86913740593862", ';', "-5.86913740593862"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DelimitedField(c.field, c.delimiter), c.written) << c.field;
    // The line starts with "x" to show that the field is added to what is there and doesn't
    // replace it.
    std::string line = "x";
    AppendDelimitedField(line, c.field, c.delimiter);
    EXPECT_EQ(line, std::string("x") + c.written);
  }
}

// TextOptions() turns the user's choices into what is written. In the Sheet layout a comma as both
// delimiter and decimal separator would split numbers, so 25,5 becomes 25.5 and the notice is due.
// Both Analysis cases write comma and full stop whatever was chosen, and give no notice.
TEST(WriterSettingsTest, DelimiterAndDecimalSeparatorAsWritten) {
  struct Case {
    ExportDelimiter delimiter;
    char user;
    ExportLayout layout;
    char writtenDelimiter;
    char writtenDecimal;
    bool notice;  // the dialog's one line about the full stop
  };
  const Case cases[] = {
      {ExportDelimiter::Tab, '.', ExportLayout::Sheet, '\t', '.', false},
      {ExportDelimiter::Semicolon, ',', ExportLayout::Sheet, ';', ',', false},
      {ExportDelimiter::Comma, ',', ExportLayout::Sheet, ',', '.', true},
      {ExportDelimiter::Comma, '.', ExportLayout::Sheet, ',', '.', false},
      {ExportDelimiter::Tab, ',', ExportLayout::Analysis, ',', '.', false},
      {ExportDelimiter::Comma, ',', ExportLayout::Analysis, ',', '.', false},
  };
  for (const Case& c : cases) {
    ExportWriterSettings s{c.delimiter, c.user, c.layout};
    const ExportTextOptions t = s.TextOptions();
    EXPECT_EQ(t.Delimiter(), c.writtenDelimiter);
    EXPECT_EQ(t.NumberSeparator(), c.writtenDecimal);
    EXPECT_EQ(s.DecimalSeparatorIsDelimiter(), c.notice);
  }
}

TEST(WriterSettingsTest, TypedNumbersTakeTheUsersDecimalSeparator) {
  const ExportWriterSettings comma{ExportDelimiter::Tab, ',', ExportLayout::Sheet};
  const ExportWriterSettings point{ExportDelimiter::Tab, '.', ExportLayout::Sheet};
  EXPECT_EQ(comma.ParseTypedNumber("25,5"), 25.5);
  // With a comma as the user's separator a full stop still counts as a decimal point, not as a
  // thousands mark: the result is 25.5, not 255. The reverse doesn't hold, as the last check of
  // typed numbers shows.
  EXPECT_EQ(comma.ParseTypedNumber("25.5"), 25.5);
  EXPECT_EQ(point.ParseTypedNumber("25.5"), 25.5);
  // No number, a second separator and empty text each give nullopt, so a caller can tell bad input
  // from a typed zero.
  for (const char* bad : {"warm", "25,5,1", ""})
    EXPECT_EQ(comma.ParseTypedNumber(bad), std::nullopt);
  EXPECT_EQ(point.ParseTypedNumber("25,5"), std::nullopt);

  EXPECT_EQ(DecimalSeparatorOf(","), ',');
  EXPECT_EQ(DecimalSeparatorOf("."), '.');
  // This separator is two bytes in UTF-8 and can't fit the single char returned, so the full stop
  // takes its place, as it does for empty text.
  EXPECT_EQ(DecimalSeparatorOf("\xD9\xAB"), '.');  // the Arabic decimal separator
  EXPECT_EQ(DecimalSeparatorOf(""), '.');
}

TEST(AnalysisColumnsTest, NamesCarryTheirUnitsInUtf8) {
  // Text that isn't valid UTF-8 is read as Windows-1252: byte E9 becomes C3 A9. In "cut \xC3(" the
  // C3 would open a two-byte sequence, but "(" can't continue it, so C3 is converted as well, to
  // C3 83. The German word is split into two literals because a hex escape would otherwise swallow
  // the "e" after 9F.
  const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
      {{"Reactor 1", "oC"}, "Reactor 1 [degC]"},
      {{" Spare ", ""}, "Spare"},
      {{"Pressure Gauge 1", "bar"}, "Pressure Gauge 1 [bar]"},
      {{"Temp\xE9rature", "V"}, "Temp\xC3\xA9rature [V]"},  // Windows-1252
      {{"\x80 rate", ""}, "\xE2\x82\xAC rate"},             // the euro sign
      {{"Gr\xC3\xBC\xC3\x9F"
        "e",
        "mm"},
       "Gr\xC3\xBC\xC3\x9F"
       "e [mm]"},  // UTF-8 stays
      {{"cut \xC3(", ""}, "cut \xC3\x83("},
  };
  for (const auto& [in, name] : cases) {
    EXPECT_EQ(AnalysisColumnName(in.first, in.second), name) << in.first;
  }

  // Sensor 2 is left without a label and sensor 9 lies past the five records; both fall back to
  // their number. "Twin" and " Twin" are equal once trimmed, so each gets its sensor number to
  // keep the column names distinct.
  SensorTable table;
  table.Records.resize(5);
  table[1].Label = "Reactor 1";
  table[3].Label = "Twin";
  table[4].Label = " Twin";
  EXPECT_EQ(SensorColumnNames(table, {1, 2, 3, 4, 9}, {"oC", "oC", "V", "V", ""}),
            (std::vector<std::string>{"Reactor 1 [degC]", "Sensor 2 [degC]", "Twin (sensor 3) [V]",
                                      "Twin (sensor 4) [V]", "Sensor 9"}));
}

}  // namespace
}  // namespace taviron

namespace taviron {
namespace {

// The limits are 2^20 lines and 2^14 columns. A file exactly at both limits gives an empty notice,
// and one line more brings the warning. When both are passed, the sentence on lines comes first
// and a space joins the two.
TEST(SpreadsheetLimitNoticeTest, WarnsPastTheRowsOrColumnsASpreadsheetKeeps) {
  const std::string rows =
      "The file has 1048577 lines; spreadsheets show only the first 1048576 of them.";
  const std::string columns =
      "The file has 18845 columns; spreadsheets show only the first 16384 of them.";
  const struct {
    std::int64_t lines, columns;
    std::string notice;
  } cases[] = {
      {1048576, 16384, ""},
      {1048577, 0, rows},
      {1030, 18845, columns},
      {1048577, 18845, rows + " " + columns},
  };
  for (const auto& c : cases) EXPECT_EQ(SpreadsheetLimitNotice(c.lines, c.columns), c.notice);
}

// Only a count of 1 takes the singular, so 0 reads "0 rows, 0 bytes". Thousands are grouped with
// commas, as in 151,234.
TEST(ExportSummaryLineTest, RowsBytesAndPathAsTheStatusBarShowsThem) {
  struct Case {
    std::int64_t rows, bytes;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, "Exported 0 rows, 0 bytes: /d/x.txt"},
      {1, 1, "Exported 1 row, 1 byte: /d/x.txt"},
      {322, 151234, "Exported 322 rows, 151,234 bytes: /d/x.txt"},
      {1048576, 1234567890, "Exported 1,048,576 rows, 1,234,567,890 bytes: /d/x.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExportSummaryLine("/d/x.txt", c.rows, c.bytes), c.expected);
  // A path that would break the line is shown escaped, as every message does.
  EXPECT_EQ(ExportSummaryLine("/d/a\nb", 2, 10),
            "Exported 2 rows, 10 bytes: " + PrintablePath("/d/a\nb"));
}

}  // namespace
}  // namespace taviron
