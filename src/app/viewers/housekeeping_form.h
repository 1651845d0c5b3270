#pragma once

// Housekeeping_form: one housekeeping packet at a time.  The sensor page
// shows every sensor converted to engineering units with the size of one
// reading step; for complete packets the "More..." button switches to the
// register page.  The scroll bar walks through the housekeeping packets.

#include <cstdint>

#include "app/display/goto_box.h"
#include "app/shell/viewer_window.h"
#include "core/viewers/housekeeping_display.h"
#include "core/viewers/time_navigation.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace taviron {

class PictureAreaWidget;

class Housekeeping_form : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Housekeeping_form";

  explicit Housekeeping_form(EgseContext& context, QWidget* parent = nullptr);

  // After the summary window has set HousekeepingIndex: scroll maximum to
  // the number of housekeeping packets, value to the index.
  void Update() override;
  // After a real-time poll: selects and draws the newest packet
  // (UpdateRealtime); other changes draw the packet on show again.
  void UpdateRealtime();
  void SessionChanged(const ChangeRecord& change) override;

  // The button: register page <-> sensor page.
  void ToggleExtra();
  void Update_Sensor_readings();
  void Show_HK_Extra();

  // "Go to time": the first packet at the latest lander time at or before
  // `text` (seconds, hh:mm:ss or d hh:mm:ss); false with a message when
  // there is none.
  bool GoToTime(const QString& text);
  QLineEdit* GotoTimeField() const { return gotoTime_; }
  QLabel* GotoMessage() const { return gotoMessage_; }

  bool ExtraShown() const { return extraShown_; }
  // The entry whose page is drawn (0 while nothing is drawn).
  std::int64_t ShownEntry() const { return shown_; }
  const HousekeepingSnapshot& Snapshot() const { return snapshot_; }

  // Controls (tests).
  QScrollBar* ScrollBar() const { return scroll_; }
  QPushButton* MoreButton() const { return more_; }
  PictureAreaWidget* Picture() const { return picture_; }
  QLabel* PacketTypeLabel() const { return packetType_; }
  QLabel* PacketNumberLabel() const { return packetNumber_; }
  QLabel* SequenceCountLabel() const { return sequenceCount_; }
  QLabel* LanderTimeLabel() const { return landerTime_; }
  QLabel* HousekeepingCountLabel() const { return housekeepingCount_; }
  QLabel* ModeLabel() const { return mode_; }
  QLabel* LineLabel() const { return line_; }

 private:
  std::int64_t EntryCount() const;
  void SetScrollRange(int value);
  void ScrollChanged(int value);
  QLabel* AddLabel(int left, int top, int width, const QString& text, const char* name = nullptr);

  QScrollBar* scroll_ = nullptr;
  QLineEdit* gotoTime_ = nullptr;
  GotoBox timeBox_;  // keeps its time while the packet on show is the one it found
  QLabel* gotoMessage_ = nullptr;
  QPushButton* more_ = nullptr;
  PictureAreaWidget* picture_ = nullptr;
  QLabel* packetType_ = nullptr;
  QLabel* packetNumber_ = nullptr;
  QLabel* sequenceCount_ = nullptr;
  QLabel* landerTime_ = nullptr;
  QLabel* housekeepingCount_ = nullptr;
  QLabel* mode_ = nullptr;
  QLabel* line_ = nullptr;
  bool extraShown_ = false;
  std::int64_t shown_ = 0;
  HousekeepingSnapshot snapshot_;
};

}  // namespace taviron
