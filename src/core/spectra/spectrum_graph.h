#pragma once

// The spectrum graph as a display list in the graph's user coordinates:
// x from -100 (left edge) to 1100 (right edge), y from 1100 (top edge) down
// to -150 (bottom edge), so y grows upward.  The axes run from (0, 0) to
// (1024, 0) and (0, 1000); the spectrum is a red step outline.

#include "core/display/display_list.h"
#include "core/spectra/spectrum_index.h"
#include "core/spectra/spectrum_viewport.h"

namespace taviron {

UserScale SpectrumGraphScale();

// Heights above this are drawn at it (twice the top line).
inline constexpr double kSpectrumMaxHeight = 2000;

// A cleared list with the graph's scale, the two axes, their ticks, the bin
// labels along X and the count labels along Y.
DisplayList Draw_Graph_Axis(const SpectrumView& view);

// Appends the step outline of the bins in the view: for each bin i on show
// a flat segment at its height and a vertical one to the next bin's height.
// Bins after the last bin read are not drawn; bin 1024, which has no
// neighbour for its vertical segment, is not drawn either.
void Draw_Spectrum(DisplayList& graph, const SpectrumView& view, const SpectrumBins& bins);

}  // namespace taviron
