#include "app/viewers/trend_window.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "app/archive/archive_setting.h"
#include "app/viewers/housekeeping_form.h"
#include "app/viewers/trend_plot_widget.h"
#include "core/display/number_format.h"
#include "core/display/user_dialogs.h"
#include "core/shell/recent_files.h"
#include "core/shell/session.h"
#include "core/viewers/time_navigation.h"

namespace taviron {

namespace {

// The sensors ticked, kept for the next opening.
constexpr const char* kTickedSetting = "Trend/tickedSensors";

constexpr int kWindowWidthTwips = 13800;
constexpr int kWindowHeightTwips = 7800;
constexpr double kWheelZoomStep = 1.25;  // per notch
constexpr double kKeyZoomStep = 1.5;
// Share of the plot's width or height that one key press moves.
constexpr double kKeyPanFraction = 0.1;
constexpr double kPlotFontSize = 8;

constexpr const char* kHelpText =
    "Wheel: zoom at the cursor (Ctrl: values)   Drag or arrow keys: pan   + / -: zoom   "
    "Home: whole file";

QString TimeText(double t, double span, LanderTimeFormat format) {
  if (format == LanderTimeFormat::DayClock) {
    return QString::fromStdString(
        FormatLanderTime(static_cast<std::int64_t>(std::floor(t)), format));
  }
  return QString::fromStdString(FormatFixed(t, span < 10 ? 2 : 0)) + " s";
}

}  // namespace

TrendWindow::TrendWindow(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  setWindowTitle("Sensor Trend");

  list_ = new QListWidget(this);
  list_->setObjectName("lstTrendSensors");
  list_->setUniformItemSizes(true);
  list_->setMinimumWidth(TwipsToPixelsX(this, 1800));

  plot_ = new TrendPlotWidget(this);
  plot_->setObjectName("picTrend");
  plotFont_ = font();
  plotFont_.setPointSizeF(kPlotFontSize);
  plot_->SetBaseFont(plotFont_);

  // The lines below the plot wrap rather than being cut at the window's
  // width.
  status_ = new QLabel(this);
  status_->setObjectName("lblTrendStatus");
  status_->setWordWrap(true);
  readout_ = new QLabel(this);
  readout_->setObjectName("lblTrendReadout");
  readout_->setTextFormat(Qt::PlainText);
  readout_->setWordWrap(true);
  readout_->setMinimumHeight(readout_->fontMetrics().lineSpacing());
  auto* help = new QLabel(kHelpText, this);
  help->setObjectName("lblTrendHelp");
  help->setWordWrap(true);

  overlayButton_ = new QPushButton("Overlay...", this);
  overlayButton_->setObjectName("cmdTrendOverlay");
  overlayButton_->setToolTip("Draw a second recording over the trend");
  archiveOverlay_ = new QPushButton("Overlay from Archive...", this);
  archiveOverlay_->setObjectName("cmdTrendOverlayArchive");
  archiveOverlay_->setToolTip("Draw a recording of the campaign archive over the trend");
  removeOverlay_ = new QPushButton("Remove Overlay", this);
  removeOverlay_->setObjectName("cmdTrendRemoveOverlay");
  auto* offsetCaption = new QLabel("Offset", this);
  offset_ = new QLineEdit(this);
  offset_->setObjectName("txtTrendOffset");
  offset_->setToolTip("Added to the overlay's lander times: seconds or d hh:mm:ss, with a sign");
  align_ = new QPushButton("Align", this);
  align_->setObjectName("cmdTrendAlign");
  align_->setToolTip("Align the first short tests (else the first entries) again");
  overlayLabel_ = new QLabel(this);
  overlayLabel_->setObjectName("lblTrendOverlay");
  overlayLabel_->setTextFormat(Qt::PlainText);
  overlayLabel_->setWordWrap(true);
  auto* overlayRow = new QHBoxLayout;
  overlayRow->addWidget(overlayButton_);
  overlayRow->addWidget(archiveOverlay_);
  overlayRow->addWidget(removeOverlay_);
  overlayRow->addWidget(offsetCaption);
  overlayRow->addWidget(offset_);
  overlayRow->addWidget(align_);
  overlayRow->addStretch(1);

  auto* right = new QVBoxLayout;
  right->addWidget(plot_, 1);
  right->addWidget(readout_);
  right->addWidget(status_);
  right->addLayout(overlayRow);
  // The overlay's state on a line of its own, so that a long file name
  // wraps there instead of widening the row of buttons.
  right->addWidget(overlayLabel_);
  right->addWidget(help);
  auto* top = new QHBoxLayout(this);
  top->addWidget(list_);
  top->addLayout(right, 1);

  resize(TwipsToPixelsX(this, kWindowWidthTwips), TwipsToPixelsY(this, kWindowHeightTwips));

  // The sensors ticked when the window was last used.
  const SensorTable& sensors = ctx_.session.Sensors();
  for (const QVariant& v : QSettings().value(kTickedSetting).toList()) {
    const int s = v.toInt();
    if (s >= 1 && s <= sensors.Count()) series_.Add(ctx_.session, s);
  }
  FillSensorList();
  connect(list_, &QListWidget::itemChanged, this,
          [this](QListWidgetItem* item) { ItemChanged(item); });
  connect(plot_, &TrendPlotWidget::WheelTurned, this,
          [this](QPointF pos, double steps, bool values) {
            ZoomAtPixel(pos, std::pow(kWheelZoomStep, steps), values);
          });
  connect(plot_, &TrendPlotWidget::Dragged, this, [this](QPointF delta) { PanPixels(delta); });
  connect(plot_, &TrendPlotWidget::Resized, this, [this] { Redraw(); });
  connect(plot_, &TrendPlotWidget::Hovered, this, [this](QPointF pos) { ShowReadout(pos); });
  connect(plot_, &TrendPlotWidget::Clicked, this, [this](QPointF pos) { OpenEntryAt(pos); });
  connect(overlayButton_, &QPushButton::clicked, this, [this] { ChooseOverlay(); });
  connect(archiveOverlay_, &QPushButton::clicked, this, [this] { ChooseArchiveOverlay(); });
  connect(removeOverlay_, &QPushButton::clicked, this, [this] { RemoveOverlay(); });
  connect(align_, &QPushButton::clicked, this, [this] { AlignOverlay(); });
  connect(offset_, &QLineEdit::editingFinished, this, [this] {
    if (overlay_ && offset_->isModified()) SetOverlayOffsetText(offset_->text());
  });
  ShowOverlayState();

  series_.Extend(ctx_.session);
  FitViewToData();
  Redraw();
}

void TrendWindow::FillSensorList() {
  // Filling the list changes items. Without the block, a refill from Reload would run ItemChanged
  // for them and store a half-built choice of sensors.
  const QSignalBlocker block(list_);
  list_->clear();
  const SensorTable& sensors = ctx_.session.Sensors();
  for (int s = 1; s <= sensors.Count(); ++s) {
    QString label = QString::fromStdString(sensors[s].Label);
    if (label.trimmed().isEmpty()) label = QString("Sensor %1").arg(s);
    auto* item = new QListWidgetItem(label, list_);
    item->setData(Qt::UserRole, s);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(series_.Contains(s) ? Qt::Checked : Qt::Unchecked);
  }
  // Wide enough for the longest name beside its check box and the scroll
  // bar: names are never cut.
  const QFontMetrics metrics(list_->font());
  int widest = 0;
  for (int row = 0; row < list_->count(); ++row) {
    widest = std::max(widest, metrics.horizontalAdvance(list_->item(row)->text()));
  }
  list_->setMinimumWidth(std::max(TwipsToPixelsX(this, 1800),
                                  widest + 2 * metrics.height() +
                                      list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                      2 * list_->frameWidth() + 8));
}

void TrendWindow::ItemChanged(QListWidgetItem* item) {
  const int sensor = item->data(Qt::UserRole).toInt();
  if (item->checkState() == Qt::Checked) {
    series_.Add(ctx_.session, sensor);
  } else {
    series_.Remove(sensor);
  }
  // Collected from the whole list each time, so the stored choice matches the check boxes in row
  // order.
  QVariantList ticked;
  for (int row = 0; row < list_->count(); ++row) {
    if (list_->item(row)->checkState() == Qt::Checked) {
      ticked << list_->item(row)->data(Qt::UserRole).toInt();
    }
  }
  QSettings().setValue(kTickedSetting, ticked);
  // Another choice of sensors: the values are fitted to it again.
  view_.SetAutoValues();
  Redraw();
}

// Setting the check state emits itemChanged, and ItemChanged then updates the series, the settings
// and the plot. A state already set changes nothing, and an unknown sensor is passed over.
void TrendWindow::SetSensorChecked(int sensor, bool checked) {
  for (int row = 0; row < list_->count(); ++row) {
    QListWidgetItem* item = list_->item(row);
    if (item->data(Qt::UserRole).toInt() == sensor) {
      item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
      return;
    }
  }
}

void TrendWindow::SessionChanged(const ChangeRecord& change) {
  if (change.kind == ChangeKind::TimeFormatChanged) {
    ShowOverlayState();
    Redraw();
  } else if (change.NewFile()) {
    // Another file: the chosen sensors stay, the view fits the new data.
    Reload();
  } else if (change.Outdates(ShownGeneration()) || series_.Stale(ctx_.session)) {
    // The same entries converted again; the view stays where it is.
    series_.Rebuild(ctx_.session);
    Redraw();
  } else if (series_.Extend(ctx_.session) > 0) {
    if (FollowsRealTime()) {
      if (const auto extent = series_.TimeExtent()) view_.Extend(extent->min, extent->max);
    }
    Redraw();
  }
  MarkShown();
}

void TrendWindow::Reload() {
  series_.Rebuild(ctx_.session);
  FillSensorList();
  // The overlay stays, aligned on the new file.
  if (overlay_) overlay_->Align(FindTrendAnchors(ctx_.session));
  ShowOverlayState();
  view_.Reset();
  FitViewToData();
  Redraw();
}

void TrendWindow::FitViewToData() {
  std::optional<TrendSeriesSet::Extent> extent = series_.TimeExtent();
  if (overlay_) {
    if (const auto shifted = overlay_->ShiftedExtent()) {
      if (!extent) {
        extent = shifted;
      } else {
        extent->min = std::min(extent->min, shifted->min);
        extent->max = std::max(extent->max, shifted->max);
      }
    }
  }
  if (extent) view_.SetExtent(extent->min, extent->max);
}

void TrendWindow::ShowBoth() {
  view_.Reset();
  FitViewToData();
  Redraw();
}

bool TrendWindow::ChooseOverlay() {
  const std::optional<std::string> path = ctx_.dialogs.OpenFile();
  if (!path) return false;
  const std::optional<LoadChoice> choice =
      ctx_.dialogs.ChooseLoad(*path, LoadChoice{SuggestFormat(*path), ctx_.session.ByteReverse()});
  if (!choice) return false;
  return LoadOverlay(*path, choice->format, choice->byteReverse);
}

bool TrendWindow::LoadOverlay(const std::string& path, FileFormat format, bool byteReverse) {
  // A long read shows its progress and can be cancelled.
  QProgressDialog progress(QString::fromStdString("Reading " + path + " for the overlay"), "Cancel",
                           0, 1000, this);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  TrendOverlay::LoadOutcome r =
      TrendOverlay::Load(ctx_.session, path, format, byteReverse, [&progress](double done) {
        progress.setValue(static_cast<int>(std::lround(std::clamp(done, 0.0, 1.0) * 1000)));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
      });
  progress.close();
  const bool failed = r.error && !r.error->cancelled;
  return TakeOverlay(std::move(r.overlay), failed ? &r.error->message : nullptr);
}

bool TrendWindow::TakeOverlay(std::unique_ptr<TrendOverlay> overlay, const std::string* fault) {
  if (!overlay) {
    if (fault) ctx_.dialogs.Message("The overlay was not read: " + *fault, MessageButtons::Ok);
    return false;
  }
  overlay_ = std::move(overlay);
  overlay_->Follow(ctx_.session, series_);
  ShowOverlayState();
  ShowBoth();
  return true;
}

bool TrendWindow::ChooseArchiveOverlay() {
  DbWaitPolicy wait;
  wait.lockWaitSeconds = ArchiveLockWaitSetting();
  CampaignArchive::OpenResult opened =
      CampaignArchive::Open(ArchiveUrlSetting(), DbOpenMode::Read, wait);
  if (!opened.archive) {
    ctx_.dialogs.Message("The archive cannot be read: " + opened.error->message,
                         MessageButtons::Ok);
    return false;
  }
  CampaignArchive::ListResult list = opened.archive->List();
  if (list.error) {
    ctx_.dialogs.Message("The archive cannot be read: " + list.error->message, MessageButtons::Ok);
    return false;
  }
  if (list.recordings.empty()) {
    ctx_.dialogs.Message("The archive " + opened.archive->Name() + " holds no recording",
                         MessageButtons::Ok);
    return false;
  }
  const std::optional<int> chosen =
      ctx_.dialogs.ChooseItem("Overlay from Archive",
                              "The recording to draw over the trend (" + opened.archive->Name() +
                                  "): number, file, test, unit, start, added",
                              ArchiveOverlayChoices(list.recordings));
  if (!chosen) return false;
  return LoadArchiveOverlay(*opened.archive, list.recordings[static_cast<size_t>(*chosen)].id);
}

bool TrendWindow::LoadArchiveOverlay(CampaignArchive& archive, std::int64_t recording) {
  QProgressDialog progress(
      QString::fromStdString("Reading recording " + std::to_string(recording) + " of the archive"),
      "Cancel", 0, 1000, this);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  TrendOverlay::ArchiveOutcome r =
      TrendOverlay::LoadFromArchive(ctx_.session, archive, recording, [&progress](double done) {
        progress.setValue(static_cast<int>(std::lround(std::clamp(done, 0.0, 1.0) * 1000)));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
      });
  progress.close();
  const bool failed = r.error && !r.error->Cancelled();
  return TakeOverlay(std::move(r.overlay), failed ? &r.error->message : nullptr);
}

void TrendWindow::RemoveOverlay() {
  if (!overlay_) return;
  overlay_.reset();
  ShowOverlayState();
  ShowBoth();
}

bool TrendWindow::SetOverlayOffsetText(const QString& text) {
  if (!overlay_) return false;
  const std::optional<std::int64_t> seconds = ParseTrendOffset(text.toStdString());
  if (!seconds) {
    ctx_.dialogs.Message("\"" + text.trimmed().left(30).toStdString() +
                             "\" is not an offset: write seconds or d hh:mm:ss, with a sign",
                         MessageButtons::Ok);
    ShowOverlayState();
    return false;
  }
  // A view of both recordings goes on showing both.
  const bool all = view_.ShowsAll();
  overlay_->SetOffset(*seconds);
  ShowOverlayState();
  FitViewToData();
  if (all) view_.ShowAll();
  Redraw();
  return true;
}

void TrendWindow::AlignOverlay() {
  if (!overlay_) return;
  overlay_->Align(FindTrendAnchors(ctx_.session));
  ShowOverlayState();
  ShowBoth();
}

void TrendWindow::UpdateArchiveButton() { archiveOverlay_->setEnabled(ArchiveConfigured()); }

bool TrendWindow::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::Enter:
      UpdateArchiveButton();
      break;
    default:
      break;
  }
  return ViewerWindow::event(event);
}

