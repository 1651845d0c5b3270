// The alarm list over the CSS sample with the shipped limits: one alarm per
// transition into red, kept until acknowledged, never raised twice for the
// same transition of a recording, and the value texts it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/limits/alarm_list.h"
#include "core/shell/session.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

class AlarmListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path sample = fs::path(TAVIRON_SOURCE_DIR) / "sample";
    StartupResult r = StartUp(sample.string());
    ASSERT_TRUE(r.session) << (r.error ? r.error->message : "");
    session_.emplace(std::move(*r.session));
    path_ = (sample / "css_sample.dat").string();
  }
  ChangeRecord Load() {
    const LoadOutcome r = session_->Load(path_, FileFormat::CSS);
    EXPECT_FALSE(r.Failed()) << r.Message();
    return r.change.value_or(ChangeRecord{});
  }

  std::optional<Session> session_;
  std::string path_;
  AlarmList alarms_;
};

TEST_F(AlarmListTest, EveryTransitionIntoRedRaisesOneAlarm) {
  const std::vector<Alarm> raised = alarms_.Apply(session_->Monitor(), Load());
  int reds = 0;
  for (const LimitTransition& t : session_->Monitor().Transitions()) reds += IsRed(t.state);
  ASSERT_EQ(static_cast<int>(raised.size()), reds);
  ASSERT_EQ(reds, 2);
  EXPECT_EQ(AlarmText(raised[0]), "RED: 28V supply current 1562.50 mA at lander time 40004");
  EXPECT_EQ(AlarmText(raised[1]),
            "RED: Oven Heater 404 \xC2\xB0"
            "C at lander time 40404");
  // Both sensors are back inside their limits at the end: still listed.
  EXPECT_EQ(raised[0].now, LimitState::GREEN);
  EXPECT_EQ(alarms_.UnacknowledgedCount(), 2);
  EXPECT_EQ(alarms_.Newest()->id, raised[1].id);
}

TEST_F(AlarmListTest, AcknowledgedAlarmsAreNotRaisedAgainByAnotherEvaluation) {
  const std::vector<Alarm> raised = alarms_.Apply(session_->Monitor(), Load());
  ASSERT_EQ(raised.size(), 2u);
  EXPECT_TRUE(alarms_.Acknowledge(raised[0].id));
  EXPECT_FALSE(alarms_.Acknowledge(raised[0].id)) << "only once";
  EXPECT_EQ(alarms_.UnacknowledgedCount(), 1);
  // The limits evaluated again from entry 1: the same transitions.
  const ChangeRecord again = session_->SetLimitTable(session_->Limits());
  EXPECT_TRUE(alarms_.Apply(session_->Monitor(), again).empty());
  EXPECT_EQ(alarms_.UnacknowledgedCount(), 1);
  // Another recording (here the same file loaded again) raises its own; the
  // alarm not acknowledged stays, the acknowledged one is forgotten.
  EXPECT_EQ(alarms_.Apply(session_->Monitor(), Load()).size(), 2u);
  EXPECT_EQ(alarms_.UnacknowledgedCount(), 3);
  EXPECT_EQ(alarms_.All().size(), 3u);
  EXPECT_EQ(alarms_.AcknowledgeAll(), 3);
  EXPECT_EQ(alarms_.Newest(), nullptr);
}

TEST(LimitValueTextTest, TheDecimalsOfTheHousekeepingPageAndTheUnits) {
  EXPECT_EQ(LimitValueText(35, 1562.5), "1562.50 mA");
  EXPECT_EQ(LimitValueText(20, 404.15),
            "404 \xC2\xB0"
            "C");
  EXPECT_EQ(LimitValueText(16, 52.46),
            "52.5 \xC2\xB0"
            "C");
  EXPECT_EQ(LimitValueText(33, 27.344), "27.34 V");
}

}  // namespace
}  // namespace taviron
