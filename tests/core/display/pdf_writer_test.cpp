// The PDF writer, read back by Debian's poppler-utils: Unicode text in
// embedded font subsets, the cross-reference table, the page sizes, and
// the character widths that the layout measures with against those the
// reader uses.
#include "core/display/pdf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "core/display/report_faces.h"
#include "support/report_text.h"
#include "support/temp_dir.h"

namespace taviron {
namespace {

namespace fs = std::filesystem;
using namespace testing_report;

class PdfWriterTest : public ::testing::Test {
 protected:
  void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
  test::TempDir tmp_{"pdf"};
  std::string path_ = tmp_.Path("out.pdf");
};

TEST_F(PdfWriterTest, TextReadsBackAsWrittenInEmbeddedSubsets) {
  ASSERT_FALSE(TextFaces(StandardFont::Helvetica).empty()) << "fonts-liberation2 is installed";
  PdfWriter pdf;
  pdf.BeginPage(595.28, 841.89);
  const std::vector<std::string> texts = {
      "Temperatures (\u00B0C) and \u00B5A", "a (b) \\ c) (", "\u20AC 5 \u2013 \u201Cquoted\u201D",
      "Gr\u00FC\u00DFe \u00E9t\u00E9",
      // Latin, Greek, Chinese and Cyrillic in one name: three faces.
      "Pr\u00FCfung_\u0394_\u6D4B\u8BD5_\u0422\u0435\u0441\u0442.css",
      "\u2713 \u2264 \u2265 \u65E5\u672C\u8A9E \uD55C\uAE00",
      // In no face: the missing-glyph box, read back all the same.
      "box \U0001F6F0 end"};
  double y = 100;
  for (const std::string& t : texts) {
    pdf.Text(50, y, StandardFont::Helvetica, 10, {}, t);
    y += 20;
  }
  pdf.Text(50, y, StandardFont::HelveticaBold, 10, {255, 0, 0}, "Fail \u6D4B\u8BD5");
  Write(pdf.Finish());
  const std::vector<std::string> lines = PdfLines(path_);
  for (const std::string& t : texts) EXPECT_TRUE(HasLine(lines, t)) << t;
  EXPECT_TRUE(HasLine(lines, "Fail \u6D4B\u8BD5"));

  // Every font is a TrueType subset in the file, with its Unicode map.
  const std::string fonts = CommandOutput("pdffonts " + ShellQuoted(path_));
  const std::regex font(R"(\n[A-Z]{6}\+(\S+) +CID TrueType +Identity-H +yes +yes +yes )");
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(fonts.begin(), fonts.end(), font);
       it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"LiberationSans", "DejaVuSans", "DroidSansFallback",
                                             "LiberationSans-Bold", "DroidSansFallback"}))
      << fonts;
}

TEST_F(PdfWriterTest, CharactersOutsideTheEncodingBecomeQuestionMarks) {
  EXPECT_EQ(ToWinAnsi("ok \u2713 \xFF end\tx"), "ok ? ? end x");
  EXPECT_EQ(ToWinAnsi("\u00B0\u00B5"), "\xB0\xB5");
  EXPECT_EQ(ToWinAnsi("\u20AC\u2014"), "\x80\x97");
}

TEST_F(PdfWriterTest, CrossReferencePointsAtEveryObjectAndPagesKeepTheirSize) {
  PdfWriter pdf;
  pdf.SetInfo({"Report (\u00B0C)", "Taviron EGSE 1.0", "D:20240611140327+02'00'"});
  pdf.BeginPage(595.28, 841.89);
  pdf.Text(40, 40, StandardFont::Helvetica, 9, {}, "first");
  pdf.FillRect(40, 60, 100, 20, {230, 230, 230});
  pdf.BeginPage(612, 792);
  pdf.Line(40, 40, 200, 40, 0.5, {});
  pdf.Text(40, 60, StandardFont::Helvetica, 9, {}, "second");
  const std::string bytes = pdf.Finish();
  Write(bytes);

  const size_t start = bytes.rfind("startxref\n");
  ASSERT_NE(start, std::string::npos);
  const size_t xref = std::stoul(bytes.substr(start + 10));
  ASSERT_EQ(bytes.compare(xref, 5, "xref\n"), 0);
  std::istringstream table(bytes.substr(xref + 5));
  int first = -1, count = 0;
  table >> first >> count;
  ASSERT_EQ(first, 0);
  std::string offset, generation, kind;
  table >> offset >> generation >> kind;  // the free entry
  for (int n = 1; n < count; ++n) {
    table >> offset >> generation >> kind;
    ASSERT_EQ(kind, "n");
    const std::string object = std::to_string(n) + " 0 obj";
    EXPECT_EQ(bytes.compare(std::stoul(offset), object.size(), object), 0) << n;
  }
  EXPECT_EQ(PdfPageCount(path_), 2);
  const std::string info = CommandOutput("pdfinfo -f 1 -l 2 " + ShellQuoted(path_));
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Page +1 size: +595\.28 x 841\.89 pts)")))
      << info;
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Page +2 size: +612 x 792 pts)"))) << info;
  EXPECT_TRUE(std::regex_search(info, std::regex("Title: +Report \\(\u00B0C\\)"))) << info;
  EXPECT_EQ(PdfLines(path_, 2), (std::vector<std::string>{"second"}));
}

// The reader places the glyphs by the widths the document gives: the box
// of a word must be as wide as the layout measures it.  Every character of
// the WinAnsi encoding and some of other scripts, in both styles, between
// two x.
TEST_F(PdfWriterTest, MeasuredWidthsAgreeWithTheReader) {
  struct Word {
    StandardFont font;
    int code;
    std::string text;
  };
  std::vector<Word> words;
  for (const StandardFont font : {StandardFont::Helvetica, StandardFont::HelveticaBold}) {
    for (int code = 33; code <= 255; ++code) {
      const char32_t c = WinAnsiCodePoint(static_cast<unsigned char>(code));
      // Undefined codes, and the no-break space and soft hyphen, which end
      // no word, are left out.
      if (c == 0 || c == 0xA0 || c == 0xAD) continue;
      words.push_back({font, code, "x" + Utf8Text(std::u32string(1, c)) + "x"});
    }
    for (const char32_t c : {U'\u0394', U'\u0422', U'\u6D4B', U'\u2713', U'\uAE00'}) {
      words.push_back({font, static_cast<int>(c), "x" + Utf8Text(std::u32string(1, c)) + "x"});
    }
  }
  PdfWriter pdf;
  for (size_t i = 0; i < words.size(); ++i) {
    const size_t onPage = i % 300;
    if (onPage == 0) pdf.BeginPage(595.28, 841.89);
    const double x = 20 + static_cast<double>(onPage % 10) * 55;
    const double y = 30 + static_cast<double>(onPage / 10) * 25;
    pdf.Text(x, y, words[i].font, 10, {}, words[i].text);
  }
  Write(pdf.Finish());
  const std::string boxes = CommandOutput("pdftotext -bbox " + ShellQuoted(path_) + " -");
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)")re");
  std::vector<double> widths;
  for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word);
       it != std::sregex_iterator(); ++it) {
    widths.push_back(std::stod((*it)[2]) - std::stod((*it)[1]));
  }
  ASSERT_EQ(widths.size(), words.size());
  for (size_t i = 0; i < words.size(); ++i) {
    EXPECT_NEAR(widths[i], TextWidth(words[i].font, 10, words[i].text), 0.01)
        << StandardFontName(words[i].font) << " code " << words[i].code;
  }
}

}  // namespace
}  // namespace taviron
