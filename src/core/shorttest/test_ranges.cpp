/*
 * Turns the text of a range file into the table of limit pairs that readings are judged against.
 * LoadTestRanges reads the file and passes its text to ParseTestRanges, which takes the fields in
 * strict order and stops at the first fault. A failure at either stage comes back as an error text
 * naming the file, with no table set.
 */
#include "core/shorttest/test_ranges.h"

#include "core/calibration/field_reader.h"
#include "core/telemetry/input_file.h"
#include "core/telemetry/sha256.h"

namespace taviron {

namespace {

constexpr const char* kFieldNames[] = {"ItemName", "Min1", "Max1", "Min2", "Max2", "Min3", "Max3"};

std::string FieldText(int record, int field) {
  return "record " + std::to_string(record) + ", field " + std::to_string(field) + " (" +
         kFieldNames[field - 1] + ")";
}

}  // namespace

// Both limits are inclusive: with Min1 = 2 and Max1 = 5, the values 2 and 5 pass. A NaN fails both
// comparisons and so is never within, and neither is anything for a pair number outside 1 to 3.
bool RangeRecord::Within(int pair, double x) const {
  switch (pair) {
    case 1:
      return Min1 <= x && x <= Max1;
    case 2:
      return Min2 <= x && x <= Max2;
    case 3:
      return Min3 <= x && x <= Max3;
    default:
      return false;
  }
}

double RangeRecord::Min(int pair) const {
  return pair == 1 ? Min1 : pair == 2 ? Min2 : pair == 3 ? Min3 : 0;
}

double RangeRecord::Max(int pair) const {
  return pair == 1 ? Max1 : pair == 2 ? Max2 : pair == 3 ? Max3 : 0;
}

// The table is built locally and moved into the result only after the last record, so a caller
// never sees a partly filled one.
TestRangeResult ParseTestRanges(const std::string& path, const std::string& text) {
  TestRangeResult result;
  auto fail = [&](const std::string& fault) {
    result.error = ConfigError{path, "Test range file " + PrintablePath(path) + ": " + fault};
    return result;
  };
  TestRangeTable table;
  FieldReader reader(text);
  for (int n = 1; n <= kRangeRecordCount; ++n) {
    RangeRecord& record = table[n];
    if (reader.AtEnd()) {
      // Record n is the one that could not start, so n - 1 are complete: a file ending after three
      // records fails at n = 4 and reports 3.
      return fail(FieldText(n, 1) + " is missing (line " + std::to_string(reader.Line()) +
                  "): the file holds " + std::to_string(n - 1) + " records, " +
                  std::to_string(kRangeRecordCount) + " are needed");
    }
    // Taken before the read, so that the message gives the line where the reader stood when it
    // began the field.
    const int nameLine = reader.Line();
    auto name = reader.ReadText();
    if (!name)
      return fail(FieldText(n, 1) + " on line " + std::to_string(nameLine) + " cannot be read");
    record.ItemName = *name;
    const std::string item = Printable(record.ItemName);
    // In file order, matching kFieldNames: field f is stored through limits[f - 2], so field 2
    // sets Min1 and field 7 sets Max3.
    double* limits[] = {&record.Min1, &record.Max1, &record.Min2,
                        &record.Max2, &record.Min3, &record.Max3};
    for (int f = 2; f <= 7; ++f) {
      const int line = reader.Line();
      if (reader.AtEnd()) {
        return fail(FieldText(n, f) + " is missing at the end of the file (record " +
                    std::to_string(n) + " \"" + item + "\" needs 7 fields)");
      }
      std::string raw;
      auto value = reader.ReadReal(&raw);
      if (!value) {
        return fail(FieldText(n, f) + " on line " + std::to_string(line) + ": " +
                    NumberFaultText(raw) + " (record \"" + item + "\")");
      }
      *limits[f - 2] = *value;
    }
  }
  result.table = std::move(table);
  return result;
}

TestRangeResult LoadTestRanges(const std::string& path) {
  std::string text;
  if (std::optional<InputFault> fault = ReadFieldFile(path, text)) {
    TestRangeResult result;
    const std::string p = PrintablePath(path);
    std::string why;
    switch (fault->kind) {
      case InputFaultKind::Missing:
        why = " cannot be opened (it does not exist)";
        break;
      case InputFaultKind::TooLarge:
        why = " " + fault->what + ", the most a range file may hold";
        break;
      case InputFaultKind::NotRegular:
        why = " cannot be opened (it " + fault->what + ")";
        break;
      case InputFaultKind::Unreadable:
      case InputFaultKind::ReadFailed:
        why = " " + fault->what;
        break;
    }
    result.error = ConfigError{path, "Test range file " + p + why};
    return result;
  }
  TestRangeResult result = ParseTestRanges(path, text);
  // The hash covers the same text that was parsed and is set only when parsing gave a table.
  if (result.table) result.sha256 = Sha256Hex(text);
  return result;
}

// The texts "OSK" and "EAFT" give "\EGSE_Info\Test Ranges\OSK EAFT Mode.txt"; the leading
// backslash lets the result be appended to a directory.
std::string TestRangeRelativePath(std::string_view format, std::string_view testMode) {
  return "\\EGSE_Info\\Test Ranges\\" + std::string(format) + " " + std::string(testMode) +
         " Mode.txt";
}

}  // namespace taviron
