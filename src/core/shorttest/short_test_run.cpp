#include "core/shorttest/short_test_run.h"

#include <algorithm>

#include "core/shorttest/test_ranges.h"
#include "core/telemetry/input_file.h"
#include "core/telemetry/packet_reader.h"

namespace taviron {

ShortTestList ListShortTests(const Session& state) {
  const auto mode = ParseTestMode(state.TestMode());
  // No tests are looked for in a file that is not the one read: the first
  // line says why.
  if (!mode || state.DataFileName().empty() || !state.FileReadable()) {
    ShortTestList none;
    none.FirstLine = state.FileReadable() || state.DataFileName().empty()
                         ? ShortTestListFirstLine(0)
                         : LoadedFileNotice(state);
    none.SecondLine = ShortTestListSecondLine(0);
    return none;
  }
  PacketReader reader = OpenPacketReader(state);
  return FindShortTests(state.Store(), reader, *mode);
}

std::string TestRangePath(const Session& state) {
  return state.ConfigPath(TestRangeRelativePath(state.FileFormatName(), state.TestMode()));
}

const TestRangeResult& TestRangeCache::Ranges(const std::string& path) {
  auto it = ranges_.find(path);
  if (it == ranges_.end()) it = ranges_.emplace(path, LoadTestRanges(path)).first;
  return it->second;
}

std::shared_ptr<const ShortTestContext> MakeShortTestContext(const Session& state) {
  auto c = std::make_shared<ShortTestContext>();
  c->testMode = state.TestMode();
  c->rangePath = TestRangePath(state);
  c->thermocouple = state.Thermocouple();
  c->sensors = state.Sensors();
  c->pressure = state.Pressure();
  c->dataFileName = state.DataFileName();
  c->format = state.Format();
  c->byteReverse = state.ByteReverse();
  c->loadedSize = state.LoadedSize();
  if (state.Format() == FileFormat::OSK) c->oskRecordOffsets = state.Store().OskRecordOffsets;
  if (!state.FileReadable()) c->fileNotice = LoadedFileNotice(state);
  c->generation = state.Generation();
  return c;
}

bool ShortTestContext::Describes(const Session& state) const {
  return generation == state.Generation() && loadedSize == state.LoadedSize() &&
         testMode == state.TestMode() && byteReverse == state.ByteReverse() &&
         dataFileName == state.DataFileName();
}

ShortTestJob MakeShortTestJob(const Session& state, std::shared_ptr<const ShortTestContext> context,
                              std::int64_t entry, const InformationTimeIndex* times) {
  ShortTestJob job;
  job.context = std::move(context);
  job.entry = entry;
  if (state.DataFileName().empty() || !state.Store().ScienceList.Valid(entry)) {
    job.invalidSelection = true;
    return job;
  }
  job.data.Clear();
  job.data.Collect(state.Store().ScienceList, entry);
  job.packets = job.data.PacketsOf(state.Store(), times);
  return job;
}

ShortTestRun RunShortTest(const Session& state, ShortTestBatch* batch) {
  return RunShortTestAt(state, state.SelectedTestEntry(), batch);
}

const std::shared_ptr<const ShortTestContext>& ShortTestBatch::Context(const Session& state) {
  if (!context_ || !context_->Describes(state)) context_ = MakeShortTestContext(state);
  return context_;
}

ShortTestRun RunShortTestAt(const Session& state, std::int64_t entry, ShortTestBatch* batch) {
  const ShortTestJob job =
      MakeShortTestJob(state, batch ? batch->Context(state) : MakeShortTestContext(state), entry,
                       batch ? &batch->Times() : nullptr);
  return JudgeShortTest(job, batch ? &batch->RangeCache() : nullptr);
}

ShortTestRun JudgeShortTest(const ShortTestJob& job, TestRangeCache* cache) {
  ShortTestRun run;
  if (job.invalidSelection || !job.context) {
    run.invalidSelection = true;
    return run;
  }
  const ShortTestContext& c = *job.context;
  const auto mode = ParseTestMode(c.testMode);
  if (!mode) {
    run.error = "The test mode \"" + c.testMode +
                "\" is not known: choose Cruise Phase Mode or EAFT in the Test menu";
    return run;
  }
  run.data = job.data;
  ShortTestData& data = run.data;

  ShortTestOrigin& origin = run.origin;
  origin.recordingPath = c.dataFileName;
  origin.recordingSize = c.loadedSize;
  origin.format = c.format;
  origin.byteReverse = c.byteReverse;
  origin.firstEntry = job.entry;
  origin.sequenceCount = data.StartSequenceCount;
  origin.landerTime = data.StartLanderTime;
  origin.rangePath = c.rangePath;

  TestRangeResult read;
  const TestRangeResult& ranges =
      cache ? cache->Ranges(origin.rangePath) : (read = LoadTestRanges(origin.rangePath));
  origin.rangeSha256 = ranges.sha256;
  if (!ranges.table) {
    run.error = ranges.error ? ranges.error->message : "The test range file cannot be read";
    return run;
  }

  // A file that is not the one read would give other words (or zeros).
  if (!c.fileNotice.empty()) {
    run.error = c.fileNotice;
    return run;
  }
  PacketReader reader(c.dataFileName, c.format, c.byteReverse, &c.oskRecordOffsets);
  if (!reader.IsOpen()) {
    run.error = "The telemetry file " + PrintablePath(c.dataFileName) + " cannot be opened";
    return run;
  }
  data.Load_Test_Data(job.packets, reader, c.sensors);
  data.Convert(c.Tables(), *mode);
  run.result = EvaluateShortTest(data, *ranges.table, *mode);
  return run;
}

bool AppendCouldChange(const ShortTestRun& run, const PacketStore& store,
                       const EntryRange& addedInformation) {
  if (!run.result || !run.data.CollectionEnded) return true;
  if (run.data.RfFound) return false;
  const EntryList& information = store.InformationList;
  for (std::int64_t k = std::max<std::int64_t>(addedInformation.first, 1);
       k <= addedInformation.last && information.Valid(k); ++k) {
    if (run.data.InReportWindow(information[k].LanderTime)) return true;
  }
  return false;
}

std::string JudgedVerdict(const ShortTestRun& run) {
  if (run.result) return run.result->VerdictText();
  // The fallback serves an invalid selection, which sets no error.
  return "not judged: " + run.error.value_or("the first entry is not a science entry");
}

}  // namespace taviron
