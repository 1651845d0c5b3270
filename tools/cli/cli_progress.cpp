#include "cli/cli_progress.h"

#include <unistd.h>

#include <algorithm>
#include <utility>

namespace taviron {

ProgressLine::ProgressLine(std::ostream& err, std::string command, bool shown)
    : err_(err), command_(std::move(command)), shown_(shown) {}

ProgressLine::~ProgressLine() { Clear(); }

bool ProgressLine::Wanted(bool quiet) { return !quiet && ::isatty(2) == 1; }

ProgressFn ProgressLine::Stage(std::string what) {
  if (!shown_) return {};
  return [this, what = std::move(what)](double fraction) {
    // A finished stage leaves nothing behind for the next message.
    if (fraction >= 1) {
      Clear();
    } else {
      Show(what, fraction);
    }
    return true;
  };
}

void ProgressLine::Show(const std::string& what, double fraction) {
  const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
  if (percent == lastPercent_ && what == lastWhat_) return;
  lastPercent_ = percent;
  lastWhat_ = what;
  // Carriage return, the text, and the rest of the old line erased.
  err_ << "\rtaviron-cli " << command_ << ": " << what << " " << percent << "%\x1b[K";
  err_.flush();
  drawn_ = true;
}

void ProgressLine::Clear() {
  if (!drawn_) return;
  err_ << "\r\x1b[K";
  err_.flush();
  drawn_ = false;
  lastPercent_ = -1;
}

}  // namespace taviron
