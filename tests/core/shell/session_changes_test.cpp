// Every operation of the session and the one change record it publishes:
// its kind, whether it starts a generation, the entries it brings; what is
// never published (a failure, a cancel, nothing new, a selection); and the
// listeners that change while a record is being told.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/shell/session.h"
#include "support/housekeeping_fixture.h"
#include "support/trend_fixture.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

class SessionChangesTest : public ::testing::Test {
 public:
  void SetUp() override {
    session = hktest::MakeState();
    file = hktest::TempPath("changes.dat");
    log = hktest::TempPath("changes_log.dat");
    trendtest::WriteHousekeepingFile(file, trendtest::Times(100, 1, 10));
    trendtest::WriteHousekeepingFile(log, trendtest::Times(500, 1, 4));
    session.SetRealTimeLogPath(log);
    session.Subscribe([this](const ChangeRecord& r) { told.push_back(r); });
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove(file, ec);
    fs::remove(log, ec);
  }
  static void Grow(const std::string& path, int packets) {
    trendtest::WriteHousekeepingFile(path, trendtest::Times(1000, 1, packets),
                                     trendtest::VaryingByte, true);
  }

  Session session;
  std::string file, log;
  std::vector<ChangeRecord> told;
};

struct Operation {
  const char* name;
  // Brings the session to where the operation is tried.
  std::function<void(SessionChangesTest&)> before;
  std::function<std::optional<ChangeRecord>(SessionChangesTest&)> run;
  ChangeKind kind;
  bool newGeneration;
  // Entries of the housekeeping list the record brings, and collection
  // afterwards.
  EntryRange housekeeping;
  bool realTimeAfter;
};

std::optional<ChangeRecord> Loaded(SessionChangesTest& t, const std::string& path) {
  const LoadOutcome r = t.session.Load(path, FileFormat::CSS);
  return r.change;
}

