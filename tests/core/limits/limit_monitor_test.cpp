// The limit monitor over a session: which entries are samples, the values
// it judges, incremental evaluation after polls, a new generation, and the
// parallel evaluation against a plain one.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "core/limits/limit_monitor.h"
#include "simulator/telemetry_builder.h"
#include "support/housekeeping_fixture.h"
#include "support/session_helpers.h"

namespace taviron {
namespace {

constexpr int kCurrent = 35;  // a sensor without cold-junction correction
constexpr int kReactor = 3;   // a thermocouple

// The same rule written out plainly, sample by sample, from the public
// pieces (Readable, Value, the rule): what the monitor must give.
std::vector<LimitTransition> Reference(const Session& s) {
  std::vector<LimitTransition> out;
  const std::int64_t n = s.Counts().HousekeepingCount;
  std::vector<PersistenceFilter> filters;
  // One filter for each limit row, in the same order, so that index i below names both the row and
  // its filter.
  for (const SensorLimits& l : s.Limits().Rows()) filters.emplace_back(l.persistence);
  for (std::int64_t h = 1; h <= n; ++h) {
    // Entries outside, rows inside: transitions come out by entry and then by sensor, and the
    // comparisons with the monitor depend on that order.
    for (size_t i = 0; i < s.Limits().Rows().size(); ++i) {
      const SensorLimits& l = s.Limits().Rows()[i];
      // An entry without a reading does not reach the filter, so it neither lengthens nor breaks a
      // run of equal states.
      if (!s.Readings().Readable(s.Store(), l.sensor, h)) continue;
      const double v = s.Readings().Value(s.Store(), l.sensor, h);
      LimitState previous{};
      if (filters[i].Take(RawLimitState(l, v), &previous)) {
        // Take has already switched the filter when it returns true, so Reported() is the new
        // state and previous the one it replaced.
        out.push_back({h, s.Store().HousekeepingList[h].LanderTime, l.sensor,
                       s.Sensors()[l.sensor].Label, v, filters[i].Reported(), previous});
      }
    }
  }
  return out;
}

class LimitMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override { state = hktest::MakeState(); }

  double CurrentValue(std::uint8_t byte) const {
    return state.Readings().Value(kCurrent, byte, 0, true);
  }
  // Limits on the current between the values of bytes: red below byte 5,
  // yellow below 10 and above 20, red above 30.
  SensorLimits CurrentLimits(int persistence) const {
    // The midpoint between the values of bytes a and a + 1, so no byte converts to a value exactly
    // on a limit. between(9), for example, leaves byte 9 below the limit and byte 10 above it.
    // This holds only while the conversion rises with the byte.
    const auto between = [&](int a) { return (CurrentValue(a) + CurrentValue(a + 1)) / 2; };
    return {.sensor = kCurrent,
            .yellowLow = between(9),
            .yellowHigh = between(20),
            .redLow = between(4),
            .redHigh = between(30),
            .persistence = persistence};
  }
  // Builds a new table from the rows alone, so limits set by an earlier call do not survive.
  void SetLimits(std::vector<SensorLimits> rows) {
    LimitTable t;
    for (const SensorLimits& r : rows) t.Set(r);
    state.SetLimitTable(t);
  }

