#include "core/archive/campaign_archive.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <future>
#include <map>
#include <random>
#include <thread>
#include <tuple>

#include "core/archive/analysis_table.h"
#include "core/archive/archive_facts.h"
#include "core/archive/archive_listener.h"
#include "core/archive/archive_schema.h"
#include "core/archive/content_index.h"
#include "core/archive/postgres_engine.h"
#include "core/archive/sqlite_engine.h"
#include "core/calibration/conversion.h"
#include "core/export/analysis_columns.h"
#include "core/export/auxiliary_export.h"
#include "core/export/housekeeping_export.h"
#include "core/export/spectra_export.h"
#include "core/limits/limit_monitor.h"
#include "core/shell/link_watch.h"
#include "core/spectra/spectrum_index.h"
#include "core/telemetry/input_file.h"
#include "core/telemetry/sha256.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

namespace {

// Writers that meet are retried this often before the add gives up.
constexpr int kMaxAttempts = 8;
constexpr std::int64_t kProgressRows = 4096;
// Shares of the progress bar: load, hash, write.
constexpr double kLoadShare = 0.35;
constexpr double kHashShare = 0.15;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A LIKE pattern that finds `word` anywhere, with the pattern characters of
// the word taken literally (escape character: backslash).
std::string ContainsPattern(std::string_view word) {
  std::string p = "%";
  for (char c : Lower(word)) {
    if (c == '%' || c == '_' || c == '\\') p.push_back('\\');
    p.push_back(c);
  }
  return p + "%";
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
    if (j > i) words.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

std::string ColourText(const Rgb& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

std::int64_t ColourValue(const Rgb& c) { return (c.r << 16) | (c.g << 8) | c.b; }

Rgb ColourOf(std::int64_t v) {
  return Rgb{static_cast<std::uint8_t>((v >> 16) & 0xff),
             static_cast<std::uint8_t>((v >> 8) & 0xff), static_cast<std::uint8_t>(v & 0xff)};
}

// The first entry of a list whose lander packet is `landerPacket` or later.
std::int64_t FirstEntryFrom(const EntryList& list, std::int64_t landerPacket) {
  const PacketEntry* p = std::partition_point(list.begin(), list.end(), [&](const PacketEntry& e) {
    return e.LanderPacketNumber < landerPacket;
  });
  return (p - list.begin()) + 1;
}

// The kinds a query's --kind is matched against, with padding spaces.
std::vector<std::string> KindsOf(ArchiveTable table) {
  std::vector<std::string> kinds;
  if (table == ArchiveTable::Tests || table == ArchiveTable::Items) {
    return {"Cruise Phase", "EAFT"};
  }
  for (int k = 0; k < kPacketKindCount; ++k) {
    const auto kind = static_cast<PacketKind>(k);
    const ListId list = ListOf(kind);
    const bool wanted = (table == ArchiveTable::Events && list == ListId::Information) ||
                        (table == ArchiveTable::Housekeeping && list == ListId::Housekeeping) ||
                        (table == ArchiveTable::Spectra &&
                         (kind == PacketKind::GcSpectrum || kind == PacketKind::IsotopeSpectrum));
    if (wanted) kinds.emplace_back(KindLabel(kind));
  }
  return kinds;
}

// The stored kind for the user's words: an exact match of the trimmed label
// first, then the one label that starts with them.
std::optional<std::string> ResolveKind(ArchiveTable table, const std::string& wanted,
                                       std::string& error) {
  const std::vector<std::string> kinds = KindsOf(table);
  const std::string w = Lower(Trimmed(wanted));
  std::vector<std::string> starting;
  for (const std::string& k : kinds) {
    const std::string t = Lower(Trimmed(k));
    if (t == w) return k;
    if (!w.empty() && t.compare(0, w.size(), w) == 0) starting.push_back(k);
  }
  if (starting.size() == 1) return starting.front();
  error = "the kind \"" + wanted + "\" is " + (starting.empty() ? "not known" : "not one kind") +
          "; the kinds are ";
  for (size_t i = 0; i < kinds.size(); ++i) {
    error += (i ? ", \"" : "\"") + std::string(Trimmed(kinds[i])) + "\"";
  }
  return std::nullopt;
}

const char* const kInformationColumns[] = {
    "recording_id", "entry",   "lander_packet", "kind",    "sequence_count", "lander_time",
    "line1",        "colour1", "line2",         "colour2", "line3",          "colour3",
    "line4",        "colour4", "line5",         "colour5", "search_text"};

std::vector<std::string> HousekeepingColumns() {
  std::vector<std::string> c = {"recording_id", "entry",          "lander_packet",
                                "kind",         "sequence_count", "lander_time"};
  for (int s = 1; s <= kArchiveSensors; ++s) c.push_back("s" + std::to_string(s));
  return c;
}

// The counts of a complete spectrum as its analysis export gives them:
// bins 0.. to the last one read, null (missing) where none was.
struct SpectrumCountRow {
  std::int64_t number = 0;
  std::vector<std::int64_t> counts;
  std::vector<bool> missing;
  std::int64_t bins = 0;  // read
};

// The count rows of the complete spectra from number `from` on; none for
// a file that has no spectrum counts.  Reads the store and the file only.
std::vector<SpectrumCountRow> SpectrumCountRows(const Session& state, std::int64_t from = 1) {
  std::vector<SpectrumCountRow> rows;
  const SpectrumIndex index = AssembleSpectrumIndex(state.Store());
  TelemetryFile file;
  if (!IsBinaryFormat(state.Format()) || !file.Open(state.DataFileName())) return rows;
  VisitSpectrumBins(state, index, file, from, index.Total(),
                    [&](std::int64_t n, const PacketEntry&, std::int64_t b, std::int64_t c) {
                      if (rows.empty() || rows.back().number != n) rows.push_back({n, {}, {}, 0});
                      SpectrumCountRow& row = rows.back();
                      const size_t bin = static_cast<size_t>(b);
                      if (row.counts.size() <= bin) {
                        row.counts.resize(bin + 1, 0);
                        row.missing.resize(bin + 1, true);
                      }
                      row.counts[bin] = c;
                      row.missing[bin] = false;
                      ++row.bins;
                      return true;
                    });
  return rows;
}

// One add's writing, inside its transaction.
class AddWriter {
 public:
  AddWriter(DbEngine& db, Session& state, const ProgressFn& progress, ArchiveAddOutcome& outcome)
      : db_(db), state_(state), progress_(progress), outcome_(outcome) {}

  void Information(std::int64_t recording, std::int64_t from) {
    auto w =
        Writer("information_packet", recording, state_.Store().InformationList.Count() - from + 1,
               {std::begin(kInformationColumns), std::end(kInformationColumns)});
    VisitInformationFacts(state_, from, [&](const InformationFact& f) {
      const PacketEntry& e = *f.packet;
      w->Int(recording);
      w->Int(f.entry);
      w->Int(e.LanderPacketNumber);
      w->Text(Trimmed(e.KindLabel()));
      w->Int(e.SequenceCount);
      w->Int(e.LanderTime);
      for (const DecodedLine& line : f.decoding.lines) {
        w->Text(line.text);
        w->Int(ColourValue(line.color));
      }
      w->Text(SearchText(f.decoding));
      w->EndRow();
      ++outcome_.informationRows;
      Step();
      return true;
    });
    w->Finish();
  }

  void Housekeeping(std::int64_t recording, std::int64_t from) {
    const auto t0 = Clock::now();
    auto w = Writer("housekeeping_packet", recording,
                    state_.Store().HousekeepingList.Count() - from + 1, HousekeepingColumns());
    HousekeepingValues values(state_);
    std::array<double, kArchiveSensors> v{};
    const EntryList& list = state_.Store().HousekeepingList;
    for (std::int64_t k = std::max<std::int64_t>(from, 1); k <= list.Count(); ++k) {
      const PacketEntry& e = list[k];
      w->Int(recording);
      w->Int(k);
      w->Int(e.LanderPacketNumber);
      w->Text(Trimmed(e.KindLabel()));
      w->Int(e.SequenceCount);
      w->Int(e.LanderTime);
      values.Values(k, v);
      for (int s = 1; s <= kArchiveSensors; ++s) {
        if (s <= values.Sensors()) {
          w->Real(v[static_cast<size_t>(s - 1)]);
        } else {
          w->Null();
        }
      }
      w->EndRow();
      ++outcome_.housekeepingRows;
      Step();
    }
    w->Finish();
    outcome_.housekeepingSeconds = Since(t0);
  }

  // The transitions the limits monitor found from housekeeping entry
  // `from` on (it evaluated the whole file, so states carry over).
  void LimitTransitions(std::int64_t recording, std::int64_t from) {
    auto w =
        db_.BulkWriter("limit_transition", {"recording_id", "entry", "sensor", "lander_time",
                                            "label", "value", "state", "previous", "severity"});
    for (const LimitTransition& t : state_.Monitor().Transitions()) {
      if (t.entry < from) continue;
      w->Int(recording);
      w->Int(t.entry);
      w->Int(t.sensor);
      w->Int(t.landerTime);
      w->Text(t.label);
      w->Real(t.value);
      w->Text(LimitStateName(t.state));
      w->Text(LimitStateName(t.previous));
      w->Int(Severity(t.state));
      w->EndRow();
      ++outcome_.limitTransitions;
    }
    w->Finish();
  }

  // The short tests with their verdicts, then every item of each.
  void ShortTests(std::int64_t recording, const std::vector<ShortTestFact>& facts) {
    auto w = db_.BulkWriter("short_test", {"recording_id", "mode", "first_entry", "sequence_count",
                                           "lander_time", "verdict", "message", "failures"});
    for (const ShortTestFact& t : facts) {
      w->Int(recording);
      w->Text(t.mode);
      w->Int(t.firstEntry);
      w->Int(t.sequenceCount);
      w->Int(t.landerTime);
      w->Text(t.verdict);
      w->Text(t.message);
      w->Text(t.failures);
      w->EndRow();
      ++outcome_.shortTests;
    }
    w->Finish();
    std::int64_t itemRows = 0;
    for (const ShortTestFact& t : facts) itemRows += static_cast<std::int64_t>(t.items.size());
    auto items = Writer("short_test_item", recording, itemRows,
                        {"recording_id", "mode", "first_entry", "number", "lander_time", "page",
                         "item", "value", "verdict"});
    for (const ShortTestFact& t : facts) {
      std::int64_t number = 0;
      for (const ShortTestItemFact& item : t.items) {
        items->Int(recording);
        items->Text(t.mode);
        items->Int(t.firstEntry);
        items->Int(++number);
        items->Int(t.landerTime);
        items->Text(item.page);
        items->Text(item.item);
        items->Text(item.value);
        items->Text(item.verdict);
        items->EndRow();
        ++outcome_.shortTestItems;
      }
    }
    items->Finish();
  }

  // The short tests `wanted` takes.
  void ShortTests(std::int64_t recording, const ShortTestFilter& wanted) {
    ShortTests(recording, ShortTestFacts(state_, wanted));
  }

  // The spectra from number `from` on (of `facts` when the caller has them).
  void Spectra(std::int64_t recording, std::int64_t from = 1,
               const std::vector<SpectrumFact>* facts = nullptr) {
    auto w = db_.BulkWriter("spectrum", {"recording_id", "number", "kind", "first_entry",
                                         "sub_packets", "sequence_count", "lander_time"});
    const std::vector<SpectrumFact> own =
        facts ? std::vector<SpectrumFact>() : SpectrumFacts(state_);
    for (const SpectrumFact& s : facts ? *facts : own) {
      if (s.number < from) continue;
      w->Int(recording);
      w->Int(s.number);
      w->Text(Trimmed(s.kind));
      w->Int(s.firstEntry);
      w->Int(s.subPackets);
      w->Int(s.sequenceCount);
      w->Int(s.landerTime);
      w->EndRow();
      ++outcome_.spectra;
    }
    w->Finish();
  }

  // The counts of the complete spectra, as SpectrumCountRows read them.
  void SpectrumCounts(std::int64_t recording, const std::vector<SpectrumCountRow>& rows) {
    if (rows.empty()) return;
    auto w = db_.BulkWriter("spectrum_counts", {"recording_id", "number", "counts"});
    for (const SpectrumCountRow& row : rows) {
      w->Int(recording);
      w->Int(row.number);
      w->IntArray(row.counts, row.missing);
      w->EndRow();
      outcome_.spectrumBins += row.bins;
    }
    w->Finish();
  }

  // The readings of the auxiliary packets from science entry `from` on,
  // with the calibrated value of the auxiliary export.
  void AuxiliaryReadings(std::int64_t recording, std::int64_t from) {
    // Several readings a packet: the science packets' count is a floor.
    auto w = Writer("auxiliary_reading", recording, state_.Store().ScienceList.Count() - from + 1,
                    {"recording_id", "entry", "reading", "lander_time", "reading_time", "channel",
                     "sensor", "raw", "value"});
    const bool read = VisitAuxiliaryReadings(state_, from, state_.Store().ScienceList.Count(),
                                             [&](const AuxiliaryTableReading& a) {
                                               w->Int(recording);
                                               w->Int(a.entry);
                                               w->Int(a.reading);
                                               w->Int(a.packet->LanderTime);
                                               w->Int(a.time);
                                               w->Int(a.channel);
                                               if (a.sensor > 0) {
                                                 w->Int(a.sensor);
                                               } else {
                                                 w->Null();
                                               }
                                               w->Int(a.word);
                                               if (a.value) {
                                                 w->Real(*a.value);
                                               } else {
                                                 w->Null();
                                               }
                                               w->EndRow();
                                               ++outcome_.auxiliaryReadings;
                                               return true;
                                             });
    w->Finish();
    if (!read) throw DbError(DbFault::Other, state_.DataFileName() + " cannot be read");
  }

  void SetTotal(std::int64_t rows) { total_ = std::max<std::int64_t>(rows, 1); }
  // The recording is new in this transaction: its large tables' rows may be
  // written apart (DbEngine::NewRecordingWriter).
  void SetNewRecording(bool isNew) { newRecording_ = isNew; }

 private:
  std::unique_ptr<DbBulkWriter> Writer(const std::string& table, std::int64_t recording,
                                       std::int64_t rows, const std::vector<std::string>& columns) {
    if (newRecording_) return db_.NewRecordingWriter(table, recording, rows, columns);
    return db_.BulkWriter(table, columns);
  }

  void Step() {
    if (++done_ % kProgressRows != 0 || !progress_) return;
    const double f =
        kLoadShare + kHashShare +
        (1.0 - kLoadShare - kHashShare) * static_cast<double>(done_) / static_cast<double>(total_);
    if (!progress_(std::min(f, 1.0))) throw DbError(DbFault::Cancelled, "cancelled");
  }

  DbEngine& db_;
  Session& state_;
  const ProgressFn& progress_;
  ArchiveAddOutcome& outcome_;
  std::int64_t done_ = 0;
  std::int64_t total_ = 1;
  bool newRecording_ = false;
};

void BindCounters(DbStatement& s, int first, const PacketCounts& counts) {
  const std::vector<NamedCounter> counters = ListCounters(counts);
  if (counters.size() != kCounterColumns.size()) {
    throw DbError(DbFault::Other, "the packet counters do not match the archive's columns");
  }
  for (size_t i = 0; i < counters.size(); ++i) {
    s.BindInt(first + static_cast<int>(i), counters[i].value);
  }
}

std::string CounterList(std::string_view prefix = "") {
  std::string list;
  for (const char* c : kCounterColumns) list += std::string(", ") + std::string(prefix) + c;
  return list;
}

// ", c1 = ?, c2 = ?, ..." for an UPDATE of the counter columns, bound by
// BindCounters.
std::string CounterAssignments() {
  std::string list;
  for (const char* c : kCounterColumns) list += std::string(", ") + c + " = ?";
  return list;
}

std::int64_t StoreCalibration(DbEngine& db, const CalibrationText& c) {
  auto insert = db.Prepare(
      "INSERT INTO calibration (sha256, thermocouple, sensors, pressure) VALUES (?, ?, ?, ?) "
      "ON CONFLICT (sha256) DO NOTHING");
  insert->BindText(1, c.sha256);
  insert->BindText(2, c.thermocouple);
  insert->BindText(3, c.sensors);
  insert->BindText(4, c.pressure);
  insert->Step();
  auto find = db.Prepare("SELECT id FROM calibration WHERE sha256 = ?");
  find->BindText(1, c.sha256);
  if (!find->Step()) throw DbError(DbFault::Other, "the calibration row was not stored");
  const std::int64_t id = find->Int(0);
  find.reset();
  StoreSensorRows(db, id, SensorLabelsOfText(c.sensors));
  return id;
}

// The earliest lander time of the recording's housekeeping and information
// packets (times the lander had not set, below 0, left out), from which the
// start time counts; none when there is none.
// With `fromLander`, of the packets from that lander packet on only.
std::optional<std::int64_t> FirstLanderTime(const PacketStore& store, std::int64_t fromLander = 1) {
  std::optional<std::int64_t> t;
  for (const EntryList* list : {&store.HousekeepingList, &store.InformationList}) {
    const std::int64_t first = FirstEntryFrom(*list, fromLander);
    for (std::int64_t k = first; k <= list->Count(); ++k) {
      const PacketEntry& e = (*list)[k];
      if (e.LanderTime >= 0) t = std::min<std::int64_t>(t.value_or(e.LanderTime), e.LanderTime);
    }
  }
  return t;
}

// The first bytes of a file, copied once, for a file that is written to
// while it is added: the copy is read instead, and removed afterwards.
class FileSnapshot {
 public:
  FileSnapshot(const std::string& path, std::int64_t bytes) {
    std::error_code ec;
    std::string pattern =
        (std::filesystem::temp_directory_path(ec) / "taviron-archive-XXXXXX").string();
    if (ec) pattern = "/tmp/taviron-archive-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return;
    path_ = pattern;
    std::FILE* out = ::fdopen(fd, "wb");
    std::FILE* in = OpenInputStream(path);
    std::vector<char> buffer(size_t{1} << 20);
    std::int64_t done = 0;
    while (in && out && done < bytes) {
      const size_t want = static_cast<size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), bytes - done));
      if (std::fread(buffer.data(), 1, want, in) != want) break;
      if (std::fwrite(buffer.data(), 1, want, out) != want) break;
      done += static_cast<std::int64_t>(want);
    }
    if (in) std::fclose(in);
    const bool closed = out ? std::fclose(out) == 0 : (::close(fd), false);
    ok_ = closed && done == bytes;
  }
  ~FileSnapshot() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  FileSnapshot(const FileSnapshot&) = delete;
  FileSnapshot& operator=(const FileSnapshot&) = delete;
  bool Ok() const { return ok_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};

std::string Reading(std::string_view format, bool byteReverse) {
  return std::string(format) + " with Byte Reverse " + (byteReverse ? "on" : "off");
}

// Rows of the recording's data tables, and of the recording itself.
constexpr const char* kDataTables[] = {"information_packet", "housekeeping_packet",
                                       "limit_transition",   "auxiliary_reading",
                                       "short_test",         "spectrum",
                                       "spectrum_counts",    "short_test_item"};
constexpr const char* kRecordingTables[] = {"addition", "recording_block"};

// Readers listening on the archive (where the engine has a channel) learn
// of the write when it commits.
void TellChange(DbEngine& db) {
  const std::string_view notify = db.Dialect().notify;
  if (!notify.empty()) db.Execute(FillTemplate(notify, {{"channel", kArchiveChannel}}));
}

void DeleteRows(DbEngine& db, const char* table, std::int64_t recording) {
  auto remove = db.Prepare(std::string("DELETE FROM ") + table + " WHERE recording_id = ?");
  remove->BindInt(1, recording);
  remove->Step();
}

}  // namespace

