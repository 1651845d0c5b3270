#include "app/shell/window_registry.h"

#include <algorithm>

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
#include "core/export/spectra_export.h"
#include "core/shell/session.h"

namespace taviron {

namespace {

// Gives every window class a function of the same signature, so that the table can hold them side
// by side. W needs a constructor that takes the context alone; a class that opens in another way
// gets its own function, as the short test does.
template <typename W>
ViewerWindow* Make(EgseContext& context) {
  return new W(context);
}

// The short test window opens only for a test that can be judged.
ViewerWindow* OpenShortTest(EgseContext& context) { return ShortTest::Open(context); }

}  // namespace

const std::vector<WindowRow>& WindowRegistry() {
  using P = MenuPlace;
  // clang-format off
  static const std::vector<WindowRow> rows = [] {
    std::vector<WindowRow> all = {
    // id                   caption                              factory                  reopen follows menu entry: place, order, caption, object name
    {RawData::kId,          "Egse Raw Data",                     Make<RawData>,           true,  true,  {P::DisplayViews, 2, "&Raw Data", "mnuDisplayRawData"}},
    {Summary::kId,          "Summary",                           Make<Summary>,           true,  true,  {P::DisplayViews, 3, "&Summary", "mnuDisplaySUmmary"}},
    {Concise_Form::kId,     "Concise Data",                      Make<Concise_Form>,      true,  true,  {P::DisplayViews, 1, "&Concise Data", "mnuDisplayConciseData"}},
    {Housekeeping_form::kId, "Housekeeping",                     Make<Housekeeping_form>, true,  true,  {}},
    {TrendWindow::kId,      "Sensor Trend",                      Make<TrendWindow>,       false, true,  {P::DisplayMonitors, 1, "Se&nsor Trend", "mnuDisplaySensorTrend"}},
    {Limits_Form::kId,      "Limits",                            Make<Limits_Form>,       false, true,  {P::DisplayMonitors, 3, "&Limits", "mnuDisplayLimits"}},
    {Events_Form::kId,      "Events",                            Make<Events_Form>,       false, true,  {P::DisplayMonitors, 4, "&Events", "mnuDisplayEvents"}},
    {Campaign::kId,         "Campaign",                          Make<Campaign>,          false, false, {P::DisplayMonitors, 2, "C&ampaign", "mnuDisplayCampaign"}},
    {Information_Form::kId, "Information Packet",                Make<Information_Form>,  false, true,  {}},
    {Auxiliary_form::kId,   "Auxiliary Data",                    Make<Auxiliary_form>,    false, false, {}},
    {Spectra_Form::kId,     "Spectrum display",                  Make<Spectra_Form>,      false, false, {}},
    {ShortMessageLoad::kId, "Short form tests",                  Make<ShortMessageLoad>,  false, false, {}},
    {ShortTest::kId,        "Short (air) Test",                  OpenShortTest,           false, false, {}},
    {Calibration::kId,      "Calibration",                       Make<Calibration>,       false, false, {P::Calibration, 2, "&Pressure Sensors", "mnuCalibrate_Pressure_Sensors"}},
    {Limits_Dialog::kId,    "Sensor Limits",                     Make<Limits_Dialog>,     false, false, {P::Calibration, 3, "&Limits...", "mnuCalibrateLimits"}},
    {AD590_Cal::kId,        "AD590 Calibration",                 Make<AD590_Cal>,         false, false, {P::Calibration, 1, "&Aux AD590 Temp", "mnuAuxAD590Temp"}},
    {TestForm::kId,         "Test Form",                         Make<TestForm>,          false, false, {P::Test, 1, "&General Tests", "mnuGeneraltests"}, false},
    };
    // The export dialogs, from the export table.
    int order = 0;
    for (const ExportDialogRow& e : ExportDialogs()) all.push_back(e.Window(++order));
    return all;
  }();
  // clang-format on
  return rows;
}

std::vector<const WindowRow*> MenuRows(MenuPlace place) {
  std::vector<const WindowRow*> rows;
  for (const WindowRow& row : WindowRegistry()) {
    if (row.menu.Present() && row.menu.place == place) rows.push_back(&row);
  }
  std::stable_sort(rows.begin(), rows.end(), [](const WindowRow* a, const WindowRow* b) {
    return a->menu.order < b->menu.order;
  });
  return rows;
}

// Compares the text of the ids exactly, case included, and the first match wins. The pointer leads
// into the static table, so callers may keep it but not delete it; an unknown id gives nullptr,
// which they must test for, as ViewerWindow::FollowsRealTime does.
const WindowRow* FindWindowRow(WindowId id) {
  for (const WindowRow& row : WindowRegistry()) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

}  // namespace taviron
