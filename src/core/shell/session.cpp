#include "core/shell/session.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "core/shell/paths.h"
#include "core/telemetry/input_file.h"
#include "core/telemetry/telemetry_file.h"
#include "core/telemetry/telemetry_reader.h"

namespace taviron {

std::string_view ChangeKindName(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::FileLoaded:
      return "file loaded";
    case ChangeKind::RealTimeStarted:
      return "real time started";
    case ChangeKind::RealTimeStopped:
      return "real time stopped";
    case ChangeKind::Polled:
      return "polled";
    case ChangeKind::ByteOrderChanged:
      return "byte order changed";
    case ChangeKind::CalibrationChanged:
      return "calibration changed";
    case ChangeKind::FileTruncated:
      return "file truncated";
    case ChangeKind::FileGone:
      return "file gone";
    case ChangeKind::FileRestored:
      return "file restored";
    case ChangeKind::LimitsChanged:
      return "limits changed";
    case ChangeKind::LogRestarted:
      return "log restarted";
    case ChangeKind::TimeFormatChanged:
      return "time format changed";
    case ChangeKind::FileChanged:
      return "file changed";
  }
  return "";
}

Session::Session() : readings_(std::make_shared<const ConvertedReadings>(Tables())) {}

Session::Session(SessionConfiguration configuration)
    : config_(std::move(configuration)),
      readings_(std::make_shared<const ConvertedReadings>(Tables())) {
  // Every sensor with limits is listed, GREEN, before anything is loaded.
  monitor_.Evaluate(MakeLimitInputs());
}

LimitInputs Session::MakeLimitInputs() const {
  LimitInputs in;
  in.store = &store_;
  in.readings = readings_.get();
  in.limits = &config_.Limits;
  in.generation = generation_;
  in.entries =
      std::clamp<std::int64_t>(store_.Counts.HousekeepingCount, 0, store_.HousekeepingList.Count());
  return in;
}

std::string Session::ConfigPath(std::string_view relative) const {
  return JoinConfigPath(config_.BaseDirectory, relative);
}

ClassifyOptions Session::MakeClassifyOptions(ProgressFn progress) const {
  ClassifyOptions o;
  o.byteReverse = byteReverse_;
  o.sensorOffsets = config_.Sensors.ByteOffsets();
  o.progress = std::move(progress);
  return o;
}

// ---------------------------------------------------------------------------
// Listeners

int Session::Subscribe(Listener listener) {
  const int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void Session::Unsubscribe(int id) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->first == id) {
      // While a change is being published the entry only goes quiet (the
      // loop is walking the list); it is dropped when the publication ends.
      if (publishing_ > 0) {
        it->second = nullptr;
      } else {
        listeners_.erase(it);
      }
      return;
    }
  }
}

ChangeRecord Session::Publish(ChangeKind kind, bool newGeneration, const PacketCounts& before) {
  ChangeRecord r;
  r.kind = kind;
  r.serial = ++serial_;
  if (newGeneration) ++generation_;
  r.generation = generation_;
  const PacketCounts& now = store_.Counts;
  const auto range = [&](std::int64_t was, std::int64_t is) {
    return newGeneration ? EntryRange{1, is} : EntryRange{was + 1, is};
  };
  r.added[static_cast<size_t>(ListId::Housekeeping)] =
      range(before.HousekeepingCount, now.HousekeepingCount);
  r.added[static_cast<size_t>(ListId::Science)] = range(before.ScienceCount, now.ScienceCount);
  r.added[static_cast<size_t>(ListId::Information)] =
      range(before.InformationCount, now.InformationCount);
  r.landerPackets = range(before.LanderPacketCount, now.LanderPacketCount);
  // Whatever the windows derive from this change reads the same converted
  // values and the same limit states.
  if (newGeneration) readings_ = std::make_shared<const ConvertedReadings>(Tables());
  monitor_.Update(MakeLimitInputs(), r);

  // A listener may subscribe or unsubscribe (itself or another) while it is
  // told: the list is walked by index up to the size it had, and a removed
  // listener is left empty until the outermost publication ends.
  struct Publishing {
    Session& s;
    explicit Publishing(Session& session) : s(session) { ++s.publishing_; }
    ~Publishing() {
      if (--s.publishing_ == 0) {
        std::erase_if(s.listeners_, [](const auto& entry) { return !entry.second; });
      }
    }
  } publishing(*this);
  const size_t count = listeners_.size();
  for (size_t i = 0; i < count && i < listeners_.size(); ++i) {
    if (!listeners_[i].second) continue;
    // A copy: the listener may unsubscribe itself while it runs.
    const Listener listener = listeners_[i].second;
    listener(r);
  }
  return r;
}

