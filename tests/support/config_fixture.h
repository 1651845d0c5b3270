#pragma once

// A configuration folder in a temporary directory for the calibration
// tests: a smooth N-type-like thermocouple table, 36 sensor definitions and
// the pressure calibration with its defaults.

#include <filesystem>

#include <string>
#include <string_view>
#include "support/temp_dir.h"

namespace taviron::calib_test {

// EMF in microvolts of the fixture's thermocouple at t degrees Celsius.
double FixtureEmf(double celsius);

// N-Type.txt: rows from -250 to 1300 degrees in 25-degree steps (63 rows),
// one of them at 0 degrees and 0 microvolts.
std::string NTypeText();

// Sensors.txt with `count` records: sensor s has name "Name s", byte offset
// 20 + s, channel identifier 100 + s, scale exponent 8 and label "Label s".
std::string SensorsText(int count = 36);

// Pressure Sensors.txt of gauges 22..26.
std::string PressureText();
std::string DefaultPressureText();

class ConfigFolder {
 public:
  // An empty folder with EGSE_info below it; `standard` writes the four files.
  explicit ConfigFolder(bool standard = true);

  // The BaseDirectory of the folder.
  std::string Base() const { return base_.string(); }
  // Platform path of a file in EGSE_info.
  std::string Info(std::string_view name) const;
  void WriteInfo(std::string_view name, const std::string& text) const;
  std::string ReadInfo(std::string_view name) const;

 private:
  test::TempDir dir_{"calib"};
  std::filesystem::path base_ = dir_.Path();
};

}  // namespace taviron::calib_test
