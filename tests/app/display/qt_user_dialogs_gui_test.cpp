// The workstation's list choice: the row the user picks comes back by its
// index, a cancel as nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTimer>

#include <functional>

#include "app/display/qt_user_dialogs.h"

namespace taviron {
namespace {

// Runs `answer` on the dialog once it is shown.
void WhenShown(const std::function<void(QDialog&, QListWidget&)>& answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QListWidget*>("lstChooseItem");
    ASSERT_NE(list, nullptr);
    answer(*dialog, *list);
  });
}

TEST(QtUserDialogsTest, ChooseItemGivesTheRowPickedOrNothing) {
  QtUserDialogs dialogs(nullptr);
  const std::vector<std::string> items = {"#1  a.dat", "#2  b.dat", "#3  c.dat"};

  int offered = -1;
  WhenShown([&offered](QDialog& dialog, QListWidget& list) {
    offered = list.currentRow();
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(2)->text(), "#3  c.dat");
    list.setCurrentRow(2);
    dialog.accept();
  });
  EXPECT_EQ(dialogs.ChooseItem("Choose", "A recording", items), 2);
  EXPECT_EQ(offered, 0);

  WhenShown([](QDialog& dialog, QListWidget& list) {
    list.setCurrentRow(1);
    dialog.reject();
  });
  EXPECT_EQ(dialogs.ChooseItem("Choose", "A recording", items), std::nullopt);

  // Nothing to choose: no dialog at all.
  EXPECT_EQ(dialogs.ChooseItem("Choose", "A recording", {}), std::nullopt);
}

}  // namespace
}  // namespace taviron