std::string_view AddKindName(ArchiveAddKind kind) {
  switch (kind) {
    case ArchiveAddKind::Added:
      return "Added";
    case ArchiveAddKind::Grown:
      return "Grown";
    case ArchiveAddKind::Unchanged:
      return "Unchanged";
    case ArchiveAddKind::Replaced:
      return "Replaced";
  }
  return "";
}

CampaignArchive::CampaignArchive(std::string name, std::unique_ptr<DbEngine> engine)
    : name_(std::move(name)), engine_(std::move(engine)) {}
CampaignArchive::~CampaignArchive() = default;
CampaignArchive::CampaignArchive(CampaignArchive&&) noexcept = default;
CampaignArchive& CampaignArchive::operator=(CampaignArchive&&) noexcept = default;

ArchiveError CampaignArchive::Fault(const DbError& e) const {
  return {e.Fault(), "archive " + name_ + ": " + e.what()};
}

CampaignArchive::OpenResult CampaignArchive::Open(const std::string& url, DbOpenMode mode,
                                                  const DbWaitPolicy& wait) {
  OpenResult r;
  const ArchiveUrlResult parsed = ParseArchiveUrl(url);
  if (!parsed.url) {
    r.error = ArchiveError{DbFault::Other, parsed.error};
    return r;
  }
  const std::string name = DisplayUrl(url);
  try {
    std::unique_ptr<DbEngine> engine;
    if (parsed.url->engine == ArchiveEngineKind::SQLite) {
      engine = std::make_unique<SqliteEngine>(parsed.url->sqlitePath, mode, wait);
    } else {
      engine = std::make_unique<PostgresEngine>(url, mode, wait);
    }
    if (mode != DbOpenMode::Create) {
      const int version = ArchiveSchemaVersion(*engine);
      if (version == 0) {
        throw DbError(DbFault::Unreachable,
                      "it holds no campaign archive (only an add creates one)");
      }
    }
    if (mode == DbOpenMode::Read) {
      // Read as it is: an older schema holds every table a list or a query
      // reads; a newer one is refused.
      if (ArchiveSchemaVersion(*engine) > kArchiveSchemaVersion) MigrateArchive(*engine);
    } else {
      MigrateArchive(*engine);
    }
    r.archive = CampaignArchive(name, std::move(engine));
  } catch (const DbError& e) {
    r.error = ArchiveError{e.Fault(), "archive " + name + ": " + e.what()};
  }
  return r;
}

