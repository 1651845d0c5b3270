#pragma once

// The one session of a run: the packet store of the loaded file, the global
// values, the configuration tables and the selections.  Every operation
// that changes what the windows show returns one change record and
// publishes it to the listeners (in the workstation, the relay that tells
// every open window).  The command-line tool, the benchmarks and the tests
// drive the same operations, so they see exactly what the windows see.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/calibration/config_tables.h"
#include "core/calibration/conversion.h"
#include "core/calibration/converted_readings.h"
#include "core/display/lander_time.h"
#include "core/limits/limit_monitor.h"
#include "core/limits/limit_table.h"
#include "core/telemetry/byte_order.h"
#include "core/telemetry/loader.h"
#include "core/telemetry/packet_reader.h"
#include "core/telemetry/packet_store.h"
#include "core/telemetry/source_identity.h"

namespace taviron {

// Relative paths below BaseDirectory.
inline constexpr std::string_view kNTypePath = "\\EGSE_info\\N-Type.txt";
inline constexpr std::string_view kSensorsPath = "\\EGSE_info\\Sensors.txt";
inline constexpr std::string_view kPressurePath = "\\EGSE_info\\Pressure Sensors.txt";
inline constexpr std::string_view kDefaultPressurePath =
    "\\EGSE_info\\Default_Pressure Sensors.txt";
// Optional: without it no sensor has limits.
inline constexpr std::string_view kLimitsPath = "\\EGSE_info\\Limits.txt";
inline constexpr std::string_view kFileListName = "Taviron_Files.txt";
inline constexpr std::string_view kDefaultRealTimeLog =
    "c:\\windows\\desktop\\OSK - RIVU\\tmlog.dat";

// ---------------------------------------------------------------------------
// Change records

enum class ChangeKind : std::uint8_t {
  FileLoaded,          // a load from the File menu (or the tool): a new store
  RealTimeStarted,     // the real-time log loaded from lander packet 1
  RealTimeStopped,     // collection off; the store stays as it is
  Polled,              // a poll appended the new lander packets of the log
  ByteOrderChanged,    // Byte Reverse toggled: every later word reads the other way
  CalibrationChanged,  // the pressure calibration or the cold-junction EMF
  FileTruncated,       // the loaded file is now shorter than when it was read
  FileGone,            // the loaded file no longer exists
  FileRestored,        // the loaded file is back at (at least) its size
  LimitsChanged,       // the limits table was replaced: every state is evaluated again
  LogRestarted,        // the real-time log is another file now: read again from lander packet 1
  TimeFormatChanged,   // lander times are written the other way (seconds or d hh:mm:ss)
  FileChanged,         // the loaded file was replaced or written since it was read
};
inline constexpr int kChangeKindCount = 13;
std::string_view ChangeKindName(ChangeKind kind);
// What the export entries and Add to Archive say before anything is loaded.
// The real-time log is written by the lander's test equipment as a CSS
// file (282-byte lander packets).
inline constexpr FileFormat kRealTimeLogFormat = FileFormat::CSS;

inline constexpr const char* kNoFileLoadedText = "Please load an EGSE data file";
// What the windows and the notice say of a LogRestarted change.
inline constexpr std::string_view kLogRestartedText =
    "The real-time log restarted: read again from its first packet";

// Entries first..last of a list (1-based); empty when last < first.
struct EntryRange {
  std::int64_t first = 1;
  std::int64_t last = 0;
  bool Empty() const { return last < first; }
  std::int64_t Size() const { return Empty() ? 0 : last - first + 1; }
  bool operator==(const EntryRange&) const = default;
};

struct ChangeRecord {
  ChangeKind kind = ChangeKind::FileLoaded;
  // Numbers every published change: 1, 2, 3, ...
  std::uint64_t serial = 0;
  // What the windows show was derived from this generation of the session.
  // Every change but a poll and switching collection off starts a new
  // generation: whatever a window derived from the store or the file before
  // (an index, a decoding, converted values) is to be rebuilt.  A poll keeps
  // the generation and only appends.
  std::uint64_t generation = 0;
  // Entries of each list (indexed by ListId) that this change brought: after
  // a new generation every entry, after a poll the appended ones.
  std::array<EntryRange, 3> added{};
  // Lander packets brought, in the same sense.
  EntryRange landerPackets;

