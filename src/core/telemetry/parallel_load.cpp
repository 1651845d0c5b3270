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
#include "core/telemetry/mapped_range.h"
#include "core/telemetry/osk_classification.h"
#include "core/telemetry/osk_file.h"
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

// Hands the pages of the mapped file back to the page cache once the
// chunks that read them are done, a run of chunks at a time: each chunk's
// pages would otherwise stay in the process's resident memory until the
// pass ends, and a run at a time costs far less than a release per chunk.
// Runs are taken wherever the chunks done lie, so one slow chunk does not
// hold back the release of those after it.
class ReleaseBehind {
 public:
  ReleaseBehind(const MappedRange& map, std::int64_t chunks, std::int64_t chunkBytes,
                std::int64_t bytes)
      : map_(map), state_(static_cast<size_t>(chunks)), chunkBytes_(chunkBytes), bytes_(bytes) {}
  void Done(std::int64_t chunk) {
    if (!map_.IsMapped()) return;
    state_[static_cast<size_t>(chunk)].store(kDone, std::memory_order_release);
    const std::unique_lock<std::mutex> lock(m_, std::try_to_lock);
    if (!lock.owns_lock()) return;  // the thread that holds it looks for runs
    highest_ = std::max(highest_, chunk);
    const auto chunks = static_cast<std::int64_t>(state_.size());
    const std::int64_t stretch = std::max<std::int64_t>(1, kStretch / chunkBytes_);
    while (behind_ < chunks && State(behind_) == kReleased) ++behind_;
    for (std::int64_t c = behind_; c <= highest_;) {
      if (State(c) != kDone) {
        ++c;
        continue;
      }
      std::int64_t end = c;
      while (end < chunks && State(end) == kDone) ++end;
      if (end - c >= stretch || end == chunks) {
        const std::int64_t from = c * chunkBytes_;
        map_.Release(from, std::min(end * chunkBytes_, bytes_) - from);
        for (std::int64_t k = c; k < end; ++k) state_[static_cast<size_t>(k)].store(kReleased);
      }
      c = end;
    }
  }

 private:
  static constexpr std::uint8_t kDone = 1, kReleased = 2;
  static constexpr std::int64_t kStretch = std::int64_t{16} << 20;
  std::uint8_t State(std::int64_t c) const {
    return state_[static_cast<size_t>(c)].load(std::memory_order_acquire);
  }
  const MappedRange& map_;
  std::vector<std::atomic<std::uint8_t>> state_;
  const std::int64_t chunkBytes_;
  const std::int64_t bytes_;
  std::mutex m_;
  std::int64_t behind_ = 0;   // chunks before it are released
  std::int64_t highest_ = 0;  // the highest chunk done that the lock holder saw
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

  const int flagBit = CompleteFlagBitOfRecordSize(R);
  const bool br = o.byteReverse;
  // Both passes read the file through one mapping, not copied out of the
  // page cache.
  const MappedRange map(file, 0, file.Size());
  PassState counting;
  counting.records = records;
  counting.chunkRecords = o.chunkRecords > 0 ? o.chunkRecords : kDefaultChunkRecords;
  counting.chunks = (records + counting.chunkRecords - 1) / counting.chunkRecords;
  ReleaseBehind countedBehind(map, counting.chunks, counting.chunkRecords * R, file.Size());

