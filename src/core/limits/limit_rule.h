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
// state changes nothing.  The filter keeps only what decides the future:
// two filters that compare equal report the same from then on.
class PersistenceFilter {
 public:
  explicit PersistenceFilter(int persistence = 1)
      : persistence_(persistence < 1 ? 1 : persistence), runLength_(persistence_) {}

  // Takes the next sample's raw state; true when the reported state changed
  // with this sample (Reported() is then the new state, `previous` the old).
  bool Take(LimitState raw, LimitState* previous = nullptr) {
    if (raw == reported_) {
      run_ = raw;
      runLength_ = persistence_;
      return false;
    }
    if (raw == run_) {
      ++runLength_;
    } else {
      run_ = raw;
      runLength_ = 1;
    }
    if (runLength_ < persistence_) return false;
    if (previous) *previous = reported_;
    reported_ = raw;
    return true;
  }

  LimitState Reported() const { return reported_; }
  // The raw state of the last samples and how many of them in a row had it,
  // counted up to the persistence (a run of the reported state counts as
  // complete).
  LimitState RunState() const { return run_; }
  std::int64_t RunLength() const { return runLength_; }
  int Persistence() const { return persistence_; }

  bool operator==(const PersistenceFilter&) const = default;

 private:
  int persistence_ = 1;
  LimitState reported_ = LimitState::GREEN;
  LimitState run_ = LimitState::GREEN;
  std::int64_t runLength_ = 1;
};

}  // namespace taviron
