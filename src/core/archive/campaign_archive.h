#pragma once

// The campaign archive: every recording of a test campaign in one database
// (SQLite on one desk, PostgreSQL for a team), with what the windows
// compute from it, so that questions across recordings are one query.
//
// A recording is known by its content, the SHA-256 of its bytes: adding an
// unchanged file again does nothing, and adding a file that has grown since
// (a real-time log) adds only its new packets.  Each add is one
// transaction: a fault, a cancel, a kill or a lost connection leaves
// nothing of it.  Writers that meet (two workstations at once) are retried.

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/archive/archive_engine.h"
#include "core/archive/archive_url.h"
#include "core/shell/session.h"
#include "core/telemetry/loader.h"

namespace taviron {

struct ArchiveError {
  DbFault fault = DbFault::Other;
  // Names the archive (without a password) and the cause.
  std::string message;
  bool Cancelled() const { return fault == DbFault::Cancelled; }
};

struct ArchiveAddRequest {
  std::string path;
  FileFormat format = FileFormat::None;
  bool byteReverse = true;
  // The tables the file is converted with (the workstation's, with its
  // pressure calibration as edited).
  SessionConfiguration configuration;
};

enum class ArchiveAddKind { Added, Grown, Unchanged };

struct ArchiveAddOutcome {
  std::optional<ArchiveError> error;
  ArchiveAddKind kind = ArchiveAddKind::Unchanged;
  std::int64_t recordingId = 0;
  std::int64_t informationRows = 0;
  std::int64_t housekeepingRows = 0;
  std::int64_t shortTests = 0;
  std::int64_t spectra = 0;
  int attempts = 0;
  // Seconds spent loading, hashing, and writing (the housekeeping rows
  // alone, conversion included, and everything up to the commit).
  double loadSeconds = 0;
  double hashSeconds = 0;
  double housekeepingSeconds = 0;
  double writeSeconds = 0;
  bool Failed() const { return error.has_value(); }
};

struct ArchivedRecording {
  std::int64_t id = 0;
  std::string path;
  std::string format;
  bool byteReverse = true;
  std::int64_t size = 0;
  std::string sha256;
  std::string addedAt;    // first add, UTC
  std::string updatedAt;  // last add that brought packets
  PacketCounts counts;
  std::int64_t testsPassed = 0;
  std::int64_t testsFailed = 0;
  std::int64_t testsNotJudged = 0;
};

enum class ArchiveTable { Events, Tests, Housekeeping, Spectra };

struct ArchiveQuery {
  ArchiveTable table = ArchiveTable::Events;
  std::optional<std::int64_t> recording;
  // Events: the information kind; housekeeping and spectra: their kind;
  // tests: the mode.  Matched case-insensitively with the label's spaces
  // trimmed, or as the start of one kind.
  std::optional<std::string> kind;
  // Events: words that the decoded lines hold; tests: words of the
  // message or the failures.  Case is ignored.
  std::string text;
  // Housekeeping: the sensors to show (all when empty).
  std::vector<int> sensors;
  // Lander time bounds, inclusive.
  std::optional<std::int64_t> from;
  std::optional<std::int64_t> to;
  char delimiter = ',';
};

class CampaignArchive {
 public:
  ~CampaignArchive();
  CampaignArchive(CampaignArchive&&) noexcept;
  CampaignArchive& operator=(CampaignArchive&&) noexcept;

  struct OpenResult;
  // Opens the archive at `url`, creating it (an SQLite file, or the tables
  // in a PostgreSQL database) or bringing its schema up to date.
  static OpenResult Open(const std::string& url);

  // The URL without a password.
  const std::string& Name() const { return name_; }
  DbEngine& Engine() { return *engine_; }

  // Loads the file with the request's tables, as the File menu does, and
  // adds what is not yet archived.  `progress` sees the load and the write
  // and may cancel either.
  ArchiveAddOutcome Add(const ArchiveAddRequest& request, const ProgressFn& progress = {});

  struct ListResult {
    std::vector<ArchivedRecording> recordings;
    std::optional<ArchiveError> error;
  };
  ListResult List();

  // Writes the rows of a query as an analysis table.
  std::optional<ArchiveError> Query(const ArchiveQuery& query, std::ostream& out);

  // `archive list` as an analysis table.
  static void WriteRecordingTable(const std::vector<ArchivedRecording>& recordings,
                                  std::ostream& out, char delimiter = ',');

 private:
  CampaignArchive(std::string name, std::unique_ptr<DbEngine> engine);
  ArchiveError Fault(const DbError& e) const;

  std::string name_;
  std::unique_ptr<DbEngine> engine_;
};

struct CampaignArchive::OpenResult {
  std::optional<CampaignArchive> archive;
  std::optional<ArchiveError> error;
};

// "Added", "Grown" or "Unchanged".
std::string_view AddKindName(ArchiveAddKind kind);

}  // namespace taviron
