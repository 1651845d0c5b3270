/*
 * Builds the short-form test as a flat list of steps: switch loads, wait, read a sensor.
 * ShortTestPlan() strings the sections together through a PlanBuilder, which appends one step per
 * call, so the order of the calls is the order of the test. A reading has no number of its own:
 * its number is its place among the Read and Unused steps. Adding or dropping one therefore shifts
 * all later readings, and the numbers noted beside the calls must be kept in step. PlannedSensor()
 * finds a reading again by the same count.
 */
#include "simulator/short_test_plan.h"

namespace taviron::sim {

namespace {

using namespace sensor;

constexpr double kHeaterSeconds = 30.0;
constexpr double kReactorSeconds = 60.0;
constexpr double kLValveSeconds = 20.0;
// Wait after switching a load, before the currents are read again.
constexpr double kSettleSeconds = 2.0;

// Collects steps in call order. Only Read() and Unused() add to the reading count; switching and
// waiting take time but no reading number.
class PlanBuilder {
 public:
  void Read(int s) { Add(TestStep::Kind::Read, s); }
  // Takes up a reading number without naming a sensor; PlannedSensor() gives 0 for it.
  void Unused() { Add(TestStep::Kind::Unused, 0); }
  void I5() { Read(kCurrent5V); }
  void I28() { Read(kCurrent28V); }
  // Two readings, always 5 V before 28 V; the numbering of every section relies on this order.
  void Currents() {
    I5();
    I28();
  }
  void On(std::vector<Load> loads) {
    TestStep s;
    s.kind = TestStep::Kind::SwitchOn;
    s.loads = std::move(loads);
    steps_.push_back(s);
  }
  void Off(std::vector<Load> loads) {
    TestStep s;
    s.kind = TestStep::Kind::SwitchOff;
    s.loads = std::move(loads);
    steps_.push_back(s);
  }
  void Wait(double seconds) {
    TestStep s;
    s.kind = TestStep::Kind::Wait;
    s.seconds = seconds;
    steps_.push_back(s);
  }
  // Moves the steps out, so the builder is done with afterwards; ShortTestPlan() uses a second one
  // for the tail.
  std::vector<TestStep> Take() { return std::move(steps_); }

