#pragma once

// The short tests of the loaded file, from the state of the run: the test
// list in the current TestMode, and the whole run of one test (collection,
// range file, readings, conversion, evaluation) for SelectedTestEntry.

#include <optional>
#include <string>

#include "core/shell/session.h"
#include "core/shorttest/test_data.h"
#include "core/shorttest/test_evaluation.h"
#include "core/shorttest/test_list.h"

namespace taviron {

// The tests of the loaded file in state.TestMode; none when no file is
// loaded or the mode is neither "Cruise Phase" nor "EAFT".
ShortTestList ListShortTests(const Session& state);

// Path of the range file of the loaded file's format and the test mode.
std::string TestRangePath(const Session& state);

struct ShortTestRun {
  // Set when SelectedTestEntry names no science entry: nothing is shown.
  bool invalidSelection = false;
  // A fault to show in a message box (range file, telemetry file, mode);
  // the test window does not open.
  std::optional<std::string> error;
  std::optional<ShortTestResult> result;
  ShortTestData data;  // the collected and converted readings
};

ShortTestRun RunShortTest(const Session& state);

}  // namespace taviron
