// File > Add to Archive and the Campaign window, with scripted dialogs and
// an archive file of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <filesystem>
#include <fstream>

#include "app/archive/archive_setting.h"
#include "app/archive/campaign.h"
#include "app/shell/egse_mdi.h"
#include "core/archive/archive_facts.h"
#include "core/archive/sqlite_engine.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

class CampaignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings of this test's own: tests run side by side.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((dir_ / "settings").string()));
    const std::string sample = std::string(TAVIRON_SOURCE_DIR) + "/sample";
    StartupResult start = StartUp(sample, sample);
    ASSERT_TRUE(start.session);
    state_.emplace(std::move(*start.session));
    ASSERT_EQ(SetArchiveUrlSetting("sqlite:" + (dir_ / "campaign.sqlite").string()), "");
    window_ = std::make_unique<EGSE_MDI>(*state_, dialogs_);
  }
  void TearDown() override { window_.reset(); }
  std::string Sample(const std::string& name) {
    const fs::path to = dir_ / name;
    fs::copy_file(fs::path(TAVIRON_SOURCE_DIR) / "sample" / name, to);
    return to.string();
  }
  Campaign* ShowCampaign() {
    window_->Action("mnuDisplayCampaign")->trigger();
    return dynamic_cast<Campaign*>(window_->FindWindow(Campaign::kId));
  }

  test::TempDir tmp_{"campaign"};
  std::filesystem::path dir_ = tmp_.Path();
  std::optional<Session> state_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<EGSE_MDI> window_;
};

TEST_F(CampaignTest, AddToArchiveListsTheRecordingAndADoubleClickLoadsIt) {
  window_->Action("mnuFileAddToArchive")->trigger();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0], "Please load an EGSE data file");

  const std::string css = Sample("css_sample.dat");
  const std::string qm = Sample("qm_sample.dat");
  ASSERT_TRUE(window_->LoadFile(css, FileFormat::CSS));
  EXPECT_TRUE(window_->AddToArchive());
  EXPECT_NE(dialogs_.messages.back().find("as recording 1 (240 information packets"),
            std::string::npos)
      << dialogs_.messages.back();
  EXPECT_FALSE(window_->AddToArchive());
  EXPECT_NE(dialogs_.messages.back().find("already in the archive"), std::string::npos);

  Campaign* campaign = ShowCampaign();
  ASSERT_NE(campaign, nullptr);
  ASSERT_EQ(campaign->Table()->rowCount(), 1);
  window_->ToggleByteReverse();
  ASSERT_TRUE(window_->LoadFile(qm, FileFormat::QM));
  EXPECT_TRUE(window_->AddToArchive());
  // An open campaign window shows the new recording at once.
  ASSERT_EQ(campaign->Table()->rowCount(), 2);
  EXPECT_EQ(campaign->Table()->item(1, 1)->text().toStdString(), qm);
  EXPECT_EQ(campaign->Table()->item(1, 3)->text(), "off");
  EXPECT_EQ(campaign->Table()->item(0, 6)->text(), "322");
  EXPECT_EQ(campaign->Table()->item(0, 10)->text(), "2");
  EXPECT_EQ(campaign->Table()->item(0, 11)->text(), "2");
  // The sample crosses its red limits: the state is named, and red.
  EXPECT_EQ(campaign->Table()->horizontalHeaderItem(12)->text(), "Worst limit");
  EXPECT_TRUE(campaign->Table()->item(0, 12)->text().startsWith("RED_"));
  EXPECT_EQ(campaign->Table()->item(0, 12)->foreground().color(), QColor(255, 0, 0));

  // The CSS recording is stored low byte first: the double click loads it
  // with Byte Reverse on again.
  emit campaign->Table()->cellDoubleClicked(0, 1);
  EXPECT_EQ(state_->DataFileName(), css);
  EXPECT_EQ(state_->Format(), FileFormat::CSS);
  EXPECT_TRUE(state_->ByteReverse());
  EXPECT_TRUE(window_->Action("mnuDisplayByteReverse")->isChecked());
}

