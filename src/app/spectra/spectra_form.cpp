/*
 * Shows one spectrum of the session's file and turns scroll bars, buttons and the mouse into calls
 * on browser_, which holds the selection and the view. Input first changes browser_; then
 * ShowSpectrumInformation, ShowCounts or Update_Graph copy its state into the controls, so they
 * must run after the change. Scroll bars are set with their signals blocked, so a refresh does not
 * come back as input. Positions are kept in twips and turned into pixels on layout, with the graph
 * taking up the difference to the design size.
 */
#include "app/spectra/spectra_form.h"

#include <algorithm>
#include <cstdint>

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QWheelEvent>
#include <cstdlib>

#include "app/display/fonts.h"
#include "app/display/picture_area_widget.h"
#include "core/display/number_format.h"
#include "core/shell/session.h"

namespace taviron {

namespace {

// Design size of the client area in twips; the graph area takes up what the
// window gains or loses against it.
constexpr int kDesignWidth = 12975;
constexpr int kDesignHeight = 7215;
// In height the graph ends at 2160 + 4695 = 6855 and the read-out takes 6900 to 7140, which fits
// the 7215 of the design. In width the graph ends at 10095, short of the information frame at
// 10440.
constexpr int kGraphLeft = 480, kGraphTop = 2160, kGraphWidth = 9615, kGraphHeight = 4695;
constexpr int kGraphFrameLeft = 8400, kInformationFrameLeft = 10440;
// The window may shrink until the graph frame reaches the count labels.
constexpr int kMinimumWidth = 8975;
constexpr int kMinimumHeight = 7095;
// The read-out of the bin under the pointer, below the graph.
constexpr int kReadoutGap = 45, kReadoutHeight = 240;

QString Q(const std::string& s) { return QString::fromStdString(s); }

void SetTextColor(QLabel* label, const Rgb& c) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, QColor(c.r, c.g, c.b));
  label->setPalette(pal);
}

// The layout is set out for a narrow 8-point sans-serif font.
QFont LabelFont() { return FormFont(8); }

// A font with the geometric-shape triangles.
QFont TriangleFont() {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(6.5);
  return f;
}

// One row per graph button, read by BuildControls to create it and by Update_Graph to set its
// enabled state. A ViewButton without a row would keep a null pointer in buttons_. Positions are
// twips inside the graph frame.
struct ButtonSpec {
  ViewButton button;
  const char* name;
  const char* glyph;
  int left, top;
  const char* tip;
};

constexpr ButtonSpec kButtons[] = {
    {ViewButton::XRangeUp, "cmdXRangeUp", "\u25B2", 1800, 240, "Wider X range"},
    {ViewButton::XRangeDown, "cmdXRangeDown", "\u25BC", 1800, 480, "Narrower X range"},
    {ViewButton::YScaleUp, "cmdYScaleUp", "\u25B2", 1800, 840, "Larger Y scale"},
    {ViewButton::YScaleDown, "cmdYScaleDown", "\u25BC", 1800, 1080, "Smaller Y scale"},
    {ViewButton::MoveLeft, "cmdMoveLeft", "\u25C0", 2880, 600, "Move left"},
    {ViewButton::MoveRight, "cmdMoveRight", "\u25B6", 3120, 600, "Move right"},
};

}  // namespace

// BuildControls has to come before anything that can reach LayOutGraph or Form_Load, since both
// use the control pointers without a null check.
Spectra_Form::Spectra_Form(EgseContext& context, QWidget* parent)
    : ViewerWindow(kId, context, parent) {
  setWindowTitle(QStringLiteral("Spectrum display"));
  SetScaledFont(this, LabelFont());
  BuildControls();
  setMinimumSize(TwipsToPixelsX(this, kMinimumWidth), TwipsToPixelsY(this, kMinimumHeight));
  resize(sizeHint());
  Form_Load();
}

QSize Spectra_Form::sizeHint() const {
  return {TwipsToPixelsX(this, kDesignWidth), TwipsToPixelsY(this, kDesignHeight)};
}

