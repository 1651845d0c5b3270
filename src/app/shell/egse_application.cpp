/*
 * Picks the folder the program starts in and keeps an exception thrown while an event is handled
 * from ending it. EnterStartFolder gathers the candidates, among them the folder
 * RememberWorkingFolder stored in an earlier run, and enters the one ChooseStartFolder returns.
 * notify wraps Qt's event delivery and passes the text of EscapedExceptionText to the reporter, or
 * to standard error when there is none.
 */
#include "app/shell/egse_application.h"

#include <QDir>
#include <QSettings>
#include <exception>
#include <iostream>
#include <new>

#include "core/shell/first_start.h"
#include "core/telemetry/input_file.h"

namespace taviron {

std::string EscapedExceptionText(const std::exception_ptr& error) {
  std::string what = "an unexpected failure";
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::bad_alloc&) {
    what = "out of memory";
  } catch (const std::exception& e) {
    what = Printable(e.what(), 200);
  } catch (...) {
  }
  return "The last action stopped: " + what +
         ".\nThe workstation goes on with what it showed before.";
}

namespace {

constexpr const char* kWorkingFolderSetting = "workingFolder";

}  // namespace

std::string EnterStartFolder(UserDialogs& dialogs, const QString& programDirectory) {
  StartFolderInputs in;
  in.currentFolder = QDir::currentPath().toStdString();
  // A QSettings without arguments finds its store by the organization and application names, so
  // main sets both before it calls this.
  const QString last = QSettings().value(kWorkingFolderSetting).toString();
  if (!last.isEmpty()) in.lastWorkingFolder = last.toStdString();
  in.installedSample = InstalledSampleFolder(programDirectory.toStdString());
  in.homeFolder = QDir::homePath().toStdString();
  const StartFolder start = ChooseStartFolder(in, dialogs);
  if (start.changed && !QDir::setCurrent(QString::fromStdString(start.folder))) {
    return in.currentFolder;
  }
  return start.folder;
}

void RememberWorkingFolder(const std::string& folder) {
  QSettings().setValue(kWorkingFolderSetting, QString::fromStdString(folder));
}

EgseApplication::EgseApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool EgseApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const std::string text = EscapedExceptionText(std::current_exception());
    // A failure while the message itself is shown is only written out.
    if (reporter_ && !reporting_) {
      // The reporter may run an event loop, as a message box does, and so re-enter notify; the
      // flag keeps that from opening box upon box.
      reporting_ = true;
      try {
        reporter_(text);
      } catch (...) {
        std::cerr << text << "\n";
      }
      reporting_ = false;
    } else {
      std::cerr << text << "\n";
    }
  }
  return false;
}

}  // namespace taviron
