#pragma once

// RawData: one lander packet of the loaded file in its stored form, as
// hexadecimal words (binary formats) or the record's 136 numbers (OSK).  A
// vertical scroll bar steps through the lander packets.  Ctrl+C copies the
// words on show, a row of the grid to a line, tab-separated.

#include <cstdint>

#include "app/shell/viewer_window.h"

class QAction;
class QLabel;
class QScrollBar;

namespace taviron {

class PictureAreaWidget;

class RawData : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "RawData";

  explicit RawData(EgseContext& context, QWidget* parent = nullptr);

  // Real-time poll: the newest lander packet.
  void UpdateRawData();
  void SessionChanged(const ChangeRecord& change) override;

 protected:
  void ScaleChanged() override;

 public:
  // Draws lander packet n and names it in the label.
  void Display_Lander_Packet(std::int64_t n);
  std::int64_t Shown() const { return shown_; }

  // The grid on show as text: one line per row, the words tab-separated.
  QString CopyText() const;
  // Ctrl+C: puts CopyText on the clipboard (nothing when nothing is shown).
  void Copy();

  // Controls (tests).
  QScrollBar* ScrollBar() const { return scroll_; }
  PictureAreaWidget* Picture() const { return picture_; }
  QLabel* CountLabel() const { return countLabel_; }
  QLabel* PacketLabel() const { return packetLabel_; }
  QAction* CopyAction() const { return copyAction_; }

 private:
  void SetCountAndRange();

  QLabel* countLabel_ = nullptr;
  QLabel* packetLabel_ = nullptr;
  QScrollBar* scroll_ = nullptr;
  PictureAreaWidget* picture_ = nullptr;
  QAction* copyAction_ = nullptr;
  std::int64_t shown_ = 0;
};

}  // namespace taviron