TEST_F(CampaignTest, RemoveAsksFirstAndADoubleClickChecksTheFile) {
  const std::string css = Sample("css_sample.dat");
  const std::string qm = Sample("qm_sample.dat");
  ASSERT_TRUE(window_->LoadFile(css, FileFormat::CSS));
  ASSERT_TRUE(window_->AddToArchive());
  window_->ToggleByteReverse();
  ASSERT_TRUE(window_->LoadFile(qm, FileFormat::QM));
  ASSERT_TRUE(window_->AddToArchive());
  Campaign* campaign = ShowCampaign();
  ASSERT_NE(campaign, nullptr);
  ASSERT_EQ(campaign->Table()->rowCount(), 2);

  // Another file now stands at the recording's path: it is not loaded.
  {
    std::fstream f(css, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(5000);
    f.put('\x5a');
  }
  dialogs_.messages.clear();
  emit campaign->Table()->cellDoubleClicked(0, 1);
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find(css + " is no longer the archived recording 1"),
            std::string::npos)
      << dialogs_.messages[0];
  EXPECT_EQ(state_->DataFileName(), qm);

  campaign->Table()->selectRow(0);
  dialogs_.answers = {MessageAnswer::No};
  campaign->findChild<QPushButton*>("cmdRemoveRecording")->click();
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[1].rfind("Remove recording 1 (" + css + ") and everything", 0), 0u)
      << dialogs_.messages[1];
  EXPECT_EQ(campaign->Table()->rowCount(), 2);
  campaign->Table()->selectRow(0);
  dialogs_.answers = {MessageAnswer::Yes};
  campaign->findChild<QPushButton*>("cmdRemoveRecording")->click();
  ASSERT_EQ(campaign->Table()->rowCount(), 1);
  EXPECT_EQ(campaign->Table()->item(0, 1)->text().toStdString(), qm);
}

TEST_F(CampaignTest, AFileArchivedInAnotherByteOrderIsReadAgainWhenTheUserSaysSo) {
  const std::string css = Sample("css_sample.dat");
  window_->ToggleByteReverse();
  ASSERT_TRUE(window_->LoadFile(css, FileFormat::CSS));
  ASSERT_TRUE(window_->AddToArchive());
  window_->ToggleByteReverse();
  ASSERT_TRUE(window_->LoadFile(css, FileFormat::CSS));
  for (const MessageAnswer answer : {MessageAnswer::No, MessageAnswer::Yes}) {
    dialogs_.messages.clear();
    dialogs_.answers = {answer};
    EXPECT_EQ(window_->AddToArchive(), answer == MessageAnswer::Yes);
    ASSERT_FALSE(dialogs_.messages.empty());
    EXPECT_NE(dialogs_.messages[0].find("The file holds the bytes of recording 1 of the archive"),
              std::string::npos);
    EXPECT_NE(dialogs_.messages[0].find(
                  "archived as CSS with Byte Reverse off.\nRead the recording again as CSS with "
                  "Byte Reverse on?"),
              std::string::npos)
        << dialogs_.messages[0];
  }
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_EQ(dialogs_.messages[1].rfind("Recording 1 of the archive", 0), 0u);
  Campaign* campaign = ShowCampaign();
  ASSERT_EQ(campaign->Table()->rowCount(), 1);
  EXPECT_EQ(campaign->Table()->item(0, 3)->text(), "on");
}

