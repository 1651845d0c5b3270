#include "core/telemetry/parallel_load.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "core/telemetry/binary_classification.h"
#include "core/telemetry/osk_classification.h"
#include "core/telemetry/osk_file.h"
#include "core/telemetry/osk_value_cursor.h"
#include "core/telemetry/positioned_file.h"
#include "core/telemetry/record_block.h"

namespace taviron {

namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(40);
// Share of the counting pass in the reported progress.
constexpr double kCountShare = 0.3;

// Work shared by the workers of one pass: chunks are handed out in file
// order, one at a time, to whichever worker is free.
struct PassState {
  std::int64_t records = 0;
  std::int64_t chunkRecords = 0;
  std::int64_t chunks = 0;
  std::atomic<std::int64_t> nextChunk{0};
  std::atomic<std::int64_t> recordsDone{0};
  std::atomic<bool> stop{false};

  // Claims the next chunk: its lander packets first..last; false when none
  // is left or the pass is stopped.
  bool Claim(std::int64_t& chunk, std::int64_t& first, std::int64_t& last) {
    if (stop.load(std::memory_order_relaxed)) return false;
    chunk = nextChunk.fetch_add(1, std::memory_order_relaxed);
    if (chunk >= chunks) return false;
    first = chunk * chunkRecords + 1;
    last = std::min(first + chunkRecords - 1, records);
    return true;
  }
  void Done(std::int64_t first, std::int64_t last) {
    recordsDone.fetch_add(last - first + 1, std::memory_order_relaxed);
  }
};

// Runs work() on `threads` threads while the calling thread reports
// progress (from .. to of the whole load) every kProgressInterval.  A
// progress callback that returns false stops the pass.  An exception on a
// worker is rethrown here once every worker has ended.  Returns false when
// cancelled.
bool RunPass(int threads, const std::function<void()>& work, PassState& pass, double from,
             double to, const ProgressFn& progress) {
  std::mutex m;
  std::condition_variable ended;
  int running = 0;
  std::exception_ptr error;
  bool cancelled = false;
  {
    std::vector<std::jthread> crew;
    crew.reserve(static_cast<size_t>(threads));
    for (int i = 0; i < threads; ++i) {
      {
        const std::lock_guard<std::mutex> g(m);
        ++running;
      }
      try {
        crew.emplace_back([&] {
          try {
            work();
          } catch (...) {
            const std::lock_guard<std::mutex> g(m);
            if (!error) error = std::current_exception();
            pass.stop = true;
          }
          const std::lock_guard<std::mutex> g(m);
          --running;
          ended.notify_all();
        });
      } catch (const std::system_error&) {
        const std::lock_guard<std::mutex> g(m);
        --running;
        break;  // the workers already started share the chunks
      }
    }
    // No worker could start: the work runs here.
    if (crew.empty()) work();
    std::unique_lock<std::mutex> lock(m);
    while (!ended.wait_for(lock, kProgressInterval, [&] { return running <= 0; })) {
      if (!progress || cancelled) continue;
      lock.unlock();
      const double f = from + (to - from) * static_cast<double>(pass.recordsDone.load()) /
                                  static_cast<double>(pass.records);
      const bool go = progress(f);
      lock.lock();
      if (!go) {
        cancelled = true;
        pass.stop = true;
      }
    }
  }
  if (error) std::rethrow_exception(error);
  // The end of the pass is reported too, so that even a pass too short
  // for a report on the way can be cancelled.
  if (progress && !cancelled && !progress(to)) cancelled = true;
  return !cancelled;
}

// Every counter but LanderPacketCount of `add` added to `sum`.
void AddCounts(PacketCounts& sum, const PacketCounts& add) {
  sum.HousekeepingCount += add.HousekeepingCount;
  sum.ScienceCount += add.ScienceCount;
  sum.InformationCount += add.InformationCount;
  sum.CompleteCount += add.CompleteCount;
  sum.ConciseCount += add.ConciseCount;
  sum.AuxiliaryCount += add.AuxiliaryCount;
  sum.GcSpectrumCount += add.GcSpectrumCount;
  sum.IsotopeSpectrumCount += add.IsotopeSpectrumCount;
  sum.CompleteSpectraCount += add.CompleteSpectraCount;
  sum.NormalEventCount += add.NormalEventCount;
  sum.WarningEventCount += add.WarningEventCount;
  sum.MemoryChecksumCount += add.MemoryChecksumCount;
  sum.MemoryDumpCount += add.MemoryDumpCount;
  sum.AcceptanceSuccessCount += add.AcceptanceSuccessCount;
  sum.AcceptanceFailureCount += add.AcceptanceFailureCount;
  sum.UnknownCount += add.UnknownCount;
  sum.EmptyCount += add.EmptyCount;
}

// Back to a store without entries, and without the room reserved for them,
// for another pass.
void Restart(PacketStore& s, int sensors) {
  for (EntryList* l : {&s.HousekeepingList, &s.ScienceList, &s.InformationList}) {
    l->Clear();
    l->ShrinkToFit();
  }
  const std::int64_t landers = s.Counts.LanderPacketCount;
  s.Counts = PacketCounts{};
  s.Counts.LanderPacketCount = landers;
  s.SensorBytes.Reset(sensors);
  s.SensorBytes.ShrinkToFit();
}

}  // namespace

namespace {

// Threads for `work` units in chunks of `chunk`: `forced` when given, else
// the CPUs the process may run on, and 1 below `serialBelow`; at most one
// per chunk.
int ThreadsFor(int forced, std::int64_t work, std::int64_t chunk, std::int64_t serialBelow) {
  if (work <= 0) return 1;
  const std::int64_t chunks = (work + chunk - 1) / chunk;
  std::int64_t want = forced;
  if (want <= 0) {
    if (work < serialBelow) return 1;
    want = UsableCpuCount();
  }
  return static_cast<int>(std::min(want, chunks));
}

}  // namespace

