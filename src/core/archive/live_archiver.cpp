/*
 * Feeds a live log into the campaign archive from a worker thread. OnChange filters the session's
 * changes, keeps the source under the mutex and raises told_; Run wakes on that, copies source and
 * counter, and adds the log with the mutex released. Once the add has worked, the copied count
 * becomes archived_, so changes told of during a write stay pending. The two counters being equal
 * is what "up to date" means, both to WaitUpToDate and to the worker when it is asked to stop.
 */
#include "core/archive/live_archiver.h"

#include <chrono>

#include "core/archive/archive_facts.h"
#include "core/archive/archive_schema.h"

namespace taviron {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

LiveSource LiveSourceOf(const Session& session) {
  LiveSource s;
  s.path = session.DataFileName();
  s.format = session.Format();
  s.byteReverse = session.ByteReverse();
  s.configuration = ConfigurationOf(session);
  return s;
}

LiveArchiver::LiveArchiver(std::string url, DbWaitPolicy wait, double batchSeconds)
    : url_(std::move(url)), wait_(std::move(wait)), batchSeconds_(batchSeconds) {
  // Started in the body, when all the members Run uses are already initialised.
  worker_ = std::thread([this] { Run(); });
}

LiveArchiver::~LiveArchiver() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so that Run cannot test its wait condition, miss the change and then
    // sleep through the notification.
    stop_ = true;
  }
  wake_.notify_all();
  // A batch being written is waited for, so this can last as long as the archive's own waits.
  worker_.join();
}

void LiveArchiver::OnChange(const ChangeRecord& change, const Session& session) {
  switch (change.kind) {
    case ChangeKind::RealTimeStarted:
    case ChangeKind::LogRestarted:
    case ChangeKind::Polled:
    case ChangeKind::RealTimeStopped:
    case ChangeKind::CalibrationChanged:
    case ChangeKind::ByteOrderChanged:
    case ChangeKind::FileLoaded:
      break;
    default:
      return;
  }
  // A poll that brought no lander packet has nothing to archive.
  if (change.kind == ChangeKind::Polled && change.landerPackets.Empty()) return;
  // The end of collection is let through even when the session already reports real time as off;
  // otherwise the last batch would not be asked for.
  if (change.kind != ChangeKind::FileLoaded && !session.RealTimeOn() &&
      change.kind != ChangeKind::RealTimeStopped) {
    return;
  }
  OnChange(change.kind, LiveSourceOf(session));
}

void LiveArchiver::OnChange(ChangeKind kind, const LiveSource& source) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    switch (kind) {
      case ChangeKind::FileLoaded:
        // Collection ended by a load: what was told of is still written.
        break;
      case ChangeKind::RealTimeStarted:
      case ChangeKind::LogRestarted:
        source_ = source;
        startTime_ = ArchiveTimeNow();
        ++told_;
        break;
      default:
        // told_ is raised only once a source is held. Run relies on this when it dereferences
        // source_ without a test.
        if (!source_) return;
        // The tables or the byte order as they are now.
        source_->configuration = source.configuration;
        // Path and format stay those of the start of collection.
        source_->byteReverse = source.byteReverse;
        ++told_;
        break;
    }
  }
  wake_.notify_all();
}

LiveArchiveStatus LiveArchiver::Status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

bool LiveArchiver::WaitUpToDate(double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return done_.wait_for(lock, std::chrono::duration<double>(seconds),
                        [&] { return archived_ == told_; });
}

void LiveArchiver::Run() {
  std::optional<CampaignArchive> archive;
  std::unique_lock<std::mutex> lock(mutex_);
  // An hour back, so the first batch is due at once.
  auto lastBatch = Clock::now() - std::chrono::hours(1);
  const auto batch =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(batchSeconds_));
  while (true) {
    wake_.wait(lock, [&] { return stop_ || archived_ != told_; });
    // Reached with nothing pending only when stop_ ended the wait. After a failure the counters
    // still differ, so the wait above passes at once and the timed wait below sets the pace.
    if (archived_ == told_) return;
    // New packets wait at most half a batch time for more to come with
    // them; a failed batch is tried again a batch time later.  On stopping,
    // one last batch, unless the archive is not answering.
    const bool paused = status_.state == LiveArchiveState::Paused;
    if (stop_ && paused) return;
    // With a batch time of 2 s, the next batch is due 1 s after the last one began, or 2 s after
    // it if that one failed.
    const auto due = lastBatch + (paused ? batch : batch / 2);
    // Only stopping cuts this wait short; further changes just raise told_ and go with the same
    // batch.
    if (!stop_) wake_.wait_until(lock, due, [&] { return stop_; });
    const std::uint64_t told = told_;
    const LiveSource source = *source_;
    const std::string start = startTime_;
    // A paused archiver stays paused, and says so, until a batch works.
    if (!paused) status_.state = LiveArchiveState::Archiving;
    lastBatch = Clock::now();
    lock.unlock();

    std::optional<ArchiveError> error;
    ArchiveAddOutcome outcome;
    if (!archive) {
      CampaignArchive::OpenResult opened = CampaignArchive::Open(url_, DbOpenMode::Create, wait_);
      if (opened.archive) {
        archive = std::move(opened.archive);
      } else {
        error = opened.error;
      }
    }
    if (archive) {
      ArchiveAddRequest request{source.path, source.format, source.byteReverse,
                                source.configuration};
      request.startTime = start;
      outcome = archive->Add(request);
      if (outcome.Failed()) {
        error = outcome.error;
        // Opened afresh next time: the connection may be gone.
        archive.reset();
      }
    }

    lock.lock();
    if (error) {
      ++status_.failures;
      status_.state = LiveArchiveState::Paused;
      status_.message = "Archiving paused (collection goes on; tried again every " +
                        std::to_string(static_cast<int>(batchSeconds_ + 0.5)) +
                        " s): " + error->message;
      if (stop_) return;
      continue;
    }
    status_.failures = 0;
    status_.recording = outcome.recordingId;
    status_.bytes = outcome.bytes;
    // The count copied before the write, not told_ as it is now: if 5 was copied and told_ has
    // reached 7, archived_ becomes 5, the state stays Archiving and the loop runs again.
    archived_ = told;
    status_.state = archived_ == told_ ? LiveArchiveState::UpToDate : LiveArchiveState::Archiving;
    status_.message = "Archiving to " + archive->Name() + ": recording " +
                      std::to_string(outcome.recordingId) + ", " + GroupedNumber(outcome.bytes) +
                      " bytes";
    done_.notify_all();
  }
}

}  // namespace taviron
