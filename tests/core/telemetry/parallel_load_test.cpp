// The load on worker threads against the serial pass: the same store, entry
// for entry, whatever the chunks and the thread count.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "core/calibration/config_tables.h"
#include "core/telemetry/loader.h"
#include "core/telemetry/osk_file.h"
#include "core/telemetry/parallel_load.h"
#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using sim::LanderFile;
using sim::PacketBuilder;

std::string Describe(const PacketEntry& e) {
  std::ostringstream s;
  s << "(n " << e.LanderPacketNumber << ", length " << e.PacketLength << ", position "
    << e.FilePosition << ", count " << e.SequenceCount << ", flags " << e.SequenceFlags << ", time "
    << e.LanderTime << ", '" << e.KindLabel() << "')";
  return s.str();
}

// "" when the stores hold the same entries, counters and sensor bytes;
// otherwise the first difference.
std::string FirstDifference(const PacketStore& a, const PacketStore& b) {
  if (!(a.Counts == b.Counts)) {
    for (size_t i = 0; i < ListCounters(a.Counts).size(); ++i) {
      const NamedCounter x = ListCounters(a.Counts)[i], y = ListCounters(b.Counts)[i];
      if (x.value != y.value) {
        return std::string(x.name) + " " + std::to_string(x.value) + " vs " +
               std::to_string(y.value);
      }
    }
  }
  const std::pair<const char*, const EntryList*> lists[] = {{"housekeeping", &a.HousekeepingList},
                                                            {"science", &a.ScienceList},
                                                            {"information", &a.InformationList}};
  const EntryList* other[] = {&b.HousekeepingList, &b.ScienceList, &b.InformationList};
  for (int l = 0; l < 3; ++l) {
    const EntryList& x = *lists[l].second;
    const EntryList& y = *other[l];
    if (x.Count() != y.Count()) return std::string(lists[l].first) + " list length";
    for (std::int64_t k = 1; k <= x.Count(); ++k) {
      if (!(x[k] == y[k])) {
        return std::string(lists[l].first) + " entry " + std::to_string(k) + ": " + Describe(x[k]) +
               " vs " + Describe(y[k]);
      }
    }
  }
  if (!(a.SensorBytes == b.SensorBytes)) {
    for (std::int64_t k = 1; k <= a.SensorBytes.EntryCount(); ++k) {
      for (int j = 1; j <= a.SensorBytes.SensorCount(); ++j) {
        if (a.SensorBytes.Get(j, k) != b.SensorBytes.Get(j, k)) {
          return "sensor byte " + std::to_string(j) + " of entry " + std::to_string(k);
        }
      }
    }
    return "sensor byte table shape";
  }
  return a == b ? "" : "record offsets";
}

class ParallelLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {}
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string p = (dir_ / name).string();
    EXPECT_TRUE(sim::WriteBytes(p, bytes));
    return p;
  }
  static PacketStore Load(const std::string& path, FileFormat format, ClassifyOptions o) {
    LoadResult r = LoadTelemetryFile(path, format, o);
    EXPECT_TRUE(r.store) << path << ": " << (r.error ? r.error->message : "");
    return r.store ? std::move(*r.store) : PacketStore{};
  }

  // Loads `path` serially and with each thread count and chunk size, and
  // expects the same store every time.
  void ExpectSameAsSerial(const std::string& path, FileFormat format, bool byteReverse,
                          const std::vector<std::int32_t>& sensors) {
    ClassifyOptions o;
    o.byteReverse = byteReverse;
    o.sensorOffsets = sensors;
    o.threads = 1;
    const PacketStore serial = Load(path, format, o);
    struct Split {
      int threads;
      std::int64_t chunkRecords;
    };
    // Chunks of 1 put a chunk boundary after every lander packet; 64
    // threads are more than any fixture has chunks of 8.
    for (const Split split : {Split{2, 1}, Split{3, 2}, Split{8, 3}, Split{64, 8}, Split{4, 0}}) {
      o.threads = split.threads;
      o.chunkRecords = split.chunkRecords;
      const std::string where = path + (byteReverse ? " reversed" : "") + ", " +
                                std::to_string(split.threads) + " threads, chunks of " +
                                std::to_string(split.chunkRecords);
      // The parallel pass itself runs (it does not hand over to the serial
      // pass) whenever the file has two chunks.
      const std::int64_t landers = Count_Lander_Packets(path, format);
      const bool inParallel = ClassifyThreadCount(o, landers) >= 2;
      if (inParallel) {
        PacketStore fresh;
        fresh.Counts.LanderPacketCount = landers;
        EXPECT_EQ(ClassifyBinaryInParallel(fresh, path, RecordSize(format), o), ParallelPass::Done)
            << where;
      }
      const PacketStore parallel = Load(path, format, o);
      EXPECT_EQ(FirstDifference(parallel, serial), "") << where;
      // The lists are made exactly as long as they end.
      for (const EntryList* l :
           {&parallel.HousekeepingList, &parallel.ScienceList, &parallel.InformationList}) {
        if (!inParallel) break;
        EXPECT_EQ(l->CapacityBytes(), static_cast<size_t>(l->Count() + 1) * sizeof(PacketEntry))
            << where;
      }
    }
  }

  test::TempDir tmp_{"parallel"};
  std::filesystem::path dir_ = tmp_.Path();
};

