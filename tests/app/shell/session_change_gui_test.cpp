// Every window of the registry after every kind of change of the session:
// it shows the session's state as it now is (counts, scroll range, the
// packet on show, the spectra it counts), never an earlier one.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTableWidget>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "app/archive/campaign.h"
#include "app/calibration/ad590_cal.h"
#include "app/calibration/calibration.h"
#include "app/calibration/test_form.h"
#include "app/display/picture_area_widget.h"
#include "app/export/export_aux.h"
#include "app/export/export_ds_cal.h"
#include "app/export/export_frame_widget.h"
#include "app/export/export_hk.h"
#include "app/export/export_spectra.h"
#include "app/information/events_form.h"
#include "app/information/information_form.h"
#include "app/limits/limits_dialog.h"
#include "app/limits/limits_form.h"
#include "app/shell/egse_mdi.h"
#include "app/shell/notice_bar.h"
#include "app/shell/window_registry.h"
#include "app/shorttest/short_message_load.h"
#include "app/shorttest/short_test.h"
#include "app/spectra/spectra_form.h"
#include "app/viewers/auxiliary_form.h"
#include "app/viewers/concise_form.h"
#include "app/viewers/housekeeping_form.h"
#include "app/viewers/raw_data.h"
#include "app/viewers/summary.h"
#include "app/viewers/summary_list_model.h"
#include "app/viewers/trend_window.h"
#include "core/calibration/calibration_inputs.h"
#include "core/calibration/pressure_calibration_editor.h"
#include "core/export/ds_cal_export.h"
#include "core/export/spectra_export.h"
#include "core/shorttest/short_test_run.h"
#include "core/shorttest/test_list.h"
#include "core/spectra/spectrum_index.h"
#include "core/viewers/auxiliary_display.h"
#include "core/viewers/trend_series.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

// Crosses each window of the registry with each kind of session change. A case opens the window on
// a known session, makes the change through the main window or the session, and then runs the
// window's probe, which compares what is on show with values taken afresh from the session. Two
// numbers tie this together: the serial must rise, which proves that a change was published, and
// the window's generation must equal the session's, which proves that the window was told. The
// sample files are copied to a temporary folder because some changes truncate or delete them.
constexpr int kRecord = 282;

// The viewers' scroll bars keep a maximum of at least 1: a list of 0 entries gives 1, a list of 5
// gives 5.
std::int64_t Max1(std::int64_t n) { return n < 1 ? 1 : n; }
std::string Text(const QLabel* label) { return label->text().toStdString(); }

// What each window must show of the session.  Failures name the window.
using Probe = std::function<void(ViewerWindow*, const Session&)>;

