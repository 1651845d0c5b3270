#include "core/limits/limit_monitor.h"

#include <algorithm>
#include <array>
#include <thread>

#include "core/calibration/converted_readings.h"
#include "core/shell/session.h"
#include "core/telemetry/packet_store.h"

namespace taviron {

namespace {

// Below this many entries an evaluation stays on the calling thread.
constexpr std::int64_t kParallelEntries = 1 << 16;
constexpr std::uint8_t kNotLooked = 0xFF;

// One sensor's evaluation: its raw state per byte (per AD590 byte too for a
// corrected thermocouple) looked up once and then reused.
class SensorEvaluator {
 public:
  SensorEvaluator(SensorLimitStatus& status, const ConvertedReadings& readings, int bytesPerEntry)
      : status_(&status), readings_(&readings) {
    // A thermocouple is corrected by the AD590 byte of the same packet,
    // when the store keeps one.
    corrected_ = IsThermocoupleSensor(status.sensor) && kAd590Sensor <= bytesPerEntry;
    lastByte_ = readings.LastByteNeeded(status.sensor, bytesPerEntry);
    states_.assign(corrected_ ? 256 * 256 : 256, kNotLooked);
  }

  std::int64_t LastByte() const { return lastByte_; }

  void Take(const PacketEntry& e, std::int64_t h, const std::uint8_t* row,
            std::vector<LimitTransition>& out) {
    const int s = status_->sensor;
    const std::uint8_t byte = row[s - 1];
    const std::uint8_t ad590 = corrected_ ? row[kAd590Sensor - 1] : 0;
    std::uint8_t& cell = states_[static_cast<size_t>(ad590) * 256 + byte];
    if (cell == kNotLooked) {
      cell = static_cast<std::uint8_t>(
          RawLimitState(status_->limits, readings_->Value(s, byte, ad590, corrected_)));
    }
    const auto raw = static_cast<LimitState>(cell);
    ++status_->samples;
    if (raw != LimitState::GREEN) ++status_->outOfLimits;
    status_->lastEntry = h;
    LimitState previous = LimitState::GREEN;
    if (status_->filter.Take(raw, &previous)) {
      LimitTransition t;
      t.entry = h;
      t.landerTime = e.LanderTime;
      t.sensor = s;
      t.label = status_->label;
      t.value = readings_->Value(s, byte, ad590, corrected_);
      t.state = raw;
      t.previous = previous;
      out.push_back(std::move(t));
      status_->current = raw;
      status_->worst = WorseState(status_->worst, raw);
    }
    pendingByte_ = byte;
    pendingAd590_ = ad590;
    pending_ = true;
  }

  // The value of the last sample, converted once at the end of a range.
  void Finish() {
    if (pending_)
      status_->lastValue =
          readings_->Value(status_->sensor, pendingByte_, pendingAd590_, corrected_);
    pending_ = false;
  }

 private:
  SensorLimitStatus* status_;
  const ConvertedReadings* readings_;
  bool corrected_ = false;
  std::int64_t lastByte_ = ConvertedReadings::kNeverReadable;
  std::vector<std::uint8_t> states_;
  bool pending_ = false;
  std::uint8_t pendingByte_ = 0;
  std::uint8_t pendingAd590_ = 0;
};

// Evaluates the sensors `group` (indices into `statuses`) over entries
// from..to, appending their transitions to `out`.
void EvaluateGroup(const LimitInputs& in, std::vector<SensorLimitStatus>& statuses,
                   const std::vector<size_t>& group, std::int64_t from, std::int64_t to,
                   std::vector<LimitTransition>& out) {
  const PacketStore& store = *in.store;
  const int bytesPerEntry = store.SensorBytes.SensorCount();
  std::vector<SensorEvaluator> evaluators;
  evaluators.reserve(group.size());
  for (size_t i : group) evaluators.emplace_back(statuses[i], *in.readings, bytesPerEntry);
  std::erase_if(evaluators, [](const SensorEvaluator& e) {
    return e.LastByte() >= ConvertedReadings::kNeverReadable;
  });
  if (evaluators.empty()) return;
  const std::int64_t last = std::min(to, store.SensorBytes.EntryCount());
  for (std::int64_t h = from; h <= last; ++h) {
    const PacketEntry& e = store.HousekeepingList[h];
    if (!CarriesSensorReadings(e)) continue;
    const std::uint8_t* row = store.SensorBytes.Row(h);
    for (SensorEvaluator& ev : evaluators) {
      if (ev.LastByte() < e.PacketLength) ev.Take(e, h, row, out);
    }
  }
  for (SensorEvaluator& ev : evaluators) ev.Finish();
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
  to = std::min(to, inputs.store->HousekeepingList.Count());
  if (to < from) return;

  const size_t groups = (to - from + 1 < kParallelEntries)
                            ? 1
                            : std::min(sensors_.size(), static_cast<size_t>(threads_));
  // Sensors dealt round-robin: thermocouples and the others mix in each.
  std::vector<std::vector<size_t>> members(groups);
  for (size_t i = 0; i < sensors_.size(); ++i) members[i % groups].push_back(i);
  std::vector<std::vector<LimitTransition>> found(groups);
  if (groups == 1) {
    EvaluateGroup(inputs, sensors_, members[0], from, to, found[0]);
  } else {
    std::vector<std::jthread> workers;
    for (size_t g = 0; g < groups; ++g) {
      workers.emplace_back(
          [&, g] { EvaluateGroup(inputs, sensors_, members[g], from, to, found[g]); });
    }
  }

  // Entry order, sensor order within an entry.
  std::vector<LimitTransition> added;
  for (auto& f : found) {
    for (auto& t : f) added.push_back(std::move(t));
  }
  std::sort(added.begin(), added.end(), [](const LimitTransition& a, const LimitTransition& b) {
    return a.entry != b.entry ? a.entry < b.entry : a.sensor < b.sensor;
  });
  for (auto& t : added) {
    const auto it =
        std::lower_bound(sensors_.begin(), sensors_.end(), t.sensor,
                         [](const SensorLimitStatus& s, int n) { return s.sensor < n; });
    bySensor_[static_cast<size_t>(it - sensors_.begin())].push_back(transitions_.size());
    transitions_.push_back(std::move(t));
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