// Built afresh for the browser_ calls that take it, so a changed file name or byte order in the
// session is picked up without the window keeping its own copy.
SpectrumSource Spectra_Form::Source() const {
  return SpectrumSource{ctx_.session.Store(), ctx_.session.DataFileName(),
                        ctx_.session.ByteReverse()};
}

void Spectra_Form::BuildControls() {
  // With either size left at 0 the widget is only moved and keeps its own size.
  const auto place = [](QWidget* w, int left, int top, int width = 0, int height = 0) {
    if (width > 0 && height > 0) {
      PlaceTwips(w, left, top, width, height);
    } else {
      MoveTwips(w, left, top);
    }
  };
  const auto label = [&](QWidget* parent, const char* text, int left, int top,
                         const char* name = nullptr, int width = 0, int height = 0) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    if (name) l->setObjectName(QString::fromUtf8(name));
    place(l, left, top, width, height);
    return l;
  };
  // Value labels get room for their longest text.
  const auto value = [&](QWidget* parent, const char* name, int left, int top, int width = 900) {
    return label(parent, "", left, top, name, width, 225);
  };

  label(this, "Number of complete spectra   =", 720, 240);
  lblCompleteCount_ = value(this, "lblCompleteCount", 3720, 240);
  label(this, "Number of GC spectra   =", 1200, 720);
  lblGcCount_ = value(this, "lblGcCount", 3720, 720);

  lblTitle_ = new QLabel(this);
  lblTitle_->setObjectName(QStringLiteral("lblTitle"));
  SetScaledFont(lblTitle_, SerifFont(12));
  place(lblTitle_, 960, 1800, 4935, 345);

  hsbSpectrum_ = new QScrollBar(Qt::Horizontal, this);
  hsbSpectrum_->setObjectName(QStringLiteral("hsbSpectrum"));
  place(hsbSpectrum_, 6120, 1800, 615, 255);
  // Runs when the user moves the bar; ShowCounts blocks this signal while it sets range and value.
  // Get_Spectrum_Data refreshes the panel but not the graph, hence the second call.
  connect(hsbSpectrum_, &QScrollBar::valueChanged, this, [this](int v) {
    Get_Spectrum_Data(v);
    Update_Graph();
  });

  picGraph_ = new PictureAreaWidget(this);
  picGraph_->setObjectName(QStringLiteral("picGraph"));
  picGraph_->SetBaseFont(SerifFont(8));
  place(picGraph_, kGraphLeft, kGraphTop, kGraphWidth, kGraphHeight);
  // The mouse zooms, drags and reads out bins in the steps of the buttons.
  picGraph_->setMouseTracking(true);
  // The filter sees the graph's events before the widget does, so the mouse handling lives in this
  // window. Mouse tracking is needed for the read-out, as Qt otherwise sends moves only while a
  // button is held.
  picGraph_->installEventFilter(this);
  picGraph_->setToolTip(
      QStringLiteral("Wheel: X range (with Ctrl: Y scale)    Drag: move along the bins"));
  lblReadout_ = label(this, "", kGraphLeft, kGraphTop + kGraphHeight + kReadoutGap, "lblReadout",
                      kGraphWidth, kReadoutHeight);

  fraGraph_ = new QGroupBox(QStringLiteral("Graph"), this);
  fraGraph_->setObjectName(QStringLiteral("fraGraph"));
  place(fraGraph_, kGraphFrameLeft, 240, 4335, 1575);
  label(fraGraph_, "X-Axis Range", 120, 360);
  lblXRange_ = value(fraGraph_, "lblXRange", 1080, 360, 700);
  label(fraGraph_, "Y-Axis Scale maximum", 120, 840, nullptr, 960, 480)->setWordWrap(true);
  lblYMaximum_ = value(fraGraph_, "lblYMaximum", 1080, 840, 700);
  label(fraGraph_, "X-Axis position", 2640, 360);
  label(fraGraph_, "Minimum", 2520, 960);
  lblMinimum_ = value(fraGraph_, "lblMinimum", 3240, 960, 700);
  label(fraGraph_, "Maximum", 2520, 1200);
  lblMaximum_ = value(fraGraph_, "lblMaximum", 3240, 1200, 700);
  for (const ButtonSpec& spec : kButtons) {
    auto* b = new QToolButton(fraGraph_);
    b->setObjectName(QString::fromUtf8(spec.name));
    b->setText(QString::fromUtf8(spec.glyph));
    SetScaledFont(b, TriangleFont());
    b->setToolTip(QString::fromUtf8(spec.tip));
    place(b, spec.left, spec.top, 225, 255);
    const ViewButton which = spec.button;
    connect(b, &QToolButton::clicked, this, [this, which] { PressButton(which); });
    buttons_[static_cast<size_t>(spec.button)] = b;
  }

  fraInformation_ = new QGroupBox(QStringLiteral("Spectrum Information"), this);
  fraInformation_->setObjectName(QStringLiteral("fraInformation"));
  place(fraInformation_, kInformationFrameLeft, 2040, 2295, 4815);
  QWidget* f = fraInformation_;
  lblSubPacket_ = label(f, "", 120, 360, "lblSubPacket", 2055, 615);
  lblSubPacket_->setWordWrap(true);
  lblSubPacket_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  hsbSubPacket_ = new QScrollBar(Qt::Horizontal, f);
  hsbSubPacket_->setObjectName(QStringLiteral("hsbSubPacket"));
  hsbSubPacket_->setRange(1, 1);
  place(hsbSubPacket_, 600, 840, 975, 255);
  connect(hsbSubPacket_, &QScrollBar::valueChanged, this, &Spectra_Form::SubPacketChanged);
  label(f, "First bin", 120, 1320);
  lblFirstBin_ = value(f, "lblFirstBin", 1200, 1320);
  label(f, "Number bins", 120, 1680);
  lblNumberBins_ = value(f, "lblNumberBins", 1200, 1680);
  label(f, "DEU Termination", 120, 2280);
  lblDeuTermination_ = value(f, "lblDeuTermination", 1560, 2280, 600);
  label(f, "Possible data loss", 120, 2640);
  lblDataLoss_ = value(f, "lblDataLoss", 1560, 2640, 600);
  // Two lines, the value beside the second one.
  label(f, "Number RICA Overflows", 120, 3120, nullptr, 1020, 450)->setWordWrap(true);
  lblRicaOverflows_ = value(f, "lblRicaOverflows", 1200, 3240);
  label(f, "First Overflow", 120, 3600);
  lblFirstOverflow_ = value(f, "lblFirstOverflow", 1200, 3600);
  label(f, "Number DEU's", 120, 4080);
  lblDeus_ = value(f, "lblDeus", 1200, 4080);
  label(f, "First DEU", 120, 4440);
  lblFirstDeu_ = value(f, "lblFirstDeu", 1200, 4440);
}

