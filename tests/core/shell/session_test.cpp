// The session's change records: numbering, generations, the entries each
// change brings, the listeners, and what is rebuilt with a new generation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/shell/session.h"
#include "support/housekeeping_fixture.h"
#include "support/session_helpers.h"
#include "support/trend_fixture.h"

namespace taviron {
namespace {

// Drives one session through loads, polls and settings changes and compares the ChangeRecord each
// publishes with what listeners were told. A test begins with a ten-packet housekeeping file on
// disk that is not loaded yet; Grow appends packets to it so that a later poll has something to
// find. Listeners are lambdas that collect into locals of the test, which works because
// publication is synchronous: once a load, poll or setter returns, its listeners have run.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state = hktest::MakeState();
    path = hktest::TempPath("session.dat");
    trendtest::WriteHousekeepingFile(path, trendtest::Times(100, 1, 10));
  }
  void Grow(int packets) {
    trendtest::WriteHousekeepingFile(path, trendtest::Times(1000, 1, packets),
                                     trendtest::VaryingByte, true);
  }

  Session state;
  std::string path;
};

TEST_F(SessionTest, RecordsNumberTheChangesAndSayWhichStartAGeneration) {
  // Serials are checked relative to this value, so the test does not depend on how many changes
  // the session has already numbered.
  const std::uint64_t start = state.LastSerial();
  std::vector<ChangeRecord> told;
  state.Subscribe([&](const ChangeRecord& r) { told.push_back(r); });
  const ChangeRecord load = hktest::LoadInto(state, path, FileFormat::CSS);
  EXPECT_EQ(load.kind, ChangeKind::FileLoaded);
  // Entry ranges count from 1 and include both ends: ten packets give 1 to 10, and the three added
  // by Grow give 11 to 13.
  EXPECT_EQ(load.Added(ListId::Housekeeping), (EntryRange{1, 10}));
  EXPECT_EQ(load.landerPackets, (EntryRange{1, 10}));

  Grow(3);
  const ChangeRecord poll = PollOnce(state, 3);
  EXPECT_EQ(poll.kind, ChangeKind::Polled);
  EXPECT_EQ(poll.generation, load.generation);
  // A poll stays in the generation of the load, so results derived from entries 1 to 10 remain
  // valid and only the new entries need work.
  EXPECT_FALSE(poll.Outdates(load.generation));
  EXPECT_EQ(poll.Added(ListId::Housekeeping), (EntryRange{11, 13}));
  EXPECT_TRUE(poll.Added(ListId::Science).Empty());
  EXPECT_FALSE(state.Poll().has_value());  // nothing new: nothing published

  const ChangeRecord order = state.SetByteReverse(true);
  const ChangeRecord emf = state.SetColdJunctionEmf(1200);
  const ChangeRecord limits = state.SetLimitTable(LimitTable{});
  EXPECT_EQ(limits.kind, ChangeKind::LimitsChanged);
  EXPECT_EQ(ChangeKindName(ChangeKind::LimitsChanged), "limits changed");
  // A settings change brings no packets, yet it reports all 13 entries (10 loaded, 3 polled) as
  // added: a new generation has to be worked through again from its first entry.
  for (const ChangeRecord* r : {&order, &emf, &limits}) {
    EXPECT_TRUE(r->Outdates(poll.generation)) << ChangeKindName(r->kind);
    EXPECT_EQ(r->Added(ListId::Housekeeping), (EntryRange{1, 13})) << ChangeKindName(r->kind);
  }
  EXPECT_EQ(order.generation + 1, emf.generation);
  EXPECT_EQ(emf.generation + 1, limits.generation);

  // The load, the poll and the three settings changes make five. The empty poll neither told the
  // listener nor used up a serial.
  ASSERT_EQ(told.size(), 5u);
  for (size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].serial, start + i + 1);
  }
  EXPECT_EQ(state.LastSerial(), start + 5);
  // Every kind has a name of its own.
  for (int k = 0; k < kChangeKindCount; ++k) {
    EXPECT_FALSE(ChangeKindName(static_cast<ChangeKind>(k)).empty()) << k;
  }
}

