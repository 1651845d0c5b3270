#pragma once

// The fonts of the workstation's windows: the fixed-pitch font of the lists,
// so that space-padded columns line up, and the faces of the forms laid out
// in twips (their positions leave room for narrow faces: metric-compatible
// Liberation fonts where installed, narrowed a little).

#include <QFont>

namespace taviron {

// The system's fixed font; where the platform offers none that is truly
// fixed-pitch, a monospace family.
QFont FixedPitchFont();

// The sans-serif face of the twips forms' labels and tables.
QFont FormFont(double points);
// The serif face of the spectrum window's title and graph.
QFont SerifFont(double points);

}  // namespace taviron
