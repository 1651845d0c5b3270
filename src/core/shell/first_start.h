#pragma once

// The workstation started in a folder without Taviron_Files.txt (from the
// desktop menu, in the home folder): it starts in the working folder it
// used last, or offers to create one from the installed sample recordings
// and configuration, in a place the user chooses (default ~/Taviron).

#include <optional>
#include <string>

#include "core/display/user_dialogs.h"

namespace taviron {

// What `taviron-egse --help` prints (and its man page shows).
std::string WorkstationHelp();

// True when `folder` holds Taviron_Files.txt.
bool IsWorkingFolder(const std::string& folder);

// The installed sample working folder: share/taviron-egse/sample beside the
// bin folder that holds the program; nullopt when there is none (a build
// folder).
std::optional<std::string> InstalledSampleFolder(const std::string& programDirectory);

// Copies the sample folder to `target`, which must not exist or be an empty
// folder; missing parent folders are made.  The copy is made beside the
// target and renamed into place, so a failure leaves nothing behind.
// Returns "" or a message naming the folder and the fault.
std::string CreateWorkingFolder(const std::string& sample, const std::string& target);

struct StartFolderInputs {
  std::string currentFolder;
  std::optional<std::string> lastWorkingFolder;  // remembered from the last run
  std::optional<std::string> installedSample;
  std::string homeFolder;
};

struct StartFolder {
  std::string folder;
  bool changed = false;  // not the current folder: remember it, change to it
};

// The folder the workstation starts in.  The current folder when it is a
// working folder; else the last working folder when it still is one; else,
// with an installed sample, what the user answers: a new working folder
// (or an existing one chosen).  Declined, cancelled, or without a sample,
// it is the current folder, whose start-up error is then shown as before.
StartFolder ChooseStartFolder(const StartFolderInputs& in, UserDialogs& dialogs);

}  // namespace taviron
