/*
 * Maps a WindowId to a newly made window and, separately, to its caption text. The two switches do
 * not depend on each other, so a new id needs a case in both: without one, CreateWindow gives
 * nullptr and WindowCaption an empty string.
 */
#include "shell/window_factory.h"

#include "calibration/ad590_cal_dialog.h"
#include "calibration/calibration_dialog.h"
#include "calibration/test_form_dialog.h"
#include "export/export_aux_dialog.h"
#include "export/export_ds_cal_dialog.h"
#include "export/export_hk_dialog.h"
#include "export/export_spectra_dialog.h"
#include "information/information_form.h"
#include "shorttest/short_message_load_window.h"
#include "shorttest/short_test_window.h"
#include "spectra/spectra_form.h"
#include "viewers/auxiliary_form.h"
#include "viewers/concise_form.h"
#include "viewers/housekeeping_form.h"
#include "viewers/raw_data_window.h"
#include "viewers/summary_window.h"
#include "viewers/trend_window.h"
#include "viewers/viewer_window.h"

namespace taviron {

// The result may be nullptr, so callers must test it before use. Nothing is cached here: each call
// with an id that is built by new makes another object, and no parent is passed that would delete
// it, so its lifetime has to be settled elsewhere.
ViewerWindow* CreateWindow(WindowId id, EgseContext& context) {
  (void)context;
  switch (id) {
    case WindowId::Information: return new InformationForm(context);
    case WindowId::Calibration: return new Calibration(context);
    case WindowId::AD590_Cal: return new AD590_Cal(context);
    case WindowId::TestForm: return new TestForm(context);
    case WindowId::Summary: return new SummaryWindow(context);
    case WindowId::RawData: return new RawDataWindow(context);
    case WindowId::Concise: return new ConciseForm(context);
    case WindowId::ShortMessageLoad: return new ShortMessageLoadWindow(context);
    // This case goes through Open instead of new because the test has to be evaluated first; an
    // invalid entry or a fault already shown to the user comes back as nullptr, just like an
    // unknown id.
    case WindowId::ShortTest: return ShortTestWindow::Open(context);
    case WindowId::Spectra: return new Spectra_Form(context);
    case WindowId::Housekeeping: return new HousekeepingForm(context);
    case WindowId::Auxiliary: return new AuxiliaryForm(context);
    case WindowId::Export_HK: return new ExportHkDialog(context);
    case WindowId::Export_Aux: return new ExportAuxDialog(context);
    case WindowId::Export_DS_Cal: return new ExportDsCalDialog(context);
    case WindowId::Export_Spectra: return new ExportSpectraDialog(context);
    case WindowId::Trend: return new TrendWindow(context);
    default:
      return nullptr;
  }
}

// The captions are string literals, valid for the whole run and not to be freed. They can be asked
// for without making a window.
const char* WindowCaption(WindowId id) {
  switch (id) {
    case WindowId::RawData: return "Egse Raw Data";
    case WindowId::Summary: return "Summary";
    case WindowId::Concise: return "Concise Data";
    case WindowId::Housekeeping: return "Housekeeping";
    case WindowId::Information: return "Information Packet";
    case WindowId::Auxiliary: return "Auxiliary Data";
    case WindowId::Spectra: return "Spectrum display";
    case WindowId::ShortMessageLoad: return "Short form tests";
    case WindowId::ShortTest: return "Short (air) Test";
    case WindowId::Calibration: return "Calibration";
    case WindowId::AD590_Cal: return "AD590 Calibration";
    case WindowId::TestForm: return "Test Form";
    case WindowId::Export_HK: return "Export housekeeping data to excel";
    case WindowId::Export_Aux: return "Export Auxiliary data to excel";
    case WindowId::Export_DS_Cal: return "Export docking station calibration data to excel";
    case WindowId::Export_Spectra: return "Export spectra to excel";
    case WindowId::Trend: return "Sensor Trend";
  }
  // Ids without a case end here with an empty string instead of a null pointer, so the result can
  // be used as text unchecked.
  return "";
}

}  // namespace taviron
