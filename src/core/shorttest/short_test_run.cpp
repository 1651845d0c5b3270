#include "core/shorttest/short_test_run.h"

#include "core/shorttest/test_packet_reader.h"
#include "core/shorttest/test_ranges.h"
#include "core/telemetry/input_file.h"

namespace taviron {

namespace {

TestPacketReader OpenReader(const Session& state) {
  return TestPacketReader(state.DataFileName(), state.Format(), state.ByteReverse(),
                          &state.Store().OskRecordOffsets);
}

}  // namespace

ShortTestList ListShortTests(const Session& state) {
  const auto mode = ParseTestMode(state.TestMode);
  if (!mode || state.DataFileName().empty()) {
    ShortTestList none;
    none.FirstLine = ShortTestListFirstLine(0);
    none.SecondLine = ShortTestListSecondLine(0);
    return none;
  }
  TestPacketReader reader = OpenReader(state);
  return FindShortTests(state.Store(), reader, *mode);
}

std::string TestRangePath(const Session& state) {
  return state.ConfigPath(TestRangeRelativePath(state.FileFormatName(), state.TestMode));
}

ShortTestRun RunShortTest(const Session& state) {
  ShortTestRun run;
  if (state.DataFileName().empty() || !state.Store().ScienceList.Valid(state.SelectedTestEntry)) {
    run.invalidSelection = true;
    return run;
  }
  const auto mode = ParseTestMode(state.TestMode);
  if (!mode) {
    run.error = "The test mode \"" + state.TestMode +
                "\" is not known: choose Cruise Phase Mode or EAFT in the Test menu";
    return run;
  }
  ShortTestData& data = run.data;
  data.Clear();
  data.Collect(state.Store().ScienceList, state.SelectedTestEntry);

  TestRangeResult ranges = LoadTestRanges(TestRangePath(state));
  if (!ranges.table) {
    run.error = ranges.error ? ranges.error->message : "The test range file cannot be read";
    return run;
  }

  TestPacketReader reader = OpenReader(state);
  if (!reader.IsOpen()) {
    run.error = "The telemetry file " + PrintablePath(state.DataFileName()) + " cannot be opened";
    return run;
  }
  data.Load_Test_Data(state.Store(), reader, state.Sensors());
  data.Convert(state.Tables(), *mode);
  run.result = EvaluateShortTest(data, *ranges.table, *mode);
  return run;
}

}  // namespace taviron
