// taviron-egse: the Taviron ground-support workstation.
#include <QDir>
#include <QMessageBox>
#include <exception>
#include <optional>

#include "app/display/qt_user_dialogs.h"
#include "app/shell/egse_application.h"
#include "app/shell/egse_mdi.h"
#include "core/export/export_temporaries.h"
#include "core/shell/session.h"

int main(int argc, char** argv) {
  taviron::EgseApplication app(argc, argv);
  // An export stopped by SIGINT or SIGTERM leaves no temporary; a file size
  // limit is reported as "Disk full".
  taviron::InstallExportSignalHandlers();
  QCoreApplication::setOrganizationName("Taviron");
  QCoreApplication::setApplicationName("Taviron EGSE");

  std::optional<taviron::StartupResult> started;
  try {
    started.emplace(taviron::StartUp(QDir::currentPath().toStdString()));
  } catch (...) {
    QMessageBox::critical(
        nullptr, "Taviron EGSE",
        QString::fromStdString(taviron::EscapedExceptionText(std::current_exception())));
    return 1;
  }
  taviron::StartupResult& start = *started;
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
  app.SetReporter(
      [&dialogs](const std::string& text) { dialogs.Message(text, taviron::MessageButtons::Ok); });
  window.show();
  return app.exec();
}
