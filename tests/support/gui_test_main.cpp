// Entry point of the window tests: a QApplication on the offscreen platform.
#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                  : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  // Settings (recent files, window places) go to a test location.
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication::setOrganizationName("TavironTest");
  QCoreApplication::setApplicationName("taviron-tests");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
