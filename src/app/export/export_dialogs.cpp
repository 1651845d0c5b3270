#include "app/export/export_dialogs.h"

#include "app/export/export_aux.h"
#include "app/export/export_ds_cal.h"
#include "app/export/export_hk.h"
#include "app/export/export_spectra.h"
#include "core/export/spectra_export.h"
#include "core/shell/session.h"

namespace taviron {

namespace {

template <typename W>
ViewerWindow* Make(EgseContext& context) {
  return new W(context);
}

const char* NeedsAFile(const Session& session) {
  if (session.DataFileName().empty()) return kNoFileLoadedText;
  return nullptr;
}

const char* NeedsSpectra(const Session& session) {
  if (const char* message = NeedsAFile(session)) return message;
  if (session.Counts().GcSpectrumCount + session.Counts().CompleteSpectraCount < 1) {
    return kNoSpectraMessage;
  }
  return nullptr;
}

}  // namespace

WindowRow ExportDialogRow::Window(int order) const {
  WindowRow row{id, Kind().caption, create, false, false, {}};
  row.menu = {MenuPlace::Export, order, menuCaption, menuEntry};
  row.bringToFront = true;
  row.exportCheck = check;
  return row;
}

const std::vector<ExportDialogRow>& ExportDialogs() {
  // clang-format off
  static const std::vector<ExportDialogRow> rows = {
    // kind      menu caption                    menu entry                            dialog               factory                  check
    {"hk",      "&Housekeeping",                "mnuExportHousekeeping",              Export_HK::kId,      Make<Export_HK>,         NeedsAFile},
    {"aux",     "Science &Auxilliary",          "mnuExportScienceAuxilliary",         Export_Aux::kId,     Make<Export_Aux>,        NeedsAFile},
    {"spectra", "Science &Spectra",             "mnuExportScienceSpectra",            Export_Spectra::kId, Make<Export_Spectra>,    NeedsSpectra},
    {"dscal",   "&Docking Station Calibration", "mnuExportDockingStationCalibration", Export_DS_Cal::kId,  Make<Export_DS_Cal>,     NeedsAFile},
  };
  // clang-format on
  return rows;
}

}  // namespace taviron
