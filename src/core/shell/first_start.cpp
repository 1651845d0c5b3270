/*
 * Decides which folder the workstation starts in and, when the user agrees, makes a working folder
 * out of the installed sample. ChooseStartFolder tries the current folder, then the remembered
 * one, and asks only when neither holds the file list and a sample is installed. The user's choice
 * is brought to an absolute form, then either accepted as it stands or handed to
 * CreateWorkingFolder, whose error text is shown before the question comes again.
 */
#include "core/shell/first_start.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "core/shell/session.h"
#include "core/telemetry/input_file.h"

#ifndef TAVIRON_DATA_DIR
#error "TAVIRON_DATA_DIR is set by the build"
#endif

namespace fs = std::filesystem;

namespace taviron {

namespace {

constexpr const char* kSampleBelowPrefix = "share/taviron-egse/sample";

std::string Quoted(const std::string& path) { return "\"" + PrintablePath(path) + "\""; }

// An absolute folder path without "." or ".." parts nor a closing slash;
// "~/" stands for the home folder.
fs::path NormalFolder(const std::string& path, const std::string& home) {
  fs::path p(path);
  // Only a lone "~" or a leading "~/" is expanded; "~name" stays an ordinary relative name.
  if (!home.empty() && (path == "~" || path.rfind("~/", 0) == 0)) {
    // Skips two characters of "~/Taviron" but one of a lone "~", where substr(2) would start past
    // the end and throw. The slash must go too, as appending an absolute path would replace
    // `home`.
    p = fs::path(home) / path.substr(path.size() > 1 ? 2 : 1);
  }
  std::error_code ec;
  p = fs::absolute(p, ec).lexically_normal();
  // "/home/u/Taviron/" has an empty file name, and parent_path drops just the slash. With the
  // slash kept, StagingPath would put its suffix inside the folder instead of beside it.
  if (!p.has_filename()) p = p.parent_path();
  return p;
}

// A name beside `target` that nothing uses yet.
fs::path StagingPath(const fs::path& target) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path p = target;
    p += ".partial-" + std::to_string(random() % 1000000);
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link with this name counts as used.
    if (!fs::exists(fs::symlink_status(p, ec))) return p;
  }
  return fs::path(target) += ".partial";
}

}  // namespace

// TAVIRON_DATA_DIR must be a string literal, since the last lines join it to neighbouring literals
// at compile time.
std::string WorkstationHelp() {
  return std::string(
             "usage: taviron-egse [--help] [--version] [Qt options]\n"
             "The Taviron ground-support workstation: opens the telemetry recordings of the\n"
             "instrument's ground tests, shows their packets in viewer windows, converts the\n"
             "sensor readings to engineering units, follows a growing real-time log, judges\n"
             "short (air) tests and exports delimited text for spreadsheets.\n"
             "\n"
             "It starts in its working folder, the current directory: Taviron_Files.txt\n"
             "there names the base directory of the configuration (line 2, the folder that\n"
             "holds EGSE_info) and the real-time log (line 3).  Started in a folder without\n"
             "Taviron_Files.txt (as from the desktop menu), it starts in the working folder\n"
             "it used last; failing that, it offers to create one from the installed sample\n"
             "recordings and configuration, in a place you choose (default ~/Taviron).\n"
             "\n"
             "Options:\n"
             "  -h, --help   print this help and exit\n"
             "  --version    print the version and exit\n"
             "Qt's own options (-platform NAME, -style NAME, ...) are passed on to Qt.\n"
             "\n"
             "Files:\n"
             "  ") +
         TAVIRON_DATA_DIR +
         "/sample\n"
         "      the sample working folder: a recording in each of the five formats\n"
         "  " TAVIRON_DATA_DIR
         "/EGSE_info\n"
         "      the default configuration (taviron-cli --base-dir " TAVIRON_DATA_DIR ")\n";
}

bool IsWorkingFolder(const std::string& folder) {
  std::error_code ec;
  // With the error_code a missing or unreadable path gives false instead of an exception. A link
  // to a regular file counts, a folder of that name does not.
  return fs::is_regular_file(fs::path(folder) / std::string(kFileListName), ec);
}

