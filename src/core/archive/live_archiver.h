#pragma once

// Archiving while collecting: during real time the new lander packets of
// the log go into the campaign archive in batches, as one growing
// recording, so that another workstation's Campaign window or a dashboard
// sees the live session.  The archiver learns of new packets from the
// session's change records and writes on a thread of its own, never on
// the caller's.  A fault of the archive (a lost network, a server that is
// down) never stops collection: archiving pauses, says so, and catches up
// with everything the log gained meanwhile on the next batch that works.
//
// The first batch adds the log as a file is added; from then on the
// archiver follows the log with a session of its own, as collection does,
// and a batch reads, hashes and writes only the packets that came since
// the last one (and judges again only the short test and spectrum they may
// complete).  A batch that fails because the archive does not answer is
// appended again once it does.  A restarted log, another byte order,
// calibration or limits table, or a recording changed by another program
// make the next batch add the log afresh, which catches up with whatever
// the archive lacks.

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
  // Lander packets the log holds: the first one's reception is the start
  // time of the recording.
  std::int64_t landerPackets = 0;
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
  // Batches that worked: those that added the whole log (the first, and
  // the first after a fault or a new log) and those that appended only
  // the new packets.
  std::int64_t wholeLogAdds = 0;
  std::int64_t appends = 0;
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
  // begins a recording whose start time is the moment its first lander
  // packet was told of (now, when the log holds one already); a poll tells
  // of new packets; the end of collection writes a last batch; a load of a
  // file ends archiving.
  void OnChange(const ChangeRecord& change, const Session& session);
  // The same with the source given (the session's, taken on the caller's
  // thread).
  void OnChange(ChangeKind kind, const LiveSource& source);

  LiveArchiveStatus Status() const;
  // Waits until all that was told of is archived (true), or `seconds`
  // have passed (false).
  bool WaitUpToDate(double seconds);

 private:
  struct Growing;
  void Run();
  // One batch, on the worker thread: appended to the recording followed,
  // else an add of the whole log (which the following batches then follow).
  ArchiveAddOutcome Batch(CampaignArchive& archive, const LiveSource& source,
                          const std::string& start, bool afresh, bool& appended);
  void Follow(CampaignArchive& archive, const LiveSource& source, const ArchiveAddOutcome& added);

  const std::string url_;
  const DbWaitPolicy wait_;
  const double batchSeconds_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::optional<LiveSource> source_;
  std::string startTime_;
  // The next batch adds the whole log: a new log, byte order or tables.
  bool afresh_ = true;
  // The worker's own: the log it follows and what it archived of it.
  std::unique_ptr<Growing> growing_;
  std::uint64_t told_ = 0;      // changes told of that bring packets
  std::uint64_t archived_ = 0;  // of them, archived
  bool stop_ = false;
  LiveArchiveStatus status_;
  std::thread worker_;
};

}  // namespace taviron
