// The report layout: a long table breaks between rows, under its heading
// row again, on A4 and Letter; every page has its footer; text wraps at
// spaces and path separators, and a very long path never runs over the
// footer.
#include "core/shorttest/test_report_layout.h"

#include <gtest/gtest.h>

#include <map>

namespace taviron {
namespace {

// A report with one section whose table has `rows` rows of three lines.
TestReport LongReport(int rows) {
  TestReport r;
  r.title = "Short (air) Test Report: Cruise Phase Mode";
  r.resultLabel = "Test Result   -  ";
  r.resultText = "Passed";
  r.startCaption = "Test started at Lander time 5000 seconds";
  r.facts = {{"Recording", "/data/" + std::string(300, 'r') + "/css.dat"}};
  r.program = "Taviron EGSE 1.0";
  r.madeAt = "2024-06-11 14:03:27 +0200";
  ReportTable t;
  t.columns = {{"", CellAlign::Center},
               {"Item", CellAlign::Left},
               {"Notes", CellAlign::Left},
               {"Test Result", CellAlign::Left}};
  for (int k = 1; k <= rows; ++k) {
    const std::string name = "row " + std::to_string(k);
    ReportRow row;
    row.failed = k % 7 == 0;
    row.cells = {{{{row.failed ? "**" : "", true, row.failed}}},
                 {{{name}}},
                 {{{name + " first"}, {name + " second"}, {name + " third"}}},
                 {{{row.failed ? "Fail" : "Pass"}}}};
    t.rows.push_back(std::move(row));
  }
  r.sections = {{"Long", {t}}};
  r.signatureFields = {"Tested by", "Signature", "Date"};
  return r;
}

class LongTable : public ::testing::TestWithParam<PaperSize> {};

TEST_P(LongTable, BreaksBetweenRowsUnderItsHeadingRowAgain) {
  const int rows = 120;
  const ReportLayout layout = LayOutTestReport(LongReport(rows), GetParam());
  const auto [width, height] = PaperPoints(GetParam());
  EXPECT_EQ(layout.width, width);
  EXPECT_EQ(layout.height, height);
  const int pages = static_cast<int>(layout.pages.size());
  ASSERT_GE(pages, 3);

  std::map<std::string, int> pageOf;  // line text -> page
  std::map<std::string, double> baselineOf;
  for (int p = 0; p < pages; ++p) {
    const LaidOutPage& page = layout.pages[static_cast<size_t>(p)];
    int headings = 0, headers = 0;
    bool footer = false;
    for (const PageText& t : page.texts) {
      pageOf[t.text] = p;
      baselineOf[t.text] = t.baseline;
      headings += t.text == (p == 0 ? "Long" : "Long (continued)") ? 1 : 0;
      headers += t.text == "Item" ? 1 : 0;
      footer = footer || t.text == "Page " + std::to_string(p + 1) + " of " + std::to_string(pages);
      if (t.text.rfind("row ", 0) == 0) {
        // Table text stays above the footer.
        EXPECT_LT(t.baseline, height - 45) << t.text;
      }
    }
    EXPECT_TRUE(footer) << "page " << p + 1;
    // Every page up to the one with the last row starts the table again.
    const bool lastRowSeen = pageOf.count("row " + std::to_string(rows)) > 0;
    if (!lastRowSeen || pageOf.at("row " + std::to_string(rows)) == p) {
      EXPECT_EQ(headings, 1) << "page " << p + 1;
      EXPECT_EQ(headers, 1) << "page " << p + 1;
    }
  }
  int previousPage = 0;
  for (int k = 1; k <= rows; ++k) {
    const std::string name = "row " + std::to_string(k);
    ASSERT_TRUE(pageOf.count(name)) << name;
    const int p = pageOf[name];
    for (const char* line : {" first", " second", " third"}) {
      EXPECT_EQ(pageOf[name + line], p) << name << line;
    }
    EXPECT_LT(baselineOf[name + " first"], baselineOf[name + " second"]);
    EXPECT_GE(p, previousPage);
    previousPage = p;
  }
  // The sign-off comes after the last row.
  EXPECT_GE(pageOf["Tested by"], pageOf["row " + std::to_string(rows)]);
}

INSTANTIATE_TEST_SUITE_P(Papers, LongTable, ::testing::Values(PaperSize::A4, PaperSize::Letter),
                         [](const auto& info) { return std::string(PaperSizeName(info.param)); });

TEST(ReportTableWidth, AWideTableShrinksToThePaper) {
  TestReport r = LongReport(3);
  ReportTable& t = r.sections[0].tables[0];
  t.columns.clear();
  for (int c = 0; c < 14; ++c)
    t.columns.push_back({"Column " + std::to_string(c), CellAlign::Right});
  for (ReportRow& row : t.rows) {
    row.cells.clear();
    for (int c = 0; c < 14; ++c) row.cells.push_back({{{"-100000.25"}}});
  }
  const ReportLayout layout = LayOutTestReport(r, PaperSize::A4);
  std::vector<const PageText*> cells;
  for (const PageText& text : layout.pages[0].texts) {
    if (text.text == "-100000.25") cells.push_back(&text);
  }
  ASSERT_EQ(cells.size(), 3u * 14);
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_LE(cells[i]->x + cells[i]->width, layout.width - 40);
    if (i % 14 > 0) {
      EXPECT_LE(cells[i - 1]->x + cells[i - 1]->width, cells[i]->x);
    }
    EXPECT_LT(cells[i]->size, 8.5);  // a smaller type than a table that fits
  }
}

// A recording path of 3,770 characters wraps inside the page, goes on over
// the next pages when it is taller than one, never runs over the footer,
// and its lines give the whole path back.
TEST(LongPath, WrapsInsideThePageAndNeverOverTheFooter) {
  auto path = [](const std::string& component) {
    std::string p;
    while (p.size() + component.size() + 1 <= 3770) p += "/" + component;
    return p + std::string(3770 - p.size(), 'z');
  };
  const std::string cases[] = {
      path("ab"),                              // many short folders
      path(std::string(200, 'W')),             // wide letters, broken inside words
      path("\u6D4B\u8BD5\u6D4B\u8BD5\u6D4B"),  // 3-byte characters as wide as the type
      std::string(3770, 'M'),                  // no separator at all
  };
  for (const PaperSize paper : {PaperSize::A4, PaperSize::Letter}) {
    for (const std::string& p : cases) {
      SCOPED_TRACE(std::string(PaperSizeName(paper)) + " " + p.substr(0, 12));
      TestReport r = LongReport(0);
      r.sections.clear();
      r.facts = {{"Recording", p}, {"Format", "CSS"}};
      const ReportLayout layout = LayOutTestReport(r, paper);
      std::string joined;
      for (const LaidOutPage& page : layout.pages) {
        for (const PageText& t : page.texts) {
          const bool footer = t.baseline > layout.height - 40;
          if (!footer) {
            EXPECT_LE(t.baseline + 0.25 * t.size, layout.height - 40) << t.text;
          }
          EXPECT_GE(t.x, 48 - 0.01);
          EXPECT_LE(t.x + t.width, layout.width - 48 + 0.01) << t.text;
          if (t.font == StandardFont::Helvetica && t.size == 9 && t.text != "CSS") {
            joined += t.text;
          }
        }
      }
      EXPECT_EQ(joined, p);
    }
  }
}

double W(const std::string& text) { return TextWidth(StandardFont::Helvetica, 10, text); }

TEST(WrapText, BreaksAtSpacesThenAfterSeparatorsThenInsideAWord) {
  struct Case {
    std::string text;
    double width;
    std::vector<std::string> lines;  // empty: only the properties below
  };
  const double ten = W("abcdefghij");
  const Case cases[] = {
      {"short", ten, {"short"}},
      {"abcde fghij klmno", ten, {"abcde", "fghij", "klmno"}},
      {"ab   cd", ten, {"ab   cd"}},
      {"/data/tests/css.dat", W("/data/tests/"), {"/data/tests/", "css.dat"}},
      {"C:\\EGSE\\Test Ranges\\CSS EAFT Mode.txt", W("C:\\EGSE\\Test "), {}},
      {"abcdefghijklmnopqrstuvwxyz", ten, {}},
      {"\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5\u00B5",
       W("\u00B5\u00B5\u00B5"),
       {"\u00B5\u00B5\u00B5", "\u00B5\u00B5\u00B5", "\u00B5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<std::string> lines = WrapText(c.text, StandardFont::Helvetica, 10, c.width);
    if (!c.lines.empty()) {
      EXPECT_EQ(lines, c.lines);
    }
    // Every line fits and nothing but spaces at the breaks is lost.
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(W(line), c.width + 1e-9) << line;
      joined += line;
    }
    std::string expected;
    for (const char ch : c.text) {
      if (ch != ' ') expected += ch;
    }
    std::string got;
    for (const char ch : joined) {
      if (ch != ' ') got += ch;
    }
    EXPECT_EQ(got, expected);
  }
  EXPECT_TRUE(WrapText("", StandardFont::Helvetica, 10, ten).empty());
  // A word wider than the line is filled character by character.
  const std::vector<std::string> word =
      WrapText("abcdefghijklmnopqrstuvwxyz", StandardFont::Helvetica, 10, ten);
  ASSERT_GE(word.size(), 3u);
  for (size_t i = 0; i + 1 < word.size(); ++i) {
    EXPECT_GT(W(word[i] + word[i + 1].substr(0, 1)), ten) << word[i];
  }
}

}  // namespace
}  // namespace taviron