TEST_F(SessionTest, AListenerRemovedWhileAChangeIsPublishedIsNotCalled) {
  std::vector<std::string> calls;
  // Captured by reference, because the id exists only once the second Subscribe has returned,
  // after the first listener was made.
  int second = 0;
  // The first listener removes the second (a window closing another); the
  // second must not run on this change, nor on any later one.
  auto owned = std::make_unique<std::string>("second");
  state.Subscribe([&](const ChangeRecord&) {
    calls.push_back("first");
    if (owned) {
      state.Unsubscribe(second);
      owned.reset();
    }
  });
  second = state.Subscribe([&](const ChangeRecord&) {
    // ASSERT_TRUE returns from the lambda when it fails, so the reset pointer is not dereferenced
    // below.
    ASSERT_TRUE(owned) << "a removed listener was called";
    calls.push_back(*owned);
  });
  // A listener that removes itself runs once.
  int self = 0;
  self = state.Subscribe([&](const ChangeRecord&) {
    calls.push_back("self");
    state.Unsubscribe(self);
  });
  // One subscribed during a publication is told from the next change on.
  bool added = false;
  state.Subscribe([&](const ChangeRecord&) {
    calls.push_back("adder");
    // Without this flag each publication would add one more "late" listener.
    if (!added) {
      added = true;
      state.Subscribe([&](const ChangeRecord&) { calls.push_back("late"); });
    }
  });
  state.SetColdJunctionEmf(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "self", "adder"}));
  calls.clear();
  state.SetColdJunctionEmf(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "adder", "late"}));
}

TEST_F(SessionTest, AChangePublishedFromAListenerReachesEveryone) {
  const std::uint64_t s1 = state.LastSerial() + 1, s2 = s1 + 1;
  std::vector<std::uint64_t> first, second;
  state.Subscribe([&](const ChangeRecord& r) {
    first.push_back(r.serial);
    // Only the first serial triggers the nested change; without the condition the listener would
    // call itself without end.
    if (r.serial == s1) state.SetColdJunctionEmf(5);
  });
  const int id = state.Subscribe([&](const ChangeRecord& r) { second.push_back(r.serial); });
  state.SetColdJunctionEmf(1);
  EXPECT_EQ(first, (std::vector<std::uint64_t>{s1, s2}));
  // The nested change is delivered in full before the outer one goes on, so the second listener
  // hears s2 before s1. Listeners cannot rely on rising serials when another listener makes
  // changes.
  EXPECT_EQ(second, (std::vector<std::uint64_t>{s2, s1}));
  state.Unsubscribe(id);
  state.SetColdJunctionEmf(3);
  EXPECT_EQ(second.size(), 2u);
}

TEST_F(SessionTest, ListenersSeeConvertedReadingsAndLimitsOfTheirChange) {
  LimitTable limits;
  limits.Set({.sensor = 30, .yellowHigh = -1e9});  // every sample is yellow
  // Set before the listener subscribes, so the listener sees three changes: the load, the poll and
  // the calibration.
  state.SetLimitTable(limits);
  std::vector<std::int64_t> evaluated;
  std::vector<const ConvertedReadings*> readings;
  state.Subscribe([&](const ChangeRecord& r) {
    evaluated.push_back(state.Monitor().EvaluatedEntries());
    EXPECT_EQ(state.Monitor().Generation(), r.generation);
    // The last added entry equals the number evaluated, because the monitor has caught up before
    // the listeners are told: 10 after the load, 12 after the poll.
    EXPECT_EQ(state.Monitor().EvaluatedEntries(), r.Added(ListId::Housekeeping).last);
    readings.push_back(&state.Readings());
  });
  hktest::LoadInto(state, path, FileFormat::CSS);
  Grow(2);
  PollOnce(state);
  PressureCalibrationTable p = state.Pressure();
  // Kept as a number, since the calibration below replaces the readings it came from.
  const double before = state.Readings().Value(22, 40, 0, true);
  p[1].AtmosphereMillivolts += 10;
  state.SetPressureCalibration(p);
  EXPECT_EQ(evaluated, (std::vector<std::int64_t>{10, 12, 12}));
  // A poll keeps the generation's readings; the calibration makes new ones.
  EXPECT_EQ(readings[0], readings[1]);
  EXPECT_NE(state.Readings().Value(22, 40, 0, true), before);
  // The calibration evaluates all 12 entries afresh instead of adding to the old result: still one
  // transition, into yellow, and 12 samples rather than 24.
  EXPECT_EQ(state.Monitor().Transitions().size(), 1u);
  EXPECT_EQ(state.Monitor().Status(30)->samples, 12);
  // The shared sensor table keeps no readings.
  EXPECT_EQ(state.Sensors()[30].Value, 0);
}

}  // namespace
}  // namespace taviron
