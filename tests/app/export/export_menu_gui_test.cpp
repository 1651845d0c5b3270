// The Export menu is made from the export table: every kind has one entry,
// and every entry opens its kind's dialog.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include <set>
#include <string>

#include "app/export/export_dialogs.h"
#include "app/shell/egse_mdi.h"
#include "app/shell/viewer_window.h"
#include "app/shell/window_registry.h"
#include "core/display/user_dialogs.h"
#include "support/export_fixture.h"

namespace taviron {
namespace {

TEST(ExportMenuTest, EveryKindHasAMenuEntryThatOpensItsDialog) {
  QSettings().clear();
  export_test::ExportFixture fx;
  const std::unique_ptr<Session> state = fx.LoadGolden();
  ASSERT_TRUE(state);
  ScriptedDialogs dialogs;
  EGSE_MDI window(*state, dialogs);
  QMenu* menu = window.findChild<QMenu*>("mnuExport");
  ASSERT_TRUE(menu);

  // Each kind of the core's table has exactly one dialog row.
  std::set<std::string> words;
  for (const ExportDialogRow& row : ExportDialogs()) {
    EXPECT_TRUE(words.insert(row.cliWord).second) << row.cliWord;
    EXPECT_TRUE(FindExportKind(row.cliWord)) << row.cliWord;
  }
  for (const ExportKindDescriptor& kind : ExportKinds()) EXPECT_EQ(words.count(kind.cliWord), 1u);

  // The menu holds the rows' entries in their order, and each opens its
  // dialog with the kind's caption.
  const QList<QAction*> entries = menu->actions();
  ASSERT_EQ(entries.size(), static_cast<int>(ExportDialogs().size()));
  int i = 0;
  for (const ExportDialogRow& row : ExportDialogs()) {
    SCOPED_TRACE(row.menuEntry);
    QAction* entry = entries[i++];
    EXPECT_EQ(entry->objectName().toStdString(), row.menuEntry);
    EXPECT_EQ(entry->text().toStdString(), row.menuCaption);
    EXPECT_EQ(window.FindWindow(row.id), nullptr);
    entry->trigger();
    ViewerWindow* dialog = window.FindWindow(row.id);
    ASSERT_TRUE(dialog) << (dialogs.messages.empty() ? "" : dialogs.messages.back());
    EXPECT_EQ(dialog->windowTitle().toStdString(), row.Kind().caption);
    // The registry knows it as a window of its own.
    const WindowRow* registered = FindWindowRow(row.id);
    ASSERT_TRUE(registered);
    EXPECT_STREQ(registered->menu.objectName, row.menuEntry);
  }
  EXPECT_TRUE(dialogs.messages.empty());
  // The captions as the main window has always shown them.
  EXPECT_EQ(entries[0]->text(), "&Housekeeping");
  EXPECT_EQ(entries[1]->text(), "Science &Auxilliary");
  EXPECT_EQ(entries[2]->text(), "Science &Spectra");
  EXPECT_EQ(entries[3]->text(), "&Docking Station Calibration");
}

}  // namespace
}  // namespace taviron
