/*
 * Simulates the bench by keeping a small state (temperature rises, gauge pressures, docking
 * position, switched and failed loads) that AdvanceTo moves forward in time. Callers switch loads
 * and set targets, advance the clock, then sample: TrueValue derives a reading from the state,
 * Value adds noise, and AdcReading and HousekeepingBytes encode it. Registers packs the switch
 * state into words. Noise and some register words draw on one seeded generator, so the order and
 * number of sampling calls affect later results. A switch change acts on temperatures and docking
 * only from the next AdvanceTo.
 */
#include "simulator/instrument_model.h"

#include <algorithm>
#include <cmath>

#include "simulator/ntype_reference.h"

namespace taviron::sim {

namespace {

using namespace sensor;

// name, 5 V mA, 28 V mA, heated sensor, heat rate, max rise
const std::array<LoadInfo, kLoadCount> kLoads = {{
    {"VA", 4.1, 228.0, 0, 0, 0},
    {"VB", 3.8, 221.0, 0, 0, 0},
    {"VC", 4.3, 236.0, 0, 0, 0},
    {"V 1", 2.9, 112.0, 0, 0, 0},
    {"V 2", 3.1, 108.0, 0, 0, 0},
    {"V 3", 2.7, 115.0, 0, 0, 0},
    {"V 4", 3.0, 104.0, 0, 0, 0},
    {"V 7", 2.8, 118.0, 0, 0, 0},
    {"V 8", 3.2, 111.0, 0, 0, 0},
    {"V 9", 2.9, 106.0, 0, 0, 0},
    {"V 10", 3.0, 121.0, 0, 0, 0},
    {"V 11", 3.3, 109.0, 0, 0, 0},
    {"V 13", 2.8, 114.0, 0, 0, 0},
    {"V 15", 3.1, 103.0, 0, 0, 0},
    {"V 16", 2.9, 117.0, 0, 0, 0},
    {"V 6", 3.0, 110.0, 0, 0, 0},
    {"V 14", 3.0, 112.0, 0, 0, 0},
    {"Manifold 1", 6.2, 262.0, kManifold1, 1.55, 250},
    {"Manifold 2", 6.0, 255.0, kManifold2, 1.50, 250},
    {"GC heater", 6.5, 318.0, kGcHeater, 1.70, 260},
    {"Ion Trap", 5.8, 204.0, kIonTrap, 1.30, 220},
    {"Transfer Pipe", 6.1, 281.0, kTransferPipe, 1.60, 240},
    {"Reactor 8", 5.9, 188.0, kReactor8, 1.40, 300},
    {"Oven", 7.0, 405.0, kOven, 1.20, 900},
    {"Reactor 1", 0.0, 0.0, kReactor1, 2.00, 600},
    {"Reactor 2", 0.0, 0.0, kReactor2, 1.95, 600},
    {"Reactor 4", 0.0, 0.0, kReactor4, 2.05, 600},
    {"Reactor 5", 0.0, 0.0, kReactor5, 1.90, 600},
    {"Reactor 6", 0.0, 0.0, kReactor6, 2.10, 600},
    {"Reactor 7", 0.0, 0.0, kReactor7, 1.00, 400},
    {"Reactor 9", 0.0, 0.0, kReactor9, 0.95, 400},
    {"Reactor 13", 0.0, 0.0, kReactor13, 1.05, 400},
    {"Reactor 14", 0.0, 0.0, kReactor14, 0.90, 400},
    {"Reactor 15", 0.0, 0.0, kReactor15, 1.00, 400},
    {"L-Valve 1", 2.1, 148.0, kLValve1, 0.90, 150},
    {"L-Valve 2", 2.0, 152.0, kLValve2, 0.85, 150},
    {"L-Valve 5", 2.2, 145.0, kLValve5, 0.95, 150},
    {"L-Valve 6", 1.9, 150.0, kLValve6, 0.90, 150},
    {"L-Valve 7", 2.1, 155.0, kLValve7, 0.88, 150},
    {"Docking up", 1.5, 95.0, 0, 0, 0},
    {"Docking down", 1.5, 92.0, 0, 0, 0},
    {"High voltage", 38.0, 12.0, 0, 0, 0},
    {"RF generator", 22.0, 6.0, 0, 0, 0},
}};

// The full stroke of 42.5 mm takes about 35 s at the speed below.
constexpr double kDockedMm = 2.1;
constexpr double kUndockedMm = 44.6;
constexpr double kDockingSpeed = 1.2;  // mm/s

// Time constants of cooling, seconds, by kind of heated part.
double CoolingTau(int s) {
  // A range test on sensor numbers, so it depends on their order in the sensor layout; Reactor 14
  // is tested by itself on the next line.
  if (s >= kReactor1 && s <= kReactor15) return 220.0;
  if (s == kReactor14) return 220.0;
  if (s >= kLValve1 && s <= kLValve7) return 140.0;
  return 320.0;
}

// `bit` has to lie in 0 to 15; a higher one would be cut off by the cast to 16 bits.
std::uint16_t Bit(bool on, int bit) { return on ? static_cast<std::uint16_t>(1u << bit) : 0; }

}  // namespace

// Gauges are numbered from 1 and element 0 stays unused. Pressure and target start equal, so
// nothing moves until a target is set, and the time constant is non-zero because AdvanceTo divides
// by it.
InstrumentModel::InstrumentModel(std::uint64_t seed) : random_(seed) {
  for (int g = 1; g <= 5; ++g) {
    pressure_[static_cast<size_t>(g)] = 1.0;
    pressureTarget_[static_cast<size_t>(g)] = 1.0;
    pressureTau_[static_cast<size_t>(g)] = 60.0;
  }
  // Parts start a little apart from each other, as on a real bench.
  for (int s = 1; s <= kSensorCount; ++s) {
    if (IsThermocouple(s)) rise_[static_cast<size_t>(s)] = random_.Uniform(-0.4, 0.8);
  }
}

// AdvanceTo applies the current switches to the whole interval since the last call, so advance to
// the moment of switching first; otherwise the load counts as switched for the time already gone
// by.
void InstrumentModel::Switch(Load load, bool on) { on_[static_cast<size_t>(load)] = on; }

// Failures stay marked, and temperatures and docking position are left as they are.
void InstrumentModel::AllOff() { on_.fill(false); }

void InstrumentModel::SetPressureTarget(int gauge, double fraction, double tau) {
  if (gauge < 1 || gauge > 5) return;
  pressureTarget_[static_cast<size_t>(gauge)] = fraction;
  // The floor of 1 s keeps a zero or negative time constant out of the exponential.
  pressureTau_[static_cast<size_t>(gauge)] = std::max(tau, 1.0);
}

void InstrumentModel::AdvanceTo(double t) {
  double dt = t - time_;
  // Time does not run backwards here: an earlier or equal `t` changes nothing, not even the clock.
  if (dt <= 0) return;
  time_ = t;
  // Which sensors are being heated, and by what.
  std::array<const LoadInfo*, kSensorCount + 1> heater{};
  for (int i = 0; i < kLoadCount; ++i) {
    // The table is indexed by the Load value, so its rows have to stay in the order of the enum.
    const LoadInfo& info = kLoads[static_cast<size_t>(i)];
    if (on_[static_cast<size_t>(i)] && !failed_[static_cast<size_t>(i)] && info.heatedSensor > 0) {
      // Each sensor has one heater slot; if two active loads named the same sensor, the later row
      // would win.
      heater[static_cast<size_t>(info.heatedSensor)] = &info;
    }
  }
  // Exact solutions of the first-order heating and cooling laws, so the
  // result does not depend on how time is stepped.
  for (int s = 1; s <= kSensorCount; ++s) {
    if (!IsThermocouple(s)) continue;
    double& x = rise_[static_cast<size_t>(s)];
    if (const LoadInfo* h = heater[static_cast<size_t>(s)]) {
      double m = h->maxRise;
      // The rise approaches `m` with time constant m / heatRate, which makes heatRate the slope at
      // ambient. For the Oven that is 900 / 1.2 = 750 s: from 0 it reaches about 569 degrees after
      // 750 s. A part hotter than `m` falls towards it.
      x = m + (x - m) * std::exp(-h->heatRate * dt / m);
    } else {
      x *= std::exp(-dt / CoolingTau(s));
    }
  }
  for (int g = 1; g <= 5; ++g) {
    auto i = static_cast<size_t>(g);
    pressure_[i] =
        pressureTarget_[i] + (pressure_[i] - pressureTarget_[i]) * std::exp(-dt / pressureTau_[i]);
  }
  // The electronics warm up slowly after power-on.
  electronics_ = 6.0 + (electronics_ - 6.0) * std::exp(-dt / 5400.0);
  bool up = IsOn(Load::DockingUp) && !failed_[static_cast<size_t>(Load::DockingUp)];
  bool down = IsOn(Load::DockingDown) && !failed_[static_cast<size_t>(Load::DockingDown)];
  // With both directions on, the station stays where it is; the limits stop it at either end.
  if (up && !down) docking_ = std::min(kUndockedMm, docking_ + kDockingSpeed * dt);
  if (down && !up) docking_ = std::max(kDockedMm, docking_ - kDockingSpeed * dt);
}

double InstrumentModel::Current5V() const {
  // The draw with no loads on. TrueValue subtracts the same 305 when it computes the 5 V rail, so
  // the two have to change together, as does the 158 of the 28 V rail.
  double sum = 305.0;
  for (int i = 0; i < kLoadCount; ++i) {
    if (on_[static_cast<size_t>(i)] && !failed_[static_cast<size_t>(i)]) {
      sum += kLoads[static_cast<size_t>(i)].current5V;
    }
  }
  return sum;
}

double InstrumentModel::Current28V() const {
  double sum = 158.0;
  for (int i = 0; i < kLoadCount; ++i) {
    if (on_[static_cast<size_t>(i)] && !failed_[static_cast<size_t>(i)]) {
      sum += kLoads[static_cast<size_t>(i)].current28V;
    }
  }
  return sum;
}

double InstrumentModel::TrueValue(int s) const {
  if (IsThermocouple(s)) return ambient_ + rise_[static_cast<size_t>(s)];
  if (IsGauge(s)) {
    // Maps the sensor number to gauge 1 to 5, which takes the gauges to be numbered consecutively.
    double f = pressure_[static_cast<size_t>(s - kGauge1 + 1)];
    // Gauge 5 reads in mbar, so a fraction of 1 gives 1000 here and 1 bar on the others.
    return s == kGauge5 ? f * 1000.0 : f;
  }
  switch (s) {
    case kAd590:
      return ambient_ + electronics_;
    case kDockingStation:
      return docking_;
    case kNanotip:
      return IsOn(Load::HighVoltage) ? 1.85 : 0.12;
    case kDetectorVoltage:
      return IsOn(Load::HighVoltage) ? -2.2 : 0.01;
    case kSupply5V:
      return 5.03 - 0.0004 * (Current5V() - 305.0);
    case kSupply28V:
      // The rail sags with the load: the Oven's 405 mA lowers it by 0.324 V, from 28.12 to 27.796
      // V, before the offset is added.
      return 28.12 - 0.0008 * (Current28V() - 158.0) + supply28Offset_;
    case kCurrent5V:
      return Current5V();
    case kCurrent28V:
      return Current28V();
    case kRfCalibration:
      return IsOn(Load::RfGenerator) ? 12.4 : 0.3;
    default:
      return 0.0;
  }
}

// Draws from the generator, so two calls at the same model time differ; use TrueValue where a
// repeatable figure is needed.
double InstrumentModel::Value(int s) {
  double v = TrueValue(s);
  if (IsThermocouple(s)) return v + random_.Noise(0.08);
  if (IsGauge(s)) return v + random_.Noise(s == kGauge5 ? 1.5 : 0.0015);
  switch (s) {
    case kAd590:
      return v + random_.Noise(0.05);
    case kDockingStation:
      return v + random_.Noise(0.02);
    case kNanotip:
      return v + random_.Noise(0.01);
    case kDetectorVoltage:
      return v + random_.Noise(0.002);
    case kSupply5V:
      return v + random_.Noise(0.003);
    case kSupply28V:
      return v + random_.Noise(0.01);
    case kCurrent5V:
    case kCurrent28V:
      return v + random_.Noise(0.5);
    case kRfCalibration:
      return v + random_.Noise(0.02);
    default:
      return v;
  }
}

// Uses the noise-free electronics temperature, so it draws nothing from the generator.
double InstrumentModel::ColdJunctionEmf() const { return NTypeReferenceEmf(TrueValue(kAd590)); }

std::uint16_t InstrumentModel::AdcReading(int s) {
  return AdcWord(VoltageForValue(s, Value(s), ColdJunctionEmf()));
}

std::array<std::uint8_t, kSensorCount> InstrumentModel::HousekeepingBytes() {
  std::array<std::uint8_t, kSensorCount> bytes{};
  // Computed once, as the model does not move during the loop and all sensors share it.
  double cj = ColdJunctionEmf();
  for (int s = 1; s <= kSensorCount; ++s) {
    bytes[static_cast<size_t>(s - 1)] = HousekeepingByte(s, VoltageForValue(s, Value(s), cj));
  }
  return bytes;
}

// Not a plain read: each call steps the memory address and request counter and draws two random
// numbers, so call it once per packet.
std::array<std::uint16_t, 16> InstrumentModel::Registers() {
  auto on = [this](Load l) { return IsOn(l); };
  // The bits show what is switched on, not what works: a load marked as failed still has its bit
  // set here and in the words below.
  std::uint16_t valves = Bit(on(Load::VC), 15) | Bit(on(Load::VB), 14) | Bit(on(Load::VA), 13) |
                         Bit(on(Load::V16), 12) | Bit(on(Load::V15), 11) | Bit(on(Load::V14), 10) |
                         Bit(on(Load::V13), 9) | Bit(on(Load::V11), 8) | Bit(on(Load::V10), 7) |
                         Bit(on(Load::V9), 6) | Bit(on(Load::V8), 5) | Bit(on(Load::V7), 4) |
                         Bit(on(Load::V6), 3) | Bit(on(Load::V4), 2) | Bit(on(Load::V2), 1) |
                         Bit(on(Load::V1), 0);
  std::uint16_t critical = Bit(on(Load::DockingUp), 6) | Bit(on(Load::DockingDown), 5) |
                           Bit(on(Load::HighVoltage), 4) |
                           Bit(on(Load::LValve5) || on(Load::LValve6) || on(Load::LValve7), 1) |
                           Bit(on(Load::LValve1) || on(Load::LValve2), 0);
  std::uint16_t pwm =
      Bit(on(Load::Oven), 15) | Bit(on(Load::TransferPipe), 14) | Bit(on(Load::IonTrap), 13) |
      Bit(on(Load::Manifold2), 12) | Bit(on(Load::Manifold1), 11) | Bit(on(Load::GcHeater), 10) |
      Bit(on(Load::Reactor15), 9) | Bit(on(Load::Reactor13), 8) |
      Bit(on(Load::Reactor9) || on(Load::Reactor14), 7) | Bit(on(Load::Reactor8), 6) |
      Bit(on(Load::Reactor7), 5) | Bit(on(Load::Reactor6), 4) | Bit(on(Load::Reactor5), 3) |
      Bit(on(Load::Reactor4), 2) | Bit(on(Load::Reactor2), 1) | Bit(on(Load::Reactor1), 0);
  // The two patterns share no bits, so with both loads on the word is 0xCC80.
  std::uint16_t dac = static_cast<std::uint16_t>((on(Load::HighVoltage) ? 0x8C80 : 0x0000) |
                                                 (on(Load::RfGenerator) ? 0x4000 : 0x0000));
  // Steps from 0x4000 to 0x4040 on the first call and wraps from 0xFFC0 to 0.
  memoryTestAddress_ = static_cast<std::uint16_t>(memoryTestAddress_ + 0x40);
  ++serviceRequests_;
  std::array<std::uint16_t, 16> r{};
  // The low four bits count steps of 8 s and repeat every 128 s: at 100 s, 100 / 8 gives 12 and
  // the word is 0x010C.
  r[0] = static_cast<std::uint16_t>(0x0100 | ((static_cast<long>(time_) / 8) & 0x0F));
  r[1] = valves;
  r[2] = critical;
  r[3] = pwm;
  // Words 5 to 7 repeat words 1 to 3.
  r[4] = dac;
  r[5] = valves;
  r[6] = critical;
  r[7] = pwm;
  r[8] = static_cast<std::uint16_t>(0x8000 | (mode_ & 0xFF));
  r[9] = static_cast<std::uint16_t>(0x1000 | (serviceRequests_ & 0x0FFF));
  // The number before the one in word 9: the first call gives 0x1001 there and 0x1000 here.
  // Masking after the subtraction keeps it in 12 bits, so a count of 0 gives 0x1FFF.
  r[10] = static_cast<std::uint16_t>(0x1000 | ((serviceRequests_ - 1) & 0x0FFF));
  r[11] = static_cast<std::uint16_t>(line_);
  r[12] = static_cast<std::uint16_t>(mode_ >= 11 && mode_ <= 16 ? 0x0001 : 0x0000);
  r[13] = memoryTestAddress_;
  r[14] = static_cast<std::uint16_t>(random_.Int(0, 2));
  r[15] = static_cast<std::uint16_t>(random_.Int(0, 1));
  return r;
}

}  // namespace taviron::sim
