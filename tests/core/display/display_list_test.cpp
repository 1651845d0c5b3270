/*
 * Checks DisplayList, which records texts and lines in drawing order for something else to draw
 * later. Text, ContinueText and Line append items to one sequence that Items, Texts and FindText
 * read back. A list may also carry a user scale for its coordinates, and Clear and Append have
 * their own rules for it.
 */
#include "core/display/display_list.h"

#include <gtest/gtest.h>

namespace taviron {
namespace {

TEST(DisplayListTest, ItemsKeepTheirPlaceColourAnchorAndSize) {
  DisplayList list;
  // Without further arguments a text is anchored left with font size 0, meaning that no size was
  // set.
  list.Text(3210, 0, "0001", kRed);
  list.Text(500, 250, "12.5", kBlack, Anchor::Right, 10);
  list.ContinueText("o", kBlue, -60, 6);
  list.Line(0, 10, 100, 20, kRed);

  const auto& items = list.Items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].type, DisplayItem::Type::Text);
  EXPECT_EQ(items[0].x, 3210);
  EXPECT_EQ(items[0].y, 0);
  EXPECT_EQ(items[0].color, kRed);
  EXPECT_EQ(items[0].anchor, Anchor::Left);
  EXPECT_EQ(items[0].fontSize, 0);

  EXPECT_EQ(items[1].anchor, Anchor::Right);
  EXPECT_EQ(items[1].fontSize, 10);

  EXPECT_EQ(items[2].anchor, Anchor::Continue);
  EXPECT_EQ(items[2].y, -60);  // the raise, relative to the previous text
  EXPECT_EQ(items[2].color, kBlue);
  EXPECT_EQ(items[2].fontSize, 6);

  EXPECT_EQ(items[3].type, DisplayItem::Type::Line);
  EXPECT_EQ(items[3].x2, 100);
  EXPECT_EQ(items[3].y2, 20);
  EXPECT_EQ(items[3].color, kRed);
}

// Lines share the sequence with texts but hold none, so both lookups pass over them. FindText
// compares the whole string and gives nullptr when nothing matches.
TEST(DisplayListTest, FindTextAndTextsSkipLines) {
  DisplayList list;
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(list.FindText("x"), nullptr);
  list.Text(0, 0, " Complete HK");
  list.Line(0, 0, 1, 1);
  list.Text(0, 250, " Empty ");
  list.Text(0, 500, " Empty ");
  EXPECT_EQ(list.Texts(), (std::vector<std::string>{" Complete HK", " Empty ", " Empty "}));
  const DisplayItem* found = list.FindText(" Empty ");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->y, 250);                    // the first match
  EXPECT_EQ(list.FindText("Empty"), nullptr);  // spaces count
}

// The scale has to go with the items, or the next drawing would inherit coordinates it never asked
// for.
TEST(DisplayListTest, ClearDropsItemsAndScale) {
  DisplayList list;
  list.SetUserScale({0, 100, 10, 0});
  list.Text(1, 2, "a");
  ASSERT_TRUE(list.Scale().has_value());
  EXPECT_EQ(*list.Scale(), (UserScale{0, 100, 10, 0}));
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_FALSE(list.Scale().has_value());
}

// A list that already has items keeps its own scale, even if that is none, because its items rely
// on it. An empty list has nothing to protect and takes the scale of the appended one.
TEST(DisplayListTest, AppendAddsItemsAndKeepsTheTargetsScale) {
  DisplayList scaled;
  scaled.SetUserScale({0, 1, 1, 0});
  scaled.Text(0.5, 0.5, "b");

  DisplayList twips;
  twips.Text(0, 0, "a");
  twips.Append(scaled);
  EXPECT_EQ(twips.Texts(), (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(twips.Scale().has_value());

  DisplayList empty;
  empty.Append(scaled);
  ASSERT_TRUE(empty.Scale().has_value());
  EXPECT_EQ(*empty.Scale(), *scaled.Scale());
}

}  // namespace
}  // namespace taviron
