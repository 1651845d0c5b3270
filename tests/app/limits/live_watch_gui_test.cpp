// The live watch of the workstation on the CSS sample written as a growing
// real-time log, with the shipped limits: a red excursion raises an alarm
// within the poll that brings it, the alarm stays until acknowledged, the
// Limits window lists what the monitor holds and opens the housekeeping
// window at a transition, and the link goes STALE after the set time.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTableWidget>
#include <chrono>
#include <string>

#include "app/limits/limits_dialog.h"
#include "app/limits/limits_form.h"
#include "app/shell/egse_mdi.h"
#include "app/shell/live_watch.h"
#include "app/shell/notice_bar.h"
#include "app/viewers/housekeeping_form.h"
#include "core/limits/alarm_list.h"
#include "core/limits/limit_marks.h"
#include "core/shell/session.h"
#include "support/sample_workstation.h"

namespace taviron {
namespace {

using namespace std::chrono_literals;

// The first red transition of the sample under the shipped limits.
constexpr const char* kFirstAlarm = "RED: 28V supply current 1562.50 mA at lander time 40004";

class LiveWatchTest : public test::SampleWorkstation {
 protected:
  // The watch reads now_ through the captured pointer each time it asks for the time, so a test
  // moves the clock by adding to now_ and nothing has to wait.
  void SetUp() override {
    SampleWorkstation::SetUp();
    mdi_->Live()->SetClocks([this] { return now_; }, {});
  }
  // The lander packet that holds housekeeping entry h of the whole sample.
  std::int64_t LanderPacketOf(std::int64_t h) {
    // A separate session loads the complete sample, so the session under test has not seen the
    // later packets. That lets a test cut the log just before the packet it is interested in.
    Session whole = *StartUp(dir_.string()).session;
    EXPECT_FALSE(whole.Load(SamplePath(), FileFormat::CSS).Failed());
    return whole.Store().HousekeepingList[h].LanderPacketNumber;
  }

