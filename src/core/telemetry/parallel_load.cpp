#include "core/telemetry/parallel_load.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "core/telemetry/binary_classification.h"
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

// Back to a store without entries, for the serial pass.
void Restart(PacketStore& s, int sensors) {
  s.HousekeepingList.Clear();
  s.ScienceList.Clear();
  s.InformationList.Clear();
  const std::int64_t landers = s.Counts.LanderPacketCount;
  s.Counts = PacketCounts{};
  s.Counts.LanderPacketCount = landers;
  s.SensorBytes.Reset(sensors);
}

}  // namespace

int ClassifyThreadCount(const ClassifyOptions& o, std::int64_t records) {
  if (records <= 0) return 1;
  const std::int64_t chunk = o.chunkRecords > 0 ? o.chunkRecords : kDefaultChunkRecords;
  const std::int64_t chunks = (records + chunk - 1) / chunk;
  std::int64_t want = o.threads;
  if (want <= 0) {
    if (records < kSerialLoadBelow) return 1;
    want = std::max(1u, std::thread::hardware_concurrency());
  }
  return static_cast<int>(std::min(want, chunks));
}

ParallelPass ClassifyBinaryInParallel(PacketStore& s, const std::string& path, int R,
                                      const ClassifyOptions& o) {
  const PositionedFile file(path);
  return ClassifyBinaryInParallel(s, file, R, o);
}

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

  const int flagBit = R == 282 ? 2 : 1;
  const bool br = o.byteReverse;
  PassState counting;
  counting.records = records;
  counting.chunkRecords = o.chunkRecords > 0 ? o.chunkRecords : kDefaultChunkRecords;
  counting.chunks = (records + counting.chunkRecords - 1) / counting.chunkRecords;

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
  if (!RunPass(threads, count, counting, 0, kCountShare, o.progress) ||
      (o.progress && !o.progress(kCountShare))) {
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
  filing.records = counting.records;
  filing.chunkRecords = counting.chunkRecords;
  filing.chunks = counting.chunks;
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

}  // namespace taviron