void Spectra_Form::Form_Load() {
  browser_.Open(Source());
  ShowCounts();
  ShowSpectrumInformation();
  Update_Graph();
}

// A poll without new science packets leaves the display as it is, and other changes reload only
// when they outdate what is shown. MarkShown runs whichever branch was taken.
void Spectra_Form::SessionChanged(const ChangeRecord& change) {
  if (change.kind == ChangeKind::Polled) {
    if (!change.Added(ListId::Science).Empty()) {
      browser_.Reindex(Source());
      ShowCounts();
      ShowSpectrumInformation();
      Update_Graph();
    }
  } else if (change.Outdates(ShownGeneration())) {
    // The index of another file (or of what the file held) is meaningless.
    Form_Load();
  }
  MarkShown();
}

void Spectra_Form::ShowCounts() {
  lblCompleteCount_->setText(Q(Dec(browser_.CompleteCount())));
  lblGcCount_->setText(Q(Dec(browser_.GcCount())));
  // Setting range or value may emit valueChanged, which would select and redraw a spectrum in the
  // middle of this refresh.
  const QSignalBlocker block(hsbSpectrum_);
  if (browser_.Total() < 1) {
    hsbSpectrum_->setRange(1, 1);
    hsbSpectrum_->setValue(1);
    hsbSpectrum_->setEnabled(false);
  } else {
    // QScrollBar takes int, so the 64-bit count is capped at 2147483647 instead of being cut down
    // by the cast.
    const int maximum = static_cast<int>(std::min<std::int64_t>(browser_.Total(), INT32_MAX));
    hsbSpectrum_->setRange(1, maximum);
    hsbSpectrum_->setValue(static_cast<int>(std::max<std::int64_t>(browser_.Current(), 1)));
    hsbSpectrum_->setEnabled(true);
  }
}

