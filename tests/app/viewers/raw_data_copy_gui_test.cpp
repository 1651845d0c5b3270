// Ctrl+C in the raw data window: the words on show, a grid row to a line.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include "app/display/picture_area_widget.h"
#include "app/viewers/raw_data.h"
#include "core/viewers/raw_data_display.h"
#include "simulator/telemetry_builder.h"
#include "support/summary_test_host.h"

namespace taviron {
namespace {

using testing::OverviewWindowTest;
using RawDataCopyTest = OverviewWindowTest;

// Words first..last of a record, tab-separated.
QString WordsLine(const std::vector<std::uint8_t>& record, int first, int last, bool reverse) {
  QStringList words;
  for (int k = first; k <= last; ++k) {
    words << QString::fromStdString(RawWordText(record, k, reverse));
  }
  return words.join('\t');
}

TEST_F(RawDataCopyTest, CopiesTheGridOfTheLanderPacketOnShow) {
  sim::LanderFile f(282);
  f.NewRecord().Add(sim::Housekeeping(2).Sequence(0, 5).Time(77));
  f.NewRecord().Add(sim::Science(1).Sequence(1, 6));
  const std::string path = Path("two.css");
  ASSERT_TRUE(f.Write(path, true));
  Load(path, FileFormat::CSS);
  RawData w(ctx_);
  w.ScrollBar()->setValue(2);

  // The second record as stored (low byte first): the window shows each
  // word most significant byte first.
  const std::vector<std::uint8_t> bytes = f.Bytes(true);
  const std::vector<std::uint8_t> record(bytes.begin() + 282, bytes.begin() + 564);
  ASSERT_TRUE(state_.ByteReverse());
  const QStringList lines = w.CopyText().split('\n');
  ASSERT_EQ(lines.size(), 18);  // 141 words, eight to a row
  for (int row = 0; row < 17; ++row) {
    EXPECT_EQ(lines[row], WordsLine(record, 8 * row + 1, 8 * row + 8, state_.ByteReverse())) << row;
  }
  EXPECT_EQ(lines[17], WordsLine(record, 137, 141, state_.ByteReverse()));
  // Word 12 of lander packet 1 (second row, fourth column): the housekeeping
  // packet's identifier.
  w.ScrollBar()->setValue(1);
  EXPECT_EQ(w.CopyText().split('\n')[1].split('\t')[3], "0F34");

  ASSERT_NE(w.CopyAction(), nullptr);
  EXPECT_EQ(w.CopyAction()->shortcut(), QKeySequence(QKeySequence::Copy));
  QApplication::clipboard()->clear();
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.setFocus();
  QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), w.CopyText());
}

TEST_F(RawDataCopyTest, OskRecordsAndAnEmptyWindow) {
  {
    RawData empty(ctx_);
    EXPECT_EQ(empty.CopyText(), "");
    QApplication::clipboard()->setText("kept");
    empty.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
  }
  sim::OskFile osk;
  osk.AddPacket(sim::Housekeeping(2).Sequence(0, 21).Time(600));
  ASSERT_TRUE(osk.Write(Path("a.osk")));
  Load(Path("a.osk"), FileFormat::OSK);
  RawData w(ctx_);
  const QStringList lines = w.CopyText().split('\n');
  ASSERT_EQ(lines.size(), 17);  // 136 values, eight to a row
  const QStringList first = lines[0].split('\t');
  ASSERT_EQ(first.size(), 8);
  EXPECT_EQ(first[4], "1844");
  EXPECT_EQ(lines[1].split('\t')[0], "600");
}

}  // namespace
}  // namespace taviron
