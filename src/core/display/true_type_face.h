#pragma once

// A TrueType face read from a font file (HarfBuzz reads it): the glyph of a
// character, its advance, the measures a PDF font descriptor gives, and the
// face cut down to the glyphs a document uses, for embedding.  Only faces
// with TrueType outlines (a 'glyf' table) are taken.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace taviron {

// Measures in thousandths of the font size, y growing upward.
struct FaceMetrics {
  int ascent = 0;
  int descent = 0;  // below the baseline: negative
  int capHeight = 0;
  int bbox[4] = {0, 0, 0, 0};  // xMin yMin xMax yMax
};

struct FaceSubset {
  std::string program;  // the TrueType font file of the subset
  // The subset's glyph of each glyph asked for, in the order asked.
  std::vector<std::uint32_t> glyphs;
};

class TrueTypeFace {
 public:
  // The face in the file at `path`, or nullptr when it cannot be read or
  // has no TrueType outlines.
  static std::unique_ptr<TrueTypeFace> Open(const std::string& path);
  ~TrueTypeFace();
  TrueTypeFace(const TrueTypeFace&) = delete;
  TrueTypeFace& operator=(const TrueTypeFace&) = delete;

  const std::string& Path() const { return path_; }
  // The face's PostScript name, letters, digits and '-' only.
  const std::string& PostScriptName() const { return name_; }
  const FaceMetrics& Metrics() const { return metrics_; }
  // The glyph of character `c`; nullopt when the face lacks it.
  std::optional<std::uint32_t> Glyph(char32_t c) const;
  // The advance width of `glyph`, in thousandths of the font size, rounded.
  int Advance(std::uint32_t glyph) const;
  // The face with only `glyphs` (and glyph 0, the missing-glyph box), or
  // nullopt when it cannot be cut.
  std::optional<FaceSubset> Subset(const std::vector<std::uint32_t>& glyphs) const;

 private:
  struct Handles;
  TrueTypeFace() = default;

  std::string path_;
  std::string name_;
  FaceMetrics metrics_;
  std::unique_ptr<Handles> hb_;
};

}  // namespace taviron
