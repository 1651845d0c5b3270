// taviron-egse: the Taviron ground-support workstation.
#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include "app/display/qt_user_dialogs.h"
#include "app/shell/egse_mdi.h"
#include "core/shell/session.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("Taviron");
  QCoreApplication::setApplicationName("Taviron EGSE");

  taviron::StartupResult start = taviron::StartUp(QDir::currentPath().toStdString());
  if (!start.session) {
    QMessageBox::critical(nullptr, "Taviron EGSE",
                          QString::fromStdString(start.error ? start.error->message
                                                             : std::string("Start-up failed")));
    return 1;
  }
  taviron::Session state = std::move(*start.session);
  taviron::QtUserDialogs dialogs(nullptr);
  taviron::EGSE_MDI window(state, dialogs);
  dialogs.SetParent(&window);
  window.show();
  return app.exec();
}