  // Moves only when a test adds to it, which makes ages such as 4 s or 10 s exact.
  std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
};

TEST_F(LiveWatchTest, ARedExcursionRaisesTheAlarmInThePollThatBringsIt) {
  const std::int64_t red = LanderPacketOf(252);
  // The log ends one packet short of the excursion, so the checks below show that nothing before
  // it raises an alarm.
  WriteLog(red - 1);
  mdi_->ToggleRealTimeCollection();
  ASSERT_TRUE(session_->RealTimeOn());
  auto* limits = static_cast<Limits_Form*>(mdi_->ShowWindow(Limits_Form::kId));
  ASSERT_NE(limits, nullptr);
  EXPECT_EQ(mdi_->Live()->Alarms().UnacknowledgedCount(), 0);
  EXPECT_TRUE(mdi_->Banner()->isHidden());
  EXPECT_TRUE(mdi_->Live()->AlarmLabel()->isHidden());

  // One more packet and a single poll: the alarm has to appear in this poll, not in a later one.
  WriteLog(red);
  mdi_->Poll();
  ASSERT_EQ(mdi_->Live()->Alarms().UnacknowledgedCount(), 1);
  EXPECT_EQ(mdi_->Banner()->Text().toStdString(), kFirstAlarm);
  EXPECT_EQ(mdi_->Live()->AlarmLabel()->text().toStdString(), "ALARMS: 1");
  EXPECT_FALSE(mdi_->Live()->AlarmLabel()->isHidden());
  // The Limits window shows what the monitor holds, and the alarm.
  EXPECT_EQ(limits->Transitions()->rowCount(),
            static_cast<int>(session_->Monitor().Transitions().size()));
  ASSERT_EQ(limits->AlarmsList()->count(), 1);
  // Finding the text at position 0 is a test for how the line starts; the list may add more after
  // it.
  EXPECT_EQ(limits->AlarmsList()->item(0)->text().toStdString().rfind(kFirstAlarm, 0), 0u);
  // The newest transition stands in the last row. Its change column has to read as green to red
  // high, worded by the same function the program uses.
  const int last = limits->Transitions()->rowCount() - 1;
  EXPECT_EQ(limits->Transitions()->index(last, 4).data().toString().toStdString(),
            LimitChangeText(LimitState::GREEN, LimitState::RED_HIGH));
}

TEST_F(LiveWatchTest, AnAlarmStaysUntilAcknowledgedAfterTheValueComesBack) {
  // The whole recording is there when collecting starts, so the excursions and their ends are
  // taken in together. An alarm must be kept even though its value is already back.
  WriteLog(Records());
  mdi_->ToggleRealTimeCollection();
  // A reference, so the counts below follow the acknowledgements without being fetched again.
  const AlarmList& alarms = mdi_->Live()->Alarms();
  // The current and the oven heater both went red, and are green again.
  ASSERT_EQ(alarms.UnacknowledgedCount(), 2);
  // The field now holds the sensor's present state, while the transition kept in the alarm is the
  // one that raised it.
  for (const Alarm* a : alarms.Unacknowledged()) EXPECT_EQ(a->now, LimitState::GREEN);
  EXPECT_NE(mdi_->Banner()->Text().indexOf("(now GREEN)"), -1);
  EXPECT_EQ(alarms.Unacknowledged()[0]->transition.landerTime, 40004);

  auto* limits = static_cast<Limits_Form*>(mdi_->ShowWindow(Limits_Form::kId));
  ASSERT_EQ(limits->AlarmsList()->count(), 2);
  // The second alarm is acknowledged, not the first, so the banner must go on showing the first
  // one.
  limits->AlarmsList()->item(1)->setSelected(true);
  limits->AcknowledgeSelected();
  EXPECT_EQ(alarms.UnacknowledgedCount(), 1);
  EXPECT_EQ(limits->AlarmsList()->count(), 1);
  EXPECT_EQ(mdi_->Banner()->Text().toStdString().rfind(kFirstAlarm, 0), 0u);

  // Evaluating the recording again raises nothing that was seen.
  session_->SetLimitTable(session_->Limits());
  // The acknowledged alarm must not come back and the open one must not be doubled, so the count
  // stays at 1.
  EXPECT_EQ(alarms.UnacknowledgedCount(), 1);

  // The banner's button takes care of the one alarm left, and the banner, the label and the list
  // must all follow.
  mdi_->Banner()->AcknowledgeButton()->click();
  EXPECT_EQ(alarms.UnacknowledgedCount(), 0);
  EXPECT_TRUE(mdi_->Banner()->isHidden());
  EXPECT_TRUE(mdi_->Live()->AlarmLabel()->isHidden());
  EXPECT_EQ(limits->AlarmsList()->count(), 0);
}

TEST_F(LiveWatchTest, ATransitionOpensTheHousekeepingWindowThereWithTheValueMarked) {
  WriteLog(Records());
  mdi_->ToggleRealTimeCollection();
  auto* limits = static_cast<Limits_Form*>(mdi_->ShowWindow(Limits_Form::kId));
  const auto& all = session_->Monitor().Transitions();
  // Looks for the first red transition of sensor 35. The -1 both means none found and keeps the
  // loop going.
  int row = -1;
  for (size_t i = 0; i < all.size() && row < 0; ++i) {
    if (all[i].sensor == 35 && IsRed(all[i].state)) row = static_cast<int>(i);
  }
  ASSERT_GE(row, 0);
  // The same number serves as table row and as index into Transitions(), so the window has to list
  // them in the monitor's order.
  limits->OpenTransition(row);
  auto* hk = static_cast<Housekeeping_form*>(mdi_->FindWindow(Housekeeping_form::kId));
  ASSERT_NE(hk, nullptr);
  EXPECT_EQ(hk->ShownEntry(), all[static_cast<size_t>(row)].entry);
  const DisplayList& page = hk->Snapshot().Page;
  const DisplayItem* value = page.FindText("1562.50");
  ASSERT_NE(value, nullptr);
  // The mark comes from the shared LimitStateMark, so a change of colour there does not break this
  // test. The white text is fixed here.
  EXPECT_EQ(value->background, LimitStateMark(LimitState::RED_HIGH).background);
  EXPECT_EQ(value->color, kWhite);
  const DisplayItem* word = page.FindText(" HIGH ");
  ASSERT_NE(word, nullptr) << "colour is not the only cue";
  EXPECT_EQ(word->background, value->background);
  // A value inside its limits is drawn as before.
  const DisplayItem* voltage = page.FindText("5.00");
  ASSERT_NE(voltage, nullptr);
  // The background is optional and has to be absent, not merely set to the page's own colour.
  EXPECT_FALSE(voltage->background.has_value());
}

TEST_F(LiveWatchTest, TheLinkGoesStaleAfterTheSetTimeAndResumesWithPackets) {
  WriteLog(40);
  mdi_->ToggleRealTimeCollection();
  QLabel* link = mdi_->Live()->LinkLabel();
  // Four seconds is under the default of 10 s. Moving the clock changes nothing by itself; Tick is
  // what reads it and brings the label up to date.
  now_ += 4s;
  mdi_->Live()->Tick();
  EXPECT_EQ(link->text().toStdString(), "last packet 4 s ago");
  EXPECT_TRUE(mdi_->Notice()->Text().isEmpty());

  // 4 s and 6 s make exactly 10 s, and that already counts as stale: the limit is inclusive.
  now_ += 6s;
  mdi_->Live()->Tick();
  EXPECT_TRUE(mdi_->Live()->Link().Stale());
  EXPECT_EQ(link->text().toStdString(), "STALE: last packet 10 s ago");
  EXPECT_NE(link->styleSheet().indexOf("background"), -1) << "STALE shows in colour";
  const std::string notice = mdi_->Notice()->Text().toStdString();
  EXPECT_EQ(notice, LinkNoticeText(mdi_->Live()->Link().Status()));
  EXPECT_NE(notice.find("STALE"), std::string::npos);
  // The notice keeps telling how long.
  now_ += 5s;
  mdi_->Live()->Tick();
  EXPECT_EQ(mdi_->Notice()->Text().toStdString(), LinkNoticeText(mdi_->Live()->Link().Status()));
  // The age is now 15 s instead of 10 s, so the text has to differ from the one kept above.
  EXPECT_NE(mdi_->Notice()->Text().toStdString(), notice);

  // New packets arrive without the clock moving, so the age drops to 0 s. The poll itself has to
  // clear the stale state, since no Tick follows.
  WriteLog(60);
  mdi_->Poll();
  EXPECT_FALSE(mdi_->Live()->Link().Stale());
  EXPECT_EQ(link->text().toStdString(), "last packet 0 s ago");
  EXPECT_EQ(link->styleSheet().indexOf("background"), -1);
  EXPECT_TRUE(mdi_->Notice()->Text().isEmpty());

  // The second toggle switches collecting off, and the label goes with it.
  mdi_->ToggleRealTimeCollection();
  EXPECT_TRUE(link->isHidden()) << "nothing is expected while not collecting";
}

TEST_F(LiveWatchTest, TheStaleTimeIsASettingAskedThroughTheDialogs) {
  // The scripted dialogs hand out the queued answers in place of a user: 3 s typed in gives 3000
  // ms.
  dialogs_.numbers.push_back(3.0);
  mdi_->AskStaleTime();
  ASSERT_EQ(dialogs_.numberRequests.size(), 1u);
  EXPECT_EQ(dialogs_.numberRequests[0].value, 10.0) << "the default is 10 s";
  EXPECT_EQ(mdi_->Live()->StaleAfter(), 3000ms);
  EXPECT_EQ(QSettings().value("staleAfterSeconds").toDouble(), 3.0);
  // An empty value plays the part of the cancelled dialog.
  dialogs_.numbers.push_back(std::nullopt);
  mdi_->AskStaleTime();
  EXPECT_EQ(mdi_->Live()->StaleAfter(), 3000ms) << "a cancel keeps the setting";

  WriteLog(40);
  mdi_->ToggleRealTimeCollection();
  // Three seconds are enough now, though under the default of 10 s the link would still count as
  // live. This shows that the setting reaches the watch.
  now_ += 3s;
  mdi_->Live()->Tick();
  EXPECT_TRUE(mdi_->Live()->Link().Stale());
  // QSettings outlives the test, so the value is removed; otherwise a later test would start with
  // 3 s in place of the default.
  QSettings().remove("staleAfterSeconds");
}

}  // namespace
}  // namespace taviron
