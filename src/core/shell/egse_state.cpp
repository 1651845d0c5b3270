/*
 * Builds and refreshes the state a run works on: StartUp fills a new state from the file list and
 * the configuration tables, and Load, StartRealTime and Poll then fill its packet store. Each of
 * these three takes its options from MakeClassifyOptions, so the sensor table must be in place
 * before telemetry is read. Load and StartRealTime gather packets apart from the live store and
 * move them in only after success. Poll extends the live store in place and relies on the
 * DataFileName and Format the other two leave behind.
 */
#include "core/shell/egse_state.h"

#include <cstdio>
#include <fstream>

#include "core/calibration/field_reader.h"
#include "core/shell/paths.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

std::string EgseState::ConfigPath(std::string_view relative) const {
  return JoinConfigPath(BaseDirectory, relative);
}

ClassifyOptions EgseState::MakeClassifyOptions(ProgressFn progress) const {
  ClassifyOptions o;
  o.byteReverse = ByteReverse;
  o.sensorOffsets = Sensors.ByteOffsets();
  o.progress = std::move(progress);
  return o;
}

std::optional<LoadError> EgseState::Load(const std::string& path, FileFormat format,
                                         ProgressFn progress) {
  LoadResult r = LoadTelemetryFile(path, format, MakeClassifyOptions(std::move(progress)));
  // The loader's own error wins; the general message covers a load that gave neither store nor
  // error. No member has been assigned yet, so the former file stays loaded.
  if (!r.store) return r.error ? r.error : LoadError{"Cannot load " + path};
  store = std::move(*r.store);
  DataFileName = path;
  Format = format;
  HousekeepingIndex = 1;
  AuxiliaryIndex = 0;
  InformationIndex = 0;
  return std::nullopt;
}

std::optional<LoadError> EgseState::StartRealTime(const std::string& path, ProgressFn progress) {
  // The binary open of the count creates a missing log.
  if (FileLength(path) < 0) {
    // Append mode creates the file but keeps whatever another program wrote since the length
    // check; "wb" would empty it.
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return LoadError{"Cannot open the real-time log " + path};
    std::fclose(f);
  }
  PacketStore fresh;
  bool cancelled = false;
  // The flag carries the cancel out of the poll. Once set it stays set, so a later progress call
  // that agrees to go on cannot revive the load.
  const ClassifyOptions o = MakeClassifyOptions([&](double f) {
    if (progress && !progress(f)) cancelled = true;
    return !cancelled;
  });
  fresh.SensorBytes.Reset(static_cast<int>(o.sensorOffsets.size()));
  PollGrowingFile(fresh, path, FileFormat::CSS, o);
  // The packets read so far are dropped with `fresh`; the live store, name and format stay as they
  // were.
  if (cancelled) return LoadError{"", true};
  Save_Packet_Counts(fresh);
  store = std::move(fresh);
  DataFileName = path;
  Format = FileFormat::CSS;
  HousekeepingIndex = 1;
  AuxiliaryIndex = 0;
  InformationIndex = 0;
  return std::nullopt;
}

std::int64_t EgseState::Poll() {
  if (!IsBinaryFormat(Format) || DataFileName.empty()) return 0;
  return PollGrowingFile(store, DataFileName, Format, MakeClassifyOptions());
}

namespace {

// Blank lines are kept, because StartUp finds its values by line position.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    lines.push_back(line);
  }
  return true;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

}  // namespace

// All is gathered in the local `s` and moved into the result at the very end, so the result holds
// either a complete state or the first error met.
StartupResult StartUp(const std::string& workingDirectory,
                      const std::optional<std::string>& baseDirOverride) {
  StartupResult r;
  EgseState s;
  std::string logLine;
  if (baseDirOverride) {
    s.BaseDirectory = *baseDirOverride;
  } else {
    std::string dir = workingDirectory.empty() ? std::string(".") : workingDirectory;
    const std::string listPath = dir + "/" + std::string(kFileListName);
    std::vector<std::string> lines;
    if (!ReadLines(listPath, lines)) {
      r.error = ConfigError{listPath, "Cannot open the file list " + listPath +
                                          " (it must stand in the working directory)"};
      return r;
    }
    if (lines.size() < 2 || Trim(lines[1]).empty()) {
      r.error = ConfigError{listPath, listPath +
                                          ": line 2 must name the base directory of "
                                          "the configuration folder"};
      return r;
    }
    s.BaseDirectory = Trim(lines[1]);
    if (lines.size() >= 3) logLine = Trim(lines[2]);
    // A relative base directory is relative to the file list's folder.
    const std::string platform = ToPlatformPath(s.BaseDirectory);
    // With the list in /data/run, "cfg" becomes /data/run/cfg. Testing the platform form lets
    // C:\cfg, which turns into /cfg, count as absolute.
    if (!platform.empty() && platform[0] != '/' && dir != ".") {
      s.BaseDirectory = dir + "/" + s.BaseDirectory;
    }
  }
  // The default also applies with baseDirOverride, since no list is read then. Unlike the base
  // directory, a relative log path gets no folder put before it.
  s.RealTimeLogPath = ToPlatformPath(logLine.empty() ? std::string(kDefaultRealTimeLog) : logLine);

  auto tc = LoadThermocoupleTable(s.ConfigPath(kNTypePath));
  if (!tc.table) {
    r.error = tc.error;
    return r;
  }
  s.Thermocouple = std::move(*tc.table);
  auto sensors = LoadSensorTable(s.ConfigPath(kSensorsPath));
  if (!sensors.table) {
    r.error = sensors.error;
    return r;
  }
  s.Sensors = std::move(*sensors.table);
  s.ColdJunctionEmf = 0;
  auto pressure = LoadPressureCalibration(s.ConfigPath(kPressurePath));
  if (!pressure.table) {
    r.error = pressure.error;
    return r;
  }
  s.Pressure = std::move(*pressure.table);
  s.ByteReverse = true;
  r.state = std::move(s);
  return r;
}

}  // namespace taviron
