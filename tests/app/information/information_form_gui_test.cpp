// The information window: opening at InformationIndex, the scroll bar,
// Update from the summary, and what each area shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <memory>

#include "app/display/picture_area_widget.h"
#include "app/information/information_form.h"
#include "app/shell/egse_mdi.h"
#include "support/information_fixture.h"

namespace taviron {
namespace {

using testing_info::InformationTest;
using testing_info::WithWords;

class InformationFormTest : public InformationTest {
 protected:
  // The base fixture goes first because the main window is built on its State().
  void SetUp() override {
    InformationTest::SetUp();
    mdi_ = std::make_unique<EGSE_MDI>(State(), dialogs_);
  }
  // The reverse order of SetUp: the main window goes while the state it was built with is still
  // there.
  void TearDown() override {
    mdi_.reset();
    InformationTest::TearDown();
  }
  // A window of another type gives null here, which is why the tests assert on the result before
  // using it.
  Information_Form* Open() {
    return dynamic_cast<Information_Form*>(mdi_->ShowWindow(Information_Form::kId));
  }
  // Three lander packets: a success report, a warning event, a dump, each
  // followed by the empty rest of its lander packet.
  void LoadThree(bool reverse = true) {
    // The packets land on entries 1, 3 and 5 and the empty rests on 2, 4 and 6. The sequence
    // counts 11 and 12 and the times 70000 and 70001 differ so that a label can be traced to its
    // packet.
    LoadPackets({WithWords(sim::Acceptance(0x0100), {{9, 0x0F3C}, {10, 0xC001}})
                     .Sequence(0, 11)
                     .Time(70000),
                 WithWords(sim::Event(0x0200, 0), {}).Sequence(0, 12).Time(70001),
                 WithWords(sim::MemoryDump(), {{9, 0x9601}, {12, 1}, {13, 0xD00D}})},
                reverse);
  }
  static std::string Text(QLabel* l) { return l->text().toStdString(); }

  // Declared before mdi_ so that it is destroyed after it: members go in reverse order, and the
  // main window was given these dialogs.
  ScriptedDialogs dialogs_;
  std::unique_ptr<EGSE_MDI> mdi_;
};

TEST_F(InformationFormTest, OpensAtTheSelectedPacket) {
  LoadThree();
  State().SetInformationIndex(3);
  Information_Form* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Information Packet");
  EXPECT_EQ(w->ScrollBar()->minimum(), 1);
  EXPECT_EQ(w->ScrollBar()->maximum(), 6);
  EXPECT_EQ(w->ScrollBar()->value(), 3);
  EXPECT_EQ(Text(w->LanderPacketLabel()), "Lander Pkt  2");
  EXPECT_EQ(Text(w->InformationPacketLabel()), "Information Pkt 3");
  EXPECT_EQ(Text(w->LanderTimeLabel()), "70001");
  EXPECT_EQ(Text(w->SequenceCountLabel()), "12");
  EXPECT_EQ(Text(w->KindLabelLabel()), " Warning Anomalous Event ");
  const DisplayList& raw = w->RawWordsArea()->List();
  ASSERT_EQ(raw.Items().size(), 32u);
  EXPECT_EQ(raw.Items()[0].text, "0F37");
  const DisplayList& decoded = w->DecodedTextArea()->List();
  ASSERT_NE(decoded.FindText("Connection Test"), nullptr);
  EXPECT_EQ(decoded.FindText("Connection Test")->color, kBlack);
  EXPECT_EQ(decoded.FindText("All OK")->y, 400);
}

TEST_F(InformationFormTest, ScrollBarStepsThroughThePackets) {
  LoadThree(false);
  State().SetInformationIndex(1);
  Information_Form* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(Text(w->KindLabelLabel()), " Acceptance Success      ");
  EXPECT_EQ(Text(w->SequenceCountLabel()), "11");
  w->ScrollBar()->setValue(5);
  EXPECT_EQ(State().InformationIndex(), 5);
  EXPECT_EQ(Text(w->KindLabelLabel()), " Memory Dump             ");
  const DisplayList& decoded = w->DecodedTextArea()->List();
  EXPECT_NE(decoded.FindText("Memory dump          Total of 1 blocks of memory"), nullptr);
  ASSERT_NE(decoded.FindText("D00D"), nullptr);
  EXPECT_EQ(decoded.FindText("D00D")->color, kBlue);
  // An empty slot: no words, labels of -1, the decoding still drawn.
  w->ScrollBar()->setValue(6);
  EXPECT_EQ(Text(w->LanderTimeLabel()), "-1");
  EXPECT_EQ(Text(w->SequenceCountLabel()), "-1");
  EXPECT_TRUE(w->RawWordsArea()->List().Empty());
  EXPECT_NE(
      w->DecodedTextArea()->List().FindText("Looks like an empty packet, perhaps Taviron is bored"),
      nullptr);
}

TEST_F(InformationFormTest, UpdateShowsTheIndexTheSummarySet) {
  LoadThree();
  State().SetInformationIndex(1);
  Information_Form* w = Open();
  ASSERT_NE(w, nullptr);
  State().SetInformationIndex(3);
  w->Update();
  EXPECT_EQ(w->ScrollBar()->value(), 3);
  EXPECT_EQ(Text(w->InformationPacketLabel()), "Information Pkt 3");
  // Showing the same packet again redraws it.
  w->DecodedTextArea()->Clear();
  w->Update();
  EXPECT_NE(w->DecodedTextArea()->List().FindText("All OK"), nullptr);
  // The same window is brought back rather than a second one made.
  EXPECT_EQ(Open(), w);
}

TEST_F(InformationFormTest, NoPacketsLeaveTheScrollBarAtOne) {
  Information_Form* w = Open();
  ASSERT_NE(w, nullptr);
  // With nothing loaded the range shrinks to the single position 1 rather than to 0, since entries
  // count from 1.
  EXPECT_EQ(w->ScrollBar()->maximum(), 1);
  EXPECT_EQ(w->ScrollBar()->value(), 1);
  EXPECT_EQ(Text(w->KindLabelLabel()), "");
  EXPECT_TRUE(w->RawWordsArea()->List().Empty());
  // Update has to cope with an index that no packet stands behind, and must leave the areas empty.
  w->Update();
  EXPECT_TRUE(w->DecodedTextArea()->List().Empty());
}

TEST_F(InformationFormTest, OskPacketsShowValuesOnly) {
  LoadThree();
  State().SetInformationIndex(3);
  Information_Form* w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(w->DecodedTextArea()->List().Empty());
  // A packet of another file, in OSK format: the decoding of the binary file
  // is no longer on show, and the OSK packet itself is not decoded.
  LoadPackets({sim::Event(0x0100, 55113), sim::Acceptance(0x0200)}, false, FileFormat::OSK);
  State().SetInformationIndex(1);
  w->Update();
  EXPECT_EQ(w->RawWordsArea()->List().Items().size(), 136u);
  EXPECT_EQ(w->RawWordsArea()->List().Items()[4].text, "1847");
  EXPECT_TRUE(w->DecodedTextArea()->List().Empty());
  w->ScrollBar()->setValue(2);
  EXPECT_EQ(w->RawWordsArea()->List().Items()[4].text, "1841");
  EXPECT_TRUE(w->DecodedTextArea()->List().Empty());
}

TEST_F(InformationFormTest, AreasStandAtTheirTwipPositions) {
  LoadThree();
  Information_Form* w = Open();
  ASSERT_NE(w, nullptr);
  const QRect raw = w->RawWordsArea()->geometry();
  // The expected pixels are worked out from twips for this window instead of being written as
  // fixed numbers, which would depend on the screen's resolution.
  EXPECT_EQ(raw.x(), TwipsToPixelsX(w, 360));
  EXPECT_EQ(raw.y(), TwipsToPixelsY(w, 600));
  EXPECT_EQ(raw.width(), TwipsToPixelsX(w, 5895));
  const QRect decoded = w->DecodedTextArea()->geometry();
  EXPECT_EQ(decoded.y(), TwipsToPixelsY(w, 2520));
  EXPECT_EQ(decoded.height(), TwipsToPixelsY(w, 1215));
  EXPECT_EQ(w->ScrollBar()->geometry().x(), TwipsToPixelsX(w, 6240));
}

}  // namespace
}  // namespace taviron

