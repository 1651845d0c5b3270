// The calibration dialogs on screen: the pressure calibration rows and
// buttons, the AD590 temperature dialog and the General Tests dialog, with
// scripted message boxes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/calibration/ad590_cal.h"
#include "app/calibration/calibration.h"
#include "app/calibration/test_form.h"
#include "app/display/picture_area_widget.h"
#include "core/calibration/calibration_inputs.h"
#include "support/config_fixture.h"
#include "support/fake_window_host.h"

namespace taviron {
namespace {

class CalibrationGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupResult r = StartUp("", folder_.Base());
    ASSERT_TRUE(r.session) << r.error->message;
    state_ = std::move(*r.session);
    ctx_ = std::make_unique<EgseContext>(EgseContext{state_, dialogs_, host_});
  }
  template <typename W>
  std::unique_ptr<W> Open() {
    auto w = std::make_unique<W>(*ctx_);
    host_.window = w.get();
    w->show();
    return w;
  }
  template <typename T>
  static T* Child(QWidget* w, const QString& name) {
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  static void Click(QWidget* w, const char* button) {
    QTest::mouseClick(Child<QPushButton>(w, button), Qt::LeftButton);
  }
  static std::string Text(QWidget* w, const QString& box) {
    return Child<QLineEdit>(w, box)->text().toStdString();
  }
  PressureCalibrationTable Saved() {
    auto p = LoadPressureCalibration(folder_.Info("Pressure Sensors.txt"));
    return p.table ? *p.table : PressureCalibrationTable{};
  }

  calib_test::ConfigFolder folder_;
  Session state_;
  ScriptedDialogs dialogs_;
  calib_test::FakeWindowHost host_;
  std::unique_ptr<EgseContext> ctx_;
};

TEST_F(CalibrationGuiTest, PressureDialogShowsOneRowPerGauge) {
  auto w = Open<Calibration>();
  EXPECT_EQ(w->windowTitle(), "Calibration");
  for (const char* text :
       {"Pressure Sensors", "Sensor", "Atmosphere reading (mV)", "Vacuum reading (mV)",
        "Click to modify pressure sensor calibration",
        "Click to reset pressure sensor calibration to maufactureers default values"}) {
    bool found = false;
    for (QLabel* l : w->findChildren<QLabel*>()) found |= l->text() == text;
    EXPECT_TRUE(found) << text;
  }
  EXPECT_EQ(Child<QLabel>(w.get(), "lblSensor_1")->text(), "Label 22");
  EXPECT_EQ(Child<QLabel>(w.get(), "lblSensor_5")->text(), "Label 26");
  EXPECT_EQ(Text(w.get(), "txtAtmosphere_1"), "    50.0000");
  EXPECT_EQ(Text(w.get(), "txtVacuum_3"), "     -1.2500");
  EXPECT_EQ(w->findChild<QLineEdit*>("txtAtmosphere_6"), nullptr);
  // Element 0 is the hidden template; each row stands 400 twips below the last.
  auto* row0 = Child<QLineEdit>(w.get(), "txtAtmosphere_0");
  auto* row1 = Child<QLineEdit>(w.get(), "txtAtmosphere_1");
  auto* row4 = Child<QLineEdit>(w.get(), "txtVacuum_4");
  EXPECT_FALSE(row0->isVisible());
  EXPECT_TRUE(row1->isVisible());
  EXPECT_EQ(row1->y() - row0->y(), TwipsToPixelsY(w.get(), 400));
  EXPECT_EQ(row4->y() - row0->y(), TwipsToPixelsY(w.get(), 1600));
  EXPECT_TRUE(row1->isReadOnly());
  EXPECT_TRUE(row4->isReadOnly());
}

TEST_F(CalibrationGuiTest, ModifyTypeAndAcceptSavesAndCloses) {
  auto w = Open<Calibration>();
  dialogs_.answers = {MessageAnswer::Ok, MessageAnswer::Yes};
  Click(w.get(), "cmdModify");
  auto* atm2 = Child<QLineEdit>(w.get(), "txtAtmosphere_2");
  EXPECT_FALSE(atm2->isReadOnly());
  atm2->selectAll();
  QTest::keyClicks(atm2, "45.5");
  Child<QLineEdit>(w.get(), "txtVacuum_2")->setText("z");
  Click(w.get(), "cmdAccept");
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[0], kModifyWarning);
  EXPECT_EQ(dialogs_.messages[1], kAcceptQuestion);
  EXPECT_EQ(state_.Pressure()[2].AtmosphereMillivolts, 45.5);
  EXPECT_EQ(state_.Pressure()[2].VacuumMillivolts, 2);
  EXPECT_TRUE(Saved() == state_.Pressure());
  EXPECT_EQ(host_.closed, std::vector<WindowId>{Calibration::kId});
  EXPECT_FALSE(w->isVisible());
  // Later conversions use the new calibration at once.
  EXPECT_DOUBLE_EQ(ConvertSensor(state_.Tables(), 23, 2.55).value, 23.5 / 43.5);
}

TEST_F(CalibrationGuiTest, ResetThenAcceptAnsweredNoLeavesTheFileAsItWas) {
  const std::string before = folder_.ReadInfo("Pressure Sensors.txt");
  auto w = Open<Calibration>();
  dialogs_.answers = {MessageAnswer::Ok, MessageAnswer::No};
  Click(w.get(), "cmdReset");
  EXPECT_EQ(Text(w.get(), "txtAtmosphere_1"), "    51.0000");
  EXPECT_EQ(state_.Pressure()[1].AtmosphereMillivolts, 51);
  Click(w.get(), "cmdAccept");
  EXPECT_EQ(folder_.ReadInfo("Pressure Sensors.txt"), before);
  EXPECT_TRUE(state_.Pressure() == Saved());
  EXPECT_EQ(host_.closed.size(), 1u);
}

