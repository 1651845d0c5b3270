// taviron-egse: the Taviron ground-support workstation.
#include <QDir>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <optional>
#include <string_view>

#include "app/display/qt_user_dialogs.h"
#include "app/shell/egse_application.h"
#include "app/shell/egse_mdi.h"
#include "core/export/export_temporaries.h"
#include "core/shell/first_start.h"
#include "core/shell/program_version.h"
#include "core/shell/session.h"

int main(int argc, char** argv) {
  // --help and --version are answered before Qt starts, so they need no
  // display (the man page is made from them at build time).
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(taviron::WorkstationHelp().c_str(), stdout);
      return 0;
    }
    if (arg == "--version") {
      std::fputs(taviron::VersionText("taviron-egse", taviron::BuildDescribe()).c_str(), stdout);
      return 0;
    }
  }
  taviron::EgseApplication app(argc, argv);
  // An export stopped by SIGINT or SIGTERM leaves no temporary; a file size
  // limit is reported as "Disk full".
  taviron::InstallExportSignalHandlers();
  QCoreApplication::setOrganizationName("Taviron");
  QCoreApplication::setApplicationName("Taviron EGSE");

  taviron::QtUserDialogs dialogs(nullptr);
  std::optional<taviron::StartupResult> started;
  std::string folder;
  try {
    folder = taviron::EnterStartFolder(dialogs, QCoreApplication::applicationDirPath());
    started.emplace(taviron::StartUp(folder));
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
  taviron::RememberWorkingFolder(folder);
  taviron::Session state = std::move(*start.session);
  taviron::EGSE_MDI window(state, dialogs);
  dialogs.SetParent(&window);
  app.SetReporter(
      [&dialogs](const std::string& text) { dialogs.Message(text, taviron::MessageButtons::Ok); });
  window.show();
  return app.exec();
}