void TrendWindow::ShowOverlayState() {
  UpdateArchiveButton();
  const bool on = overlay_ != nullptr;
  removeOverlay_->setEnabled(on);
  offset_->setEnabled(on);
  align_->setEnabled(on);
  if (!on) {
    offset_->clear();
    overlayLabel_->setText("No overlay");
    return;
  }
  const LanderTimeFormat format = ctx_.session.TimeFormat();
  offset_->setText(QString::fromStdString(FormatTrendOffset(overlay_->Offset().seconds, format)));
  offset_->setModified(false);
  std::string from = std::string(FormatName(overlay_->Format()));
  if (overlay_->ArchiveRecording() > 0) {
    from += ", archive #" + std::to_string(overlay_->ArchiveRecording());
  }
  overlayLabel_->setText(
      QString::fromStdString(overlay_->Name() + " (" + from +
                             "): " + std::string(TrendAlignmentText(overlay_->Offset().by))));
}

void TrendWindow::ShowAll() {
  view_.ShowAll();
  Redraw();
}

// An automatic range is worked out during drawing, so the one last drawn is handed to view_.
// Zooming or panning then starts from what is seen, without a jump. A range already fixed is left
// alone.
void TrendWindow::FixValues() {
  if (view_.AutoValues()) view_.SetValues(plotV0_, plotV1_);
}

