/*
 * Holds the simulated instrument's sensor and gauge tables and turns modelled values into what the
 * instrument would send. A value goes through VoltageForValue() first; the voltage then goes to
 * AdcWord() for a 16-bit reading or to HousekeepingByte() for an 8-bit one. Both work on the scale
 * of 32768 counts to 10 V. The tables are built on the first call and stay constant, so the
 * references handed out remain valid.
 */
#include "simulator/sensor_layout.h"

#include <algorithm>
#include <cmath>

#include "simulator/ntype_reference.h"

namespace taviron::sim {

// The row index is the sensor number, so the rows must keep the order of the constants in
// namespace sensor. That is not channel order: TC_R14 comes after the gauges as sensor 27 but
// reads on channel 22.
const std::array<SensorDefinition, kSensorCount + 1>& Sensors() {
  // Housekeeping bytes 22..57 in sensor order.  Thermocouples read on
  // channels 1..22, the pressure gauges on 23..27 and the analogue monitors
  // on multiples of 16 from 32.
  static const std::array<SensorDefinition, kSensorCount + 1> table = {{
      {"", 0, 0, ""},
      {"TC_R1", 22, 1, "Reactor 1"},
      {"TC_R2", 23, 2, "Reactor 2"},
      {"TC_R4", 24, 3, "Reactor 4"},
      {"TC_R5", 25, 4, "Reactor 5"},
      {"TC_R6", 26, 5, "Reactor 6"},
      {"TC_R7", 27, 6, "Reactor 7"},
      {"TC_R8", 28, 7, "Reactor 8"},
      {"TC_R9", 29, 8, "Reactor 9"},
      {"TC_R13", 30, 9, "Reactor 13"},
      {"TC_R15", 31, 10, "Reactor 15"},
      {"TC_LV1", 32, 11, "L-Valve 1"},
      {"TC_LV2", 33, 12, "L-Valve 2"},
      {"TC_LV5", 34, 13, "L-Valve 5"},
      {"TC_LV6", 35, 14, "L-Valve 6"},
      {"TC_LV7", 36, 15, "L-Valve 7"},
      {"TC_GC", 37, 16, "GC Heater"},
      {"TC_MAN1", 38, 17, "Manifold 1"},
      {"TC_MAN2", 39, 18, "Manifold 2"},
      {"TC_ION", 40, 19, "Ion Trap Heater"},
      {"TC_OVEN", 41, 20, "Oven Heater"},
      {"TC_PIPE", 42, 21, "Transfer Pipe"},
      {"PG1", 43, 23, "Pressure Gauge 1"},
      {"PG2", 44, 24, "Pressure gauge 2"},
      {"PG3", 45, 25, "Pressure Gauge 3"},
      {"PG4", 46, 26, "Pressure Gauge 4"},
      {"PG5", 47, 27, "Pressure Gauge 5"},
      {"TC_R14", 48, 22, "Reactor 14"},
      {"AD590", 49, 32, "AD590"},
      {"DS_POS", 50, 48, "Docking Station"},
      {"NANOTIP", 51, 64, "Nano-tip current"},
      {"DET_HV", 52, 80, "Detector voltagre"},
      {"V5_V", 53, 96, "5V supply voltage"},
      {"V28_V", 54, 112, "28V supply voltage"},
      {"V5_I", 55, 128, "5V supply current"},
      {"V28_I", 56, 144, "28V supply current"},
      {"RF_CAL", 57, 160, "RF Calibration"},
  }};
  return table;
}

const std::array<GaugeCalibration, 5>& PressureCalibration() {
  static const std::array<GaugeCalibration, 5> table = {
      {{49.6, 1.9}, {50.3, 2.2}, {48.8, 1.7}, {51.0, 2.4}, {47.5, 2.0}}};
  return table;
}

const std::array<GaugeCalibration, 5>& DefaultPressureCalibration() {
  static const std::array<GaugeCalibration, 5> table = {
      {{50.0, 2.0}, {50.0, 2.0}, {50.0, 2.0}, {50.0, 2.0}, {50.0, 2.0}}};
  return table;
}

double VoltageForValue(int s, double value, double coldJunctionMicrovolts) {
  using namespace sensor;
  if (IsThermocouple(s)) {
    // The channel amplifies the EMF against the cold junction 100 times.
    double emf = NTypeReferenceEmf(value) - coldJunctionMicrovolts;
    // Microvolts times 100, in volts: 10000 microvolts above the cold junction give 1 V. A sensor
    // colder than the junction gives a negative voltage.
    return emf / 10000.0;
  }
  if (IsGauge(s)) {
    const GaugeCalibration& c = PressureCalibration()[static_cast<size_t>(s - kGauge1)];
    // Gauge 5 comes in mbar, the others in bar. For 1 bar on gauge 1 the signal is 47.7 mV, plus
    // 1.9 mV of vacuum offset makes 49.6 mV, sent as 4.96 V; zero pressure still gives 0.19 V.
    double fraction = s == kGauge5 ? value / 1000.0 : value;
    double signal = fraction * (c.atmosphereMillivolts - c.vacuumMillivolts);
    return (signal + c.vacuumMillivolts) / 10.0;
  }
  switch (s) {
    case kAd590:
      return (value + 273.0) / 100.0;
    case kDockingStation:
      return value / 5.2;
    case kNanotip:
      return value / 100.0;
    case kDetectorVoltage:
      return value;
    case kSupply5V:
      return value / 2.0;
    case kSupply28V:
      return value / 10.0;
    case kCurrent5V:
    case kCurrent28V:
      return value / 1000.0;
    case kRfCalibration:
      return value / 100.0;
    default:
      return 0.0;
  }
}

std::uint16_t AdcWord(double volts) {
  double count = std::round(volts * 32768.0 / 10.0);
  // +10 V would be count 32768, one more than a signed word holds, so it becomes 32767; -10 V fits
  // exactly as 0x8000.
  count = std::clamp(count, -32768.0, 32767.0);
  long c = static_cast<long>(count);
  return static_cast<std::uint16_t>(c < 0 ? c + 65536 : c);
}

std::uint8_t HousekeepingByte(int s, double volts) {
  // The reading is the top 8 bits of the count: the voltage lies between
  // the reading and the next reading step.
  double step = std::ldexp(1.0, kScaleExponent) * 10.0 / 32768.0;
  // One step is 0.078125 V. Rounding goes down, not towards zero: -0.1 V is -1.28 steps, reading
  // -2, byte 254. The small addend keeps a voltage lying on a step from dropping one lower through
  // floating-point error.
  long r = static_cast<long>(std::floor(volts / step + 1e-9));
  if (s == sensor::kAd590 || s == sensor::kDockingStation) {
    return static_cast<std::uint8_t>(std::clamp(r, 0L, 255L));
  }
  // Sensors 32..36: the lowest reading, -45, becomes byte 211, just above the highest positive
  // one, 210, so the two ranges never overlap.
  if (s >= sensor::kSupply5V && s <= sensor::kRfCalibration) {
    r = std::clamp(r, -45L, 210L);
  } else {
    r = std::clamp(r, -128L, 127L);
  }
  return static_cast<std::uint8_t>(r < 0 ? r + 256 : r);
}

}  // namespace taviron::sim
