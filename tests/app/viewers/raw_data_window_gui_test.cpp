// The raw data window: labels, the scroll bar and what it draws.
#include "app/viewers/raw_data.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>

#include "app/display/picture_area_widget.h"
#include "simulator/telemetry_builder.h"
#include "support/session_helpers.h"
#include "support/summary_test_host.h"

namespace taviron {
namespace {

using testing::OverviewWindowTest;
using RawDataWindowTest = OverviewWindowTest;

// Checks the raw data window by reading its display list, in which the words stand in order, one
// item to a word. Word takes the word number counted from 1 and subtracts 1 for the list; at()
// throws if the window drew fewer words. The tests load a session, open the window and then move
// it by the scroll bar or by a poll passed to SessionChanged.
std::string Word(const RawData& w, int k) {
  return w.Picture()->List().Items().at(static_cast<size_t>(k - 1)).text;
}

TEST_F(RawDataWindowTest, BeforeAnyLoadTheAreaIsEmpty) {
  RawData w(ctx_);
  EXPECT_EQ(w.CountLabel()->text(), "Number of Lander packets = 0");
  EXPECT_EQ(w.PacketLabel()->text(), "Lander packet number 1");
  EXPECT_EQ(w.ScrollBar()->minimum(), 1);
  // With no packets the range is still 1 to 1, so the label names packet 1 although nothing is
  // drawn.
  EXPECT_EQ(w.ScrollBar()->maximum(), 1);
  EXPECT_EQ(w.ScrollBar()->value(), 1);
  EXPECT_TRUE(w.Picture()->List().Empty());
}

TEST_F(RawDataWindowTest, OpensOnLanderPacketOneAndScrollsThroughThePackets) {
  sim::LanderFile f(282);
  f.NewRecord().Add(sim::Housekeeping(2));
  f.NewRecord().Add(sim::Science(1));
  f.NewRecord().Add(sim::Event(0x0200, 1));
  const std::string path = Path("three.css");
  ASSERT_TRUE(f.Write(path, true));
  Load(path, FileFormat::CSS);

  RawData w(ctx_);
  EXPECT_EQ(w.windowTitle().toStdString(), path);
  EXPECT_EQ(w.CountLabel()->text(), "Number of Lander packets = 3");
  EXPECT_EQ(w.ScrollBar()->maximum(), 3);
  EXPECT_EQ(w.Shown(), 1);
  // A record of 282 bytes holds 282 / 2 = 141 words.
  ASSERT_EQ(w.Picture()->List().Items().size(), 141u);
  EXPECT_EQ(Word(w, 12), "0F34");
  const DisplayItem& fifth = w.Picture()->List().Items()[4];
  EXPECT_EQ(fifth.x, 3210);
  EXPECT_EQ(fifth.y, 0);
  EXPECT_EQ(fifth.color, kRed);

  w.ScrollBar()->setValue(3);
  EXPECT_EQ(w.PacketLabel()->text(), "Lander packet number 3");
  EXPECT_EQ(Word(w, 12), "0F37");
  // The packet begins at word 12, which is byte 22 of the record. Offset 14 gives byte 36, and 36
  // / 2 + 1 = 19.
  EXPECT_EQ(Word(w, 19), "0200");  // the event's sub-type word at packet offset 14
  EXPECT_EQ(w.Picture()->List().Items()[11].color, kBlue);
}

TEST_F(RawDataWindowTest, GrmAndOskRecords) {
  sim::LanderFile grm(280);
  grm.NewRecord().Add(sim::Housekeeping(1));
  ASSERT_TRUE(grm.Write(Path("a.grm"), true));
  Load(Path("a.grm"), FileFormat::GRM);
  {
    RawData w(ctx_);
    // GRM records are 280 bytes, so there are 140 words and the last item is at index 139.
    ASSERT_EQ(w.Picture()->List().Items().size(), 140u);
    EXPECT_EQ(w.Picture()->List().Items()[139].color, kRed);
  }

  sim::OskFile osk;
  osk.AddPacket(sim::Housekeeping(2).Sequence(0, 21).Time(600));
  osk.AddPacket(sim::Science(2).Sequence(1, 22).Time(601));
  ASSERT_TRUE(osk.Write(Path("a.osk")));
  Load(Path("a.osk"), FileFormat::OSK);
  RawData w(ctx_);
  EXPECT_EQ(w.CountLabel()->text(), "Number of Lander packets = 2");
  ASSERT_EQ(w.Picture()->List().Items().size(), 136u);
  // OSK values are shown in decimal. 1844 is hexadecimal 0734, the low eleven bits of the
  // identifier 0F34 that a lander file shows for the same kind of packet.
  EXPECT_EQ(Word(w, 5), "1844");
  EXPECT_EQ(Word(w, 9), "600");
  w.ScrollBar()->setValue(2);
  EXPECT_EQ(Word(w, 5), "1852");
  EXPECT_EQ(Word(w, 7), "22");
}

TEST_F(RawDataWindowTest, ARealTimePollMovesToTheNewestPacket) {
  sim::LanderFile f(282);
  for (int i = 0; i < 40; ++i) f.NewRecord().Add(sim::Housekeeping(1));
  const std::string path = Path("log.css");
  ASSERT_TRUE(f.Write(path, true));
  Load(path, FileFormat::CSS);
  RawData w(ctx_);
  // Leaves the window in the middle, so that reaching 42 can only be the work of the poll.
  w.ScrollBar()->setValue(7);

  sim::LanderFile more(282);
  more.NewRecord().Add(sim::Housekeeping(1));
  more.NewRecord().Add(sim::Science(3));
  ASSERT_TRUE(more.Append(path, true));
  w.SessionChanged(PollOnce(state_, 2));
  EXPECT_EQ(w.CountLabel()->text(), "Number of Lander packets = 42");
  EXPECT_EQ(w.ScrollBar()->maximum(), 42);
  EXPECT_EQ(w.ScrollBar()->value(), 42);
  EXPECT_EQ(w.Shown(), 42);
  EXPECT_EQ(w.PacketLabel()->text(), "Lander packet number 42");
  // The science packet is in the second appended record, so this word shows that record 42 itself
  // was drawn and not just its number.
  EXPECT_EQ(Word(w, 12), "0F3C");
}

TEST_F(RawDataWindowTest, LanderPacketsPast32767AreReached) {
  sim::LanderFile f(282);
  f.NewRecord().Add(sim::Housekeeping(1));
  const std::string path = Path("big.css");
  ASSERT_TRUE(f.Write(path, true));
  Load(path, FileFormat::CSS);
  // A count as for a file of 50000 records (the words past the end read 0).
  PacketStore store = state_.Store();
  // Only the count is raised; the stored bytes are still those of one record.
  store.Counts.LanderPacketCount = 50000;
  state_.Adopt(std::move(store), path, FileFormat::CSS);
  RawData w(ctx_);
  EXPECT_EQ(w.ScrollBar()->maximum(), 50000);
  // 40000 does not fit a signed 16-bit integer, whose limit is 32767, so a narrowed packet number
  // would show here.
  w.ScrollBar()->setValue(40000);
  EXPECT_EQ(w.PacketLabel()->text(), "Lander packet number 40000");
  EXPECT_EQ(Word(w, 12), "0000");
}

}  // namespace
}  // namespace taviron