void TrendWindow::ZoomAtPixel(QPointF pos, double factor, bool values) {
  if (!view_.HasData()) return;
  if (values) {
    const double vpp = (plotV1_ - plotV0_) / layout_.PlotHeight();
    FixValues();
    // Pixels count downward and values upward, hence the subtraction from the top value. With 0 to
    // 100 over 200 pixels, a point 50 pixels below the top stands for 75.
    view_.ZoomValues(plotV1_ - (pos.y() - layout_.PlotTop()) * vpp, factor);
  } else {
    const double tpp = (plotT1_ - plotT0_) / layout_.PlotWidth();
    // With 1000 to 1600 s over 600 pixels, a point 150 pixels from the left edge is 1150 s, the
    // time handed on as the zoom centre.
    view_.ZoomTime(plotT0_ + (pos.x() - layout_.PlotLeft()) * tpp, factor);
  }
  Redraw();
}

std::optional<double> TrendWindow::TimeAt(QPointF pos) const {
  const bool inside =
      pos.x() >= layout_.PlotLeft() && pos.x() <= layout_.PlotLeft() + layout_.PlotWidth() &&
      pos.y() >= layout_.PlotTop() && pos.y() <= layout_.PlotTop() + layout_.PlotHeight();
  // The edges count as inside. Without data the recorded ranges carry no time worth reporting, so
  // there is no answer then either.
  if (!view_.HasData() || !inside) return std::nullopt;
  const double tpp = (plotT1_ - plotT0_) / layout_.PlotWidth();
  return plotT0_ + (pos.x() - layout_.PlotLeft()) * tpp;
}

