#include "app/display/qt_user_dialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/display/fonts.h"

namespace taviron {

MessageAnswer QtUserDialogs::Message(const std::string& text, MessageButtons buttons) {
  QMessageBox box(parent_);
  box.setWindowTitle(QStringLiteral("Taviron EGSE"));
  box.setText(QString::fromStdString(text));
  switch (buttons) {
    case MessageButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      box.exec();
      return MessageAnswer::Ok;
    case MessageButtons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      // Anything but a click on Ok counts as Cancel, closing the box included; the Yes/No case
      // treats No the same way.
      return box.exec() == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    case MessageButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
  }
  // Reached only for a value that no case handles.
  return MessageAnswer::Ok;
}

namespace {

// A file dialog wide enough for its size and date columns, and no larger
// than most of the screen it opens on (Qt's own dialog opens with columns
// so narrow that "59.6 KiB" shows as "59....KiB").
void MakeRoomy(QFileDialog& dialog) {
  QSize size(900, 560);
  if (const QScreen* screen = dialog.screen()) {
    const QRect area = screen->availableGeometry();
    size = size.boundedTo(QSize(area.width() * 9 / 10, area.height() * 8 / 10));
  }
  dialog.resize(size.expandedTo(dialog.minimumSizeHint()));
  // Qt's own dialog: the name takes the room the other columns leave.
  if (auto* details = dialog.findChild<QTreeView*>()) {
    QHeaderView* header = details->header();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
}

std::optional<std::string> RunFileDialog(QFileDialog& dialog) {
  MakeRoomy(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

std::optional<std::string> QtUserDialogs::OpenFile() {
  QFileDialog dialog(parent_);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return RunFileDialog(dialog);
}

std::optional<std::string> QtUserDialogs::SaveFile() {
  QFileDialog dialog(parent_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  return RunFileDialog(dialog);
}

std::optional<LoadChoice> QtUserDialogs::ChooseLoad(const std::string& path,
                                                    const LoadChoice& suggestion) {
  QDialog dialog(parent_);
  dialog.setWindowTitle(QStringLiteral("Taviron EGSE"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* text = new QLabel(QString::fromStdString("Load " + path + " as"), &dialog);
  text->setTextFormat(Qt::PlainText);
  layout->addWidget(text);
  auto* formats = new QComboBox(&dialog);
  for (const TelemetryFormat& f : TelemetryFormats()) {
    formats->addItem(QString::fromUtf8(f.name.data(), static_cast<qsizetype>(f.name.size())),
                     static_cast<int>(f.id));
    if (f.id == suggestion.format) formats->setCurrentIndex(formats->count() - 1);
  }
  layout->addWidget(formats);
  auto* reverse =
      new QCheckBox(QStringLiteral("Byte Reverse (words stored low byte first)"), &dialog);
  reverse->setChecked(suggestion.byteReverse);
  layout->addWidget(reverse);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return LoadChoice{static_cast<FileFormat>(formats->currentData().toInt()), reverse->isChecked()};
}

namespace {

// "pdf" of "PDF document (*.pdf)": the first suffix a filter names.
QString FirstSuffix(const QString& filter) {
  // Captures letters and digits after the first "*.": "Images (*.png *.jpg)" gives "png". "All
  // files (*)" has no match and gives an empty suffix, so nothing is appended to the name.
  static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
  const QRegularExpressionMatch m = pattern.match(filter);
  return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

std::optional<std::string> QtUserDialogs::SaveFileAs(const SaveFileRequest& request) {
  QFileDialog dialog(parent_, QString::fromStdString(request.caption));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  QStringList filters;
  for (const std::string& f : request.filters) filters << QString::fromStdString(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(FirstSuffix(filters.front()));
  }
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog,
      [&dialog](const QString& filter) { dialog.setDefaultSuffix(FirstSuffix(filter)); });
  if (!request.suggestedPath.empty()) {
    dialog.selectFile(QString::fromStdString(request.suggestedPath));
  }
  return RunFileDialog(dialog);
}

std::optional<std::string> QtUserDialogs::ChooseFolder(const std::string& caption,
                                                       const std::string& suggestedPath) {
  // A folder that does not exist yet cannot be picked in a folder dialog:
  // the path is typed or edited, and Browse... picks a folder to start from.
  QDialog dialog(parent_);
  dialog.setWindowTitle(QStringLiteral("Taviron EGSE"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* text = new QLabel(QString::fromStdString(caption), &dialog);
  text->setTextFormat(Qt::PlainText);
  layout->addWidget(text);
  auto* row = new QHBoxLayout();
  auto* path = new QLineEdit(QString::fromStdString(suggestedPath), &dialog);
  path->setMinimumWidth(360);
  row->addWidget(path);
  auto* browse = new QPushButton(QStringLiteral("Browse..."), &dialog);
  row->addWidget(browse);
  layout->addLayout(row);
  QObject::connect(browse, &QPushButton::clicked, &dialog, [&dialog, path] {
    // Starts from the path typed so far. A cancelled picker returns an empty string, and the typed
    // path then stays.
    const QString folder = QFileDialog::getExistingDirectory(&dialog, QString(), path->text());
    if (!folder.isEmpty()) path->setText(folder);
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // Surrounding spaces are dropped, so " /data/run1 " gives "/data/run1", and a blank path counts
  // as a cancel. Whether the folder exists is not checked here; the caller must be ready to create
  // it.
  if (dialog.exec() != QDialog::Accepted || path->text().trimmed().isEmpty()) return std::nullopt;
  return path->text().trimmed().toStdString();
}

std::optional<double> QtUserDialogs::AskNumber(const NumberRequest& request) {
  QDialog dialog(parent_);
  dialog.setWindowTitle(QString::fromStdString(request.caption));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QString::fromStdString(request.prompt), &dialog));
  auto* box = new QDoubleSpinBox(&dialog);
  box->setObjectName("numberBox");
  // Decimals, range and value must be set in this order. A new spin box has two decimals and ends
  // at 99.99, so a value of 250 set first would be cut to 99.99, and 0.126 would be rounded to
  // 0.13.
  box->setDecimals(request.decimals);
  box->setRange(request.minimum, request.maximum);
  box->setSuffix(QString::fromStdString(request.suffix));
  box->setValue(request.value);
  layout->addWidget(box);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The number alone, without the suffix, within the range and rounded to the requested decimals.
  return box->value();
}

std::optional<int> QtUserDialogs::ChooseItem(const std::string& title, const std::string& prompt,
                                             const std::vector<std::string>& items) {
  if (items.empty()) return std::nullopt;
  QDialog dialog(parent_);
  dialog.setWindowTitle(QString::fromStdString(title));
  auto* layout = new QVBoxLayout(&dialog);
  auto* text = new QLabel(QString::fromStdString(prompt), &dialog);
  text->setTextFormat(Qt::PlainText);
  layout->addWidget(text);
  auto* list = new QListWidget(&dialog);
  list->setObjectName("lstChooseItem");
  list->setFont(FixedPitchFont());
  for (const std::string& item : items) list->addItem(QString::fromStdString(item));
  list->setCurrentRow(0);
  // Wide enough for the longest row.
  int widest = 0;
  for (int row = 0; row < list->count(); ++row) {
    widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(row)->text()));
  }
  list->setMinimumWidth(std::min(widest + 40, 900));
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0) return std::nullopt;
  return list->currentRow();
}

}  // namespace taviron