TEST_F(CampaignTest, AnAddWaitingForALockSaysSoPollsGoOnAndCancelLeavesNothing) {
  // Real time on: the log is the loaded file, and it goes on growing.
  state_->SetRealTimeLogPath((dir_ / "tmlog.dat").string());
  fs::copy_file(fs::path(TAVIRON_SOURCE_DIR) / "sample" / "css_sample.dat", dir_ / "tmlog.dat");
  window_->Action("mnuDisplayRealTimeDataCollection")->trigger();
  ASSERT_TRUE(window_->RealTimeOn());
  const std::int64_t before = state_->Counts().LanderPacketCount;
  // Another program holds the archive locked.
  ASSERT_TRUE(CampaignArchive::Open(ArchiveUrlSetting()).archive);
  SqliteEngine other((dir_ / "campaign.sqlite").string());
  other.BeginWrite();

  window_->SetProgressDelay(0);
  std::string told;
  std::int64_t polled = 0;
  window_->progressHook = [&](double) {
    if (polled == 0) {
      std::ofstream(state_->RealTimeLogPath(), std::ios::binary | std::ios::app)
          << std::string(282 * 3, '\0');
      polled = -1;
    }
    const QString text = window_->findChild<QProgressDialog*>()->labelText();
    if (!text.contains("Waiting for the archive, locked by another program")) return true;
    told = text.toStdString();
    polled = state_->Counts().LanderPacketCount;
    return false;  // Cancel
  };
  dialogs_.messages.clear();
  EXPECT_FALSE(window_->AddToArchive());
  window_->progressHook = nullptr;
  EXPECT_EQ(told.rfind("Adding " + state_->RealTimeLogPath() + " to the archive\n", 0), 0u) << told;
  EXPECT_EQ(polled, before + 3) << "the polls went on while the add waited";
  EXPECT_TRUE(dialogs_.messages.empty()) << "a cancel is silent";
  other.Rollback();
  Campaign* campaign = ShowCampaign();
  ASSERT_NE(campaign, nullptr);
  EXPECT_EQ(campaign->Table()->rowCount(), 0);
}

TEST_F(CampaignTest, PasswordsAreNotStoredAndAMissingArchiveIsNotMade) {
  Campaign* campaign = ShowCampaign();
  ASSERT_NE(campaign, nullptr);
  EXPECT_NE(campaign->Status()->text().toStdString().find("does not exist"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "campaign.sqlite")) << "only an add makes an archive";

  const QString before = QSettings().value("archive/url").toString();
  campaign->UrlEdit()->setText("postgresql://egse:secret@db.example/campaign");
  campaign->findChild<QPushButton*>("cmdOpenArchive")->click();
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find("holds a password"), std::string::npos);
  EXPECT_EQ(dialogs_.messages[0].find("secret"), std::string::npos);
  EXPECT_EQ(QSettings().value("archive/url").toString(), before);
  EXPECT_EQ(campaign->UrlEdit()->text().toStdString().find("secret"), std::string::npos);

  // An archive that cannot be opened says so in the window.
  std::ofstream((dir_ / "a-file").string()) << "x";
  campaign->UrlEdit()->setText(
      QString::fromStdString("sqlite:" + (dir_ / "a-file").string() + "/x"));
  campaign->findChild<QPushButton*>("cmdOpenArchive")->click();
  EXPECT_TRUE(campaign->Status()->text().startsWith("archive sqlite:"));
  EXPECT_EQ(campaign->Table()->rowCount(), 0);
}

