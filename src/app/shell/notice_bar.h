#pragma once

// A notice across the top of the main window's work area: a sentence the
// user should not miss (the file reads far better in the other byte order,
// the loaded file has gone) with at most one action and a close button.
// It never blocks: work goes on while it shows.

#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;

namespace taviron {

class NoticeBar : public QFrame {
  Q_OBJECT
 public:
  explicit NoticeBar(QWidget* parent = nullptr);

  // Shows `text`; with an action caption, a button that runs `action` and
  // closes the notice.  A newer notice replaces the one on show.
  void ShowNotice(const QString& text, const QString& actionCaption = {},
                  std::function<void()> action = {});
  void HideNotice();

  QString Text() const;
  // The action button (hidden when the notice has none).
  QPushButton* ActionButton() const { return action_; }

 private:
  QLabel* text_ = nullptr;
  QPushButton* action_ = nullptr;
  QPushButton* close_ = nullptr;
  std::function<void()> run_;
};

}  // namespace taviron