int ClassifyThreadCount(const ClassifyOptions& o, std::int64_t records) {
  return ThreadsFor(o.threads, records, o.chunkRecords > 0 ? o.chunkRecords : kDefaultChunkRecords,
                    kSerialLoadBelow);
}

int UsableCpuCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

ParallelPass ClassifyBinaryInParallel(PacketStore& s, const std::string& path, int R,
                                      const ClassifyOptions& o) {
  const PositionedFile file(path);
  return ClassifyBinaryInParallel(s, file, R, o);
}

namespace {

// The chunks of a binary pass: `chunkRecords` lander packets each, read
// with one positioned read per chunk into a buffer of the worker (faster
// here than a mapping, whose page faults cost more than the copy, and the
// file's pages never count as the process's memory).
void SetChunks(PassState& pass, std::int64_t records, const ClassifyOptions& o) {
  pass.records = records;
  pass.chunkRecords = o.chunkRecords > 0 ? o.chunkRecords : kDefaultChunkRecords;
  pass.chunks = (records + pass.chunkRecords - 1) / pass.chunkRecords;
}

// Entries the one-pass load reserves per lander packet, by list
// (housekeeping, science, information).  Only the entries written take
// memory; a file with more goes through the counted load.
constexpr std::int64_t kReservedPerLanderPacket[3] = {4, 2, 8};

enum class OnePass : std::uint8_t { Done, Cancelled, TooMany };

// Instrument packets a lander packet can hold: each is at least 7 bytes
// long and the last starts at byte 250 at the latest.
constexpr std::int64_t kMaxPacketsPerLanderPacket = (250 - 23) / 7 + 1;

// What one chunk gives, before it has its place in the lists.
struct ChunkEntries {
  GrowingArray<PacketEntry> lists[3];  // housekeeping, science, information
  std::int64_t counts[3] = {0, 0, 0};
  GrowingArray<std::uint8_t> rows;  // sensor bytes of its housekeeping entries
  std::int64_t chunk = 0;
  std::int64_t before[3] = {0, 0, 0};  // its place: the entries of the chunks before
};

// The chunks walked but not yet copied to their place.  A chunk's place is
// known once every chunk before it was walked; whichever worker completes
// that run takes the chunks it places and copies them, so no worker waits
// for another.  A worker only waits when the chunks walked ahead of the
// first one still unplaced grow beyond kAhead (a worker held up for long),
// so the chunks waiting never hold more than a few of them.
class ChunkQueue {
 public:
  ChunkQueue(std::int64_t chunks, const std::int64_t (&reserved)[3], int threads)
      : waiting_(static_cast<size_t>(chunks)),
        ahead_(std::max<std::int64_t>(8, std::int64_t{4} * threads)) {
    for (int l = 0; l < 3; ++l) reserved_[l] = reserved[l];
  }

  // A buffer for the next chunk, waiting while too many are ahead; nullptr
  // when the pass is stopped meanwhile.
  std::unique_ptr<ChunkEntries> Take(std::int64_t chunk, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(m_);
    while (chunk - placed_ > ahead_) {
      if (stop.load(std::memory_order_relaxed)) return nullptr;
      moved_.wait_for(lock, std::chrono::milliseconds(5));
    }
    if (free_.empty()) return std::make_unique<ChunkEntries>();
    std::unique_ptr<ChunkEntries> b = std::move(free_.back());
    free_.pop_back();
    return b;
  }
  // Hands in a walked chunk and takes the chunks placed by it (none when
  // an earlier chunk is still being walked).  False when the lists would
  // outgrow their reservation.
  bool Hand(std::unique_ptr<ChunkEntries> walked,
            std::vector<std::unique_ptr<ChunkEntries>>& placed) {
    const std::lock_guard<std::mutex> g(m_);
    waiting_[static_cast<size_t>(walked->chunk)] = std::move(walked);
    const auto chunks = static_cast<std::int64_t>(waiting_.size());
    while (placed_ < chunks && waiting_[static_cast<size_t>(placed_)]) {
      std::unique_ptr<ChunkEntries>& b = waiting_[static_cast<size_t>(placed_)];
      for (int l = 0; l < 3; ++l) {
        b->before[l] = entries_[l];
        entries_[l] += b->counts[l];
        if (entries_[l] > reserved_[l]) return false;
      }
      placed.push_back(std::move(b));
      ++placed_;
    }
    moved_.notify_all();
    return true;
  }
  void Give(std::unique_ptr<ChunkEntries> b) {
    const std::lock_guard<std::mutex> g(m_);
    free_.push_back(std::move(b));
  }
  // The entries of each list once every chunk is placed.
  std::int64_t Entries(int list) const { return entries_[list]; }