void TrendWindow::ShowReadout(QPointF pos) {
  const std::optional<double> time = TimeAt(pos);
  if (!time) {
    readout_->clear();
    return;
  }
  TrendReadoutOverlay overlay;
  if (overlay_) {
    overlay.series = &overlay_->Series().Series();
    overlay.offset = static_cast<double>(overlay_->Offset().seconds);
  }
  readout_->setText(QString::fromStdString(
      TrendReadout(series_.Series(), *time, ctx_.session.TimeFormat(), overlay)));
}

bool TrendWindow::OpenEntryAt(QPointF pos) {
  const std::optional<double> time = TimeAt(pos);
  if (!time) return false;
  const TimeLookup found = EntryAtOrBeforeTime(ctx_.session.Store().HousekeepingList,
                                               static_cast<std::int64_t>(std::floor(*time)));
  if (found.entry == 0) return false;
  ctx_.session.SetHousekeepingIndex(found.entry);
  if (ViewerWindow* w = ctx_.host.ShowWindow(Housekeeping_form::kId, true)) w->Update();
  return true;
}

void TrendWindow::PanPixels(QPointF delta) {
  if (!view_.HasData()) return;
  // The minus sign makes the curve follow the pointer: at 2 s a pixel, dragging 60 pixels to the
  // right moves the range 120 s earlier.
  view_.PanTime(-delta.x() * (plotT1_ - plotT0_) / layout_.PlotWidth());
  // An automatic value range is left out, as it is fitted again on drawing; vertical movement
  // counts only once the range is fixed.
  if (!view_.AutoValues()) view_.PanValues(delta.y() * (plotV1_ - plotV0_) / layout_.PlotHeight());
  Redraw();
}

