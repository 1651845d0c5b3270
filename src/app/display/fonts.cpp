#include "app/display/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>

namespace taviron {

QFont FixedPitchFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontInfo(font).fixedPitch()) return font;
  for (const char* family :
       {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", "Courier New", "Monospace"}) {
    QFont candidate(family, font.pointSize() > 0 ? font.pointSize() : 10);
    candidate.setStyleHint(QFont::TypeWriter);
    candidate.setFixedPitch(true);
    if (QFontInfo(candidate).fixedPitch()) return candidate;
  }
  return font;
}

}  // namespace taviron
