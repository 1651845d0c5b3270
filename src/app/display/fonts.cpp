/*
 * Builds fonts from lists of preferred families and lets Qt pick among those installed; only the
 * fixed-pitch font is checked against what Qt really found.
 */
#include "app/display/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace taviron {

QFont FixedPitchFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // QFontInfo describes the font actually matched, not the one asked for.
  if (QFontInfo(font).fixedPitch()) return font;
  for (const char* family :
       {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", "Courier New", "Monospace"}) {
    // pointSize() is -1 for a font sized in pixels, hence the fallback of 10.
    QFont candidate(family, font.pointSize() > 0 ? font.pointSize() : 10);
    candidate.setStyleHint(QFont::TypeWriter);
    candidate.setFixedPitch(true);
    if (QFontInfo(candidate).fixedPitch()) return candidate;
  }
  // With no candidate truly fixed-pitch, the system's font is returned anyway.
  return font;
}

QFont FormFont(double points) {
  QFont f;
  f.setFamilies(QStringList{QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                            QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(points);
  // Semi-condensed asks for 87 percent of the normal width.
  f.setStretch(QFont::SemiCondensed);
  return f;
}

QFont SerifFont(double points) {
  QFont f;
  f.setFamilies(QStringList{QStringLiteral("Liberation Serif"), QStringLiteral("Times New Roman"),
                            QStringLiteral("Nimbus Roman"), QStringLiteral("DejaVu Serif")});
  f.setStyleHint(QFont::Serif);
  f.setPointSizeF(points);
  return f;
}

}  // namespace taviron
