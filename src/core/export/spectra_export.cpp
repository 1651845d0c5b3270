/*
 * Writes spectra either as a sheet with the spectra side by side or as a long table with the bins
 * below one another. Both ways start from a fresh spectrum index and the opened data file. A sheet
 * row needs a cell from each spectrum, so WriteSpectraExport first reads the whole range into
 * memory and then writes bin by bin. The long table needs one spectrum at a time, so
 * VisitSpectrumBins hands over each count as soon as its spectrum is read, and the visitor writes
 * it at once.
 */
#include "core/export/spectra_export.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/export/analysis_columns.h"
#include "core/export/export_text.h"
#include "core/spectra/spectrum_index.h"
#include "core/telemetry/telemetry_file.h"

namespace taviron {

const std::array<const char*, 2> kSpectraFormatCaptions = {"Raw Data ",
                                                           "Data proceesed for excel graphs"};

std::int64_t SpectraCount(const PacketStore& store) {
  return store.Counts.GcSpectrumCount + store.Counts.CompleteSpectraCount;
}

namespace {

// Marks a bin without a count, as distinct from a count of 0, which is written as a number.
constexpr std::uint32_t kEmptyCell = std::numeric_limits<std::uint32_t>::max();

// The cells of one spectrum, bins 0..size-1 (empty past its end).
using SpectrumColumn = std::vector<std::uint32_t>;

// One bin row: `first`, then a cell per column.
void WriteRow(ExportFile& out, std::int64_t first, const std::vector<SpectrumColumn>& columns,
              size_t bin, char d) {
  // `first` is separate from `bin` so that a row can carry the label of the next bin. The
  // delimiter is put even for an empty cell, or the later spectra would slip to the left.
  out.AppendInt(first);
  for (const SpectrumColumn& column : columns) {
    out.Put(d);
    if (bin < column.size() && column[bin] != kEmptyCell) out.AppendInt(column[bin]);
  }
  out.EndRow();
}

// The analysis table: the rows of each complete spectrum as it is read.
std::optional<ExportError> WriteSpectraAnalysis(const SpectraExportRequest& request,
                                                const Session& state, const SpectrumIndex& index,
                                                TelemetryFile& file, ExportFile& out,
                                                const ProgressFn& progress) {
  out.Append(kSpectraAnalysisHeader);
  out.EndLine();
  const std::int64_t from = std::max<std::int64_t>(request.range.from, 1);
  const std::int64_t to = request.range.to;
  const int rowsPerBin = request.format == SpectraDataFormat::Graphs ? 2 : 1;
  // Set before the visitor returns false; it carries the reason, which the bool result of
  // VisitSpectrumBins cannot.
  std::optional<ExportError> stopped;
  std::int64_t seen = 0;
  VisitSpectrumBins(
      state, index, file, from, to,
      [&](std::int64_t n, const PacketEntry& first, std::int64_t b, std::int64_t counts) {
        // The visitor runs once per bin, so `seen` limits this look to the first bin of a
        // spectrum. With `from` 1 it falls on spectra 64, 128 and so on, provided they have a
        // count.
        if (n != seen && progress && (n - from) % 64 == 63) {
          if (out.Failed()) {
            stopped = out.Error();
            return false;
          }
          if (!progress(static_cast<double>(n - from) / static_cast<double>(to - from + 1))) {
            stopped = CancelledExport();
            return false;
          }
        }
        seen = n;
        const std::string kind = AnalysisKind(first.KindLabel());
        for (int r = 0; r < rowsPerBin; ++r) {
          out.AppendInt(n);
          out.Put(',');
          out.AppendField(kind, ',');
          out.Put(',');
          out.AppendInt(first.LanderTime);
          out.Put(',');
          // In the graphs format a count of 7 in bin 10 gives two rows, bins 10 and 11, both with
          // 7.
          out.AppendInt(b + r);
          out.Put(',');
          out.AppendInt(counts);
          out.EndRow();
        }
        return true;
      });
  if (stopped) return stopped;
  return std::nullopt;
}

}  // namespace

bool VisitSpectrumBins(const Session& state, const SpectrumIndex& index, TelemetryFile& file,
                       std::int64_t from, std::int64_t to,
                       const std::function<bool(std::int64_t, const PacketEntry&, std::int64_t,
                                                std::int64_t)>& visit) {
  const EntryList& science = state.Store().ScienceList;
  SpectrumBins bins;
  for (std::int64_t n = std::max<std::int64_t>(from, 1); n <= to; ++n) {
    const std::vector<std::int64_t>& slots = index.Slots(n);
    // The test for no slots also protects slots.front() below.
    if (!index.IsComplete(n) || slots.empty()) continue;
    ReadCompleteSpectrum(file, state.ByteReverse(), state.Store(), index, n, bins);
    // An inclusive limit: it is the last bin that was both written and within the bins read. A
    // negative value skips the loop.
    const std::int64_t last = std::min(bins.LastWrittenBin(), bins.BinsRead);
    const PacketEntry& first = science[slots.front()];
    for (std::int64_t b = 0; b <= last; ++b) {
      // A bin that was never written is left out, while a written count of 0 is still visited.
      if (!bins.Written[static_cast<size_t>(b)]) continue;
      if (!visit(n, first, b, static_cast<std::int64_t>(bins.Counts[static_cast<size_t>(b)]))) {
        return false;
      }
    }
  }
  return true;
}

std::optional<ExportError> WriteSpectraExport(const Session& state,
                                              const SpectraExportRequest& request, ExportFile& out,
                                              const ProgressFn& progress) {
  const char d = request.Delimiter();
  const SpectrumIndex index = AssembleSpectrumIndex(state.Store());
  const std::int64_t from = std::max<std::int64_t>(request.range.from, 1);
  const std::int64_t to = request.range.to;
  // Both ends belong to the range, so 3 to 5 gives 3 columns; a reversed range gives none.
  const size_t count = to >= from ? static_cast<size_t>(to - from + 1) : 0;

  TelemetryFile file;
  // Opened before the first output, so a missing file leaves `out` untouched.
  if (!file.Open(state.DataFileName())) return FileNotFoundError(state.DataFileName());

  if (request.Analysis()) {
    if (auto e = WriteSpectraAnalysis(request, state, index, file, out, progress)) return e;
    if (out.Failed()) return out.Error();
    if (progress) progress(1.0);
    return std::nullopt;
  }

  // The cells of every column: a complete spectrum keeps the bins up to the
  // last one it wrote within its bins-read count; a GC spectrum, nothing.
  std::vector<SpectrumColumn> columns(count);
  SpectrumBins bins;
  for (size_t c = 0; c < count; ++c) {
    // Reading takes the first half of the progress scale and writing the second. At column 63 of
    // 128 this reports about 0.25. No write state is checked, as nothing has been written yet.
    if (progress && c % 64 == 63 && !progress(0.5 * static_cast<double>(c) / count)) {
      return CancelledExport();
    }
    const std::int64_t n = from + static_cast<std::int64_t>(c);
    // The column stays empty but keeps its heading and its place in the rows.
    if (!index.IsComplete(n)) continue;
    ReadCompleteSpectrum(file, state.ByteReverse(), state.Store(), index, n, bins);
    const std::int64_t last = std::min(bins.LastWrittenBin(), bins.BinsRead);
    if (last < 0) continue;
    SpectrumColumn& column = columns[c];
    // Sized to the last bin, not to kSpectrumBins, to save memory; WriteRow treats the bins past
    // the end as empty. Gaps inside keep the marker.
    column.assign(static_cast<size_t>(last) + 1, kEmptyCell);
    for (size_t b = 0; b < column.size(); ++b) {
      if (bins.Written[b]) column[b] = static_cast<std::uint32_t>(bins.Counts[b]);
    }
  }

  // The bin number and one column per spectrum.
  out.NoteColumns(static_cast<std::int64_t>(count) + 1);
  out.AppendField("Spectra acquired from " + request.sourceName, d);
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
    const size_t bin = static_cast<size_t>(b);
    WriteRow(out, b, columns, bin, d);
    // Repeats the same counts under the next bin number, which draws steps. Counts 7 and 9 in bins
    // 10 and 11 give the points 10:7, 11:7, 11:9 and 12:9.
    if (request.format == SpectraDataFormat::Graphs) WriteRow(out, b + 1, columns, bin, d);
  }
  // Catches a write fault since the last look, or at all when no progress callback was given.
  if (out.Failed()) return out.Error();
  if (progress) progress(1.0);
  return std::nullopt;
}

}  // namespace taviron
