#pragma once

// What a window listens to for changes of a shared archive: every write to
// a PostgreSQL archive (an add, a grown recording, notes, a removal) is
// told on the channel "taviron_archive" as it commits, and a listener's
// socket becomes readable.  SQLite has no such channel: its readers poll.

#include <memory>
#include <string>

namespace taviron {

class PostgresEngine;

inline constexpr const char* kArchiveChannel = "taviron_archive";

class ArchiveListener {
 public:
  // Listens on the archive at `url` when it is a PostgreSQL one; Error()
  // says why not when it cannot.
  explicit ArchiveListener(const std::string& url);
  ~ArchiveListener();
  ArchiveListener(const ArchiveListener&) = delete;
  ArchiveListener& operator=(const ArchiveListener&) = delete;

  // The socket to watch for reading; -1 without a channel (SQLite, or the
  // connection lost).
  int Socket() const;
  // Whether a change was told since the last call.  A lost connection
  // ends the listening (Socket() is -1 then).
  bool TakeChanges();
  const std::string& Error() const { return error_; }
  // Whether the archive is a PostgreSQL one that is not listened to (the
  // connection could not be made or was lost): a new listener may be made
  // once the archive can be reached again.
  bool Lost() const { return postgres_ && !engine_; }

 private:
  std::unique_ptr<PostgresEngine> engine_;
  std::string error_;
  bool postgres_ = false;
};

}  // namespace taviron