// ---------------------------------------------------------------------------
// Loading

void Session::TakeStore(PacketStore store, const std::string& path, FileFormat format,
                        SourceIdentity identity, LoadedFileState state) {
  store_ = std::move(store);
  dataFileName_ = path;
  format_ = format;
  storeByteReverse_ = byteReverse_;
  // Reset_Packet_Counts sets the viewer positions.
  housekeepingIndex_ = 1;
  auxiliaryIndex_ = 0;
  informationIndex_ = 0;
  identity_ = std::move(identity);
  fileState_ = state;
}

LoadOutcome Session::Load(const std::string& path, FileFormat format, ProgressFn progress) {
  LoadResult r = LoadTelemetryFile(path, format, MakeClassifyOptions(std::move(progress)));
  if (!r.store) return {std::nullopt, r.error ? *r.error : LoadError{"Cannot load " + path}};
  Save_Packet_Counts(*r.store);
  TakeStore(std::move(*r.store), path, format, std::move(r.identity));
  realTimeOn_ = false;
  return {Publish(ChangeKind::FileLoaded, true, {}), std::nullopt};
}

ChangeRecord Session::Adopt(PacketStore store, const std::string& path, FileFormat format) {
  Save_Packet_Counts(store);
  // The file as it stands now is taken for what the store was built from.
  const PositionedFile file(path);
  TakeStore(std::move(store), path, format, SourceIdentityOf(file, format, file.Size()),
            file.IsOpen() ? LoadedFileState::Present : LoadedFileState::Gone);
  realTimeOn_ = false;
  return Publish(ChangeKind::FileLoaded, true, {});
}

LogReadOutcome ReadLogAfresh(const LogReadRequest& request, const ProgressFn& progress) {
  LogReadOutcome out;
  InputFault fault;
  PositionedFile file;
  if (!file.Open(request.path, &fault)) {
    out.error = LoadError{"Cannot read the real-time log " + fault.Text(request.path) +
                          "\nReal-time data collection stays off."};
    return out;
  }
  LogRead read;
  read.request = request;
  bool cancelled = false;
  ClassifyOptions o = request.options;
  o.progress = [&](double f) {
    if (progress && !progress(f)) cancelled = true;
    return !cancelled;
  };
  read.store.SensorBytes.Reset(static_cast<int>(o.sensorOffsets.size()));
  // The whole log on worker threads, as a load reads a file.
  if (!ReadGrowingFileAfresh(read.store, file, kRealTimeLogFormat, o) || cancelled) {
    out.error = LoadError{"", true};
    return out;
  }
  Save_Packet_Counts(read.store);
  read.identity =
      SourceIdentityOf(file, kRealTimeLogFormat, PolledBytes(file.Size(), kRealTimeLogFormat));
  out.read = std::move(read);
  return out;
}

std::optional<LoadError> PrepareRealTimeLog(const std::string& log) {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(log, ec).parent_path();
  if (!std::filesystem::is_directory(folder, ec)) {
    return LoadError{"The folder of the real-time log does not exist: " + folder.string() +
                     "\nReal-time data collection stays off."};
  }
  // The binary open of the count creates a missing log; anything but a
  // regular file is refused (a FIFO would never end, a folder never grow).
  if (std::optional<InputFault> fault = CheckInputFile(log)) {
    if (fault->kind != InputFaultKind::Missing) {
      return LoadError{"Cannot read the real-time log " + fault->Text(log) +
                       "\nReal-time data collection stays off."};
    }
    std::FILE* f = std::fopen(log.c_str(), "ab");
    if (!f) return LoadError{"Cannot open the real-time log " + PrintablePath(log)};
    std::fclose(f);
  }
  return std::nullopt;
}

