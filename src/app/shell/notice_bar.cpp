/*
 * Builds a pale yellow strip with a text, an action button and a Close button, and reuses it for
 * one notice after another. ShowNotice fills it and keeps the action in run_; both buttons end in
 * HideNotice, which drops that action. No separate flag says whether a notice is on show: the
 * frame's own hidden state does, and Text reads it.
 */
#include "app/shell/notice_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace taviron {

NoticeBar::NoticeBar(QWidget* parent) : QFrame(parent) {
  setObjectName("NoticeBar");
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(255, 244, 200));
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 4, 4, 4);
  text_ = new QLabel(this);
  text_->setObjectName("lblNotice");
  // Plain text shows a message holding "<" or "&" as written instead of reading it as markup.
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(text_, 1);
  action_ = new QPushButton(this);
  action_->setObjectName("cmdNoticeAction");
  layout->addWidget(action_);
  close_ = new QPushButton(QStringLiteral("Close"), this);
  close_->setObjectName("cmdNoticeClose");
  layout->addWidget(close_);
  connect(action_, &QPushButton::clicked, this, [this] {
    // The copy is needed because HideNotice clears run_. Hiding comes before the run so that an
    // action may put up a notice of its own and have it stay.
    const std::function<void()> run = run_;
    HideNotice();
    if (run) run();
  });
  connect(close_, &QPushButton::clicked, this, &NoticeBar::HideNotice);
  hide();
}

void NoticeBar::ShowNotice(const QString& text, const QString& actionCaption,
                           std::function<void()> action) {
  text_->setText(text);
  run_ = std::move(action);
  action_->setText(actionCaption);
  // A caption without an action, or an action without a caption, gets no button.
  action_->setVisible(!actionCaption.isEmpty() && run_ != nullptr);
  show();
}

void NoticeBar::HideNotice() {
  run_ = nullptr;
  hide();
}

// isHidden looks at this frame alone, so the text is reported even while the main window itself is
// not yet visible.
QString NoticeBar::Text() const { return isHidden() ? QString() : text_->text(); }

}  // namespace taviron
