#pragma once

// Archiving while collecting: during real time the new lander packets of
// the log go into the campaign archive in batches, as one growing
// recording, so that another workstation's Campaign window or a dashboard
// sees the live session.  The archiver learns of new packets from the
// session's change records and writes on a thread of its own, never on
// the caller's.  A fault of the archive (a lost network, a server that is
// down) never stops collection: archiving pauses, says so, and catches up
// with everything the log gained meanwhile on the next batch that works.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/archive/campaign_archive.h"
#include "core/shell/session.h"

namespace taviron {

// What the archiver takes of a session: the log it collects from, how it
// reads it, and the tables it converts with.
struct LiveSource {
  std::string path;
  FileFormat format = FileFormat::CSS;
  bool byteReverse = true;
  SessionConfiguration configuration;
};
LiveSource LiveSourceOf(const Session& session);

enum class LiveArchiveState : std::uint8_t {
  Idle,       // not collecting
  Archiving,  // a batch is written
  UpToDate,   // every packet told of is archived
  Paused,     // the last batch failed; it is tried again
};

struct LiveArchiveStatus {
  LiveArchiveState state = LiveArchiveState::Idle;
  // "Archiving to sqlite:/...: recording 3, 12,345 lander packets" or why
  // it paused.
  std::string message;
  std::int64_t recording = 0;
  std::int64_t bytes = 0;  // of the log, archived
  int failures = 0;        // batches that failed since the last that worked
};

class LiveArchiver {
 public:
  // `batchSeconds`: new packets are archived at most this long after they
  // were told of (while the archive answers); a paused archiver tries again
  // as often.
  LiveArchiver(std::string url, DbWaitPolicy wait = {}, double batchSeconds = 2);
  // Writes the last batch (when the archive answers) and ends the thread.
  ~LiveArchiver();
  LiveArchiver(const LiveArchiver&) = delete;
  LiveArchiver& operator=(const LiveArchiver&) = delete;

  // A change of the session.  The start of collection (or a restarted log)
  // begins a recording whose start time is now; a poll tells of new
  // packets; the end of collection writes a last batch; a load of a file
  // ends archiving.
  void OnChange(const ChangeRecord& change, const Session& session);
  // The same with the source given (the session's, taken on the caller's
  // thread).
  void OnChange(ChangeKind kind, const LiveSource& source);

  LiveArchiveStatus Status() const;
  // Waits until all that was told of is archived (true), or `seconds`
  // have passed (false).
  bool WaitUpToDate(double seconds);

 private:
  void Run();

  const std::string url_;
  const DbWaitPolicy wait_;
  const double batchSeconds_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::optional<LiveSource> source_;
  std::string startTime_;
  std::uint64_t told_ = 0;      // changes told of that bring packets
  std::uint64_t archived_ = 0;  // of them, archived
  bool stop_ = false;
  LiveArchiveStatus status_;
  std::thread worker_;
};

}  // namespace taviron
