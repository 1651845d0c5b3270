// The workstation started outside a working folder: it changes to the
// working folder made from the installed sample, and the next start goes
// there again without a question.
#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <filesystem>

#include "app/shell/egse_application.h"
#include "core/shell/session.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

// Starts from a folder that is not a working folder and checks where EnterStartFolder leads, with
// the questions answered by scripted dialogs. The fixture builds an installed tree with the sample
// under usr and makes an empty home the current folder. The current folder and QSettings belong to
// the whole process, so both are reset around each test.
class FirstStartGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(prefix_ / "bin");
    fs::create_directories(prefix_ / "share/taviron-egse");
    fs::copy(fs::path(TAVIRON_SOURCE_DIR) / "sample", prefix_ / "share/taviron-egse/sample",
             fs::copy_options::recursive);
    fs::create_directories(home_);
    QSettings().clear();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(home_.string())));
  }
  void TearDown() override {
    QDir::setCurrent(before_);
    QSettings().clear();
  }
  QString Bin() const { return QString::fromStdString((prefix_ / "bin").string()); }

  QString before_ = QDir::currentPath();
  test::TempDir tmp_{"first_start_gui"};
  fs::path prefix_ = tmp_.Path() / "usr";
  // The current path is reported with symbolic links resolved, so the expected paths must be
  // resolved too.
  fs::path home_ = fs::canonical(tmp_.Path()) / "home";
};

TEST_F(FirstStartGuiTest, StartsInTheCreatedFolderAndGoesBackThereNextTime) {
  const std::string made = (home_ / "Taviron").string();
  ScriptedDialogs first;
  first.answers = {MessageAnswer::Yes};
  first.folders = {made};
  const std::string folder = EnterStartFolder(first, Bin());
  EXPECT_EQ(folder, made);
  EXPECT_EQ(QDir::currentPath().toStdString(), made);
  EXPECT_TRUE(StartUp(folder).session.has_value());
  RememberWorkingFolder(folder);

  // Back in home, the second start can reach the made folder only through what
  // RememberWorkingFolder stored.
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(home_.string())));
  ScriptedDialogs next;
  EXPECT_EQ(EnterStartFolder(next, Bin()), made);
  EXPECT_EQ(QDir::currentPath().toStdString(), made);
  EXPECT_TRUE(next.messages.empty());
}

TEST_F(FirstStartGuiTest, DeclinedItStaysWhereItWasStarted) {
  ScriptedDialogs dialogs;
  dialogs.answers = {MessageAnswer::No};
  EXPECT_EQ(EnterStartFolder(dialogs, Bin()), home_.string());
  EXPECT_EQ(QDir::currentPath().toStdString(), home_.string());
  EXPECT_EQ(dialogs.messages.size(), 1u);
  // Home is still no working folder: declining has put nothing there that StartUp could use.
  EXPECT_FALSE(StartUp(home_.string()).session.has_value());
}

}  // namespace
}  // namespace taviron
