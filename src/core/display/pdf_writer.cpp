/*
 * Collects drawing calls as page content text and turns them into a complete PDF file in memory.
 * Text, FillRect and Line append operators to the last page started; Text also notes in `used_`
 * which faces and characters it needed, and Code numbers those characters. Finish only reads this
 * state: it works out the font object numbers first, since pages refer to fonts written after
 * them, then writes the objects in exactly that order and records their byte offsets for the
 * cross-reference table. It therefore belongs after the last drawing call.
 */
#include "core/display/pdf_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/display/report_faces.h"
#include "core/telemetry/sha256.h"

namespace taviron {

namespace {

// The face number of the standard font of a style, where no face is
// installed.
constexpr size_t kStandardFace = SIZE_MAX;

// A number with at most two decimals, without trailing zeros; never in the
// user's locale.
std::string Num(double v) {
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
  std::string s(buffer, r.ptr);
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A small negative value such as -0.001 is rounded to "-0.00" and stripped to "-0".
  if (s == "-0") s = "0";
  return s;
}

std::string ColorOperands(PdfColor c) {
  return Num(c.r / 255.0) + " " + Num(c.g / 255.0) + " " + Num(c.b / 255.0);
}

// A literal string of WinAnsi bytes: parentheses and backslashes escaped,
// everything outside printable ASCII as an octal escape, so the file stays
// plain ASCII.
std::string LiteralString(std::string_view bytes) {
  std::string out = "(";
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      char esc[8];
      // Three octal digits each time, since a reader takes up to three: with fewer, a digit that
      // follows in the text would join the escape. Byte 0xE9 becomes \351.
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + ")";
}

// A text string of the document information: a literal when it is plain
// ASCII, otherwise UTF-16BE with its byte order mark, in hexadecimal.
std::string TextString(std::string_view utf8) {
  bool ascii = true;
  for (const char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 128;
  if (ascii) return LiteralString(utf8);
  std::string out = "<FEFF";
  char hex[8];
  auto unit = [&](unsigned u) {
    std::snprintf(hex, sizeof hex, "%04X", u & 0xFFFF);
    out += hex;
  };
  for (char32_t c : Utf8CodePoints(utf8)) {
    // Beyond U+FFFF a character takes two units, a surrogate pair: U+1F600 leaves 0xF600, which
    // splits into D83D and DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(0xD800 + (static_cast<unsigned>(c) >> 10));
      unit(0xDC00 + (static_cast<unsigned>(c) & 0x3FF));
    } else {
      unit(static_cast<unsigned>(c));
    }
  }
  return out + ">";
}

std::string Hex4(unsigned value) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", value & 0xFFFF);
  return hex;
}

// UTF-16BE of one character, in hexadecimal.
std::string Utf16Hex(char32_t c) {
  if (c < 0x10000) return Hex4(static_cast<unsigned>(c));
  const auto u = static_cast<unsigned>(c) - 0x10000;
  return Hex4(0xD800 + (u >> 10)) + Hex4(0xDC00 + (u & 0x3FF));
}

// The number is part of the key of `used_` and of the resource names, and Finish turns 1 back into
// HelveticaBold, so the two mappings must change together.
int StyleIndex(StandardFont style) { return style == StandardFont::HelveticaBold ? 1 : 0; }

// A stream object's body, its bytes compressed.
std::string FlateStream(const std::string& bytes, const std::string& extra = {}) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                9) != Z_OK) {
    // If compression fails the bytes go in as they are, without /Filter, which is still a valid
    // stream. `extra` is pasted into the dictionary and must bring its own leading space.
    return "<< /Length " + std::to_string(bytes.size()) + extra + " >>\nstream\n" + bytes +
           "\nendstream";
  }
  packed.resize(size);
  return "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode" + extra +
         " >>\nstream\n" + packed + "\nendstream";
}

