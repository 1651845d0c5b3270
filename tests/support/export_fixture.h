#pragma once

// Fixtures of the export tests: a configuration folder of their own (so the
// expected files do not move when other fixtures change), the small
// telemetry recording the expected files were made from, and the comparison
// with the expected files under tests/core/export/golden/.

#include <filesystem>
#include <memory>
#include <string>

#include "core/shell/session.h"
#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

namespace taviron::export_test {

// Sensors.txt: sensor s has its byte at offset 21 + s, channel 100 + s,
// scale exponent 8 and a label of its own.
std::string SensorsText(int count = 36);
std::string NTypeText();
std::string PressureText();

// The recording of the expected files (CSS): three complete housekeeping
// packets, two auxiliary packets (a thermocouple, a pressure gauge, the
// AD590, an unknown channel, a negative time), two complete spectra (one cut
// in two sub-packets with an auxiliary packet between them), one GC
// spectrum, three docking-station sensor data events (the last with a zero
// last sample) and two other progress events.
sim::LanderFile GoldenRecording();
// `count` complete spectra of one sub-packet each (bin 0 counts 1; spectrum
// n at lander time 1000 + n), as many to a lander packet as fit: a spectra
// sheet of count + 1 columns.
sim::LanderFile ManySpectraRecording(std::int64_t count);
// The file name written into the first line of the docking-station and
// spectra exports of the expected files.
inline constexpr const char* kGoldenSourceName = "C:\\EGSE\\golden.dat";

class ExportFixture {
 public:
  explicit ExportFixture(int sensorCount = 36);

  std::string Base() const { return dir_.string(); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // Start-up with the folder's configuration, then a load of `file`.
  std::unique_ptr<Session> Load(const std::string& file, FileFormat format,
                                bool byteReverse = false) const;
  // Writes the golden recording (optionally byte-reversed) and loads it.
  std::unique_ptr<Session> LoadGolden(bool byteReverse = false);

 private:
  test::TempDir tmp_{"export"};
  std::filesystem::path dir_ = tmp_.Path();
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Compares `actual` with tests/core/export/golden/<name> byte for byte and
// reports the differing lines.  With TAVIRON_UPDATE_GOLDEN=1 in the
// environment the expected file is written instead and the difference is
// printed; under CI (CI set in the environment) that is refused.  A long run
// of empty spectrum rows at the end is stored as one "@empty-rows" line (see
// tests/core/export/golden/README.md).
void ExpectGolden(const std::string& name, const std::string& actual);
// The text of an expected file, its "@empty-rows" line written out.
std::string ReadGolden(const std::string& name);

}  // namespace taviron::export_test