// Sensors at the sample table's offsets and at offsets that reach into the
// lander packets before and after.
const std::vector<std::int32_t> kAwkwardSensors = {0, 1, 22, 23, 57, 95, 300, 301, -30, -5};

TEST_F(ParallelLoadTest, SampleRecordingsLoadAsSerially) {
  const std::string sample = std::string(TAVIRON_SOURCE_DIR) + "/sample/";
  const auto table = LoadSensorTable(sample + "EGSE_info/Sensors.txt");
  ASSERT_TRUE(table.table);
  const std::pair<const char*, FileFormat> files[] = {{"css_sample.dat", FileFormat::CSS},
                                                      {"qm_sample.dat", FileFormat::QM},
                                                      {"grm_sample.dat", FileFormat::GRM},
                                                      {"fm_sample.dat", FileFormat::FM}};
  for (const auto& [name, format] : files) {
    for (bool reversed : {true, false}) {
      ExpectSameAsSerial(sample + name, format, reversed, table.table->ByteOffsets());
    }
    ExpectSameAsSerial(sample + name, format, true, kAwkwardSensors);
  }
}

TEST_F(ParallelLoadTest, FuzzCorporaLoadAsSerially) {
  // The first byte of a corpus file picks the layout, as the fuzz targets
  // read it: bit 0 byte reverse, bit 1 280-byte records.
  for (const char* corpus : {"classify_fuzz", "spectra_fuzz"}) {
    const fs::path folder = fs::path(TAVIRON_SOURCE_DIR) / "fuzz" / "corpus" / corpus;
    int files = 0;
    for (const auto& item : fs::directory_iterator(folder)) {
      std::ifstream in(item.path(), std::ios::binary);
      std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
      if (bytes.empty()) continue;
      const std::uint8_t mode = bytes[0];
      bytes.erase(bytes.begin());
      const std::string path = Write(item.path().filename().string(), bytes);
      ExpectSameAsSerial(path, (mode & 2) ? FileFormat::GRM : FileFormat::CSS, (mode & 1) != 0,
                         kAwkwardSensors);
      ++files;
    }
    EXPECT_GT(files, 0) << folder;
  }
}

// Lander packets whose rules reach to the end of the packet or past it, so
// that with small chunks every rule meets a chunk boundary.
std::vector<std::uint8_t> BoundaryRecords(int R) {
  LanderFile f(R);
  // The next packet would start at byte 251: no empty entry.
  f.NewRecord();
  f.Add(PacketBuilder(sim::kHousekeepingId, 40).Word(16, 2).Sequence(0, 1).Time(10));
  f.Add(PacketBuilder(sim::kScienceId, 188).Word(16, 3).Sequence(3, 2).Time(11));
  // An empty slot after a packet, then an empty lander packet.
  f.NewRecord();
  f.Add(PacketBuilder(sim::kEventId, 64).Word(14, 0x0100).Sequence(0, 3).TimeWords(40000, 1));
  f.NewRecord();
  // An unknown identifier ends the lander packet.
  f.NewRecord();
  f.Add(PacketBuilder(sim::kAcceptanceId, 32).Word(14, 0x0A00).Sequence(0, 4));
  f.Add(PacketBuilder(0x4444, 20));
  // A packet at byte 249, the last start a word can have, reaching past the
  // lander packet; housekeeping packets whose sensors lie in the neighbours.
  f.NewRecord();
  f.Add(PacketBuilder(sim::kHousekeepingId, 226).Word(16, 1).Sequence(0, 5));
  f.Add(PacketBuilder(sim::kHousekeepingId, 96).Word(16, 2).Sequence(0, 6));
  f.NewRecord();
  f.Add(PacketBuilder(sim::kHousekeepingId, 96)
            .Word(16, 2)
            .Sequence(0, 7)
            .Words(18, {0x1122, 0x3344}));
  f.Add(PacketBuilder(sim::kMemoryDumpId, 64).Sequence(0, 8));
  // A length field past the lander packet.
  f.NewRecord();
  f.Add(PacketBuilder(sim::kScienceId, 40).Word(16, 2).LengthField(60000));
  f.NewRecord();
  f.Add(PacketBuilder(sim::kHousekeepingId, 96).Word(16, 2).Sequence(0, 9).Byte(80, 0x99));
  std::vector<std::uint8_t> bytes = f.Bytes(/*byteReverse=*/true);
  // The last lander packet is cut inside its housekeeping packet.
  bytes.resize(bytes.size() - static_cast<size_t>(R) + 60);
  return bytes;
}

