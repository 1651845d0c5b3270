// Row texts of the summary lists.
#include <gtest/gtest.h>

#include "core/viewers/summary_rows.h"

namespace taviron {
namespace {

// Packs plain ints into the entry's narrower fields, so a sequence count must fit in 16 signed
// bits and the flags in 8 bits; larger values would be cut by the casts. Flags default to 0 for
// rows that carry no marks.
PacketEntry Entry(PacketKind kind, int seq, int time, int lander, int flags = 0) {
  PacketEntry e;
  e.Kind = kind;
  e.SequenceCount = static_cast<std::int16_t>(seq);
  e.LanderTime = time;
  e.LanderPacketNumber = lander;
  e.SequenceFlags = static_cast<std::uint8_t>(flags);
  return e;
}

TEST(SummaryRowsTest, HousekeepingRowIs48Characters) {
  // The columns are 8, 10, 10, 11 and 9 characters wide, which add up to 48.
  const std::string row = HousekeepingRow(Entry(PacketKind::Complete, 15, 123456, 2), 3);
  EXPECT_EQ(row,
            "3       "
            " Complete "
            "        15"
            "     123456"
            "        2");
  EXPECT_EQ(row.size(), 48u);
}

TEST(SummaryRowsTest, WithLanderTimesAsDayClockTheTimeColumnIsThreeWider) {
  const int extra = SummaryTimeColumnExtra(LanderTimeFormat::DayClock);
  EXPECT_EQ(extra, 3);
  const std::string row =
      HousekeepingRow(Entry(PacketKind::Complete, 15, 18398110, 2), 3, LanderTimeFormat::DayClock);
  EXPECT_EQ(row,
            "3       "
            " Complete "
            "        15"
            "  212 22:35:10"
            "        2");
  EXPECT_EQ(row.size(), 48u + extra);
  // Every list's lander packet column moves by the same characters.
  const PacketEntry info = Entry(PacketKind::NormalProgressEvent, 1, 60, 9);
  EXPECT_EQ(InformationRow(info, 1, LanderTimeFormat::DayClock).size(),
            InformationRow(info, 1).size() + extra);
  const PacketEntry empty = Entry(PacketKind::Empty, 0, -1, 9);
  EXPECT_EQ(InformationRow(empty, 1, LanderTimeFormat::DayClock).size(),
            InformationRow(empty, 1).size() + extra);
  EXPECT_EQ(
      ScienceRow(Entry(PacketKind::GcSpectrum, 7, 99, 4), 1, LanderTimeFormat::DayClock).substr(35),
      "    0 00:01:39        4");
}

TEST(SummaryRowsTest, ScienceRowMarksIsotopeStartAndEnd) {
  // Flags 3 give both marks and flags 1 gives only End, so bit 0 stands for End and bit 1 for
  // Start. The columns before the marks take 8 + 18 + 9 + 11 + 9 = 55 characters, hence
  // substr(55).
  EXPECT_EQ(ScienceRow(Entry(PacketKind::IsotopeSpectrum, 7, 99, 4, 3), 12),
            "12      "
            " Isotope spectrum "
            "        7"
            "         99"
            "        4"
            "   Start   End");
  EXPECT_EQ(ScienceRow(Entry(PacketKind::IsotopeSpectrum, 7, 99, 4, 1), 1).substr(55), "   End");
  EXPECT_EQ(ScienceRow(Entry(PacketKind::GcSpectrum, 7, 99, 4, 3), 1).size(), 55u)
      << "a GC spectrum never carries the marks";
}

TEST(SummaryRowsTest, InformationRowsShareOneWidth) {
  PacketEntry empty = Entry(PacketKind::Empty, -1, -1, 7);
  const std::string row = InformationRow(empty, 5);
  // The sequence count and time of -1 come out as blanks, not as "-1": 1 + 11 + 9 + 37 + 1 = 59,
  // the same width as the event row.
  EXPECT_EQ(row, "5" + std::string(11, ' ') + "  Empty  " + std::string(37, ' ') + "7");
  EXPECT_EQ(row.size(), 59u);
  const std::string ev = InformationRow(Entry(PacketKind::WarningAnomalousEvent, 300, 4000, 9), 5);
  EXPECT_EQ(ev,
            "5       "
            " Warning Anomalous Event "
            "     300"
            "     4000"
            "        9");
  EXPECT_EQ(ev.size(), 59u);
}

TEST(SummaryRowsTest, LongNumbersAreWrittenWhole) {
  // A nine-digit entry number overflows its 8-character column and pushes the rest to the right,
  // so the last number is looked up from the row's end.
  const std::string row =
      HousekeepingRow(Entry(PacketKind::Concise, 16383, 2147483647, 123456789), 123456789);
  EXPECT_EQ(row.substr(0, 9), "123456789");
  EXPECT_NE(row.find("2147483647"), std::string::npos);
  EXPECT_EQ(row.substr(row.size() - 9), "123456789");
}

}  // namespace
}  // namespace taviron
