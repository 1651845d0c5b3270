#include "core/limits/limit_monitor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <tuple>

#include "core/calibration/converted_readings.h"
#include "core/shell/session.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

// The raw state of every sensor with limits for each byte it can read (and,
// for a corrected thermocouple, each AD590 byte of the packet): a value is
// converted and judged once per generation, then looked up.  The rows of a
// thermocouple are filled when first met, by whichever thread meets them.
struct LimitStateTables {
  struct Sensor {
    int sensor = 0;
    std::string label;
    bool corrected = false;  // thermocouple corrected by the packet's AD590 byte
    std::int64_t lastByte = ConvertedReadings::kNeverReadable;
    SensorLimits limits;
    std::vector<std::uint8_t> states;  // [ad590 * 256 + byte], or [byte]
    std::array<std::atomic<bool>, 256> ready{};
    std::mutex fill;

    const std::uint8_t* Row(const ConvertedReadings& r, std::uint8_t ad590) {
      if (!corrected) return states.data();
      std::uint8_t* row = states.data() + static_cast<size_t>(ad590) * 256;
      if (!ready[ad590].load(std::memory_order_acquire)) {
        const std::lock_guard<std::mutex> lock(fill);
        if (!ready[ad590].load(std::memory_order_relaxed)) {
          for (int b = 0; b < 256; ++b) {
            row[b] = static_cast<std::uint8_t>(
                RawLimitState(limits, r.Value(sensor, static_cast<std::uint8_t>(b), ad590, true)));
          }
          ready[ad590].store(true, std::memory_order_release);
        }
      }
      return row;
    }
  };
  std::vector<std::unique_ptr<Sensor>> sensors;  // as the monitor's sensors
};

namespace {

// Below this many entries an evaluation stays on the calling thread.
constexpr std::int64_t kParallelEntries = 1 << 16;
// Entries read for every sensor in turn while they are in the cache.
constexpr std::int64_t kBlockEntries = 4096;

// Calls fn(h, entry, byte, ad590, raw) for every sample of sensor `t` among
// entries from..to, until fn returns false.
template <class Fn>
void ForEachSample(const PacketStore& store, const ConvertedReadings& r,
                   LimitStateTables::Sensor& t, std::int64_t from, std::int64_t to, Fn&& fn) {
  to = std::min(to, store.SensorBytes.EntryCount());
  if (to < from) return;
  const int width = store.SensorBytes.SensorCount();
  const std::uint8_t* rows = store.SensorBytes.Row(1);
  const size_t column = static_cast<size_t>(t.sensor - 1);
  constexpr size_t kAd590Column = kAd590Sensor - 1;
  for (std::int64_t h = from; h <= to; ++h) {
    const PacketEntry& e = store.HousekeepingList[h];
    if (!CarriesSensorReadings(e) || t.lastByte >= e.PacketLength) continue;
    const std::uint8_t* row = rows + static_cast<size_t>(h - 1) * static_cast<size_t>(width);
    const std::uint8_t byte = row[column];
    const std::uint8_t ad590 = t.corrected ? row[kAd590Column] : 0;
    const auto raw = static_cast<LimitState>(t.Row(r, ad590)[byte]);
    if (!fn(h, e, byte, ad590, raw)) return;
  }
}

// One sensor's evaluation over one stretch of entries.
struct Work {
  PersistenceFilter filter;
  std::int64_t samples = 0;
  std::int64_t outOfLimits = 0;
  std::int64_t lastEntry = 0;
  std::uint8_t lastByte = 0;
  std::uint8_t lastAd590 = 0;
  std::vector<LimitTransition> found;  // in entry order; labels are added later
};

LimitTransition Transition(const ConvertedReadings& r, const LimitStateTables::Sensor& t,
                           std::int64_t h, const PacketEntry& e, std::uint8_t byte,
                           std::uint8_t ad590, LimitState state, LimitState previous) {
  LimitTransition x;
  x.entry = h;
  x.landerTime = e.LanderTime;
  x.sensor = t.sensor;
  x.label = t.label;
  x.value = r.Value(t.sensor, byte, ad590, t.corrected);
  x.state = state;
  x.previous = previous;
  return x;
}

// The entries of one block that carry readings: their numbers, packet
// lengths and the offsets of their sensor bytes, found once for every
// sensor of the block.
struct BlockSamples {
  std::int64_t from = 0;
  std::int64_t to = -1;
  // Every entry of the block carries readings, the shortest being minLength
  // bytes: the rows are then read in order, without the lists.
  bool dense = false;
  std::int32_t minLength = 0;
  std::vector<std::int64_t> entry;
  std::vector<std::int32_t> length;
  std::array<bool, 256> ad590Seen{};