ArchiveAddOutcome CampaignArchive::Add(const ArchiveAddRequest& request,
                                       const ProgressFn& progress) {
  ArchiveAddOutcome outcome;
  const auto fail = [&](DbFault fault, const std::string& cause) {
    outcome.error = ArchiveError{fault, "archive " + name_ + ": " + cause};
    return outcome;
  };
  // The recording keeps the path it was last added from.
  std::error_code ec;
  std::string path = std::filesystem::absolute(request.path, ec).lexically_normal().string();
  if (ec) path = request.path;
  const std::string shown = PrintablePath(path);

  // The file as the File menu loads it.  A file written to while it is
  // read (a live log) is added as it was when the add began: its complete
  // lander packets then, copied once and read from the copy.
  const auto l0 = Clock::now();
  Session state(request.configuration);
  state.SetByteReverse(request.byteReverse);
  if (const std::optional<InputFault> fault = CheckInputFile(path)) {
    return fail(DbFault::Other, fault->kind == InputFaultKind::Missing ? shown + ": file not found"
                                                                       : fault->Text(path));
  }
  const std::int64_t atStart = FileLength(path);
  if (atStart < 0) return fail(DbFault::Other, shown + ": file not found");
  std::int64_t size = atStart;
  std::string source = path;
  std::optional<FileSnapshot> snapshot;
  const auto load = [&](const std::string& file) -> std::optional<ArchiveAddOutcome> {
    const LoadOutcome loaded = state.Load(
        file, request.format, [&](double f) { return !progress || progress(kLoadShare * f); });
    if (loaded.Failed()) {
      if (loaded.error && loaded.error->cancelled) return fail(DbFault::Cancelled, "cancelled");
      return fail(DbFault::Other, loaded.Message());
    }
    return std::nullopt;
  };
  try {
    // Loaded and indexed from the file, and once more from the copy when it
    // grew meanwhile and what was read is not exactly what it held at the
    // start (a lander packet then incomplete, or packets read beyond).
    std::optional<ContentIndex> indexed;
    for (int pass = 1; !indexed; ++pass) {
      if (auto failed = load(source)) return *failed;
      const bool loadedAtStart = !IsBinaryFormat(request.format) ||
                                 state.Counts().LanderPacketCount ==
                                     CountBinaryLanderPackets(size, RecordSize(request.format));
      outcome.loadSeconds = Since(l0);
      // The file's content index, and the prefix digests of recordings
      // that only their whole digest knows.
      const auto h0 = Clock::now();
      const std::vector<std::int64_t> prefixSizes =
          PrefixSizesWanted(*engine_, size, UnitKindOf(request.format), path);
      ContentIndexResult r = BuildContentIndex(
          source, size, request.format, prefixSizes,
          [&](double f) { return !progress || progress(kLoadShare + kHashShare * f); });
      if (r.cancelled) throw DbError(DbFault::Cancelled, "cancelled");
      if (!r.index) return fail(DbFault::Other, shown + " cannot be read");
      outcome.hashSeconds = Since(h0);
      if (pass > 1 || FileLength(path) == atStart) {
        if (loadedAtStart) indexed = std::move(r.index);
        if (!indexed) return fail(DbFault::Other, shown + " kept changing while it was read");
        continue;
      }
      if (!IsBinaryFormat(request.format)) {
        return fail(DbFault::Other, shown + " kept changing while it was read; add it again");
      }
      const std::int64_t record = RecordSize(request.format);
      const std::int64_t complete = atStart / record * record;
      if (complete == 0) return fail(DbFault::Other, shown + " held no complete lander packet yet");
      outcome.note = shown + " grew while it was added: its first " +
                     GroupedNumber(complete / record) + " lander packets (" +
                     GroupedNumber(complete) + " bytes), complete when the add began, were added";
      if (loadedAtStart && complete == size) {
        indexed = std::move(r.index);
        continue;
      }
      size = complete;
      snapshot.emplace(path, size);
      if (!snapshot->Ok()) {
        return fail(DbFault::Other, shown +
                                        " changed while it was read (it no longer holds the "
                                        "bytes it began with); add it again");
      }
      source = snapshot->Path();
    }
    outcome.bytes = size;
    const ContentIndex& index = *indexed;
    const CalibrationText calibration = CalibrationOf(state);
    const std::string wanted = Reading(FormatName(request.format), request.byteReverse);

    // The short tests are judged on a thread of their own while the rows
    // are written: judging reads the store and sets only the session's test
    // mode and test selection, which nothing else of the add reads.  (A
    // fault or a cancel waits for the judging to end.)
    std::shared_future<std::vector<ShortTestFact>> shortTests;
    std::shared_future<std::vector<SpectrumCountRow>> spectrumCounts;
    std::mt19937 jitter(std::random_device{}());
    for (int attempt = 1;; ++attempt) {
      outcome.attempts = attempt;
      outcome.informationRows = outcome.housekeepingRows = 0;
      outcome.shortTests = outcome.shortTestItems = outcome.spectra = outcome.limitTransitions = 0;
      outcome.auxiliaryReadings = outcome.spectrumBins = 0;
      const auto w0 = Clock::now();
      try {
        engine_->BeginWrite();
        const std::vector<ContentMatch> matches = MatchContent(*engine_, index, source);
        const auto refuse = [&](const std::string& cause) {
          engine_->Rollback();
          return fail(DbFault::Other, cause);
        };
        // What the add does with the recording the file is related to.
        const ContentMatch* grownFrom = nullptr;
        const ContentMatch* replaced = nullptr;
        if (request.replace) {
          for (const ContentMatch& m : matches) {
            if (m.relation == ContentRelation::Equal || m.relation == ContentRelation::Extends) {
              replaced = &m;
              break;
            }
          }
          if (!replaced) {
            if (!matches.empty()) {
              return refuse(shown + " is only the first " + GroupedNumber(matches[0].equalBytes) +
                            " bytes of recording " + std::to_string(matches[0].recording) + " (" +
                            GroupedNumber(matches[0].recordingSize) +
                            " bytes): --replace needs a file that holds the whole recording");
            }
            return refuse("no recording of the archive holds the bytes of " + shown +
                          ": add it without --replace");
          }
        } else if (!matches.empty()) {
          const ContentMatch& m = matches[0];
          const std::string archivedAs = Reading(m.format, m.byteReverse);
          if (archivedAs != wanted) {
            if (m.relation == ContentRelation::PrefixOf) {
              return refuse(shown + " is the first " + GroupedNumber(m.equalBytes) +
                            " bytes of recording " + std::to_string(m.recording) +
                            ", archived as " + archivedAs);
            }
            outcome.replaceable = m.recording;
            outcome.archivedAs = archivedAs;
            return refuse(
                shown +
                (m.relation == ContentRelation::Extends ? " grew from" : " holds the bytes of") +
                " recording " + std::to_string(m.recording) + ", archived as " + archivedAs +
                "; add it with --replace to read it as " + wanted);
          }
          if (m.relation != ContentRelation::Extends) {
            outcome.kind = ArchiveAddKind::Unchanged;
            outcome.recordingId = m.recording;
            if (m.relation == ContentRelation::PrefixOf) {
              outcome.bytes = m.equalBytes;
              outcome.note = "already in recording " + std::to_string(m.recording) +
                             ", its first " + GroupedNumber(m.equalBytes) + " bytes";
              if (m.equalBytes < size) {
                outcome.note += " (the last " + GroupedNumber(size - m.equalBytes) +
                                " bytes, an incomplete " +
                                (IsBinaryFormat(request.format) ? "lander packet" : "line") +
                                ", cannot be compared)";
              }
            }
            engine_->Rollback();
            return outcome;
          }
          grownFrom = &m;
        }
        if (!shortTests.valid()) {
          shortTests = std::async(std::launch::async, [&state] { return ShortTestFacts(state); });
        }
        // The spectrum counts are read from the file on a thread of their
        // own too, while the packets' rows are written: reading them takes
        // longer than writing them.  (A fault or a cancel waits for it.)
        if (!spectrumCounts.valid()) {
          spectrumCounts =
              std::async(std::launch::async, [&state] { return SpectrumCountRows(state); });
        }
        const std::int64_t calibrationId = StoreCalibration(*engine_, calibration);
        const std::string now = ArchiveTimeNow();
        // The calibration, the lander time the start time counts from, and
        // the start time given (a grown recording keeps the one it has).
        const auto BindRecordingTimes = [&](DbStatement& st, int first) {
          st.BindInt(first, calibrationId);
          if (const auto t = FirstLanderTime(state.Store())) {
            st.BindInt(first + 1, *t);
          } else {
            st.BindNull(first + 1);
          }
          if (request.startTime.empty()) {
            st.BindNull(first + 2);
          } else {
            st.BindText(first + 2, request.startTime);
          }
        };
        std::int64_t recording = 0;
        std::int64_t firstLander = 1;
        const PacketCounts& counts = state.Counts();
        if (grownFrom || replaced) {
          const ContentMatch& m = grownFrom ? *grownFrom : *replaced;
          recording = m.recording;
          if (grownFrom) {
            // The last lander packet archived before is added again when the
            // old bytes may have ended inside it.
            firstLander = m.landerPackets;
            if (IsBinaryFormat(request.format) &&
                m.recordingSize % RecordSize(request.format) == 0) {
              ++firstLander;
            }
            firstLander = std::max<std::int64_t>(firstLander, 1);
          }
          std::string sql =
              "UPDATE recording SET sha256 = ?, path = ?, format = ?, byte_reverse = ?, size = ?, "
              "updated_at = ?, calibration_id = ?, first_lander_time = ?, start_time = "
              "COALESCE(start_time, ?), revision = revision + 1";
          sql += CounterAssignments();
          sql += " WHERE id = ? AND sha256 = ?";
          auto update = engine_->Prepare(sql);
          update->BindText(1, index.sha256);
          update->BindText(2, path);
          update->BindText(3, FormatName(request.format));
          update->BindInt(4, request.byteReverse ? 1 : 0);
          update->BindInt(5, size);
          update->BindText(6, now);
          BindRecordingTimes(*update, 7);
          BindCounters(*update, 10, counts);
          update->BindInt(10 + kCounterColumnCount, recording);
          update->BindText(11 + kCounterColumnCount, m.recordingSha256);
          update->Step();
          if (replaced) {
            for (const char* table : kDataTables) DeleteRows(*engine_, table, recording);
          } else {
            const EntryList* lists[] = {
                &state.Store().InformationList, &state.Store().HousekeepingList,
                &state.Store().HousekeepingList, &state.Store().ScienceList};
            for (int i = 0; i < 4; ++i) {
              auto remove = engine_->Prepare(std::string("DELETE FROM ") + kDataTables[i] +
                                             " WHERE recording_id = ? AND entry >= ?");
              remove->BindInt(1, recording);
              remove->BindInt(2, FirstEntryFrom(*lists[i], firstLander));
              remove->Step();
            }
            DeleteRows(*engine_, "short_test", recording);
            DeleteRows(*engine_, "short_test_item", recording);
            DeleteRows(*engine_, "spectrum", recording);
            DeleteRows(*engine_, "spectrum_counts", recording);
          }
          outcome.kind = replaced ? ArchiveAddKind::Replaced : ArchiveAddKind::Grown;
        } else {
          std::string sql =
              "INSERT INTO recording (sha256, path, format, byte_reverse, size, added_at, "
              "updated_at, calibration_id, first_lander_time, start_time" +
              CounterList() + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
          for (int i = 0; i < kCounterColumnCount; ++i) sql += ", ?";
          sql += ") RETURNING id";
          auto insert = engine_->Prepare(sql);
          insert->BindText(1, index.sha256);
          insert->BindText(2, path);
          insert->BindText(3, FormatName(request.format));
          insert->BindInt(4, request.byteReverse ? 1 : 0);
          insert->BindInt(5, size);
          insert->BindText(6, now);
          insert->BindText(7, now);
          BindRecordingTimes(*insert, 8);
          BindCounters(*insert, 11, counts);
          if (!insert->Step()) throw DbError(DbFault::Other, "the recording row was not stored");
          recording = insert->Int(0);
          insert->Reset();
          outcome.kind = ArchiveAddKind::Added;
        }
        outcome.recordingId = recording;
        StoreContentIndex(*engine_, recording, index);
        {
          auto addition = engine_->Prepare(
              "INSERT INTO addition (recording_id, number, added_at, from_size, size, sha256, "
              "first_lander_packet, calibration_id) SELECT ?, COALESCE(MAX(number), 0) + 1, ?, "
              "?, ?, ?, ?, ? FROM addition WHERE recording_id = ?");
          addition->BindInt(1, recording);
          addition->BindText(2, now);
          addition->BindInt(3, grownFrom ? grownFrom->recordingSize : 0);
          addition->BindInt(4, size);
          addition->BindText(5, index.sha256);
          addition->BindInt(6, firstLander);
          addition->BindInt(7, calibrationId);
          addition->BindInt(8, recording);
          addition->Step();
        }
        const std::int64_t firstInformation =
            FirstEntryFrom(state.Store().InformationList, firstLander);
        const std::int64_t firstHousekeeping =
            FirstEntryFrom(state.Store().HousekeepingList, firstLander);
        AddWriter writer(*engine_, state, progress, outcome);
        writer.SetNewRecording(outcome.kind == ArchiveAddKind::Added);
        writer.SetTotal(state.Store().InformationList.Count() - firstInformation + 1 +
                        state.Store().HousekeepingList.Count() - firstHousekeeping + 1);
        writer.Information(recording, firstInformation);
        writer.Housekeeping(recording, firstHousekeeping);
        writer.LimitTransitions(recording, firstHousekeeping);
        writer.AuxiliaryReadings(recording, FirstEntryFrom(state.Store().ScienceList, firstLander));
        writer.ShortTests(recording, shortTests.get());
        writer.Spectra(recording);
        writer.SpectrumCounts(recording, spectrumCounts.get());
        TellChange(*engine_);
        engine_->Commit();
        outcome.writeSeconds = Since(w0);
        if (progress) progress(1.0);
        return outcome;
      } catch (const DbError& e) {
        engine_->Rollback();
        if (e.Fault() != DbFault::Conflict || attempt >= kMaxAttempts) throw;
        // Another writer won: wait a little (longer each time) and try again.
        std::uniform_int_distribution<int> ms(20, 60 * attempt);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms(jitter)));
      }
    }
  } catch (const DbError& e) {
    outcome.error = Fault(e);
    if (e.Fault() == DbFault::Cancelled && std::string_view(e.what()) == "cancelled")
      outcome.error->message = "archive " + name_ + ": cancelled";
  }
  return outcome;
}

