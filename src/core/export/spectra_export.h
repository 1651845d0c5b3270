#pragma once

// Spectra export: a range of spectra (complete spectra first, then GC
// spectra), as raw counts or doubled rows for step charts.  The sheet has
// one column per spectrum and one row per bin (GC spectra are not decoded
// and give empty columns); the analysis table one row per spectrum and bin.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/export/export_file.h"
#include "core/export/export_range.h"
#include "core/export/export_settings.h"
#include "core/shell/session.h"
#include "core/telemetry/loader.h"

namespace taviron {

struct SpectrumIndex;
class TelemetryFile;

enum class SpectraDataFormat { Raw, Graphs };

extern const std::array<const char*, 2> kSpectraFormatCaptions;

inline constexpr const char* kSpectraCaption = "Export spectra to excel";
inline constexpr const char* kSpectraRangeFrame = "Spectra";
inline constexpr const char* kSpectraFormatFrame = "Data Format";
inline constexpr const char* kSpectraRangeMessage = "Science packet ranges not valid";
inline constexpr const char* kNoSpectraMessage = "The EGSE data file contains no spectra";

// The range limit of the dialog: GC spectra plus complete spectra.
std::int64_t SpectraCount(const PacketStore& store);

struct SpectraExportRequest : ExportTextOptions {
  ExportRange range;  // spectrum numbers
  SpectraDataFormat format = SpectraDataFormat::Raw;
  std::string sourceName;  // the file named in the first line
};

// The header of the analysis table of spectra.
inline constexpr const char* kSpectraAnalysisHeader = "Spectrum,Kind,Lander time [s],Bin,Counts";

// Builds the spectrum index afresh, reads the complete spectra of the range
// from state.DataFileName() and writes the export.  The sheet has one
// column per spectrum (noted as the file's columns, so that the caller can
// warn past a spreadsheet's columns); each complete spectrum keeps the bins
// it read until the sheet is written, a GC spectrum nothing.
//
// The analysis table is long: one row per spectrum and bin that has a
// count, "Spectrum,Kind,Lander time [s],Bin,Counts" (the kind and lander
// time of the spectrum's first sub-packet; in the graphs format two rows,
// for bins b and b + 1, per count), written spectrum by spectrum, so memory
// stays the same at any size.  GC spectra are not decoded and have no rows.
// Every bin with a count of the complete spectra from..to (the analysis
// table's rows of the raw format), spectrum by spectrum: `visit` gets the
// spectrum number, its first sub-packet, the bin and its count, and
// returns false to stop (then so does this).
bool VisitSpectrumBins(
    const Session& state, const SpectrumIndex& index, TelemetryFile& file, std::int64_t from,
    std::int64_t to,
    const std::function<bool(std::int64_t, const PacketEntry&, std::int64_t, std::int64_t)>& visit);

std::optional<ExportError> WriteSpectraExport(const Session& state,
                                              const SpectraExportRequest& request, ExportFile& out,
                                              const ProgressFn& progress = {});

}  // namespace taviron
