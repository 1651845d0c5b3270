// The windows and exports of an OSK recording on any text: every
// information view, the raw data, housekeeping and auxiliary views of the
// first records, and the housekeeping, auxiliary and spectra exports.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/export/auxiliary_export.h"
#include "core/export/housekeeping_export.h"
#include "core/export/spectra_export.h"
#include "core/information/information_display.h"
#include "core/viewers/auxiliary_display.h"
#include "core/viewers/housekeeping_display.h"
#include "core/viewers/raw_data_display.h"
#include "fuzz_state.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  // The session is shared with earlier inputs, so everything below depends on this input's Load
  // having succeeded; a failed one ends the run.
  taviron::Session& state = taviron::fuzz::SampleState();
  const std::string path = taviron::fuzz::WriteScratch("osk_views.txt", data, size);
  if (state.Load(path, taviron::FileFormat::OSK).Failed()) return 0;
  const taviron::PacketCounts& c = state.Counts();
  // Entries are numbered from 1, so 0 and the count plus one are the invalid neighbours at either
  // end. With 3 entries the walk is 0 to 4; the cap of 64 bounds long recordings.
  for (std::int64_t i = 0; i <= std::min<std::int64_t>(c.InformationCount + 1, 64); ++i) {
    const taviron::InformationDisplay view = taviron::BuildInformationDisplay(state, i);
    // The view and the list must agree on which entry numbers exist.
    if (view.valid != state.Store().InformationList.Valid(i)) __builtin_trap();
  }
  for (std::int64_t n = 0; n <= std::min<std::int64_t>(c.LanderPacketCount + 1, 16); ++n) {
    (void)taviron::RawLanderPacketDisplay(path, taviron::FileFormat::OSK, true,
                                          state.Store().OskRecordOffsets, n);
  }
  // Unlike the walks above, this one stays within the existing entries, the first 8 at most.
  for (std::int64_t h = 1; h <= std::min<std::int64_t>(c.HousekeepingCount, 8); ++h) {
    (void)taviron::Update_Sensor_readings(state, h);
    (void)taviron::Show_HK_Extra(state, h);
  }
  const std::vector<std::int64_t> aux = taviron::BuildAuxiliaryList(state.Store());
  // Position 0 and the position equal to the list's size are both asked for, so an empty list is
  // still tried once.
  for (std::int64_t p = 0; p <= std::min<std::int64_t>(static_cast<std::int64_t>(aux.size()), 8);
       ++p) {
    (void)taviron::Update_Auxiliary_Packet_Info(state, aux, p);
  }

  const std::string out = taviron::fuzz::WriteScratch("osk_views.out", nullptr, 0);
  // The length of the input picks the delimiter, so that no byte has to be taken from the text.
  const char delimiter = size % 2 ? ',' : '\t';
  // Each input goes through all formats here and in the two loops below, since there is no option
  // byte to pick one. The exports all reuse the same output path.
  for (int format = 0; format < 3; ++format) {
    taviron::HousekeepingExportRequest r;
    r.range = {1, c.HousekeepingCount};
    r.delimiter = delimiter;
    r.format = static_cast<taviron::HkDataFormat>(format);
    for (int s = 1; s <= 36; ++s) r.sensors.push_back(s);
    taviron::ExportFile f;
    // An empty recording gives a range that ends at 0, and the export is then skipped before the
    // file is created.
    if (r.range.to >= 1 && !f.Create(out)) {
      (void)taviron::WriteHousekeepingExport(state, r, f);
      (void)f.Commit();
    }
  }
  for (int format = 0; format < 4; ++format) {
    taviron::AuxiliaryExportRequest r;
    r.range = {1, c.ScienceCount};
    r.delimiter = delimiter;
    r.format = static_cast<taviron::AuxDataFormat>(format);
    r.temperatureText = "25";
    taviron::ExportFile f;
    if (r.range.to >= 1 && !f.Create(out)) {
      (void)taviron::WriteAuxiliaryExport(state, r, f);
      (void)f.Commit();
    }
  }
  for (int format = 0; format < 2; ++format) {
    taviron::SpectraExportRequest r;
    // Spectra are capped at 8 for each format to keep a single input quick.
    r.range = {1, std::min<std::int64_t>(taviron::SpectraCount(state.Store()), 8)};
    r.delimiter = delimiter;
    r.format = static_cast<taviron::SpectraDataFormat>(format);
    r.sourceName = path;
    taviron::ExportFile f;
    if (r.range.to >= 1 && !f.Create(out)) {
      (void)taviron::WriteSpectraExport(state, r, f);
      (void)f.Commit();
    }
  }
  return 0;
}
