#pragma once

// The campaign archive: every recording of a test campaign in one database
// (SQLite on one desk, PostgreSQL for a team), with what the windows
// compute from it, so that questions across recordings are one query.
//
// A recording is known by its content, whatever its path (content_index.h):
// adding a file that holds the same bytes, or only the first bytes of a
// recording, does nothing; adding a file that begins with all the bytes of
// a recording (a real-time log that has grown) adds only its new packets
// to that recording; a file that only begins like one is a recording of
// its own.  Each add is one
// transaction: a fault, a cancel, a kill or a lost connection leaves
// nothing of it.  Writers that meet (two workstations at once) are retried.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/archive_engine.h"
#include "core/archive/archive_schema.h"
#include "core/archive/archive_url.h"
#include "core/archive/content_index.h"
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
  // Reads again, in this format and byte order, the recording whose bytes
  // the file holds (all of them: the same file, or grown).
  bool replace = false;
  // The wall-clock time of the first packet ("2026-12-18T22:51:23Z"), or
  // empty when not known; a grown recording keeps the start time it has.
  std::string startTime = {};
};

enum class ArchiveAddKind { Added, Grown, Unchanged, Replaced };

struct ArchiveAddOutcome {
  std::optional<ArchiveError> error;
  ArchiveAddKind kind = ArchiveAddKind::Unchanged;
  std::int64_t recordingId = 0;
  // The bytes of the file that were added (or found archived).
  std::int64_t bytes = 0;
  // What the user is to know besides: the file is only the first bytes of
  // the recording, or it grew while it was added.
  std::string note;
  // Refused because the file holds (all) the bytes of this recording,
  // archived in another format or byte order (archivedAs, "CSS with Byte
  // Reverse off"): an add with `replace` reads it again.
  std::int64_t replaceable = 0;
  std::string archivedAs;
  std::int64_t informationRows = 0;
  std::int64_t housekeepingRows = 0;
  std::int64_t shortTests = 0;
  std::int64_t shortTestItems = 0;
  std::int64_t spectra = 0;
  std::int64_t limitTransitions = 0;
  std::int64_t auxiliaryReadings = 0;
  std::int64_t spectrumBins = 0;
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
  // The worst limit state its housekeeping reached ("GREEN" without
  // limits or transitions).
  std::string worstLimitState = "GREEN";
  // What the team noted of it; startTime is the wall clock of its first
  // packet, UTC ("2026-12-18T22:51:23Z"), empty when not known.
  std::string testName;
  std::string unit;  // unit or model: "QM", "FM", ...
  std::string operatorName;
  std::string notes;
  std::string startTime;
  // The day it ran ("2026-12-18"): of its start time, else of its first add.
  std::string Day() const { return (startTime.empty() ? addedAt : startTime).substr(0, 10); }
};

// The notes of `archive annotate`: each field given is set (an empty text
// clears it), the others kept.
struct RecordingNotes {
  std::optional<std::string> testName;
  std::optional<std::string> unit;
  std::optional<std::string> operatorName;
  std::optional<std::string> notes;
  // Any of "2026-12-18T22:51:23Z", "2026-12-18 23:51:23+01:00",
  // "2026-12-18T22:51" or "2026-12-18" (a time without a zone is UTC).
  std::optional<std::string> startTime;
};

// A time as the archive stores it ("2026-12-18T22:51:23Z") from the
// forms RecordingNotes takes; nothing, with `error` set, for any other
// text.
std::optional<std::string> ParseArchiveTime(std::string_view text, std::string& error);

// What the Campaign window and `archive list` filter recordings by; an
// empty field matches every recording.
struct RecordingFilter {
  // Words that the path, test name, operator or notes hold (case ignored).
  std::string text;
  std::string unit;     // the unit, case ignored
  std::string verdict;  // "Passed" (tests, none failed), "Fail" (one failed), "Not judged"
  std::string fromDay;  // "2026-12-01": ran on that day or later
  std::string toDay;    // ran on that day or earlier
};
bool MatchesFilter(const ArchivedRecording& recording, const RecordingFilter& filter);

