#include "core/export/spectra_export.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/spectra/spectrum_index.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

const std::array<const char*, 2> kSpectraFormatCaptions = {"Raw Data ",
                                                           "Data proceesed for excel graphs"};

std::int64_t SpectraCount(const PacketStore& store) {
  return store.Counts.GcSpectrumCount + store.Counts.CompleteSpectraCount;
}

namespace {

constexpr std::uint32_t kEmptyCell = std::numeric_limits<std::uint32_t>::max();

void WriteRow(ExportFile& out, std::int64_t first, const std::vector<std::uint32_t>& cells,
              size_t columns, int bin, char d) {
  out.AppendInt(first);
  for (size_t c = 0; c < columns; ++c) {
    out.Put(d);
    const std::uint32_t v = cells[c * kSpectrumBins + static_cast<size_t>(bin)];
    if (v != kEmptyCell) out.AppendInt(v);
  }
  out.EndLine();
}

}  // namespace

std::optional<ExportError> WriteSpectraExport(const Session& state,
                                              const SpectraExportRequest& request, ExportFile& out,
                                              const ProgressFn& progress) {
  const char d = request.delimiter;
  const SpectrumIndex index = AssembleSpectrumIndex(state.Store());
  const std::int64_t from = std::max<std::int64_t>(request.range.from, 1);
  const std::int64_t to = request.range.to;
  const size_t columns = to >= from ? static_cast<size_t>(to - from + 1) : 0;

  TelemetryFile file;
  if (!file.Open(state.DataFileName())) return FileNotFoundError(state.DataFileName());

  // Cells of every column, bins 0..1024; a cell is empty where nothing was
  // read for it.
  std::vector<std::uint32_t> cells(columns * kSpectrumBins, kEmptyCell);
  SpectrumBins bins;
  for (size_t c = 0; c < columns; ++c) {
    if (progress && c % 64 == 63 && !progress(0.5 * static_cast<double>(c) / columns)) {
      return CancelledExport();
    }
    const std::int64_t n = from + static_cast<std::int64_t>(c);
    if (!index.IsComplete(n)) continue;
    ReadCompleteSpectrum(file, state.ByteReverse(), state.Store(), index, n, bins);
    for (int b = 0; b < kSpectrumBins; ++b) {
      if (b <= bins.BinsRead && bins.Written[static_cast<size_t>(b)]) {
        cells[c * kSpectrumBins + static_cast<size_t>(b)] =
            static_cast<std::uint32_t>(bins.Counts[static_cast<size_t>(b)]);
      }
    }
  }

  out.Append("Spectra acquired from ");
  out.Append(request.sourceName);
  out.EndLine();
  out.Append(request.format == SpectraDataFormat::Raw
                 ? "Spectra in raw data format"
                 : "Spectra in format suitable for excel graphs");
  out.EndLine();
  out.EndLine();
  out.Append("Bin No.");
  for (std::int64_t n = from; n <= to; ++n) {
    out.Put(d);
    out.Append("Spec. ");
    out.AppendInt(n);
  }
  out.EndLine();
  out.EndLine();
  for (int b = 0; b < kSpectrumBins; ++b) {
    if (progress && b % 128 == 127) {
      if (out.Failed()) return out.Error();
      if (!progress(0.5 + 0.5 * b / kSpectrumBins)) return CancelledExport();
    }
    WriteRow(out, b, cells, columns, b, d);
    if (request.format == SpectraDataFormat::Graphs) WriteRow(out, b + 1, cells, columns, b, d);
  }
  if (out.Failed()) return out.Error();
  if (progress) progress(1.0);
  return std::nullopt;
}

}  // namespace taviron
