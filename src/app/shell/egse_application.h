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

namespace taviron {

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