// The other recordings of the same test name as recording `id` (case and
// outer spaces ignored), in the order they ran; none without a test name.
std::vector<std::int64_t> RunsOfSameTest(const std::vector<ArchivedRecording>& recordings,
                                         std::int64_t id);

// The short tests of recordings side by side: one row per test mode and
// test number within the recording (the n-th test of the mode), with each
// recording's verdict and failures ("" where it has no such test), and
// under it every item of the result pages with each recording's value and
// verdict.
struct ShortTestComparison {
  std::vector<std::int64_t> recordings;
  struct Item {
    std::string page;
    std::string item;
    // Per recording: the cells ("113.1\t3.5") and "Pass", "Fail" or
    // "missing (packet n)"; both "" where the recording has no such item.
    std::vector<std::string> values;
    std::vector<std::string> verdicts;
    bool verdictDiffers = false;
    bool valueDiffers = false;
  };
  struct Row {
    std::string mode;
    int number = 0;
    std::vector<std::string> verdicts;  // "Passed", "Fail", "Not judged" or ""
    std::vector<std::string> failures;
    bool differs = false;  // verdicts or failures not all the same
    std::vector<Item> items;
  };
  std::vector<Row> rows;
};

// The comparison as lines of a table, as the Campaign window shows it and
// `archive query compare` writes it: per test a line (its verdicts, the
// failures as its values) followed by a line per item.
struct ComparisonLine {
  std::string mode;
  int test = 0;
  std::string page;  // "" on the test's line
  std::string item;
  // "verdict" when the verdicts differ, else "value" when the values (or
  // the failures) do, else "".
  std::string differs;
  std::vector<std::string> values;
  std::vector<std::string> verdicts;
};
std::vector<ComparisonLine> ComparisonLines(const ShortTestComparison& comparison);
void WriteComparisonTable(const ShortTestComparison& comparison, std::ostream& out,
                          char delimiter = ',');

// A recording's housekeeping as the archive holds it, for a trend drawn
// from the archive: every entry in entry order with the engineering values
// stored of it (the housekeeping window's, thermocouples corrected by the
// AD590 reading of the same packet), and where its short tests start.
struct ArchivedHousekeeping {
  ArchivedRecording recording;
  // Entry k of the recording is entries[k - 1]: its lander packet, kind,
  // sequence count and lander time (no file position: no bytes are read).
  std::vector<PacketEntry> entries;
  // values[(k - 1) * kArchiveSensors + (s - 1)]: sensor s of entry k; NaN
  // where the archive holds no value (a sensor its tables did not have).
  std::vector<double> values;
  struct TestStart {
    std::string mode;  // "Cruise Phase" or "EAFT"
    std::int64_t firstEntry = 0;
    std::int64_t landerTime = 0;
  };
  // By first entry, then mode.
  std::vector<TestStart> shortTests;
  double Value(std::int64_t k, int sensor) const;
};

enum class ArchiveTable { Events, Tests, Items, Housekeeping, Spectra, Limits };

struct ArchiveQuery {
  ArchiveTable table = ArchiveTable::Events;
  std::optional<std::int64_t> recording;
  // Events: the information kind; housekeeping and spectra: their kind;
  // tests and items: the mode.  Matched case-insensitively with the label's spaces
  // trimmed, or as the start of one kind.
  std::optional<std::string> kind;
  // Events: words that the decoded lines hold; tests: words of the
  // message or the failures; items: words of the page or the item.  Case
  // is ignored.
  std::string text;
  // Housekeeping: the sensors to show (all when empty); limits: the
  // sensors whose transitions are listed (all when empty).
  std::vector<int> sensors;
  // Limits: only transitions into these states ("RED" and "YELLOW" stand
  // for both sides); all when empty.
  std::vector<std::string> states;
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
  // Opens the archive at `url`.  Create makes it (an SQLite file, or the
  // tables in a PostgreSQL database) or brings its schema up to date;
  // Change needs it there; Read needs it there and only reads (an older
  // schema is read as it is).  `wait` bounds and tells waiting for a lock.
  static OpenResult Open(const std::string& url, DbOpenMode mode = DbOpenMode::Create,
                         const DbWaitPolicy& wait = {});