ArchiveAddOutcome CampaignArchive::Append(Session& state, const ContentIndex& index,
                                          std::int64_t recording, std::int64_t fromSize,
                                          const std::string& fromSha256,
                                          const std::string& startTime) {
  ArchiveAddOutcome outcome;
  outcome.kind = ArchiveAddKind::Grown;
  outcome.recordingId = recording;
  outcome.bytes = index.size;
  const std::int64_t record = RecordSize(state.Format());
  if (!IsBinaryFormat(state.Format()) || index.size < fromSize ||
      state.Counts().LanderPacketCount * record != index.size) {
    outcome.error = ArchiveError{DbFault::Other, "archive " + name_ + ": " +
                                                     PrintablePath(state.DataFileName()) +
                                                     " is not what was indexed of it"};
    return outcome;
  }
  if (index.size == fromSize && index.sha256 == fromSha256) {
    outcome.kind = ArchiveAddKind::Unchanged;
    return outcome;
  }
  const auto w0 = Clock::now();
  try {
    for (int attempt = 1;; ++attempt) {
      outcome.attempts = attempt;
      outcome.informationRows = outcome.housekeepingRows = 0;
      outcome.shortTests = outcome.shortTestItems = outcome.spectra = 0;
      outcome.limitTransitions = outcome.auxiliaryReadings = outcome.spectrumBins = 0;
      try {
        engine_->BeginWrite();
        std::int64_t landerPackets = 0;
        std::int64_t calibrationId = 0;
        {
          auto q = engine_->Prepare(
              "SELECT size, sha256, lander_packet_count, calibration_id FROM recording WHERE id "
              "= ?");
          q->BindInt(1, recording);
          if (!q->Step() || q->Int(0) != fromSize || q->Text(1) != fromSha256 || q->IsNull(3)) {
            throw DbError(DbFault::Other, "recording " + std::to_string(recording) +
                                              " is no longer what this session archived");
          }
          landerPackets = q->Int(2);
          calibrationId = q->Int(3);
        }
        // As for a grown file: the last lander packet archived is added
        // again when the bytes archived ended inside it.
        const std::int64_t firstLander =
            std::max<std::int64_t>(landerPackets + (fromSize % record == 0 ? 1 : 0), 1);
        const std::string now = ArchiveTimeNow();
        {
          std::string sql =
              "UPDATE recording SET sha256 = ?, size = ?, updated_at = ?, first_lander_time = "
              "CASE WHEN first_lander_time IS NULL OR first_lander_time > ? THEN ? ELSE "
              "first_lander_time END, start_time = COALESCE(start_time, ?), revision = revision "
              "+ 1";
          sql += CounterAssignments();
          sql += " WHERE id = ?";
          auto update = engine_->Prepare(sql);
          update->BindText(1, index.sha256);
          update->BindInt(2, index.size);
          update->BindText(3, now);
          // The earliest lander time: of the packets archived, or a new one.
          if (const auto t = FirstLanderTime(state.Store(), firstLander)) {
            update->BindInt(4, *t);
            update->BindInt(5, *t);
          } else {
            update->BindNull(4);
            update->BindNull(5);
          }
          if (startTime.empty()) {
            update->BindNull(6);
          } else {
            update->BindText(6, startTime);
          }
          BindCounters(*update, 7, state.Counts());
          update->BindInt(7 + kCounterColumnCount, recording);
          update->Step();
        }
        // The blocks from the one that held the first unit not complete
        // before.
        StoreContentIndex(*engine_, recording, index, fromSize / record / kBlockUnits);
        {
          auto addition = engine_->Prepare(
              "INSERT INTO addition (recording_id, number, added_at, from_size, size, sha256, "
              "first_lander_packet, calibration_id) SELECT ?, COALESCE(MAX(number), 0) + 1, ?, "
              "?, ?, ?, ?, ? FROM addition WHERE recording_id = ?");
          addition->BindInt(1, recording);
          addition->BindText(2, now);
          addition->BindInt(3, fromSize);
          addition->BindInt(4, index.size);
          addition->BindText(5, index.sha256);
          addition->BindInt(6, firstLander);
          addition->BindInt(7, calibrationId);
          addition->BindInt(8, recording);
          addition->Step();
        }
        const PacketStore& store = state.Store();
        const std::int64_t firstInformation = FirstEntryFrom(store.InformationList, firstLander);
        const std::int64_t firstHousekeeping = FirstEntryFrom(store.HousekeepingList, firstLander);
        const std::int64_t firstScience = FirstEntryFrom(store.ScienceList, firstLander);
        const std::pair<const char*, std::int64_t> fromEntries[] = {
            {"information_packet", firstInformation},
            {"housekeeping_packet", firstHousekeeping},
            {"limit_transition", firstHousekeeping},
            {"auxiliary_reading", firstScience}};
        for (const auto& [table, from] : fromEntries) {
          auto remove = engine_->Prepare(std::string("DELETE FROM ") + table +
                                         " WHERE recording_id = ? AND entry >= ?");
          remove->BindInt(1, recording);
          remove->BindInt(2, from);
          remove->Step();
        }
        // The last short test of each mode and the last spectrum archived
        // may have been incomplete: they are judged and read again with
        // everything after them.
        std::map<std::string, std::int64_t> lastTest;
        {
          auto q = engine_->Prepare(
              "SELECT mode, MAX(first_entry) FROM short_test WHERE recording_id = ? GROUP BY "
              "mode");
          q->BindInt(1, recording);
          while (q->Step()) lastTest[q->Text(0)] = q->Int(1);
        }
        for (const char* table : {"short_test", "short_test_item"}) {
          auto remove = engine_->Prepare(std::string("DELETE FROM ") + table +
                                         " WHERE recording_id = ? AND mode = ? AND "
                                         "first_entry >= ?");
          for (const auto& [mode, first] : lastTest) {
            remove->BindInt(1, recording);
            remove->BindText(2, mode);
            remove->BindInt(3, first);
            remove->Step();
            remove->Reset();
          }
        }
        // Spectra are numbered by kind, so a new one may move others on:
        // they are written again from the first that is no longer as stored.
        std::int64_t firstSpectrum = 1;
        const std::vector<SpectrumFact> spectra = SpectrumFacts(state);
        {
          auto q = engine_->Prepare(
              "SELECT number, kind, first_entry, sub_packets FROM spectrum WHERE recording_id = ? "
              "ORDER BY number");
          q->BindInt(1, recording);
          while (q->Step()) {
            const size_t k = static_cast<size_t>(firstSpectrum - 1);
            if (q->Int(0) != firstSpectrum || k >= spectra.size() ||
                q->Text(1) != Trimmed(spectra[k].kind) || q->Int(2) != spectra[k].firstEntry ||
                q->Int(3) != spectra[k].subPackets) {
              break;
            }
            ++firstSpectrum;
          }
        }
        for (const char* table : {"spectrum", "spectrum_counts"}) {
          auto remove = engine_->Prepare(std::string("DELETE FROM ") + table +
                                         " WHERE recording_id = ? AND number >= ?");
          remove->BindInt(1, recording);
          remove->BindInt(2, firstSpectrum);
          remove->Step();
        }
        const ProgressFn none;
        AddWriter writer(*engine_, state, none, outcome);
        writer.Information(recording, firstInformation);
        writer.Housekeeping(recording, firstHousekeeping);
        writer.LimitTransitions(recording, firstHousekeeping);
        writer.AuxiliaryReadings(recording, firstScience);
        writer.ShortTests(recording, [&](const std::string& mode, std::int64_t first) {
          const auto last = lastTest.find(mode);
          return last == lastTest.end() || first >= last->second;
        });
        writer.Spectra(recording, firstSpectrum, &spectra);
        writer.SpectrumCounts(recording, SpectrumCountRows(state, firstSpectrum));
        TellChange(*engine_);
        engine_->Commit();
        outcome.writeSeconds = Since(w0);
        return outcome;
      } catch (const DbError& e) {
        engine_->Rollback();
        if (e.Fault() != DbFault::Conflict || attempt >= kMaxAttempts) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
      }
    }
  } catch (const DbError& e) {
    outcome.error = Fault(e);
  }
  return outcome;
}

