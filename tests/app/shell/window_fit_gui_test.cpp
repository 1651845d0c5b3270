// Windows that fit, on two screens of the offscreen platform: 1024 x 768
// (the primary) and 1920 x 1200 beside it.  Places kept from another screen
// or a monitor now gone come back wholly on a screen that is there, Tile
// and Cascade keep every window in sight, and every kind of window follows
// a zoom change without its parts running over one another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <string>
#include <vector>

#include "app/display/twips.h"
#include "app/shell/egse_mdi.h"
#include "app/shell/viewer_window.h"
#include "app/shell/window_registry.h"
#include "app/shell/window_scroller.h"
#include "core/shorttest/short_test_run.h"
#include "core/viewers/auxiliary_display.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

QScreen* ScreenNamed(const char* name) {
  for (QScreen* s : QGuiApplication::screens()) {
    if (s->name() == name) return s;
  }
  return nullptr;
}

// What a layout item is, for a message.
std::string NameOf(QLayoutItem* item) {
  if (const QWidget* w = item->widget()) {
    return w->objectName().isEmpty() ? w->metaObject()->className() : w->objectName().toStdString();
  }
  if (const QLayout* l = item->layout()) {
    return std::string("layout of ") + std::to_string(l->count()) + " items";
  }
  return "item";
}

// Parts placed by one layout (widgets and the layouts in it) that run over
// one another: "" when there are none.
std::string Overlaps(const QWidget* root) {
  std::string found;
  for (const QLayout* layout : root->findChildren<QLayout*>()) {
    if (layout->parentWidget() && !layout->parentWidget()->isVisibleTo(root) &&
        layout->parentWidget() != root) {
      continue;
    }
    std::vector<QLayoutItem*> parts;
    for (int i = 0; i < layout->count(); ++i) {
      QLayoutItem* item = layout->itemAt(i);
      if (item->spacerItem() || item->isEmpty() || item->geometry().isEmpty()) continue;
      if (item->widget() && !item->widget()->isVisibleTo(root)) continue;
      parts.push_back(item);
    }
    for (size_t i = 0; i < parts.size(); ++i) {
      for (size_t j = i + 1; j < parts.size(); ++j) {
        if (parts[i]->geometry().intersects(parts[j]->geometry())) {
          found += " " + NameOf(parts[i]) + " over " + NameOf(parts[j]) + ";";
        }
      }
    }
  }
  return found;
}

class WindowFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    tmp_.CopySample();
    QSettings().clear();
    SetViewZoom(1.0);
    StartupResult r = StartUp(dir_.string());
    ASSERT_TRUE(r.session) << (r.error ? r.error->message : "");
    session_ = std::make_unique<Session>(std::move(*r.session));
    session_->SetRealTimeLogPath((dir_ / "tmlog.dat").string());
  }
  void TearDown() override {
    mdi_.reset();
    SetViewZoom(1.0);
  }
  // A main window filling the work area of the screen named.
  void OpenOn(const char* screen) {
    mdi_ = std::make_unique<EGSE_MDI>(*session_, dialogs_);
    mdi_->SetProgressDelay(1000000);
    QScreen* s = ScreenNamed(screen);
    ASSERT_NE(s, nullptr);
    mdi_->setGeometry(s->availableGeometry());
    mdi_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mdi_.get()));
    ASSERT_TRUE(mdi_->LoadFile((dir_ / "css_sample.dat").string(), FileFormat::CSS));
    // Selections at the end of each list, as after browsing the file.
    Session& st = *session_;
    st.SetHousekeepingIndex(st.Counts().HousekeepingCount);
    st.SetInformationIndex(st.Counts().InformationCount);
    const std::vector<std::int64_t> aux = BuildAuxiliaryList(st.Store());
    st.SetAuxiliaryIndex(aux.size() > 1 ? aux.back() : 0);
    st.SetTestMode("Cruise Phase");
    const ShortTestList tests = ListShortTests(st);
    st.SetSelectedTestEntry(tests.Count() >= 1 ? tests.EntryOfTest(1) : 0);
  }
  QRect Visible() const { return mdi_->Area()->viewport()->rect(); }
  // The window lies wholly inside the area, or (a window that cannot be
  // shrunk as far) starts at its left and top edges.
  void ExpectInside(const QMdiSubWindow* sub) const {
    const QRect area = Visible();
    const QRect g = sub->geometry();
    const std::string name = sub->windowTitle().toStdString();
    EXPECT_GE(g.left(), 0) << name;
    EXPECT_GE(g.top(), 0) << name;
    if (sub->minimumWidth() <= area.width()) {
      EXPECT_LE(g.right(), area.right()) << name;
    }
    if (sub->minimumHeight() <= area.height()) {
      EXPECT_LE(g.bottom(), area.bottom()) << name;
    }
  }

  test::TempDir tmp_{"fit"};
  fs::path dir_ = tmp_.Path();
  ScriptedDialogs dialogs_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<EGSE_MDI> mdi_;
};

