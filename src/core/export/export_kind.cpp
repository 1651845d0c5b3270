#include "core/export/export_kind.h"

#include "core/display/plain_text.h"

#include "core/export/auxiliary_export.h"
#include "core/export/ds_cal_export.h"
#include "core/export/housekeeping_export.h"
#include "core/export/spectra_export.h"
#include "core/shell/session.h"

namespace taviron {

std::optional<ExportKind> ParseExportKindName(std::string_view name) {
  if (SameKeyword(name, "hk")) return ExportKind::Housekeeping;
  if (SameKeyword(name, "aux")) return ExportKind::Auxiliary;
  if (SameKeyword(name, "dscal")) return ExportKind::DsCal;
  if (SameKeyword(name, "spectra")) return ExportKind::Spectra;
  return std::nullopt;
}

int DataFormatCount(ExportKind kind) {
  switch (kind) {
    case ExportKind::Housekeeping:
      return static_cast<int>(kHkFormatCaptions.size());
    case ExportKind::Auxiliary:
      return static_cast<int>(kAuxFormatCaptions.size());
    case ExportKind::DsCal:
      return static_cast<int>(kDsCalFormatCaptions.size());
    case ExportKind::Spectra:
      return static_cast<int>(kSpectraFormatCaptions.size());
  }
  return 0;
}

const char* RangeMessageOf(ExportKind kind) {
  switch (kind) {
    case ExportKind::Housekeeping:
      return kHkRangeMessage;
    case ExportKind::Auxiliary:
      return kAuxRangeMessage;
    case ExportKind::DsCal:
      return kDsCalRangeMessage;
    case ExportKind::Spectra:
      return kSpectraRangeMessage;
  }
  return "";
}

namespace {

constexpr const char* kOskHasNoBytes = "OSK records carry no packet bytes";

// A binary file in which nothing was found but information packets reads
// like a file taken in the wrong byte order.
std::string ByteOrderHint(const Session& state) {
  const PacketCounts& c = state.Counts();
  if (IsBinaryFormat(state.Format()) && c.LanderPacketCount > 0 && c.HousekeepingCount == 0 &&
      c.ScienceCount == 0) {
    return ": is Byte Reverse right for this file?";
  }
  return "";
}

}  // namespace

std::string NothingToExportMessage(const Session& state, ExportKind kind) {
  switch (kind) {
    case ExportKind::Housekeeping:
      return "The file holds no housekeeping packets" + ByteOrderHint(state);
    case ExportKind::Auxiliary:
      return "The file holds no science packets" + ByteOrderHint(state);
    case ExportKind::DsCal:
      if (IsTextFormat(state.Format())) {
        return std::string("The file holds no docking-station data (") + kOskHasNoBytes + ")";
      }
      return "The file holds no docking-station data" + ByteOrderHint(state);
    case ExportKind::Spectra:
      return kNoSpectraMessage;
  }
  return "";
}

std::string NoDataRowsMessage(const Session& state, ExportKind kind) {
  if (kind == ExportKind::Auxiliary) {
    if (IsTextFormat(state.Format())) {
      return std::string("no data rows written: ") + kOskHasNoBytes +
             ", so auxiliary readings cannot be read";
    }
    return "no data rows written: the range holds no auxiliary data readings";
  }
  return "no data rows written: the range holds no readings";
}

}  // namespace taviron
