#include "app/shorttest/short_message_load.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/display/picture_area_widget.h"
#include "app/shorttest/short_test.h"
#include "core/shell/session.h"
#include "core/shorttest/short_test_run.h"

namespace taviron {

ShortMessageLoad::ShortMessageLoad(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  setWindowTitle("Short form tests");

  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  auto* layout = new QVBoxLayout(this);
  firstLine_ = new QLabel(this);
  firstLine_->setObjectName("lblFirstLine");
  layout->addWidget(firstLine_);

  auto* header = new QLabel(QString::fromStdString(ShortTestListHeader()), this);
  header->setObjectName("lblHeaders");
  SetScaledFont(header, fixed);
  layout->addWidget(header);

  list_ = new QListWidget(this);
  list_->setObjectName("lstTests");
  SetScaledFont(list_, fixed);
  list_->setUniformItemSizes(true);
  layout->addWidget(list_, 1);
  // The headers start where the items do, inside the list's frame.
  header->setContentsMargins(list_->frameWidth() + list_->spacing() + 2, 0, 0, 0);

  secondLine_ = new QLabel(this);
  secondLine_->setObjectName("lblSecondLine");
  layout->addWidget(secondLine_);

  cancel_ = new QPushButton("Cancel", this);
  cancel_->setObjectName("cmdCancel");
  layout->addWidget(cancel_, 0, Qt::AlignHCenter);

  connect(list_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { Open_Test(list_->row(item)); });
  connect(cancel_, &QPushButton::clicked, this, [this] { ctx_.host.CloseWindow(kId); });
  FillList();
}

void ShortMessageLoad::FillList() {
  tests_ = ListShortTests(ctx_.session);
  firstLine_->setText(QString::fromStdString(tests_.FirstLine));
  secondLine_->setText(QString::fromStdString(tests_.SecondLine));
  list_->clear();
  for (const std::string& item : tests_.Items) list_->addItem(QString::fromStdString(item));
}

void ShortMessageLoad::SessionChanged(const ChangeRecord& change) {
  // The tests of the file as it now is (a poll may complete one).
  if (change.kind == ChangeKind::Polled || change.Outdates(ShownGeneration())) FillList();
  MarkShown();
}

QSize ShortMessageLoad::sizeHint() const {
  // Room for an item and its scroll bar, and for the longer message line.
  const QFontMetrics metrics(list_->font());
  const int items = metrics.horizontalAdvance(QString(52, QChar('0')));
  const QSize content = ViewerWindow::sizeHint();
  return {std::max({content.width(), items, TwipsToPixelsX(this, 6000)}),
          std::max(content.height(), TwipsToPixelsY(this, 4800))};
}

void ShortMessageLoad::Open_Test(int row) {
  const std::int64_t entry = tests_.EntryOfTest(static_cast<std::int64_t>(row) + 1);
  if (entry == 0) return;
  ctx_.session.SelectedTestEntry = entry;
  ctx_.host.CloseWindow(ShortTest::kId);
  // When the test cannot be shown (its range file is missing or faulty, a
  // message has said so) the list stays open for another choice.
  if (!ctx_.host.ShowWindow(ShortTest::kId, true)) return;
  ctx_.host.CloseWindow(kId);
}

}  // namespace taviron
