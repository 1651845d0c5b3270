// The conversion routines: ADC words, housekeeping bytes, channel lookup,
// the N-type table both ways and the engineering values of every sensor.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "core/calibration/config_tables.h"
#include "core/calibration/conversion.h"
#include "support/config_fixture.h"

namespace taviron {
namespace {

// Pins how raw ADC words and housekeeping bytes become voltages, and how voltages become
// engineering values with units. The fixture parses three configuration texts into tables before
// each of its tests, so a test may change a table without touching the next one. Bytes go through
// the sensor table to a voltage, and ConvertSensorVoltage then picks a rule by sensor number,
// using the thermocouple or pressure table where that rule needs one. The remaining tests cover
// the edges: table limits, short or absent tables, and sensors without a rule.
class ConversionTest : public ::testing::Test {
 protected:
  // A failed ASSERT leaves SetUp at once, so an empty optional is not dereferenced, and GoogleTest
  // then skips the test body.
  void SetUp() override {
    auto tc = ParseThermocoupleTable("N-Type.txt", calib_test::NTypeText());
    ASSERT_TRUE(tc.table);
    thermocouple_ = *tc.table;
    auto s = ParseSensorTable("Sensors.txt", calib_test::SensorsText());
    ASSERT_TRUE(s.table);
    sensors_ = *s.table;
    auto p = ParsePressureCalibration("Pressure Sensors.txt", calib_test::PressureText());
    ASSERT_TRUE(p.table);
    pressure_ = *p.table;
  }
  // The result holds pointers into the fixture, not copies: a change to pressure_ or sensors_
  // shows in the next conversion, and the result must not outlive the fixture.
  ConversionTables Tables() const { return {&thermocouple_, &sensors_, &pressure_}; }