namespace taviron {
namespace {

TEST_F(InformationFormTest, StepsThroughThePacketsOfOneKindAndGoesToAnEntry) {
  LoadThree();  // 1 success, 2 empty, 3 warning, 4 empty, 5 dump, 6 empty
  State().SetInformationIndex(2);
  Information_Form* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->PreviousOfKindButton()->isEnabled());
  ASSERT_TRUE(w->NextOfKindButton()->isEnabled());
  w->NextOfKindButton()->click();
  EXPECT_EQ(w->ScrollBar()->value(), 4);
  EXPECT_EQ(State().InformationIndex(), 4);
  w->findChild<QAction*>("actNextOfKind")->trigger();  // Ctrl+Down
  EXPECT_EQ(w->ScrollBar()->value(), 6);
  EXPECT_FALSE(w->NextOfKindButton()->isEnabled());
  w->StepToKind(+1);
  EXPECT_EQ(w->ScrollBar()->value(), 6);
  EXPECT_EQ(w->GotoMessage()->text(), "No later one");
  w->findChild<QAction*>("actPreviousOfKind")->trigger();  // Ctrl+Up
  EXPECT_EQ(w->ScrollBar()->value(), 4);
  EXPECT_EQ(w->GotoMessage()->text(), "");

  // A kind that occurs once: nowhere to step.
  ASSERT_TRUE(w->GoToEntry("5"));
  EXPECT_EQ(Text(w->KindLabelLabel()), " Memory Dump             ");
  EXPECT_FALSE(w->PreviousOfKindButton()->isEnabled());
  EXPECT_FALSE(w->NextOfKindButton()->isEnabled());
  for (const char* bad : {"0", "7", "x", ""}) {
    EXPECT_FALSE(w->GoToEntry(bad)) << bad;
    EXPECT_EQ(w->ScrollBar()->value(), 5) << bad;
    EXPECT_TRUE(w->GotoMessage()->text().startsWith("No entry")) << bad;
  }
  w->GotoField()->setText(" 3 ");
  emit w->GotoField()->returnPressed();
  EXPECT_EQ(w->ScrollBar()->value(), 3);
  EXPECT_EQ(w->GotoField()->text(), " 3 ");
  // Moving on by other means: the box no longer keeps the old number.
  w->ScrollBar()->setValue(4);
  EXPECT_EQ(w->GotoField()->text(), "");
}

}  // namespace
}  // namespace taviron