std::optional<ArchiveError> CampaignArchive::ChangeRecording(std::int64_t recording,
                                                             const std::function<void()>& change) {
  try {
    for (int attempt = 1;; ++attempt) {
      try {
        engine_->BeginWrite();
        auto find = engine_->Prepare("SELECT 1 FROM recording WHERE id = ?");
        find->BindInt(1, recording);
        const bool there = find->Step();
        find.reset();
        if (!there) {
          engine_->Rollback();
          return ArchiveError{DbFault::Other, "archive " + name_ + ": it holds no recording " +
                                                  std::to_string(recording)};
        }
        change();
        TellChange(*engine_);
        engine_->Commit();
        return std::nullopt;
      } catch (const DbError& e) {
        engine_->Rollback();
        if (e.Fault() != DbFault::Conflict || attempt >= kMaxAttempts) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(40 * attempt));
      }
    }
  } catch (const DbError& e) {
    return Fault(e);
  }
}

std::string CampaignArchive::ChangeStamp() {
  try {
    const bool revisions = ArchiveSchemaVersion(*engine_) >= 4;
    auto q = engine_->Prepare(
        std::string("SELECT COUNT(*), COALESCE(MAX(id), 0), COALESCE(SUM(size), 0), ") +
        (revisions ? "COALESCE(SUM(revision), 0)" : "0") + " FROM recording");
    if (!q->Step()) return "";
    std::string stamp;
    for (int c = 0; c < 4; ++c) stamp += std::to_string(q->Int(c)) + ";";
    return stamp;
  } catch (const DbError&) {
    return "";
  }
}

