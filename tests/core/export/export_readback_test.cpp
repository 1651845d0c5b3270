// Every export kind, layout, delimiter and decimal separator, read back as
// their users read them: Python's csv module and pandas (Debian's
// /usr/bin/python3 with python3-pandas) with the reader settings the README
// gives, and pandas.read_csv(path) with no options for the analysis tables.
// Labels and the recording's name hold the delimiters, so quoting is read
// back too.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "core/export/auxiliary_export.h"
#include "core/export/ds_cal_export.h"
#include "core/export/export_file.h"
#include "core/export/housekeeping_export.h"
#include "core/export/spectra_export.h"
#include "support/export_fixture.h"

namespace taviron {
namespace {

using export_test::ExportFixture;

// An absolute path keeps another python3 that comes earlier on PATH from standing in for the
// system interpreter, which is the one python3-pandas belongs to.
constexpr const char* kPython = "/usr/bin/python3";

// Replaces the first occurrence only, and `from` must occur: with find() at npos, replace() throws
// std::out_of_range. A changed fixture text therefore fails the test instead of leaving a label
// without its delimiter.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// Runs `command`; returns its exit status and puts its output in `output`.
int RunCommand(const std::string& command, std::string& output) {
  // Standard error joins standard output, so a Python traceback reaches the failure message of the
  // caller.
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // The pipe is read to its end first, so the child can't block on a full pipe while pclose()
  // waits for it. A child ended by a signal has no exit status and gives -1, which no real exit
  // status equals.
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using Writer =
    std::function<std::optional<ExportError>(Session&, const ExportTextOptions&, ExportFile&)>;

// Writes 4 kinds x 2 layouts x 3 delimiters x 2 decimal separators = 48 files, lists them in a
// manifest, and has one Python run judge them all.
TEST(ExportReadBackTest, CsvReadersTakeEveryExportAsWritten) {
  std::string probe;
  // Importing pandas first tells a machine without the package apart from an export that reads
  // back wrongly.
  ASSERT_EQ(RunCommand(std::string(kPython) + " -c 'import pandas'", probe), 0)
      << kPython
      << " cannot import pandas (scripts/install-deps installs python3-pandas): " << probe;

  ExportFixture fx;
  std::string sensors = export_test::SensorsText();
  // One label gets a comma and the other a semicolon, so each of these delimiters meets a label
  // that must be quoted.
  sensors = Replaced(sensors, "\"Reactor 1\"", "\"Reactor 1, tip\"");
  sensors = Replaced(sensors, "\"Pressure Gauge 1\"", "\"Gauge; 1\"");
  export_test::WriteFileBytes(fx.Path("EGSE_info/Sensors.txt"), sensors);
  // The name holds both characters, so it needs quotes whichever of the two is the delimiter. The
  // dscal and spectra requests below pass DataFileName() on as their source name.
  const std::string recording = fx.Path("golden, take;2.dat");
  ASSERT_TRUE(export_test::GoldenRecording().Write(recording));
  std::unique_ptr<Session> state = fx.Load(recording, FileFormat::CSS);
  ASSERT_TRUE(state);

  const std::pair<const char*, Writer> kinds[] = {
      {"hk",
       [](Session& s, const ExportTextOptions& t, ExportFile& out) {
         HousekeepingExportRequest r;
         r.Use(t);
         r.range = {1, 3};
         r.format = HkDataFormat::CalibratedWithAd590;
         for (int i = 1; i <= 36; ++i) r.sensors.push_back(i);
         return WriteHousekeepingExport(s, r, out);
       }},
      {"aux",
       [](Session& s, const ExportTextOptions& t, ExportFile& out) {
         AuxiliaryExportRequest r;
         r.Use(t);
         r.range = {1, 6};
         r.format = AuxDataFormat::CalibratedWithAd590;
         // The temperature is text as a user would type it, so it has to carry the separator of
         // the options: 25,5 and 25.5 stand for the same value.
         r.temperatureText = t.decimalSeparator == ',' ? "25,5" : "25.5";
         return WriteAuxiliaryExport(s, r, out);
       }},
      {"dscal",
       [](Session& s, const ExportTextOptions& t, ExportFile& out) {
         DsCalExportRequest r;
         r.Use(t);
         r.range = {1, 3};
         r.format = DsCalDataFormat::SensorVoltages;
         r.sourceName = s.DataFileName();
         return WriteDsCalExport(s, BuildDsCalList(s), r, out);
       }},
      {"spectra",
       [](Session& s, const ExportTextOptions& t, ExportFile& out) {
         SpectraExportRequest r;
         r.Use(t);
         r.range = {1, 3};
         r.sourceName = s.DataFileName();
         return WriteSpectraExport(s, r, out);
       }},
  };
  const std::pair<const char*, ExportDelimiter> delimiters[] = {
      {"tab", ExportDelimiter::Tab},
      {"comma", ExportDelimiter::Comma},
      {"semicolon", ExportDelimiter::Semicolon},
  };
  const std::pair<const char*, char> decimals[] = {{"point", '.'}, {"comma", ','}};

  std::ofstream manifest(fx.Path("manifest.txt"));
  int files = 0;
  for (const auto& [kind, write] : kinds) {
    for (ExportLayout layout : {ExportLayout::Sheet, ExportLayout::Analysis}) {
      for (const auto& [delimiterName, delimiter] : delimiters) {
        for (const auto& [decimalName, decimal] : decimals) {
          ExportWriterSettings settings;
          settings.delimiter = delimiter;
          settings.userDecimalSeparator = decimal;
          settings.layout = layout;
          // The counter gives each combination its own file, export1.txt to export48.txt, so all
          // of them still exist when the script runs.
          const std::string path = fx.Path("export" + std::to_string(++files) + ".txt");
          ExportFile out;
          ASSERT_FALSE(out.Create(path));
          // WriteExport also finishes the file: nothing here calls Commit(), yet the script opens
          // the target path itself.
          const std::optional<ExportError> e =
              WriteExport(out, [&] { return write(*state, settings.TextOptions(), out); });
          ASSERT_FALSE(e) << e->MessageText();
          manifest << path << '\t' << kind << '\t'
                   << (layout == ExportLayout::Sheet ? "sheet" : "analysis") << '\t'
                   << delimiterName << '\t' << decimalName << '\n';
        }
      }
    }
  }
  // Closing flushes the stream. Without it the last lines could still sit in the buffer when
  // Python opens the manifest, and those files would go unchecked.
  manifest.close();

  std::string output;
  const int status = RunCommand(std::string(kPython) + " " + TAVIRON_SOURCE_DIR +
                                    "/tests/support/check_exports.py " + fx.Path("manifest.txt"),
                                output);
  EXPECT_EQ(status, 0) << output;
}

}  // namespace
}  // namespace taviron
