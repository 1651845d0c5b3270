#include "core/archive/live_archiver.h"

#include <chrono>

#include "core/archive/archive_facts.h"
#include "core/archive/archive_schema.h"

namespace taviron {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

struct LiveArchiver::Growing {
  Growing(const SessionConfiguration& configuration, FileFormat format)
      : session(configuration), index(format) {}
  Session session;
  ContentIndexBuilder index;
  std::int64_t recording = 0;
  // What the archive holds of the log.
  std::int64_t size = 0;
  std::string sha256;
};

LiveSource LiveSourceOf(const Session& session) {
  LiveSource s;
  s.path = session.DataFileName();
  s.format = session.Format();
  s.byteReverse = session.ByteReverse();
  s.configuration = ConfigurationOf(session);
  s.landerPackets = session.Counts().LanderPacketCount;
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
    case ChangeKind::LimitsChanged:
    case ChangeKind::ByteOrderChanged:
    case ChangeKind::FileLoaded:
      break;
    default:
      return;
  }
  // A poll that brought no lander packet has nothing to archive.
  if (change.kind == ChangeKind::Polled && change.landerPackets.Empty()) return;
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
        startTime_ = source.landerPackets > 0 ? ArchiveTimeNow() : std::string();
        afresh_ = true;
        ++told_;
        break;
      default:
        if (!source_) return;
        // The tables or the byte order as they are now.
        if (kind == ChangeKind::ByteOrderChanged || kind == ChangeKind::CalibrationChanged ||
            kind == ChangeKind::LimitsChanged) {
          afresh_ = true;
        }
        source_->configuration = source.configuration;
        source_->byteReverse = source.byteReverse;
        if (startTime_.empty() && source.landerPackets > 0) startTime_ = ArchiveTimeNow();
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
  auto lastBatch = Clock::now() - std::chrono::hours(1);
  const auto batch =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(batchSeconds_));
  while (true) {
    wake_.wait(lock, [&] { return stop_ || archived_ != told_; });
    if (archived_ == told_) return;
    // New packets wait at most half a batch time for more to come with
    // them; a failed batch is tried again a batch time later.  On stopping,
    // one last batch, unless the archive is not answering.
    const bool paused = status_.state == LiveArchiveState::Paused;
    if (stop_ && paused) return;
    const auto due = lastBatch + (paused ? batch : batch / 2);
    if (!stop_) wake_.wait_until(lock, due, [&] { return stop_; });
    const std::uint64_t told = told_;
    const LiveSource source = *source_;
    const std::string start = startTime_;
    const bool afresh = afresh_;
    afresh_ = false;
    // A paused archiver stays paused, and says so, until a batch works.
    if (!paused) status_.state = LiveArchiveState::Archiving;
    lastBatch = Clock::now();
    lock.unlock();

    std::optional<ArchiveError> error;
    ArchiveAddOutcome outcome;
    bool appended = false;
    if (!archive) {
      CampaignArchive::OpenResult opened = CampaignArchive::Open(url_, DbOpenMode::Create, wait_);
      if (opened.archive) {
        archive = std::move(opened.archive);
      } else {
        error = opened.error;
      }
    }
    if (archive) {
      outcome = Batch(*archive, source, start, afresh, appended);
      if (outcome.Failed()) {
        error = outcome.error;
        // Opened afresh next time: the connection may be gone.
        archive.reset();
      }
    }

    lock.lock();
    // A batch that failed after a new log was told of still adds it afresh.
    if (error && afresh) afresh_ = true;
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
    ++(appended ? status_.appends : status_.wholeLogAdds);
    status_.recording = outcome.recordingId;
    status_.bytes = outcome.bytes;
    archived_ = told;
    status_.state = archived_ == told_ ? LiveArchiveState::UpToDate : LiveArchiveState::Archiving;
    status_.message = "Archiving to " + archive->Name() + ": recording " +
                      std::to_string(outcome.recordingId) + ", " + GroupedNumber(outcome.bytes) +
                      " bytes";
    done_.notify_all();
  }
}

ArchiveAddOutcome LiveArchiver::Batch(CampaignArchive& archive, const LiveSource& source,
                                      const std::string& start, bool afresh, bool& appended) {
  appended = false;
  if (afresh) growing_.reset();
  if (growing_) {
    Growing& g = *growing_;
    const std::optional<ChangeRecord> polled = g.session.Poll();
    const bool sameLog = !polled || polled->kind == ChangeKind::Polled;
    const std::int64_t complete = g.session.Counts().LanderPacketCount * RecordSize(source.format);
    if (sameLog && g.index.Extend(source.path, complete)) {
      const ContentIndex& index = g.index.Index();
      ArchiveAddOutcome outcome =
          archive.Append(g.session, index, g.recording, g.size, g.sha256, start);
      if (!outcome.Failed()) {
        g.size = index.size;
        g.sha256 = index.sha256;
        appended = true;
        return outcome;
      }
      // An archive that did not answer (or was full or busy) rolled the
      // batch back and still holds the recording as it was followed: the
      // next batch appends again, with what the log gained meanwhile.  Only
      // a recording that is no longer what was archived is added afresh.
      if (outcome.error->fault != DbFault::Other && outcome.error->fault != DbFault::Corrupt) {
        return outcome;
      }
    }
    // Not followed any further: the whole log is added, as after a fault.
    growing_.reset();
  }
  ArchiveAddRequest request{source.path, source.format, source.byteReverse, source.configuration};
  request.startTime = start;
  ArchiveAddOutcome outcome = archive.Add(request);
  if (!outcome.Failed()) Follow(archive, source, outcome);
  return outcome;
}

void LiveArchiver::Follow(CampaignArchive& archive, const LiveSource& source,
                          const ArchiveAddOutcome& added) {
  // The session follows the log as collection does.
  if (source.format != kRealTimeLogFormat || added.recordingId == 0) return;
  SessionConfiguration configuration = source.configuration;
  configuration.RealTimeLogPath = source.path;
  auto g = std::make_unique<Growing>(configuration, source.format);
  g->session.SetByteReverse(source.byteReverse);
  if (g->session.StartRealTime().Failed()) return;
  g->recording = added.recordingId;
  try {
    auto q = archive.Engine().Prepare("SELECT size, sha256 FROM recording WHERE id = ?");
    q->BindInt(1, added.recordingId);
    if (!q->Step()) return;
    g->size = q->Int(0);
    g->sha256 = q->Text(1);
  } catch (const DbError&) {
    return;
  }
  // Only a recording that is the log as it was added (not a longer one it
  // is the beginning of) is appended to.
  if (g->size != added.bytes) return;
  const std::int64_t complete = g->session.Counts().LanderPacketCount * RecordSize(source.format);
  if (!g->index.Extend(source.path, complete)) return;
  growing_ = std::move(g);
}

}  // namespace taviron