std::optional<ArchiveError> CampaignArchive::Remove(std::int64_t recording) {
  return ChangeRecording(recording, [&] {
    for (const char* table : kDataTables) DeleteRows(*engine_, table, recording);
    for (const char* table : kRecordingTables) DeleteRows(*engine_, table, recording);
    engine_->DropRecordingTables(recording);
    auto remove = engine_->Prepare("DELETE FROM recording WHERE id = ?");
    remove->BindInt(1, recording);
    remove->Step();
  });
}

std::optional<ArchiveError> CampaignArchive::Annotate(std::int64_t recording,
                                                      const RecordingNotes& notes) {
  std::optional<std::string> start;
  if (notes.startTime && !Trimmed(*notes.startTime).empty()) {
    std::string error;
    start = ParseArchiveTime(*notes.startTime, error);
    if (!start) return ArchiveError{DbFault::Other, error};
  }
  const std::pair<const char*, const std::optional<std::string>*> fields[] = {
      {"test_name", &notes.testName},
      {"unit_name", &notes.unit},
      {"operator_name", &notes.operatorName},
      {"notes", &notes.notes}};
  std::string sql = "UPDATE recording SET revision = revision + 1";
  for (const auto& [column, value] : fields) {
    if (*value) sql += std::string(", ") + column + " = ?";
  }
  if (notes.startTime) sql += ", start_time = ?";
  sql += " WHERE id = ?";
  return ChangeRecording(recording, [&] {
    auto update = engine_->Prepare(sql);
    int p = 0;
    for (const auto& [column, value] : fields) {
      if (*value) update->BindText(++p, std::string(Trimmed(ToUtf8(**value))));
    }
    if (notes.startTime) {
      if (start) {
        update->BindText(++p, *start);
      } else {
        update->BindNull(++p);
      }
    }
    update->BindInt(++p, recording);
    update->Step();
  });
}

CampaignArchive::ComparisonResult CampaignArchive::CompareShortTests(
    const std::vector<std::int64_t>& recordings) {
  ComparisonResult r;
  ShortTestComparison& c = r.comparison;
  c.recordings = recordings;
  const size_t n = recordings.size();
  // (mode, number) -> row; within a row, (page, item, occurrence) -> item.
  std::map<std::pair<std::string, int>, size_t> rows;
  std::vector<std::map<std::tuple<std::string, std::string, int>, size_t>> items;
  try {
    auto tests = engine_->Prepare(
        "SELECT mode, first_entry, verdict, failures FROM short_test WHERE recording_id = ? "
        "ORDER BY mode, first_entry");
    // An archive of an older schema, read as it is, has no items.
    std::unique_ptr<DbStatement> itemsOf;
    if (engine_->TableExists("short_test_item")) {
      itemsOf = engine_->Prepare(
          "SELECT mode, first_entry, page, item, value, verdict FROM short_test_item WHERE "
          "recording_id = ? ORDER BY mode, first_entry, number");
    }
    for (size_t i = 0; i < n; ++i) {
      tests->BindInt(1, recordings[i]);
      std::map<std::string, int> numbers;
      // (mode, first entry) -> row of this recording's test
      std::map<std::pair<std::string, std::int64_t>, size_t> rowOfTest;
      while (tests->Step()) {
        const std::string mode = tests->Text(0);
        const int number = ++numbers[mode];
        auto [it, made] = rows.try_emplace({mode, number}, c.rows.size());
        if (made) {
          ShortTestComparison::Row row;
          row.mode = mode;
          row.number = number;
          row.verdicts.resize(n);
          row.failures.resize(n);
          c.rows.push_back(std::move(row));
          items.emplace_back();
        }
        ShortTestComparison::Row& row = c.rows[it->second];
        const std::string verdict = tests->Text(2);
        row.verdicts[i] = verdict.empty() ? "Not judged" : verdict;
        row.failures[i] = tests->Text(3);
        rowOfTest[{mode, tests->Int(1)}] = it->second;
      }
      tests->Reset();
      if (!itemsOf) continue;
      itemsOf->BindInt(1, recordings[i]);
      std::map<std::tuple<std::string, std::int64_t, std::string, std::string>, int> seen;
      while (itemsOf->Step()) {
        const std::string mode = itemsOf->Text(0);
        const std::int64_t first = itemsOf->Int(1);
        const auto test = rowOfTest.find({mode, first});
        if (test == rowOfTest.end()) continue;
        const std::string page = itemsOf->Text(2);
        const std::string name = itemsOf->Text(3);
        const int occurrence = ++seen[{mode, first, page, name}];
        ShortTestComparison::Row& row = c.rows[test->second];
        auto [it, made] =
            items[test->second].try_emplace({page, name, occurrence}, row.items.size());
        if (made) {
          ShortTestComparison::Item item;
          item.page = page;
          item.item = name;
          item.values.resize(n);
          item.verdicts.resize(n);
          row.items.push_back(std::move(item));
        }
        ShortTestComparison::Item& item = row.items[it->second];
        item.values[i] = itemsOf->Text(4);
        item.verdicts[i] = itemsOf->Text(5);
      }
      itemsOf->Reset();
    }
  } catch (const DbError& e) {
    r.error = Fault(e);
    return r;
  }
  std::sort(c.rows.begin(), c.rows.end(), [](const auto& a, const auto& b) {
    return std::tie(a.mode, a.number) < std::tie(b.mode, b.number);
  });
  const auto allSame = [](const std::vector<std::string>& v) {
    return std::all_of(v.begin(), v.end(), [&](const std::string& x) { return x == v.front(); });
  };
  for (ShortTestComparison::Row& row : c.rows) {
    row.differs = !allSame(row.verdicts) || !allSame(row.failures);
    for (ShortTestComparison::Item& item : row.items) {
      item.verdictDiffers = !allSame(item.verdicts);
      item.valueDiffers = !allSame(item.values);
    }
  }
  return r;
}

std::vector<ComparisonLine> ComparisonLines(const ShortTestComparison& comparison) {
  std::vector<ComparisonLine> lines;
  const auto differs = [](bool verdicts, bool values) {
    return verdicts ? "verdict" : values ? "value" : "";
  };
  for (const ShortTestComparison::Row& row : comparison.rows) {
    const bool verdicts =
        std::any_of(row.verdicts.begin(), row.verdicts.end(),
                    [&](const std::string& v) { return v != row.verdicts.front(); });
    lines.push_back(
        {row.mode, row.number, "", "", differs(verdicts, row.differs), row.failures, row.verdicts});
    for (const ShortTestComparison::Item& item : row.items) {
      lines.push_back({row.mode, row.number, item.page, item.item,
                       differs(item.verdictDiffers, item.valueDiffers), item.values,
                       item.verdicts});
    }
  }
  return lines;
}

void WriteComparisonTable(const ShortTestComparison& comparison, std::ostream& out,
                          char delimiter) {
  AnalysisTableWriter table(out, delimiter);
  std::vector<std::string> names = {"Mode", "Test", "Page", "Item", "Differs"};
  for (std::int64_t id : comparison.recordings) {
    names.push_back("Recording " + std::to_string(id) + " value");
    names.push_back("Recording " + std::to_string(id) + " verdict");
  }
  table.Header(names);
  for (const ComparisonLine& line : ComparisonLines(comparison)) {
    table.Text(line.mode);
    table.Int(line.test);
    table.Text(line.page);
    table.Text(line.item);
    table.Text(line.differs);
    for (size_t i = 0; i < line.values.size(); ++i) {
      table.Text(line.values[i]);
      table.Text(line.verdicts[i]);
    }
    table.EndRow();
  }
  out.flush();
}

std::optional<std::string> ParseArchiveTime(std::string_view text, std::string& error) {
  const std::string t(Trimmed(text));
  error = "the time \"" + t +
          "\" is not a date and time such as 2026-12-18T22:51:23Z, 2026-12-18 23:51+01:00 "
          "or 2026-12-18";
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  size_t i = 0;
  const auto digits = [&](int n, int& out) {
    if (i + static_cast<size_t>(n) > t.size()) return false;
    out = 0;
    for (int k = 0; k < n; ++k) {
      const char c = t[i++];
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    return true;
  };
  const auto expect = [&](char c) { return i < t.size() && t[i++] == c; };
  if (!digits(4, y) || !expect('-') || !digits(2, mo) || !expect('-') || !digits(2, d)) {
    return std::nullopt;
  }
  int offsetMinutes = 0;
  if (i < t.size()) {
    if (t[i] != 'T' && t[i] != ' ') return std::nullopt;
    ++i;
    if (!digits(2, h) || !expect(':') || !digits(2, mi)) return std::nullopt;
    if (i < t.size() && t[i] == ':') {
      ++i;
      if (!digits(2, sec)) return std::nullopt;
    }
    if (i < t.size() && (t[i] == 'Z' || t[i] == 'z')) {
      ++i;
    } else if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      const int sign = t[i++] == '-' ? -1 : 1;
      int oh = 0, om = 0;
      if (!digits(2, oh)) return std::nullopt;
      if (i < t.size() && t[i] == ':') ++i;
      if (!digits(2, om) || oh > 23 || om > 59) return std::nullopt;
      offsetMinutes = sign * (oh * 60 + om);
    }
    if (i != t.size()) return std::nullopt;
  }
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (y < 1900 || mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] ||
      (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59 || sec > 59) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  const std::time_t utc = timegm(&tm) - static_cast<std::time_t>(offsetMinutes) * 60;
  error.clear();
  return UtcTimestampText(std::chrono::system_clock::from_time_t(utc));
}

