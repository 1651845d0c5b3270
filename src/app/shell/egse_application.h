#pragma once

// The workstation's application object.  Every event reaches the windows
// through it, so it is the one place where an exception that escapes an
// event handler (a window that ran out of memory, a library that threw)
// is caught: the action stops with a message and the workstation goes on,
// instead of aborting with the session's state lost.

#include <QApplication>
#include <exception>
#include <functional>
#include <string>

#include "core/display/user_dialogs.h"

namespace taviron {

// The folder the workstation starts in (core/shell/first_start.h), from the
// current folder, the working folder of the last run (a setting) and the
// sample installed beside `programDirectory`; the current folder is changed
// to it, so that relative paths mean what they mean when started there.
std::string EnterStartFolder(UserDialogs& dialogs, const QString& programDirectory);
// Kept for the next run once the workstation started in `folder`.
void RememberWorkingFolder(const std::string& folder);

// The message shown for an exception that escaped an event handler.
std::string EscapedExceptionText(const std::exception_ptr& error);

class EgseApplication : public QApplication {
 public:
  EgseApplication(int& argc, char** argv);
  // Where the message goes (the workstation's message box; a test's
  // scripted dialogs).  Without one it goes to standard error.
  void SetReporter(std::function<void(const std::string&)> reporter) {
    reporter_ = std::move(reporter);
  }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  std::function<void(const std::string&)> reporter_;
  bool reporting_ = false;
};

}  // namespace taviron
