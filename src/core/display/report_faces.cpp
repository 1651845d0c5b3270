/*
 * Builds one ordered list of font faces per style, once for the process, and finds for a character
 * the first face in the list that has a glyph for it. The order of the calls in the FaceLists
 * constructor is the order of preference. TextFaces hands out a style's list, and ChooseGlyph
 * walks that list and answers with an index into it, so a face number must be used with the style
 * it was chosen for.
 */
#include "core/display/report_faces.h"

#include <array>
#include <memory>
#include <string>

namespace taviron {

namespace {

// The first of the places a face may stand that holds it.
std::unique_ptr<TrueTypeFace> OpenFirst(std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    if (auto face = TrueTypeFace::Open(path)) return face;
  }
  return nullptr;
}

class FaceLists {
 public:
  FaceLists() {
    Keep(0, OpenFirst({"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                       "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"}));
    Keep(1, OpenFirst({"/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
                       "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"}));
    Keep(0, OpenFirst({"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}));
    Keep(1, OpenFirst({"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}));
    // This one face goes into both lists but is owned once, so it cannot pass through Keep, which
    // takes ownership for a single list.
    std::unique_ptr<TrueTypeFace> cjk =
        OpenFirst({"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                   "/usr/share/fonts/truetype/droid/DroidSansFallback.ttf"});
    if (cjk) {
      lists_[0].push_back(cjk.get());
      lists_[1].push_back(cjk.get());
      owned_.push_back(std::move(cjk));
    }
  }
  const std::vector<const TrueTypeFace*>& Of(StandardFont style) const {
    return lists_[style == StandardFont::HelveticaBold ? 1 : 0];
  }

 private:
  void Keep(size_t list, std::unique_ptr<TrueTypeFace> face) {
    if (!face) return;
    // The pointer is taken before the move, which leaves `face` null. It stays valid when owned_
    // grows, since only the unique_ptr moves and not the face it owns.
    lists_[list].push_back(face.get());
    owned_.push_back(std::move(face));
  }

  std::vector<std::unique_ptr<TrueTypeFace>> owned_;
  std::array<std::vector<const TrueTypeFace*>, 2> lists_;
};

const FaceLists& Faces() {
  static const FaceLists faces;
  return faces;
}

}  // namespace

const std::vector<const TrueTypeFace*>& TextFaces(StandardFont style) { return Faces().Of(style); }

GlyphChoice ChooseGlyph(StandardFont style, char32_t c) {
  const std::vector<const TrueTypeFace*>& faces = TextFaces(style);
  c = PrintedCharacter(c);
  for (size_t i = 0; i < faces.size(); ++i) {
    if (const std::optional<std::uint32_t> glyph = faces[i]->Glyph(c)) {
      return {i, *glyph, faces[i]->Advance(*glyph)};
    }
  }
  return {0, 0, faces.front()->Advance(0)};
}

}  // namespace taviron
