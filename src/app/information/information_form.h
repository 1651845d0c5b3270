#pragma once

// Information_Form: one information packet at a time, with its place in the
// file, its raw words and their plain-language decoding.  The scroll bar
// steps through every information packet of the loaded file.  Ctrl+C copies
// the raw words (a grid row to a line, tab-separated) and the decoding.
// While collecting it follows the newest information packet unless it is
// on Hold (Ctrl+H); an empty slot (the unused rest of a lander packet) is
// not followed.  The Go to boxes keep their text only while the entry on
// show is the one they went to.

#include <string>

#include "app/display/goto_box.h"
#include "app/shell/viewer_window.h"
#include "core/information/information_display.h"
#include "core/viewers/time_navigation.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace taviron {

class PictureAreaWidget;

class Information_Form : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Information_Form";

  explicit Information_Form(EgseContext& context, QWidget* parent = nullptr);

  // Scroll bar maximum to InformationCount and value to InformationIndex;
  // the packet is shown even when the value does not change.
  void Update() override;
  // The packet of the same kind as the one on show, after (+1) or before
  // (-1) it; a note when there is none.
  void StepToKind(int step);
  // Shows entry `text`; false (with a note) when it is no entry.
  bool GoToEntry(const QString& text);
  // "Go to time": the first entry at the latest lander time at or before
  // `text` (seconds, hh:mm:ss or d hh:mm:ss); false with a message when
  // there is none.
  bool GoToTime(const QString& text);
  QLineEdit* GotoTimeField() const { return gotoTimeField_; }
  // A poll extends the scroll bar and, unless on Hold, shows the newest
  // information packet; another file, byte order or the file gone shows
  // the packet InformationIndex selects afresh (or nothing).
  void SessionChanged(const ChangeRecord& change) override;
  // Follow: the newest information packet (the last entry that is not an
  // empty slot; the last entry when every one is).
  void ShowNewest();
  // The entry the window shows (0 while it shows none).
  std::int64_t ShownEntry() const { return shown_; }

  // What Ctrl+C copies: the raw words grid, one line per row with the words
  // tab-separated; for a decoded packet then a blank line and the decoded
  // lines (up to the last that holds text), and a memory listing after
  // another blank line.  Empty when no packet is shown.
  QString CopyText() const;
  void Copy();
  QAction* CopyAction() const { return copyAction_; }
  QPushButton* PreviousOfKindButton() const { return previousKind_; }
  QPushButton* NextOfKindButton() const { return nextKind_; }
  QLineEdit* GotoField() const { return gotoField_; }
  QLabel* GotoMessage() const { return gotoMessage_; }

  // Controls (tests).
  QScrollBar* ScrollBar() const { return scroll_; }
  PictureAreaWidget* RawWordsArea() const { return raw_; }
  PictureAreaWidget* DecodedTextArea() const { return decoded_; }
  QLabel* LanderPacketLabel() const { return landerPacket_; }
  QLabel* InformationPacketLabel() const { return informationPacket_; }
  QLabel* LanderTimeLabel() const { return landerTime_; }
  QLabel* SequenceCountLabel() const { return sequenceCount_; }
  QLabel* KindLabelLabel() const { return kindLabel_; }
  // The view of the packet last shown.
  const InformationDisplay& View() const { return view_; }

 private:
  void SetScrollRange();
  // The step buttons can be used when there is a packet of the kind to go to.
  void ShowStepButtons();
  // Nothing on show: the list is empty.
  void Clear();
  // The scroll bar's value-changed handler: shows the packet it selects.
  void ShowPacket(int value);
  // Entry k (valid) on show, by the scroll bar.
  void ShowEntry(int k);
  // The number of the newest entry that is not an empty slot, 0 when there
  // is none; only the entries added since the last call are looked at.
  std::int64_t NewestPacket();
  QLabel* AddLabel(int left, int top, const QString& text);

  QScrollBar* scroll_ = nullptr;
  PictureAreaWidget* raw_ = nullptr;
  PictureAreaWidget* decoded_ = nullptr;
  QLabel* landerPacket_ = nullptr;
  QLabel* informationPacket_ = nullptr;
  QLabel* landerTime_ = nullptr;
  QLabel* sequenceCount_ = nullptr;
  QLabel* kindLabel_ = nullptr;
  QAction* copyAction_ = nullptr;
  InformationDisplay view_;
  // The file whose packet the decoded-text area describes.
  QPushButton* previousKind_ = nullptr;
  QPushButton* nextKind_ = nullptr;
  QLineEdit* gotoField_ = nullptr;
  QLineEdit* gotoTimeField_ = nullptr;
  QLabel* gotoMessage_ = nullptr;
  GotoBox entryBox_;
  GotoBox timeBox_;
  std::int64_t shown_ = 0;
  // NewestPacket's memory: the entries looked at (of the generation) and
  // the newest packet among them.
  std::uint64_t scanGeneration_ = 0;
  std::int64_t scannedTo_ = 0;
  std::int64_t newestPacket_ = 0;
  // The generation the decoded text on show was read in.
  std::uint64_t decodedGeneration_ = 0;
};

}  // namespace taviron