 private:
  void Add(TestStep::Kind kind, int s) {
    TestStep step;
    step.kind = kind;
    step.sensor = s;
    steps_.push_back(step);
  }
  std::vector<TestStep> steps_;
};

// Readings 1..12 (and the final K+1..K+12): sensors and supply voltages.
void SensorBlock(PlanBuilder& p, bool eaftFirst) {
  if (eaftFirst) {
    // The extended AFT sequence starts with gauge 2, then gauge 1.
    p.Read(kGauge2);
    p.Read(kGauge1);
  } else {
    p.Read(kGauge1);
    p.Read(kGauge2);
  }
  // Listed by hand because the order is not that of the sensor numbers: RF calibration (36) comes
  // before the two supply voltages (32 and 33).
  for (int s : {kGauge3, kGauge4, kGauge5, kAd590, kDockingStation, kNanotip, kDetectorVoltage,
                kRfCalibration, kSupply5V, kSupply28V}) {
    p.Read(s);
  }
}

void CommonPart(PlanBuilder& p, bool eaft) {
  SensorBlock(p, eaft);  // 1..12
  // Injector valves: readings 13..26.  The after readings of one item are
  // the before readings of the next.
  p.Currents();  // 13, 14
  // Four new readings per valve, 15..26 in all. Valve VB, for example, has its before readings at
  // 17 and 18, taken after VA went off.
  for (Load v : {Load::VA, Load::VB, Load::VC}) {
    p.On({v});
    p.Wait(kSettleSeconds);
    p.Currents();  // on
    p.Off({v});
    p.Wait(kSettleSeconds);
    p.Currents();  // after
  }
  // Valves: readings 25..110, seven new readings each.
  for (Load v : {Load::V1, Load::V2, Load::V3, Load::V4, Load::V7, Load::V8, Load::V9, Load::V10,
                 Load::V11, Load::V13, Load::V15, Load::V16}) {
    // The numbers count v from 1: the first valve has its unused reading at 27 and its last at 33,
    // the twelfth ends at 110. Its before currents are the pair ahead of the unused one, 25 and 26
    // for the first valve.
    p.Unused();  // 7v+20
    p.On({v});
    p.Wait(kSettleSeconds);
    p.Currents();  // 7v+21, 7v+22
    p.Currents();  // 7v+23, 7v+24
    p.Off({v});
    p.Wait(kSettleSeconds);
    p.Currents();  // 7v+25, 7v+26
  }
  // Heaters: readings 109..158.
  const std::pair<Load, int> heaters[] = {
      {Load::Manifold1, kManifold1},       {Load::Manifold2, kManifold2},
      {Load::GcHeater, kGcHeater},         {Load::IonTrap, kIonTrap},
      {Load::TransferPipe, kTransferPipe}, {Load::Reactor8, kReactor8}};
  // Eight readings per heater, h counted from 1: the first starts at 111, the sixth ends at 158.
  // The temperature is read before switching on and again at the end of heating, while the load is
  // still on, so the pair shows the rise.
  for (const auto& [load, tc] : heaters) {
    p.Read(tc);  // 8h+103 initial
    p.On({load});
    p.Wait(kSettleSeconds);
    p.Currents();  // 8h+104, 8h+105
    p.Wait(kHeaterSeconds);
    p.Currents();  // 8h+106, 8h+107
    p.Read(tc);    // 8h+108 final
    p.Off({load});
    p.Wait(kSettleSeconds);
    p.Currents();  // 8h+109, 8h+110
  }
  // Large reactors 159..168, small reactors 169..178: heated together.
  const std::vector<Load> large = {Load::Reactor1, Load::Reactor2, Load::Reactor4, Load::Reactor5,
                                   Load::Reactor6};
  const std::vector<Load> small = {Load::Reactor7, Load::Reactor9, Load::Reactor13, Load::Reactor14,
                                   Load::Reactor15};
  // Reactors get only a temperature before and after heating, five and five, with no currents. The
  // sensors must be in the order of the loads in the group, and Reactor 14 is sensor 27, away from
  // the others. Reactor 8 was already tested among the heaters.
  for (int s : {kReactor1, kReactor2, kReactor4, kReactor5, kReactor6}) p.Read(s);
  p.On(large);
  p.Wait(kReactorSeconds);
  for (int s : {kReactor1, kReactor2, kReactor4, kReactor5, kReactor6}) p.Read(s);
  p.Off(large);
  for (int s : {kReactor7, kReactor9, kReactor13, kReactor14, kReactor15}) p.Read(s);
  p.On(small);
  p.Wait(kReactorSeconds);
  for (int s : {kReactor7, kReactor9, kReactor13, kReactor14, kReactor15}) p.Read(s);
  p.Off(small);
}

void CruiseLValves(PlanBuilder& p) {
  // Readings 179..218, one L-valve after the other; the last one has no
  // after readings.
  const std::pair<Load, int> valves[] = {{Load::LValve1, kLValve1},
                                         {Load::LValve2, kLValve2},
                                         {Load::LValve5, kLValve5},
                                         {Load::LValve6, kLValve6},
                                         {Load::LValve7, kLValve7}};
  p.Currents();  // 179, 180
  // The loop counts from 0 but the numbers beside the calls count l from 1: the first pass starts
  // at reading 181, the last ends at 218.
  for (int l = 0; l < 5; ++l) {
    const auto& [load, tc] = valves[l];
    p.Read(tc);  // 8l+173
    p.On({load});
    p.Wait(kSettleSeconds);
    p.Currents();  // 8l+174, 8l+175
    p.Wait(kLValveSeconds);
    p.Currents();  // 8l+176, 8l+177
    p.Read(tc);    // 8l+178
    p.Off({load});
    // The after currents serve as the before currents of the next valve, and the last valve has no
    // next one.
    if (l < 4) {
      p.Wait(kSettleSeconds);
      p.Currents();  // 8l+179, 8l+180
    }
  }
}

void EaftLValves(PlanBuilder& p) {
  // Readings 179..206: L-valves 1 and 2, then 5 and 6, switched as pairs,
  // then L-valve 7 alone.
  p.Currents();  // 179, 180
  const std::pair<std::pair<Load, int>, std::pair<Load, int>> pairs[] = {
      {{Load::LValve1, kLValve1}, {Load::LValve2, kLValve2}},
      {{Load::LValve5, kLValve5}, {Load::LValve6, kLValve6}}};
  // Ten readings per pair: 181..190, then 191..200. The currents are those of both valves
  // together, while each valve keeps its own temperature readings.
  for (const auto& [a, b] : pairs) {
    p.Read(a.second);  // 181 / 191
    p.Read(b.second);  // 182 / 192
    p.On({a.first, b.first});
    p.Wait(kSettleSeconds);
    p.Currents();  // 183, 184 / 193, 194
    p.Wait(kLValveSeconds);
    p.Currents();      // 185, 186 / 195, 196
    p.Read(a.second);  // 187 / 197
    p.Read(b.second);  // 188 / 198
    p.Off({a.first, b.first});
    p.Wait(kSettleSeconds);
    p.Currents();  // 189, 190 / 199, 200
  }
  p.Read(kLValve7);  // 201
  p.On({Load::LValve7});
  p.Wait(kSettleSeconds);
  p.Currents();  // 202, 203
  p.Wait(kLValveSeconds);
  p.Currents();      // 204, 205
  p.Read(kLValve7);  // 206
  p.Off({Load::LValve7});
}

}  // namespace

std::vector<TestStep> ShortTestPlan(ShortTestKind kind) {
  PlanBuilder p;
  bool eaft = kind == ShortTestKind::Eaft;
  // The RF generator stays on for the whole test and goes off only after the last reading, in the
  // tail.
  p.On({Load::RfGenerator});
  p.Wait(5.0);
  CommonPart(p, eaft);
  if (eaft) {
    EaftLValves(p);
  } else {
    CruiseLValves(p);
  }
  SensorBlock(p, eaft);  // K+1..K+12
  // Fill the last packet with unused readings: 231..232 (Cruise Phase) or
  // 219..232 (EAFT).
  int used = 0;
  std::vector<TestStep> steps = p.Take();
  for (const auto& s : steps) {
    // The bool adds 1 for each step that takes a reading number: 230 for the Cruise Phase, 218 for
    // EAFT.
    used += s.kind == TestStep::Kind::Read || s.kind == TestStep::Kind::Unused;
  }
  PlanBuilder tail;
  for (int n = used; n < kShortTestReadings; ++n) tail.Unused();
  // Placed behind the padding so that the switch-off is the last step of the plan.
  tail.Off({Load::RfGenerator});
  for (auto& s : tail.Take()) steps.push_back(std::move(s));
  return steps;
}

// Counts readings from 1 and stops at the n-th: reading 1 gives sensor 22 for the Cruise Phase and
// 23 for EAFT, reading 27 is unused and gives 0. A number outside the plan also gives 0.
int PlannedSensor(const std::vector<TestStep>& plan, int n) {
  int k = 0;
  for (const auto& s : plan) {
    if (s.kind != TestStep::Kind::Read && s.kind != TestStep::Kind::Unused) continue;
    if (++k == n) return s.kind == TestStep::Kind::Read ? s.sensor : 0;
  }
  return 0;
}

}  // namespace taviron::sim