 private:
  std::mutex m_;
  std::condition_variable moved_;
  std::vector<std::unique_ptr<ChunkEntries>> waiting_;
  std::vector<std::unique_ptr<ChunkEntries>> free_;
  std::int64_t placed_ = 0;  // chunks before it have their place
  std::int64_t entries_[3] = {0, 0, 0};
  std::int64_t reserved_[3] = {0, 0, 0};
  const std::int64_t ahead_;
};

// One pass over the file: each worker walks a chunk into lists of its own;
// once the chunks before it are walked, the chunk's place in the store's
// lists is known and its entries and sensor rows are copied there.  The
// store's lists are reserved beforehand and cut to their length at the end.
OnePass ClassifyInOnePass(PacketStore& s, const PositionedFile& file, int R,
                          const ClassifyOptions& o, int threads) {
  const std::int64_t records = s.Counts.LanderPacketCount;
  const int sensors = static_cast<int>(o.sensorOffsets.size());
  const int flagBit = CompleteFlagBitOfRecordSize(R);
  const bool br = o.byteReverse;
  EntryList* const lists[3] = {&s.HousekeepingList, &s.ScienceList, &s.InformationList};
  std::int64_t reserved[3];
  PacketEntry* storage[3];
  std::uint8_t* sensorRows = nullptr;
  try {
    for (int l = 0; l < 3; ++l) {
      reserved[l] = kReservedPerLanderPacket[l] * records;
      storage[l] = lists[l]->ExtendUnwritten(reserved[l]);
    }
    if (sensors > 0) {
      s.SensorBytes.ExtendUnwritten(reserved[0]);
      sensorRows = s.SensorBytes.MutableRow(1);
    }
  } catch (const std::bad_alloc&) {
    Restart(s, sensors);
    return OnePass::TooMany;
  }

  PassState pass;
  SetChunks(pass, records, o);
  ChunkQueue queue(pass.chunks, reserved, threads);
  std::atomic<bool> tooMany{false};
  const SensorLayout layout(o.sensorOffsets, br);
  const size_t most = static_cast<size_t>(kMaxPacketsPerLanderPacket * pass.chunkRecords);
  std::mutex merge;
  PacketCounts counts;
  const auto classify = [&] {
    RecordBlock block(file, R, -layout.minOffset, layout.maxOffset);
    KindTally tally;
    std::vector<std::unique_ptr<ChunkEntries>> placed;
    std::int64_t c, first, last;
    while (pass.Claim(c, first, last)) {
      std::unique_ptr<ChunkEntries> b = queue.Take(c, pass.stop);
      if (!b) return;
      b->chunk = c;
      for (int l = 0; l < 3; ++l) {
        b->lists[l].resize(most);
        b->counts[l] = 0;
      }
      b->rows.resize(most * static_cast<size_t>(sensors));
      PacketEntry* const out[3] = {b->lists[0].data(), b->lists[1].data(), b->lists[2].data()};
      block.Read(first, last);
      // The walk files each entry without a branch on its kind, the ends of
      // the three lists kept in registers; the sensor rows of the
      // housekeeping entries are copied after it.
      PacketEntry *hk = out[0], *sci = out[1], *info = out[2];
      for (std::int64_t n = first; n <= last; ++n) {
        WalkLanderPacket(block.Record(n), n, (n - 1) * R, br, [&](const PacketEntry& e) {
          const ListId list = ListOf(e.Kind);
          *(list == ListId::Housekeeping ? hk : list == ListId::Science ? sci : info) = e;
          hk += list == ListId::Housekeeping ? 1 : 0;
          sci += list == ListId::Science ? 1 : 0;
          info += list == ListId::Information ? 1 : 0;
          tally.Add(e, flagBit);
        });
      }
      const std::int64_t n3[3] = {hk - out[0], sci - out[1], info - out[2]};
      for (int l = 0; l < 3; ++l) b->counts[l] = n3[l];
      if (sensors > 0) {
        std::uint8_t* row = b->rows.data();
        for (std::int64_t k = 0; k < n3[0]; ++k, row += sensors) {
          FillSensorRow(row, out[0][k].FilePosition, block, layout);
        }
      }
      if (!queue.Hand(std::move(b), placed)) {
        tooMany = true;
        pass.stop = true;
        return;
      }
      for (std::unique_ptr<ChunkEntries>& p : placed) {
        for (int l = 0; l < 3; ++l) {
          if (p->counts[l] > 0) {
            std::memcpy(static_cast<void*>(storage[l] + p->before[l] + 1), p->lists[l].data(),
                        static_cast<size_t>(p->counts[l]) * sizeof(PacketEntry));
          }
        }
        if (sensors > 0 && p->counts[0] > 0) {
          std::memcpy(sensorRows + p->before[0] * sensors, p->rows.data(),
                      static_cast<size_t>(p->counts[0] * sensors));
        }
        queue.Give(std::move(p));
      }
      placed.clear();
      pass.Done(first, last);
    }
    const std::lock_guard<std::mutex> g(merge);
    tally.AddTo(counts);
  };
  if (!RunPass(threads, classify, pass, 0, 1, o.progress)) {
    Restart(s, sensors);
    return OnePass::Cancelled;
  }
  if (tooMany) {
    Restart(s, sensors);
    return OnePass::TooMany;
  }
  for (int l = 0; l < 3; ++l) {
    lists[l]->Truncate(queue.Entries(l));
    lists[l]->ShrinkToFit();
  }
  if (sensors > 0) {
    s.SensorBytes.ResizeEntries(queue.Entries(0));
    s.SensorBytes.ShrinkToFit();
    s.SensorBytes.SetFilledEntries(queue.Entries(0));
  }
  counts.LanderPacketCount = records;
  s.Counts = counts;
  return OnePass::Done;
}

// Two passes, for a file with more entries than the one pass reserves: the
// first counts the entries each chunk gives to each list; the lists and the
// sensor byte table are then made exactly that long, and the second writes
// every chunk's entries and sensor bytes at their place.
ParallelPass ClassifyInTwoPasses(PacketStore& s, const PositionedFile& file, int R,
                                 const ClassifyOptions& o, int threads) {
  const std::int64_t records = s.Counts.LanderPacketCount;
  const int sensors = static_cast<int>(o.sensorOffsets.size());
  const int flagBit = CompleteFlagBitOfRecordSize(R);
  const bool br = o.byteReverse;
  PassState counting;
  SetChunks(counting, records, o);

  // Counting: the entries each chunk gives to each list (after the pass,
  // the entries before the chunk).
  std::vector<ListTally> tally(static_cast<size_t>(counting.chunks) + 1);
  const auto count = [&] {
    RecordBlock block(file, R, 0, 0);
    std::int64_t c, first, last;
    while (counting.Claim(c, first, last)) {
      block.Read(first, last);
      ListTally t;
      for (std::int64_t n = first; n <= last; ++n) TallyLanderPacket(block.Record(n), br, t);
      tally[static_cast<size_t>(c)] = t;
      counting.Done(first, last);
    }
  };
  if (!RunPass(threads, count, counting, 0, kCountShare, o.progress)) {
    return ParallelPass::Cancelled;
  }

  // Each chunk's place in the lists; the lists and the sensor table made
  // exactly as long as the file needs.
  ListTally before;
  for (ListTally& t : tally) {
    const ListTally own = t;
    t = before;
    before.housekeeping += own.housekeeping;
    before.science += own.science;
    before.information += own.information;
  }
  PacketEntry* const hkList = s.HousekeepingList.ExtendUnwritten(before.housekeeping);
  PacketEntry* const sciList = s.ScienceList.ExtendUnwritten(before.science);
  PacketEntry* const infoList = s.InformationList.ExtendUnwritten(before.information);
  s.SensorBytes.ExtendUnwritten(before.housekeeping);
  std::uint8_t* const sensorRows = s.SensorBytes.MutableRow(1);

  // Classification: every chunk's entries, counters and sensor bytes.  A
  // chunk that now gives other counts than when it was counted means that
  // the file changed in between.
  const SensorLayout layout(o.sensorOffsets, br);
  std::mutex merge;
  PacketCounts counts;
  std::atomic<bool> changed{false};
  PassState filing;
  SetChunks(filing, records, o);
  const auto classify = [&] {
    RecordBlock block(file, R, -layout.minOffset, layout.maxOffset);
    PacketCounts own;
    std::int64_t c, first, last;
    while (filing.Claim(c, first, last)) {
      block.Read(first, last);
      ListTally at = tally[static_cast<size_t>(c)];
      const ListTally end = tally[static_cast<size_t>(c) + 1];
      bool fits = true;
      for (std::int64_t n = first; n <= last; ++n) {
        WalkLanderPacket(block.Record(n), n, (n - 1) * R, br, [&](const PacketEntry& e) {
          switch (ListOf(e.Kind)) {
            case ListId::Housekeeping:
              if (at.housekeeping == end.housekeeping) {
                fits = false;
                return;
              }
              ++at.housekeeping;
              ::new (static_cast<void*>(hkList + at.housekeeping)) PacketEntry(e);
              if (sensorRows) {
                FillSensorRow(sensorRows + (at.housekeeping - 1) * sensors, e.FilePosition, block,
                              layout);
              }
              break;
            case ListId::Science:
              if (at.science == end.science) {
                fits = false;
                return;
              }
              ::new (static_cast<void*>(sciList + ++at.science)) PacketEntry(e);
              break;
            case ListId::Information:
              if (at.information == end.information) {
                fits = false;
                return;
              }
              ::new (static_cast<void*>(infoList + ++at.information)) PacketEntry(e);
              break;
          }
          RaiseCounters(own, e, flagBit);
        });
      }
      if (!fits || at.housekeeping != end.housekeeping || at.science != end.science ||
          at.information != end.information) {
        changed = true;
        filing.stop = true;
      }
      filing.Done(first, last);
    }
    const std::lock_guard<std::mutex> g(merge);
    AddCounts(counts, own);
  };
  if (!RunPass(threads, classify, filing, kCountShare, 1, o.progress)) {
    Restart(s, sensors);
    return ParallelPass::Cancelled;
  }
  if (changed) {
    Restart(s, sensors);
    return ParallelPass::NotRun;
  }
  counts.LanderPacketCount = records;
  s.Counts = counts;
  if (sensors > 0) s.SensorBytes.SetFilledEntries(before.housekeeping);
  return ParallelPass::Done;
}

}  // namespace

