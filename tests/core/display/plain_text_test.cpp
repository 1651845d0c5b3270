// Plain text of display lists and word grids, as Copy and the command-line
// tool give them.
#include "core/display/plain_text.h"

#include <gtest/gtest.h>

namespace taviron {
namespace {

TEST(DisplayListLines, TextsAtOneHeightAreOneLineLeftToRight) {
  struct Case {
    const char* what;
    DisplayList list;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases;
  {
    DisplayList l;  // listed out of order, a line item, a continuation
    l.Text(3000, 500, "right");
    l.Text(100, 500, "left");
    l.Line(0, 0, 9000, 9000);
    l.Text(100, 200, "top");
    l.ContinueText(" oC", kBlack, -40);
    cases.push_back({"twips, y downward", l, {"top oC", "left\tright"}});
  }
  {
    DisplayList l;  // y grows upward: the largest y is the top line
    l.SetUserScale({0, 100, 10, 0});
    l.Text(1, 10, "low");
    l.Text(1, 90, "high");
    cases.push_back({"user scale, y upward", l, {"high", "low"}});
  }
  {
    DisplayList l;  // equal positions keep the order they were listed in
    l.Text(0, 0, "a");
    l.Text(0, 0, "b");
    l.ContinueText("c");
    cases.push_back({"same place", l, {"a\tbc"}});
  }
  {
    DisplayList l;  // a continuation with nothing before it
    l.ContinueText("alone");
    l.Text(50, 0, "next");
    cases.push_back({"orphan continuation", l, {"alone\tnext"}});
  }
  {
    DisplayList l;
    l.Line(0, 0, 1, 1);
    cases.push_back({"lines only", l, {}});
  }
  for (const Case& c : cases) EXPECT_EQ(DisplayListLines(c.list), c.lines) << c.what;
}

TEST(WordGridLines, EightToALineTheLastOneShort) {
  std::vector<std::string> values;
  for (int i = 1; i <= 10; ++i) values.push_back(std::to_string(i));
  EXPECT_EQ(WordGridLines(values), (std::vector<std::string>{"1\t2\t3\t4\t5\t6\t7\t8", "9\t10"}));
  EXPECT_EQ(WordGridLines({"a", "b", "c"}, 3), (std::vector<std::string>{"a\tb\tc"}));
  EXPECT_TRUE(WordGridLines({}).empty());
  EXPECT_EQ(WordGridLines({"x", "", "y"}, 8), (std::vector<std::string>{"x\t\ty"}));
}

TEST(JoinLines, NoLineFeedAfterTheLast) {
  EXPECT_EQ(JoinLines({}), "");
  EXPECT_EQ(JoinLines({"a", "", "b"}), "a\n\nb");
  EXPECT_EQ(TabSeparated({"a", "", "b"}), "a\t\tb");
}

}  // namespace
}  // namespace taviron
