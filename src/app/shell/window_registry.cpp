#include "app/shell/window_registry.h"

#include "app/archive/campaign.h"
#include "app/calibration/ad590_cal.h"
#include "app/calibration/calibration.h"
#include "app/calibration/test_form.h"
#include "app/export/export_dialogs.h"
#include "app/information/events_form.h"
#include "app/information/information_form.h"
#include "app/limits/limits_dialog.h"
#include "app/limits/limits_form.h"
#include "app/shorttest/short_message_load.h"
#include "app/shorttest/short_test.h"
#include "app/spectra/spectra_form.h"
#include "app/viewers/auxiliary_form.h"
#include "app/viewers/concise_form.h"
#include "app/viewers/housekeeping_form.h"
#include "app/viewers/raw_data.h"
#include "app/viewers/summary.h"
#include "app/viewers/trend_window.h"
#include "core/shell/session.h"

namespace taviron {

namespace {

template <typename W>
ViewerWindow* Make(EgseContext& context) {
  return new W(context);
}

// The short test window opens only for a test that can be judged.
ViewerWindow* OpenShortTest(EgseContext& context) { return ShortTest::Open(context); }

}  // namespace

const std::vector<WindowRow>& WindowRegistry() {
  // clang-format off
  static const std::vector<WindowRow> rows = [] {
    std::vector<WindowRow> all = {
    // id                  caption                              factory                  reopen follows menu entry
    {RawData::kId,          "Egse Raw Data",                     Make<RawData>,           true,  true,  "mnuDisplayRawData"},
    {Summary::kId,          "Summary",                           Make<Summary>,           true,  true,  "mnuDisplaySUmmary"},
    {Concise_Form::kId,     "Concise Data",                      Make<Concise_Form>,      true,  true,  "mnuDisplayConciseData"},
    {Housekeeping_form::kId, "Housekeeping",                     Make<Housekeeping_form>, true,  true,  nullptr},
    {TrendWindow::kId,      "Sensor Trend",                      Make<TrendWindow>,       false, true,  "mnuDisplaySensorTrend"},
    {Limits_Form::kId,      "Limits",                            Make<Limits_Form>,       false, true,  "mnuDisplayLimits"},
    {Events_Form::kId,      "Events",                            Make<Events_Form>,       false, true,  "mnuDisplayEvents"},
    {Campaign::kId,         "Campaign",                          Make<Campaign>,          false, false, "mnuDisplayCampaign"},
    {Information_Form::kId, "Information Packet",                Make<Information_Form>,  false, false, nullptr},
    {Auxiliary_form::kId,   "Auxiliary Data",                    Make<Auxiliary_form>,    false, false, nullptr},
    {Spectra_Form::kId,     "Spectrum display",                  Make<Spectra_Form>,      false, false, nullptr},
    {ShortMessageLoad::kId, "Short form tests",                  Make<ShortMessageLoad>,  false, false, nullptr},
    {ShortTest::kId,        "Short (air) Test",                  OpenShortTest,           false, false, nullptr},
    {Calibration::kId,      "Calibration",                       Make<Calibration>,       false, false, "mnuCalibrate_Pressure_Sensors"},
    {Limits_Dialog::kId,    "Sensor Limits",                     Make<Limits_Dialog>,     false, false, "mnuCalibrateLimits"},
    {AD590_Cal::kId,        "AD590 Calibration",                 Make<AD590_Cal>,         false, false, "mnuAuxAD590Temp"},
    {TestForm::kId,         "Test Form",                         Make<TestForm>,          false, false, "mnuGeneraltests", false},
    };
    // The export dialogs, from the export table.
    for (const ExportDialogRow& e : ExportDialogs()) all.push_back(e.Window());
    return all;
  }();
  // clang-format on
  return rows;
}

const WindowRow* FindWindowRow(WindowId id) {
  for (const WindowRow& row : WindowRegistry()) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

}  // namespace taviron