bool MatchesFilter(const ArchivedRecording& recording, const RecordingFilter& filter) {
  const std::string searched = Lower(recording.path + "\n" + recording.testName + "\n" +
                                     recording.operatorName + "\n" + recording.notes);
  for (const std::string& word : Words(filter.text)) {
    if (searched.find(Lower(word)) == std::string::npos) return false;
  }
  if (!Trimmed(filter.unit).empty() &&
      Lower(Trimmed(filter.unit)) != Lower(Trimmed(recording.unit))) {
    return false;
  }
  const std::string verdict = Lower(Trimmed(filter.verdict));
  if (!verdict.empty()) {
    const bool failed = recording.testsFailed > 0;
    const bool passed = !failed && recording.testsPassed > 0;
    const bool notJudged = !failed && !passed;
    if ((verdict == "passed" && !passed) || (verdict == "fail" && !failed) ||
        (verdict == "not judged" && !notJudged)) {
      return false;
    }
  }
  const std::string day = recording.Day();
  if (!filter.fromDay.empty() && day < filter.fromDay.substr(0, 10)) return false;
  if (!filter.toDay.empty() && day > filter.toDay.substr(0, 10)) return false;
  return true;
}

std::vector<std::int64_t> RunsOfSameTest(const std::vector<ArchivedRecording>& recordings,
                                         std::int64_t id) {
  const auto self = std::find_if(recordings.begin(), recordings.end(),
                                 [&](const ArchivedRecording& r) { return r.id == id; });
  if (self == recordings.end()) return {};
  const std::string name = Lower(Trimmed(self->testName));
  if (name.empty()) return {};
  std::vector<const ArchivedRecording*> runs;
  for (const ArchivedRecording& r : recordings) {
    if (r.id != id && Lower(Trimmed(r.testName)) == name) runs.push_back(&r);
  }
  std::stable_sort(runs.begin(), runs.end(), [](const auto* a, const auto* b) {
    const std::string& ta = a->startTime.empty() ? a->addedAt : a->startTime;
    const std::string& tb = b->startTime.empty() ? b->addedAt : b->startTime;
    return ta < tb;
  });
  std::vector<std::int64_t> ids;
  for (const ArchivedRecording* r : runs) ids.push_back(r->id);
  return ids;
}

std::optional<std::string> CheckArchivedFile(const ArchivedRecording& recording,
                                             const ProgressFn& progress) {
  const std::string shown = PrintablePath(recording.path);
  const std::int64_t now = FileLength(recording.path);
  if (now < 0) return shown + " is no longer there";
  if (now < recording.size) {
    return shown + " is no longer the archived recording " + std::to_string(recording.id) +
           ": it holds " + GroupedNumber(now) + " bytes, the recording " +
           GroupedNumber(recording.size);
  }
  const PrefixDigest digest =
      FilePrefixSha256(recording.path, recording.size, [&](std::int64_t done, std::int64_t total) {
        return !progress || progress(total > 0 ? static_cast<double>(done) / total : 1.0);
      });
  if (digest.stopped) return std::nullopt;
  if (!digest.sha256) return shown + " cannot be read";
  if (*digest.sha256 != recording.sha256) {
    return shown + " is no longer the archived recording " + std::to_string(recording.id) +
           ": its first " + GroupedNumber(recording.size) +
           " bytes are not the bytes that were archived";
  }
  return "";
}

