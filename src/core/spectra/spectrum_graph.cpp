#include "core/spectra/spectrum_graph.h"

#include <algorithm>
#include <cmath>

#include "core/display/number_format.h"

namespace taviron {

namespace {

constexpr double kSmallFont = 6;
constexpr double kCaptionFont = 10;

}  // namespace

UserScale SpectrumGraphScale() { return UserScale{-100, 1100, 1100, -150}; }

DisplayList Draw_Graph_Axis(const SpectrumView& view) {
  DisplayList g;
  g.SetUserScale(SpectrumGraphScale());
  g.Line(0, 0, 0, 1000, kBlack);
  g.Line(0, 0, 1024, 0, kBlack);

  for (int k = 0; k <= 8; ++k) {
    const double label = k * 128 / view.ZoomFactor() + view.FirstBin();
    g.Text(k * 128, -10, FormatGeneral(label), kBlue, Anchor::Center, kSmallFont);
    g.Line(k * 128, 0, k * 128, 10, kBlack);
  }
  g.Text(400, -50, "Bin number", kBlue, Anchor::Left, kCaptionFont);

  // The count step of the Y labels; the small guard keeps products such as
  // 100 * 0.29 from falling just below the whole number.
  const double step = std::floor(100 * view.YScale() + 1e-9);
  for (int k = 1; k <= 10; ++k) {
    g.Line(0, 100 * k, 5, 100 * k, kBlack);
    g.Text(-5, 100 * k + 20, FormatGeneral(k * step), kBlue, Anchor::Right, kSmallFont);
  }
  return g;
}

void Draw_Spectrum(DisplayList& graph, const SpectrumView& view, const SpectrumBins& bins) {
  auto height = [&](std::int64_t i) {
    const double h = bins.Counts[static_cast<size_t>(i)] / view.YScale();
    return h > kSpectrumMaxHeight ? kSpectrumMaxHeight : h;
  };
  // Bins are drawn up to the bins-read count, and further when a sub-packet
  // starting above bin 0 wrote bins beyond that count.
  const std::int64_t lastRead = std::max(bins.BinsRead, bins.LastWrittenBin() + 1);
  if (bins.BinsRead == 0 && bins.LastWrittenBin() < 0) return;
  const std::int64_t last = std::min<std::int64_t>(
      {static_cast<std::int64_t>(RoundHalfEven(view.LastBin())), lastRead, kSpectrumBins - 2});
  const double zoom = view.ZoomFactor();
  const double first = view.FirstBin();
  for (std::int64_t i = std::max<std::int64_t>(view.FirstBin(), 0); i <= last; ++i) {
    const double x1 = (i - first) * zoom;
    const double x2 = (i + 1 - first) * zoom;
    const double h = height(i);
    graph.Line(x1, h, x2, h, kRed);
    graph.Line(x2, h, x2, height(i + 1), kRed);
  }
}

}  // namespace taviron
