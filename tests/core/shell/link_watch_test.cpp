// The link watch: the age of the last lander packets and STALE, on clocks
// the test moves.
#include "core/shell/link_watch.h"

#include <gtest/gtest.h>

namespace taviron {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Drives a LinkWatch on two clocks that move only when a test calls Advance, so that limits can be
// hit to the millisecond. Changes go in through Observe, which can answer Resumed, while the
// passing of time is noticed only by Check, which answers WentStale once. Status gives the age and
// the time of the last packet, from which the text functions make the status line and the notice.
// A separate group checks the wording of ages and timestamps without a watch.
class LinkWatchTest : public ::testing::Test {
 protected:
  LinkWatch MakeWatch() {
    // The clocks are read through the fixture at each call, so Advance reaches a watch already
    // made; the watch must not outlive the fixture.
    return LinkWatch([this] { return steady_; }, [this] { return wall_; });
  }
  // Both clocks move by the same amount, so the age and the wall time of the last packet stay in
  // step.
  void Advance(milliseconds d) {
    steady_ += d;
    wall_ += d;
  }
  static ChangeRecord Change(ChangeKind kind, std::int64_t landerPackets = 1) {
    ChangeRecord r;
    r.kind = kind;
    // The range runs from the first to the last packet, so a count of 0 gives {1, 0}, an empty
    // range that stands for no growth.
    r.landerPackets = {1, landerPackets};
    return r;
  }

