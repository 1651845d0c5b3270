// The telemetry file truncated or deleted after the load: every window
// redraws, scrolls and updates without a crash, and shows that the file is
// not as it was read instead of reading missing bytes as 0.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QScrollBar>
#include <filesystem>

#include "app/display/picture_area_widget.h"
#include "app/export/export_aux.h"
#include "app/export/export_ds_cal.h"
#include "app/export/export_hk.h"
#include "app/export/export_spectra.h"
#include "app/information/information_form.h"
#include "app/shell/egse_mdi.h"
#include "app/shell/viewer_window.h"
#include "app/shell/window_registry.h"
#include "app/spectra/spectra_form.h"
#include "app/viewers/auxiliary_form.h"
#include "app/viewers/concise_form.h"
#include "app/viewers/housekeeping_form.h"
#include "app/viewers/raw_data.h"
#include "app/viewers/summary.h"
#include "app/viewers/trend_window.h"
#include "support/session_helpers.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

const WindowId kViewers[] = {RawData::kId,           Summary::kId,        Concise_Form::kId,
                             Housekeeping_form::kId, Auxiliary_form::kId, Information_Form::kId,
                             Spectra_Form::kId,      TrendWindow::kId};

class FileVanishesTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    fs::copy(fs::path(TAVIRON_SOURCE_DIR) / "sample", dir_, fs::copy_options::recursive);
    StartupResult r = StartUp(dir_.string());
    ASSERT_TRUE(r.session) << (r.error ? r.error->message : "");
    state_ = std::make_unique<Session>(std::move(*r.session));
    mdi_ = std::make_unique<EGSE_MDI>(*state_, dialogs_);
    mdi_->resize(1600, 1000);
  }
  void TearDown() override { mdi_.reset(); }

  // Moves every scroll bar of every open viewer, calls its updates and
  // paints it.
  void Exercise() {
    for (WindowId id : kViewers) {
      ViewerWindow* w = mdi_->FindWindow(id);
      if (!w) continue;
      for (QScrollBar* bar : w->findChildren<QScrollBar*>()) {
        bar->setValue(bar->maximum());
        bar->setValue(bar->minimum());
        bar->setValue((bar->minimum() + bar->maximum()) / 2);
      }
      w->Update();
      w->SessionChanged(NothingNew(*state_));
      (void)w->grab();
      QApplication::processEvents();
    }
  }

  // Exports of a file cut short or gone say so and write nothing: the
  // housekeeping export needs only the store's sensor bytes; the others
  // read packets from the file.
  void ExpectExportsRefused(FileFormat format) {
    for (WindowId id : {Export_HK::kId, Export_Aux::kId, Export_DS_Cal::kId, Export_Spectra::kId}) {
      dialogs_.messages.clear();
      mdi_->ShowFromMenu(*FindWindowRow(id));
      ViewerWindow* w = mdi_->FindWindow(id);
      if (!w) continue;
      for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        if (b->text() == "Export" && b->isEnabled()) {
          const std::string out = (dir_ / "export.txt").string();
          fs::remove(out);
          dialogs_.saveFiles.clear();
          dialogs_.saveFiles.push_back(out);
          b->click();
          QApplication::processEvents();
          if (format != FileFormat::OSK && id != Export_HK::kId) {
            EXPECT_FALSE(fs::exists(out)) << id;
            EXPECT_FALSE(dialogs_.messages.empty()) << id;
          }
        }
      }
      dialogs_.saveFiles.clear();
    }
  }

  test::TempDir tmp_{"vanish"};
  std::filesystem::path dir_ = tmp_.Path();
  ScriptedDialogs dialogs_;
  std::unique_ptr<Session> state_;
  std::unique_ptr<EGSE_MDI> mdi_;
};

TEST_P(FileVanishesTest, WindowsKeepWorking) {
  const std::string name = GetParam();
  const FileFormat format = name.find("osk") != std::string::npos   ? FileFormat::OSK
                            : name.find("grm") != std::string::npos ? FileFormat::GRM
                                                                    : FileFormat::CSS;
  const std::string path = (dir_ / name).string();
  ASSERT_TRUE(mdi_->LoadFile(path, format));
  state_->SetHousekeepingIndex(state_->Counts().HousekeepingCount);
  state_->SetInformationIndex(state_->Counts().InformationCount);
  state_->SetAuxiliaryIndex(state_->Counts().ScienceCount);
  for (WindowId id : kViewers) mdi_->ShowWindow(id, true);
  Exercise();

  fs::resize_file(path, 1000);
  mdi_->CheckLoadedFile();
  Exercise();
  ExpectExportsRefused(format);
  if (ViewerWindow* raw = mdi_->FindWindow(RawData::kId)) {
    // The bytes past the new end are not shown as zeros: the window says
    // the file is shorter.
    auto* area = raw->findChild<PictureAreaWidget*>();
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->List().FindText("The loaded file is shorter than when it was loaded:"));
    for (const std::string& t : area->List().Texts()) EXPECT_NE(t, "0000");
  }

  fs::remove(path);
  mdi_->CheckLoadedFile();
  Exercise();
  mdi_->ToggleByteReverse();
  Exercise();
  ExpectExportsRefused(format);
}

INSTANTIATE_TEST_SUITE_P(SampleFiles, FileVanishesTest,
                         ::testing::Values("css_sample.dat", "grm_sample.dat", "osk_sample.txt"));

}  // namespace
}  // namespace taviron