TEST_F(WindowFitTest, EveryWindowKindFollowsAZoomChange) {
  for (const char* screen : {"small", "large"}) {
    OpenOn(screen);
    for (const WindowRow& row : WindowRegistry()) {
      SCOPED_TRACE(std::string(screen) + " " + std::string(row.id));
      ViewerWindow* w = mdi_->ShowWindow(row.id, true);
      if (!w) continue;
      QApplication::processEvents();
      for (double zoom : {2.0, 0.75, 1.25}) {
        mdi_->SetZoom(zoom);
        QApplication::processEvents();
        QMdiSubWindow* sub = nullptr;
        for (QMdiSubWindow* s : mdi_->Area()->subWindowList()) {
          if (ViewerOf(s) == w) sub = s;
        }
        ASSERT_NE(sub, nullptr);
        ExpectInside(sub);
        EXPECT_EQ(Overlaps(w), "") << "at " << zoom;
      }
      mdi_->SetZoom(1.0);
      mdi_->CloseWindow(row.id);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    mdi_.reset();
  }
}

TEST_F(WindowFitTest, TheMainWindowComesBackWhollyOnAScreenThatIsThere) {
  const QRect small = ScreenNamed("small")->availableGeometry();
  const QRect primary = QGuiApplication::primaryScreen()->availableGeometry();
  const QRect large = ScreenNamed("large")->availableGeometry();
  const struct {
    const char* what;
    QRect kept;
    QRect screen;
  } cases[] = {
      {"kept on the large screen", QRect(large.x() + 200, 100, 1600, 1000), large},
      {"larger than the small screen, mostly on it", QRect(0, 0, 1100, 900), small},
      {"across both, mostly on the large one", QRect(900, 100, 1200, 800), large},
      {"on a monitor now gone: on the primary screen", QRect(5000, 3000, 1280, 900), primary},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QSettings().setValue("mainWindow/place", c.kept);
    EGSE_MDI window(*session_, dialogs_);
    EXPECT_TRUE(c.screen.contains(window.geometry()))
        << "at " << window.geometry().x() << "," << window.geometry().y() << " " << window.width()
        << "x" << window.height();
    // Kept as it is where the screen has room.
    if (c.screen.contains(c.kept)) {
      EXPECT_EQ(window.geometry(), c.kept);
    }
  }
  // A first start: 1280 x 900 where there is room, on the primary screen.
  QSettings().remove("mainWindow/place");
  EGSE_MDI first(*session_, dialogs_);
  EXPECT_EQ(first.geometry(), QRect(primary.topLeft(), QSize(1280, 900)).intersected(primary));
  // The place of the last run is kept at the close.
  first.setGeometry(QRect(large.x() + 10, 20, 1000, 700));
  first.close();
  EXPECT_EQ(QSettings().value("mainWindow/place").toRect(), QRect(large.x() + 10, 20, 1000, 700));
}

TEST_F(WindowFitTest, AChildWindowKeptOnALargerScreenComesBackInsideTheArea) {
  OpenOn("small");
  // Kept from a run on the large screen: far down and right, and large.
  QSettings().setValue("windowPlace/Summary", QPoint(1500, 1000));
  QSettings().setValue("windowSize/Summary", QSize(1700, 1100));
  QSettings().setValue("windowPlace/Trend_form", QPoint(1200, 900));
  for (const char* id : {"Summary", "Trend_form"}) {
    ASSERT_NE(mdi_->ShowWindow(id), nullptr);
  }
  for (QMdiSubWindow* sub : mdi_->Area()->subWindowList()) ExpectInside(sub);
  // On the large screen its size comes back, since there is room for it.
  mdi_.reset();
  OpenOn("large");
  QSettings().setValue("windowPlace/Summary", QPoint(20, 10));
  QSettings().setValue("windowSize/Summary", QSize(1300, 700));
  mdi_->ShowWindow("Summary");
  const auto subs = mdi_->Area()->subWindowList();
  ASSERT_EQ(subs.size(), 1);
  EXPECT_EQ(subs[0]->geometry(), QRect(20, 10, 1300, 700));
  // And is kept when the window closes.
  subs[0]->resize(1250, 720);
  mdi_->CloseWindow("Summary");
  EXPECT_EQ(QSettings().value("windowSize/Summary").toSize(), QSize(1250, 720));
}

TEST_F(WindowFitTest, TileAndCascadeKeepEveryWindowInSight) {
  for (const char* screen : {"small", "large"}) {
    SCOPED_TRACE(screen);
    OpenOn(screen);
    for (const char* id :
         {"Summary", "RawData", "Concise_Form", "Housekeeping_form", "Information_Form",
          "Trend_form", "Limits_Form", "Auxiliary_form", "Spectra_Form", "Events_Form"}) {
      mdi_->ShowWindow(id);
    }
    const auto subs = mdi_->Area()->subWindowList();
    ASSERT_GE(subs.size(), 8);
    mdi_->TileWindows();
    QApplication::processEvents();
    for (QMdiSubWindow* sub : subs) {
      const QRect title(sub->pos(), QSize(std::min(sub->width(), 40), 20));
      EXPECT_TRUE(Visible().contains(title)) << sub->windowTitle().toStdString();
      // A window tiled smaller than its layout needs scrolls: its parts
      // never run over one another.
      EXPECT_EQ(Overlaps(ViewerOf(sub)), "") << sub->windowTitle().toStdString();
    }
    // A window made larger than the area meanwhile is brought back too.
    subs.front()->resize(Visible().width() + 300, Visible().height() + 200);
    mdi_->CascadeWindows();
    for (QMdiSubWindow* sub : subs) ExpectInside(sub);
    // No window covers the title bar of one below it.
    const auto stacked = mdi_->Area()->subWindowList(QMdiArea::StackingOrder);
    for (int i = 0; i < stacked.size(); ++i) {
      const QPoint title = stacked[i]->pos() + QPoint(8, 8);
      for (int j = i + 1; j < stacked.size(); ++j) {
        EXPECT_FALSE(stacked[j]->geometry().contains(title))
            << stacked[j]->windowTitle().toStdString() << " covers "
            << stacked[i]->windowTitle().toStdString();
      }
    }
    mdi_.reset();
  }
}

}  // namespace
}  // namespace taviron
