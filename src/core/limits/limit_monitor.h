#pragma once

// Incremental evaluation of the limits over a session's housekeeping
// entries.  The session owns one monitor and updates it with every change
// it publishes, before any listener is told, so every window, the
// command-line tool and the archive see the same transitions:
//
// - a poll evaluates only the appended entries, carrying each sensor's
//   state on from the last evaluated sample;
// - every other change that starts a new generation (a file loaded, the
//   byte order, the calibration, the limits replaced, ...) evaluates again
//   from entry 1;
// - switching collection off changes nothing.
//
// A sample of sensor s is a housekeeping entry that holds a reading of s
// (ConvertedReadings::Readable), with the AD590-corrected value the
// housekeeping window shows.  A long evaluation runs on several threads,
// each over a stretch of entries from a fresh state, and each stretch is
// then reconciled with the state the one before it left: the result is
// exactly what entry-by-entry evaluation gives.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/limits/limit_rule.h"
#include "core/limits/limit_table.h"

namespace taviron {

class ConvertedReadings;
struct PacketStore;
struct ChangeRecord;
struct LimitStateTables;

// One change of a sensor's reported state.
struct LimitTransition {
  std::int64_t entry = 0;       // housekeeping entry of the sample that changed it
  std::int64_t landerTime = 0;  // that entry's lander time
  int sensor = 0;
  std::string label;  // the sensor's label from Sensors.txt
  double value = 0;   // the sample's value
  LimitState state = LimitState::GREEN;
  LimitState previous = LimitState::GREEN;
  bool operator==(const LimitTransition&) const = default;
};

// What the monitor knows of one sensor with limits.
struct SensorLimitStatus {
  int sensor = 0;
  std::string label;
  SensorLimits limits;
  LimitState current = LimitState::GREEN;  // reported state after the last sample
  LimitState worst = LimitState::GREEN;    // worst reported state reached
  std::int64_t samples = 0;                // samples evaluated
  std::int64_t outOfLimits = 0;            // samples whose raw state is not GREEN
  std::int64_t lastEntry = 0;              // entry of the last sample; 0 before any
  double lastValue = 0;                    // value of the last sample
  PersistenceFilter filter;                // carried on to the next poll
  bool operator==(const SensorLimitStatus&) const = default;
};

// The inputs of one evaluation: what the session holds now.
struct LimitInputs {
  const PacketStore* store = nullptr;
  const ConvertedReadings* readings = nullptr;  // its sensor table gives the labels
  const LimitTable* limits = nullptr;
  std::uint64_t generation = 0;
  // Housekeeping entries 1..entries are evaluated (the store's count).
  std::int64_t entries = 0;
};

class LimitMonitor {
 public:
  // Threads of a full evaluation (1 = on the calling thread only).
  explicit LimitMonitor(int threads = 4);

  // Brings the monitor up to date with `change`: appended entries for a
  // poll (or any change of the same generation), everything again for a new
  // generation.  Returns the number of entries evaluated.
  std::int64_t Update(const LimitInputs& inputs, const ChangeRecord& change);
  // Evaluates every entry again from entry 1.
  std::int64_t Evaluate(const LimitInputs& inputs);
  // Evaluates entries EvaluatedEntries()+1..inputs.entries, carrying the
  // states on (everything again when the generation differs).
  std::int64_t Extend(const LimitInputs& inputs);
  // Forgets everything (no limits, nothing evaluated).
  void Clear();

  std::uint64_t Generation() const { return generation_; }
  std::int64_t EvaluatedEntries() const { return evaluated_; }

  // Every transition so far, in entry order (sensor order within an entry).
  const std::vector<LimitTransition>& Transitions() const { return transitions_; }
  // The transitions the last Update, Evaluate or Extend added (all of them
  // after a new generation).
  std::span<const LimitTransition> LastAdded() const;
  // Index into Transitions() of the first one the last update added.
  size_t LastAddedFirst() const { return lastAddedFirst_; }

  // Every sensor with limits, in increasing sensor number.
  const std::vector<SensorLimitStatus>& Sensors() const { return sensors_; }
  // nullptr for a sensor without limits.
  const SensorLimitStatus* Status(int sensor) const;
  // The reported state of sensor s right after housekeeping entry h was
  // evaluated (GREEN for a sensor without limits or before its first
  // transition): what the housekeeping window marks at entry h.
  LimitState StateAt(int sensor, std::int64_t h) const;
  // The worst state any sensor reached; GREEN without limits.
  LimitState Worst() const;
  bool AnyRed() const { return IsRed(Worst()); }

 private:
  void Reset(const LimitInputs& inputs);
  void EvaluateRange(const LimitInputs& inputs, std::int64_t from, std::int64_t to);

  int threads_ = 4;
  std::uint64_t generation_ = 0;
  bool started_ = false;
  std::int64_t evaluated_ = 0;
  std::vector<SensorLimitStatus> sensors_;
  std::vector<LimitTransition> transitions_;
  size_t lastAddedFirst_ = 0;
  // Per sensor (index into sensors_): indices into transitions_, in order.
  std::vector<std::vector<size_t>> bySensor_;
  // The raw state of each sensor per byte (and AD590 byte), looked up once
  // per generation; shared by copies of the monitor.
  std::shared_ptr<LimitStateTables> tables_;
};

}  // namespace taviron