ParallelPass ClassifyBinaryInParallel(PacketStore& s, const PositionedFile& file, int R,
                                      const ClassifyOptions& o) {
  const std::int64_t records = s.Counts.LanderPacketCount;
  const int threads = ClassifyThreadCount(o, records);
  const int sensors = static_cast<int>(o.sensorOffsets.size());
  if (threads < 2 || s.PreviousCounts.LanderPacketCount != 0 || s.TotalEntries() != 0 ||
      s.SensorBytes.EntryCount() != 0) {
    return ParallelPass::NotRun;
  }
  if (!file.IsOpen()) return ParallelPass::NotRun;
  if (s.SensorBytes.SensorCount() != sensors) s.SensorBytes.Reset(sensors);
  switch (ClassifyInOnePass(s, file, R, o, threads)) {
    case OnePass::Done:
      return ParallelPass::Done;
    case OnePass::Cancelled:
      return ParallelPass::Cancelled;
    case OnePass::TooMany:
      break;
  }
  return ClassifyInTwoPasses(s, file, R, o, threads);
}

namespace {

// What the counting pass learns of one chunk of an OSK file.
struct OskChunkCount {
  std::int64_t values = 0;
  // Commas before the chunk's first value and after its last (all of its
  // commas when it holds no value): two commas with no value between are
  // an empty value, also across a chunk boundary.  Inside a chunk the
  // reader of the second pass finds them, and values too long.
  int leadingCommas = 0;
  int trailingCommas = 0;
};

struct SeparatorTable {
  std::uint8_t is[256] = {};
  constexpr SeparatorTable() {
    for (const char c : {' ', '\t', '\r', '\n', ','}) is[static_cast<std::uint8_t>(c)] = 1;
  }
};
constexpr SeparatorTable kSeparators;

// Counts the values in b[0 .. n), bytes of the file from the start of the
// values or a separator on: each separator followed by a value starts one.
OskChunkCount CountOskValues(const std::uint8_t* b, std::int64_t n) {
  OskChunkCount c;
  std::uint64_t before = 1;  // b[0] starts the values or follows a separator
  std::int64_t j = 0;
  // The commas before the first value.
  int commas = 0;
  for (; j < n && kSeparators.is[b[j]]; ++j) commas += b[j] == ',';
  c.leadingCommas = commas;
  if (j == n) {
    c.trailingCommas = commas;
    return c;
  }
  // 64 bytes at a time: a value starts at each byte that is no separator
  // and follows one.
  std::int64_t starts = CountOskValueStarts(b + j, n - j, before);
  for (std::int64_t i = j + (n - j) / 64 * 64; i < n; ++i) {
    const std::uint8_t sep = kSeparators.is[b[i]];
    starts += static_cast<std::int64_t>(before & (sep ^ 1U));
    before = sep;
  }
  c.values = starts;
  // The commas after the last value byte.
  int trailing = 0;
  for (std::int64_t k = n - 1; k >= j && kSeparators.is[b[k]]; --k) trailing += b[k] == ',';
  c.trailingCommas = trailing;
  return c;
}

// The first separator at or after `p` (or the end of the file), found
// within a value's length; -1 when a run of bytes longer than any value
// stands there.
std::int64_t OskChunkBoundary(const PositionedFile& file, std::int64_t p) {
  std::uint8_t run[kMaxOskValueLength + 1];
  const std::int64_t n = std::min<std::int64_t>(sizeof run, file.Size() - p);
  file.Read(p, run, n);
  for (std::int64_t j = 0; j < n; ++j) {
    if (kSeparators.is[run[j]]) return p + j;
  }
  return n < static_cast<std::int64_t>(sizeof run) ? file.Size() : -1;
}

// Condition variables for waits on chunks, one for each of a few stripes
// of chunk numbers, so that what lets one chunk go on wakes only the worker
// waiting on it (and seldom another): with many workers one for all would
// wake every worker at every chunk.
class ChunkWakeups {
 public:
  std::condition_variable& Of(std::int64_t chunk) {
    return stripes_[static_cast<size_t>(chunk) % kStripes];
  }