void TrendWindow::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
  const QPointF centre(layout_.PlotLeft() + layout_.PlotWidth() / 2.0,
                       layout_.PlotTop() + layout_.PlotHeight() / 2.0);
  switch (event->key()) {
    case Qt::Key_Plus:
    // Lets the + key work without Shift on keyboards where it shares a key with =; the underscore
    // below does the same for - with Shift held.
    case Qt::Key_Equal:
      ZoomAtPixel(centre, kKeyZoomStep, ctrl);
      break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      ZoomAtPixel(centre, 1 / kKeyZoomStep, ctrl);
      break;
    case Qt::Key_Left:
      // Acts as a drag to the right, which brings earlier times into view.
      PanPixels(QPointF(kKeyPanFraction * layout_.PlotWidth(), 0));
      break;
    case Qt::Key_Right:
      PanPixels(QPointF(-kKeyPanFraction * layout_.PlotWidth(), 0));
      break;
    case Qt::Key_Up:
      // Needed first, because PanPixels ignores vertical movement while the values are automatic.
      FixValues();
      PanPixels(QPointF(0, kKeyPanFraction * layout_.PlotHeight()));
      break;
    case Qt::Key_Down:
      FixValues();
      PanPixels(QPointF(0, -kKeyPanFraction * layout_.PlotHeight()));
      break;
    case Qt::Key_Home:
      ShowAll();
      break;
    default:
      ViewerWindow::keyPressEvent(event);
      return;
  }
  event->accept();
}