  ThermocoupleTable thermocouple_;
  SensorTable sensors_;
  PressureCalibrationTable pressure_;
};

// One count is 10 / 32768 V and words from 32768 up stand for word - 65536. So 65535 is -1 count,
// about -0.000305 V, and 32768 is exactly -10 V, while the positive end stops one count short of
// +10 V.
TEST(AdcVoltageTest, TwosComplementFullScaleTenVolts) {
  EXPECT_EQ(ADC_Voltage(0), 0);
  EXPECT_DOUBLE_EQ(ADC_Voltage(32767), 32767 * 10.0 / 32768);
  EXPECT_NEAR(ADC_Voltage(32767), 9.999695, 1e-6);
  EXPECT_EQ(ADC_Voltage(32768), -10);
  EXPECT_NEAR(ADC_Voltage(65535), -0.000305, 1e-6);
  EXPECT_EQ(ADC_Voltage(16384), 5);
}

// Most of these sensors read the byte as signed, 200 giving 200 - 256 = -56. Sensors 28, 29 and 32
// keep the large values tested here unsigned. Sensor 33 does both: 200 stays 200, but 211 becomes
// -45, so its switch lies between those two bytes.
TEST_F(ConversionTest, HousekeepingSignRules) {
  const struct {
    int sensor;
    int byte;
    int raw;
  } cases[] = {{5, 200, -56},  {33, 200, 200}, {28, 200, 200},  {33, 211, -45},
               {32, 210, 210}, {36, 255, -1},  {31, 128, -128}, {29, 255, 255},
               {1, 127, 127},  {37, 200, -56}, {0, 255, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(HousekeepingReadingToVoltage(std::as_const(sensors_), c.sensor,
                                           static_cast<std::uint8_t>(c.byte))
                  .RawReading,
              c.raw)
        << "sensor " << c.sensor << " byte " << c.byte;
  }
}

// The pair spans one step of the byte. For sensor 3 a step is 10 / 128 V, so 127 gives 127 *
// 0.078125 = 9.921875 up to 128 steps = 10. With a ScaleExponent of 0 the step shrinks to one ADC
// count, and byte 255, read as -1, spans -10 / 32768 to 0.
TEST_F(ConversionTest, HousekeepingVoltagePairBracketsTheReading) {
  // With a mutable table the result is stored in the sensor's record; through std::as_const, as
  // below, it is only returned.
  HousekeepingReadingToVoltage(sensors_, 3, 127);
  EXPECT_EQ(sensors_[3].RawReading, 127);
  EXPECT_EQ(sensors_[3].VoltageLow, 9.921875);
  EXPECT_EQ(sensors_[3].VoltageHigh, 10.0);
  sensors_[4].ScaleExponent = 0;
  auto v = HousekeepingReadingToVoltage(std::as_const(sensors_), 4, 255);
  EXPECT_DOUBLE_EQ(v.VoltageLow, -10.0 / 32768);
  EXPECT_EQ(v.VoltageHigh, 0);
}

TEST_F(ConversionTest, SensorMissingFromTheTableGivesNoVoltageAndNoCrash) {
  SensorTable few = sensors_;
  // Records are indexed by sensor number and slot 0 is no sensor, so 11 records make a Count() of
  // 10.
  few.Records.resize(11);  // sensors 1..10
  auto v = HousekeepingReadingToVoltage(std::as_const(few), 33, 200);
  EXPECT_EQ(v.RawReading, 200);
  EXPECT_EQ(v.VoltageLow, 0);
  EXPECT_EQ(v.VoltageHigh, 0);
  HousekeepingReadingToVoltage(few, 33, 200);  // writes nothing, reads nothing outside
  EXPECT_EQ(few.Count(), 10);
}

// Zero means that no sensor has the channel. When sensors 5, 12 and 30 all carry channel 105, the
// answer is 30, whatever order the duplicates were set in.
TEST_F(ConversionTest, SensorIdHighestNumberWins) {
  EXPECT_EQ(Get_Sensor_ID(sensors_, 105), 5);
  EXPECT_EQ(Get_Sensor_ID(sensors_, 99), 0);
  // An id wider than 32 bits must find nothing rather than match by its low bits.
  EXPECT_EQ(Get_Sensor_ID(sensors_, 1LL << 40), 0);
  sensors_[30].ChannelId = 105;
  sensors_[12].ChannelId = 105;
  EXPECT_EQ(Get_Sensor_ID(sensors_, 105), 30);
  EXPECT_EQ(Get_Sensor_ID(SensorTable{}, 105), 0);
}

// The usable rows run from 2 to n - 1, both ends included. Anything beyond them, even by the
// smallest step of a double, gives a fixed limit instead of an extrapolation: -280 or 2000 for
// temperatures, -6600 or 50000 for EMFs. Row 1 therefore already answers with the lower limit.
TEST_F(ConversionTest, EmfToTemperatureAtRowsAndLimits) {
  const ThermocoupleTable& t = thermocouple_;
  const int n = t.RowCount;
  // A row's Emf gives its temperature exactly.
  for (int j = 2; j <= n - 1; ++j)
    EXPECT_DOUBLE_EQ(NTypeEmfToTemperature(t, t.Emf[j]), t.Temperature[j]);
  EXPECT_EQ(NTypeEmfToTemperature(t, 0), 0);
  EXPECT_EQ(NTypeEmfToTemperature(t, t.Emf[2]), t.Temperature[2]);
  EXPECT_EQ(NTypeEmfToTemperature(t, std::nextafter(t.Emf[2], -1e9)), -280);
  EXPECT_EQ(NTypeEmfToTemperature(t, t.Emf[1]), -280);
  EXPECT_EQ(NTypeEmfToTemperature(t, t.Emf[n - 1]), t.Temperature[n - 1]);  // CurveTemp(n-1) = 0
  EXPECT_EQ(NTypeEmfToTemperature(t, std::nextafter(t.Emf[n - 1], 1e9)), 2000);
  EXPECT_EQ(NTypeTemperatureToEmf(t, t.Temperature[2] - 0.001), -6600);
  EXPECT_EQ(NTypeTemperatureToEmf(t, t.Temperature[n - 1] + 0.001), 50000);
  EXPECT_EQ(NTypeTemperatureToEmf(t, 0), 0);
}

// These temperatures check values between the rows against the fixture's own curve. The round trip
// has a tighter bound than the single conversions, since both directions must undo each other.
TEST_F(ConversionTest, InterpolationFollowsTheCurveBothWays) {
  for (double celsius : {-180.0, -12.3, 25.0, 333.3, 1000.0, 1234.5}) {
    const double emf = calib_test::FixtureEmf(celsius);
    EXPECT_NEAR(NTypeEmfToTemperature(thermocouple_, emf), celsius, 0.01) << celsius;
    EXPECT_NEAR(NTypeTemperatureToEmf(thermocouple_, celsius), emf, 0.2) << celsius;
    EXPECT_NEAR(NTypeEmfToTemperature(thermocouple_, NTypeTemperatureToEmf(thermocouple_, celsius)),
                celsius, 0.005)
        << celsius;
  }
}

// An empty table has no usable range: -1 falls below it and gives the lower limit, while 0 already
// gives the upper one, unlike the 0 of a filled table.
TEST(NTypeTest, EmptyOrShortTableAnswersWithTheLimits) {
  ThermocoupleTable empty;
  EXPECT_EQ(NTypeEmfToTemperature(empty, -1), -280);
  EXPECT_EQ(NTypeEmfToTemperature(empty, 0), 2000);
  EXPECT_EQ(NTypeTemperatureToEmf(empty, 5), 50000);
  ThermocoupleTable wild;
  wild.RowCount = 5000;  // never read past the arrays
  EXPECT_EQ(NTypeEmfToTemperature(wild, 1), 2000);
}

// Sensor 28 shows an offset rule: 2.98 V * 100 - 273 = 25. Sensor 21 takes 10000 microvolts per
// volt, so 0.1 V looks up an EMF of 1000. Gauges 22 to 26 give a share of the span between vacuum
// and atmosphere, which sensor 26 reports times 1000, as mbar.
TEST_F(ConversionTest, EngineeringValuesAndUnits) {
  const struct {
    int sensor;
    double volts;
    double value;
    const char* units;
  } cases[] = {
      {28, 2.98, 25.0, "oC"},
      {28, 3, 27, "oC"},
      {29, 1.0, 5.2, "mm"},
      {30, 0.5, 50, "uA"},
      {31, 1.25, 1.25, "kV"},
      {32, 2.5, 5, "V"},
      {33, 2.8, 28, "V"},
      {34, 0.1, 100, "mA"},
      {35, -0.2, -200, "mA"},
      {36, 0.25, 25, "V"},
      {1, 0, 0, "oC"},
      {27, 0, 0, "oC"},
      {21, 1000 / 10000.0, NTypeEmfToTemperature(thermocouple_, 1000), "oC"},
      {22, 2.6, 0.5, "bar"},
      {23, 2.6, 0.5, "bar"},
      {26, 5.5, 500, "mbar"},
      {25, 2, 0.5, "bar"},
  };
  for (const auto& c : cases) {
    // The voltage is passed by reference and a pressure gauge overwrites it, so each case works on
    // a copy. The odd starting value and units prove that both outputs are really written.
    double v = c.volts;
    double value = -1;
    std::string units = "previous";
    ConvertSensorVoltage(Tables(), c.sensor, v, value, units);
    EXPECT_NEAR(value, c.value, 1e-9) << "sensor " << c.sensor;
    EXPECT_EQ(units, c.units) << "sensor " << c.sensor;
    EXPECT_EQ(SensorUnits(c.sensor), c.units);
  }
}

TEST_F(ConversionTest, SensorWithoutRuleGivesZeroAndKeepsUnits) {
  for (int s : {0, 37, 40, -3, 1000}) {
    double v = 1.5;
    double value = 9;
    std::string units = "mA";
    ConvertSensorVoltage(Tables(), s, v, value, units);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(units, "mA");
    EXPECT_EQ(v, 1.5);
  }
  // The convenience form has no earlier units to keep, so they come back empty.
  EXPECT_EQ(ConvertSensor(Tables(), 40, 1.0).units, "");
}

TEST_F(ConversionTest, PressureGaugeWritesTheSignalBack) {
  // Gauge 23: row 2, atmosphere 50, vacuum 2; V' = 10 * 2.6 - 2 = 24.
  double v = 2.6;
  double value = 0;
  std::string units;
  ConvertSensorVoltage(Tables(), 23, v, value, units);
  EXPECT_DOUBLE_EQ(v, 24);
  EXPECT_DOUBLE_EQ(value, 0.5);
  EXPECT_EQ(units, "bar");
  // The row is chosen by position, not by its SensorNumber field.
  pressure_[3].SensorNumber = 99;
  // A negative vacuum value adds to the signal: 10 * 1 - (-1.25) = 11.25, divided by the span of
  // 61.75 between atmosphere and vacuum.
  v = 1;
  ConvertSensorVoltage(Tables(), 24, v, value, units);
  EXPECT_DOUBLE_EQ(v, 10 + 1.25);
  EXPECT_DOUBLE_EQ(value, 11.25 / 61.75);
  // The convenience form leaves the caller's voltage alone.
  const double keep = 2.6;
  EXPECT_DOUBLE_EQ(ConvertSensor(Tables(), 23, keep).value, 0.5);
}

TEST_F(ConversionTest, InvalidPressureRowShowsTheMarkerWithoutDividing) {
  // Equal readings make the span zero, which would be the divisor. The signal needs no division
  // and is still written back: 10 * 1 - 7 = 3.
  pressure_[2].AtmosphereMillivolts = pressure_[2].VacuumMillivolts = 7;
  double v = 1;
  double value = 0;
  std::string units;
  ConvertSensorVoltage(Tables(), 23, v, value, units);
  EXPECT_EQ(value, kPressureInvalid);
  EXPECT_EQ(units, "bar");
  EXPECT_DOUBLE_EQ(v, 3);  // the signal above vacuum is still known

  PressureCalibrationTable short3 = pressure_;
  short3.Rows.resize(4);  // rows 1..3: gauges 25 and 26 have no row
  ConversionTables t = Tables();
  t.pressure = &short3;
  for (int s : {25, 26}) {
    v = 1;
    ConvertSensorVoltage(t, s, v, value, units);
    EXPECT_EQ(value, kPressureInvalid) << s;
    EXPECT_EQ(v, 1) << s;
  }
  // The last gauge of the loop was 26: its units are set even though it has no row.
  EXPECT_EQ(units, "mbar");
  t.pressure = nullptr;
  t.thermocouple = nullptr;
  EXPECT_EQ(ConvertSensor(t, 22, 1).value, kPressureInvalid);
  // Without a thermocouple table the conversion answers like an empty one, with the upper limit.
  EXPECT_EQ(ConvertSensor(t, 5, 1).value, 2000);
}

// Dividing the EMF by 10000 brings it to the scale of the measured voltage: 0.1 + 1000 / 10000 =
// 0.2.
TEST(ColdJunctionTest, EmfIsAddedInMicrovoltsPerHundred) {
  EXPECT_DOUBLE_EQ(ColdJunctionCorrected(0.1, 1000), 0.2);
  EXPECT_DOUBLE_EQ(ColdJunctionCorrected(-0.05, 0), -0.05);
}

TEST(Log10Test, NaturalLogarithmsQuotient) {
  // The quotient of two rounded logarithms may miss 3 by a last digit, hence the tolerance; ln(1)
  // is exactly 0, so the next check can be strict.
  EXPECT_NEAR(Log10(1000), 3, 1e-15);
  EXPECT_EQ(Log10(1), 0);
  EXPECT_TRUE(std::isinf(Log10(0)));
  EXPECT_TRUE(std::isnan(Log10(-1)));
}

}  // namespace
}  // namespace taviron
