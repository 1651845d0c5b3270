#pragma once

// The instrument's short-form (air) test sequence: 232 readings taken while
// valves, heaters, reactors and L-valves are switched on and off one after
// the other, reported 29 at a time in eight auxiliary data packets.  The
// sequence differs between the Cruise Phase and the EAFT (extended AFT)
// version in the first reading and in how the L-valves are exercised.

#include <vector>

#include "simulator/instrument_model.h"

namespace taviron::sim {

enum class ShortTestKind { CruisePhase, Eaft };

inline constexpr int kShortTestReadings = 232;
inline constexpr int kShortTestReadingsPerPacket = 29;

struct TestStep {
  enum class Kind { Read, Unused, SwitchOn, SwitchOff, Wait };
  Kind kind = Kind::Read;
  int sensor = 0;           // Read: sensor number
  std::vector<Load> loads;  // SwitchOn / SwitchOff
  double seconds = 0;       // Wait
};

// The steps of the test; exactly 232 of them are Read or Unused.
std::vector<TestStep> ShortTestPlan(ShortTestKind kind);

// Sensor read as reading n (1..232) of the plan; 0 for an unused reading.
int PlannedSensor(const std::vector<TestStep>& plan, int n);

}  // namespace taviron::sim
