#pragma once

// The test range file of a file format and test mode: 38 records of an item
// name and three limit pairs (Min1/Max1, Min2/Max2, Min3/Max3).

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/calibration/config_tables.h"

namespace taviron {

inline constexpr int kRangeRecordCount = 38;

struct RangeRecord {
  std::string ItemName;  // read and not used
  double Min1 = 0, Max1 = 0;
  double Min2 = 0, Max2 = 0;
  double Min3 = 0, Max3 = 0;

  // Min p <= x <= Max p, bounds included (p = 1..3).
  bool Within(int pair, double x) const;
  // Min p and Max p (p = 1..3; 0 for another p).
  double Min(int pair) const;
  double Max(int pair) const;
};

struct TestRangeTable {
  // Records 1..38; index 0 unused.
  std::array<RangeRecord, kRangeRecordCount + 1> Records{};
  const RangeRecord& operator[](int n) const { return Records[static_cast<size_t>(n)]; }
  RangeRecord& operator[](int n) { return Records[static_cast<size_t>(n)]; }
};

struct TestRangeResult {
  std::optional<TestRangeTable> table;
  std::optional<ConfigError> error;
  // SHA-256 of the bytes the table was read from (LoadTestRanges only).
  std::string sha256;
};

// Reads the 38 records; anything after the 38th is ignored.  A missing file,
// a missing field or a limit that is not a number is an error naming the
// file, the record and the field.
TestRangeResult LoadTestRanges(const std::string& path);
TestRangeResult ParseTestRanges(const std::string& path, const std::string& text);

// "\EGSE_Info\Test Ranges\<format> <mode> Mode.txt", below BaseDirectory.
std::string TestRangeRelativePath(std::string_view format, std::string_view testMode);

}  // namespace taviron