const std::map<WindowId, Probe>& Probes() {
  static const std::map<WindowId, Probe> probes = {
      {RawData::kId,
       [](ViewerWindow* v, const Session& s) {
         auto* w = static_cast<RawData*>(v);
         const std::int64_t n = s.Counts().LanderPacketCount;
         EXPECT_EQ(Text(w->CountLabel()), "Number of Lander packets = " + std::to_string(n));
         EXPECT_EQ(w->ScrollBar()->maximum(), Max1(n));
         EXPECT_LE(w->Shown(), Max1(n));
       }},
      {Summary::kId,
       [](ViewerWindow* v, const Session& s) {
         auto* w = static_cast<Summary*>(v);
         EXPECT_EQ(Text(w->Value("LanderPackets")), std::to_string(s.Counts().LanderPacketCount));
         EXPECT_EQ(w->Model(ListId::Housekeeping)->rowCount(), s.Counts().HousekeepingCount);
         EXPECT_EQ(w->Model(ListId::Science)->rowCount(), s.Counts().ScienceCount);
         EXPECT_EQ(w->Model(ListId::Information)->rowCount(), s.Counts().InformationCount);
       }},
      {Concise_Form::kId,
       [](ViewerWindow* v, const Session& s) {
         auto* w = static_cast<Concise_Form*>(v);
         EXPECT_EQ(w->ScrollBar()->maximum(), Max1(s.Counts().LanderPacketCount));
       }},
      {Housekeeping_form::kId,
       [](ViewerWindow* v, const Session& s) {
         auto* w = static_cast<Housekeeping_form*>(v);
         const std::int64_t n = s.Counts().HousekeepingCount;
         EXPECT_EQ(w->ScrollBar()->maximum(), Max1(n));
         EXPECT_LE(w->ShownEntry(), n);
         if (w->ShownEntry() >= 1) {
           EXPECT_TRUE(w->Snapshot().valid);
         }
       }},
      {TrendWindow::kId,
       [](ViewerWindow* v, const Session& s) {
         auto* w = static_cast<TrendWindow*>(v);
         EXPECT_FALSE(w->Series().Stale(s));
         EXPECT_EQ(w->Series().ConvertedEntries(), TrendEntryCount(s));
       }},
      {Information_Form::kId,
       [](ViewerWindow* v, const Session& s) {
         auto* w = static_cast<Information_Form*>(v);
         const EntryList& list = s.Store().InformationList;
         EXPECT_EQ(w->ScrollBar()->maximum(), Max1(list.Count()));
         if (!s.FileReadable()) {
           EXPECT_FALSE(w->View().valid) << "nothing is read from a file not as it was read";
           return;
         }
         if (list.Count() < 1) {
           EXPECT_FALSE(w->View().valid);
           EXPECT_EQ(Text(w->KindLabelLabel()), "");
           return;
         }
         ASSERT_TRUE(w->View().valid);
         const std::int64_t shown = w->ScrollBar()->value();
         ASSERT_TRUE(list.Valid(shown));
         EXPECT_EQ(w->View().kindLabel, std::string(list[shown].KindLabel()));
       }},
      {Auxiliary_form::kId,
       [](ViewerWindow* v, const Session& s) {
         auto* w = static_cast<Auxiliary_form*>(v);
         const std::int64_t n = s.Counts().AuxiliaryCount;
         EXPECT_EQ(static_cast<std::int64_t>(w->AuxiliaryList().size()) - 1, n);
         EXPECT_EQ(Text(w->PacketCountLabel()), std::to_string(n));
         EXPECT_LE(w->Position(), n);
         EXPECT_EQ(w->ScrollBar()->maximum(), Max1(n));
         EXPECT_EQ(w->Snapshot().valid, n >= 1 && s.FileReadable());
       }},
      {Spectra_Form::kId,
       [](ViewerWindow* v, const Session& s) {
         auto* w = static_cast<Spectra_Form*>(v);
         const SpectrumIndex index = AssembleSpectrumIndex(s.Store());
         EXPECT_EQ(w->Browser().CompleteCount(), index.CompleteCount);
         EXPECT_EQ(w->Browser().GcCount(), index.GcCount);
         EXPECT_EQ(w->SpectrumScrollBar()->maximum(), Max1(index.Total()));
         if (index.Total() < 1) {
           EXPECT_EQ(w->Browser().Title(), "No Spectra Acquired");
         }
       }},
      {ShortMessageLoad::kId,
       [](ViewerWindow* v, const Session& s) {
         auto* w = static_cast<ShortMessageLoad*>(v);
         const ShortTestList tests = ListShortTests(s);
         EXPECT_EQ(w->Tests().Count(), tests.Count());
         EXPECT_EQ(w->List()->count(), static_cast<int>(tests.Items.size()));
         if (!s.FileReadable()) {
           EXPECT_EQ(w->Tests().Count(), 0) << "no tests looked for in what is not the file read";
         }
       }},
      {ShortTest::kId,
       [](ViewerWindow* v, const Session& s) {
         auto* w = static_cast<ShortTest*>(v);
         // A test judged before its file went, shrank or changed stays as
         // it was judged.
         if (!s.FileReadable()) return;
         const ShortTestRun run = RunShortTest(s);
         ASSERT_TRUE(run.result);
         EXPECT_EQ(w->Result().resultText, run.result->resultText);
         EXPECT_EQ(w->Result().passed, run.result->passed);
       }},
      {Calibration::kId,
       [](ViewerWindow* v, const Session& s) {
         auto* w = static_cast<Calibration*>(v);
         const auto& rows = w->Editor().Rows();
         ASSERT_EQ(static_cast<int>(rows.size()), s.Pressure().Count());
         if (!rows.empty()) {
           EXPECT_EQ(rows[0].atmosphere, CalibrationBoxText(s.Pressure()[1].AtmosphereMillivolts));
         }
       }},
      {AD590_Cal::kId,
       [](ViewerWindow* v, const Session& s) {
         const auto* box = v->findChild<QLineEdit*>("txtTemperature");
         ASSERT_NE(box, nullptr);
         EXPECT_EQ(box->text().toStdString(),
                   Ad590TemperatureText(s.Thermocouple(), s.ColdJunctionEmf()));
       }},
      {TestForm::kId, [](ViewerWindow*, const Session&) {}},
      {Limits_Form::kId,
       [](ViewerWindow* v, const Session& s) {
         auto* w = static_cast<Limits_Form*>(v);
         EXPECT_EQ(w->Transitions()->rowCount(),
                   static_cast<int>(s.Monitor().Transitions().size()));
         EXPECT_EQ(w->States()->rowCount(), static_cast<int>(s.Monitor().Sensors().size()));
       }},
      {Events_Form::kId,
       [](ViewerWindow* v, const Session& s) {
         auto* w = static_cast<Events_Form*>(v);
         EventFeed fresh;
         fresh.Rebuild(s);
         EXPECT_EQ(w->Feed().Size(), fresh.Size());
         EXPECT_EQ(w->Model()->rowCount(), static_cast<int>(w->Feed().Size()));
       }},
      {Limits_Dialog::kId,
       [](ViewerWindow* v, const Session& s) {
         auto* w = static_cast<Limits_Dialog*>(v);
         ASSERT_EQ(w->Table()->rowCount(), s.Sensors().Count());
         EXPECT_EQ(LimitTableFromRows(w->Rows(), s.Sensors()).table, s.Limits());
       }},
      // The campaign window shows the archive, whatever the session does.
      {Campaign::kId,
       [](ViewerWindow* v, const Session&) {
         auto* w = static_cast<Campaign*>(v);
         EXPECT_EQ(w->Table()->rowCount(), static_cast<int>(w->Recordings().size()));
       }},
      {Export_HK::kId,
       [](ViewerWindow* v, const Session& s) {
         EXPECT_EQ(static_cast<Export_HK*>(v)->Frame()->Count(), s.Counts().HousekeepingCount);
       }},
      {Export_Aux::kId,
       [](ViewerWindow* v, const Session& s) {
         EXPECT_EQ(static_cast<Export_Aux*>(v)->Frame()->Count(), s.Counts().ScienceCount);
       }},
      {Export_Spectra::kId,
       [](ViewerWindow* v, const Session& s) {
         EXPECT_EQ(static_cast<Export_Spectra*>(v)->Frame()->Count(), SpectraCount(s.Store()));
       }},
      {Export_DS_Cal::kId,
       [](ViewerWindow* v, const Session& s) {
         EXPECT_EQ(static_cast<Export_DS_Cal*>(v)->Frame()->Count(),
                   static_cast<std::int64_t>(BuildDsCalList(s).size()));
       }},
  };
  return probes;
}