TEST_F(ParallelLoadTest, RulesAtChunkBoundariesLoadAsSerially) {
  for (int R : {282, 280}) {
    const FileFormat format = R == 282 ? FileFormat::CSS : FileFormat::GRM;
    const std::string path = Write("boundary.dat", BoundaryRecords(R));
    for (bool reversed : {true, false}) ExpectSameAsSerial(path, format, reversed, kAwkwardSensors);
    ExpectSameAsSerial(path, format, true, {});
    // The fixture holds what it is meant to, read the way it was written.
    ClassifyOptions o;
    o.threads = 3;
    o.chunkRecords = 1;
    o.sensorOffsets = kAwkwardSensors;
    const PacketStore s = Load(path, format, o);
    EXPECT_EQ(s.Counts.LanderPacketCount, 8);
    EXPECT_EQ(s.Counts.HousekeepingCount, 5);
    EXPECT_EQ(s.Counts.EmptyCount, 4);
    EXPECT_EQ(s.Counts.UnknownCount, 1);
    EXPECT_EQ(s.Counts.CompleteSpectraCount, 1);
    EXPECT_EQ(s.InformationList[s.Counts.InformationCount].FilePosition, 7 * R + 23 + 96)
        << "the cut lander packet ends in an empty slot";
    // Sensor 7 (offset 300) of the packet at byte 23 of lander packet 5
    // lies in the housekeeping packet of lander packet 6.
    const std::vector<std::uint8_t> bytes = BoundaryRecords(R);
    const std::int64_t p = s.HousekeepingList[2].FilePosition;
    ASSERT_EQ(p, 4 * R + 23);
    EXPECT_NE(bytes[static_cast<size_t>(p + (300 ^ 1) - 1)], 0);
    EXPECT_EQ(s.SensorBytes.Get(7, 2), bytes[static_cast<size_t>(p + (300 ^ 1) - 1)]);
  }
}

