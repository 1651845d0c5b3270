#pragma once

// Auxiliary_form: one auxiliary data packet at a time, as a table of its
// readings with each reading's sensor, converted value, lander time,
// channel, raw word and ADC voltage.  The scroll bar walks through the
// auxiliary data packets of the loaded file.

#include <cstdint>
#include <vector>

#include "app/shell/viewer_window.h"
#include "core/viewers/auxiliary_display.h"

class QLabel;
class QScrollBar;

namespace taviron {

class PictureAreaWidget;

class Auxiliary_form : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Auxiliary_form";

  explicit Auxiliary_form(EgseContext& context, QWidget* parent = nullptr);

  // After the summary window has set AuxiliaryIndex: shows that entry.
  void Update() override;
  // After a real-time poll: takes in the new auxiliary data packets.  A
  // new file rebuilds the list; calibration and byte order redraw.
  void SessionChanged(const ChangeRecord& change) override;

  void Update_Auxiliary_Packet_Info();

  // Position (1-based) in the list of auxiliary data packets; 0 when the
  // file has none.
  std::int64_t Position() const { return position_; }
  const std::vector<std::int64_t>& AuxiliaryList() const { return list_; }
  const AuxiliarySnapshot& Snapshot() const { return snapshot_; }

  // Controls (tests).
  QScrollBar* ScrollBar() const { return scroll_; }
  PictureAreaWidget* Picture() const { return picture_; }
  QLabel* PacketCountLabel() const { return packetCount_; }
  QLabel* AuxDataNumberLabel() const { return auxNumber_; }
  QLabel* SequenceCountLabel() const { return sequenceCount_; }
  QLabel* LanderTimeLabel() const { return landerTime_; }
  QLabel* ReadingCountLabel() const { return readingCount_; }
  QLabel* CompensationLabel() const { return compensation_; }
  QLabel* NoteLabel() const { return note_; }

 private:
  void BuildList();
  void SetScrollRange();
  void ScrollChanged(int value);
  QLabel* AddLabel(int left, int top, int width, const QString& text, const char* name = nullptr);

  QScrollBar* scroll_ = nullptr;
  PictureAreaWidget* picture_ = nullptr;
  QLabel* packetCount_ = nullptr;
  QLabel* auxNumber_ = nullptr;
  QLabel* sequenceCount_ = nullptr;
  QLabel* landerTime_ = nullptr;
  QLabel* readingCount_ = nullptr;
  QLabel* compensation_ = nullptr;
  QLabel* note_ = nullptr;
  std::vector<std::int64_t> list_;
  std::int64_t position_ = 0;
  AuxiliarySnapshot snapshot_;
};

}  // namespace taviron
