/*
 * Scans the science entries for the first packets of short-form tests and builds the texts that
 * present them. FindShortTests runs IsShortTestStart on each entry and, on a match, adds the entry
 * number and the item text together, so both vectors share one index and EntryOfTest can turn a
 * 1-based test number back into an entry. The two message lines are written after the scan, once
 * the count is final.
 */
#include "core/shorttest/test_list.h"

#include <algorithm>

#include "core/display/number_format.h"

namespace taviron {

namespace {

constexpr int kTestPacketSpan = 7;  // sequence counts after the first packet

struct ContentWord {
  int offset;
  int value;  // -1: the mode's first channel word
};
// Readings lie eight bytes apart from offset 24, so reading n has its channel word at 24 + 8 * (n
// - 1); reading 29 gives 248.
constexpr ContentWord kContentWords[] = {
    {18, 29},    // number of readings
    {24, -1},    // channel word of reading 1
    {80, 64},    // channel word of reading 8
    {232, 0},    // channel word of reading 27
    {248, 144},  // channel word of reading 29
};

constexpr size_t kNumberWidth = 6;
constexpr size_t kSequenceWidth = 9;
constexpr size_t kTimeWidth = 15;

}  // namespace

std::int64_t ShortTestList::EntryOfTest(std::int64_t n) const {
  if (n < 1 || n > Count()) return 0;
  return TestEntryList[static_cast<size_t>(n - 1)];
}

bool IsShortTestStart(const EntryList& science, std::int64_t i, PacketReader& reader,
                      ShortTestMode mode) {
  if (!science.Valid(i)) return false;
  const std::int64_t q0 = science[i].SequenceCount;
  // Clamped to the list end, so a test near the end of the data is judged on the entries that
  // exist.
  const std::int64_t last = std::min(i + kTestPacketSpan, science.Count());
  for (std::int64_t k = i; k <= last; ++k) {
    // Sequence counts, not entry positions, bound the test: from 100, an entry at 107 is still
    // checked and one at 108 ends the loop, whatever its kind.
    if (science[k].SequenceCount > q0 + kTestPacketSpan) break;
    if (science[k].Kind != PacketKind::AuxiliaryData) return false;
  }
  const PacketEntry& e = science[i];
  for (const ContentWord& w : kContentWords) {
    const int wanted = w.value < 0 ? FirstChannelWord(mode) : w.value;
    if (reader.Word(e, w.offset) != wanted) return false;
  }
  return true;
}

ShortTestList FindShortTests(const PacketStore& store, PacketReader& reader, ShortTestMode mode) {
  ShortTestList list;
  const EntryList& science = store.ScienceList;
  for (std::int64_t i = 1; i <= science.Count(); ++i) {
    if (!IsShortTestStart(science, i, reader, mode)) continue;
    list.TestEntryList.push_back(i);
    // Count() already includes the entry just pushed, so the first item is numbered 1.
    list.Items.push_back(
        ShortTestItemText(list.Count(), science[i].SequenceCount, science[i].LanderTime));
  }
  list.FirstLine = ShortTestListFirstLine(list.Count());
  list.SecondLine = ShortTestListSecondLine(list.Count());
  return list;
}

std::string ShortTestListFirstLine(int n) {
  if (n <= 0) return "There were no Short form tests collected during this session";
  if (n == 1) return "There was 1 Short form test collected during this session";
  return "There were " + Dec(n) + " Short form tests collected during this session";
}

std::string ShortTestListSecondLine(int n) {
  if (n <= 0) return "Press 'cancel' to exit";
  return "Double click on test to view or Press 'cancel' to exit";
}

std::string ShortTestItemText(std::int64_t n, std::int64_t sequenceCount, std::int64_t landerTime) {
  return PadRight(Dec(n), kNumberWidth) + "Short form test" +
         PadLeft(Dec(sequenceCount), kSequenceWidth) + PadLeft(Dec(landerTime), kTimeWidth);
}

std::string ShortTestListHeader() {
  // "Seq. Count" ends one place before its column so that the two headers
  // stand apart; "Lander time (s)" fills its column.
  const std::string sequence = "Seq. Count";
  // 6 + 15 + 9 - 1 = 29, so the first header ends at column 29 and a space fills column 30, where
  // the sequence count field ends.
  const size_t lead = kNumberWidth + std::string("Short form test").size() + kSequenceWidth - 1;
  return std::string(lead - sequence.size(), ' ') + sequence + " " +
         PadLeft("Lander time (s)", kTimeWidth);
}

}  // namespace taviron