TEST_F(CalibrationGuiTest, ResetWithAnotherGaugeCountRebuildsTheRows) {
  folder_.WriteInfo("Default_Pressure Sensors.txt", "2\n22, 1, 0\n23, 2, 0\n");
  auto w = Open<Calibration>();
  const int heightBefore = w->height();
  dialogs_.answers = {MessageAnswer::Ok};
  Click(w.get(), "cmdReset");
  EXPECT_EQ(state_.Pressure().Count(), 2);
  EXPECT_NE(w->findChild<QLineEdit*>("txtAtmosphere_2"), nullptr);
  EXPECT_EQ(w->findChild<QLineEdit*>("txtAtmosphere_3"), nullptr);
  EXPECT_EQ(Text(w.get(), "txtAtmosphere_2"), "      2.0000");
  EXPECT_LT(w->height(), heightBefore);
  // Cancel goes back to the saved five gauges.
  Click(w.get(), "cmdCancel");
  EXPECT_EQ(state_.Pressure().Count(), 5);
  EXPECT_EQ(host_.closed.size(), 1u);
}

TEST_F(CalibrationGuiTest, ClosingFromTheFrameDropsUnsavedDefaults) {
  auto w = Open<Calibration>();
  dialogs_.answers = {MessageAnswer::Ok};
  Click(w.get(), "cmdReset");
  w->close();
  EXPECT_TRUE(state_.Pressure() == Saved());
  EXPECT_EQ(dialogs_.messages.size(), 1u);
}

TEST_F(CalibrationGuiTest, Ad590DialogShowsAndStoresTheColdJunction) {
  {
    auto w = Open<AD590_Cal>();
    EXPECT_EQ(w->windowTitle(), "AD590 Calibration");
    EXPECT_EQ(Text(w.get(), "txtTemperature"), "0.00");
    Child<QLineEdit>(w.get(), "txtTemperature")->setText("25");
    Click(w.get(), "cmdAccept");
    EXPECT_EQ(state_.ColdJunctionEmf(), NTypeTemperatureToEmf(state_.Thermocouple(), 25));
    EXPECT_NEAR(state_.ColdJunctionEmf(), calib_test::FixtureEmf(25), 0.5);
    EXPECT_EQ(host_.closed, std::vector<WindowId>{AD590_Cal::kId});
  }
  const double stored = state_.ColdJunctionEmf();
  {
    auto w = Open<AD590_Cal>();
    EXPECT_EQ(Text(w.get(), "txtTemperature"), "25.00");
    Child<QLineEdit>(w.get(), "txtTemperature")->setText("abc");
    Click(w.get(), "cmdAccept");
    EXPECT_EQ(state_.ColdJunctionEmf(), stored);
    EXPECT_FALSE(w->isVisible());
  }
  {
    auto w = Open<AD590_Cal>();
    Child<QLineEdit>(w.get(), "txtTemperature")->setText("100");
    Click(w.get(), "cmdCancel");
    EXPECT_EQ(state_.ColdJunctionEmf(), stored);
  }
  {
    // Below the table: the limit EMF is stored and comes back as -280.
    auto w = Open<AD590_Cal>();
    Child<QLineEdit>(w.get(), "txtTemperature")->setText("-273");
    Click(w.get(), "cmdAccept");
    EXPECT_EQ(state_.ColdJunctionEmf(), -6600);
    auto again = Open<AD590_Cal>();
    EXPECT_EQ(Text(again.get(), "txtTemperature"), "-280.00");
  }
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(CalibrationGuiTest, GeneralTestsConvertsTheBoxes) {
  auto w = Open<TestForm>();
  EXPECT_EQ(w->windowTitle(), "Test Form");
  EXPECT_EQ(Text(w.get(), "txtSensor"), "0");
  EXPECT_EQ(Text(w.get(), "txtVoltage"), "-32768");
  const struct {
    const char* sensor;
    const char* volts;
    const char* value;
    const char* units;
  } cases[] = {{"28", "3", "27", "oC"},     {"40", "1", "0", ""},
               {"23", "2.6", "0.5", "bar"}, {"28", "2.98", "25", "oC"},
               {"0", "-32768", "0", ""},    {"26", "0.2", "-88.8888888888889", "mbar"}};
  for (const auto& c : cases) {
    Child<QLineEdit>(w.get(), "txtSensor")->setText(c.sensor);
    Child<QLineEdit>(w.get(), "txtVoltage")->setText(c.volts);
    Click(w.get(), "Command1");
    EXPECT_EQ(Text(w.get(), "txtValue"), c.value) << c.sensor;
    EXPECT_EQ(Text(w.get(), "txtUnits"), c.units) << c.sensor;
  }
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(CalibrationGuiTest, GeneralTestsReportsBoxesThatAreNotNumbers) {
  auto w = Open<TestForm>();
  Child<QLineEdit>(w.get(), "txtSensor")->setText("28");
  Child<QLineEdit>(w.get(), "txtVoltage")->setText("3");
  Click(w.get(), "Command1");
  Child<QLineEdit>(w.get(), "txtSensor")->setText("twenty");
  Click(w.get(), "Command1");
  EXPECT_EQ(Text(w.get(), "txtValue"), "");
  EXPECT_EQ(Text(w.get(), "txtUnits"), "");
  Child<QLineEdit>(w.get(), "txtSensor")->setText("28");
  Child<QLineEdit>(w.get(), "txtVoltage")->setText("3V");
  Click(w.get(), "Command1");
  EXPECT_EQ(dialogs_.messages, (std::vector<std::string>{kSensorNumberFault, kVoltageFault}));
}

}  // namespace
}  // namespace taviron
