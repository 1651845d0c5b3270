#pragma once

// One add to the campaign archive on a worker thread, for the workstation:
// the worker opens its own connection to the archive and reads the file
// itself (ArchiveAddRequest carries a copy of the tables), so nothing of
// the session is touched there and the caller's thread goes on (the
// real-time polls with it) while it waits.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/archive/campaign_archive.h"

namespace taviron {

class ArchiveAddJob {
 public:
  // Starts the add at once.
  ArchiveAddJob(std::string url, ArchiveAddRequest request, double lockWaitSeconds);
  // Cancels an add still running and waits for the worker.
  ~ArchiveAddJob();
  ArchiveAddJob(const ArchiveAddJob&) = delete;
  ArchiveAddJob& operator=(const ArchiveAddJob&) = delete;

  // Waits for the end, calling `step` on this thread every few tens of
  // milliseconds with the fraction done and whether the worker is waiting
  // for a lock another program holds (after 2 s of it); `step` returning
  // false cancels the add.
  void Wait(const std::function<bool(double fraction, bool waitingForLock)>& step);

  // After Wait: the archive could not be opened, or the add's outcome.
  const std::optional<ArchiveError>& OpenError() const { return openError_; }
  const ArchiveAddOutcome& Outcome() const { return outcome_; }

 private:
  std::atomic<double> fraction_{0};
  std::atomic<double> waited_{0};
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  std::optional<ArchiveError> openError_;
  ArchiveAddOutcome outcome_;
  std::thread worker_;
};

}  // namespace taviron