struct Case {
  WindowId window;
  ChangeKind change;
};

// GoogleTest finds this overload through the namespace of Case and uses it to print the parameter
// in a failure, in place of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.window << " after " << ChangeKindName(c.change);
}

// GoogleTest accepts only letters, digits and underscores in a test name, so any other character,
// such as a blank, becomes an underscore. The names must still differ from one another after that.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name =
      std::string(info.param.window) + "_" + std::string(ChangeKindName(info.param.change));
  for (char& c : name) {
    // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Since the list comes from the registry, a newly registered window gets its cases without a
// change here.
std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const WindowRow& row : WindowRegistry()) {
    for (int k = 0; k < kChangeKindCount; ++k) {
      // The cast needs the enumerators to run from 0 to kChangeKindCount - 1 without a gap.
      cases.push_back({row.id, static_cast<ChangeKind>(k)});
    }
  }
  return cases;
}

class SessionChangeTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const fs::path sample = fs::path(TAVIRON_SOURCE_DIR) / "sample";
    fs::copy(sample / "EGSE_info", dir_ / "EGSE_info", fs::copy_options::recursive);
    fs::copy(sample / "Taviron_Files.txt", dir_ / "Taviron_Files.txt");
    fs::copy(sample / "css_sample.dat", dir_ / "css.dat");
    fs::copy(sample / "qm_sample.dat", dir_ / "qm.dat");
    StartupResult r = StartUp(dir_.string());
    ASSERT_TRUE(r.session) << (r.error ? r.error->message : "");
    // The main window is built on this session and the tests look at the same one, so it is moved
    // to its final place before the window is made.
    session_ = std::make_unique<Session>(std::move(*r.session));
    session_->SetRealTimeLogPath((dir_ / "tmlog.dat").string());
    mdi_ = std::make_unique<EGSE_MDI>(*session_, dialogs_);
    mdi_->SetProgressDelay(1000000);
    mdi_->resize(1600, 1000);
  }
  void TearDown() override { mdi_.reset(); }

  // The first `records` lander packets of the CSS recording as the log.
  void WriteLog(std::int64_t records) {
    const std::string bytes = ReadAll(dir_ / "css.dat");
    // Replaces the whole log with a longer or shorter start of the same recording. For 120 records
    // that is 120 * 282 = 33,840 bytes, and a later call with 217 keeps those bytes and adds to
    // them, which looks like a log that has grown. substr stops at the end if the recording is
    // shorter.
    WriteAll(dir_ / "tmlog.dat", bytes.substr(0, static_cast<size_t>(records * kRecord)));
  }
  static std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void WriteAll(const fs::path& p, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the caller goes on to check it.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }

  // Selections at the far end of each list, as after browsing the file.
  void SelectLastEntries() {
    Session& s = *session_;
    s.SetHousekeepingIndex(s.Counts().HousekeepingCount);
    s.SetInformationIndex(s.Counts().InformationCount);
    const std::vector<std::int64_t> aux = BuildAuxiliaryList(s.Store());
    s.SetAuxiliaryIndex(aux.size() > 1 ? aux.back() : 0);
    s.SetTestMode("Cruise Phase");
    const ShortTestList tests = ListShortTests(s);
    s.SetSelectedTestEntry(tests.Count() >= 1 ? tests.EntryOfTest(tests.Count()) : 0);
  }

  // Brings the session to the state before the change and opens the
  // window; false when the window cannot open there (a short test needs a
  // test in the file).
  bool Prepare(const Case& c) {
    switch (c.change) {
      case ChangeKind::Polled:
      case ChangeKind::RealTimeStopped:
      case ChangeKind::LogRestarted:
        WriteLog(120);
        mdi_->ToggleRealTimeCollection();
        EXPECT_TRUE(session_->RealTimeOn());
        break;
      default:
        EXPECT_TRUE(mdi_->LoadFile((dir_ / "css.dat").string(), FileFormat::CSS));
        break;
    }
    SelectLastEntries();
    return mdi_->ShowWindow(c.window, true) != nullptr;
  }

  void Change(ChangeKind kind) {
    const fs::path loaded = session_->DataFileName();
    switch (kind) {
      case ChangeKind::FileLoaded:
        // The QM recording read with Byte Reverse on: no housekeeping or
        // science packet, every entry unknown.
        ASSERT_TRUE(mdi_->LoadFile((dir_ / "qm.dat").string(), FileFormat::QM));
        break;
      case ChangeKind::RealTimeStarted:
        WriteLog(40);
        mdi_->ToggleRealTimeCollection();
        ASSERT_TRUE(session_->RealTimeOn());
        break;
      case ChangeKind::RealTimeStopped:
        mdi_->ToggleRealTimeCollection();
        ASSERT_FALSE(session_->RealTimeOn());
        break;
      case ChangeKind::Polled:
        WriteLog(217);
        mdi_->Poll();
        break;
      case ChangeKind::ByteOrderChanged:
        mdi_->ToggleByteReverse();
        break;
      case ChangeKind::CalibrationChanged: {
        session_->SetColdJunctionEmf(1500);
        PressureCalibrationTable p = session_->Pressure();
        if (p.Count() >= 1) p[1].AtmosphereMillivolts += 7;
        session_->SetPressureCalibration(p);
        break;
      }
      case ChangeKind::FileTruncated:
        fs::resize_file(loaded, 30 * kRecord + 100);
        mdi_->CheckLoadedFile();
        break;
      case ChangeKind::FileGone:
        fs::remove(loaded);
        mdi_->CheckLoadedFile();
        break;
      case ChangeKind::FileRestored: {
        // Moved away and back: the very file that was read.
        const fs::path away = loaded.string() + ".away";
        fs::rename(loaded, away);
        mdi_->CheckLoadedFile();
        fs::rename(away, loaded);
        mdi_->CheckLoadedFile();
        break;
      }
      case ChangeKind::LimitsChanged: {
        // The limits dialog's save: the 28 V supply current gets a red band.
        LimitTable limits = session_->Limits();
        limits.Set({.sensor = 35, .yellowHigh = 500, .redHigh = 1000});
        session_->SetLimitTable(limits);
        break;
      }
      case ChangeKind::LogRestarted: {
        // Another log moved over the one collected: 50 lander packets from
        // further on in the recording.
        const std::string bytes = ReadAll(dir_ / "css.dat");
        const fs::path other = dir_ / "other.dat";
        WriteAll(other, bytes.substr(60 * kRecord, 50 * kRecord));
        fs::rename(other, loaded);
        mdi_->Poll();
        ASSERT_EQ(session_->Counts().LanderPacketCount, 50);
        EXPECT_TRUE(mdi_->Notice()->Text().toStdString().starts_with(kLogRestartedText));
        EXPECT_NE(mdi_->StatusLabel()->text().toStdString().find(kLogRestartedText),
                  std::string::npos);
        break;
      }
      case ChangeKind::TimeFormatChanged:
        // View › Lander Time as d hh:mm:ss.
        mdi_->Action("mnuViewLanderTimeDayClock")->trigger();
        ASSERT_EQ(session_->TimeFormat(), LanderTimeFormat::DayClock);
        break;
      case ChangeKind::FileChanged:
        // The QM recording copied over the loaded file.
        fs::copy_file(dir_ / "qm.dat", loaded, fs::copy_options::overwrite_existing);
        mdi_->CheckLoadedFile();
        EXPECT_EQ(session_->FileState(), LoadedFileState::Changed);
        break;
    }
  }

  test::TempDir tmp_{"change"};
  std::filesystem::path dir_ = tmp_.Path();
  ScriptedDialogs dialogs_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<EGSE_MDI> mdi_;
};