  std::chrono::steady_clock::time_point steady_{seconds(1000)};
  std::chrono::system_clock::time_point wall_ = std::chrono::system_clock::now();
};

TEST_F(LinkWatchTest, StaleAfterTheSetTimeWithoutGrowthAndResumedWhenPacketsCome) {
  LinkWatch w = MakeWatch();
  EXPECT_EQ(w.State(), LinkState::Off);
  Advance(seconds(60));
  EXPECT_EQ(w.Check(), LinkTransition::None) << "nothing is expected while not collecting";

  EXPECT_EQ(w.Observe(Change(ChangeKind::RealTimeStarted)), LinkTransition::None);
  // The start itself counts as the last packet time, so this is the moment the status and the
  // notice must show later.
  const auto started = wall_;
  EXPECT_EQ(w.State(), LinkState::Live);
  // The limit is inclusive: 9999 ms is still live, and one more millisecond makes 10 s and turns
  // the link stale.
  Advance(milliseconds(9999));
  EXPECT_EQ(w.Check(), LinkTransition::None);
  EXPECT_EQ(w.Status().age, milliseconds(9999));
  Advance(milliseconds(1));
  EXPECT_EQ(w.Check(), LinkTransition::WentStale);
  EXPECT_EQ(w.Check(), LinkTransition::None) << "told once";
  EXPECT_TRUE(w.Stale());
  Advance(seconds(30));
  const LinkStatus s = w.Status();
  // The age runs from the last packet, not from the moment of going stale: 9.999 s + 0.001 s + 30
  // s = 40 s.
  EXPECT_EQ(s.age, seconds(40));
  EXPECT_EQ(s.lastPacket, started);
  EXPECT_EQ(LinkStatusText(s), "STALE: last packet 40 s ago");
  EXPECT_EQ(LinkNoticeText(s),
            "No lander packet since " + TimeOfDayText(started) + " (40 s): the link is STALE.");

  // A restarted log without packets is no growth; a poll is.
  EXPECT_EQ(w.Observe(Change(ChangeKind::LogRestarted, 0)), LinkTransition::None);
  EXPECT_TRUE(w.Stale());
  EXPECT_EQ(w.Observe(Change(ChangeKind::Polled)), LinkTransition::Resumed);
  EXPECT_EQ(w.LastOutage(), seconds(40));
  EXPECT_EQ(w.State(), LinkState::Live);
  EXPECT_EQ(w.Status().lastPacket, wall_);
  EXPECT_EQ(LinkStatusText(w.Status()), "last packet 0 s ago");
  EXPECT_EQ(LinkNoticeText(w.Status()), "");
  // Growth on a live link is no transition; Resumed is given only on leaving STALE.
  EXPECT_EQ(w.Observe(Change(ChangeKind::Polled)), LinkTransition::None);

  // Each growth starts the time again.
  Advance(seconds(6));
  // Without this growth the next check would come 12 s after the last poll and find the link
  // stale; with it only 6 s have passed.
  w.Observe(Change(ChangeKind::LogRestarted, 3));
  Advance(seconds(6));
  EXPECT_EQ(w.Check(), LinkTransition::None);
}

TEST_F(LinkWatchTest, CollectionOffEndsTheWatchWithoutATransition) {
  for (ChangeKind off : {ChangeKind::RealTimeStopped, ChangeKind::FileLoaded}) {
    SCOPED_TRACE(ChangeKindName(off));
    LinkWatch w = MakeWatch();
    w.Observe(Change(ChangeKind::RealTimeStarted));
    Advance(seconds(11));
    ASSERT_EQ(w.Check(), LinkTransition::WentStale);
    // The record carries a packet and the link is stale, yet the answer is None: these kinds
    // switch the watch off whatever packets they bring.
    EXPECT_EQ(w.Observe(Change(off)), LinkTransition::None);
    EXPECT_EQ(w.State(), LinkState::Off);
    EXPECT_EQ(LinkStatusText(w.Status()), "");
    // A poll of a loaded file is not collection.
    EXPECT_EQ(w.Observe(Change(ChangeKind::Polled)), LinkTransition::None);
    EXPECT_EQ(w.State(), LinkState::Off);
    Advance(seconds(60));
    EXPECT_EQ(w.Check(), LinkTransition::None);
  }
  // Switching on again starts afresh: no "resumed".
  LinkWatch w = MakeWatch();
  w.Observe(Change(ChangeKind::RealTimeStarted));
  Advance(seconds(11));
  // Puts the watch in STALE first, so that the second start is tried from the state that could
  // wrongly give Resumed.
  w.Check();
  EXPECT_EQ(w.Observe(Change(ChangeKind::RealTimeStarted)), LinkTransition::None);
  EXPECT_EQ(w.State(), LinkState::Live);
  // Changes that bring no packets change nothing.
  for (ChangeKind k : {ChangeKind::ByteOrderChanged, ChangeKind::CalibrationChanged,
                       ChangeKind::FileGone, ChangeKind::FileTruncated, ChangeKind::FileRestored}) {
    EXPECT_EQ(w.Observe(Change(k)), LinkTransition::None);
  }
  // The watch goes stale 10 s after the second start, which shows that none of the changes above
  // switched it off.
  Advance(seconds(10));
  EXPECT_EQ(w.Check(), LinkTransition::WentStale);
}

TEST_F(LinkWatchTest, TheSetTimeIsASettingWithinBounds) {
  LinkWatch w = MakeWatch();
  EXPECT_EQ(w.StaleAfter(), kDefaultStaleAfter);
  w.SetStaleAfter(milliseconds(1500));
  w.Observe(Change(ChangeKind::RealTimeStarted));
  Advance(milliseconds(1499));
  EXPECT_EQ(w.Check(), LinkTransition::None);
  Advance(milliseconds(1));
  EXPECT_EQ(w.Check(), LinkTransition::WentStale);
  // Values out of bounds are not refused but moved to the nearest bound: 0 ms rises to the
  // minimum, and ten days fall to the maximum.
  w.SetStaleAfter(milliseconds(0));
  EXPECT_EQ(w.StaleAfter(), kMinStaleAfter);
  w.SetStaleAfter(seconds(10 * 24 * 3600));
  EXPECT_EQ(w.StaleAfter(), kMaxStaleAfter);
}

// Ages are cut, not rounded, and a negative one counts as zero. From a minute on, the smaller unit
// has two digits; from an hour on, seconds are dropped, so 2 h 7 min 59 s reads "2 h 07 min".
TEST(LinkTextTest, Ages) {
  const std::vector<std::pair<milliseconds, std::string>> cases = {
      {milliseconds(-5), "0 s"},     {milliseconds(999), "0 s"},
      {seconds(42), "42 s"},         {seconds(59) + milliseconds(999), "59 s"},
      {seconds(60), "1 min 00 s"},   {seconds(185), "3 min 05 s"},
      {seconds(3600), "1 h 00 min"}, {seconds(2 * 3600 + 7 * 60 + 59), "2 h 07 min"},
  };
  for (const auto& [age, text] : cases) EXPECT_EQ(AgeText(age), text) << age.count();
}

TEST(LinkTextTest, UtcTimestamp) {
  // 2026-12-19 00:43:01 UTC, and a moment before 1970.
  EXPECT_EQ(UtcTimestampText(std::chrono::system_clock::from_time_t(1797640981)),
            "2026-12-19T00:43:01Z");
  EXPECT_EQ(UtcTimestampText(std::chrono::system_clock::from_time_t(-1)), "1969-12-31T23:59:59Z");
}

}  // namespace
}  // namespace taviron