 private:
  static constexpr size_t kStripes = 64;
  std::condition_variable stripes_[kStripes];
};

// What one chunk gives: the entries and sensor rows of the records that
// start in it, until they are moved into the store.
struct OskChunkResult {
  GrowingArray<PacketEntry> lists[3];     // housekeeping, science, information
  GrowingArray<std::uint8_t> sensorRows;  // grown unwritten: each row is written whole
  std::vector<std::int64_t> offsets;      // of every record, the header record included
  std::int64_t records = 0;               // lander packets (the header record not counted)
  std::int64_t bytes = 0;                 // the chunk's length
  PacketCounts counts;
};

// Moves the chunks' entries, sensor rows and record offsets into the store
// in file order as the chunks are done, so that only the chunks in flight
// hold them.  The lists grow by an estimate from what each list holds per
// byte of the file merged so far, so that a list is seldom copied and ends
// close to its length.
class OskChunkMerge {
 public:
  OskChunkMerge(PacketStore& s, std::int64_t chunks, std::int64_t bytes, int sensors, int threads,
                std::int64_t chunkBytes)
      : s_(s),
        ahead_(std::max({kOskChunksAhead, 2 * std::int64_t{threads}, kOskBytesAhead / chunkBytes})),
        done_(static_cast<size_t>(chunks)),
        results_(static_cast<size_t>(chunks)),
        bytes_(bytes),
        // Every record but the last has 136 values of a byte and a
        // separator each.
        mostRecords_(bytes / (2 * kOskRecordValues - 1) + 2),
        sensors_(sensors) {}
  // Where chunk `chunk` keeps what it gives: the lists of a chunk merged
  // before, emptied, so that their memory serves again.
  OskChunkResult& Result(std::int64_t chunk) {
    const std::lock_guard<std::mutex> g(spareMutex_);
    OskChunkResult& r = results_[static_cast<size_t>(chunk)];
    if (!spare_.empty()) {
      r = std::move(spare_.back());
      spare_.pop_back();
    }
    return r;
  }
  // Waits until chunk `chunk` lies at most kOskChunksAhead chunks (twice
  // the workers, or kOskBytesAhead of the file, when more) after the
  // next chunk to merge, so that a worker held up (by the system, or by a
  // slow chunk) leaves a bounded row of chunks waiting to be merged; false
  // when the pass stops first.  The next chunk to merge never waits, nor
  // does any chunk whose values it needs counted.
  bool WaitForRoom(std::int64_t chunk, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(m_);
    // A pass stopped on an exception says so to no one: the wait looks at
    // the stop now and then.
    while (chunk >= next_ + ahead_ && !stop) {
      roomFor_.Of(chunk).wait_for(lock, std::chrono::milliseconds(5));
    }
    return chunk < next_ + ahead_;
  }
  // Chunk `chunk` is done: it and every done chunk after the last merged
  // are merged, by one thread at a time and outside the lock, so that the
  // others go on with their chunks meanwhile.
  void Done(std::int64_t chunk) {
    {
      const std::lock_guard<std::mutex> g(m_);
      done_[static_cast<size_t>(chunk)] = 1;
      if (merging_) return;  // the thread merging takes this chunk too
      merging_ = true;
    }
    for (;;) {
      {
        const std::lock_guard<std::mutex> g(m_);
        if (next_ == static_cast<std::int64_t>(done_.size()) ||
            !done_[static_cast<size_t>(next_)]) {
          merging_ = false;
          return;
        }
      }
      OskChunkResult& r = results_[static_cast<size_t>(next_)];
      Merge(r);
      for (GrowingArray<PacketEntry>& list : r.lists) list.clear();
      r.sensorRows.clear();
      r.offsets.clear();
      r.records = 0;
      r.bytes = 0;
      r.counts = PacketCounts{};
      {
        const std::lock_guard<std::mutex> h(spareMutex_);
        spare_.push_back(std::move(r));
      }
      r = OskChunkResult{};
      std::int64_t released;  // the chunk that may start now
      {
        const std::lock_guard<std::mutex> g(m_);
        ++next_;
        released = next_ + ahead_ - 1;
      }
      roomFor_.Of(released).notify_all();
    }
  }
  bool AllMerged() const { return next_ == static_cast<std::int64_t>(done_.size()); }
  const PacketCounts& Counts() const { return counts_; }

