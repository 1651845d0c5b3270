#pragma once

// The progress line of the long taviron-cli commands (export, archive add,
// limits): one line on standard error, rewritten in place, only when
// standard error is a terminal and --quiet was not given, and cleared when
// the work is done, so that scripts and logs never see it.

#include <ostream>
#include <string>

#include "core/telemetry/loader.h"

namespace taviron {

class ProgressLine {
 public:
  // `shown` false makes every report a no-op.
  ProgressLine(std::ostream& err, std::string command, bool shown);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Whether a command's progress is shown: not --quiet, and standard error
  // (descriptor 2) a terminal.
  static bool Wanted(bool quiet);

  // A progress function for one stage ("loading FILE", "writing OUT"); it
  // never cancels.
  ProgressFn Stage(std::string what);
  // Removes the line (the next message starts on a clean line).
  void Clear();

 private:
  void Show(const std::string& what, double fraction);

  std::ostream& err_;
  std::string command_;
  bool shown_;
  bool drawn_ = false;
  int lastPercent_ = -1;
  std::string lastWhat_;
};

}  // namespace taviron