void Spectra_Form::Get_Spectrum_Data(std::int64_t n) {
  browser_.Select(Source(), n);
  ShowSpectrumInformation();
}

void Spectra_Form::Update_Graph() {
  const SpectrumView& view = browser_.View();
  for (const ButtonSpec& spec : kButtons) {
    Button(spec.button)->setEnabled(view.Enabled(spec.button));
  }
  lblXRange_->setText(Q(view.XRangeText()));
  lblYMaximum_->setText(Q(view.YMaximumText()));
  lblMinimum_->setText(Q(view.MinimumText()));
  lblMaximum_->setText(Q(view.MaximumText()));
  // Buttons and labels are up to date by now; a true result ends here, so the spectrum does not
  // replace the notice.
  if (ShowFileNotice(picGraph_)) return;
  picGraph_->SetDisplayList(browser_.Graph());
}

void Spectra_Form::PressButton(ViewButton b) {
  // Wheel and drag get here without passing the QToolButton, so its disabled state does not stop
  // them; the view's refusal does, and then nothing needs redrawing.
  if (!browser_.View().Press(b)) return;
  Update_Graph();
}

void Spectra_Form::ShowSpectrumInformation() {
  lblTitle_->setText(Q(browser_.Title()));
  SetTextColor(lblTitle_, browser_.TitleColor());

  const bool complete = browser_.SubPacketControlsVisible();
  lblSubPacket_->setVisible(complete);
  hsbSubPacket_->setVisible(complete);
  {
    // The scroll bar follows the sub-packet on show (1 after a new spectrum).
    const QSignalBlocker block(hsbSubPacket_);
    const int count =
        static_cast<int>(std::min<std::int64_t>(browser_.SubPacketCount(), INT32_MAX));
    // A count of 0 still gives the valid range 1 to 1, and the bar is disabled below.
    hsbSubPacket_->setRange(1, std::max(1, count));
    hsbSubPacket_->setValue(static_cast<int>(std::max<std::int64_t>(1, browser_.ShownSubPacket())));
    hsbSubPacket_->setEnabled(complete && count >= 1);
  }
  if (complete) lblSubPacket_->setText(Q(browser_.SubPacketLabel()));

  // Nothing of a header read from a file that is not the one read.
  const SubPacketPanel panel = ctx_.session.FileReadable() ? browser_.Panel() : SubPacketPanel{};
  lblFirstBin_->setText(Q(panel.FirstBin));
  lblNumberBins_->setText(Q(panel.NumberBins));
  lblDeuTermination_->setText(Q(panel.DeuTermination));
  SetTextColor(lblDeuTermination_, panel.DeuTerminationColor);
  lblDataLoss_->setText(Q(panel.PossibleDataLoss));
  SetTextColor(lblDataLoss_, panel.PossibleDataLossColor);
  lblRicaOverflows_->setText(Q(panel.RicaOverflows));
  lblFirstOverflow_->setText(Q(panel.FirstOverflow));
  lblDeus_->setText(Q(panel.Deus));
  lblFirstDeu_->setText(Q(panel.FirstDeu));
}

void Spectra_Form::SubPacketChanged(int value) {
  browser_.ShowSubPacket(Source(), value);
  ShowSpectrumInformation();
}

// With a graph 600 pixels wide a pixel is 2 units: pixel 50 gives 0 and pixel 300 gives 500. The
// lower limit of 1 avoids dividing by zero while the widget has no width.
double Spectra_Form::GraphX(double pixelX) const {
  // The graph's user scale: x from -100 at the left edge to 1100 at the right.
  return -100.0 + pixelX * 1200.0 / std::max(1, picGraph_->width());
}

