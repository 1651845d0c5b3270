#include "app/display/goto_box.h"

#include <QLineEdit>

namespace taviron {

void GotoBox::WentTo(std::int64_t entry) {
  wentTo_ = entry;
  if (box_) box_->setModified(false);
}

void GotoBox::Shown(std::int64_t entry) {
  if (!box_ || entry == wentTo_) return;
  wentTo_ = 0;
  // Typed since the last go: the user's next go, not an old one.
  if (box_->isModified()) return;
  box_->setText(QString());  // also no longer modified
}

}  // namespace taviron
