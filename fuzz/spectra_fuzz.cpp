// Spectrum index and bin reading on any recording: every spectrum of the
// input read as a 282- or 280-byte file is assembled and read.
#include <cstdint>

#include "core/spectra/spectrum_index.h"
#include "core/telemetry/loader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Bit 0 gives the byte order, bit 1 the format. The same order has to go to the load and to the
  // later reads, or they would take the same bytes differently.
  const bool reverse = (data[0] & 1) != 0;
  const auto format = (data[0] & 2) ? taviron::FileFormat::GRM : taviron::FileFormat::CSS;
  const std::string path = taviron::fuzz::WriteScratch("spectra.dat", data + 1, size - 1);
  taviron::ClassifyOptions o;
  o.byteReverse = reverse;
  taviron::LoadResult r = taviron::LoadTelemetryFile(path, format, o);
  if (!r.store) __builtin_trap();
  const taviron::SpectrumIndex index = taviron::AssembleSpectrumIndex(*r.store);
  // The index may hold more spectra than the load counted, but not fewer.
  if (index.Total() < r.store->Counts.GcSpectrumCount) __builtin_trap();
  taviron::TelemetryFile file(path, 1 << 14);
  taviron::SpectrumBins bins;
  // Numbers 0 and Total() + 1 lie just outside the index and are read on purpose.
  for (std::int64_t n = 0; n <= index.Total() + 1 && n < 256; ++n) {
    taviron::ReadCompleteSpectrum(file, reverse, *r.store, index, n, bins);
    // One bins object serves all reads, so its count is checked after each; the upper bound is
    // 589,815.
    if (bins.BinsRead < 0 || bins.BinsRead > 9 * 65535) __builtin_trap();
  }
  for (std::int64_t k = 1; k <= r.store->ScienceList.Count() && k < 64; ++k) {
    (void)taviron::ReadSubPacketHeader(file, reverse, r.store->ScienceList[k].FilePosition);
  }
  (void)taviron::ReadSubPacketHeader(file, reverse, -5);
  return 0;
}