  const EntryRange& Added(ListId list) const { return added[static_cast<size_t>(list)]; }
  // True when the store now describes another file (a load, the start of
  // collection, a restarted log): selections start again from the top.
  bool NewFile() const {
    return kind == ChangeKind::FileLoaded || kind == ChangeKind::RealTimeStarted ||
           kind == ChangeKind::LogRestarted;
  }
  // True when a window that derived its picture from generation `shown`
  // must rebuild it.
  bool Outdates(std::uint64_t shown) const { return generation != shown; }
};

// ---------------------------------------------------------------------------
// Configuration read at start-up.
struct SessionConfiguration {
  std::string BaseDirectory;    // as written in Taviron_Files.txt (Windows-style)
  std::string RealTimeLogPath;  // platform form
  ThermocoupleTable Thermocouple;
  SensorTable Sensors;
  PressureCalibrationTable Pressure;
  LimitTable Limits;  // empty when the configuration folder has no Limits.txt
};

// What a load gives: the change it published, or the fault (or cancel)
// that left everything as it was.
struct LoadOutcome {
  std::optional<ChangeRecord> change;
  std::optional<LoadError> error;
  bool Failed() const { return !change.has_value(); }
  // The fault's text ("" after a cancel).
  std::string Message() const { return error ? error->message : std::string(); }
};

// The real-time log read from lander packet 1 apart from the session.  The
// request copies everything the read needs, so the read may run on a
// worker thread while the session goes on untouched; the session takes the
// finished read in on its own thread, as one change.
struct LogReadRequest {
  std::string path;
  // The byte order set when asked; no progress function.
  ClassifyOptions options;
  // The session's generation when asked: a restarted log read for an older
  // one is dropped.
  std::uint64_t generation = 0;
};
struct LogRead {
  LogReadRequest request;
  PacketStore store;
  // The log as it was opened for the read.
  SourceIdentity identity;
};
struct LogReadOutcome {
  std::optional<LogRead> read;
  // The fault, or a cancel, when there is no read.
  std::optional<LoadError> error;
};
// Opens the log and reads its complete lander packets on worker threads,
// as a load reads a file.  Touches no session; `progress` is called on the
// calling thread.
LogReadOutcome ReadLogAfresh(const LogReadRequest& request, const ProgressFn& progress = {});
// Before collection starts: the log's folder must exist; a missing log is
// created empty, anything but a regular file is refused.
std::optional<LoadError> PrepareRealTimeLog(const std::string& log);

// What one poll found, when a restarted log is left to the caller to read.
struct PollStep {
  std::optional<ChangeRecord> change;
  // The log is not the file read any more (shorter, replaced, rewritten):
  // nothing was read or changed; it is to be read again from lander packet
  // 1 (RealTimeLogRequest, ReadLogAfresh, TakeRestartedLog).
  bool logRestarted = false;
};

// How the file at the loaded path compares with what the store was built
// from: still that file (perhaps grown), shorter, gone, or another file or
// other bytes (replaced, or written without growing).
enum class LoadedFileState : std::uint8_t { Present, Truncated, Gone, Changed };

class Session {
 public:
  using Listener = std::function<void(const ChangeRecord&)>;

  Session();
  explicit Session(SessionConfiguration configuration);

  // ---- the loaded file
  const PacketStore& Store() const { return store_; }
  const PacketCounts& Counts() const { return store_.Counts; }
  const std::string& DataFileName() const { return dataFileName_; }
  FileFormat Format() const { return format_; }
  std::string_view FileFormatName() const { return FormatName(format_); }
  bool ByteReverse() const { return byteReverse_; }
  // The Byte Reverse setting the store was classified with: the packet
  // lists and sensor bytes follow it until the file is loaded again.
  bool StoreByteReverse() const { return storeByteReverse_; }
  bool RealTimeOn() const { return realTimeOn_; }
  LoadedFileState FileState() const { return fileState_; }
  // True while the file at the loaded path is the one the store was built
  // from: only then may a window read packets from it.
  bool FileReadable() const { return fileState_ == LoadedFileState::Present; }
  // The size in bytes of the file state the store was last built or grown
  // from.
  std::int64_t LoadedSize() const { return identity_.stamp.size; }
  // What the store was built from: the file's stamp, the bytes read and
  // its first and last lander packets.
  const SourceIdentity& LoadedIdentity() const { return identity_; }
  std::uint64_t Generation() const { return generation_; }