std::string GroupedNumber(std::int64_t value) {
  const std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out = value < 0 ? "-" : "";
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

CampaignArchive::ListResult CampaignArchive::List() {
  ListResult r;
  try {
    // An archive of an older schema, read as it is, has no limit
    // transitions.
    const std::string worst =
        engine_->TableExists("limit_transition")
            ? "(SELECT l.state FROM limit_transition l WHERE l.recording_id = r.id ORDER BY "
              "l.severity DESC, l.entry, l.sensor LIMIT 1)"
            : "NULL";
    // An older schema, read as it is, has no notes and keeps its times as
    // text.
    const bool notes = ArchiveSchemaVersion(*engine_) >= 4;
    const DbEngine& db = *engine_;
    auto q = engine_->Prepare(
        "SELECT r.id, r.path, r.format, r.byte_reverse, r.size, r.sha256, " +
        (notes ? TimeText(db, "r.added_at") + ", " + TimeText(db, "r.updated_at")
               : std::string("r.added_at, r.updated_at")) +
        CounterList("r.") +
        ", (SELECT COUNT(*) FROM short_test t WHERE t.recording_id = r.id AND t.verdict = "
        "'Passed'), (SELECT COUNT(*) FROM short_test t WHERE t.recording_id = r.id AND "
        "t.verdict = 'Fail'), (SELECT COUNT(*) FROM short_test t WHERE t.recording_id = r.id "
        "AND t.verdict = ''), " +
        worst +
        (notes ? ", r.test_name, r.unit_name, r.operator_name, r.notes, " +
                     TimeText(db, "r.start_time")
               : std::string(", '', '', '', '', NULL")) +
        " FROM recording r ORDER BY r.id");
    while (q->Step()) {
      ArchivedRecording a;
      a.id = q->Int(0);
      a.path = q->Text(1);
      a.format = q->Text(2);
      a.byteReverse = q->Int(3) != 0;
      a.size = q->Int(4);
      a.sha256 = q->Text(5);
      a.addedAt = q->Text(6);
      a.updatedAt = q->Text(7);
      std::int64_t* counters[] = {
          &a.counts.LanderPacketCount,      &a.counts.HousekeepingCount,
          &a.counts.ScienceCount,           &a.counts.InformationCount,
          &a.counts.CompleteCount,          &a.counts.ConciseCount,
          &a.counts.AuxiliaryCount,         &a.counts.GcSpectrumCount,
          &a.counts.IsotopeSpectrumCount,   &a.counts.CompleteSpectraCount,
          &a.counts.NormalEventCount,       &a.counts.WarningEventCount,
          &a.counts.MemoryChecksumCount,    &a.counts.MemoryDumpCount,
          &a.counts.AcceptanceSuccessCount, &a.counts.AcceptanceFailureCount,
          &a.counts.UnknownCount,           &a.counts.EmptyCount};
      int c = 8;
      for (std::int64_t* counter : counters) *counter = q->Int(c++);
      a.testsPassed = q->Int(c++);
      a.testsFailed = q->Int(c++);
      a.testsNotJudged = q->Int(c++);
      if (!q->IsNull(c)) a.worstLimitState = q->Text(c);
      a.testName = q->Text(++c);
      a.unit = q->Text(++c);
      a.operatorName = q->Text(++c);
      a.notes = q->Text(++c);
      ++c;
      if (!q->IsNull(c)) a.startTime = q->Text(c);
      r.recordings.push_back(std::move(a));
    }
  } catch (const DbError& e) {
    r.error = Fault(e);
  }
  return r;
}

void CampaignArchive::WriteRecordingTable(const std::vector<ArchivedRecording>& recordings,
                                          std::ostream& out, char delimiter) {
  AnalysisTableWriter table(out, delimiter);
  std::vector<std::string> names = {
      "Recording", "Path",  "Format", "Byte reverse", AnalysisColumnName("Size", "bytes"),
      "SHA-256",   "Added", "Updated"};
  for (const NamedCounter& c : ListCounters({})) names.emplace_back(c.name);
  for (const char* n : {"Tests passed", "Tests failed", "Tests not judged", "Worst limit state",
                        "Test", "Unit", "Operator", "Notes", "Start time"}) {
    names.emplace_back(n);
  }
  table.Header(names);
  for (const ArchivedRecording& a : recordings) {
    table.Int(a.id);
    table.Text(a.path);
    table.Text(a.format);
    table.Int(a.byteReverse ? 1 : 0);
    table.Int(a.size);
    table.Text(a.sha256);
    table.Text(a.addedAt);
    table.Text(a.updatedAt);
    for (const NamedCounter& c : ListCounters(a.counts)) table.Int(c.value);
    table.Int(a.testsPassed);
    table.Int(a.testsFailed);
    table.Int(a.testsNotJudged);
    table.Text(a.worstLimitState);
    for (const std::string* text :
         {&a.testName, &a.unit, &a.operatorName, &a.notes, &a.startTime}) {
      table.Text(*text);
    }
    table.EndRow();
  }
}

std::optional<ArchiveError> CampaignArchive::Query(const ArchiveQuery& query, std::ostream& out) {
  std::optional<std::string> kind;
  if (query.kind && query.table == ArchiveTable::Limits) {
    return ArchiveError{DbFault::Other, "--kind does not apply to limits (--state does)"};
  }
  std::vector<std::string> states;
  for (const std::string& name : query.states) {
    const std::string upper = [&] {
      std::string u(Trimmed(name));
      for (char& c : u) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
      return u;
    }();
    if (upper == "RED" || upper == "YELLOW") {
      states.push_back(upper + "_LOW");
      states.push_back(upper + "_HIGH");
    } else if (const std::optional<LimitState> state = ParseLimitState(upper)) {
      states.emplace_back(LimitStateName(*state));
    } else {
      return ArchiveError{DbFault::Other,
                          "the state \"" + name +
                              "\" is not known; the states are GREEN, YELLOW (YELLOW_LOW, "
                              "YELLOW_HIGH) and RED (RED_LOW, RED_HIGH)"};
    }
  }
  if (query.kind) {
    std::string error;
    kind = ResolveKind(query.table, *query.kind, error);
    if (!kind) return ArchiveError{DbFault::Other, error};
    // Kinds are stored without their padding spaces.
    kind = std::string(Trimmed(*kind));
  }
  for (int s : query.sensors) {
    if (s < 1 || (s > kArchiveSensors && query.table != ArchiveTable::Limits)) {
      return ArchiveError{DbFault::Other, "sensor " + std::to_string(s) +
                                              " is not archived (sensors 1 to " +
                                              std::to_string(kArchiveSensors) + ")"};
    }
  }
  std::vector<int> sensors = query.sensors;
  if (sensors.empty()) {
    for (int s = 1; s <= kArchiveSensors; ++s) sensors.push_back(s);
  }

  // The SQL is made of fixed pieces; every value is a bound parameter.
  std::string sql;
  std::string table;
  std::string searched;
  std::vector<std::string> header;
  switch (query.table) {
    case ArchiveTable::Events:
      sql =
          "SELECT x.recording_id, x.entry, x.lander_packet, x.kind, x.sequence_count, "
          "x.lander_time, x.line1, x.colour1, x.line2, x.colour2, x.line3, x.colour3, x.line4, "
          "x.colour4, x.line5, x.colour5 FROM information_packet x";
      searched = "x.search_text";
      header = {"Recording", "Information entry", "Lander packet",
                "Kind",      "Sequence count",    AnalysisColumnName("Lander time", "s")};
      for (int n = 1; n <= kDecodedLineCount; ++n) {
        header.push_back("Line " + std::to_string(n));
        header.push_back("Line " + std::to_string(n) + " colour");
      }
      break;
    case ArchiveTable::Housekeeping:
      sql =
          "SELECT x.recording_id, x.entry, x.lander_packet, x.kind, x.sequence_count, "
          "x.lander_time";
      for (int s : sensors) sql += ", x.s" + std::to_string(s);
      sql += " FROM housekeeping_packet x";
      header = {"Recording", "HK number",      "Lander packet",
                "Kind",      "Sequence count", AnalysisColumnName("Lander time", "s")};
      for (int s : sensors) {
        header.push_back(
            AnalysisColumnName(kHkSensorCaptions[static_cast<size_t>(s - 1)], SensorUnits(s)));
      }
      break;
    case ArchiveTable::Tests:
      sql =
          "SELECT x.recording_id, x.mode, x.first_entry, x.sequence_count, x.lander_time, "
          "x.verdict, x.message, x.failures FROM short_test x";
      searched = "lower(x.message || ' ' || x.failures)";
      header = {"Recording",
                "Mode",
                "First entry",
                "Sequence count",
                AnalysisColumnName("Lander time", "s"),
                "Verdict",
                "Message",
                "Failures"};
      break;
    case ArchiveTable::Items:
      sql =
          "SELECT x.recording_id, x.mode, x.first_entry, x.lander_time, x.number, x.page, "
          "x.item, x.value, x.verdict FROM short_test_item x";
      searched = "lower(x.page || ' ' || x.item)";
      header = {"Recording",   "Mode", "First entry", AnalysisColumnName("Lander time", "s"),
                "Item number", "Page", "Item",        "Value",
                "Verdict"};
      break;
    case ArchiveTable::Spectra:
      sql =
          "SELECT x.recording_id, x.number, x.kind, x.first_entry, x.sub_packets, "
          "x.sequence_count, x.lander_time FROM spectrum x";
      header = {"Recording",
                "Spectrum",
                "Kind",
                "First entry",
                "Sub-packets",
                "Sequence count",
                AnalysisColumnName("Lander time", "s")};
      break;
    case ArchiveTable::Limits:
      sql =
          "SELECT x.recording_id, x.entry, x.lander_time, x.sensor, x.label, x.value, x.state, "
          "x.previous FROM limit_transition x";
      header = {"Recording", "HK number",     AnalysisColumnName("Lander time", "s"),
                "Sensor",    "Label",         "Value",
                "State",     "Previous state"};
      break;
  }
  if (!states.empty() && query.table != ArchiveTable::Limits) {
    return ArchiveError{DbFault::Other, "--state applies to limits only"};
  }
  const std::vector<std::string> words = Words(query.text);
  if (!words.empty() && searched.empty()) {
    return ArchiveError{DbFault::Other, "--text applies to events, tests and items only"};
  }
  std::vector<std::string> conditions;
  if (query.recording) conditions.push_back("x.recording_id = ?");
  if (kind) {
    // An older schema, read as it is, keeps the padded kinds.
    const bool mode = query.table == ArchiveTable::Tests || query.table == ArchiveTable::Items;
    const bool padded = !mode && ArchiveSchemaVersion(*engine_) < 4;
    conditions.push_back(mode ? "x.mode = ?" : padded ? "TRIM(x.kind) = ?" : "x.kind = ?");
  }
  if (query.from) conditions.push_back("x.lander_time >= ?");
  if (query.to) conditions.push_back("x.lander_time <= ?");
  for (size_t i = 0; i < words.size(); ++i) conditions.push_back(searched + " LIKE ? ESCAPE '\\'");
  const auto anyOf = [](const char* column, size_t n) {
    std::string c = std::string(column) + " IN (";
    for (size_t i = 0; i < n; ++i) c += i ? ", ?" : "?";
    return c + ")";
  };
  const bool bySensor = query.table == ArchiveTable::Limits && !query.sensors.empty();
  if (bySensor) conditions.push_back(anyOf("x.sensor", query.sensors.size()));
  if (!states.empty()) conditions.push_back(anyOf("x.state", states.size()));
  for (size_t i = 0; i < conditions.size(); ++i) {
    sql += (i == 0 ? " WHERE " : " AND ") + conditions[i];
  }
  switch (query.table) {
    case ArchiveTable::Tests:
      sql += " ORDER BY x.recording_id, x.mode, x.first_entry";
      break;
    case ArchiveTable::Items:
      sql += " ORDER BY x.recording_id, x.mode, x.first_entry, x.number";
      break;
    case ArchiveTable::Spectra:
      sql += " ORDER BY x.recording_id, x.number";
      break;
    case ArchiveTable::Limits:
      sql += " ORDER BY x.recording_id, x.entry, x.sensor";
      break;
    default:
      sql += " ORDER BY x.recording_id, x.entry";
      break;
  }

  try {
    auto q = engine_->Prepare(sql);
    int p = 0;
    if (query.recording) q->BindInt(++p, *query.recording);
    if (kind) q->BindText(++p, *kind);
    if (query.from) q->BindInt(++p, *query.from);
    if (query.to) q->BindInt(++p, *query.to);
    for (const std::string& w : words) q->BindText(++p, ContainsPattern(w));
    if (bySensor) {
      for (int sensor : query.sensors) q->BindInt(++p, sensor);
    }
    for (const std::string& state : states) q->BindText(++p, state);

    AnalysisTableWriter t(out, query.delimiter);
    t.Header(header);
    // Output that cannot be written ends the rows; the caller tells.
    while (out && q->Step()) {
      switch (query.table) {
        case ArchiveTable::Events:
          for (int c = 0; c < 6; ++c) {
            if (c == 3) {
              t.Text(Trimmed(q->Text(c)));
            } else {
              t.Int(q->Int(c));
            }
          }
          for (int n = 0; n < kDecodedLineCount; ++n) {
            t.Text(q->Text(6 + 2 * n));
            t.Text(ColourText(ColourOf(q->Int(7 + 2 * n))));
          }
          break;
        case ArchiveTable::Housekeeping:
          for (int c = 0; c < 6; ++c) {
            if (c == 3) {
              t.Text(Trimmed(q->Text(c)));
            } else {
              t.Int(q->Int(c));
            }
          }
          for (size_t i = 0; i < sensors.size(); ++i) {
            const int c = 6 + static_cast<int>(i);
            if (q->IsNull(c)) {
              t.Empty();
            } else {
              t.Number(q->Real(c));
            }
          }
          break;
        case ArchiveTable::Tests:
          t.Int(q->Int(0));
          t.Text(q->Text(1));
          for (int c = 2; c <= 4; ++c) t.Int(q->Int(c));
          for (int c = 5; c <= 7; ++c) t.Text(q->Text(c));
          break;
        case ArchiveTable::Items:
          t.Int(q->Int(0));
          t.Text(q->Text(1));
          for (int c = 2; c <= 4; ++c) t.Int(q->Int(c));
          for (int c = 5; c <= 8; ++c) t.Text(q->Text(c));
          break;
        case ArchiveTable::Spectra:
          t.Int(q->Int(0));
          t.Int(q->Int(1));
          t.Text(Trimmed(q->Text(2)));
          for (int c = 3; c <= 6; ++c) t.Int(q->Int(c));
          break;
        case ArchiveTable::Limits:
          for (int c = 0; c <= 3; ++c) t.Int(q->Int(c));
          t.Text(q->Text(4));
          t.Number(q->Real(5));
          t.Text(q->Text(6));
          t.Text(q->Text(7));
          break;
      }
      t.EndRow();
    }
  } catch (const DbError& e) {
    return Fault(e);
  }
  out.flush();
  return std::nullopt;
}

}  // namespace taviron
