#pragma once

// ShortMessageLoad: the short-form tests found in the loaded file in the
// current test mode.  A double click on a test opens its result window
// (ShortTest) and closes this window; "Cancel" closes it.

#include "app/shell/viewer_window.h"
#include "core/shorttest/test_list.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace taviron {

class ShortMessageLoad : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "ShortMessageLoad";

  explicit ShortMessageLoad(EgseContext& context, QWidget* parent = nullptr);

  const ShortTestList& Tests() const { return tests_; }
  // The list is that of the file as it now is: a poll or a new file lists
  // the tests again.
  void SessionChanged(const ChangeRecord& change) override;
  QListWidget* List() const { return list_; }
  QSize sizeHint() const override;

  // Opens the test at list row `row` (0-based) and closes this window; a row
  // outside the list does nothing, and the window stays open when the test
  // window could not be opened.
  void Open_Test(int row);

 private:
  void FillList();

  ShortTestList tests_;
  QLabel* firstLine_ = nullptr;
  QLabel* secondLine_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace taviron