 private:
  // Room for `need` entries of a list that holds `have`.  Until a
  // sixteenth of the file is merged, twice `need`: what the first chunks
  // hold says little of the file, and copies of short lists are cheap.
  // Then room for what the rest of the file is likely to add, from the
  // share so far, so that a long list is seldom copied (a copy holds the
  // list twice for a while) and ends close to its length; at least half as
  // much again as the list holds, so that a file whose mix changes late
  // copies its lists only a few times; never more than the file can hold.
  std::int64_t Estimate(std::int64_t need, std::int64_t have) const {
    const std::int64_t left = bytes_ - merged_;
    std::int64_t room = need;
    if (merged_ < bytes_ / 16) {
      room = 2 * need + 64;
    } else if (left > 0) {
      const double perByte = static_cast<double>(need) / static_cast<double>(merged_);
      room += static_cast<std::int64_t>(perByte * static_cast<double>(left) * 1.03) + 64;
    }
    return std::max(need, std::min(std::max(room, have + have / 2), mostRecords_));
  }
  void Merge(const OskChunkResult& r) {
    merged_ += r.bytes;
    std::vector<std::int64_t>& offsets = s_.OskRecordOffsets;
    if (!r.offsets.empty()) {
      const std::int64_t have = static_cast<std::int64_t>(offsets.size());
      const std::int64_t need = have + static_cast<std::int64_t>(r.offsets.size());
      if (static_cast<size_t>(need) > offsets.capacity()) {
        offsets.reserve(static_cast<size_t>(Estimate(need, have)));
      }
      offsets.insert(offsets.end(), r.offsets.begin(), r.offsets.end());
    }
    EntryList* const lists[3] = {&s_.HousekeepingList, &s_.ScienceList, &s_.InformationList};
    for (int l = 0; l < 3; ++l) {
      const GrowingArray<PacketEntry>& add = r.lists[l];
      if (add.empty()) continue;
      EntryList& list = *lists[l];
      const std::int64_t have = list.Count();
      const std::int64_t need = have + static_cast<std::int64_t>(add.size());
      if (static_cast<size_t>(need + 1) * sizeof(PacketEntry) > list.CapacityBytes()) {
        list.Reserve(Estimate(need, have));
      }
      std::memcpy(static_cast<void*>(list.ExtendUnwritten(need) + have + 1), add.data(),
                  add.size() * sizeof(PacketEntry));
    }
    if (sensors_ > 0 && !r.sensorRows.empty()) {
      SensorByteTable& t = s_.SensorBytes;
      const std::int64_t have = t.EntryCount();
      const std::int64_t need = have + static_cast<std::int64_t>(r.sensorRows.size()) / sensors_;
      if (static_cast<size_t>(need) * static_cast<size_t>(sensors_) > t.CapacityBytes()) {
        t.ReserveEntries(Estimate(need, have));
      }
      t.ExtendUnwritten(need);
      std::memcpy(t.MutableRow(have + 1), r.sensorRows.data(), r.sensorRows.size());
    }
    AddCounts(counts_, r.counts);
  }

  static constexpr std::int64_t kOskChunksAhead = 24;
  static constexpr std::int64_t kOskBytesAhead = std::int64_t{24} << 20;
  PacketStore& s_;
  const std::int64_t ahead_;
  std::mutex m_;
  ChunkWakeups roomFor_;
  std::vector<std::uint8_t> done_;
  std::vector<OskChunkResult> results_;
  // Chunks merged and emptied, their memory kept; apart from `m_`, so that
  // a chunk starts while others are merged.
  std::mutex spareMutex_;
  std::vector<OskChunkResult> spare_;
  std::int64_t next_ = 0;    // the next chunk to merge
  bool merging_ = false;     // a thread merges
  std::int64_t merged_ = 0;  // bytes of the file merged
  const std::int64_t bytes_;
  const std::int64_t mostRecords_;
  const int sensors_;
  PacketCounts counts_;
};

// The values of a record that give its kind stand among its first
// kOskHeadValues.
constexpr int kOskHeadValues = 17;

// Which values of a record's head and rest (bit k of word k / 64 for the
// k-th value of the part) are read exactly: those of the entry in any
// record, the sensor words only in a record with a sensor row.
struct OskRecordMasks {
  std::uint64_t head[4] = {};        // the record's offset comes without a value read
  std::uint64_t sensorRest[4] = {};  // the rest of a record with a sensor row
  std::uint64_t entryRest[4] = {};   // the rest of any other record
  explicit OskRecordMasks(const std::vector<std::int32_t>& sensorOffsets) {
    const auto set = [this](int v, bool sensorRowOnly) {
      const int k = v - 1 - (v <= kOskHeadValues ? 0 : kOskHeadValues);
      const std::uint64_t bit = std::uint64_t{1} << (k % 64);
      if (v <= kOskHeadValues) {
        head[k / 64] |= bit;
      } else {
        sensorRest[k / 64] |= bit;
        if (!sensorRowOnly) entryRest[k / 64] |= bit;
      }
    };
    for (const int v : OskValuesRead({})) set(v, false);
    for (const int v : OskValuesRead(sensorOffsets)) set(v, true);
  }
};
static_assert(kOskHeadValues < kOskRecordValues && kOskHeadValues + 1 < 64 &&
              kOskRecordValues - kOskHeadValues <= 128 && kOskRecordValues < 3 * 64);

}  // namespace

