/*
 * Runs one archive add on a worker thread while the caller follows it. The two sides share atomics
 * meanwhile: the worker writes the fraction and the seconds waited and reads the cancel flag at
 * each callback. The outcome and open error are plain members, so they may be read only after Wait
 * has joined the worker.
 */
#include "core/archive/archive_add_job.h"

#include <chrono>

namespace taviron {

namespace {
// A wait for a lock is told once it has lasted this long.
constexpr double kTellWaitSeconds = 2;
}  // namespace

ArchiveAddJob::ArchiveAddJob(std::string url, ArchiveAddRequest request, double lockWaitSeconds) {
  worker_ =
      std::thread([this, url = std::move(url), request = std::move(request), lockWaitSeconds] {
        DbWaitPolicy wait;
        wait.lockWaitSeconds = lockWaitSeconds;
        wait.onWait = [this](double waited) {
          waited_ = waited;
          return !cancel_;
        };
        CampaignArchive::OpenResult opened = CampaignArchive::Open(url, DbOpenMode::Create, wait);
        waited_ = 0;
        if (opened.archive) {
          outcome_ = opened.archive->Add(request, [this](double f) {
            fraction_ = f;
            // Progress shows that the lock was obtained, which ends the waiting notice.
            waited_ = 0;
            return !cancel_;
          });
        } else {
          openError_ = opened.error;
        }
        done_ = true;
      });
}

ArchiveAddJob::~ArchiveAddJob() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
}

void ArchiveAddJob::Wait(const std::function<bool(double, bool)>& step) {
  while (!done_) {
    if (step && !step(fraction_, waited_ >= kTellWaitSeconds)) cancel_ = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  worker_.join();
}

}  // namespace taviron