TEST_F(SessionChangesTest, EveryOperationPublishesItsOneRecord) {
  const auto load = [](SessionChangesTest& t) { ASSERT_TRUE(Loaded(t, t.file)); };
  const auto collect = [](SessionChangesTest& t) {
    ASSERT_FALSE(t.session.StartRealTime().Failed());
  };
  const Operation operations[] = {
      {"load",
       {},
       [](auto& t) { return Loaded(t, t.file); },
       ChangeKind::FileLoaded,
       true,
       {1, 10},
       false},
      {"load while collecting",
       collect,
       [](auto& t) { return Loaded(t, t.file); },
       ChangeKind::FileLoaded,
       true,
       {1, 10},
       false},
      {"adopt a store",
       {},
       [](auto& t) -> std::optional<ChangeRecord> {
         LoadResult r = LoadTelemetryFile(t.file, FileFormat::CSS, t.session.MakeClassifyOptions());
         return t.session.Adopt(std::move(*r.store), t.file, FileFormat::CSS);
       },
       ChangeKind::FileLoaded,
       true,
       {1, 10},
       false},
      {"collection on",
       load,
       [](auto& t) { return t.session.StartRealTime().change; },
       ChangeKind::RealTimeStarted,
       true,
       {1, 4},
       true},
      {"collection on again (read afresh)",
       collect,
       [](auto& t) { return t.session.StartRealTime().change; },
       ChangeKind::RealTimeStarted,
       true,
       {1, 4},
       true},
      {"collection off",
       collect,
       [](auto& t) { return t.session.StopRealTime(); },
       ChangeKind::RealTimeStopped,
       false,
       {5, 4},
       false},
      {"a poll of the grown log",
       [](auto& t) {
         ASSERT_FALSE(t.session.StartRealTime().Failed());
         Grow(t.log, 3);
       },
       [](auto& t) { return t.session.Poll(); },
       ChangeKind::Polled,
       false,
       {5, 7},
       true},
      {"a poll of a grown file with collection off",
       [](auto& t) {
         ASSERT_TRUE(Loaded(t, t.file));
         Grow(t.file, 2);
       },
       [](auto& t) { return t.session.Poll(); },
       ChangeKind::Polled,
       false,
       {11, 12},
       false},
      {"a poll of a log that restarted",
       [](auto& t) {
         ASSERT_FALSE(t.session.StartRealTime().Failed());
         trendtest::WriteHousekeepingFile(t.log, trendtest::Times(9000, 1, 2));
       },
       [](auto& t) { return t.session.Poll(); },
       ChangeKind::LogRestarted,
       true,
       {1, 2},
       true},
      {"Byte Reverse",
       load,
       [](auto& t) { return t.session.SetByteReverse(false); },
       ChangeKind::ByteOrderChanged,
       true,
       {1, 10},
       false},
      {"cold-junction EMF",
       load,
       [](auto& t) { return t.session.SetColdJunctionEmf(900); },
       ChangeKind::CalibrationChanged,
       true,
       {1, 10},
       false},
      {"pressure calibration",
       load,
       [](auto& t) { return t.session.SetPressureCalibration(t.session.Pressure()); },
       ChangeKind::CalibrationChanged,
       true,
       {1, 10},
       false},
      {"limits",
       load,
       [](auto& t) { return t.session.SetLimitTable(LimitTable{}); },
       ChangeKind::LimitsChanged,
       true,
       {1, 10},
       false},
      {"the file cut short",
       [](auto& t) {
         ASSERT_TRUE(Loaded(t, t.file));
         fs::resize_file(t.file, 282 * 3);
       },
       [](auto& t) { return t.session.CheckLoadedFile(); },
       ChangeKind::FileTruncated,
       true,
       {1, 10},
       false},
      {"the file gone",
       [](auto& t) {
         ASSERT_TRUE(Loaded(t, t.file));
         fs::remove(t.file);
       },
       [](auto& t) { return t.session.CheckLoadedFile(); },
       ChangeKind::FileGone,
       true,
       {1, 10},
       false},
      {"the file replaced",
       [](auto& t) {
         ASSERT_TRUE(Loaded(t, t.file));
         const std::string other = t.file + ".other";
         trendtest::WriteHousekeepingFile(other, trendtest::Times(7000, 1, 10));
         fs::rename(other, t.file);
       },
       [](auto& t) { return t.session.CheckLoadedFile(); },
       ChangeKind::FileChanged,
       true,
       {1, 10},
       false},
      {"the file back",
       [](auto& t) {
         ASSERT_TRUE(Loaded(t, t.file));
         const std::string away = t.file + ".away";
         fs::rename(t.file, away);
         ASSERT_TRUE(t.session.CheckLoadedFile());
         fs::rename(away, t.file);
       },
       [](auto& t) { return t.session.CheckLoadedFile(); },
       ChangeKind::FileRestored,
       true,
       {1, 10},
       false},
  };
  for (const Operation& op : operations) {
    SCOPED_TRACE(op.name);
    SetUp();
    if (op.before) op.before(*this);
    if (HasFatalFailure()) return;
    const std::uint64_t generation = session.Generation();
    const std::uint64_t serial = session.LastSerial();
    told.clear();
    const std::optional<ChangeRecord> r = op.run(*this);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->kind, op.kind) << ChangeKindName(r->kind);
    EXPECT_EQ(r->serial, serial + 1);
    EXPECT_EQ(session.LastSerial(), serial + 1);
    EXPECT_EQ(r->generation, op.newGeneration ? generation + 1 : generation);
    EXPECT_EQ(r->generation, session.Generation());
    EXPECT_EQ(r->Outdates(generation), op.newGeneration);
    EXPECT_EQ(r->Added(ListId::Housekeeping), op.housekeeping);
    EXPECT_EQ(r->NewFile(), op.kind == ChangeKind::FileLoaded ||
                                op.kind == ChangeKind::RealTimeStarted ||
                                op.kind == ChangeKind::LogRestarted);
    EXPECT_EQ(session.RealTimeOn(), op.realTimeAfter);
    // Told once, as returned, and the limits evaluated for it first.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].serial, r->serial);
    EXPECT_EQ(told[0].kind, r->kind);
    EXPECT_EQ(session.Monitor().Generation(), r->generation);
    TearDown();
  }
}

