#pragma once

// A physical model of the instrument on the test bench: the temperatures of
// every heated part (reactors, heaters, L-valves), the pressures of the five
// gauges, the supply rails and the currents that the switched loads draw,
// the docking station, the detector high voltage and the RF generator.  The
// scenario switches loads and advances time; housekeeping packets and
// auxiliary readings sample the model.

#include <array>
#include <cstdint>
#include <string>

#include "simulator/sensor_layout.h"
#include "simulator/sim_random.h"

namespace taviron::sim {

// Everything that can be switched on.  The valves come in the order the
// short test exercises them.
enum class Load : int {
  VA,
  VB,
  VC,  // injector valves
  V1,
  V2,
  V3,
  V4,
  V7,
  V8,
  V9,
  V10,
  V11,
  V13,
  V15,
  V16,  // tested valves
  V6,
  V14,  // other valves
  Manifold1,
  Manifold2,
  GcHeater,
  IonTrap,
  TransferPipe,
  Reactor8,  // heaters
  Oven,
  Reactor1,
  Reactor2,
  Reactor4,
  Reactor5,
  Reactor6,  // large reactors
  Reactor7,
  Reactor9,
  Reactor13,
  Reactor14,
  Reactor15,  // small reactors
  LValve1,
  LValve2,
  LValve5,
  LValve6,
  LValve7,  // L-valves
  DockingUp,
  DockingDown,
  HighVoltage,
  RfGenerator,
  Count
};
inline constexpr int kLoadCount = static_cast<int>(Load::Count);

struct LoadInfo {
  const char* name;
  double current5V;   // mA drawn from the 5 V rail while on
  double current28V;  // mA drawn from the 28 V rail while on
  int heatedSensor;   // thermocouple sensor it heats, 0 for none
  double heatRate;    // degrees per second at ambient
  double maxRise;     // degrees above ambient it heats towards
};

class InstrumentModel {
 public:
  explicit InstrumentModel(std::uint64_t seed);

  // Model time in seconds (lander time).
  double Time() const { return time_; }
  void SetTime(double t) { time_ = t; }
  // Integrates the temperatures, positions and pressures up to `t`.
  void AdvanceTo(double t);

  void Switch(Load load, bool on);
  bool IsOn(Load load) const { return on_[static_cast<size_t>(load)]; }
  void AllOff();
  // A failed load draws no current and heats nothing.
  void SetFailed(Load load, bool failed) { failed_[static_cast<size_t>(load)] = failed; }
  // Offset of the 28 V rail, volts (a sagging supply is negative).
  void SetSupply28Offset(double volts) { supply28Offset_ = volts; }

  // Pressure as a fraction of the atmosphere reading (1 = air, 0 = vacuum)
  // that gauge g (1..5) moves towards with time constant tau seconds.
  void SetPressureTarget(int gauge, double fraction, double tau);
  void SetAmbient(double celsius) { ambient_ = celsius; }

  int Mode() const { return mode_; }
  int Line() const { return line_; }
  void SetMode(int mode, int line = 0) {
    mode_ = mode;
    line_ = line;
  }
  void SetLine(int line) { line_ = line; }

  // Engineering value of sensor s now (with measurement noise): degrees,
  // bar (mbar for gauge 5), mm, uA, kV, V or mA.
  double Value(int s);
  // Value without noise.
  double TrueValue(int s) const;
  // Cold-junction EMF (microvolts) at the electronics temperature.
  double ColdJunctionEmf() const;
  // ADC word of an auxiliary reading of sensor s now.
  std::uint16_t AdcReading(int s);
  // The 36 housekeeping bytes now; element s - 1 is sensor s.
  std::array<std::uint8_t, kSensorCount> HousekeepingBytes();
  // The sixteen register words of a complete housekeeping packet.
  std::array<std::uint16_t, 16> Registers();

 private:
  double Current5V() const;
  double Current28V() const;

  SimRandom random_;
  double time_ = 0;
  double ambient_ = 21.5;
  double supply28Offset_ = 0;
  int mode_ = 0;
  int line_ = 0;
  std::array<bool, kLoadCount> on_{};
  std::array<bool, kLoadCount> failed_{};
  std::array<double, kSensorCount + 1> rise_{};  // degrees above ambient per thermocouple
  std::array<double, 6> pressure_{};             // gauges 1..5
  std::array<double, 6> pressureTarget_{};
  std::array<double, 6> pressureTau_{};
  double electronics_ = 3.0;  // electronics above ambient
  double docking_ = 2.1;      // mm
  std::uint16_t memoryTestAddress_ = 0x4000;
  std::uint16_t serviceRequests_ = 0;
};

}  // namespace taviron::sim
