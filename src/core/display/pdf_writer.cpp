#include "core/display/pdf_writer.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace taviron {

namespace {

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

}  // namespace

PdfWriter::Page& PdfWriter::Current() {
  if (pages_.empty()) BeginPage(595.28, 841.89);
  return pages_.back();
}

void PdfWriter::BeginPage(double width, double height) { pages_.push_back({width, height, {}}); }

void PdfWriter::Text(double x, double baseline, StandardFont font, double size, PdfColor color,
                     std::string_view utf8) {
  Page& p = Current();
  p.content += "BT /" + std::string(font == StandardFont::HelveticaBold ? "F2 " : "F1 ") +
               Num(size) + " Tf " + ColorOperands(color) + " rg " + Num(x) + " " +
               Num(p.height - baseline) + " Td " + LiteralString(ToWinAnsi(utf8)) + " Tj ET\n";
}

void PdfWriter::FillRect(double x, double top, double width, double height, PdfColor color) {
  Page& p = Current();
  p.content += ColorOperands(color) + " rg " + Num(x) + " " + Num(p.height - top - height) + " " +
               Num(width) + " " + Num(height) + " re f\n";
}

void PdfWriter::Line(double x1, double y1, double x2, double y2, double lineWidth, PdfColor color) {
  Page& p = Current();
  p.content += Num(lineWidth) + " w " + ColorOperands(color) + " RG " + Num(x1) + " " +
               Num(p.height - y1) + " m " + Num(x2) + " " + Num(p.height - y2) + " l S\n";
}

std::string PdfWriter::Finish() const {
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;  // of objects 1..n
  auto object = [&](const std::string& body) {
    offsets.push_back(out.size());
    out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  // Objects 1..5: catalog, page tree, the two fonts, document information;
  // then each page and its contents.
  const int firstPage = 6;
  std::string kids;
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (i > 0) kids += ' ';
    kids += std::to_string(firstPage + 2 * static_cast<int>(i)) + " 0 R";
  }
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>");
  for (StandardFont f : {StandardFont::Helvetica, StandardFont::HelveticaBold}) {
    object("<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(StandardFontName(f)) +
           " /Encoding /WinAnsiEncoding >>");
  }
  std::string info = "<< /Producer " + TextString(info_.creator);
  if (!info_.title.empty()) info += " /Title " + TextString(info_.title);
  if (!info_.creator.empty()) info += " /Creator " + TextString(info_.creator);
  if (!info_.creationDate.empty()) info += " /CreationDate " + LiteralString(info_.creationDate);
  object(info + " >>");
  for (size_t i = 0; i < pages_.size(); ++i) {
    const Page& p = pages_[i];
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Num(p.width) + " " + Num(p.height) +
           "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents " +
           std::to_string(firstPage + 2 * static_cast<int>(i) + 1) + " 0 R >>");
    object("<< /Length " + std::to_string(p.content.size()) + " >>\nstream\n" + p.content +
           "endstream");
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (const size_t o : offsets) {
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R /Info 5 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string PdfDate(int year, int month, int day, int hour, int minute, int second,
                    long utcOffsetSeconds) {
  char buffer[48];
  const char sign = utcOffsetSeconds < 0 ? '-' : '+';
  const long offset = std::labs(utcOffsetSeconds) / 60;
  std::snprintf(buffer, sizeof buffer, "D:%04d%02d%02d%02d%02d%02d%c%02ld'%02ld'", year, month, day,
                hour, minute, second, sign, offset / 60, offset % 60);
  return buffer;
}

}  // namespace taviron