// Lander packets full of 18-byte packets, 13 each: more entries of a list
// than the load reserves per lander packet (2 science, 8 information), from
// the first lander packet on or only from the middle of the file.
TEST_F(ParallelLoadTest, ListsLongerThanTheReservationLoadAsSerially) {
  struct Case {
    const char* name;
    int sparse;  // lander packets with one housekeeping packet first
    std::uint16_t id;
    std::int64_t PacketCounts::*counter;
    std::int64_t reservedPerLanderPacket;
  };
  const Case cases[] = {
      {"memory dumps", 0, sim::kMemoryDumpId, &PacketCounts::InformationCount, 8},
      {"auxiliary data", 0, sim::kScienceId, &PacketCounts::ScienceCount, 2},
      {"memory dumps after sparse lander packets", 10, sim::kMemoryDumpId,
       &PacketCounts::InformationCount, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LanderFile f(282);
    for (int n = 0; n < c.sparse; ++n) {
      f.NewRecord();
      f.Add(PacketBuilder(sim::kHousekeepingId, 96).Word(16, 2).Sequence(0, n));
    }
    for (int n = 0; n < 30; ++n) {
      f.NewRecord();
      for (int k = 0; k < 13; ++k) f.Add(PacketBuilder(c.id, 18).Word(16, 1).Sequence(0, k));
    }
    const std::string path = Write("dense.dat", f.Bytes(/*byteReverse=*/true));
    ExpectSameAsSerial(path, FileFormat::CSS, true, kAwkwardSensors);
    ClassifyOptions o;
    o.threads = 4;
    o.chunkRecords = 2;
    const PacketStore s = Load(path, FileFormat::CSS, o);
    // Each sparse lander packet ends in an empty slot.
    EXPECT_EQ(s.Counts.*c.counter, 30 * 13 + c.sparse);
    EXPECT_GT(s.Counts.*c.counter, c.reservedPerLanderPacket * s.Counts.LanderPacketCount)
        << "the fixture outgrows the reservation";
  }
}

TEST_F(ParallelLoadTest, ProgressAndCancelStayOnTheCallingThread) {
  LanderFile f(282);
  for (int n = 0; n < 64; ++n) {
    f.NewRecord();
    f.Add(PacketBuilder(sim::kHousekeepingId, 96).Word(16, 2).Sequence(0, n));
  }
  const std::string path = Write("progress.dat", f.Bytes(/*byteReverse=*/true));
  const std::thread::id caller = std::this_thread::get_id();
  for (bool cancel : {false, true}) {
    ClassifyOptions o;
    o.threads = 4;
    o.chunkRecords = 4;
    std::vector<double> fractions;
    bool elsewhere = false;
    o.progress = [&](double fraction) {
      if (std::this_thread::get_id() != caller) elsewhere = true;
      fractions.push_back(fraction);
      return !cancel;
    };
    LoadResult r = LoadTelemetryFile(path, FileFormat::CSS, o);
    EXPECT_FALSE(elsewhere);
    ASSERT_FALSE(fractions.empty()) << "a parallel load reports at least once";
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_GE(fractions.front(), 0.0);
    EXPECT_LE(fractions.back(), 1.0);
    if (cancel) {
      EXPECT_FALSE(r.store);
      ASSERT_TRUE(r.error);
      EXPECT_TRUE(r.error->cancelled);
    } else {
      ASSERT_TRUE(r.store);
      EXPECT_EQ(r.store->Counts.CompleteCount, 64);
    }
  }
}

TEST_F(ParallelLoadTest, FileChangedDuringTheLoadIsLoadedAgainAsItNowIs) {
  // Housekeeping in every lander packet; the rewrite keeps every packet
  // kind and changes only sensor words, which no count can see.
  const auto recording = [](int records, std::uint16_t reading) {
    LanderFile f(282);
    for (int n = 0; n < records; ++n) {
      f.NewRecord();
      f.Add(PacketBuilder(sim::kHousekeepingId, 96).Word(16, 2).Sequence(0, n).Word(30, reading));
    }
    return f.Bytes(true);
  };
  const std::vector<std::int32_t> sensors = {30, 31, 300};
  struct Change {
    const char* name;
    std::function<void(const std::string&)> apply;
    // The bytes the store must hold: those of the file once changed, or
    // (a file that only grew) those it had when the load began.
    bool asAtStart;
  };
  const Change changes[] = {
      {"rewritten in place, same kinds",
       [&](const std::string& p) {
         std::fstream out(p, std::ios::in | std::ios::out | std::ios::binary);
         const std::vector<std::uint8_t> b = recording(40, 0x7777);
         out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
       },
       false},
      {"cut short", [](const std::string& p) { fs::resize_file(p, 282 * 15 + 100); }, false},
      {"replaced by rename",
       [&](const std::string& p) { fs::rename(Write("other.dat", recording(25, 0x1234)), p); },
       false},
      {"grown",
       [&](const std::string& p) {
         const std::vector<std::uint8_t> b = recording(10, 0x5555);
         std::ofstream(p, std::ios::binary | std::ios::app)
             .write(reinterpret_cast<const char*>(b.data()),
                    static_cast<std::streamsize>(b.size()));
       },
       true},
  };
  // The change comes at the first progress report within the passes: in
  // the parallel load after the entries were counted and before they are
  // filed, in the serial one after lander packet 10 of 40.
  for (const int threads : {1, 4}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.name) + ", threads " + std::to_string(threads));
      const std::string path = Write("changing.dat", recording(40, 0x0101));
      // An hour old, so that a change within the clock's tick still shows.
      fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
      ClassifyOptions o;
      o.threads = threads;
      o.chunkRecords = 5;
      o.progressEvery = 10;
      o.sensorOffsets = sensors;
      bool changed = false;
      o.progress = [&](double f) {
        if (!changed && f > 0) {
          change.apply(path);
          changed = true;
        }
        return true;
      };
      const LoadResult r = LoadTelemetryFile(path, FileFormat::CSS, o);
      ASSERT_TRUE(changed);
      ASSERT_TRUE(r.store) << (r.error ? r.error->message : "");
      ClassifyOptions serial;
      serial.threads = 1;
      serial.sensorOffsets = sensors;
      const std::string now = change.asAtStart ? Write("start.dat", recording(40, 0x0101)) : path;
      EXPECT_EQ(FirstDifference(*r.store, Load(now, FileFormat::CSS, serial)), "");
      // The identity is that of the state read.
      EXPECT_EQ(r.identity.readEnd, static_cast<std::int64_t>(fs::file_size(now)));
    }
  }
}

TEST_F(ParallelLoadTest, FileThatKeepsChangingIsNotLoaded) {
  LanderFile f(282);
  for (int n = 0; n < 40; ++n) f.NewRecord().Add(PacketBuilder(sim::kHousekeepingId, 96));
  const std::string path = Write("restless.dat", f.Bytes(true));
  fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
  ClassifyOptions o;
  o.threads = 4;
  o.chunkRecords = 5;
  int writes = 0;
  o.progress = [&](double) {
    // Every report writes the file again, a second later each time.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
    ++writes;
    return true;
  };
  const LoadResult r = LoadTelemetryFile(path, FileFormat::CSS, o);
  EXPECT_FALSE(r.store);
  ASSERT_TRUE(r.error);
  EXPECT_NE(r.error->message.find(path), std::string::npos) << r.error->message;
  EXPECT_NE(r.error->message.find("changed while it was read"), std::string::npos);
  EXPECT_GE(writes, kLoadAttempts);
}