  Session state;
};

// Six entries, four of them samples: bytes 15, 25, 40 and 15 at entries 1, 2, 5 and 6. With a
// persistence of 1 they give green, yellow high, red high and green, hence three transitions.
// Entries 3 and 4 must leave no trace in the counts or the states.
TEST_F(LimitMonitorTest, OnlyEntriesWithAReadingAreSamplesWithTheWindowsValue) {
  ASSERT_LT(CurrentValue(4), CurrentValue(5));  // the conversion rises with the byte
  SetLimits({CurrentLimits(1)});
  sim::LanderFile file(282);
  const int byte = hktest::SensorByte(kCurrent);
  file.NewRecord().Add(sim::Housekeeping(1).Time(100).Byte(byte, 15));
  file.NewRecord().Add(sim::Housekeeping(2).Time(110).Byte(byte, 25));  // yellow high
  // An " Unknown  " housekeeping packet: its zero bytes would read red low.
  file.NewRecord().Add(sim::Housekeeping(7).Time(120));
  // A concise packet too short to hold the current's byte.
  file.NewRecord().Add(sim::PacketBuilder(sim::kHousekeepingId, 40).Word(16, 1).Time(125));
  file.NewRecord().Add(sim::Housekeeping(1).Time(130).Byte(byte, 40));  // red high
  file.NewRecord().Add(sim::Housekeeping(1).Time(140).Byte(byte, 15));
  const std::string path = hktest::TempPath("samples.dat");
  ASSERT_TRUE(file.Write(path));
  hktest::LoadInto(state, path, FileFormat::CSS);
  ASSERT_EQ(state.Counts().HousekeepingCount, 6);
  ASSERT_EQ(state.Store().HousekeepingList[3].Kind, PacketKind::HousekeepingUnknown);

  const LimitMonitor& m = state.Monitor();
  const std::vector<LimitTransition> want = {
      {2, 110, kCurrent, "S35", CurrentValue(25), LimitState::YELLOW_HIGH, LimitState::GREEN},
      {5, 130, kCurrent, "S35", CurrentValue(40), LimitState::RED_HIGH, LimitState::YELLOW_HIGH},
      {6, 140, kCurrent, "S35", CurrentValue(15), LimitState::GREEN, LimitState::RED_HIGH},
  };
  EXPECT_EQ(m.Transitions(), want);
  EXPECT_EQ(m.Transitions(), Reference(state));
  const SensorLimitStatus* s = m.Status(kCurrent);
  ASSERT_NE(s, nullptr);
  // Entries 1, 2, 5 and 6; those out of limits are 2 and 5.
  EXPECT_EQ(s->samples, 4);
  EXPECT_EQ(s->outOfLimits, 2);
  EXPECT_EQ(s->worst, LimitState::RED_HIGH);
  EXPECT_EQ(s->current, LimitState::GREEN);
  EXPECT_EQ(s->lastEntry, 6);
  EXPECT_EQ(s->lastValue, CurrentValue(15));
  EXPECT_TRUE(m.AnyRed());
  // The state each entry shows.
  const LimitState at[] = {LimitState::GREEN,       LimitState::YELLOW_HIGH,
                           LimitState::YELLOW_HIGH, LimitState::YELLOW_HIGH,
                           LimitState::RED_HIGH,    LimitState::GREEN};
  // Entries 3 and 4 were not judged, so they show the yellow high carried on from entry 2.
  for (int h = 1; h <= 6; ++h) EXPECT_EQ(m.StateAt(kCurrent, h), at[h - 1]) << h;
  EXPECT_EQ(m.StateAt(kReactor, 5), LimitState::GREEN);  // no limits
  EXPECT_EQ(m.Status(kReactor), nullptr);
}

TEST_F(LimitMonitorTest, ThermocouplesAreJudgedWithTheColdJunctionOfTheirPacket) {
  // The reactor's byte stays, the AD590 rises: only the corrected value
  // crosses the limit.
  const int tc = hktest::SensorByte(kReactor), ad590 = hktest::SensorByte(kAd590Sensor);
  sim::LanderFile file(282);
  for (int k = 0; k < 4; ++k) {
    // The AD590 byte runs 30, 35, 40, 45 while the thermocouple's byte stays at 5.
    file.NewRecord().Add(sim::Housekeeping(1).Time(100 + k).Byte(tc, 5).Byte(
        ad590, static_cast<std::uint8_t>(30 + 5 * k)));
  }
  const std::string path = hktest::TempPath("tc.dat");
  ASSERT_TRUE(file.Write(path));
  hktest::LoadInto(state, path, FileFormat::CSS);
  const double v2 = state.Readings().Value(state.Store(), kReactor, 2);
  const double v3 = state.Readings().Value(state.Store(), kReactor, 3);
  ASSERT_LT(v2, v3);
  // Without this the test could pass on uncorrected values: the reading with the last argument
  // false has to differ from the one the limit is built on.
  ASSERT_NE(v2, state.Readings().Value(state.Store(), kReactor, 2, false));
  // The limit lies halfway between the values of entries 2 and 3, so entry 3 is the first above
  // it. It is set after the load, which makes the monitor go over entries already in the store.
  SetLimits({{.sensor = kReactor, .yellowHigh = (v2 + v3) / 2}});
  ASSERT_EQ(state.Monitor().Transitions().size(), 1u);
  EXPECT_EQ(state.Monitor().Transitions()[0].entry, 3);
  EXPECT_EQ(state.Monitor().Transitions()[0].value, v3);
}

// Bytes that wander up and down through every band, with the AD590 moving.
void WriteWandering(const std::string& path, int records, std::uint32_t seed, bool append) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(seed);
  // 37 elements, so that sensors 1 to 36 index it directly; element 0 is not used.
  std::vector<int> level(37, 15);
  sim::LanderFile file(282);
  for (int k = 0; k < records; ++k) {
    // Every fifth packet is of the unknown kind, which is no sample; the others alternate between
    // types 1 and 2. The times start at 1000 again in every call, so in a file that has grown they
    // repeat, and only the entry number tells the samples apart.
    sim::PacketBuilder p = sim::Housekeeping(k % 5 == 4 ? 7 : 1 + k % 2).Time(1000 + k);
    for (int s = 1; s <= 36; ++s) {
      // A step of -4 to 4 from the last level, held within 0 to 45. Small steps keep neighbouring
      // samples alike often enough for runs to reach a persistence of 2 or 3.
      level[static_cast<size_t>(s)] =
          std::clamp(level[static_cast<size_t>(s)] + static_cast<int>(rng() % 9) - 4, 0, 45);
      p.Byte(hktest::SensorByte(s), static_cast<std::uint8_t>(level[static_cast<size_t>(s)]));
    }
    file.NewRecord().Add(p);
  }
  std::vector<std::uint8_t> bytes = file.Bytes();
  if (append) {
    // Opened for appending, so the earlier records stay and the next poll finds only these bytes
    // as new.
    std::FILE* f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  } else {
    ASSERT_TRUE(file.Write(path));
  }
}

