// Entry point of the window tests: the workstation's application object on
// the offscreen platform.  Each test process keeps its settings (recent
// files, window places) in a folder of its own, so tests running side by
// side never share them, and every test starts from no settings, as it
// does in a process of its own under ctest, so no test sees what an
// earlier one in the same process left (a time format, a zoom, a window
// place).
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/display/twips.h"
#include "app/shell/egse_application.h"

namespace {

class FreshSettings : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    QSettings().clear();
    QSettings().sync();
    taviron::SetViewZoom(1.0);
  }
};

}  // namespace

int main(int argc, char** argv) {
#ifdef TAVIRON_TEST_SCREENS
  // A program that tests the windows on given screens: the offscreen
  // platform with those screens, whatever the environment says.
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + TAVIRON_TEST_SCREENS);
#else
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                  : qgetenv("QT_QPA_PLATFORM"));
#endif
  taviron::EgseApplication app(argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication::setOrganizationName("TavironTest");
  QCoreApplication::setApplicationName("taviron-tests");
  QTemporaryDir settings(QDir::tempPath() + "/taviron-settings-XXXXXX");
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, settings.path());
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
  return RUN_ALL_TESTS();
}
