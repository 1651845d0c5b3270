/*
 * Builds the calibration configuration as text and keeps it in a folder on disk. The text
 * functions return CR LF rows; ConfigFolder stores them below EGSE_info through WriteInfo, and
 * Info forms the path for writing and reading alike. Both directions use binary mode, so a test
 * reads back exactly the bytes it wrote.
 */
#include "support/config_fixture.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace taviron::calib_test {

namespace fs = std::filesystem;

// At 100 degrees this gives 2600 + 80 = 2680. The slope 26 + 0.016 t is still 22 at -250, so the
// EMF rises strictly over the whole table.
double FixtureEmf(double celsius) { return 26.0 * celsius + 0.008 * celsius * celsius; }

std::string NTypeText() {
  std::ostringstream s;
  s.precision(17);
  for (int t = -250; t <= 1300; t += 25) s << FixtureEmf(t) << ", " << t << "\r\n";
  return s.str();
}

std::string SensorsText(int count) {
  std::ostringstream s;
  s << count << "\r\n";
  for (int i = 1; i <= count; ++i) {
    s << "\"Name " << i << "\", " << 20 + i << ", " << 100 + i << ", 8, \"Label " << i << "\"\r\n";
  }
  return s.str();
}

std::string PressureText() {
  return "5\r\n22, 50, 2\r\n23, 50, 2\r\n24, 60.5, -1.25\r\n25, 40, 0\r\n26, 100, 10\r\n";
}

std::string DefaultPressureText() {
  return "5\r\n22, 51, 1\r\n23, 52, 2\r\n24, 53, 3\r\n25, 54, 4\r\n26, 55, 5\r\n";
}

ConfigFolder::ConfigFolder(bool standard) {
  // Made even for a non-standard folder, because WriteInfo creates no directories.
  fs::create_directories(base_ / "EGSE_info");
  if (standard) {
    WriteInfo("N-Type.txt", NTypeText());
    WriteInfo("Sensors.txt", SensorsText());
    WriteInfo("Pressure Sensors.txt", PressureText());
    WriteInfo("Default_Pressure Sensors.txt", DefaultPressureText());
  }
}

std::string ConfigFolder::Info(std::string_view name) const {
  return (base_ / "EGSE_info" / std::string(name)).string();
}

void ConfigFolder::WriteInfo(std::string_view name, const std::string& text) const {
  std::ofstream(Info(name), std::ios::binary) << text;
}

std::string ConfigFolder::ReadInfo(std::string_view name) const {
  std::ifstream in(Info(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace taviron::calib_test