TEST_F(CampaignTest, NotesAreEditedInPlaceFilteredAndRunsOfATestCompared) {
  const std::string url = ArchiveUrlSetting();
  {
    CampaignArchive::OpenResult opened = CampaignArchive::Open(url);
    ASSERT_TRUE(opened.archive);
    for (const auto& [file, format] :
         {std::pair{"css_sample.dat", FileFormat::CSS}, std::pair{"qm_sample.dat", FileFormat::QM},
          std::pair{"fm_sample.dat", FileFormat::FM}}) {
      const ArchiveAddOutcome added = opened.archive->Add(
          {Sample(file), format, format == FileFormat::CSS, ConfigurationOf(*state_)});
      ASSERT_FALSE(added.Failed()) << added.error->message;
    }
  }
  Campaign* campaign = ShowCampaign();
  ASSERT_NE(campaign, nullptr);
  QTableWidget* table = campaign->Table();
  ASSERT_EQ(table->rowCount(), 3);
  {
    // Another workstation adds a recording and notes one: the window reads
    // the list again on its own, and only then.
    CampaignArchive::OpenResult other = CampaignArchive::Open(url);
    ASSERT_FALSE(
        other.archive
            ->Add({Sample("osk_sample.txt"), FileFormat::OSK, true, ConfigurationOf(*state_)})
            .Failed());
    table->selectRow(1);
    campaign->RefreshIfChanged();
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_TRUE(table->item(1, 0)->isSelected()) << "the selection stays";
    RecordingNotes n;
    n.operatorName = "B. Lind";
    ASSERT_FALSE(other.archive->Annotate(4, n));
    campaign->RefreshIfChanged();
    EXPECT_EQ(table->item(3, Campaign::kTestColumn + 2)->text(), "B. Lind");
    ASSERT_FALSE(other.archive->Remove(4));
    campaign->RefreshIfChanged();
    ASSERT_EQ(table->rowCount(), 3);
  }
  const int test = Campaign::kTestColumn;
  EXPECT_EQ(table->horizontalHeaderItem(test)->text(), "Test");
  // Typed into the cells, written to the archive, shown as stored.
  const auto type = [&](int row, int column, const QString& text) {
    table->item(row, column)->setText(text);
    QCoreApplication::processEvents();
  };
  type(0, test, "Cold soak");
  type(0, test + 1, "QM");
  type(0, test + 3, "heater 2 slow");
  type(0, test + 4, "2026-12-18 23:51+01:00");
  type(2, test, "cold soak");
  type(2, test + 1, "FM");
  ASSERT_TRUE(dialogs_.messages.empty()) << dialogs_.messages[0];
  EXPECT_EQ(table->item(0, test + 4)->text(), "2026-12-18T22:51:00Z");
  EXPECT_EQ(campaign->Recordings().at(2).unit, "FM");
  type(1, test + 4, "yesterday");
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_NE(dialogs_.messages[0].find("\"yesterday\" is not a date"), std::string::npos);
  EXPECT_EQ(table->item(1, test + 4)->text(), "") << "kept as it was";

  const auto shown = [&] {
    std::vector<int> rows;
    for (int r = 0; r < table->rowCount(); ++r) {
      if (!table->isRowHidden(r)) rows.push_back(r);
    }
    return rows;
  };
  campaign->FilterText()->setText("heater");
  EXPECT_EQ(shown(), std::vector<int>{0});
  campaign->FilterText()->clear();
  campaign->FilterUnit()->setText("fm");
  EXPECT_EQ(shown(), std::vector<int>{2});
  campaign->FilterUnit()->clear();
  campaign->FilterTo()->setText("2026-12-18");
  EXPECT_EQ(shown(), std::vector<int>{0});
  campaign->FilterTo()->clear();
  EXPECT_EQ(shown(), (std::vector<int>{0, 1, 2}));

  table->selectRow(2);
  campaign->findChild<QPushButton*>("cmdSameTest")->click();
  EXPECT_EQ(shown(), (std::vector<int>{0, 2}));
  campaign->FilterText()->clear();
  campaign->ApplyFilter();

  table->selectAll();
  campaign->findChild<QPushButton*>("cmdCompare")->click();
  QTableWidget* compare = campaign->Comparison();
  ASSERT_FALSE(compare->isHidden());
  ASSERT_EQ(compare->columnCount(), 7);
  EXPECT_EQ(compare->horizontalHeaderItem(6)->text(), "Recording 3");
  ASSERT_GT(compare->rowCount(), 0);
  int items = 0;
  for (int r = 0; r < compare->rowCount(); ++r) {
    const bool same = compare->item(r, 4)->text() == compare->item(r, 5)->text() &&
                      compare->item(r, 5)->text() == compare->item(r, 6)->text();
    EXPECT_EQ(compare->item(r, 3)->text().isEmpty(), same) << r;
    items += !compare->item(r, 2)->text().isEmpty();
  }
  // Each test's items under it, with a value and a verdict per recording.
  EXPECT_GT(items, compare->rowCount() / 2);
  const auto valves = compare->findItems("  Valves: V 1", Qt::MatchExactly);
  ASSERT_FALSE(valves.isEmpty());
  EXPECT_TRUE(compare->item(valves[0]->row(), 4)->text().endsWith("  Pass"))
      << compare->item(valves[0]->row(), 4)->text().toStdString();
}

}  // namespace
}  // namespace taviron
