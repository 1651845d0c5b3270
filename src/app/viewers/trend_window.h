#pragma once

// The sensor trend window: housekeeping sensors chosen by their labels are
// plotted as engineering value against lander time over every housekeeping
// packet of the file.  The mouse wheel zooms at the cursor (with Ctrl: the
// value axis), dragging pans; the keys + and - zoom, the arrow keys pan and
// Home shows the whole file again.  Real-time collection appends the new
// packets and, when the view showed the end, keeps following it.  The
// time and values under the pointer are read out below the plot; a click
// opens the housekeeping window at the entry at or before that time.
// "Overlay..." draws a second recording over the plot, dashed in lighter
// colours, moved by an offset that first aligns the recordings' first
// short tests; the offset can be written in the box beside it.
// "Overlay from Archive..." takes the second recording from the campaign
// archive instead.

#include <QFont>
#include <QPointF>
#include <memory>
#include <optional>

#include "app/shell/viewer_window.h"
#include "core/viewers/trend_overlay.h"
#include "core/viewers/trend_plot.h"
#include "core/viewers/trend_series.h"
#include "core/viewers/trend_viewport.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QListWidgetItem;

namespace taviron {

class TrendPlotWidget;

class TrendWindow : public ViewerWindow {
  Q_OBJECT
 public:
  static constexpr WindowId kId = "Trend_form";

  explicit TrendWindow(EgseContext& context, QWidget* parent = nullptr);

  // A poll converts the new packets; another file converts everything
  // again and fits the view to it; calibration converts again in place.
  void SessionChanged(const ChangeRecord& change) override;
  // Converts the whole file again and shows all of it.
  void Reload();

  // Ticks or clears the check box of sensor s.
  void SetSensorChecked(int sensor, bool checked);

  // Zoom and pan in pixels of the plot area (what the mouse and keys do).
  void ZoomAtPixel(QPointF pos, double factor, bool values);
  void PanPixels(QPointF delta);
  void ShowAll();

  const TrendSeriesSet& Series() const { return series_; }
  const TrendViewport& Viewport() const { return view_; }
  // Ranges of the plot as last drawn.
  double PlotT0() const { return plotT0_; }
  double PlotT1() const { return plotT1_; }
  double PlotV0() const { return plotV0_; }
  double PlotV1() const { return plotV1_; }
  const TrendPlotLayout& Layout() const { return layout_; }

  // Controls (tests).
  QListWidget* SensorList() const { return list_; }
  TrendPlotWidget* Plot() const { return plot_; }
  QLabel* StatusLabel() const { return status_; }
  // The time and each plotted sensor's value under the pointer at `pos`
  // (pixels of the plot area); cleared outside the plot.
  void ShowReadout(QPointF pos);
  // The lander time under `pos`, or nullopt outside the plot.
  std::optional<double> TimeAt(QPointF pos) const;
  QLabel* ReadoutLabel() const { return readout_; }
  // A click in the plot: the housekeeping window opens at the entry at or
  // before the time under the pointer.  False outside the plot or the data.
  bool OpenEntryAt(QPointF pos);

  // "Overlay...": a telemetry file chosen in the file dialog and read in
  // the format and byte order asked for, beside the loaded file.  False
  // when cancelled or the file could not be read (a message says why); an
  // overlay shown before then stays.
  bool ChooseOverlay();
  bool LoadOverlay(const std::string& path, FileFormat format, bool byteReverse);
  // "Overlay from Archive...": a recording of the archive set in the
  // Campaign window, chosen from its list, drawn with the values archived
  // of it.  False when cancelled or the archive could not be read (a
  // message says why); an overlay shown before then stays.
  bool ChooseArchiveOverlay();
  bool LoadArchiveOverlay(CampaignArchive& archive, std::int64_t recording);
  void RemoveOverlay();
  // The offset written in the box: seconds or d hh:mm:ss with a sign.
  // False with a message for anything else (the offset stays).
  bool SetOverlayOffsetText(const QString& text);
  // Back to the default alignment.
  void AlignOverlay();
  const TrendOverlay* Overlay() const { return overlay_.get(); }
  QLineEdit* OffsetBox() const { return offset_; }
  QLabel* OverlayLabel() const { return overlayLabel_; }
  QPushButton* OverlayButton() const { return overlayButton_; }
  QPushButton* ArchiveOverlayButton() const { return archiveOverlay_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Shown, activated or entered by the pointer: whether an archive is there
  // is looked at again (the Campaign window or an add may have made one).
  bool event(QEvent* event) override;
  void ScaleChanged() override;

 private:
  // Shows a read overlay; without one, says why unless `fault` is nullptr
  // (a cancelled read).
  bool TakeOverlay(std::unique_ptr<TrendOverlay> overlay, const std::string* fault);
  void FillSensorList();
  void ItemChanged(QListWidgetItem* item);
  void FitViewToData();
  void Redraw();
  // The plotted value range becomes the user's own (before zooming or
  // panning the values).
  void FixValues();
  // The layout's margins and text sizes at the area's font scale.
  void MeasureFonts();
  // The box and the label after the overlay or its offset changed.
  void ShowOverlayState();
  void UpdateArchiveButton();
  // The view takes in both recordings.
  void ShowBoth();

  QListWidget* list_ = nullptr;
  TrendPlotWidget* plot_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* readout_ = nullptr;
  QPushButton* overlayButton_ = nullptr;
  QPushButton* archiveOverlay_ = nullptr;
  QPushButton* removeOverlay_ = nullptr;
  QPushButton* align_ = nullptr;
  QLineEdit* offset_ = nullptr;
  QLabel* overlayLabel_ = nullptr;
  TrendSeriesSet series_;
  std::unique_ptr<TrendOverlay> overlay_;
  TrendViewport view_;
  TrendPlotLayout layout_;
  QFont plotFont_;  // the plot's font at 100 %
  double plotT0_ = 0, plotT1_ = 1, plotV0_ = 0, plotV1_ = 1;
};

}  // namespace taviron
