// Every export and data format on the small golden recording, compared byte
// for byte with the expected files (CR LF line ends, trailing delimiters,
// empty cells).  Each case runs on the recording as written and on the same
// recording stored low byte first, which must give the same bytes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/export/auxiliary_export.h"
#include "core/export/ds_cal_export.h"
#include "core/export/export_file.h"
#include "core/export/housekeeping_export.h"
#include "core/export/spectra_export.h"
#include "support/export_fixture.h"

namespace taviron {
namespace {

using export_test::ExportFixture;

// Sensor numbers start at 1, so the list is 1 to 36 and not 0 to 35.
std::vector<int> AllSensors() {
  std::vector<int> s;
  for (int i = 1; i <= 36; ++i) s.push_back(i);
  return s;
}

using WriteFn = std::function<std::optional<ExportError>(Session&, ExportFile&)>;

// Pairs the name of an expected file with the export that must reproduce it; `write` gets the
// session and an output that is already open.
struct GoldenCase {
  const char* file;
  WriteFn write;
};

constexpr ExportLayout kSheet = ExportLayout::Sheet;
constexpr ExportLayout kAnalysis = ExportLayout::Analysis;

// Returns the export as a function to be run later, once per recording. Everything is captured by
// value, because the arguments are gone by the time the test calls it.
WriteFn Hk(ExportRange range, char d, HkDataFormat format, std::vector<int> sensors,
           char decimal = '.', ExportLayout layout = kSheet) {
  return [=](Session& state, ExportFile& out) {
    HousekeepingExportRequest r;
    r.layout = layout;
    r.range = range;
    r.delimiter = d;
    r.format = format;
    r.sensors = sensors;
    r.decimalSeparator = decimal;
    return WriteHousekeepingExport(state, r, out);
  };
}

// The temperature is passed as text, just as a user would type it, so the cases can also cover
// input that is not a number ("warm") or has a decimal comma ("25,5").
WriteFn Aux(ExportRange range, char d, AuxDataFormat format, std::string temperature = "0.0",
            char decimal = '.', ExportLayout layout = kSheet) {
  return [=](Session& state, ExportFile& out) {
    AuxiliaryExportRequest r;
    r.layout = layout;
    r.range = range;
    r.delimiter = d;
    r.format = format;
    r.temperatureText = temperature;
    r.decimalSeparator = decimal;
    return WriteAuxiliaryExport(state, r, out);
  };
}

// The list is built inside the function, since it depends on the session and each run loads a new
// one.
WriteFn Ds(ExportRange range, char d, DsCalDataFormat format, char decimal = '.',
           ExportLayout layout = kSheet) {
  return [=](Session& state, ExportFile& out) {
    DsCalExportRequest r;
    r.layout = layout;
    r.range = range;
    r.delimiter = d;
    r.format = format;
    r.decimalSeparator = decimal;
    r.sourceName = export_test::kGoldenSourceName;
    return WriteDsCalExport(state, BuildDsCalList(state), r, out);
  };
}

// Takes no decimal separator, unlike the other three helpers, so the request keeps its default
// there.
WriteFn Spectra(ExportRange range, char d, SpectraDataFormat format, ExportLayout layout = kSheet) {
  return [=](Session& state, ExportFile& out) {
    SpectraExportRequest r;
    r.layout = layout;
    r.range = range;
    r.delimiter = d;
    r.format = format;
    r.sourceName = export_test::kGoldenSourceName;
    return WriteSpectraExport(state, r, out);
  };
}

// The table is built on first use and then kept, so references into it stay valid for the whole
// run. Test parameters are positions in it, and a new row becomes a test of its own without
// further changes. Its expected file must exist under the name given.
const std::vector<GoldenCase>& Cases() {
  static const std::vector<GoldenCase> cases = {
      {"hk_raw_tab.txt", Hk({1, 3}, '\t', HkDataFormat::Raw, AllSensors())},
      {"hk_calibrated_tab.txt", Hk({1, 3}, '\t', HkDataFormat::Calibrated, AllSensors())},
      {"hk_ad590_tab.txt", Hk({1, 3}, '\t', HkDataFormat::CalibratedWithAd590, AllSensors())},
      // A comma locale with ";": numbers keep the user's decimal comma.
      {"hk_ad590_semicolon_decimal_comma.txt",
       Hk({1, 3}, ';', HkDataFormat::CalibratedWithAd590, {28, 1, 2, 3, 4, 5, 22}, ',')},
      // A comma locale with "Comma": numbers are written with a full stop.
      {"hk_calibrated_comma_decimal_comma.txt",
       Hk({2, 3}, ',', HkDataFormat::Calibrated, {1, 22, 30}, ',')},
      {"hk_no_sensors_one_entry.txt", Hk({2, 2}, '\t', HkDataFormat::Raw, {})},
      {"aux_adc_tab.txt", Aux({1, 6}, '\t', AuxDataFormat::RawAdc)},
      {"aux_voltage_tab.txt", Aux({1, 6}, '\t', AuxDataFormat::RawVoltage)},
      {"aux_calibrated_tab.txt", Aux({1, 6}, '\t', AuxDataFormat::Calibrated)},
      {"aux_ad590_25_tab.txt", Aux({1, 6}, '\t', AuxDataFormat::CalibratedWithAd590, "25")},
      {"aux_ad590_not_numeric_semicolon.txt",
       Aux({1, 6}, ';', AuxDataFormat::CalibratedWithAd590, "warm")},
      {"aux_spectra_only_comma.txt", Aux({4, 6}, ',', AuxDataFormat::RawVoltage)},
      {"dscal_adc_tab.txt", Ds({1, 3}, '\t', DsCalDataFormat::AdcValues)},
      {"dscal_voltage_tab.txt", Ds({1, 3}, '\t', DsCalDataFormat::SensorVoltages)},
      {"dscal_distance_tab.txt", Ds({1, 3}, '\t', DsCalDataFormat::Distance)},
      {"dscal_one_packet_comma.txt", Ds({2, 2}, ',', DsCalDataFormat::AdcValues)},
      {"dscal_distance_semicolon_decimal_comma.txt",
       Ds({1, 2}, ';', DsCalDataFormat::Distance, ',')},
      {"spectra_raw_tab.txt", Spectra({1, 3}, '\t', SpectraDataFormat::Raw)},
      {"spectra_graphs_tab.txt", Spectra({1, 3}, '\t', SpectraDataFormat::Graphs)},
      {"spectra_raw_comma_2_3.txt", Spectra({2, 3}, ',', SpectraDataFormat::Raw)},
      // The analysis tables: one header row, commas and full stops whatever
      // the delimiter and decimal separator chosen.
      {"analysis_hk_ad590.csv",
       Hk({1, 3}, ';', HkDataFormat::CalibratedWithAd590, {28, 1, 22, 29}, ',', kAnalysis)},
      {"analysis_hk_raw.csv", Hk({2, 3}, '\t', HkDataFormat::Raw, {1, 36}, '.', kAnalysis)},
      {"analysis_aux_calibrated.csv",
       Aux({1, 6}, '\t', AuxDataFormat::CalibratedWithAd590, "25,5", ',', kAnalysis)},
      {"analysis_dscal_distance.csv", Ds({1, 3}, '\t', DsCalDataFormat::Distance, ',', kAnalysis)},
      {"analysis_spectra_graphs.csv", Spectra({1, 3}, '\t', SpectraDataFormat::Graphs, kAnalysis)},
      {"analysis_spectra_raw_2_3.csv", Spectra({2, 3}, ';', SpectraDataFormat::Raw, kAnalysis)},
  };
  return cases;
}

// The parameter is an index into Cases() and not the case itself, as a case holds a function that
// could not be printed usefully.
class GoldenTest : public ::testing::TestWithParam<size_t> {};

TEST_P(GoldenTest, WritesTheExpectedBytes) {
  const GoldenCase& c = Cases()[GetParam()];
  // Both byte orders are compared with the same expected file, so a value read without regard to
  // byte order fails in one of the two passes.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "byte-reversed recording" : "recording");
    // Fixture, session and output are made anew in each pass, so nothing from the first recording
    // can carry over into the second.
    ExportFixture fx;
    std::unique_ptr<Session> state = fx.LoadGolden(reversed);
    ASSERT_TRUE(state);
    const std::string path = fx.Path("out.txt");
    ExportFile out;
    ASSERT_FALSE(out.Create(path));
    const std::optional<ExportError> e = c.write(*state, out);
    ASSERT_FALSE(e) << e->MessageText();
    // Commit has to come before the comparison, as the path holds no finished export until then.
    ASSERT_FALSE(out.Commit());
    export_test::ExpectGolden(c.file, export_test::ReadFileBytes(path));
  }
}

// The end of Range is exclusive, so the indexes run from 0 to size - 1.
INSTANTIATE_TEST_SUITE_P(Exports, GoldenTest, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           // Test names may hold only letters, digits and underscores, so the name
                           // is cut at the first full stop: "hk_raw_tab.txt" becomes "hk_raw_tab".
                           // File names must therefore differ before that point, or two tests
                           // would get the same name.
                           std::string name = Cases()[info.param].file;
                           name = name.substr(0, name.find('.'));
                           return name;
                         });

}  // namespace
}  // namespace taviron
