#pragma once

// Message boxes and file dialogs go through this one small interface, so
// that tests script the answers.  The workstation uses the Qt
// implementation (qt_dialogs.h); tests use ScriptedDialogs.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/telemetry/packet_store.h"

namespace taviron {

enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

// How a dropped file is to be read.
struct LoadChoice {
  FileFormat format = FileFormat::CSS;
  bool byteReverse = true;
  bool operator==(const LoadChoice&) const = default;
};

// A save dialog that offers file types.
struct SaveFileRequest {
  std::string caption;
  // "PDF document (*.pdf)", "Web page (*.html *.htm)": the first is chosen
  // at first, and a name typed without a suffix gets that of the type
  // chosen.
  std::vector<std::string> filters;
  std::string suggestedPath;  // folder and name offered; "" = none
};

// A question for one number (a setting).
struct NumberRequest {
  std::string caption;
  std::string prompt;
  double value = 0;
  double minimum = 0;
  double maximum = 0;
  int decimals = 0;
  std::string suffix;  // " s"
};

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  virtual MessageAnswer Message(const std::string& text,
                                MessageButtons buttons = MessageButtons::Ok) = 0;
  // The chosen path, or nullopt when the user cancelled.
  virtual std::optional<std::string> OpenFile() = 0;
  virtual std::optional<std::string> SaveFile() = 0;
  // The format and byte order to read `path` in, `suggestion` preselected;
  // nullopt when the user cancelled.
  virtual std::optional<LoadChoice> ChooseLoad(const std::string& path,
                                               const LoadChoice& suggestion) = 0;
  virtual std::optional<std::string> SaveFileAs(const SaveFileRequest& request) = 0;
  // A folder, which need not exist yet, `suggestedPath` offered; nullopt
  // when the user cancelled.
  virtual std::optional<std::string> ChooseFolder(const std::string& caption,
                                                  const std::string& suggestedPath) = 0;
  // A number between `minimum` and `maximum` with `decimals` decimals,
  // `value` offered; nullopt when the user cancelled.
  virtual std::optional<double> AskNumber(const NumberRequest& request) = 0;
  // One row of `items` (shown in a fixed-pitch list under `prompt`), by its
  // index from 0, the first offered; nullopt when the user cancelled or
  // there is nothing to choose.
  virtual std::optional<int> ChooseItem(const std::string& title, const std::string& prompt,
                                        const std::vector<std::string>& items) = 0;
};

// Answers from a script; records every message shown.
class ScriptedDialogs : public UserDialogs {
 public:
  std::deque<MessageAnswer> answers;                 // default when empty: Ok / Yes
  std::deque<std::optional<std::string>> openFiles;  // nullopt = cancel
  std::deque<std::optional<std::string>> saveFiles;  // SaveFile and SaveFileAs
  std::vector<std::string> messages;
  // Default when empty: the suggestion.  nullopt = cancel.
  std::deque<std::optional<LoadChoice>> loadChoices;
  std::vector<LoadChoice> loadSuggestions;
  std::vector<SaveFileRequest> saveRequests;       // every SaveFileAs asked
  std::deque<std::optional<std::string>> folders;  // ChooseFolder; nullopt = cancel
  std::vector<std::string> folderSuggestions;      // every ChooseFolder's suggestion
  // Default when empty: the value offered.  nullopt = cancel.
  std::deque<std::optional<double>> numbers;
  std::vector<NumberRequest> numberRequests;  // every AskNumber asked
  // Default when empty: cancel.  An index beyond the items is cancel too.
  std::deque<std::optional<int>> itemChoices;
  std::vector<std::vector<std::string>> itemLists;  // the items of every ChooseItem

  MessageAnswer Message(const std::string& text, MessageButtons buttons) override {
    messages.push_back(text);
    if (!answers.empty()) {
      MessageAnswer a = answers.front();
      answers.pop_front();
      return a;
    }
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
  }
  std::optional<std::string> OpenFile() override { return Pop(openFiles); }
  std::optional<std::string> SaveFile() override { return Pop(saveFiles); }
  std::optional<LoadChoice> ChooseLoad(const std::string&, const LoadChoice& suggestion) override {
    loadSuggestions.push_back(suggestion);
    if (loadChoices.empty()) return suggestion;
    auto v = loadChoices.front();
    loadChoices.pop_front();
    return v;
  }
  std::optional<std::string> SaveFileAs(const SaveFileRequest& request) override {
    saveRequests.push_back(request);
    return Pop(saveFiles);
  }
  std::optional<std::string> ChooseFolder(const std::string&,
                                          const std::string& suggestedPath) override {
    folderSuggestions.push_back(suggestedPath);
    return Pop(folders);
  }
  std::optional<double> AskNumber(const NumberRequest& request) override {
    numberRequests.push_back(request);
    if (numbers.empty()) return request.value;
    auto v = numbers.front();
    numbers.pop_front();
    return v;
  }
  std::optional<int> ChooseItem(const std::string&, const std::string&,
                                const std::vector<std::string>& items) override {
    itemLists.push_back(items);
    if (itemChoices.empty()) return std::nullopt;
    const std::optional<int> v = itemChoices.front();
    itemChoices.pop_front();
    if (!v || *v < 0 || *v >= static_cast<int>(items.size())) return std::nullopt;
    return v;
  }

 private:
  static std::optional<std::string> Pop(std::deque<std::optional<std::string>>& q) {
    if (q.empty()) return std::nullopt;
    auto v = q.front();
    q.pop_front();
    return v;
  }
};

}  // namespace taviron