  // ---- configuration
  const std::string& BaseDirectory() const { return config_.BaseDirectory; }
  const std::string& RealTimeLogPath() const { return config_.RealTimeLogPath; }
  void SetRealTimeLogPath(std::string path) { config_.RealTimeLogPath = std::move(path); }
  const ThermocoupleTable& Thermocouple() const { return config_.Thermocouple; }
  const SensorTable& Sensors() const { return config_.Sensors; }
  const PressureCalibrationTable& Pressure() const { return config_.Pressure; }
  double ColdJunctionEmf() const { return coldJunctionEmf_; }  // microvolts
  ConversionTables Tables() const {
    return {&config_.Thermocouple, &config_.Sensors, &config_.Pressure};
  }
  // The converted readings of this generation (rebuilt with every new
  // generation; never written by a window).
  const ConvertedReadings& Readings() const { return *readings_; }
  const LimitTable& Limits() const { return config_.Limits; }
  // The limit states of this generation, brought up to date with every
  // published change before the listeners are told.
  const LimitMonitor& Monitor() const { return monitor_; }
  // BaseDirectory & relative (Windows-style), in platform form.
  std::string ConfigPath(std::string_view relative) const;
  ClassifyOptions MakeClassifyOptions(ProgressFn progress = {}) const;

  // ---- selections: set through the session by the windows that choose
  // them (the Test menu, the summary and the lists that open a window at
  // an entry).  A selection changes nothing the windows derive from the
  // store, so setting one publishes nothing: the window that chose shows
  // the window it chose for.  A new file starts them again (housekeeping
  // at entry 1, the others at 0).
  const std::string& TestMode() const { return testMode_; }  // "Cruise Phase" or "EAFT"
  std::int64_t HousekeepingIndex() const { return housekeepingIndex_; }
  std::int64_t AuxiliaryIndex() const { return auxiliaryIndex_; }
  std::int64_t InformationIndex() const { return informationIndex_; }
  std::int64_t SelectedTestEntry() const { return selectedTestEntry_; }
  void SetTestMode(std::string mode) { testMode_ = std::move(mode); }
  void SetHousekeepingIndex(std::int64_t entry) { housekeepingIndex_ = entry; }
  void SetAuxiliaryIndex(std::int64_t entry) { auxiliaryIndex_ = entry; }
  void SetInformationIndex(std::int64_t entry) { informationIndex_ = entry; }
  void SetSelectedTestEntry(std::int64_t entry) { selectedTestEntry_ = entry; }

  // ---- changes.  Each publishes its record to the listeners and returns
  // it; a failed or cancelled operation changes nothing and publishes
  // nothing.

  // A full load: on success the store, DataFileName and FileFormat are
  // replaced, the counts saved and collection is off.
  LoadOutcome Load(const std::string& path, FileFormat format, ProgressFn progress = {});
  // Takes a store built elsewhere (a synthetic one in tests and benchmarks)
  // as if it had been loaded from `path`.
  ChangeRecord Adopt(PacketStore store, const std::string& path, FileFormat format);
  // Switching collection on: loads RealTimeLogPath() as CSS from lander
  // packet 1 (a missing log is created empty; a missing folder is an
  // error).  While collection is on, the same reads the log again from
  // lander packet 1 in the Byte Reverse set now and goes on collecting.
  LoadOutcome StartRealTime(ProgressFn progress = {});
  // The same in steps, for a read on another thread: PrepareRealTimeLog,
  // then ReadLogAfresh of this request, then StartRealTime with the read.
  LogReadRequest RealTimeLogRequest() const;
  // Takes a read of the log made apart from the session: the store (in the
  // byte order it was read in) and collection on, published as
  // RealTimeStarted.
  ChangeRecord StartRealTime(LogRead read);
  // Switching collection off (no change when it is off).
  std::optional<ChangeRecord> StopRealTime();
  // One poll of the growing file: the new complete lander packets are
  // classified (in the byte order of the store) and appended, and the
  // counts saved.  Nothing is published when the file has not grown.  A
  // file that is no longer the one read (shorter, another inode or device,
  // or its first or last lander packet read changed) is never appended to:
  // while collecting, the log is read again from lander packet 1 as a new
  // generation (LogRestarted); otherwise nothing is read and
  // CheckLoadedFile tells.
  std::optional<ChangeRecord> Poll();
  // The same poll, but a restarted log is only told (PollStep::logRestarted)
  // for the caller to read apart from the session.
  PollStep PollAppending();
  // Takes the read of a restarted log, published as LogRestarted; nothing
  // when collection is off now, the session reads another file, or another
  // change came since the request (the read is stale).
  std::optional<ChangeRecord> TakeRestartedLog(LogRead read);
  ChangeRecord SetByteReverse(bool byteReverse);
  ChangeRecord SetColdJunctionEmf(double microvolts);
  ChangeRecord SetPressureCalibration(PressureCalibrationTable table);
  // Replaces the limits table (after the limits dialog saved it): a new
  // generation, published as LimitsChanged.
  ChangeRecord SetLimitTable(LimitTable table);
  // How every window writes lander times.  Not a new generation: what the
  // windows derived stays, only its texts are written again.  Published as
  // TimeFormatChanged, also when the format was already set.
  ChangeRecord SetTimeFormat(LanderTimeFormat format);
  LanderTimeFormat TimeFormat() const { return timeFormat_; }
  // A lander time in the format set now.
  std::string LanderTimeText(std::int64_t seconds) const {
    return FormatLanderTime(seconds, timeFormat_);
  }
  // Looks at the loaded file: the first time it is found shorter than when
  // it was read, gone, or changed (replaced by another file, or written
  // without growing), that is published; so is its coming back as it was.
  std::optional<ChangeRecord> CheckLoadedFile();