  void Collect(const PacketStore& store, std::int64_t first, std::int64_t last, bool anyCorrected) {
    from = first;
    to = last;
    entry.clear();
    length.clear();
    ad590Seen.fill(false);
    minLength = std::numeric_limits<std::int32_t>::max();
    const size_t width = static_cast<size_t>(store.SensorBytes.SensorCount());
    const std::uint8_t* rows = store.SensorBytes.Row(1);
    for (std::int64_t h = first; h <= last; ++h) {
      const PacketEntry& e = store.HousekeepingList[h];
      if (!CarriesSensorReadings(e)) continue;
      entry.push_back(h);
      length.push_back(e.PacketLength);
      minLength = std::min(minLength, e.PacketLength);
      if (anyCorrected)
        ad590Seen[rows[static_cast<size_t>(h - 1) * width + kAd590Sensor - 1]] = true;
    }
    dense = static_cast<std::int64_t>(entry.size()) == last - first + 1;
  }
};

// One sensor over the samples of a block, its state kept in locals.
template <bool kCorrected>
void EvaluateBlock(const PacketStore& store, const ConvertedReadings& r,
                   const LimitStateTables::Sensor& t, const BlockSamples& b, Work& w) {
  const size_t width = static_cast<size_t>(store.SensorBytes.SensorCount());
  const std::uint8_t* rows = store.SensorBytes.Row(1);
  const std::uint8_t* states = t.states.data();
  const size_t column = static_cast<size_t>(t.sensor - 1);
  PersistenceFilter filter = w.filter;
  std::int64_t outOfLimits = 0;
  const auto take = [&](std::int64_t h, const std::uint8_t* row) {
    const std::uint8_t byte = row[column];
    const std::uint8_t ad590 = kCorrected ? row[kAd590Sensor - 1] : 0;
    const auto raw = static_cast<LimitState>(states[static_cast<size_t>(ad590) * 256 + byte]);
    outOfLimits += raw != LimitState::GREEN ? 1 : 0;
    // The usual sample repeats the reported state, whose run is complete:
    // nothing to take.
    if (raw == filter.Reported() && filter.RunState() == raw) [[likely]] {
      return;
    }
    LimitState previous{};
    if (filter.Take(raw, &previous)) {
      w.found.push_back(Transition(r, t, h, store.HousekeepingList[h], byte, ad590, raw, previous));
    }
  };
  std::int64_t samples = 0, last = 0;
  if (b.dense && t.lastByte < b.minLength) {
    const std::uint8_t* row = rows + static_cast<size_t>(b.from - 1) * width;
    for (std::int64_t h = b.from; h <= b.to; ++h, row += width) take(h, row);
    samples = b.to - b.from + 1;
    last = b.to;
  } else {
    for (size_t k = 0; k < b.entry.size(); ++k) {
      if (t.lastByte >= b.length[k]) continue;
      const std::int64_t h = b.entry[k];
      take(h, rows + static_cast<size_t>(h - 1) * width);
      ++samples;
      last = h;
    }
  }
  w.filter = filter;
  w.samples += samples;
  w.outOfLimits += outOfLimits;
  if (samples > 0) {
    const std::uint8_t* row = rows + static_cast<size_t>(last - 1) * width;
    w.lastEntry = last;
    w.lastByte = row[column];
    w.lastAd590 = kCorrected ? row[kAd590Sensor - 1] : 0;
  }
}

// Every sensor over entries from..to, a block at a time.
void EvaluateStretch(const PacketStore& store, const ConvertedReadings& r, LimitStateTables& tables,
                     std::vector<Work>& works, std::int64_t from, std::int64_t to) {
  to = std::min(to, store.SensorBytes.EntryCount());
  bool anyCorrected = false;
  for (const auto& t : tables.sensors) anyCorrected = anyCorrected || t->corrected;
  BlockSamples samples;
  for (std::int64_t b = from; b <= to; b += kBlockEntries) {
    samples.Collect(store, b, std::min(to, b + kBlockEntries - 1), anyCorrected);
    for (size_t i = 0; i < works.size(); ++i) {
      LimitStateTables::Sensor& t = *tables.sensors[i];
      if (t.lastByte >= ConvertedReadings::kNeverReadable) continue;
      if (t.corrected) {
        // The rows of the AD590 bytes of this block are filled first.
        for (int a = 0; a < 256; ++a) {
          if (samples.ad590Seen[static_cast<size_t>(a)]) t.Row(r, static_cast<std::uint8_t>(a));
        }
        EvaluateBlock<true>(store, r, t, samples, works[i]);
      } else {
        EvaluateBlock<false>(store, r, t, samples, works[i]);
      }
    }
  }
}

// A stretch evaluated from a fresh filter, now that the true state at its
// start is known: evaluates again from its start with the true state, next
// to a fresh filter, until the two agree (from there on the stretch's own
// results hold), and puts the true transitions in place of the others.
void Reconcile(const PacketStore& store, const ConvertedReadings& r, LimitStateTables::Sensor& t,
               const PersistenceFilter& truth, Work& w, std::int64_t from, std::int64_t to) {
  PersistenceFilter actual = truth;
  PersistenceFilter fresh(t.limits.persistence);
  if (actual == fresh) return;
  std::vector<LimitTransition> fixed;
  std::int64_t agreed = -1;
  ForEachSample(store, r, t, from, to,
                [&](std::int64_t h, const PacketEntry& e, std::uint8_t byte, std::uint8_t ad590,
                    LimitState raw) {
                  LimitState previous{};
                  if (actual.Take(raw, &previous)) {
                    fixed.push_back(Transition(r, t, h, e, byte, ad590, raw, previous));
                  }
                  fresh.Take(raw);
                  if (actual == fresh) {
                    agreed = h;
                    return false;
                  }
                  return true;
                });
  const auto cut =
      agreed < 0
          ? w.found.end()
          : std::upper_bound(w.found.begin(), w.found.end(), agreed,
                             [](std::int64_t h, const LimitTransition& x) { return h < x.entry; });
  w.found.erase(w.found.begin(), cut);
  w.found.insert(w.found.begin(), std::make_move_iterator(fixed.begin()),
                 std::make_move_iterator(fixed.end()));
  if (agreed < 0) w.filter = actual;
}

}  // namespace

