#pragma once

// The workstation over a copy of the shipped sample folder, as the window
// tests of live data start it: the session of the folder (its real-time
// log is tmlog.dat there), a main window with scripted dialogs, and the
// CSS sample written as a growing log.  Header only: window tests alone
// include it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/shell/egse_mdi.h"
#include "core/display/user_dialogs.h"
#include "core/shell/session.h"
#include "support/temp_dir.h"

namespace taviron::test {

class SampleWorkstation : public ::testing::Test {
 protected:
  static constexpr int kRecord = 282;

  void SetUp() override {
    tmp_.CopySample();
    std::ifstream in(dir_ / "css_sample.dat", std::ios::binary);
    recording_.assign(std::istreambuf_iterator<char>(in), {});
    StartupResult r = StartUp(dir_.string());
    ASSERT_TRUE(r.session) << (r.error ? r.error->message : "");
    session_ = std::make_unique<Session>(std::move(*r.session));
    session_->SetRealTimeLogPath((dir_ / "tmlog.dat").string());
    mdi_ = std::make_unique<EGSE_MDI>(*session_, dialogs_);
    mdi_->SetProgressDelay(1000000);
  }
  void TearDown() override { mdi_.reset(); }

  std::string SamplePath() const { return (dir_ / "css_sample.dat").string(); }
  void LoadSample() { ASSERT_TRUE(mdi_->LoadFile(SamplePath(), FileFormat::CSS)); }
  // Lander packets of the CSS sample.
  std::int64_t Records() const { return static_cast<std::int64_t>(recording_.size()) / kRecord; }
  // The first `records` lander packets of the CSS sample as the log.
  void WriteLog(std::int64_t records) {
    std::ofstream(dir_ / "tmlog.dat", std::ios::binary | std::ios::trunc)
        << recording_.substr(0, static_cast<size_t>(records * kRecord));
  }

  TempDir tmp_{"workstation"};
  std::filesystem::path dir_ = tmp_.Path();
  std::string recording_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<EGSE_MDI> mdi_;
};

}  // namespace taviron::test
