#pragma once

// A "Go to" box (an entry number or a lander time) keeps its text only
// while the entry on show is the one it went to: once the window shows
// another entry by other means (the scroll bar, stepping, a click in a
// list, following real-time collection, the summary's choice) the box is
// cleared, so that it never shows an old number.  Text the user is still
// typing (changed since the box last went) is left alone.

#include <cstdint>

class QLineEdit;

namespace taviron {

class GotoBox {
 public:
  GotoBox() = default;
  explicit GotoBox(QLineEdit* box) : box_(box) {}

  QLineEdit* Field() const { return box_; }
  // The box's own go (Enter) is about to show `entry`, or found none (0):
  // its text is no longer being typed.
  void WentTo(std::int64_t entry);
  // The window now shows `entry` (0: nothing).
  void Shown(std::int64_t entry);

 private:
  QLineEdit* box_ = nullptr;
  std::int64_t wentTo_ = 0;
};

}  // namespace taviron