LogReadRequest Session::RealTimeLogRequest() const {
  LogReadRequest r;
  r.path = config_.RealTimeLogPath;
  r.options = MakeClassifyOptions();
  r.generation = generation_;
  return r;
}

void Session::TakeLogRead(LogRead read) {
  const bool byteReverse = read.request.options.byteReverse;
  TakeStore(std::move(read.store), read.request.path, kRealTimeLogFormat, std::move(read.identity));
  // The lists follow the byte order they were read in, even when Byte
  // Reverse was changed while the read ran.
  storeByteReverse_ = byteReverse;
}

LoadOutcome Session::StartRealTime(ProgressFn progress) {
  if (std::optional<LoadError> fault = PrepareRealTimeLog(config_.RealTimeLogPath)) {
    return {std::nullopt, std::move(fault)};
  }
  LogReadOutcome r = ReadLogAfresh(RealTimeLogRequest(), progress);
  if (!r.read) return {std::nullopt, std::move(r.error)};
  return {StartRealTime(std::move(*r.read)), std::nullopt};
}

ChangeRecord Session::StartRealTime(LogRead read) {
  TakeLogRead(std::move(read));
  realTimeOn_ = true;
  return Publish(ChangeKind::RealTimeStarted, true, {});
}

ChangeRecord Session::SetTimeFormat(LanderTimeFormat format) {
  timeFormat_ = format;
  return Publish(ChangeKind::TimeFormatChanged, false, store_.Counts);
}

std::optional<ChangeRecord> Session::StopRealTime() {
  if (!realTimeOn_) return std::nullopt;
  realTimeOn_ = false;
  return Publish(ChangeKind::RealTimeStopped, false, store_.Counts);
}

std::optional<ChangeRecord> Session::Poll() {
  PollStep step = PollAppending();
  if (!step.logRestarted) return std::move(step.change);
  LogReadOutcome r = ReadLogAfresh(RealTimeLogRequest());
  if (!r.read) return std::nullopt;
  return TakeRestartedLog(std::move(*r.read));
}

PollStep Session::PollAppending() {
  PollStep step;
  const TelemetryReader* reader = ReaderOf(format_);
  if (!reader || !reader->CanPoll() || dataFileName_.empty()) return step;
  // One open file for the identity check and the read: what is compared is
  // what is read.
  const PositionedFile file(dataFileName_);
  if (!file.IsOpen()) return step;
  if (!IsStillTheFileRead(CompareWithIdentity(identity_, file))) {
    // Never spliced: a restarted log is read again from its first packet.
    step.logRestarted = realTimeOn_ && dataFileName_ == config_.RealTimeLogPath;
    return step;
  }
  const PacketCounts before = store_.Counts;
  ClassifyOptions o = MakeClassifyOptions();
  // The new packets join lists classified in the store's byte order.
  o.byteReverse = storeByteReverse_;
  if (PollGrowingFile(store_, file, format_, o) <= 0) return step;
  Save_Packet_Counts(store_);
  identity_ = SourceIdentityOf(file, format_, PolledBytes(file.Size(), format_));
  // A file back after it was missed is told by CheckLoadedFile, as a new
  // generation.
  step.change = Publish(ChangeKind::Polled, false, before);
  return step;
}

std::optional<ChangeRecord> Session::TakeRestartedLog(LogRead read) {
  if (!realTimeOn_ || read.request.generation != generation_ ||
      read.request.path != config_.RealTimeLogPath || dataFileName_ != read.request.path) {
    return std::nullopt;
  }
  TakeLogRead(std::move(read));
  return Publish(ChangeKind::LogRestarted, true, {});
}

ChangeRecord Session::SetByteReverse(bool byteReverse) {
  byteReverse_ = byteReverse;
  return Publish(ChangeKind::ByteOrderChanged, true, {});
}

ChangeRecord Session::SetColdJunctionEmf(double microvolts) {
  coldJunctionEmf_ = microvolts;
  return Publish(ChangeKind::CalibrationChanged, true, {});
}

