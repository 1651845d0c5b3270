#pragma once

// The pass/fail evaluation of a short-form test: the eight result pages
// with every value and verdict, the sub-system roll-up, the test result and
// the packet-collection message.  The window lays the pages out as they
// stand here.

#include <string>
#include <vector>

#include "core/shorttest/test_data.h"
#include "core/shorttest/test_mode.h"
#include "core/shorttest/test_ranges.h"

namespace taviron {

// One check of a row: a derived quantity against a limit pair of the range
// table.
struct ResultLimit {
  // What was checked, as the report names it: "28V", "5V" (the current
  // increases), "Increase" (the temperature increase), "First - Final"
  // (the AD590 drift); "" for the value or readings themselves.
  std::string quantity;
  double min = 0;
  double max = 0;
  bool pass = true;
};

struct ResultRow {
  std::string name;
  // The cells between the row name and its verdict, as shown: values, the
  // fixed "n.m.  " texts of the reactor pages and the unit where the table
  // has a unit column.
  std::vector<std::string> cells;
  bool pass = true;  // "Pass"; a failing row shows "Fail" in red
  // The checks the verdict was made from, in the order of the cells; none
  // for a sub-system row, which rolls up its page.
  std::vector<ResultLimit> limits;
  // Why a row has no value to judge: "not measured" (a failure) or "not
  // evaluated" (the EAFT RF frequency, which keeps "Pass").
  std::string note;
  // The first packet (slot 1..8) of the test that some reading of the row
  // should have come from but was not collected; 0 when every reading was.
  // Such a row is not judged: its verdict reads "missing (packet n)" and it
  // is counted apart from the rows that failed on their values.  It still
  // keeps `pass` false, so a test with missing readings is never "Passed".
  int missingPacket = 0;
  std::string Verdict() const;
};

// A header over several columns ("Readings", "Temperatures (oC)").
struct HeaderGroup {
  std::string text;
  int firstColumn = 0;  // column index in `headers`
  int span = 1;
};

struct ResultTable {
  // One header per column: the row name column, the cells, the verdict.
  std::vector<std::string> headers;
  std::vector<HeaderGroup> groups;
  std::vector<ResultRow> rows;
  // Index in `cells` of the unit column; -1 when the table has none.
  int unitCell = -1;
  bool AllPass() const;
};

// The rows of the result pages (not the sub-system roll-up) that failed on
// their judged values, and those that could not be judged because a packet
// was missing.
struct ResultCounts {
  int failed = 0;
  int missing = 0;
};

struct ResultPage {
  std::string tab;
  std::vector<ResultTable> tables;  // the summary page has two
};

// Tab order of the pages.
enum ResultPageIndex {
  kSummaryPage,
  kSensorsPage,
  kValvesPage,
  kInjectorPage,
  kHeatersPage,
  kLargeReactorsPage,
  kSmallReactorsPage,
  kLValvesPage,
  kResultPageCount
};

struct ShortTestResult {
  ShortTestMode mode = ShortTestMode::CruisePhase;
  std::string modeTitle;          // "Cruise Phase Mode" or "Extended AFT"
  std::string startCaption;       // "Test started at Lander time <t> seconds"
  std::vector<ResultPage> pages;  // kResultPageCount pages in tab order
  bool passed = true;
  std::string resultText;  // "Passed", or "Fail" (red)
  std::string message;     // packet-collection message
  bool messageRed = false;

  ResultCounts Counts() const;
  // "Passed", "Fail", or "Fail (2 failed, 5 missing)" with the counts.
  std::string VerdictText() const;

  // Rows of the summary page's rail table and sub-system table.
  const ResultTable& Rails() const { return pages[kSummaryPage].tables[0]; }
  const ResultTable& SubSystems() const { return pages[kSummaryPage].tables[1]; }
};

inline constexpr const char* kResultLabelText = "Test Result   -  ";

// Evaluates the converted readings of `data` against `ranges`.
ShortTestResult EvaluateShortTest(const ShortTestData& data, const TestRangeTable& ranges,
                                  ShortTestMode mode);

// The packet-collection message for the missing slots (element s true when
// slot s is missing).
std::string PacketCollectionMessage(const std::array<bool, kTestSlotCount + 1>& missing);

}  // namespace taviron