  // ---- listeners, called in the order they subscribed.  A listener
  // removed while a change is being published (by itself or by another
  // listener) is not called afterwards; one added then is first told of
  // the next change.
  int Subscribe(Listener listener);
  void Unsubscribe(int id);
  std::uint64_t LastSerial() const { return serial_; }

 private:
  ChangeRecord Publish(ChangeKind kind, bool newGeneration, const PacketCounts& before);
  void TakeStore(PacketStore store, const std::string& path, FileFormat format,
                 SourceIdentity identity, LoadedFileState state = LoadedFileState::Present);
  void TakeLogRead(LogRead read);
  LimitInputs MakeLimitInputs() const;

  SessionConfiguration config_;
  PacketStore store_;
  std::string dataFileName_;
  FileFormat format_ = FileFormat::None;
  bool byteReverse_ = true;
  bool storeByteReverse_ = true;
  double coldJunctionEmf_ = 0;
  bool realTimeOn_ = false;
  LanderTimeFormat timeFormat_ = LanderTimeFormat::Seconds;

  std::string testMode_;
  std::int64_t housekeepingIndex_ = 0;
  std::int64_t auxiliaryIndex_ = 0;
  std::int64_t informationIndex_ = 0;
  std::int64_t selectedTestEntry_ = 0;

  // The loaded file as it was read.
  LoadedFileState fileState_ = LoadedFileState::Present;
  SourceIdentity identity_;

  std::uint64_t serial_ = 0;
  std::uint64_t generation_ = 0;
  std::shared_ptr<const ConvertedReadings> readings_;
  LimitMonitor monitor_;
  // Listeners by id; a removed one is left empty until no publication runs.
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
  int publishing_ = 0;
};

// A reader of the packets of the loaded file, in the byte order set now.
PacketReader OpenPacketReader(const Session& session);

// Whether the loaded file (or the real-time log) reads far better in the
// other byte order, asked after a load, when collection starts, after a
// restarted log and after the first polls.
struct ByteOrderAdvice {
  ByteOrderCheck check;
  // Say so, and offer to read it again in the other order.
  bool advise = false;
  // The log has too few lander packets to judge yet: ask again after the
  // next poll that brings more.
  bool askAgain = false;
};
ByteOrderAdvice AdviseByteOrder(const Session& session);

// What the windows and the main window say of the loaded file when it is
// not as it was read: "" while it is.
std::string LoadedFileNotice(const Session& session);

// What a window shows instead of a packet while the loaded file is not as
// it was read: a first line, the path, a last line; and a short form for a
// single row.  Empty while it is.
struct FileNoticeLines {
  std::string first;
  std::string last;
  std::string row;
};
FileNoticeLines FileNoticeLinesOf(const Session& session);

// ---------------------------------------------------------------------------
struct StartupResult {
  std::optional<Session> session;
  std::optional<ConfigError> error;
};

// Start-up: reads Taviron_Files.txt in `workingDirectory` (line 2 =
// BaseDirectory; an optional line 3 = the real-time log path), the three
// configuration tables and the optional limits file.  `baseDirOverride`,
// when given, replaces line 2 and the file-list file is not needed.
// `limitsFile`, when given, is read instead of the Limits.txt of the
// configuration folder, and must exist.
StartupResult StartUp(const std::string& workingDirectory,
                      const std::optional<std::string>& baseDirOverride = std::nullopt,
                      const std::optional<std::string>& limitsFile = std::nullopt);

}  // namespace taviron