// Grows one file over six polls and compares the result with the plain rule and with a single load
// of the finished file. A run of equal states that begins before a poll and ends after it must
// count as one run, so the filters have to carry over from poll to poll.
TEST_F(LimitMonitorTest, PollsEvaluateOnlyTheNewEntriesAndGiveWhatAFullLoadGives) {
  std::vector<SensorLimits> rows;
  for (int s : {1, 3, 20, 22, 28, 30, 33, kCurrent}) {
    // Persistence from 1 to 3 by sensor: sensor 3 gets 1, sensor 1 gets 2 and sensor 20 gets 3.
    // The bands copied from the current are all replaced below.
    SensorLimits l = CurrentLimits(1 + s % 3);
    // Each sensor's bands between its own byte values.
    const auto v = [&](int b) {
      return state.Readings().Value(s, static_cast<std::uint8_t>(b), 35, true);
    };
    // Where the conversion falls with the byte, high bytes give the low values. The bytes then
    // change sides, which keeps red low below yellow low and yellow high below red high.
    const bool rising = v(10) < v(30);
    l.sensor = s;
    l.redLow = rising ? v(4) : v(40);
    l.yellowLow = rising ? v(9) : v(31);
    l.yellowHigh = rising ? v(31) : v(9);
    l.redHigh = rising ? v(40) : v(4);
    rows.push_back(l);
  }
  SetLimits(rows);
  const std::string path = hktest::TempPath("grow.dat");
  WriteWandering(path, 50, 7, false);
  hktest::LoadInto(state, path, FileFormat::CSS);
  ASSERT_GT(state.Monitor().Transitions().size(), 0u);
  // The count of transitions so far is also the index at which the next new one will stand.
  size_t seen = state.Monitor().Transitions().size();
  for (int round = 0; round < 6; ++round) {
    WriteWandering(path, 30 + round, 100 + static_cast<std::uint32_t>(round), true);
    const std::int64_t before = state.Monitor().EvaluatedEntries();
    const ChangeRecord poll = PollOnce(state);
    EXPECT_EQ(state.Monitor().EvaluatedEntries(), poll.Added(ListId::Housekeeping).last);
    // The poll's first entry follows directly on the last one evaluated, so no entry is judged
    // twice or left out.
    EXPECT_EQ(before + 1, poll.Added(ListId::Housekeeping).first);
    // What the poll added, and nothing before it.
    const auto added = state.Monitor().LastAdded();
    EXPECT_EQ(state.Monitor().LastAddedFirst(), seen);
    for (const LimitTransition& t : added) EXPECT_GT(t.entry, before);
    seen = state.Monitor().Transitions().size();
  }
  // Makes sure that the comparisons below are not between nearly empty lists.
  ASSERT_GT(seen, 20u);
  EXPECT_EQ(state.Monitor().Transitions(), Reference(state));

  // The same file loaded whole.
  Session whole = hktest::MakeState();
  whole.SetLimitTable(state.Limits());
  hktest::LoadInto(whole, path, FileFormat::CSS);
  EXPECT_EQ(whole.Monitor().Transitions(), state.Monitor().Transitions());
  EXPECT_EQ(whole.Monitor().Sensors(), state.Monitor().Sensors());

  // Switching collection off adds nothing; new limits evaluate from entry 1.
  const ChangeRecord changed = state.SetLimitTable(LimitTable{});
  EXPECT_EQ(changed.kind, ChangeKind::LimitsChanged);
  EXPECT_TRUE(state.Monitor().Transitions().empty());
  EXPECT_TRUE(state.Monitor().Sensors().empty());
  state.SetLimitTable(whole.Limits());
  EXPECT_EQ(state.Monitor().Transitions(), whole.Monitor().Transitions());
  // An evaluation from entry 1 reports all its transitions as added, not only those after the last
  // poll.
  EXPECT_EQ(state.Monitor().LastAdded().size(), whole.Monitor().Transitions().size());
}

