/*
 * Reads a font file through HarfBuzz and answers questions about its glyphs in thousandths of the
 * font size. Open does the checking and gathers the name and measures once; a face it returns
 * holds a HarfBuzz face and font that are no longer changed. Glyph and Advance query the font,
 * while Subset works from the face and builds a new, smaller font file.
 */
#include "core/display/true_type_face.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cmath>

namespace taviron {

struct TrueTypeFace::Handles {
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;
  unsigned upem = 1000;
  // Also runs when Open gives up early, with `font` still null; HarfBuzz's destroy functions
  // ignore null.
  ~Handles() {
    hb_font_destroy(font);
    hb_face_destroy(face);
  }
};

namespace {

// Rounds to the nearest whole number: 1366 units at 2048 per em are 666.99 and give 667. `upem`
// must not be 0, which Open makes sure of.
int Thousandths(double units, unsigned upem) {
  return static_cast<int>(std::lround(units * 1000.0 / static_cast<double>(upem)));
}

// A big-endian signed 16-bit value of a table.
int Int16At(const char* data, unsigned length, unsigned offset) {
  // A table that is missing or too short reads as 0 instead of past its end. The cast below
  // restores the sign: FF 38 is 65336 unsigned and gives -200.
  if (offset + 2 > length) return 0;
  const auto hi = static_cast<unsigned char>(data[offset]);
  const auto lo = static_cast<unsigned char>(data[offset + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(hi << 8 | lo));
}

bool HasTable(hb_face_t* face, hb_tag_t tag) {
  // HarfBuzz answers with an empty blob for a table the face lacks, so the length tells. The
  // reference is ours and must be released.
  hb_blob_t* blob = hb_face_reference_table(face, tag);
  const bool has = hb_blob_get_length(blob) > 0;
  hb_blob_destroy(blob);
  return has;
}

std::string PostScriptNameOf(hb_face_t* face, const std::string& path) {
  char buffer[128];
  unsigned size = sizeof buffer;
  hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buffer);
  std::string name;
  for (unsigned i = 0; i < size && buffer[i] != 0; ++i) {
    const char c = buffer[i];
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (plain) name += c;
  }
  if (name.empty()) {
    // The file's name, as plainly.
    const size_t slash = path.find_last_of('/');
    // Here '-' and the dot are dropped too: "LiberationSans-Bold.ttf" becomes
    // "LiberationSansBoldttf". If nothing is left, the name is "Font".
    for (const char c : path.substr(slash == std::string::npos ? 0 : slash + 1)) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
    }
  }
  return name.empty() ? std::string("Font") : name;
}

}  // namespace

std::unique_ptr<TrueTypeFace> TrueTypeFace::Open(const std::string& path) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
  if (!blob) return nullptr;
  auto handles = std::make_unique<Handles>();
  handles->face = hb_face_create(blob, 0);
  // The face holds its own reference to the blob, so ours can go at once.
  hb_blob_destroy(blob);
  handles->upem = hb_face_get_upem(handles->face);
  // HarfBuzz makes a face object even from data that is not a font, but one without glyphs, so the
  // glyph count rejects such files.
  if (handles->upem == 0 || hb_face_get_glyph_count(handles->face) == 0 ||
      !HasTable(handles->face, HB_TAG('g', 'l', 'y', 'f')) ||
      !HasTable(handles->face, HB_TAG('l', 'o', 'c', 'a'))) {
    return nullptr;
  }
  hb_face_make_immutable(handles->face);
  handles->font = hb_font_create(handles->face);
  // With the scale equal to the units per em, positions come back in font units, as Thousandths
  // expects. This must precede making the font immutable, after which HarfBuzz ignores setters.
  hb_font_set_scale(handles->font, static_cast<int>(handles->upem),
                    static_cast<int>(handles->upem));
  hb_font_make_immutable(handles->font);

  std::unique_ptr<TrueTypeFace> face(new TrueTypeFace());
  face->path_ = path;
  face->name_ = PostScriptNameOf(handles->face, path);
  const unsigned upem = handles->upem;
  // The fallback values are already in thousandths and are returned unscaled.
  auto metric = [&](hb_ot_metrics_tag_t tag, int otherwise) {
    hb_position_t position = 0;
    if (!hb_ot_metrics_get_position(handles->font, tag, &position)) return otherwise;
    return Thousandths(position, upem);
  };
  face->metrics_.ascent = metric(HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, 900);
  face->metrics_.descent = metric(HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, -200);
  face->metrics_.capHeight = metric(HB_OT_METRICS_TAG_CAP_HEIGHT, 700);
  hb_blob_t* head = hb_face_reference_table(handles->face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned length = 0;
  const char* data = hb_blob_get_data(head, &length);
  for (int i = 0; i < 4; ++i) {
    // The bounding box in 'head' is four consecutive 16-bit values, at offsets 36, 38, 40 and 42.
    face->metrics_.bbox[i] = Thousandths(Int16At(data, length, 36 + 2 * i), upem);
  }
  hb_blob_destroy(head);
  // Moved last, because the steps above, `metric` among them, still use `handles`.
  face->hb_ = std::move(handles);
  return face;
}

