#include "app/display/qt_user_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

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
      return box.exec() == QMessageBox::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
    case MessageButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      return box.exec() == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
  }
  return MessageAnswer::Ok;
}

std::optional<std::string> QtUserDialogs::OpenFile() {
  const QString path = QFileDialog::getOpenFileName(parent_);
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

std::optional<std::string> QtUserDialogs::SaveFile() {
  const QString path = QFileDialog::getSaveFileName(parent_);
  if (path.isEmpty()) return std::nullopt;
  return path.toStdString();
}

}  // namespace taviron