ChangeRecord Session::SetPressureCalibration(PressureCalibrationTable table) {
  config_.Pressure = std::move(table);
  return Publish(ChangeKind::CalibrationChanged, true, {});
}

ChangeRecord Session::SetLimitTable(LimitTable table) {
  config_.Limits = std::move(table);
  return Publish(ChangeKind::LimitsChanged, true, {});
}

std::optional<ChangeRecord> Session::CheckLoadedFile() {
  if (dataFileName_.empty()) return std::nullopt;
  const PositionedFile file(dataFileName_);
  LoadedFileState now = LoadedFileState::Gone;
  if (file.IsOpen()) {
    switch (CompareWithIdentity(identity_, file)) {
      case FileMatch::Same:
      case FileMatch::Grown:
        now = LoadedFileState::Present;
        break;
      case FileMatch::Shorter:
        now = LoadedFileState::Truncated;
        break;
      case FileMatch::Replaced:
      case FileMatch::Rewritten:
        now = LoadedFileState::Changed;
        break;
    }
  }
  if (now == fileState_) return std::nullopt;
  fileState_ = now;
  switch (now) {
    case LoadedFileState::Gone:
      return Publish(ChangeKind::FileGone, true, {});
    case LoadedFileState::Truncated:
      return Publish(ChangeKind::FileTruncated, true, {});
    case LoadedFileState::Changed:
      return Publish(ChangeKind::FileChanged, true, {});
    case LoadedFileState::Present:
      break;
  }
  return Publish(ChangeKind::FileRestored, true, {});
}

PacketReader OpenPacketReader(const Session& session) {
  return PacketReader(session.DataFileName(), session.Format(), session.ByteReverse(),
                      &session.Store().OskRecordOffsets);
}

ByteOrderAdvice AdviseByteOrder(const Session& session) {
  ByteOrderAdvice a;
  if (!IsBinaryFormat(session.Format()) || session.DataFileName().empty()) return a;
  a.check = CheckByteOrder(session.DataFileName(), session.Format(), session.ByteReverse());
  a.advise = a.check.otherOrderBetter;
  a.askAgain = session.RealTimeOn() && !a.advise && a.check.records < kByteOrderSettledRecords;
  return a;
}

std::string LoadedFileNotice(const Session& session) {
  if (session.DataFileName().empty()) return "";
  const std::string& path = session.DataFileName();
  switch (session.FileState()) {
    case LoadedFileState::Gone:
      return "The loaded file " + path +
             " is not there any more: nothing more can be read from it.";
    case LoadedFileState::Truncated:
      return "The loaded file " + path + " is shorter than when it was loaded (" +
             std::to_string(std::max<std::int64_t>(FileLength(path), 0)) + " bytes now, " +
             std::to_string(session.LoadedSize()) +
             " then): its packets are not read until it is loaded again.";
    case LoadedFileState::Changed:
      return "The loaded file " + path +
             " was replaced or written since it was loaded: its packets are not read until it "
             "is loaded again.";
    case LoadedFileState::Present:
      break;
  }
  return "";
}

FileNoticeLines FileNoticeLinesOf(const Session& session) {
  switch (session.FileState()) {
    case LoadedFileState::Gone:
      return {"The loaded file is not there any more:", "nothing more can be read from it.",
              "(the file is not there any more)"};
    case LoadedFileState::Truncated:
      return {"The loaded file is shorter than when it was loaded:",
              "load it again to see its packets.", "(the file is shorter than when loaded)"};
    case LoadedFileState::Changed:
      return {"The loaded file was replaced or written since it was loaded:",
              "load it again to see its packets.", "(the file was changed since it was loaded)"};
    case LoadedFileState::Present:
      break;
  }
  return {};
}

// ---------------------------------------------------------------------------
// Start-up