TEST(ClassifyThreadCountTest, FollowsTheMachineUpToOnePerChunk) {
  const int machine = UsableCpuCount();
  struct Case {
    int threads;
    std::int64_t chunkRecords, records;
    int expected;
  } cases[] = {
      {0, 0, 0, 1},
      {0, 0, kSerialLoadBelow - 1, 1},  // a small file: the serial pass
      {0, 0, kDefaultChunkRecords * 1000, std::min(machine, 1000)},
      {0, 1000, 163840, std::min(machine, 164)},
      {64, 1, 3, 3},
      {5, 10, 41, 5},
      {1, 1, 1000, 1},
  };
  for (const Case& c : cases) {
    ClassifyOptions o;
    o.threads = c.threads;
    o.chunkRecords = c.chunkRecords;
    EXPECT_EQ(ClassifyThreadCount(o, c.records), c.expected)
        << c.threads << " " << c.chunkRecords << " " << c.records;
  }
}

// ---------------------------------------------------------------------------
// OSK files in chunks: the same store as the serial pass, or the same
// message, wherever the chunk boundaries fall.

struct OskLoad {
  std::optional<PacketStore> store;
  std::string message;
};

OskLoad LoadOsk(const std::string& path, ClassifyOptions o) {
  LoadResult r = LoadTelemetryFile(path, FileFormat::OSK, o);
  return {std::move(r.store), r.error ? r.error->message : ""};
}

// Loads `path` serially and in chunks of every size in `chunkBytes` on 2,
// 3 and 64 threads.  `parallel` says whether the file has no fault, so
// that the pass on worker threads itself must run to its end.
void ExpectOskSameAsSerial(const std::string& path, const std::vector<std::int64_t>& chunkBytes,
                           bool parallel, const std::vector<std::int32_t>& sensors) {
  ClassifyOptions o;
  o.sensorOffsets = sensors;
  o.threads = 1;
  const OskLoad serial = LoadOsk(path, o);
  ASSERT_EQ(serial.store.has_value(), parallel) << path << ": " << serial.message;
  for (const std::int64_t chunk : chunkBytes) {
    for (const int threads : {2, 3, 64}) {
      const std::string where =
          path + ", " + std::to_string(threads) + " threads, chunks of " + std::to_string(chunk);
      o.threads = threads;
      o.oskChunkBytes = chunk;
      const OskLoad load = LoadOsk(path, o);
      EXPECT_EQ(load.message, serial.message) << where;
      ASSERT_EQ(load.store.has_value(), serial.store.has_value()) << where;
      if (load.store) {
        EXPECT_EQ(FirstDifference(*load.store, *serial.store), "") << where;
      }
      const PositionedFile file(path);
      PacketStore fresh;
      const ParallelPass pass = ClassifyOskInParallel(fresh, file, o);
      if (OskThreadCount(o, file.Size()) < 2) continue;
      EXPECT_EQ(pass, parallel ? ParallelPass::Done : ParallelPass::NotRun) << where;
      if (pass == ParallelPass::NotRun) {
        EXPECT_EQ(fresh, PacketStore{}) << where;
      }
    }
  }
}

// A few records of every list, with blanks, commas, a byte-order mark and
// number spellings that the parser reads in different ways.
std::string OskFixture() {
  sim::OskFile f;
  f.AddPacket(PacketBuilder(sim::kHousekeepingId, 96).Word(16, 2).Sequence(0, 1).Time(10));
  f.AddPacket(PacketBuilder(sim::kScienceId, 188).Word(16, 3).Sequence(3, 2).Time(11));
  f.AddEmpty();
  f.AddPacket(PacketBuilder(sim::kEventId, 64).Word(14, 0x0100).Sequence(0, 3).Time(40000));
  f.AddPacket(PacketBuilder(sim::kHousekeepingId, 96)
                  .Word(16, 1)
                  .Sequence(0, 4)
                  .Words(18, {0x8122, 0xF344, 0x0001}));
  f.AddPacket(PacketBuilder(sim::kAcceptanceId, 32).Word(14, 0x0A00).Sequence(0, 5));
  f.AddPacket(PacketBuilder(sim::kMemoryDumpId, 64).Sequence(0, 6));
  std::string text = f.Text();
  // The header's first values as decimals, exponents and signs.
  text.replace(0, text.find(','), "-0.25e1");
  std::string out = "\xEF\xBB\xBF";
  int commas = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ',' && ++commas % 5 == 0) {
      out += " \t, ";  // blanks around a comma
    } else if (c == ',' && commas % 7 == 0) {
      out += ",\r\n";  // a comma before a line end is one separator
    } else if (c == '\n' && commas % 3 == 0) {
      out += "\n\n  ";
    } else {
      out += c;
    }
  }
  // Leading zeros and a plus sign on whole numbers.
  for (const auto& [from, to] : {std::pair<const char*, const char*>{",1844,", ",+1844,"},
                                 {",2,", ",0002,"},
                                 {",0,", ",-0,"}}) {
    const size_t at = out.find(from, out.size() / 3);
    if (at != std::string::npos) out.replace(at, std::strlen(from), to);
  }
  return out + ",\r\n";
}

