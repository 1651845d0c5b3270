// View › Lander Time as d hh:mm:ss: one setting every window that shows a
// lander time follows at once, kept for the next run.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>

#include "app/information/events_form.h"
#include "app/information/information_form.h"
#include "app/limits/limits_form.h"
#include "app/shell/live_watch.h"
#include "app/viewers/housekeeping_form.h"
#include "app/viewers/summary.h"
#include "app/viewers/summary_list_model.h"
#include "app/viewers/trend_plot_widget.h"
#include "app/viewers/trend_window.h"
#include "core/display/lander_time.h"
#include "core/viewers/trend_plot.h"
#include "support/sample_workstation.h"

namespace taviron {
namespace {

class LanderTimeFormatTest : public test::SampleWorkstation {
 protected:
  QAction* DayClock() const { return mdi_->Action("mnuViewLanderTimeDayClock"); }
  template <typename W>
  W* Open(WindowId id) {
    auto* w = dynamic_cast<W*>(mdi_->ShowWindow(id, true));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
};

TEST_F(LanderTimeFormatTest, EveryWindowWritesLanderTimesTheWayTheViewMenuSays) {
  LoadSample();
  Session& s = *session_;
  s.SetHousekeepingIndex(3);
  s.SetInformationIndex(2);
  auto* summary = Open<Summary>(Summary::kId);
  auto* hk = Open<Housekeeping_form>(Housekeeping_form::kId);
  hk->Update();
  auto* info = Open<Information_Form>(Information_Form::kId);
  info->Update();
  auto* events = Open<Events_Form>(Events_Form::kId);
  auto* limits = Open<Limits_Form>(Limits_Form::kId);
  auto* trend = Open<TrendWindow>(TrendWindow::kId);
  ASSERT_TRUE(summary && hk && info && events && limits && trend);
  ASSERT_GT(limits->Transitions()->rowCount(), 0);
  ASSERT_GT(events->Model()->rowCount(), 0);

  const std::int64_t hkTime = s.Store().HousekeepingList[3].LanderTime;
  const std::int64_t infoTime = s.Store().InformationList[info->ScrollBar()->value()].LanderTime;
  const std::int64_t transitionTime = s.Monitor().Transitions().front().landerTime;
  const std::int64_t eventTime = events->Model()->RowAt(0)->landerTime;
  std::int64_t alarmTime = -1;
  for (const LimitTransition& t : s.Monitor().Transitions()) {
    if (IsRed(t.state)) alarmTime = t.landerTime;  // the newest red one
  }
  ASSERT_GE(alarmTime, 0);
  const auto shown = [&](LanderTimeFormat f) {
    EXPECT_EQ(hk->findChild<QLabel*>("lblLanderTime")->text().toStdString(),
              FormatLanderTime(hkTime, f));
    EXPECT_EQ(info->View().landerTimeText, FormatLanderTime(infoTime, f));
    EXPECT_TRUE(summary->Model(ListId::Housekeeping)
                    ->RowText(3)
                    .contains(QString::fromStdString(" " + FormatLanderTime(hkTime, f) + " ")));
    EXPECT_EQ(limits->Transitions()->data(limits->Transitions()->index(0, 1)).toString(),
              QString::fromStdString(FormatLanderTime(transitionTime, f)));
    EXPECT_EQ(events->Model()->data(events->Model()->index(0, 1)).toString(),
              QString::fromStdString(FormatLanderTime(eventTime, f)));
    // The alarm banner names the newest red alarm's time.
    EXPECT_TRUE(mdi_->Banner()->Text().contains(
        QString::fromStdString(" at lander time " + FormatLanderTime(alarmTime, f))))
        << mdi_->Banner()->Text().toStdString();
    EXPECT_NE(trend->Plot()->List().FindText(f == LanderTimeFormat::DayClock ? kTrendDayClockCaption
                                                                             : kTrendTimeCaption),
              nullptr);
  };
  ASSERT_NE(DayClock(), nullptr);
  EXPECT_TRUE(DayClock()->isCheckable());
  EXPECT_FALSE(DayClock()->isChecked());
  shown(LanderTimeFormat::Seconds);

  const std::uint64_t generation = s.Generation();
  DayClock()->trigger();
  EXPECT_EQ(s.TimeFormat(), LanderTimeFormat::DayClock);
  EXPECT_EQ(s.Generation(), generation) << "nothing derived is built again";
  shown(LanderTimeFormat::DayClock);
  // The summary's caption names the form, over its wider column.
  bool captioned = false;
  for (QLabel* l : summary->findChildren<QLabel*>()) {
    captioned |= l->text() == "Lander Time (d hh:mm:ss)";
  }
  EXPECT_TRUE(captioned);

  DayClock()->trigger();
  EXPECT_EQ(s.TimeFormat(), LanderTimeFormat::Seconds);
  shown(LanderTimeFormat::Seconds);
}

TEST_F(LanderTimeFormatTest, TheSettingIsKeptForTheNextRun) {
  DayClock()->trigger();
  EXPECT_TRUE(QSettings().value("landerTimeDayClock").toBool());
  mdi_.reset();
  StartupResult r = StartUp(dir_.string());
  ASSERT_TRUE(r.session);
  Session next = std::move(*r.session);
  EGSE_MDI again(next, dialogs_);
  EXPECT_EQ(next.TimeFormat(), LanderTimeFormat::DayClock);
  EXPECT_TRUE(again.Action("mnuViewLanderTimeDayClock")->isChecked());
  // Set by other means, the menu follows.
  next.SetTimeFormat(LanderTimeFormat::Seconds);
  EXPECT_FALSE(again.Action("mnuViewLanderTimeDayClock")->isChecked());
}

}  // namespace
}  // namespace taviron
