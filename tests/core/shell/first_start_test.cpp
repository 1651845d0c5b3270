// The first start without a working folder: the folder the workstation
// starts in, and the working folder made from the installed sample.
#include "core/shell/first_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/shell/session.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;

// Runs the choice of a start folder against a temporary tree holding an installed copy of the
// sample and an empty home folder. A test adjusts the inputs in in_, queues the user's replies in
// dialogs_ and calls ChooseStartFolder, then checks the returned folder, its changed flag, the
// messages shown and what is on disk. Starts() goes one step further and asks whether StartUp gets
// a session from a folder. The current folder begins as the empty home folder, which is no working
// folder, so a test that leaves the inputs alone reaches the offer to make one.
class FirstStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An installed tree: prefix/bin and prefix/share/taviron-egse/sample.
    fs::create_directories(prefix_ / "bin");
    // The recursive copy makes the sample folder itself but not the folders above it, so the
    // parent has to exist first.
    fs::create_directories(sample_.parent_path());
    fs::copy(fs::path(TAVIRON_SOURCE_DIR) / "sample", sample_, fs::copy_options::recursive);
    fs::create_directories(home_);
    in_.currentFolder = home_.string();
    in_.installedSample = sample_.string();
    in_.homeFolder = home_.string();
  }
  static void Write(const fs::path& p, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the caller goes on.
    std::ofstream(p, std::ios::binary) << text;
  }
  static bool Starts(const std::string& folder) { return StartUp(folder).session.has_value(); }

  // Members are initialised in the order declared: prefix_ and home_ need tmp_, and sample_ needs
  // prefix_, so this order must be kept.
  test::TempDir tmp_{"first_start"};
  fs::path prefix_ = tmp_.Path() / "usr";
  fs::path sample_ = prefix_ / "share/taviron-egse/sample";
  fs::path home_ = tmp_.Path() / "home";
  StartFolderInputs in_;
  ScriptedDialogs dialogs_;
};

TEST_F(FirstStartTest, FindsTheSampleInstalledBesideTheProgram) {
  const auto found = InstalledSampleFolder((prefix_ / "bin").string());
  ASSERT_TRUE(found);
  // The expected path is canonical and the comparison goes by path text, so a result that still
  // held a detour such as bin/../share would fail.
  EXPECT_EQ(fs::path(*found), fs::canonical(sample_));
  // A build folder has no share/ beside it.
  EXPECT_FALSE(InstalledSampleFolder((tmp_.Path() / "build").string()));
}