LimitMonitor::LimitMonitor(int threads) : threads_(std::max(1, threads)) {}

void LimitMonitor::Clear() {
  generation_ = 0;
  started_ = false;
  evaluated_ = 0;
  sensors_.clear();
  transitions_.clear();
  lastAddedFirst_ = 0;
  bySensor_.clear();
  tables_.reset();
}

void LimitMonitor::Reset(const LimitInputs& inputs) {
  Clear();
  started_ = true;
  generation_ = inputs.generation;
  if (!inputs.limits || !inputs.readings) return;
  const SensorTable& table = inputs.readings->Sensors();
  for (const SensorLimits& row : inputs.limits->Rows()) {
    if (!table.Valid(row.sensor) || !row.Any()) continue;
    SensorLimitStatus s;
    s.sensor = row.sensor;
    s.label = table[row.sensor].Label;
    s.limits = row;
    s.filter = PersistenceFilter(row.persistence);
    sensors_.push_back(std::move(s));
  }
  bySensor_.resize(sensors_.size());
}

std::int64_t LimitMonitor::Update(const LimitInputs& inputs, const ChangeRecord& change) {
  if (!started_ || change.Outdates(generation_)) return Evaluate(inputs);
  return Extend(inputs);
}

std::int64_t LimitMonitor::Evaluate(const LimitInputs& inputs) {
  Reset(inputs);
  const std::int64_t to = inputs.entries;
  if (to >= 1) EvaluateRange(inputs, 1, to);
  evaluated_ = std::max<std::int64_t>(to, 0);
  return evaluated_;
}

