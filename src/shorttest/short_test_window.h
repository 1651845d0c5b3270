#pragma once

// ShortTest ("Short (air) Test"): the result pages of the chosen short-form
// test.  The test is evaluated before the window is made, so a range file
// fault is shown in a message and no window opens.

#include "shorttest/test_evaluation.h"
#include "viewers/viewer_window.h"

class QLabel;
class QTabWidget;

namespace taviron {

class ShortTestWindow : public ViewerWindow {
  Q_OBJECT
 public:
  // Evaluates the test of SelectedTestEntry: the window, or nullptr when
  // the entry is not valid or a fault was shown through the dialogs.
  static ShortTestWindow* Open(EgseContext& context, QWidget* parent = nullptr);

  ShortTestWindow(EgseContext& context, ShortTestResult result, QWidget* parent = nullptr);

  const ShortTestResult& Result() const { return result_; }
  QTabWidget* Tabs() const { return tabs_; }
  QSize sizeHint() const override;

 private:
  QWidget* BuildPage(const ResultPage& page, int pageIndex);
  QWidget* BuildTable(const ResultTable& table, const QString& prefix);

  ShortTestResult result_;
  QTabWidget* tabs_ = nullptr;
  QLabel* modeTitle_ = nullptr;
  QLabel* startLine_ = nullptr;
  QLabel* resultLabel_ = nullptr;
};

}  // namespace taviron