  // Counting: the entries each chunk gives to each list (after the pass,
  // the entries before the chunk).
  std::vector<ListTally> tally(static_cast<size_t>(counting.chunks) + 1);
  const auto count = [&] {
    RecordBlock block(file, R, 0, 0, &map);
    std::int64_t c, first, last;
    while (counting.Claim(c, first, last)) {
      block.Read(first, last);
      ListTally t;
      for (std::int64_t n = first; n <= last; ++n) TallyLanderPacket(block.Record(n), br, t);
      tally[static_cast<size_t>(c)] = t;
      countedBehind.Done(c);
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
  ReleaseBehind filedBehind(map, filing.chunks, filing.chunkRecords * R, file.Size());
  const auto classify = [&] {
    RecordBlock block(file, R, -layout.minOffset, layout.maxOffset, &map);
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
      filedBehind.Done(c);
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

namespace {

// What the counting pass learns of one chunk of an OSK file.
struct OskChunkCount {
  std::int64_t values = 0;
  // Commas before the chunk's first value and after its last (all of its
  // commas when it holds no value): two commas with no value between are
  // an empty value, also across a chunk boundary.  Inside a chunk the
  // tokenizer of the second pass finds them, and values too long.
  int leadingCommas = 0;
  int trailingCommas = 0;
};

constexpr std::int64_t kOskCountBlock = std::int64_t{1} << 20;

struct SeparatorTable {
  std::uint8_t is[256] = {};
  constexpr SeparatorTable() {
    for (const char c : {' ', '\t', '\r', '\n', ','}) is[static_cast<std::uint8_t>(c)] = 1;
  }
};
constexpr SeparatorTable kSeparators;

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7FULL;

// The high bit of every byte of `w` that equals `c`.
inline std::uint64_t BytesEqual(std::uint64_t w, char c) {
  const std::uint64_t t = w ^ (0x0101010101010101ULL * static_cast<std::uint8_t>(c));
  return ~(((t & kLowBits) + kLowBits) | t | kLowBits);
}

// The high bit of every byte of `w` that is a separator.
inline std::uint64_t SeparatorBytes(std::uint64_t w) {
  return BytesEqual(w, ' ') | BytesEqual(w, '\t') | BytesEqual(w, '\r') | BytesEqual(w, '\n') |
         BytesEqual(w, ',');
}

// Counts the values in bytes [from, to), where `from` is the start of the
// values or a separator: each separator followed by a value starts one.
OskChunkCount CountOskValues(const PositionedFile& file, std::int64_t from, std::int64_t to,
                             std::vector<std::uint8_t>& buf) {
  OskChunkCount c;
  buf.resize(static_cast<size_t>(kOskCountBlock));
  std::uint8_t before = 1;  // `from` starts the values or follows a separator
  bool leading = true;
  int commas = 0;
  for (std::int64_t at = from; at < to; at += kOskCountBlock) {
    const std::int64_t n = std::min(kOskCountBlock, to - at);
    const std::uint8_t* b = buf.data();
    file.Read(at, buf.data(), n);
    std::int64_t j = 0;
    // The commas before the first value, and after the last one so far.
    for (; leading && j < n && kSeparators.is[b[j]]; ++j) commas += b[j] == ',';
    if (leading && j < n) {
      leading = false;
      c.leadingCommas = commas;
    }
    std::int64_t starts = 0;
    std::int64_t i = j;
    // Eight bytes at a time: the high bit of each byte of `sep` marks a
    // separator, and a value starts at each other byte after one.
    std::uint64_t carry = before ? kHighBits : 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, b + i, 8);
      const std::uint64_t sep = SeparatorBytes(w);
      const std::uint64_t previous = (sep << 8) | (carry >> 56);
      // One high bit per start: their count by a multiply.
      starts += static_cast<std::int64_t>(
          (((~sep & previous & kHighBits) >> 7) * 0x0101010101010101ULL) >> 56);
      carry = sep;
    }
    before = static_cast<std::uint8_t>(carry >> 63);
    for (; i < n; ++i) {
      const std::uint8_t sep = kSeparators.is[b[i]];
      starts += before & (sep ^ 1);
      before = sep;
    }
    c.values += starts;
    if (!leading) {
      // The commas after the block's last value byte; a block of
      // separators only lengthens the gap of the block before.
      int trailing = 0;
      std::int64_t i = n - 1;
      for (; i >= j && kSeparators.is[b[i]]; --i) trailing += b[i] == ',';
      c.trailingCommas = i < j ? c.trailingCommas + trailing : trailing;
    }
  }
  if (leading) c.leadingCommas = c.trailingCommas = commas;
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

// What one chunk gives: the records that start in it.
struct OskChunkResult {
  std::vector<PacketEntry> lists[3];  // housekeeping, science, information
  std::vector<std::uint8_t> sensorRows;
  std::vector<std::int64_t> offsets;
  PacketCounts counts;
};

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

  PassState counting;
  counting.records = chunks;
  counting.chunkRecords = 1;
  counting.chunks = chunks;
  std::vector<OskChunkCount> tally(static_cast<size_t>(chunks));
  const auto count = [&] {
    std::vector<std::uint8_t> buf;
    std::int64_t c, first, last;
    while (counting.Claim(c, first, last)) {
      const size_t k = static_cast<size_t>(c);
      tally[k] = CountOskValues(file, bound[k], bound[k + 1], buf);
      counting.Done(first, last);
    }
  };
  if (!RunPass(threads, count, counting, 0, kCountShare, o.progress)) {
    return ParallelPass::Cancelled;
  }
  // The values before each chunk; faults across chunk boundaries.
  std::vector<std::int64_t> firstValue(static_cast<size_t>(chunks) + 1);
  int commas = 0;
  for (size_t k = 0; k < tally.size(); ++k) {
    const OskChunkCount& t = tally[k];
    firstValue[k + 1] = firstValue[k] + t.values;
    if (t.values == 0) {
      commas += t.leadingCommas;
    } else {
      if (commas + t.leadingCommas >= 2) return ParallelPass::NotRun;
      commas = t.trailingCommas;
    }
    if (commas >= 2) return ParallelPass::NotRun;
  }
  const std::int64_t total = firstValue.back();
  if (total % kOskRecordValues != 0) return ParallelPass::NotRun;
  if (o.progress && !o.progress(kCountShare)) return ParallelPass::Cancelled;

  // Classification: each chunk's records, into lists of its own.
  const int S = static_cast<int>(o.sensorOffsets.size());
  std::vector<OskChunkResult> results(static_cast<size_t>(chunks));
  std::atomic<bool> fault{false};
  PassState filing;
  filing.records = chunks;
  filing.chunkRecords = 1;
  filing.chunks = chunks;
  const auto classify = [&] {
    OskTokenizer tok(file, size_t{1} << 18);
    std::vector<double> values(kOskRecordValues + 1);
    std::int64_t c, first, last;
    while (filing.Claim(c, first, last)) {
      const size_t k = static_cast<size_t>(c);
      OskChunkResult& r = results[k];
      const std::int64_t v0 = firstValue[k];
      const std::int64_t firstRecord = (v0 + kOskRecordValues - 1) / kOskRecordValues;
      const std::int64_t endRecord = (firstValue[k + 1] + kOskRecordValues - 1) / kOskRecordValues;
      if (firstRecord >= endRecord) {
        filing.Done(first, last);
        continue;  // no record starts here
      }
      tok.Seek(bound[k]);
      double v;
      std::int64_t off;
      std::string_view text;
      bool ok = true;
      // The values of the record that started in an earlier chunk.
      for (std::int64_t j = v0; ok && j < firstRecord * kOskRecordValues; ++j) {
        ok = tok.Next(v, off, text) == OskTokenizer::Status::Value;
      }
      for (std::int64_t rec = firstRecord; ok && rec < endRecord; ++rec) {
        std::int64_t recordOffset = 0;
        for (int j = 1; ok && j <= kOskRecordValues; ++j) {
          ok = tok.Next(values[static_cast<size_t>(j)], off, text) == OskTokenizer::Status::Value;
          if (j == 1) recordOffset = off;
        }
        if (!ok) break;
        r.offsets.push_back(recordOffset);
        if (rec == 0) continue;  // the header record
        PacketEntry e;
        if (OskRecordEntry(values, rec, e)) {
          ok = false;
          break;
        }
        r.lists[static_cast<int>(ListOf(e.Kind))].push_back(e);
        RaiseCounters(r.counts, e, 1);
        if (S > 0 && OskRecordHasSensorRow(values)) {
          r.sensorRows.resize(r.sensorRows.size() + static_cast<size_t>(S));
          FillOskSensorRow(values, o.sensorOffsets, r.sensorRows.data() + r.sensorRows.size() - S);
        }
      }
      if (!ok) {
        fault = true;
        filing.stop = true;
      }
      filing.Done(first, last);
    }
  };
  if (!RunPass(threads, classify, filing, kCountShare, 1, o.progress)) {
    return ParallelPass::Cancelled;
  }
  if (fault) return ParallelPass::NotRun;

  // The chunks' lists one after another, each list made exactly as long as
  // it ends.
  EntryList* const lists[3] = {&s.HousekeepingList, &s.ScienceList, &s.InformationList};
  PacketCounts counts;
  size_t offsets = 0;
  std::int64_t lengths[3] = {0, 0, 0};
  for (const OskChunkResult& r : results) {
    for (int l = 0; l < 3; ++l) lengths[l] += static_cast<std::int64_t>(r.lists[l].size());
    offsets += r.offsets.size();
  }
  s.SensorBytes.Reset(S);
  s.OskRecordOffsets.clear();
  s.OskRecordOffsets.reserve(offsets);
  PacketEntry* at[3];
  for (int l = 0; l < 3; ++l) at[l] = lists[l]->ExtendUnwritten(lengths[l]) + 1;
  if (S > 0) s.SensorBytes.ExtendUnwritten(lengths[0]);
  std::uint8_t* row = S > 0 ? s.SensorBytes.MutableRow(1) : nullptr;
  for (OskChunkResult& r : results) {
    for (int l = 0; l < 3; ++l) {
      at[l] = std::uninitialized_copy(r.lists[l].begin(), r.lists[l].end(), at[l]);
      r.lists[l] = {};
    }
    if (row) row = std::copy(r.sensorRows.begin(), r.sensorRows.end(), row);
    s.OskRecordOffsets.insert(s.OskRecordOffsets.end(), r.offsets.begin(), r.offsets.end());
    AddCounts(counts, r.counts);
    r = OskChunkResult{};
  }
  counts.LanderPacketCount = std::max<std::int64_t>(total / kOskRecordValues - 1, 0);
  s.Counts = counts;
  if (S > 0) s.SensorBytes.SetFilledEntries(lengths[0]);
  return ParallelPass::Done;
}

}  // namespace taviron