std::int64_t LimitMonitor::Extend(const LimitInputs& inputs) {
  if (!started_ || inputs.generation != generation_) return Evaluate(inputs);
  lastAddedFirst_ = transitions_.size();
  const std::int64_t from = evaluated_ + 1;
  const std::int64_t to = inputs.entries;
  if (to < from) return 0;
  EvaluateRange(inputs, from, to);
  evaluated_ = to;
  return to - from + 1;
}

void LimitMonitor::EvaluateRange(const LimitInputs& inputs, std::int64_t from, std::int64_t to) {
  lastAddedFirst_ = transitions_.size();
  if (sensors_.empty() || !inputs.store || !inputs.readings) return;
  const PacketStore& store = *inputs.store;
  const ConvertedReadings& r = *inputs.readings;
  to = std::min({to, store.HousekeepingList.Count(), store.SensorBytes.EntryCount()});
  if (to < from) return;
  if (!tables_) {
    tables_ = std::make_shared<LimitStateTables>();
    const int width = store.SensorBytes.SensorCount();
    for (const SensorLimitStatus& s : sensors_) {
      auto t = std::make_unique<LimitStateTables::Sensor>();
      t->sensor = s.sensor;
      t->label = s.label;
      t->limits = s.limits;
      // A thermocouple is corrected by the AD590 byte of the same packet,
      // when the store keeps one.
      t->corrected = IsThermocoupleSensor(s.sensor) && kAd590Sensor <= width;
      t->lastByte = r.LastByteNeeded(s.sensor, width);
      t->states.assign(t->corrected ? 256 * 256 : 256, 0);
      if (!t->corrected) {
        for (int b = 0; b < 256; ++b) {
          t->states[static_cast<size_t>(b)] = static_cast<std::uint8_t>(
              RawLimitState(s.limits, r.Value(s.sensor, static_cast<std::uint8_t>(b), 0, false)));
        }
      }
      tables_->sensors.push_back(std::move(t));
    }
  }

  // Stretches of entries, each evaluated on a thread of its own; all but
  // the first start from a fresh state and are reconciled afterwards.
  const std::int64_t n = to - from + 1;
  const std::int64_t stretches =
      n < kParallelEntries ? 1 : std::min<std::int64_t>(threads_, n / kBlockEntries + 1);
  std::vector<std::int64_t> starts;
  for (std::int64_t c = 0; c <= stretches; ++c) starts.push_back(from + n * c / stretches);
  std::vector<std::vector<Work>> works(static_cast<size_t>(stretches));
  for (std::int64_t c = 0; c < stretches; ++c) {
    std::vector<Work>& w = works[static_cast<size_t>(c)];
    w.resize(sensors_.size());
    for (size_t i = 0; i < sensors_.size(); ++i) {
      w[i].filter = c == 0 ? sensors_[i].filter : PersistenceFilter(sensors_[i].limits.persistence);
    }
  }
  const auto run = [&](std::int64_t c) {
    EvaluateStretch(store, r, *tables_, works[static_cast<size_t>(c)],
                    starts[static_cast<size_t>(c)], starts[static_cast<size_t>(c + 1)] - 1);
  };
  {
    std::vector<std::jthread> workers;
    for (std::int64_t c = 1; c < stretches; ++c) workers.emplace_back(run, c);
    run(0);
  }

  // Each sensor's stretches in order: reconciled with the state the one
  // before left, then summed up (sensors on threads of their own).
  const auto settle = [&](size_t first, size_t step) {
    for (size_t i = first; i < sensors_.size(); i += step) {
      SensorLimitStatus& s = sensors_[i];
      for (std::int64_t c = 0; c < stretches; ++c) {
        Work& w = works[static_cast<size_t>(c)][i];
        if (c > 0) {
          Reconcile(store, r, *tables_->sensors[i], s.filter, w, starts[static_cast<size_t>(c)],
                    starts[static_cast<size_t>(c + 1)] - 1);
        }
        s.filter = w.filter;
        s.samples += w.samples;
        s.outOfLimits += w.outOfLimits;
        if (w.samples > 0) {
          s.lastEntry = w.lastEntry;
          s.lastValue = r.Value(s.sensor, w.lastByte, w.lastAd590, tables_->sensors[i]->corrected);
        }
        for (const LimitTransition& t : w.found) s.worst = WorseState(s.worst, t.state);
      }
      s.current = s.filter.Reported();
    }
  };
  if (stretches == 1) {
    settle(0, 1);
  } else {
    std::vector<std::jthread> workers;
    const auto step = static_cast<size_t>(stretches);
    for (size_t g = 1; g < step; ++g) workers.emplace_back(settle, g, step);
    settle(0, step);
  }

  // Entry order, sensor order within an entry: a merge of the sensors'
  // lists, each in entry order already (stretch after stretch).
  struct Cursor {
    size_t stretch = 0;
    size_t next = 0;
  };
  std::vector<Cursor> cursors(sensors_.size());
  const auto list = [&](size_t i) -> std::vector<LimitTransition>& {
    return works[cursors[i].stretch][i].found;
  };
  // Moves sensor i's cursor to its next transition; false after its last.
  const auto settleCursor = [&](size_t i) {
    while (cursors[i].stretch < works.size() && cursors[i].next >= list(i).size()) {
      ++cursors[i].stretch;
      cursors[i].next = 0;
    }
    return cursors[i].stretch < works.size();
  };
  using Head = std::pair<std::int64_t, size_t>;  // entry, sensor index (= sensor order)
  std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
  size_t total = 0;
  for (const auto& stretch : works) {
    for (const Work& w : stretch) total += w.found.size();
  }
  for (size_t i = 0; i < sensors_.size(); ++i) {
    if (settleCursor(i)) heads.emplace(list(i)[cursors[i].next].entry, i);
  }
  // Grown as a vector grows: a reserve of the exact size on every poll would
  // move every transition each time.
  if (transitions_.empty()) transitions_.reserve(total);
  while (!heads.empty()) {
    const size_t i = heads.top().second;
    heads.pop();
    bySensor_[i].push_back(transitions_.size());
    transitions_.push_back(std::move(list(i)[cursors[i].next++]));
    if (settleCursor(i)) heads.emplace(list(i)[cursors[i].next].entry, i);
  }
}