std::optional<std::string> InstalledSampleFolder(const std::string& programDirectory) {
  std::error_code ec;
  // /usr/bin leads to /usr/share/taviron-egse/sample. The caller must pass no closing slash:
  // parent_path of "/usr/bin/" is "/usr/bin", one level too deep.
  const fs::path sample = fs::path(programDirectory).parent_path() / kSampleBelowPrefix;
  if (!IsWorkingFolder(sample.string())) return std::nullopt;
  return fs::weakly_canonical(sample, ec).string();
}

std::string CreateWorkingFolder(const std::string& sample, const std::string& target) {
  std::error_code ec;
  // The home folder is empty here, so "~" is taken literally; ChooseStartFolder has expanded it
  // before the call.
  const fs::path to = NormalFolder(target, "");
  if (to.empty() || to == to.root_path()) {
    return "Cannot create the working folder " + Quoted(target) + ": not a folder name.";
  }
  // The name itself is examined, so a link is refused even when it points to an empty folder; the
  // rename below could not put a folder in its place.
  const auto st = fs::symlink_status(to, ec);
  if (fs::exists(st)) {
    if (!fs::is_directory(st)) {
      return "Cannot create the working folder " + Quoted(target) +
             ": something that is not a folder has that name.";
    }
    // A folder whose content cannot be read is refused like one that is not empty.
    if (!fs::is_empty(to, ec) || ec) {
      return "Cannot create the working folder " + Quoted(target) +
             ": the folder is not empty.  Choose a new or empty folder.";
    }
  }
  // Only the parents are made here: the staging copy needs them, and the folder itself arrives by
  // the rename.
  fs::create_directories(to.parent_path(), ec);
  if (ec) {
    return "Cannot create the working folder " + Quoted(target) + ": " + ec.message() + ".";
  }
  // A sibling name keeps the rename within one parent folder, so it normally stays on one file
  // system, which a rename cannot leave.
  const fs::path staging = StagingPath(to);
  fs::copy(sample, staging, fs::copy_options::recursive, ec);
  if (!ec) fs::rename(staging, to, ec);  // replaces an empty folder
  if (ec) {
    // A separate error_code, because remove_all would overwrite the one whose text the message
    // still needs.
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return "Cannot create the working folder " + Quoted(target) + ": " + ec.message() + ".";
  }
  return "";
}

StartFolder ChooseStartFolder(const StartFolderInputs& in, UserDialogs& dialogs) {
  const StartFolder here{in.currentFolder, false};
  if (IsWorkingFolder(in.currentFolder)) return here;
  if (in.lastWorkingFolder && !in.lastWorkingFolder->empty() &&
      IsWorkingFolder(*in.lastWorkingFolder)) {
    return {*in.lastWorkingFolder, true};
  }
  if (!in.installedSample) return here;
  const std::string offer =
      Quoted(in.currentFolder) + " holds no " + std::string(kFileListName) +
      ", so the workstation has no configuration to start with.\n\n"
      "Create a working folder from the installed sample recordings and configuration?";
  if (dialogs.Message(offer, MessageButtons::YesNo) != MessageAnswer::Yes) return here;
  // Without a home folder the suggestion is relative and resolves against the process's current
  // directory.
  std::string suggestion = in.homeFolder.empty() ? std::string("Taviron")
                                                 : (fs::path(in.homeFolder) / "Taviron").string();
  // Asked again after a fault until the user creates one or cancels.
  for (;;) {
    const auto chosen = dialogs.ChooseFolder("Create the working folder", suggestion);
    if (!chosen || chosen->empty()) return here;
    // This absolute form is also what gets returned, so the folder still holds after a change of
    // directory.
    const std::string folder = NormalFolder(*chosen, in.homeFolder).string();
    if (IsWorkingFolder(folder)) {
      dialogs.Message(
          Quoted(folder) + " is already a working folder: the workstation starts there.",
          MessageButtons::Ok);
      return {folder, true};
    }
    const std::string fault = CreateWorkingFolder(*in.installedSample, folder);
    if (fault.empty()) {
      dialogs.Message("The working folder " + Quoted(folder) +
                          " was created from the installed sample: the workstation starts there.",
                      MessageButtons::Ok);
      return {folder, true};
    }
    dialogs.Message(fault, MessageButtons::Ok);
    // The user's own spelling is offered again, so a slip can be corrected.
    suggestion = *chosen;
  }
}

}  // namespace taviron
