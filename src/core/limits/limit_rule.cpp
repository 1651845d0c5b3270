/*
 * Classifies one value against a sensor's limits; red limits are tested first, so a value beyond
 * both bands gives red, not yellow.
 */
#include "core/limits/limit_rule.h"

namespace taviron {

LimitState RawLimitState(const SensorLimits& limits, double v) {
  if (limits.redLow && v < *limits.redLow) return LimitState::RED_LOW;
  if (limits.redHigh && v > *limits.redHigh) return LimitState::RED_HIGH;
  if (limits.yellowLow && v < *limits.yellowLow) return LimitState::YELLOW_LOW;
  if (limits.yellowHigh && v > *limits.yellowHigh) return LimitState::YELLOW_HIGH;
  return LimitState::GREEN;
}

}  // namespace taviron
