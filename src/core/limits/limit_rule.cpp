#include "core/limits/limit_rule.h"

namespace taviron {

LimitState RawLimitState(const SensorLimits& limits, double v) {
  if (limits.redLow && v < *limits.redLow) return LimitState::RED_LOW;
  if (limits.redHigh && v > *limits.redHigh) return LimitState::RED_HIGH;
  if (limits.yellowLow && v < *limits.yellowLow) return LimitState::YELLOW_LOW;
  if (limits.yellowHigh && v > *limits.yellowHigh) return LimitState::YELLOW_HIGH;
  return LimitState::GREEN;
}

bool PersistenceFilter::Take(LimitState raw, LimitState* previous) {
  if (raw == run_ && runLength_ > 0) {
    ++runLength_;
  } else {
    run_ = raw;
    runLength_ = 1;
  }
  // The change falls on the p-th sample of the run, exactly once.
  if (raw == reported_ || runLength_ != persistence_) return false;
  if (previous) *previous = reported_;
  reported_ = raw;
  return true;
}

}  // namespace taviron