  // The URL without a password.
  const std::string& Name() const { return name_; }
  DbEngine& Engine() { return *engine_; }

  // Loads the file with the request's tables, as the File menu does, and
  // adds what is not yet archived.  `progress` sees the load and the write
  // and may cancel either.
  ArchiveAddOutcome Add(const ArchiveAddRequest& request, const ProgressFn& progress = {});

  // A live batch: appends to recording `recording` what the session `state`
  // (the log, loaded and polled by the archiver) holds beyond what was
  // archived of it, with `index` the content index of the log's first
  // index.size bytes (its complete lander packets).  Only the new packets
  // are written, and what they complete (the last short test and spectrum
  // archived are judged again).  Refused, changing nothing, when the
  // archive holds the recording otherwise than `fromSize` bytes of SHA-256
  // `fromSha256` (another program changed it): a full add then catches up.
  // A recording without a start time gets `startTime` (when not empty).
  ArchiveAddOutcome Append(Session& state, const ContentIndex& index, std::int64_t recording,
                           std::int64_t fromSize, const std::string& fromSha256,
                           const std::string& startTime = {});

  struct ListResult {
    std::vector<ArchivedRecording> recordings;
    std::optional<ArchiveError> error;
  };
  ListResult List();

  // Sets the notes of a recording.
  std::optional<ArchiveError> Annotate(std::int64_t recording, const RecordingNotes& notes);

  // The short tests of the recordings side by side.
  struct ComparisonResult {
    ShortTestComparison comparison;
    std::optional<ArchiveError> error;
  };
  ComparisonResult CompareShortTests(const std::vector<std::int64_t>& recordings);

  // The housekeeping and short-test starts of recording `id`; `progress`
  // sees the reading and may cancel it.
  struct HousekeepingResult {
    std::optional<ArchivedHousekeeping> housekeeping;
    std::optional<ArchiveError> error;
  };
  HousekeepingResult ReadHousekeeping(std::int64_t id, const ProgressFn& progress = {});

  // Text that changes whenever a recording is added, grows, is annotated
  // or removed: what a window looks at to know when to read the list
  // again.  Empty when the archive cannot be read.
  std::string ChangeStamp();

  // Removes a recording and everything archived of it.
  std::optional<ArchiveError> Remove(std::int64_t recording);

  // Writes the rows of a query as an analysis table.
  std::optional<ArchiveError> Query(const ArchiveQuery& query, std::ostream& out);

  // `archive list` as an analysis table.
  static void WriteRecordingTable(const std::vector<ArchivedRecording>& recordings,
                                  std::ostream& out, char delimiter = ',');

 private:
  CampaignArchive(std::string name, std::unique_ptr<DbEngine> engine);
  ArchiveError Fault(const DbError& e) const;
  // Runs `change` in a write transaction, retried when writers meet, when
  // the archive holds the recording.
  std::optional<ArchiveError> ChangeRecording(std::int64_t recording,
                                              const std::function<void()>& change);

  std::string name_;
  std::unique_ptr<DbEngine> engine_;
};

struct CampaignArchive::OpenResult {
  std::optional<CampaignArchive> archive;
  std::optional<ArchiveError> error;
};

// "Added", "Grown", "Unchanged" or "Replaced".
std::string_view AddKindName(ArchiveAddKind kind);

// Whether the file at the recording's path still begins with the bytes
// archived (the SHA-256 of its first `size` bytes): "" when it does, else
// what is different; nothing when `progress` cancelled.
std::optional<std::string> CheckArchivedFile(const ArchivedRecording& recording,
                                             const ProgressFn& progress = {});

// 564000 as "564,000".
std::string GroupedNumber(std::int64_t value);

}  // namespace taviron
