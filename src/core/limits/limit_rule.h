#pragma once

// The one limit rule.  A sample is one housekeeping entry that carries
// readings; its raw state for a sensor is decided by the value alone, and
// the sensor's reported state follows the raw states with the sensor's
// persistence.  Every window, the command-line tool and the archive use
// these two functions.

#include <cstdint>

#include "core/limits/limit_table.h"

namespace taviron {

// RED_LOW if v < red low, else RED_HIGH if v > red high, else YELLOW_LOW if
// v < yellow low, else YELLOW_HIGH if v > yellow high, else GREEN.  A value
// equal to a limit is inside it; a side without a limit never triggers.  A
// value that is not a number is GREEN (no comparison holds).
LimitState RawLimitState(const SensorLimits& limits, double v);

// The persistence rule for one sensor.  Each sensor starts GREEN; its
// reported state changes to S at the p-th consecutive sample whose raw state
// is S (p = the persistence).  A run of raw states equal to the reported
// state changes nothing.
class PersistenceFilter {
 public:
  explicit PersistenceFilter(int persistence = 1)
      : persistence_(persistence < 1 ? 1 : persistence) {}

  // Takes the next sample's raw state; true when the reported state changed
  // with this sample (Reported() is then the new state, `previous` the old).
  bool Take(LimitState raw, LimitState* previous = nullptr);

  LimitState Reported() const { return reported_; }
  // The raw state of the last sample and how many consecutive samples had it.
  LimitState RunState() const { return run_; }
  std::int64_t RunLength() const { return runLength_; }
  int Persistence() const { return persistence_; }

  bool operator==(const PersistenceFilter&) const = default;

 private:
  int persistence_ = 1;
  LimitState reported_ = LimitState::GREEN;
  LimitState run_ = LimitState::GREEN;
  std::int64_t runLength_ = 0;
};

}  // namespace taviron