void TrendWindow::ScaleChanged() {
  list_->setMaximumWidth(TwipsToPixelsX(this, 2700));
  list_->setMinimumWidth(TwipsToPixelsX(this, 1800));
  Redraw();
}

void TrendWindow::MeasureFonts() {
  // The area draws its texts at its font scale (the View zoom): the margins,
  // the line height and the legend's widths are taken at that scale.
  const double scale = plot_->FontScale();
  const TrendPlotLayout standard;
  layout_.marginLeft = static_cast<int>(std::lround(standard.marginLeft * scale));
  layout_.marginRight = static_cast<int>(std::lround(standard.marginRight * scale));
  layout_.marginTop = static_cast<int>(std::lround(standard.marginTop * scale));
  layout_.marginBottom = static_cast<int>(std::lround(standard.marginBottom * scale));
  QFont shown = plotFont_;
  shown.setPointSizeF(kPlotFontSize * scale);
  layout_.textHeight = QFontMetricsF(shown, plot_).height();
  layout_.textWidth = [font = plotFont_, scale, area = plot_](const std::string& text,
                                                              double fontSize) {
    QFont f = font;
    f.setPointSizeF((fontSize > 0 ? fontSize : font.pointSizeF()) * scale);
    return QFontMetricsF(f, area).horizontalAdvance(QString::fromStdString(text));
  };
}

void TrendWindow::Redraw() {
  layout_.width = std::max(1, plot_->width());
  layout_.height = std::max(1, plot_->height());
  TrendPlotOverlay overlay;
  if (overlay_) {
    overlay_->Follow(ctx_.session, series_);
    overlay.series = &overlay_->Series().Series();
    overlay.offset = static_cast<double>(overlay_->Offset().seconds);
    overlay.name = overlay_->Name();
  }
  const LanderTimeFormat format = ctx_.session.TimeFormat();
  MeasureFonts();
  TrendPlot plot = BuildTrendPlot(series_.Series(), view_, layout_, series_.ConvertedEntries() > 0,
                                  &ctx_.session.Limits(), overlay_ ? &overlay : nullptr, format);
  // The legend's margin as the plot measured it: pointer positions are
  // read against it.
  layout_.marginRight = plot.layout.marginRight;
  plotT0_ = plot.t0;
  plotT1_ = plot.t1;
  plotV0_ = plot.v0;
  plotV1_ = plot.v1;
  plot_->SetDisplayList(std::move(plot.list));

  const std::int64_t entries = series_.ConvertedEntries();
  QString text = QString("%1 housekeeping packets").arg(entries);
  if (series_.LeftOut() > 0) {
    text += QString(" (%1 without sensor readings left out)").arg(series_.LeftOut());
  }
  if (view_.HasData()) {
    const double span = plotT1_ - plotT0_;
    text += QString("    Lander time %1 to %2")
                .arg(TimeText(plotT0_, span, format), TimeText(plotT1_, span, format));
    if (ctx_.host.RealTimeTimerEnabled() && view_.ShowsEnd()) text += "    (following the end)";
  }
  status_->setText(text);
}

}  // namespace taviron
