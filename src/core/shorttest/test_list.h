#pragma once

// The list of short-form tests in the loaded file.  A test is recognised by
// its first auxiliary data packet: the entries that follow it within seven
// sequence counts are all auxiliary data, and the packet's reading count and
// four channel words have the fixed values of the mode.

#include <cstdint>
#include <string>
#include <vector>

#include "core/shorttest/test_mode.h"
#include "core/telemetry/packet_reader.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

struct ShortTestList {
  // ScienceList entry numbers of the tests found, in list order (test n is
  // element n - 1).
  std::vector<std::int64_t> TestEntryList;
  // One list item per test.
  std::vector<std::string> Items;
  std::string FirstLine;
  std::string SecondLine;

  int Count() const { return static_cast<int>(TestEntryList.size()); }
  // ScienceList entry of test n (1-based); 0 when there is no test n.
  std::int64_t EntryOfTest(std::int64_t n) const;
};

// True when ScienceList entry i starts a short-form test of the mode.
bool IsShortTestStart(const EntryList& science, std::int64_t i, PacketReader& reader,
                      ShortTestMode mode);

// Scans every science entry; fills the entries, items and message lines.
ShortTestList FindShortTests(const PacketStore& store, PacketReader& reader, ShortTestMode mode);

// The message lines for n tests found.
std::string ShortTestListFirstLine(int n);
std::string ShortTestListSecondLine(int n);

// "N     Short form test" + sequence count right-aligned in 9 characters +
// lander time right-aligned in 15; numbers longer than their field are
// written whole.
std::string ShortTestItemText(std::int64_t n, std::int64_t sequenceCount, std::int64_t landerTime);

// Column headers set over the item columns in a fixed-pitch font: "Seq.
// Count" over the sequence count field, "Lander time (s)" ending with the
// lander time field.
std::string ShortTestListHeader();

}  // namespace taviron