TEST_P(SessionChangeTest, WindowShowsTheSessionAsItNowIs) {
  const Case c = GetParam();
  ASSERT_EQ(Probes().count(c.window), 1u) << "no probe for " << c.window;
  if (!Prepare(c)) GTEST_SKIP() << c.window << " does not open before this change";
  const std::uint64_t serialBefore = session_->LastSerial();
  Change(c.change);
  ASSERT_GT(session_->LastSerial(), serialBefore) << "the change published no record";

  ViewerWindow* w = mdi_->FindWindow(c.window);
  if (c.window == ShortTest::kId &&
      (c.change == ChangeKind::FileLoaded || c.change == ChangeKind::RealTimeStarted ||
       c.change == ChangeKind::LogRestarted)) {
    // The test of another file: the window closes.
    EXPECT_EQ(w, nullptr);
    return;
  }
  ASSERT_NE(w, nullptr) << c.window << " is no longer open";
  EXPECT_EQ(w->ShownGeneration(), session_->Generation()) << c.window << " was not told";
  Probes().at(c.window)(w, *session_);
  // The windows that read the file say it is gone, shorter or changed
  // instead of showing zeros or other bytes.
  const bool readsFile = c.window == RawData::kId || c.window == Information_Form::kId ||
                         c.window == Auxiliary_form::kId || c.window == Spectra_Form::kId;
  if (readsFile && (c.change == ChangeKind::FileGone || c.change == ChangeKind::FileTruncated ||
                    c.change == ChangeKind::FileChanged)) {
    ASSERT_FALSE(session_->FileReadable());
    bool notice = false;
    for (const PictureAreaWidget* area : w->findChildren<PictureAreaWidget*>()) {
      notice = notice || area->List().FindText(FileNoticeLinesOf(*session_).first);
    }
    EXPECT_TRUE(notice) << c.window << " shows no notice";
    if (c.window == Spectra_Form::kId) {
      const auto* bins = w->findChild<QLabel*>("lblNumberBins");
      ASSERT_NE(bins, nullptr);
      EXPECT_EQ(Text(bins), "") << "no header read from what is not the file read";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWindowEveryChange, SessionChangeTest, ::testing::ValuesIn(AllCases()),
                         CaseName);

}  // namespace
}  // namespace taviron
