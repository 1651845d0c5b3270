#pragma once

// The workstation's message boxes and file dialogs.

#include <QWidget>

#include "core/display/user_dialogs.h"

namespace taviron {

class QtUserDialogs : public UserDialogs {
 public:
  explicit QtUserDialogs(QWidget* parent) : parent_(parent) {}
  MessageAnswer Message(const std::string& text, MessageButtons buttons) override;
  std::optional<std::string> OpenFile() override;
  std::optional<std::string> SaveFile() override;
  std::optional<LoadChoice> ChooseLoad(const std::string& path,
                                       const LoadChoice& suggestion) override;
  std::optional<std::string> SaveFileAs(const SaveFileRequest& request) override;
  std::optional<std::string> ChooseFolder(const std::string& caption,
                                          const std::string& suggestedPath) override;
  std::optional<double> AskNumber(const NumberRequest& request) override;
  std::optional<int> ChooseItem(const std::string& title, const std::string& prompt,
                                const std::vector<std::string>& items) override;
  void SetParent(QWidget* parent) { parent_ = parent; }

 private:
  // Not owned. It must outlive its use here or be replaced through SetParent; null opens dialogs
  // without a parent.
  QWidget* parent_;
};

}  // namespace taviron
