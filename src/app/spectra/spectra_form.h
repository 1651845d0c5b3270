#pragma once

// The spectrum window: one spectrum at a time as a red step outline, the
// buttons that zoom, move and rescale the graph, and the panel with the
// header of one sub-packet.  The state and every text come from
// SpectrumBrowser; the window only shows them.

#include <array>
#include <optional>

#include "app/shell/viewer_window.h"
#include "core/spectra/spectrum_browser.h"

class QGroupBox;
class QLabel;
class QScrollBar;
class QToolButton;

namespace taviron {

class PictureAreaWidget;

class Spectra_Form : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Spectra_Form";

  explicit Spectra_Form(EgseContext& context, QWidget* parent = nullptr);

  QSize sizeHint() const override;

  // Opening: builds the spectrum index and shows spectrum 1.
  void Form_Load();
  // A poll takes in the new spectra, keeping the one on show; another file
  // (or byte order, or the file gone) opens afresh.
  void SessionChanged(const ChangeRecord& change) override;
  // Shows spectrum n (the spectrum scroll bar does this).
  void Get_Spectrum_Data(std::int64_t n);
  // Button states, value labels and the graph.
  void Update_Graph();
  // Presses a graph button (as a click does; ignored while disabled).
  void PressButton(ViewButton b);

  const SpectrumBrowser& Browser() const { return browser_; }
  QToolButton* Button(ViewButton b) const { return buttons_[static_cast<size_t>(b)]; }
  QScrollBar* SpectrumScrollBar() const { return hsbSpectrum_; }
  QScrollBar* SubPacketScrollBar() const { return hsbSubPacket_; }
  PictureAreaWidget* GraphArea() const { return picGraph_; }
  QLabel* ReadoutLabel() const { return lblReadout_; }
  // Graph x (user units) of a pixel column of the graph area.
  double GraphX(double pixelX) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The graph's mouse: the wheel presses the range buttons, a drag the
  // move buttons, and the bin under the pointer is read out below.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void ScaleChanged() override;

 private:
  SpectrumSource Source() const;
  void BuildControls();
  void ShowSpectrumInformation();
  // The spectra counts and the spectrum scroll bar.
  void ShowCounts();
  // The graph takes what the window gains or loses against its design
  // size; the frames to its right move with its right edge.
  void LayOutGraph();
  void SubPacketChanged(int value);

  SpectrumBrowser browser_;

  QLabel* lblCompleteCount_ = nullptr;
  QLabel* lblGcCount_ = nullptr;
  QLabel* lblTitle_ = nullptr;
  QScrollBar* hsbSpectrum_ = nullptr;
  PictureAreaWidget* picGraph_ = nullptr;
  QGroupBox* fraGraph_ = nullptr;
  QGroupBox* fraInformation_ = nullptr;
  std::array<QToolButton*, kViewButtonCount> buttons_{};
  QLabel* lblXRange_ = nullptr;
  QLabel* lblYMaximum_ = nullptr;
  QLabel* lblMinimum_ = nullptr;
  QLabel* lblMaximum_ = nullptr;
  QLabel* lblSubPacket_ = nullptr;
  QScrollBar* hsbSubPacket_ = nullptr;
  QLabel* lblFirstBin_ = nullptr;
  QLabel* lblNumberBins_ = nullptr;
  QLabel* lblDeuTermination_ = nullptr;
  QLabel* lblDataLoss_ = nullptr;
  QLabel* lblRicaOverflows_ = nullptr;
  QLabel* lblFirstOverflow_ = nullptr;
  QLabel* lblDeus_ = nullptr;
  QLabel* lblFirstDeu_ = nullptr;
  QLabel* lblReadout_ = nullptr;
  // Graph x where a drag started (or last moved the view).
  std::optional<double> dragFrom_;
};

}  // namespace taviron