// Returning true consumes the event; cases that break pass it on to the base class, as do events
// of other widgets.
bool Spectra_Form::eventFilter(QObject* watched, QEvent* event) {
  if (watched != picGraph_) return ViewerWindow::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Wheel: {
      const auto* wheel = static_cast<QWheelEvent*>(event);
      const int delta = wheel->angleDelta().y();
      if (delta != 0) {
        PressButton(WheelButton(delta > 0, wheel->modifiers() & Qt::ControlModifier));
        // The press may have changed the range under a resting pointer, so the bin is read out
        // again without waiting for a move.
        lblReadout_->setText(Q(browser_.ReadoutAt(GraphX(wheel->position().x()))));
      }
      return true;
    }
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      dragFrom_ = GraphX(mouse->position().x());
      return true;
    }
    case QEvent::MouseMove: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      const double x = GraphX(mouse->position().x());
      if (dragFrom_ && (mouse->buttons() & Qt::LeftButton)) {
        // One press per eighth of the axis dragged; the rest waits for more.
        const int presses = DragPresses(x - *dragFrom_);
        // Positive means the pointer went right, so the view moves left and the outline follows
        // the hand. A press uses up 128 units: 2 presses from a 300 unit drag advance the start by
        // 256 and leave 44 for the next move. The start advances even when PressButton is refused
        // at the end of the range, so turning back takes effect without first undoing the excess.
        for (int i = 0; i < std::abs(presses); ++i) {
          PressButton(presses > 0 ? ViewButton::MoveLeft : ViewButton::MoveRight);
        }
        *dragFrom_ += presses * 128.0;
      }
      // Read after the presses, so the text is for the bin that now lies under the pointer.
      lblReadout_->setText(Q(browser_.ReadoutAt(x)));
      return true;
    }
    case QEvent::MouseButtonRelease:
      dragFrom_.reset();
      return true;
    case QEvent::Leave:
      lblReadout_->clear();
      break;
    default:
      break;
  }
  return ViewerWindow::eventFilter(watched, event);
}

// A new scale turns the same twips into other pixel counts, so minimum and size are computed
// again, and a size the user chose gives way to the design size. LayOutGraph is called directly
// because resize sends no event when the size stays the same.
void Spectra_Form::ScaleChanged() {
  setMinimumSize(TwipsToPixelsX(this, kMinimumWidth), TwipsToPixelsY(this, kMinimumHeight));
  resize(sizeHint());
  LayOutGraph();
}

void Spectra_Form::resizeEvent(QResizeEvent* event) {
  ViewerWindow::resizeEvent(event);
  LayOutGraph();
}

// Works from the design constants instead of the current geometry, so repeated calls do not add
// up. At the minimum width of 8975 twips dx stands for -4000: the graph is 5615 wide, its frame
// starts at 4400 and the information frame at 6440.
void Spectra_Form::LayOutGraph() {
  const int dx = width() - TwipsToPixelsX(this, kDesignWidth);
  const int dy = height() - TwipsToPixelsY(this, kDesignHeight);
  picGraph_->setGeometry(TwipsToPixelsX(this, kGraphLeft), TwipsToPixelsY(this, kGraphTop),
                         std::max(1, TwipsToPixelsX(this, kGraphWidth) + dx),
                         std::max(1, TwipsToPixelsY(this, kGraphHeight) + dy));
  lblReadout_->setGeometry(picGraph_->x(),
                           picGraph_->y() + picGraph_->height() + TwipsToPixelsY(this, kReadoutGap),
                           picGraph_->width(), TwipsToPixelsY(this, kReadoutHeight));
  fraGraph_->move(TwipsToPixelsX(this, kGraphFrameLeft) + dx, fraGraph_->y());
  fraInformation_->move(TwipsToPixelsX(this, kInformationFrameLeft) + dx, fraInformation_->y());
}

}  // namespace taviron