std::span<const LimitTransition> LimitMonitor::LastAdded() const {
  const size_t first = std::min(lastAddedFirst_, transitions_.size());
  return std::span<const LimitTransition>(transitions_).subspan(first);
}

const SensorLimitStatus* LimitMonitor::Status(int sensor) const {
  const auto it = std::lower_bound(sensors_.begin(), sensors_.end(), sensor,
                                   [](const SensorLimitStatus& s, int n) { return s.sensor < n; });
  return it != sensors_.end() && it->sensor == sensor ? &*it : nullptr;
}

LimitState LimitMonitor::StateAt(int sensor, std::int64_t h) const {
  const SensorLimitStatus* s = Status(sensor);
  if (!s) return LimitState::GREEN;
  const std::vector<size_t>& list = bySensor_[static_cast<size_t>(s - sensors_.data())];
  const auto it = std::upper_bound(
      list.begin(), list.end(), h,
      [this](std::int64_t entry, size_t i) { return entry < transitions_[i].entry; });
  if (it == list.begin()) return LimitState::GREEN;
  return transitions_[*std::prev(it)].state;
}

LimitState LimitMonitor::Worst() const {
  LimitState w = LimitState::GREEN;
  for (const SensorLimitStatus& s : sensors_) w = WorseState(w, s.worst);
  return w;
}

}  // namespace taviron