// The six capital letters that mark a font as a subset, from what it holds.
std::string SubsetTag(const std::string& name, const std::vector<std::uint32_t>& glyphs) {
  // Depends only on the name and the glyph numbers in their order, so equal input gives an equal
  // tag. Each of the first six digest bytes is taken modulo 26: 200 gives 18, the letter S.
  Sha256 h;
  h.Update(name);
  for (const std::uint32_t g : glyphs) h.Update(&g, sizeof g);
  const std::array<std::uint8_t, 32> digest = h.Finish();
  std::string tag;
  for (int i = 0; i < 6; ++i) tag += static_cast<char>('A' + digest[static_cast<size_t>(i)] % 26);
  return tag;
}

// The whole font file, where it cannot be cut: its glyphs keep their
// numbers.
std::optional<FaceSubset> WholeFace(const TrueTypeFace& face,
                                    const std::vector<std::uint32_t>& glyphs) {
  std::ifstream in(face.Path(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in) return std::nullopt;
  return FaceSubset{bytes.str(), glyphs};
}

// The ToUnicode map of codes 1..n: each code gives its character back.
std::string ToUnicodeMap(const std::vector<char32_t>& characters) {
  std::string map =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // A bfchar block may hold at most 100 entries, so 250 characters make blocks of 100, 100 and 50.
  for (size_t first = 0; first < characters.size(); first += 100) {
    const size_t n = std::min<size_t>(100, characters.size() - first);
    map += std::to_string(n) + " beginbfchar\n";
    for (size_t i = first; i < first + n; ++i) {
      map += "<" + Hex4(static_cast<unsigned>(i + 1)) + "> <" + Utf16Hex(characters[i]) + ">\n";
    }
    map += "endbfchar\n";
  }
  return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

}  // namespace

PdfWriter::Page& PdfWriter::Current() {
  // Drawing before any BeginPage starts a portrait page by itself.
  if (pages_.empty()) BeginPage(595.28, 841.89);
  return pages_.back();
}

void PdfWriter::BeginPage(double width, double height) { pages_.push_back({width, height, {}}); }

// Regular faces get odd numbers and bold ones even: face 0 gives F1 and F2, face 1 gives F3 and
// F4. The standard fonts go by H1 and H2 instead, as kStandardFace is no usable index here.
std::string PdfWriter::ResourceName(StandardFont style, size_t face) {
  return "F" + std::to_string(1 + StyleIndex(style) + 2 * static_cast<int>(face));
}

// Codes start at 1, and `characters`, `glyphs` and `advances` grow together, so entry code - 1 of
// each belongs to the same character; Finish relies on that for the widths, the glyph map and the
// Unicode map. The glyph and advance passed in count only on a character's first use. The text
// "ABA" in a new face gets codes 1, 2, 1.
std::uint16_t PdfWriter::Code(StandardFont style, size_t face, char32_t c, std::uint32_t glyph,
                              int advance) {
  UsedFace& used = used_[{StyleIndex(style), face}];
  const auto it = used.codes.find(c);
  if (it != used.codes.end()) return it->second;
  // Two-byte codes: past 65,535 characters in one face (text that no one
  // reads), the rest share the first code.
  if (used.characters.size() >= 0xFFFF) return 1;
  const auto code = static_cast<std::uint16_t>(used.characters.size() + 1);
  used.codes.emplace(c, code);
  used.characters.push_back(c);
  used.glyphs.push_back(glyph);
  used.advances.push_back(advance);
  return code;
}

void PdfWriter::Text(double x, double baseline, StandardFont font, double size, PdfColor color,
                     std::string_view utf8) {
  Page& p = Current();
  const std::string start =
      "BT " + ColorOperands(color) + " rg " + Num(x) + " " + Num(p.height - baseline) + " Td";
  if (TextFaces(font).empty()) {
    // The lookup alone creates the entry, without which Finish would write no font for this name.
    used_[{StyleIndex(font), kStandardFace}];
    p.content += start + " /H" + std::to_string(1 + StyleIndex(font)) + " " + Num(size) + " Tf " +
                 LiteralString(ToWinAnsi(utf8)) + " Tj ET\n";
    return;
  }
  // Runs of characters of one face, each shown after the one before.
  p.content += start;
  size_t runFace = SIZE_MAX;
  std::string run;
  auto endRun = [&] {
    if (!run.empty()) p.content += " <" + run + "> Tj";
    run.clear();
  };
  for (const char32_t c : Utf8CodePoints(utf8)) {
    const char32_t printed = PrintedCharacter(c);
    const GlyphChoice choice = ChooseGlyph(font, printed);
    if (choice.face != runFace) {
      // The pending codes belong to the old font and must be shown before Tf selects the new one.
      // Tj moves the text position on, so one Td serves all runs.
      endRun();
      runFace = choice.face;
      p.content += " /" + ResourceName(font, runFace) + " " + Num(size) + " Tf";
    }
    run += Hex4(Code(font, choice.face, printed, choice.glyph, choice.advance));
  }
  endRun();
  p.content += " ET\n";
}

// PDF wants the lower left corner, measured from the bottom of the page: at page height 800, a top
// of 100 and a height of 20 give y = 680. The colour is written with each call because it stays in
// force for what follows on the page.
void PdfWriter::FillRect(double x, double top, double width, double height, PdfColor color) {
  Page& p = Current();
  p.content += ColorOperands(color) + " rg " + Num(x) + " " + Num(p.height - top - height) + " " +
               Num(width) + " " + Num(height) + " re f\n";
}

// Strokes take their colour from RG, fills and text from rg, so neither disturbs the other.
void PdfWriter::Line(double x1, double y1, double x2, double y2, double lineWidth, PdfColor color) {
  Page& p = Current();
  p.content += Num(lineWidth) + " w " + ColorOperands(color) + " RG " + Num(x1) + " " +
               Num(p.height - y1) + " m " + Num(x2) + " " + Num(p.height - y2) + " l S\n";
}

std::string PdfWriter::Finish() const {
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;  // of objects 1..n
  auto object = [&](const std::string& body) {
    // Taken before the object is written, so that it points at the object's number; the count of
    // offsets is that number.
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  // Objects 1..3: catalog, page tree, document information; then each page
  // and its contents; then the fonts, a standard one in one object, an
  // embedded face in six.
  const int firstPage = 4;
  // With two pages, the pages are objects 4 and 6, their contents 5 and 7, and the fonts start at
  // 8.
  const int firstFont = firstPage + 2 * static_cast<int>(pages_.size());
  std::string fonts;
  int next = firstFont;
  for (const auto& [key, used] : used_) {
    const auto style = key.first == 1 ? StandardFont::HelveticaBold : StandardFont::Helvetica;
    const bool standard = key.second == kStandardFace;
    fonts += " /" +
             (standard ? "H" + std::to_string(1 + key.first) : ResourceName(style, key.second)) +
             " " + std::to_string(next) + " 0 R";
    // These steps must equal the number of objects the font loop below writes for each kind, or
    // later references point to the wrong object.
    next += standard ? 1 : 6;
  }

  std::string kids;
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (i > 0) kids += ' ';
    kids += std::to_string(firstPage + 2 * static_cast<int>(i)) + " 0 R";
  }
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>");
  std::string info = "<< /Producer " + TextString(info_.creator);
  if (!info_.title.empty()) info += " /Title " + TextString(info_.title);
  if (!info_.creator.empty()) info += " /Creator " + TextString(info_.creator);
  if (!info_.creationDate.empty()) info += " /CreationDate " + LiteralString(info_.creationDate);
  object(info + " >>");
  for (size_t i = 0; i < pages_.size(); ++i) {
    const Page& p = pages_[i];
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Num(p.width) + " " + Num(p.height) +
           "] /Resources << /Font <<" + fonts + " >> >> /Contents " +
           std::to_string(firstPage + 2 * static_cast<int>(i) + 1) + " 0 R >>");
    object("<< /Length " + std::to_string(p.content.size()) + " >>\nstream\n" + p.content +
           "endstream");
  }
  // Same map and same order as in the first pass, so the fonts land on the numbers already given
  // to the pages.
  for (const auto& [key, used] : used_) {
    const auto style = key.first == 1 ? StandardFont::HelveticaBold : StandardFont::Helvetica;
    if (key.second == kStandardFace) {
      object("<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(StandardFontName(style)) +
             " /Encoding /WinAnsiEncoding >>");
      continue;
    }
    // The index was chosen while Text ran, so TextFaces has to return the same list now.
    const TrueTypeFace& face = *TextFaces(style)[key.second];
    const int n = static_cast<int>(offsets.size()) + 1;  // this font's first object
    auto ref = [&](int k) { return std::to_string(n + k) + " 0 R"; };
    // `subset->glyphs` runs parallel to `used.glyphs` and holds each glyph's number in the
    // embedded program, which need not be its number in the face.
    std::optional<FaceSubset> subset = face.Subset(used.glyphs);
    if (!subset) subset = WholeFace(face, used.glyphs);
    const std::string name =
        "/" + SubsetTag(face.PostScriptName(), used.glyphs) + "+" + face.PostScriptName();
    // Type0 font, CID font, descriptor, font program, glyph map, Unicode map.
    object("<< /Type /Font /Subtype /Type0 /BaseFont " + name +
           " /Encoding /Identity-H /DescendantFonts [" + ref(1) + "] /ToUnicode " + ref(5) + " >>");
    std::string widths;
    for (const int w : used.advances) widths += " " + std::to_string(w);
    // The widths start at code 1, one per code in order; /DW 0 covers the rest.
    object("<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name +
           " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
           " /FontDescriptor " +
           ref(2) + " /DW 0 /W [1 [" + widths + " ]] /CIDToGIDMap " + ref(4) + " >>");
    const FaceMetrics& m = face.Metrics();
    object("<< /Type /FontDescriptor /FontName " + name + " /Flags 4 /FontBBox [" +
           std::to_string(m.bbox[0]) + " " + std::to_string(m.bbox[1]) + " " +
           std::to_string(m.bbox[2]) + " " + std::to_string(m.bbox[3]) +
           "] /ItalicAngle 0 /Ascent " + std::to_string(m.ascent) + " /Descent " +
           std::to_string(m.descent) + " /CapHeight " + std::to_string(m.capHeight) + " /StemV " +
           (style == StandardFont::HelveticaBold ? "140" : "80") + " /FontFile2 " + ref(3) + " >>");
    const std::string program = subset ? subset->program : std::string();
    object(FlateStream(program, " /Length1 " + std::to_string(program.size())));
    // Code 0 and every code to its glyph of the subset (two bytes each).
    std::string glyphMap(2 * (used.glyphs.size() + 1), '\0');
    // Without a font program the map stays all zero. Otherwise code 1 fills bytes 2 and 3, high
    // byte first: glyph 300 is stored as 1 and 44.
    for (size_t i = 0; subset && i < subset->glyphs.size(); ++i) {
      glyphMap[2 * (i + 1)] = static_cast<char>(subset->glyphs[i] >> 8);
      glyphMap[2 * (i + 1) + 1] = static_cast<char>(subset->glyphs[i] & 0xFF);
    }
    object(FlateStream(glyphMap));
    object(FlateStream(ToUnicodeMap(used.characters)));
  }

  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (const size_t o : offsets) {
    // Each entry has to be exactly 20 bytes, hence the space before the newline: the first object,
    // at byte 15, gives "0000000015 00000 n ".
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string PdfDate(int year, int month, int day, int hour, int minute, int second,
                    long utcOffsetSeconds) {
  char buffer[48];
  // The sign is taken first because labs drops it. 19800 seconds become 330 minutes and +05'30'; a
  // part of a minute is cut off.
  const char sign = utcOffsetSeconds < 0 ? '-' : '+';
  const long offset = std::labs(utcOffsetSeconds) / 60;
  std::snprintf(buffer, sizeof buffer, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", year, month, day,
                hour, minute, second, sign, offset / 60, offset % 60);
  return buffer;
}

}  // namespace taviron