TEST_F(ParallelLoadTest, OskInChunksLoadsAsSerially) {
  const std::string sample = std::string(TAVIRON_SOURCE_DIR) + "/sample/";
  const auto table = LoadSensorTable(sample + "EGSE_info/Sensors.txt");
  ASSERT_TRUE(table.table);
  ExpectOskSameAsSerial(sample + "osk_sample.txt", {7, 4096, 0}, true, table.table->ByteOffsets());
  // Chunks of 1 to 7 bytes put a boundary inside every value, on every
  // separator, between the CR and LF of every line end, in the header
  // record and in the byte-order mark.
  const std::string text = OskFixture();
  const std::string path =
      Write("fixture.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  ExpectOskSameAsSerial(path, {1, 2, 3, 5, 7, 64, 1000}, true, kAwkwardSensors);
  ExpectOskSameAsSerial(path, {1, 3}, true, {});
  // A header record alone, and no values at all.
  for (const std::string& small : {sim::OskFile().Text(), std::string(" \r\n")}) {
    const std::string p = Write("small.txt", std::vector<std::uint8_t>(small.begin(), small.end()));
    ExpectOskSameAsSerial(p, {1, 5}, true, kAwkwardSensors);
  }
  ClassifyOptions o;
  o.threads = 3;
  o.oskChunkBytes = 2;
  o.sensorOffsets = {22, 23};
  const OskLoad load = LoadOsk(path, o);
  ASSERT_TRUE(load.store) << load.message;
  EXPECT_EQ(load.store->Counts.LanderPacketCount, 7);
  EXPECT_EQ(load.store->Counts.HousekeepingCount, 2);
  EXPECT_EQ(load.store->Counts.EmptyCount, 1);
  EXPECT_EQ(load.store->OskRecordOffsets.front(), 3) << "the byte-order mark is skipped";
  // The sensor bytes are those the record reader gives (record 5 holds the
  // words written negative).
  std::vector<OskValue> record;
  ASSERT_TRUE(ReadOskRecord(path, load.store->OskRecordOffsets, 5, record));
  EXPECT_EQ(load.store->SensorBytes.Get(1, 2), OskPacketByte(record, 22));
  EXPECT_EQ(load.store->SensorBytes.Get(2, 2), OskPacketByte(record, 23));
  EXPECT_NE(OskPacketByte(record, 22) + OskPacketByte(record, 23), 0);
}

TEST_F(ParallelLoadTest, OskSensorWordsReadByRecordKind) {
  // Records of every kind alike past their first 17 values: small words
  // (which may be passed over where not needed), words of five digits and
  // negative words, at the sensor words of the head and of the rest.  Only
  // the housekeeping records take sensor rows, and theirs must hold the
  // words as written.
  const auto record = [](std::int64_t id, std::int64_t subtype, std::int64_t seed) {
    std::vector<std::int64_t> v(136, 0);
    v[7] = 40;
    for (int k = 8; k < 136; ++k) {
      const std::int64_t r = (seed * 7919 + k * 104729) % 3;
      v[k] = r == 0 ? (k * 37 + seed) % 9999 : r == 1 ? 40000 + k : -(k * 211 + seed) % 32768;
    }
    v[4] = id;
    v[14] = 1;
    v[16] = subtype;
    return v;
  };
  sim::OskFile f;
  const std::int64_t kinds[][2] = {{1844, 1}, {1852, 2}, {1847, 1}, {1844, 2}, {1841, 2},
                                   {1849, 0}, {1852, 3}, {0, 0},    {1844, 7}, {1234, 0}};
  for (int n = 0; n < 30; ++n) {
    const auto& [id, subtype] = kinds[n % std::size(kinds)];
    f.AddRecord(id == 0 ? std::vector<std::int64_t>(136, 0) : record(id, subtype, n));
  }
  const std::string text = f.Text();
  const std::string path = Write("kinds.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  ExpectOskSameAsSerial(path, {1, 7, 64, 1000}, true, kAwkwardSensors);
  ExpectOskSameAsSerial(path, {5, 333}, true, {});
  ClassifyOptions o;
  o.threads = 3;
  o.oskChunkBytes = 100;
  o.sensorOffsets = {22, 23, 95};
  const OskLoad load = LoadOsk(path, o);
  ASSERT_TRUE(load.store) << load.message;
  EXPECT_EQ(load.store->HousekeepingList.Count(), 9);
  std::vector<OskValue> values;
  for (std::int64_t h = 1; h <= load.store->HousekeepingList.Count(); ++h) {
    const std::int64_t n = load.store->HousekeepingList[h].LanderPacketNumber;
    ASSERT_TRUE(ReadOskRecord(path, load.store->OskRecordOffsets, n, values));
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(load.store->SensorBytes.Get(j + 1, h), OskPacketByte(values, o.sensorOffsets[j]))
          << "record " << n << ", sensor " << j + 1;
    }
  }
}

TEST_F(ParallelLoadTest, OskFileOfManyReadBlocksLoadsAsSerially) {
  // The sample's records again and again after its header record, some
  // zeros written with five digits, as a decimal or as a minus zero: chunks
  // larger than the blocks a worker reads at a time, boundaries anywhere.
  std::ifstream in(std::string(TAVIRON_SOURCE_DIR) + "/sample/osk_sample.txt", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  const std::string sample = all.str();
  size_t header = 0;
  for (int line = 0; line < 17; ++line) header = sample.find('\n', header) + 1;
  std::string records = sample.substr(header);
  const char* const kSpellings[] = {",00000,", ",0.0,", ",-0,"};
  for (size_t at = records.find(",0,"); at != std::string::npos;
       at = records.find(",0,", at + 997)) {
    records.replace(at, 3, kSpellings[at % 3]);
  }
  std::string text = sample.substr(0, header);
  while (text.size() < (size_t{1} << 20)) text += records;
  const std::string path = Write("many.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  const auto table =
      LoadSensorTable(std::string(TAVIRON_SOURCE_DIR) + "/sample/EGSE_info/Sensors.txt");
  ASSERT_TRUE(table.table);
  ExpectOskSameAsSerial(path, {300000, 0}, true, table.table->ByteOffsets());
  ExpectOskSameAsSerial(path, {65537}, true, kAwkwardSensors);
}

TEST_F(ParallelLoadTest, OskPassCancelledGivesTheStoreBack) {
  // Many small chunks, so that workers may wait for the counts of the
  // chunks before theirs when the pass is stopped; the pass stops at the
  // first report, on the way or at its end.
  std::string text = OskFixture();
  while (text.size() < (size_t{1} << 21)) text += text.substr(text.find('\n') + 1);
  const std::string path = Write("cancel.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  const PositionedFile file(path);
  ClassifyOptions o;
  o.threads = 4;
  o.oskChunkBytes = 64;
  o.sensorOffsets = kAwkwardSensors;
  o.progress = [](double) { return false; };
  PacketStore fresh;
  EXPECT_EQ(ClassifyOskInParallel(fresh, file, o), ParallelPass::Cancelled);
  EXPECT_EQ(fresh, PacketStore{});
}

TEST_F(ParallelLoadTest, OskFaultsInChunksAreNamedAsSerially) {
  const std::string good = OskFixture();
  const size_t mid = good.find(',', good.size() / 2);
  const std::pair<const char*, std::string> cases[] = {
      {"empty value", good.substr(0, mid) + ", ," + good.substr(mid + 1)},
      {"two commas at the end", good + ","},
      {"not a number", good.substr(0, mid) + ",12x" + good.substr(mid)},
      {"not finite", good.substr(0, mid) + ",inf" + good.substr(mid)},
      {"out of range", good.substr(0, mid) + ",1e999" + good.substr(mid)},
      {"too long", good.substr(0, mid) + "," + std::string(200, '7') + good.substr(mid)},
      {"incomplete record", good + "1,2,3"},
      {"field does not fit", good + std::string("1,2,3,4,1844,0,99999") + ",0" +
                                 [] {
                                   std::string rest;
                                   for (int k = 9; k <= 136; ++k) rest += ",1";
                                   return rest;
                                 }()},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    const std::string path =
        Write("fault.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    ExpectOskSameAsSerial(path, {1, 3, 64}, false, kAwkwardSensors);
  }
}

TEST_F(ParallelLoadTest, OskWordsOfAnEarlierRecordNeverJudgeALaterOne) {
  // Records of an unknown kind, whose words are never checked, full of
  // words that fit no packet word, each before a housekeeping record of
  // small words that may be passed over: what the unknown record leaves
  // behind must not make the next one a fault, while a word of the next
  // that does not fit is still found, wherever it stands (the first and
  // last words, and either side of the places where a record is read in
  // parts).
  const auto record = [](const std::string& id, const std::function<std::string(int)>& word) {
    std::string r = "1,2,3,4," + id + ",0,5,40,77";
    for (int v = 10; v <= 136; ++v) {
      r += "," + (v == 17 ? std::string(id == "1844" ? "1" : "0") : word(v));
    }
    return r + "\n";
  };
  const auto unknown = record("1234", [](int v) {
    return v % 3 == 0 ? std::string("70000") : v % 3 == 1 ? std::string("2.5") : "-40000";
  });
  const auto small = [](int v) { return std::to_string((v * 37) % 9999 - 20); };
  const auto text = [&](int badAt, const std::string& bad) {
    std::string t = record("0", [](int) { return std::string("0"); });  // the header record
    for (int n = 0; n < 12; ++n) {
      t += unknown;
      t += record("1844", [&](int v) { return n == 7 && v == badAt ? bad : small(v); });
    }
    return t;
  };
  struct Case {
    int badAt;  // 0: none
    const char* bad;
  };
  const Case cases[] = {{0, ""},       {10, "65536"}, {16, "-32769"}, {18, "1.5"},
                        {19, "70000"}, {81, "2e5"},   {82, "99999"},  {136, "-0.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("bad word at value ") + std::to_string(c.badAt) + ": " + c.bad);
    const std::string t = text(c.badAt, c.bad);
    const std::string path = Write("stale.txt", std::vector<std::uint8_t>(t.begin(), t.end()));
    for (const auto& sensors : {std::vector<std::int32_t>{}, kAwkwardSensors}) {
      ExpectOskSameAsSerial(path, {1, 700, 5000}, c.badAt == 0, sensors);
    }
  }
}

TEST_F(ParallelLoadTest, OskFuzzCorpusLoadsAsSerially) {
  const fs::path folder = fs::path(TAVIRON_SOURCE_DIR) / "fuzz" / "corpus" / "osk_fuzz";
  int files = 0;
  for (const auto& item : fs::directory_iterator(folder)) {
    ClassifyOptions o;
    o.threads = 1;
    const bool loads = LoadOsk(item.path().string(), o).store.has_value();
    ExpectOskSameAsSerial(item.path().string(), {1, 4, 64}, loads, kAwkwardSensors);
    ++files;
  }
  EXPECT_GT(files, 0) << folder;
}

TEST_F(ParallelLoadTest, SwitchOnReadsTheLogAsAPollDoes) {
  // The log's last lander packet is still being written: neither reads it.
  const std::string path = Write("log.dat", BoundaryRecords(282));
  ClassifyOptions o;
  o.sensorOffsets = kAwkwardSensors;
  PacketStore polled;
  polled.SensorBytes.Reset(static_cast<int>(kAwkwardSensors.size()));
  const PositionedFile file(path);
  EXPECT_EQ(PollGrowingFile(polled, file, FileFormat::CSS, o), 7);
  for (const int threads : {1, 2, 3, 64}) {
    o.threads = threads;
    o.chunkRecords = 1;
    int calls = 0;
    o.progress = [&](double) { return ++calls > 0; };
    PacketStore fresh;
    fresh.SensorBytes.Reset(static_cast<int>(kAwkwardSensors.size()));
    ASSERT_TRUE(ReadGrowingFileAfresh(fresh, file, FileFormat::CSS, o));
    EXPECT_EQ(FirstDifference(fresh, polled), "") << threads << " threads";
    if (threads > 1) {
      EXPECT_GT(calls, 0) << "the progress is told while the workers run";
    }
    // A cancel leaves the switch-on undone.
    o.progress = [](double) { return false; };
    PacketStore cancelled;
    if (threads > 1) {
      EXPECT_FALSE(ReadGrowingFileAfresh(cancelled, file, FileFormat::CSS, o));
    }
  }
}

TEST(ThreadCount, FollowsTheCpusTheProcessMayRunOn) {
  cpu_set_t was;
  ASSERT_EQ(sched_getaffinity(0, sizeof was, &was), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &was)) {
      CPU_SET(c, &one);
      break;
    }
  }
  // The mask is the calling thread's: other threads keep theirs.
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int onOne = UsableCpuCount();
  ClassifyOptions o;
  const int threads = ClassifyThreadCount(o, kSerialLoadBelow * 100);
  const int oskThreads = OskThreadCount(o, kSerialOskBelow * 100);
  sched_setaffinity(0, sizeof was, &was);
  EXPECT_EQ(onOne, 1);
  EXPECT_EQ(threads, 1) << "one CPU runs the serial pass";
  EXPECT_EQ(oskThreads, 1);
  EXPECT_EQ(UsableCpuCount(), CPU_COUNT(&was));
}

}  // namespace
}  // namespace taviron
