#include "core/shorttest/short_test_run.h"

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

const TestRangeResult& ShortTestBatch::Ranges(const std::string& path) {
  auto it = ranges_.find(path);
  if (it == ranges_.end()) it = ranges_.emplace(path, LoadTestRanges(path)).first;
  return it->second;
}

ShortTestRun RunShortTest(const Session& state, ShortTestBatch* batch) {
  return RunShortTestAt(state, state.SelectedTestEntry(), batch);
}

ShortTestRun RunShortTestAt(const Session& state, std::int64_t entry, ShortTestBatch* batch) {
  ShortTestRun run;
  if (state.DataFileName().empty() || !state.Store().ScienceList.Valid(entry)) {
    run.invalidSelection = true;
    return run;
  }
  const auto mode = ParseTestMode(state.TestMode());
  if (!mode) {
    run.error = "The test mode \"" + state.TestMode() +
                "\" is not known: choose Cruise Phase Mode or EAFT in the Test menu";
    return run;
  }
  ShortTestData& data = run.data;
  data.Clear();
  data.Collect(state.Store().ScienceList, entry);

  ShortTestOrigin& origin = run.origin;
  origin.recordingPath = state.DataFileName();
  origin.recordingSize = state.LoadedSize();
  origin.format = state.Format();
  origin.byteReverse = state.ByteReverse();
  origin.firstEntry = entry;
  origin.sequenceCount = data.StartSequenceCount;
  origin.landerTime = data.StartLanderTime;
  origin.rangePath = TestRangePath(state);

  TestRangeResult read;
  const TestRangeResult& ranges =
      batch ? batch->Ranges(origin.rangePath) : (read = LoadTestRanges(origin.rangePath));
  origin.rangeSha256 = ranges.sha256;
  if (!ranges.table) {
    run.error = ranges.error ? ranges.error->message : "The test range file cannot be read";
    return run;
  }

  // A file that is not the one read would give other words (or zeros).
  if (!state.FileReadable()) {
    run.error = LoadedFileNotice(state);
    return run;
  }
  PacketReader reader = OpenPacketReader(state);
  if (!reader.IsOpen()) {
    run.error = "The telemetry file " + PrintablePath(state.DataFileName()) + " cannot be opened";
    return run;
  }
  data.Load_Test_Data(state.Store(), reader, state.Sensors(), batch ? &batch->Times() : nullptr);
  data.Convert(state.Tables(), *mode);
  run.result = EvaluateShortTest(data, *ranges.table, *mode);
  return run;
}

std::string JudgedVerdict(const ShortTestRun& run) {
  if (run.result) return run.result->VerdictText();
  return "not judged: " + run.error.value_or("the first entry is not a science entry");
}

}  // namespace taviron
