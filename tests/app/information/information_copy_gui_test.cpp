// Ctrl+C in the information window: the raw words grid, then the decoded
// lines and a memory listing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollBar>
#include <memory>
#include <sstream>

#include "app/information/information_form.h"
#include "app/shell/egse_mdi.h"
#include "cli/cli_commands.h"
#include "support/information_fixture.h"

namespace taviron {
namespace {

using testing_info::InformationTest;
using testing_info::WithWords;

class InformationCopyTest : public InformationTest {
 protected:
  void SetUp() override {
    InformationTest::SetUp();
    mdi_ = std::make_unique<EGSE_MDI>(State(), dialogs_);
  }
  void TearDown() override {
    mdi_.reset();
    InformationTest::TearDown();
  }
  Information_Form* Open(std::int64_t index) {
    State().SetInformationIndex(index);
    return dynamic_cast<Information_Form*>(mdi_->ShowWindow(Information_Form::kId));
  }
  // Lander packet 1 a warning event, 2 a memory dump of one block; each
  // followed by the empty rest of its lander packet (entries 2 and 4).
  void LoadEventAndDump() {
    LoadPackets({WithWords(sim::Event(0x0200, 0), {}).Sequence(0, 12).Time(70001),
                 WithWords(sim::MemoryDump(),
                           {{9, 0x9601}, {10, 0x1234}, {11, 0x5678}, {12, 1}, {13, 0xD00D}})},
                true);
  }

  ScriptedDialogs dialogs_;
  std::unique_ptr<EGSE_MDI> mdi_;
};

TEST_F(InformationCopyTest, RawWordsThenTheDecodedLines) {
  LoadEventAndDump();
  Information_Form* w = Open(1);
  ASSERT_NE(w, nullptr);
  const InformationDisplay& v = w->View();
  ASSERT_EQ(v.words.Count(), 32);
  const QStringList lines = w->CopyText().split('\n');
  // Four grid rows of eight words, a blank line, the decoded lines.
  ASSERT_GE(lines.size(), 6);
  for (int row = 0; row < 4; ++row) {
    const QStringList words = lines[row].split('\t');
    ASSERT_EQ(words.size(), 8) << row;
    for (int c = 0; c < 8; ++c) {
      EXPECT_EQ(words[c].toStdString(), v.words.Hex(8 * row + c + 1)) << row << "," << c;
    }
  }
  EXPECT_EQ(lines[0].split('\t')[0], "0F37");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[5], "Connection Test");
  EXPECT_EQ(lines[7], "All OK");
  // Up to the last decoded line that holds text.
  int used = 0;
  for (int n = 1; n <= kDecodedLineCount; ++n) {
    if (!v.decoding.Line(n).text.empty()) used = n;
  }
  EXPECT_EQ(lines.size(), 5 + used);

  ASSERT_NE(w->CopyAction(), nullptr);
  EXPECT_EQ(w->CopyAction()->shortcut(), QKeySequence(QKeySequence::Copy));
  EXPECT_EQ(w->CopyAction()->shortcutContext(), Qt::WidgetWithChildrenShortcut);
  w->CopyAction()->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), w->CopyText());
}

TEST_F(InformationCopyTest, AMemoryDumpEndsWithItsListing) {
  LoadEventAndDump();
  Information_Form* w = Open(3);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->KindLabelLabel()->text(), " Memory Dump             ");
  const QStringList lines = w->CopyText().split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines.last(), "1234\t5678\t0001\tD00D");
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_TRUE(lines.contains("Memory dump          Total of 1 blocks of memory"));

  // An empty slot has no words: only its decoded line.
  w->ScrollBar()->setValue(4);
  EXPECT_EQ(w->CopyText(), "Looks like an empty packet, perhaps Taviron is bored");
}

TEST_F(InformationCopyTest, OskValuesOnlyAndNothingBeforeALoad) {
  Information_Form* w = Open(1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->CopyText(), "");
  QApplication::clipboard()->setText("kept");
  w->Copy();
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");

  LoadPackets({sim::Event(0x0100, 55113)}, false, FileFormat::OSK);
  w->Update();
  const QStringList lines = w->CopyText().split('\n');
  ASSERT_EQ(lines.size(), 17);  // 136 values, eight to a row, no decoding
  EXPECT_EQ(lines[0].split('\t').size(), 8);
  EXPECT_EQ(lines[0].split('\t')[4], "1847");
}

// taviron-cli info --copy prints what Copy puts on the clipboard, for the
// event, the dump with its listing and the empty rest of a lander packet.
TEST_F(InformationCopyTest, TheCommandLinesCopyIsTheWindowsCopy) {
  const std::string file =
      LoadPackets({WithWords(sim::Event(0x0200, 0), {}).Sequence(0, 12).Time(70001),
                   WithWords(sim::MemoryDump(),
                             {{9, 0x9601}, {10, 0x1234}, {11, 0x5678}, {12, 1}, {13, 0xD00D}})},
                  true);
  for (std::int64_t n = 1; n <= 4; ++n) {
    mdi_->CloseWindow(Information_Form::kId);
    Information_Form* w = Open(n);
    ASSERT_NE(w, nullptr);
    std::ostringstream out, err;
    ASSERT_EQ(RunInfoCommand(
                  {"--format", "CSS", "--base-dir", BaseDir(), "--copy", file, std::to_string(n)},
                  out, err),
              0)
        << err.str();
    EXPECT_FALSE(w->CopyText().isEmpty()) << n;
    EXPECT_EQ(out.str(), w->CopyText().toStdString() + "\n") << n;
  }
}

}  // namespace
}  // namespace taviron
