#pragma once

// Concise_Form: a quick look inside one lander packet, the kind of each of
// its instrument packets in rows 1 to 8, decoded straight from the file.  A
// scroll bar walks through the lander packets; real-time collection moves it
// to the newest one, and a button pauses or resumes the collection.

#include <array>
#include <cstdint>

#include "app/shell/viewer_window.h"
#include "core/viewers/concise_decoder.h"
#include "core/viewers/concise_limits.h"

class QLabel;
class QPushButton;
class QScrollBar;

namespace taviron {

class Concise_Form : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Concise_Form";

  explicit Concise_Form(EgseContext& context, QWidget* parent = nullptr);

  // Real-time poll: scroll maximum and value to the newest lander packet.
  void Update_Concise_Form();
  void SessionChanged(const ChangeRecord& change) override;

  // Decodes and shows lander packet L.
  void Show_Lander_Packet(std::int64_t L);
  // The Pause / Continue button.
  void Toggle_Real_Time();

  // Controls (tests).
  QScrollBar* ScrollBar() const { return scroll_; }
  QPushButton* PauseButton() const { return pause_; }
  QLabel* PacketNumberLabel() const { return packetNumber_; }
  // Kind label of row r (1..8).
  QLabel* KindLabel(int r) const { return kinds_[static_cast<size_t>(r - 1)]; }
  const ConciseRows& Rows() const { return rows_; }
  // Beside a housekeeping row: the sensors out of their limits there.
  QLabel* LimitLabel(int r) const { return limits_[static_cast<size_t>(r - 1)]; }

 protected:
  void showEvent(QShowEvent* event) override;
  void ScaleChanged() override;

 private:
  void SetButtonCaption();
  void FitLimitColumn();

  QLabel* packetNumber_ = nullptr;
  std::array<QLabel*, kConciseRows> kinds_{};
  std::array<QLabel*, kConciseRows> limits_{};
  QScrollBar* scroll_ = nullptr;
  QPushButton* pause_ = nullptr;
  ConciseRows rows_;
  ConciseLimitRows limitRows_;
};

}  // namespace taviron