TEST_F(FirstStartTest, AWorkingFolderOrTheLastOneStartsWithoutAQuestion) {
  fs::create_directories(home_ / "last");
  Write(home_ / "last/Taviron_Files.txt", "list\n.\n");
  in_.lastWorkingFolder = (home_ / "last").string();

  // Both the current folder and the last one are usable here, and the current one wins; changed
  // stays false because the program is already there.
  in_.currentFolder = sample_.string();  // a working folder itself
  StartFolder s = ChooseStartFolder(in_, dialogs_);
  EXPECT_EQ(s.folder, sample_.string());
  EXPECT_FALSE(s.changed);

  in_.currentFolder = home_.string();
  s = ChooseStartFolder(in_, dialogs_);
  EXPECT_EQ(s.folder, (home_ / "last").string());
  EXPECT_TRUE(s.changed);
  // Checked once after both calls, so neither of them may have shown a message.
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(FirstStartTest, CreatesTheDefaultFolderFromTheSampleAndStartsThere) {
  in_.lastWorkingFolder = (home_ / "gone").string();  // no longer a working folder
  const std::string made = (home_ / "Taviron").string();
  dialogs_.answers = {MessageAnswer::Yes};
  dialogs_.folders = {made};
  const StartFolder s = ChooseStartFolder(in_, dialogs_);
  EXPECT_EQ(s.folder, made);
  EXPECT_TRUE(s.changed);
  // The folder dialog opens with Taviron under the home folder as its suggestion, and the scripted
  // user accepts just that path.
  ASSERT_EQ(dialogs_.folderSuggestions, std::vector<std::string>{made});
  // The first message is the offer, naming the current folder and the file it lacks; the second
  // names the folder made. The assertion also guards the indexing below.
  ASSERT_EQ(dialogs_.messages.size(), 2u);
  EXPECT_NE(dialogs_.messages[0].find(home_.string()), std::string::npos);
  EXPECT_NE(dialogs_.messages[0].find("Taviron_Files.txt"), std::string::npos);
  EXPECT_NE(dialogs_.messages[1].find(made), std::string::npos);
  // The whole sample, recordings and configuration, and nothing left beside it.
  EXPECT_TRUE(fs::exists(home_ / "Taviron/css_sample.dat"));
  EXPECT_TRUE(fs::exists(home_ / "Taviron/EGSE_info/Test Ranges/FM EAFT Mode.txt"));
  EXPECT_TRUE(Starts(made));
  // The home folder started empty, so a count of 1 means the new folder alone; a leftover
  // temporary copy would make it 2.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(home_)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(FirstStartTest, DeclinedCancelledOrWithoutASampleStaysInTheCurrentFolder) {
  struct Case {
    const char* what;
    bool sample;
    std::deque<MessageAnswer> answers;
    size_t messages;
    size_t folderQuestions;
  };
  const Case cases[] = {
      {"no sample installed", false, {}, 0, 0},
      {"offer declined", true, {MessageAnswer::No}, 1, 0},
      {"folder dialog cancelled", true, {MessageAnswer::Yes}, 1, 1},
  };
  for (const Case& c : cases) {
    // Fresh dialogs for each case, so that the counts start at zero and no unused reply carries
    // over.
    ScriptedDialogs dialogs;
    dialogs.answers = c.answers;
    StartFolderInputs in = in_;
    // With no sample there is nothing to make a folder from, so not even the offer is shown.
    if (!c.sample) in.installedSample.reset();
    const StartFolder s = ChooseStartFolder(in, dialogs);
    EXPECT_EQ(s.folder, home_.string()) << c.what;
    EXPECT_FALSE(s.changed) << c.what;
    EXPECT_EQ(dialogs.messages.size(), c.messages) << c.what;
    EXPECT_EQ(dialogs.folderSuggestions.size(), c.folderQuestions) << c.what;
  }
  EXPECT_FALSE(fs::exists(home_ / "Taviron"));
}

TEST_F(FirstStartTest, AFolderThatCannotBeUsedIsNamedAndAskedAgain) {
  fs::create_directories(home_ / "busy");
  Write(home_ / "busy/notes.txt", "mine");
  Write(home_ / "file", "a file");
  dialogs_.answers = {MessageAnswer::Yes};
  // Three unusable replies come before a good one: a folder with something in it, a plain file,
  // and a path whose parent is that file and so cannot be created.
  dialogs_.folders = {(home_ / "busy").string(), (home_ / "file").string(),
                      (home_ / "file/below").string(), std::string("~/Lab/Taviron/")};
  const StartFolder s = ChooseStartFolder(in_, dialogs_);
  // "~/" is the home folder; a missing parent is made; the closing slash goes.
  EXPECT_EQ(s.folder, (home_ / "Lab/Taviron").string());
  EXPECT_TRUE(Starts(s.folder));
  // One offer, three faults and one closing message make five; messages 1 to 3 follow the order of
  // the bad replies.
  ASSERT_EQ(dialogs_.messages.size(), 5u);
  EXPECT_NE(dialogs_.messages[1].find((home_ / "busy").string()), std::string::npos);
  EXPECT_NE(dialogs_.messages[1].find("not empty"), std::string::npos);
  EXPECT_NE(dialogs_.messages[2].find((home_ / "file").string()), std::string::npos);
  EXPECT_NE(dialogs_.messages[3].find((home_ / "file/below").string()), std::string::npos);
  // Each question after a fault offers what was typed.
  EXPECT_EQ(dialogs_.folderSuggestions[1], (home_ / "busy").string());
  // What was there is untouched, and no partial copy is left.
  EXPECT_EQ(fs::file_size(home_ / "busy/notes.txt"), 4u);
  EXPECT_TRUE(fs::is_regular_file(home_ / "file"));
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(home_)) ++entries;
  // The three entries are busy, file and the new Lab.
  EXPECT_EQ(entries, 3);
}

TEST_F(FirstStartTest, AnExistingWorkingFolderOrAnEmptyOneIsTaken) {
  fs::create_directories(home_ / "empty");
  dialogs_.answers = {MessageAnswer::Yes};
  dialogs_.folders = {(home_ / "empty").string()};
  StartFolder s = ChooseStartFolder(in_, dialogs_);
  EXPECT_EQ(s.folder, (home_ / "empty").string());
  EXPECT_TRUE(Starts(s.folder));

  // Chosen again (no last folder remembered): started there, nothing copied over it.
  Write(home_ / "empty/css_sample.dat", "kept");
  // Separate dialogs keep the first round's messages out of the count below.
  ScriptedDialogs again;
  again.answers = {MessageAnswer::Yes};
  again.folders = {(home_ / "empty").string()};
  s = ChooseStartFolder(in_, again);
  EXPECT_EQ(s.folder, (home_ / "empty").string());
  // The recording was overwritten with the 4 bytes of "kept", so a second copy of the sample would
  // show as another size.
  EXPECT_EQ(fs::file_size(home_ / "empty/css_sample.dat"), 4u);
  ASSERT_EQ(again.messages.size(), 2u);
  EXPECT_NE(again.messages[1].find("already a working folder"), std::string::npos);
}

}  // namespace
}  // namespace taviron
