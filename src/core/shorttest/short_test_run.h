#pragma once

// The short tests of the loaded file, from the state of the run: the test
// list in the current TestMode, and the whole run of one test (collection,
// range file, readings, conversion, evaluation) for SelectedTestEntry.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/shell/session.h"
#include "core/shorttest/test_data.h"
#include "core/shorttest/test_evaluation.h"
#include "core/shorttest/test_list.h"
#include "core/shorttest/test_ranges.h"

namespace taviron {

// The tests of the loaded file in state.TestMode(); none when no file is
// loaded or the mode is neither "Cruise Phase" nor "EAFT".
ShortTestList ListShortTests(const Session& state);

// Path of the range file of the loaded file's format and the test mode.
std::string TestRangePath(const Session& state);

// Where a judged test came from: the recording as it was read, the test's
// first packet, and the range file with the digest of the bytes its limits
// were read from.  A report of the test quotes these.
struct ShortTestOrigin {
  std::string recordingPath;
  // The bytes the test was judged from: the first recordingSize bytes of
  // the recording, the file state the store was built from when the test
  // was judged.  Their digest once it has been computed ("" until then);
  // a report quotes both, so `head -c N FILE | sha256sum` checks it.
  std::int64_t recordingSize = 0;
  std::string recordingSha256;
  FileFormat format = FileFormat::None;
  bool byteReverse = true;
  std::int64_t firstEntry = 0;  // SelectedTestEntry
  std::int64_t sequenceCount = 0;
  std::int64_t landerTime = 0;
  std::string rangePath;
  std::string rangeSha256;
};

struct ShortTestRun {
  // Set when SelectedTestEntry names no science entry: nothing is shown.
  bool invalidSelection = false;
  // A fault to show in a message box (range file, telemetry file, mode);
  // the test window does not open.
  std::optional<std::string> error;
  std::optional<ShortTestResult> result;
  ShortTestData data;  // the collected and converted readings
  ShortTestOrigin origin;
};

// What judging needs of the session, copied on the session's thread so that
// tests can be judged on another one while the session goes on (polls
// append to its store, the calibration dialog replaces a table): the
// configuration tables, how to read the file, the test mode and the range
// file's path.  Shared, never written once made.
struct ShortTestContext {
  std::string testMode;
  std::string rangePath;
  ThermocoupleTable thermocouple;
  SensorTable sensors;
  PressureCalibrationTable pressure;
  std::string dataFileName;
  FileFormat format = FileFormat::None;
  bool byteReverse = true;
  std::int64_t loadedSize = 0;
  std::vector<std::int64_t> oskRecordOffsets;  // OSK files only
  // "" while the file is the one the store was built from, else what is
  // said instead of reading it.
  std::string fileNotice;
  // The session's generation it was made from.
  std::uint64_t generation = 0;
  // Whether it still describes `state` (the same generation, file size,
  // test mode and byte order).
  bool Describes(const Session& state) const;
  ConversionTables Tables() const { return {&thermocouple, &sensors, &pressure}; }
};
std::shared_ptr<const ShortTestContext> MakeShortTestContext(const Session& state);

// One test to judge: its context, its first entry, the readings collected
// from the store and the packets they are read from.
struct ShortTestJob {
  std::shared_ptr<const ShortTestContext> context;
  std::int64_t entry = 0;
  bool invalidSelection = false;
  ShortTestData data;
  ShortTestData::TestPackets packets;
};
// Made on the session's thread; `times`, when given, is an index of the
// store's information list.
ShortTestJob MakeShortTestJob(const Session& state, std::shared_ptr<const ShortTestContext> context,
                              std::int64_t entry, const InformationTimeIndex* times = nullptr);

// The range files read so far, by path.
class TestRangeCache {
 public:
  const TestRangeResult& Ranges(const std::string& path);

 private:
  std::map<std::string, TestRangeResult> ranges_;
};

// Judges a job on any thread: reads the range file and the test's words,
// converts and evaluates.  The session is not touched.
ShortTestRun JudgeShortTest(const ShortTestJob& job, TestRangeCache* ranges = nullptr);

// What judging every test of one store shares: its information entries by
// lander time and the range files read so far.
class ShortTestBatch {
 public:
  explicit ShortTestBatch(const PacketStore& store) : times_(store.InformationList) {}
  const InformationTimeIndex& Times() const { return times_; }
  // The range file at `path`, read once.
  const TestRangeResult& Ranges(const std::string& path) { return ranges_.Ranges(path); }
  TestRangeCache& RangeCache() { return ranges_; }
  // The context of `state`, made again only when it no longer describes
  // it (another mode, a poll, a new generation).
  const std::shared_ptr<const ShortTestContext>& Context(const Session& state);

 private:
  InformationTimeIndex times_;
  std::shared_ptr<const ShortTestContext> context_;
  TestRangeCache ranges_;
};

// With a batch (made for the session's store), many tests are judged
// without reading the same range file or walking the whole information list
// for each.
ShortTestRun RunShortTest(const Session& state, ShortTestBatch* batch = nullptr);
// The test whose first packet is ScienceList entry `entry`, whatever
// SelectedTestEntry says.
ShortTestRun RunShortTestAt(const Session& state, std::int64_t entry,
                            ShortTestBatch* batch = nullptr);

// Whether entries appended to the store after `run` was judged (by polls:
// the information entries `addedInformation`, and any science entries)
// could change it: a slot may yet be filled while no later entry ended the
// collection, and a missing RF report may be among the new information
// entries of the test's window.  A run without a result is judged again.
bool AppendCouldChange(const ShortTestRun& run, const PacketStore& store,
                       const EntryRange& addedInformation);

// One test of the list as judged: its number in the list (from 1) and its
// run.
struct JudgedShortTest {
  int number = 0;
  ShortTestRun run;
};

// The verdict of a judged test as the test list and `taviron-cli shorttest
// --all` show it: the result's verdict text, or "not judged: <fault>".
std::string JudgedVerdict(const ShortTestRun& run);

}  // namespace taviron