int OskThreadCount(const ClassifyOptions& o, std::int64_t bytes) {
  return ThreadsFor(o.threads, bytes, o.oskChunkBytes > 0 ? o.oskChunkBytes : kDefaultOskChunkBytes,
                    kSerialOskBelow);
}

ParallelPass ClassifyOskInParallel(PacketStore& s, const PositionedFile& file,
                                   const ClassifyOptions& o) {
  if (!file.IsOpen() || s.TotalEntries() != 0 || s.PreviousCounts.LanderPacketCount != 0) {
    return ParallelPass::NotRun;
  }
  // The values start after a byte-order mark.
  std::int64_t start = 0;
  if (file.Size() >= static_cast<std::int64_t>(kByteOrderMarkSize) &&
      StartsWithByteOrderMark(file.Bytes(0, kByteOrderMarkSize))) {
    start = static_cast<std::int64_t>(kByteOrderMarkSize);
  }
  const std::int64_t bytes = file.Size() - start;
  const int threads = OskThreadCount(o, bytes);
  if (threads < 2) return ParallelPass::NotRun;
  const std::int64_t chunkBytes = o.oskChunkBytes > 0 ? o.oskChunkBytes : kDefaultOskChunkBytes;
  const std::int64_t chunks = (bytes + chunkBytes - 1) / chunkBytes;

  // Chunk c is bytes [bound[c], bound[c + 1]), each boundary moved on to a
  // separator so that no value is cut.
  std::vector<std::int64_t> bound(static_cast<size_t>(chunks) + 1);
  bound[0] = start;
  bound[static_cast<size_t>(chunks)] = file.Size();
  for (std::int64_t c = 1; c < chunks; ++c) {
    const std::int64_t b = OskChunkBoundary(file, start + c * chunkBytes);
    if (b < 0) return ParallelPass::NotRun;
    bound[static_cast<size_t>(c)] = std::max(b, bound[static_cast<size_t>(c) - 1]);
  }

  // The store as it came, given back when the pass does not end.
  const PacketCounts countsBefore = s.Counts;
  SensorByteTable sensorsBefore = std::move(s.SensorBytes);
  std::vector<std::int64_t> offsetsBefore = std::move(s.OskRecordOffsets);
  const auto giveBack = [&] {
    s.HousekeepingList.Clear();
    s.ScienceList.Clear();
    s.InformationList.Clear();
    s.Counts = countsBefore;
    s.SensorBytes = std::move(sensorsBefore);
    s.OskRecordOffsets = std::move(offsetsBefore);
  };
  const int S = static_cast<int>(o.sensorOffsets.size());
  s.SensorBytes = SensorByteTable{};
  s.SensorBytes.Reset(S);
  s.OskRecordOffsets = {};

  // One pass: each worker reads a chunk once, counts its values and, once
  // the values before the chunk are known (every chunk before it counted),
  // classifies the records that start in it from the same bytes.  The
  // chunks are claimed in file order and each is counted before its worker
  // waits, so the counts before a chunk always come.
  OskChunkMerge merge(s, chunks, bytes, S, threads, chunkBytes);
  std::atomic<bool> fault{false};
  PassState filing;
  filing.records = chunks;
  filing.chunkRecords = 1;
  filing.chunks = chunks;
  std::vector<OskChunkCount> tally(static_cast<size_t>(chunks));
  std::vector<std::uint8_t> counted(static_cast<size_t>(chunks));
  // The values before each chunk, known for chunks 0 .. known - 1; and the
  // commas after the last value so far, for an empty value across chunks.
  std::vector<std::int64_t> firstValue(static_cast<size_t>(chunks) + 1);
  std::int64_t known = 1;
  int commas = 0;
  std::mutex countMutex;
  ChunkWakeups countsCame;
  // Chunk k counted: the values before the chunks after it as far as they
  // are counted, and faults across their boundaries.
  const auto chunkCounted = [&](std::int64_t k, const OskChunkCount& t) {
    std::int64_t from, to;  // the chunks whose values before came now
    {
      const std::lock_guard<std::mutex> g(countMutex);
      from = known;
      tally[static_cast<size_t>(k)] = t;
      counted[static_cast<size_t>(k)] = 1;
      while (known <= chunks && counted[static_cast<size_t>(known) - 1]) {
        const OskChunkCount& c = tally[static_cast<size_t>(known) - 1];
        firstValue[static_cast<size_t>(known)] =
            firstValue[static_cast<size_t>(known) - 1] + c.values;
        if (c.values == 0) {
          commas += c.leadingCommas;
        } else {
          if (commas + c.leadingCommas >= 2) fault = true;
          commas = c.trailingCommas;
        }
        if (commas >= 2) fault = true;
        ++known;
      }
      if (fault) filing.stop = true;
      to = std::min(known, from + 64);  // each stripe once
    }
    for (std::int64_t j = from; j < to; ++j) countsCame.Of(j).notify_all();
  };
  // Waits until the values before chunk k are known; false when the pass
  // stops first.
  const auto valuesBefore = [&](std::int64_t k, std::int64_t& v0) {
    std::unique_lock<std::mutex> lock(countMutex);
    // A worker that ends on an exception stops the pass without a word:
    // the wait looks at the stop now and then.
    while (known <= k && !filing.stop) {
      countsCame.Of(k).wait_for(lock, std::chrono::milliseconds(5));
    }
    if (known <= k) return false;
    v0 = firstValue[static_cast<size_t>(k)];
    return true;
  };
  const auto classify = [&] {
    // Past its chunk a record is read from the file itself, a small block
    // at a time.
    OskValueCursor cursor(file, size_t{1} << 14);
    std::vector<std::uint8_t> bytesOfChunk;
    std::vector<double> values(kOskRecordValues + 1);
    // A record is read in two parts: its head, up to the values that give
    // its kind, and the rest.  Of the head are read the values of the
    // entry and the sensor words that stand there (the record's offset
    // comes with it); of the rest only a housekeeping record's sensor
    // words.  The others need only be known to fit.
    const OskRecordMasks masks(o.sensorOffsets);
    const OskSensorPlan sensorPlan(o.sensorOffsets);
    std::int64_t c, first, last;
    while (filing.Claim(c, first, last)) {
      if (!merge.WaitForRoom(c, filing.stop)) {
        filing.Done(first, last);
        break;
      }
      const size_t k = static_cast<size_t>(c);
      const std::int64_t from = bound[k];
      const std::int64_t n = bound[k + 1] - from;
      bytesOfChunk.resize(static_cast<size_t>(n));
      file.Read(from, bytesOfChunk.data(), n);
      const OskChunkCount t = CountOskValues(bytesOfChunk.data(), n);
      chunkCounted(c, t);
      std::int64_t v0 = 0;
      if (!valuesBefore(c, v0)) {
        filing.Done(first, last);
        break;
      }
      OskChunkResult& r = merge.Result(c);
      r.bytes = n;
      const std::int64_t firstRecord = (v0 + kOskRecordValues - 1) / kOskRecordValues;
      const std::int64_t endRecord = (v0 + t.values + kOskRecordValues - 1) / kOskRecordValues;
      bool ok = true;
      if (firstRecord < endRecord) {
        cursor.Seek(from, bytesOfChunk.data(), from, n);
        // The values of the record that started in an earlier chunk.
        ok = cursor.Skip(firstRecord * kOskRecordValues - v0);
        for (std::int64_t rec = firstRecord; ok && rec < endRecord; ++rec) {
          std::int64_t recordOffset = 0;
          std::uint64_t headUnsure[1], restUnsure[2];
          ok = cursor.NextValues(values.data() + 1, kOskHeadValues, masks.head, recordOffset,
                                 headUnsure);
          std::int64_t restOffset = 0;
          ok = ok && cursor.NextValues(
                         values.data() + 1 + kOskHeadValues, kOskRecordValues - kOskHeadValues,
                         OskRecordHasSensorRow(values) ? masks.sensorRest : masks.entryRest,
                         restOffset, restUnsure);
          if (!ok) break;
          r.offsets.push_back(recordOffset);
          if (rec == 0) continue;  // the header record
          // The values read that may not fit a packet word, by their index
          // in `values`.  The others fit: small whole numbers, read or
          // passed over (those hold what an earlier record left there).
          const std::uint64_t unsure[3] = {
              (headUnsure[0] << 1) | (restUnsure[0] << (1 + kOskHeadValues)),
              (restUnsure[0] >> (63 - kOskHeadValues)) | (restUnsure[1] << (1 + kOskHeadValues)),
              restUnsure[1] >> (63 - kOskHeadValues)};
          PacketEntry e;
          if (OskRecordEntry(values, rec, e, unsure)) {
            ok = false;
            break;
          }
          ++r.records;
          // The entry is written whole: a copy field by field reads the
          // fresh slot to keep the bits it does not write.
          GrowingArray<PacketEntry>& list = r.lists[static_cast<int>(ListOf(e.Kind))];
          list.resize(list.size() + 1);
          std::memcpy(static_cast<void*>(list.data() + list.size() - 1), &e, sizeof e);
          RaiseCounters(r.counts, e, 1);
          if (S > 0 && OskRecordHasSensorRow(values)) {
            r.sensorRows.resize(r.sensorRows.size() + static_cast<size_t>(S));
            FillOskSensorRow(values, sensorPlan, r.sensorRows.data() + r.sensorRows.size() - S);
          }
        }
      }
      if (!ok) {
        fault = true;
        filing.stop = true;
      } else {
        merge.Done(c);
      }
      filing.Done(first, last);
    }
  };
  bool ran = false;
  try {
    ran = RunPass(threads, classify, filing, 0, 1, o.progress);
  } catch (...) {
    giveBack();
    throw;
  }
  if (!ran) {
    giveBack();
    return ParallelPass::Cancelled;
  }
  // A file whose values end inside a record has a record the workers could
  // not read.
  const std::int64_t total = firstValue.back();
  if (fault || !merge.AllMerged() || known <= chunks || total % kOskRecordValues != 0 ||
      static_cast<std::int64_t>(s.OskRecordOffsets.size()) != total / kOskRecordValues) {
    giveBack();
    return ParallelPass::NotRun;
  }
  const std::int64_t landers = std::max<std::int64_t>(total / kOskRecordValues - 1, 0);
  PacketCounts counts = merge.Counts();
  counts.LanderPacketCount = landers;
  s.Counts = counts;
  if (S > 0) s.SensorBytes.SetFilledEntries(s.HousekeepingList.Count());
  return ParallelPass::Done;
}

}  // namespace taviron
