/*
 * Turns a window id into a new child window or into its caption, through two separate switches
 * that keep no state. Both cover the same windows, so one added to the first needs its caption in
 * the second.
 */
#include "app/shell/window_factory.h"

#include "app/calibration/ad590_cal.h"
#include "app/calibration/calibration.h"
#include "app/calibration/test_form.h"
#include "app/export/export_aux.h"
#include "app/export/export_ds_cal.h"
#include "app/export/export_hk.h"
#include "app/export/export_spectra.h"
#include "app/information/information_form.h"
#include "app/shell/viewer_window.h"
#include "app/shorttest/short_message_load.h"
#include "app/shorttest/short_test.h"
#include "app/spectra/spectra_form.h"
#include "app/viewers/auxiliary_form.h"
#include "app/viewers/concise_form.h"
#include "app/viewers/housekeeping_form.h"
#include "app/viewers/raw_data.h"
#include "app/viewers/summary.h"
#include "app/viewers/trend_window.h"

namespace taviron {

// Each call constructs anew and does not look for a window already open; that is for the caller to
// do. The base class turns off delete-on-close, so closing the widget does not by itself free it.
ViewerWindow* CreateWindow(WindowId id, EgseContext& context) {
  (void)context;
  switch (id) {
    case WindowId::Information:
      return new Information_Form(context);
    case WindowId::Calibration:
      return new Calibration(context);
    case WindowId::AD590_Cal:
      return new AD590_Cal(context);
    case WindowId::TestForm:
      return new TestForm(context);
    case WindowId::Summary:
      return new Summary(context);
    case WindowId::RawData:
      return new RawData(context);
    case WindowId::Concise:
      return new Concise_Form(context);
    case WindowId::ShortMessageLoad:
      return new ShortMessageLoad(context);
    case WindowId::ShortTest:
      // Goes through ShortTest::Open instead of a plain new, as the registry does, because that
      // window opens only under a condition; the caller has to be ready for no window.
      return ShortTest::Open(context);
    case WindowId::Spectra:
      return new Spectra_Form(context);
    case WindowId::Housekeeping:
      return new Housekeeping_form(context);
    case WindowId::Auxiliary:
      return new Auxiliary_form(context);
    case WindowId::Export_HK:
      return new Export_HK(context);
    case WindowId::Export_Aux:
      return new Export_Aux(context);
    case WindowId::Export_DS_Cal:
      return new Export_DS_Cal(context);
    case WindowId::Export_Spectra:
      return new Export_Spectra(context);
    case WindowId::Trend:
      return new TrendWindow(context);
    // Callers must test for nullptr before they use the result.
    default:
      return nullptr;
  }
}

// The captions are string literals, so the pointer stays valid for the whole run and must not be
// freed.
const char* WindowCaption(WindowId id) {
  switch (id) {
    case WindowId::RawData:
      return "Egse Raw Data";
    case WindowId::Summary:
      return "Summary";
    case WindowId::Concise:
      return "Concise Data";
    case WindowId::Housekeeping:
      return "Housekeeping";
    case WindowId::Information:
      return "Information Packet";
    case WindowId::Auxiliary:
      return "Auxiliary Data";
    case WindowId::Spectra:
      return "Spectrum display";
    case WindowId::ShortMessageLoad:
      return "Short form tests";
    case WindowId::ShortTest:
      return "Short (air) Test";
    case WindowId::Calibration:
      return "Calibration";
    case WindowId::AD590_Cal:
      return "AD590 Calibration";
    case WindowId::TestForm:
      return "Test Form";
    case WindowId::Export_HK:
      return "Export housekeeping data to excel";
    case WindowId::Export_Aux:
      return "Export Auxiliary data to excel";
    case WindowId::Export_DS_Cal:
      return "Export docking station calibration data to excel";
    case WindowId::Export_Spectra:
      return "Export spectra to excel";
    case WindowId::Trend:
      return "Sensor Trend";
  }
  // An id without a case gets an empty string, not a null pointer, so the result can be made into
  // text without a test.
  return "";
}

}  // namespace taviron
