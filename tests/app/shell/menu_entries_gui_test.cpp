// The menus are made from the window registry and the format table: every
// entry they name is in the menu bar, once, and does what its row says.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <set>

#include "app/shell/egse_mdi.h"
#include "app/shell/viewer_window.h"
#include "app/shell/window_registry.h"
#include "core/telemetry/telemetry_format.h"
#include "simulator/telemetry_builder.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

// Every action of the menu bar's menus and their submenus, in order; the
// entries of Recent Files are files, not commands, and are left out.
void CollectActions(QMenu* menu, QList<QAction*>& out) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    if (a->menu()) {
      if (a->menu()->objectName() != "mnuRecentFiles") CollectActions(a->menu(), out);
    } else {
      out << a;
    }
  }
}

class MenuEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override { window_ = std::make_unique<EGSE_MDI>(state_, dialogs_); }
  void TearDown() override { window_.reset(); }
  QList<QAction*> MenuActions() {
    QList<QAction*> all;
    for (QAction* top : window_->menuBar()->actions()) {
      if (top->menu()) CollectActions(top->menu(), all);
    }
    return all;
  }
  Session state_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<EGSE_MDI> window_;
};

TEST_F(MenuEntriesTest, EveryEntryHasOneUniqueObjectName) {
  std::set<QString> names;
  for (QAction* a : MenuActions()) {
    EXPECT_TRUE(a->objectName().startsWith("mnu")) << a->text().toStdString();
    EXPECT_TRUE(names.insert(a->objectName()).second) << a->objectName().toStdString();
  }
}

TEST_F(MenuEntriesTest, EveryRegistryEntryIsInItsMenuAndShowsItsWindow) {
  int entries = 0;
  for (const WindowRow& row : WindowRegistry()) {
    if (!row.menu.Present()) continue;
    ++entries;
    const QList<QAction*> found = window_->findChildren<QAction*>(row.menu.objectName);
    ASSERT_EQ(found.size(), 1) << row.menu.objectName << " lacks its menu entry";
    QAction* a = found.front();
    if (row.menu.caption) {
      EXPECT_EQ(a->text().toStdString(), row.menu.caption);
    }
    dialogs_.messages.clear();
    a->trigger();
    if (row.exportCheck && row.exportCheck(state_)) {
      // Nothing loaded: the export's check speaks instead of its dialog.
      ASSERT_EQ(dialogs_.messages.size(), 1u) << row.id;
      EXPECT_EQ(dialogs_.messages[0], row.exportCheck(state_));
      EXPECT_EQ(window_->FindWindow(row.id), nullptr) << row.id;
    } else {
      ViewerWindow* w = window_->FindWindow(row.id);
      ASSERT_NE(w, nullptr) << row.menu.objectName << " did not show " << row.id;
      window_->CloseWindow(row.id);
    }
  }
  EXPECT_GT(entries, 0);
}

TEST_F(MenuEntriesTest, WindowEntriesStandInTheirMenusInRegistryOrder) {
  const auto namesOf = [&](const char* menuName) {
    QStringList names;
    QList<QAction*> actions;
    CollectActions(window_->findChild<QMenu*>(menuName), actions);
    for (QAction* a : actions) {
      if (const WindowRow* row = [&]() -> const WindowRow* {
            for (const WindowRow& r : WindowRegistry()) {
              if (r.menu.Present() && a->objectName() == r.menu.objectName) return &r;
            }
            return nullptr;
          }()) {
        names << row->menu.objectName;
      }
    }
    return names;
  };
  const auto rowsOf = [](std::initializer_list<MenuPlace> places) {
    QStringList names;
    for (MenuPlace p : places) {
      for (const WindowRow* row : MenuRows(p)) names << row->menu.objectName;
    }
    return names;
  };
  EXPECT_EQ(namesOf("mnuDisplay"), rowsOf({MenuPlace::DisplayViews, MenuPlace::DisplayMonitors}));
  EXPECT_EQ(namesOf("mnuCalibration"), rowsOf({MenuPlace::Calibration}));
  EXPECT_EQ(namesOf("mnuTest"), rowsOf({MenuPlace::Test}));
  EXPECT_EQ(namesOf("mnuExport"), rowsOf({MenuPlace::Export}));
  // The Display menu opens with its window entries.
  QList<QAction*> display;
  CollectActions(window_->findChild<QMenu*>("mnuDisplay"), display);
  ASSERT_GE(display.size(), 3);
  EXPECT_EQ(display[0]->text(), "&Concise Data");
  EXPECT_EQ(display[1]->text(), "&Raw Data");
  EXPECT_EQ(display[2]->text(), "&Summary");
}

TEST_F(MenuEntriesTest, EveryFormatHasItsLoadEntryInTheFileMenu) {
  QList<QAction*> file;
  CollectActions(window_->findChild<QMenu*>("mnuFile"), file);
  const std::vector<TelemetryFormat>& formats = TelemetryFormats();
  ASSERT_GE(file.size(), static_cast<qsizetype>(formats.size()));
  test::TempDir tmp{"menus"};
  const std::string path = (tmp.Path() / "f.dat").string();
  sim::LanderFile(282).Add(sim::PacketBuilder(sim::kHousekeepingId, 40)).Write(path);
  for (size_t i = 0; i < formats.size(); ++i) {
    const TelemetryFormat& f = formats[i];
    QAction* a = file[static_cast<qsizetype>(i)];
    EXPECT_EQ(a->objectName().toStdString(), f.menuEntry);
    EXPECT_EQ(a->text().toStdString(), f.menuCaption);
    // The entry loads in its own format (a binary file read as OSK is a
    // fault, and leaves the format as it was).
    dialogs_.openFiles.push_back(path);
    a->trigger();
    if (f.Binary()) {
      EXPECT_EQ(state_.Format(), f.id) << f.name;
    }
  }
}

}  // namespace
}  // namespace taviron