namespace {

// Only the first lines of the file list are read: line 1 is ignored, line 2
// names the base directory and line 3 (optional) the real-time log.  Each is
// at most a path's length, 4096 bytes on this system, so reading a little
// more than three such lines settles them; the rest of the file is not read.
constexpr size_t kFileListLines = 3;
constexpr size_t kMaxFileListLine = 4096;

// Splits the start of the file list into its first lines; line ends are
// CR LF, LF or CR alone.  Returns a fault text, or "".
std::string ReadFileList(const std::string& path, std::vector<std::string>& lines) {
  std::string text;
  bool complete = false;
  const std::string shown = PrintablePath(path);
  if (std::optional<InputFault> fault =
          ReadInputPrefix(path, kFileListLines * (kMaxFileListLine + 2), text, complete)) {
    if (fault->kind == InputFaultKind::Missing) {
      return "Cannot open the file list " + shown + " (it must stand in the working directory)";
    }
    return "Cannot read the file list " + shown + ": it " + fault->what;
  }
  size_t i = 0;
  while (lines.size() < kFileListLines && i < text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    const bool cut = end == text.size() && !complete;
    if (end - i > kMaxFileListLine || cut) {
      return shown + ": line " + std::to_string(lines.size() + 1) + " is longer than " +
             std::to_string(kMaxFileListLine) + " bytes, longer than any path";
    }
    std::string line = text.substr(i, end - i);
    if (line.find('\0') != std::string::npos) {
      return shown + ": line " + std::to_string(lines.size() + 1) +
             " holds a NUL byte, which no path may hold: '" + Printable(line) + "'";
    }
    lines.push_back(std::move(line));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    i = end + 1;
  }
  return "";
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

}  // namespace

StartupResult StartUp(const std::string& workingDirectory,
                      const std::optional<std::string>& baseDirOverride,
                      const std::optional<std::string>& limitsFile) {
  StartupResult r;
  SessionConfiguration c;
  std::string logLine;
  if (baseDirOverride) {
    c.BaseDirectory = *baseDirOverride;
  } else {
    std::string dir = workingDirectory.empty() ? std::string(".") : workingDirectory;
    const std::string listPath = dir + "/" + std::string(kFileListName);
    std::vector<std::string> lines;
    if (const std::string fault = ReadFileList(listPath, lines); !fault.empty()) {
      r.error = ConfigError{listPath, fault};
      return r;
    }
    if (lines.size() < 2 || Trim(lines[1]).empty()) {
      r.error = ConfigError{listPath, PrintablePath(listPath) +
                                          ": line 2 must name the base directory of "
                                          "the configuration folder"};
      return r;
    }
    c.BaseDirectory = Trim(lines[1]);
    if (lines.size() >= 3) logLine = Trim(lines[2]);
    // A relative base directory is relative to the file list's folder.
    const std::string platform = ToPlatformPath(c.BaseDirectory);
    if (!platform.empty() && platform[0] != '/' && dir != ".") {
      c.BaseDirectory = dir + "/" + c.BaseDirectory;
    }
  }
  c.RealTimeLogPath = ToPlatformPath(logLine.empty() ? std::string(kDefaultRealTimeLog) : logLine);

  const auto path = [&](std::string_view relative) {
    return JoinConfigPath(c.BaseDirectory, relative);
  };
  auto tc = LoadThermocoupleTable(path(kNTypePath));
  if (!tc.table) {
    r.error = tc.error;
    return r;
  }
  c.Thermocouple = std::move(*tc.table);
  auto sensors = LoadSensorTable(path(kSensorsPath));
  if (!sensors.table) {
    r.error = sensors.error;
    return r;
  }
  c.Sensors = std::move(*sensors.table);
  auto pressure = LoadPressureCalibration(path(kPressurePath));
  if (!pressure.table) {
    r.error = pressure.error;
    return r;
  }
  c.Pressure = std::move(*pressure.table);
  // Without a limits file no sensor has limits; one named is required.
  auto limits = LoadLimitTable(limitsFile ? *limitsFile : path(kLimitsPath), &c.Sensors);
  if (limitsFile && limits.missing) {
    r.error = ConfigError{*limitsFile, PrintablePath(*limitsFile) + ": file not found"};
    return r;
  }
  if (!limits.table) {
    r.error = limits.error;
    return r;
  }
  c.Limits = std::move(*limits.table);
  // The AD590 compensation is 0 and Byte Reverse is set from start-up on.
  r.session.emplace(std::move(c));
  return r;
}

}  // namespace taviron
