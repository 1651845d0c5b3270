// The four export writers on any recording: the input read as a 282- or
// 280-byte file, every export, data format and layout over the whole range.
#include <cstdint>
#include <string>

#include "core/export/auxiliary_export.h"
#include "core/export/ds_cal_export.h"
#include "core/export/housekeeping_export.h"
#include "core/export/spectra_export.h"
#include "fuzz_state.h"
#include "fuzz_support.h"

// The first byte sets the run: bit 0 the byte order, bit 1 the format, bit 2 the delimiter, bits 3
// and 4 the variant, bit 5 the layout. For example 0x2E gives GRM, comma, variant 1 and Analysis
// with no byte reversal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 1) return 0;
  taviron::Session& state = taviron::fuzz::SampleState();
  // The session lives on from input to input, so the byte order is set anew each time, before the
  // load that uses it.
  state.SetByteReverse((data[0] & 1) != 0);
  const auto format = (data[0] & 2) ? taviron::FileFormat::GRM : taviron::FileFormat::CSS;
  const std::string path = taviron::fuzz::WriteScratch("export.dat", data + 1, size - 1);
  if (state.Load(path, format).Failed()) return 0;
  const std::string out = taviron::fuzz::WriteScratch("export.txt", nullptr, 0);
  const char delimiter = (data[0] & 4) ? ',' : '\t';
  const int variant = (data[0] >> 3) & 3;
  const auto layout =
      (data[0] & 32) ? taviron::ExportLayout::Analysis : taviron::ExportLayout::Sheet;
  {
    taviron::HousekeepingExportRequest r;
    // A recording without housekeeping gives the range {1, 0}, and the writer is called with it
    // all the same.
    r.range = {1, state.Counts().HousekeepingCount};
    r.delimiter = delimiter;
    r.layout = layout;
    // The variant runs from 0 to 3 but this cast takes three formats, so 3 wraps round to 0.
    r.format = static_cast<taviron::HkDataFormat>(variant % 3);
    for (int s = 0; s <= 40; ++s) r.sensors.push_back(s);
    taviron::ExportFile f;
    // Create returns something that tests true on failure, so writing goes ahead only when it is
    // empty.
    if (!f.Create(out)) {
      (void)taviron::WriteHousekeepingExport(state, r, f);
      (void)f.Commit();
    }
  }
  {
    taviron::AuxiliaryExportRequest r;
    r.range = {1, state.Counts().ScienceCount};
    r.delimiter = delimiter;
    r.layout = layout;
    r.format = static_cast<taviron::AuxDataFormat>(variant);
    // Variant 3 gets a number as temperature text, the others a text that is no number.
    r.temperatureText = variant == 3 ? "25" : "abc";
    taviron::ExportFile f;
    if (!f.Create(out)) {
      (void)taviron::WriteAuxiliaryExport(state, r, f);
      (void)f.Commit();
    }
  }
  {
    const auto list = taviron::BuildDsCalList(state);
    taviron::DsCalExportRequest r;
    r.range = {1, static_cast<std::int64_t>(list.size())};
    r.delimiter = delimiter;
    r.layout = layout;
    r.format = static_cast<taviron::DsCalDataFormat>(variant % 3);
    taviron::ExportFile f;
    if (!list.empty() && !f.Create(out)) {
      (void)taviron::WriteDsCalExport(state, list, r, f);
      (void)f.Commit();
    }
  }
  {
    taviron::SpectraExportRequest r;
    // At most 8 spectra are written, which bounds the time one input takes.
    r.range = {1, std::min<std::int64_t>(taviron::SpectraCount(state.Store()), 8)};
    r.delimiter = delimiter;
    r.layout = layout;
    r.format = static_cast<taviron::SpectraDataFormat>(variant % 2);
    taviron::ExportFile f;
    if (r.range.to >= 1 && !f.Create(out)) {
      (void)taviron::WriteSpectraExport(state, r, f);
      (void)f.Commit();
    }
  }
  return 0;
}
