// Short tests on any recording: the input read as a CSS, GRM or OSK file
// (first byte), the test list of both modes, and the whole run of every test
// found (collection, range file, readings, conversion, evaluation), also from
// entries that start no test.
#include <cstdint>

#include "core/shorttest/short_test_run.h"
#include "fuzz_state.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 1) return 0;
  taviron::Session& state = taviron::fuzz::SampleState();
  const std::uint8_t mode = data[0];
  const taviron::FileFormat formats[] = {taviron::FileFormat::CSS, taviron::FileFormat::GRM,
                                         taviron::FileFormat::OSK, taviron::FileFormat::OSK};
  const taviron::FileFormat format = formats[mode & 3];
  state.SetByteReverse((mode & 4) == 0);
  const std::string path = taviron::fuzz::WriteScratch("shorttest.dat", data + 1, size - 1);
  if (state.Load(path, format).Failed()) return 0;
  const std::int64_t science = state.Counts().ScienceCount;
  for (const char* testMode : {"Cruise Phase", "EAFT"}) {
    state.SetTestMode(testMode);
    const taviron::ShortTestList list = taviron::ListShortTests(state);
    if (list.Count() != static_cast<int>(list.Items.size())) __builtin_trap();
    for (int n = 1; n <= list.Count() && n <= 8; ++n) {
      state.SetSelectedTestEntry(list.EntryOfTest(n));
      const taviron::ShortTestRun run = taviron::RunShortTest(state);
      if (run.invalidSelection || (!run.result && !run.error)) __builtin_trap();
    }
    // Entries that start no test are collected and judged all the same.
    for (std::int64_t e : {std::int64_t{0}, std::int64_t{1}, science / 2, science, science + 1}) {
      state.SetSelectedTestEntry(e);
      const taviron::ShortTestRun run = taviron::RunShortTest(state);
      if (run.invalidSelection != !state.Store().ScienceList.Valid(e)) __builtin_trap();
    }
  }
  return 0;
}