TEST_F(SessionChangesTest, WhatChangesNothingPublishesNothing) {
  ASSERT_TRUE(Loaded(*this, file));
  const std::uint64_t generation = session.Generation();
  const std::uint64_t serial = session.LastSerial();
  const std::string missing = file + ".missing";
  told.clear();

  EXPECT_TRUE(session.Load(missing, FileFormat::CSS).Failed());
  EXPECT_TRUE(session.Load(file, FileFormat::CSS, [](double) { return false; }).Failed());
  EXPECT_FALSE(session.StopRealTime()) << "collection is off";
  EXPECT_FALSE(session.Poll()) << "the file has not grown";
  EXPECT_FALSE(session.CheckLoadedFile()) << "the file is as it was read";
  session.SetRealTimeLogPath(hktest::TempPath("no such folder") + "/tmlog.dat");
  EXPECT_TRUE(session.StartRealTime().Failed());
  // Selections are the windows' choices, not changes of what they show.
  session.SetHousekeepingIndex(5);
  session.SetAuxiliaryIndex(2);
  session.SetInformationIndex(3);
  session.SetTestMode("EAFT");
  session.SetSelectedTestEntry(4);

  EXPECT_TRUE(told.empty());
  EXPECT_EQ(session.LastSerial(), serial);
  EXPECT_EQ(session.Generation(), generation);
  EXPECT_EQ(session.DataFileName(), file) << "a failed load keeps the loaded file";
  EXPECT_EQ(session.Counts().HousekeepingCount, 10);
  EXPECT_EQ(session.HousekeepingIndex(), 5);
  EXPECT_EQ(session.TestMode(), "EAFT");
}

TEST_F(SessionChangesTest, ANewFileStartsTheSelectionsAgainAndOtherChangesKeepThem) {
  ASSERT_TRUE(Loaded(*this, file));
  const auto choose = [this] {
    session.SetHousekeepingIndex(7);
    session.SetAuxiliaryIndex(2);
    session.SetInformationIndex(3);
  };
  choose();
  session.SetByteReverse(false);
  session.SetColdJunctionEmf(10);
  EXPECT_EQ(session.HousekeepingIndex(), 7);
  EXPECT_EQ(session.AuxiliaryIndex(), 2);
  EXPECT_EQ(session.InformationIndex(), 3);
  for (const auto& newFile : std::vector<std::function<void()>>{
           [&] { ASSERT_TRUE(Loaded(*this, file)); },
           [&] { ASSERT_FALSE(session.StartRealTime().Failed()); }}) {
    choose();
    newFile();
    EXPECT_EQ(session.HousekeepingIndex(), 1);
    EXPECT_EQ(session.AuxiliaryIndex(), 0);
    EXPECT_EQ(session.InformationIndex(), 0);
  }
}

TEST_F(SessionChangesTest, ListenersChangedDuringANestedPublicationFollowTheRules) {
  // A listener that publishes (a window changing the calibration while it
  // is told) and, in the nested publication, removes a later listener and
  // adds one: the removed one is told of neither change, the added one of
  // neither, and both lists settle for the next change.
  std::vector<std::string> calls;
  int removed = 0;
  bool nested = false;
  session.Subscribe([&](const ChangeRecord& r) {
    calls.push_back("outer " + std::to_string(r.serial));
    if (!nested) {
      nested = true;
      session.SetColdJunctionEmf(2);
    }
  });
  session.Subscribe([&](const ChangeRecord& r) {
    calls.push_back("remover " + std::to_string(r.serial));
    if (removed != 0) {
      session.Unsubscribe(removed);
      removed = 0;
      session.Subscribe(
          [&](const ChangeRecord& c) { calls.push_back("added " + std::to_string(c.serial)); });
    }
  });
  removed = session.Subscribe(
      [&](const ChangeRecord& r) { calls.push_back("removed " + std::to_string(r.serial)); });
  const std::uint64_t s = session.LastSerial();
  const auto at = [&](const char* who, std::uint64_t n) {
    return std::string(who) + " " + std::to_string(s + n);
  };
  session.SetColdJunctionEmf(1);
  EXPECT_EQ(calls, (std::vector<std::string>{at("outer", 1), at("outer", 2), at("remover", 2),
                                             at("remover", 1)}));
  calls.clear();
  session.SetColdJunctionEmf(3);
  EXPECT_EQ(calls, (std::vector<std::string>{at("outer", 3), at("remover", 3), at("added", 3)}));
}

}  // namespace
}  // namespace taviron