// A store built in memory, large enough for the parallel evaluation.
PacketStore BigStore(std::int64_t n) {
  PacketStore store;
  store.SensorBytes.Reset(36);
  std::mt19937 rng(11);
  std::vector<int> level(37, 15);
  for (std::int64_t k = 1; k <= n; ++k) {
    PacketEntry e;
    // The first match decides: entry 97 is odd but unknown, entry 1 is concise and entry 2
    // complete.
    e.Kind = k % 97 == 0 ? PacketKind::HousekeepingUnknown
             : k % 2     ? PacketKind::Concise
                         : PacketKind::Complete;
    // Every thirteenth packet is cut to 40, too short for some sensor bytes, so whether an entry
    // is a sample differs from sensor to sensor.
    e.PacketLength = k % 13 == 0 ? 40 : 96;
    e.LanderTime = static_cast<std::int32_t>(k);
    e.SequenceCount = k % 16384;
    store.HousekeepingList.Append(e);
    // One row for each entry appended to the list: the two must stay in step, since an entry
    // number looks up both.
    std::uint8_t* row = store.SensorBytes.AppendRow();
    for (int s = 1; s <= 36; ++s) {
      int& l = level[static_cast<size_t>(s)];
      l = std::clamp(l + static_cast<int>(rng() % 7) - 3, 0, 45);
      row[s - 1] = static_cast<std::uint8_t>(l);
    }
  }
  store.SensorBytes.SetFilledEntries(n);
  // Set by hand because no reader fills this store; Reference takes its number of entries from
  // here.
  store.Counts.HousekeepingCount = n;
  return store;
}

TEST_F(LimitMonitorTest, TheParallelEvaluationIsTheEntryByEntryOne) {
  LimitTable limits;
  for (int s = 1; s <= 36; ++s) {
    const auto v = [&](int b) {
      return state.Readings().Value(s, static_cast<std::uint8_t>(b), 20, true);
    };
    // Sorted by value, because some conversions may fall as the byte rises.
    const double lo = std::min(v(8), v(34)), hi = std::max(v(8), v(34));
    const double rlo = std::min(v(3), v(42)), rhi = std::max(v(3), v(42));
    limits.Set({.sensor = s,
                .yellowLow = lo,
                .yellowHigh = hi,
                .redLow = rlo,
                .redHigh = rhi,
                .persistence = 1 + s % 4});
  }
  state.SetLimitTable(limits);
  state.Adopt(BigStore(150000), "big.dat", FileFormat::CSS);
  const LimitMonitor& parallel = state.Monitor();  // evaluated on four threads
  ASSERT_GT(parallel.Transitions().size(), 1000u);

  LimitInputs in;
  // The inputs point into state, which therefore has to stay unchanged for as long as stepwise is
  // extended.
  in.store = &state.Store();
  in.readings = &state.Readings();
  in.limits = &state.Limits();
  in.generation = state.Generation();
  LimitMonitor stepwise(1);
  // Starts with no entries at all, goes one by one up to 1000 and then in steps of 4999. The last
  // value reached is 145971, since the next, 150970, is past the end; the call after the loop
  // takes the remaining 4029 entries.
  for (std::int64_t n = 0; n <= 150000; n += (n < 1000 ? 1 : 4999)) {
    in.entries = n;
    stepwise.Extend(in);
  }
  in.entries = 150000;
  stepwise.Extend(in);
  EXPECT_EQ(stepwise.Transitions(), parallel.Transitions());
  EXPECT_EQ(stepwise.Sensors(), parallel.Sensors());
  // The third opinion: two evaluations by the monitor could agree on the same mistake, the plain
  // rule shares only the public pieces with them.
  EXPECT_EQ(Reference(state), parallel.Transitions());
}

}  // namespace
}  // namespace taviron
