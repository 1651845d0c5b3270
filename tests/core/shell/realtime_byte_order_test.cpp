// The byte-order advice for the real-time log: when collection starts, and
// after the first polls of a log too short to judge; the reload in the
// other order reads the log from its first packet and collection goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/shell/session.h"
#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

// `records` lander packets of housekeeping; `lowByteFirst` is the order
// Byte Reverse (on from start-up) reads.
std::vector<std::uint8_t> Log(int records, bool lowByteFirst) {
  sim::LanderFile f(282);
  for (int n = 0; n < records; ++n) {
    f.NewRecord().Add(sim::PacketBuilder(sim::kHousekeepingId, 96).Word(16, 2).Sequence(0, n));
  }
  return f.Bytes(lowByteFirst);
}

void Append(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST(RealTimeByteOrderTest, TheLogIsJudgedAtTheStartOrByItsFirstPolls) {
  struct Case {
    const char* name;
    int records;
    bool lowByteFirst;
    bool advise;
    bool askAgain;
  } cases[] = {
      {"in the order set", 100, true, false, false},
      {"in the other order", 100, false, true, false},
      {"empty", 0, false, false, true},
      {"a handful in the other order", 2, false, false, true},
      {"a few in the order set", 10, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp("rtorder");
    const std::string log = (tmp.Path() / "tmlog.dat").string();
    ASSERT_TRUE(sim::WriteBytes(log, Log(c.records, c.lowByteFirst)));
    Session session;
    session.SetRealTimeLogPath(log);
    ASSERT_FALSE(session.StartRealTime().Failed());
    const ByteOrderAdvice start = AdviseByteOrder(session);
    EXPECT_EQ(start.advise, c.advise);
    EXPECT_EQ(start.askAgain, c.askAgain);
    if (!start.askAgain) continue;
    // The polls that follow bring 100 lander packets in the other order,
    // which now make nearly all of the log.
    Append(log, Log(100, false));
    ASSERT_TRUE(session.Poll());
    const ByteOrderAdvice later = AdviseByteOrder(session);
    EXPECT_TRUE(later.advise);
    EXPECT_FALSE(later.askAgain);
  }
}

TEST(RealTimeByteOrderTest, TheReloadInTheOtherOrderReadsFromTheFirstPacketAndCollects) {
  test::TempDir tmp("rtorder");
  const std::string log = (tmp.Path() / "tmlog.dat").string();
  ASSERT_TRUE(sim::WriteBytes(log, Log(100, false)));
  Session session;
  session.SetRealTimeLogPath(log);
  ASSERT_FALSE(session.StartRealTime().Failed());
  EXPECT_EQ(session.Counts().HousekeepingCount, 0);
  ASSERT_TRUE(AdviseByteOrder(session).advise);
  // Byte Reverse off meanwhile: new packets still join in the lists' order.
  session.SetByteReverse(false);
  Append(log, Log(20, false));
  ASSERT_TRUE(session.Poll());
  EXPECT_EQ(session.Counts().HousekeepingCount, 0) << "one order in the lists";
  // The notice's reload.
  const LoadOutcome again = session.StartRealTime();
  ASSERT_FALSE(again.Failed());
  EXPECT_EQ(again.change->landerPackets, (EntryRange{1, 120}));
  EXPECT_TRUE(session.RealTimeOn());
  EXPECT_FALSE(session.StoreByteReverse());
  EXPECT_EQ(session.Counts().HousekeepingCount, 120);
  EXPECT_FALSE(AdviseByteOrder(session).advise);
  Append(log, Log(5, false));
  ASSERT_TRUE(session.Poll());
  EXPECT_EQ(session.Counts().HousekeepingCount, 125);
}

}  // namespace
}  // namespace taviron
