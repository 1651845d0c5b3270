#pragma once

// Long reads (a recording for its digest, the real-time log from its first
// packet) on a worker thread, so that the windows repaint and the timers go
// on meanwhile.  A wait for the
// result shows a progress dialog with Cancel when it takes longer than a
// moment.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "core/telemetry/sha256.h"

class QWidget;

namespace taviron {

// What a worker shares with the thread that waits for it.
struct BackgroundProgress {
  std::atomic<std::int64_t> done{0};
  std::atomic<std::int64_t> total{0};
  std::atomic<bool> stop{false};
  // The progress function handed to the work: records the bytes done and
  // says stop once the task is dropped.
  DigestProgressFn Function() {
    return [this](std::int64_t d, std::int64_t t) {
      done.store(d);
      total.store(t);
      return !stop.load();
    };
  }
};

// How a wait shows itself: the dialog appears after `delayMs`; `hook`, when
// set, is told the fraction done at each turn and ends the wait as Cancel
// does by returning false (tests cancel through it).
struct WaitOptions {
  int delayMs = 500;
  std::function<bool(double)> hook;
};

// Waits until `ready` says so while the event loop runs; a progress dialog
// saying `text` (window-modal over `parent`) follows `progress` after the
// delay.  False when the user pressed Cancel or `parent` was closed.
bool WaitWithProgress(QWidget* parent, const QString& text, const BackgroundProgress& progress,
                      const std::function<bool()>& ready, const WaitOptions& options = {});

// A pass that reports the fraction done (a load's ProgressFn) as the
// progress of a background task.
inline std::function<bool(double)> FractionProgress(const DigestProgressFn& progress) {
  return [progress](double fraction) {
    constexpr std::int64_t kSteps = 1000000;
    return progress(static_cast<std::int64_t>(fraction * kSteps), kSteps);
  };
}

// One piece of work on its own thread.  Dropping the task tells the work to
// stop (through its progress function) and waits for the thread.
template <class T>
class BackgroundTask {
 public:
  explicit BackgroundTask(std::function<T(const DigestProgressFn&)> work)
      : progress_(std::make_shared<BackgroundProgress>()) {
    future_ = std::async(std::launch::async,
                         [work = std::move(work), p = progress_] { return work(p->Function()); });
  }
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;
  ~BackgroundTask() {
    progress_->stop.store(true);
    if (future_.valid()) future_.wait();
  }

  bool Ready() const {
    return !future_.valid() ||
           future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  // The result, waited for as WaitWithProgress does; nullopt when the user
  // cancelled the wait (the work goes on).  The result is kept for later
  // calls.
  std::optional<T> Wait(QWidget* parent, const QString& text, const WaitOptions& options = {}) {
    if (!Arrive(parent, text, options)) return std::nullopt;
    return result_;
  }
  // The same, but the result is handed over (a large one is not copied);
  // later calls give nullopt.
  std::optional<T> Take(QWidget* parent, const QString& text, const WaitOptions& options = {}) {
    if (!Arrive(parent, text, options)) return std::nullopt;
    std::optional<T> r = std::move(result_);
    result_.reset();
    return r;
  }

 private:
  bool Arrive(QWidget* parent, const QString& text, const WaitOptions& options) {
    if (!result_ && future_.valid()) {
      if (!WaitWithProgress(
              parent, text, *progress_, [this] { return Ready(); }, options)) {
        return false;
      }
      result_ = future_.get();
    }
    return result_.has_value();
  }

  std::shared_ptr<BackgroundProgress> progress_;
  std::future<T> future_;
  std::optional<T> result_;
};

}  // namespace taviron