// Defined here because destroying hb_ needs the complete Handles type, which the header only
// declares.
TrueTypeFace::~TrueTypeFace() = default;

std::optional<std::uint32_t> TrueTypeFace::Glyph(char32_t c) const {
  hb_codepoint_t glyph = 0;
  // Glyph 0 counts as lacking the character, so that ChooseGlyph goes on to the next face.
  if (!hb_font_get_nominal_glyph(hb_->font, c, &glyph) || glyph == 0) return std::nullopt;
  return glyph;
}

int TrueTypeFace::Advance(std::uint32_t glyph) const {
  return Thousandths(hb_font_get_glyph_h_advance(hb_->font, glyph), hb_->upem);
}

std::optional<FaceSubset> TrueTypeFace::Subset(const std::vector<std::uint32_t>& glyphs) const {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) return std::nullopt;
  hb_set_t* keep = hb_subset_input_glyph_set(input);
  hb_set_add(keep, 0);
  for (const std::uint32_t g : glyphs) hb_set_add(keep, g);
  // Hinting, layout rules and kerning are of no use to a document whose
  // glyphs are placed one by one.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
  hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (const hb_tag_t tag :
       {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
        HB_TAG('k', 'e', 'r', 'n'), HB_TAG('m', 'o', 'r', 'x'), HB_TAG('J', 'S', 'T', 'F')}) {
    hb_set_add(drop, tag);
  }
  hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(hb_->face, input);
  hb_subset_input_destroy(input);
  if (!plan) return std::nullopt;
  FaceSubset subset;
  // The map belongs to the plan and must be read before the plan is destroyed. Kept glyphs are
  // renumbered without gaps in their old order: asking for 40 and 36 gives 2 and 1 when neither is
  // built from other glyphs.
  const hb_map_t* renumbered = hb_subset_plan_old_to_new_glyph_mapping(plan);
  bool complete = true;
  for (const std::uint32_t g : glyphs) {
    const hb_codepoint_t now = hb_map_get(renumbered, g);
    complete = complete && now != HB_MAP_VALUE_INVALID;
    subset.glyphs.push_back(now);
  }
  // One glyph without a new number fails the whole subset, but the plan is still released below.
  hb_face_t* cut = complete ? hb_subset_plan_execute_or_fail(plan) : nullptr;
  hb_subset_plan_destroy(plan);
  if (!cut) return std::nullopt;
  hb_blob_t* blob = hb_face_reference_blob(cut);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  // Copies the bytes, since `data` points into the blob released next.
  subset.program.assign(data, length);
  hb_blob_destroy(blob);
  hb_face_destroy(cut);
  if (subset.program.empty()) return std::nullopt;
  return subset;
}

}  // namespace taviron
