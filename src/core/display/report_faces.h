#pragma once

// The faces the documents' text is set in, read once from Debian's font
// packages.  Regular text: Liberation Sans (Helvetica's widths, so the
// layout keeps its look), then DejaVu Sans for the symbols and scripts it
// lacks, then Droid Sans Fallback for Chinese, Japanese and Korean; bold
// text the same with the bold faces (Droid Sans Fallback has one weight).
// A character is set in the first face that has it; when none has it, in
// the first face's missing-glyph box.  When none of the files is there,
// the list of the style is empty and the text is set in the standard
// fonts (standard_fonts.h).

#include <cstdint>
#include <vector>

#include "core/display/standard_fonts.h"
#include "core/display/true_type_face.h"

namespace taviron {

const std::vector<const TrueTypeFace*>& TextFaces(StandardFont style);

struct GlyphChoice {
  size_t face = 0;  // in TextFaces(style)
  std::uint32_t glyph = 0;
  int advance = 0;  // thousandths of the font size
};

// The face and glyph of `c` (see PrintedCharacter); TextFaces(style) must
// not be empty.
GlyphChoice ChooseGlyph(StandardFont style, char32_t c);

// The character that is printed for `c`: a control character becomes a
// space, like a tab in a path.
inline char32_t PrintedCharacter(char32_t c) { return c < 0x20 || c == 0x7F ? U' ' : c; }

}  // namespace taviron
