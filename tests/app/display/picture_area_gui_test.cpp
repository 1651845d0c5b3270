/*
 * Draws display lists on a picture area that is never shown and checks what comes out, as pixels
 * and as plain text. The drawing tests fill a DisplayList, hand it over with SetDisplayList, grab
 * the widget through Render and look for pure colours in the image. Giving each item its own
 * colour lets ColourBox tell the runs of text apart. Expected places go through the same twips
 * conversion as the widget, so the checks hold at whatever resolution the platform reports.
 */
#include "app/display/picture_area_widget.h"

#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

namespace taviron {
namespace {

// Bounding box of the pixels of one colour in an image (empty if none).
QRect ColourBox(const QImage& image, QColor colour) {
  // The box starts inside out, so right stays at -1 when nothing matches and the result is an
  // empty rectangle. Only exact matches count: blended pixels at the edge of a glyph are left out,
  // so the box can be slightly smaller than the ink.
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == colour) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  if (right < 0) return {};
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

// grab() paints the widget without a window on screen. RGB32 has no transparency, so its pixels
// compare equal to opaque colours.
QImage Render(PictureAreaWidget& w) {
  return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(PictureAreaGuiTest, TwipsMapToPixelsAtLogicalDpi) {
  QWidget w;
  const double dpi = w.logicalDpiX();
  // 1440 twips are one inch, so at 96 dpi this expects 96 pixels, and the 720 twips below expect
  // 48.
  EXPECT_EQ(TwipsToPixelsX(&w, 1440), static_cast<int>(dpi + 0.5));
  EXPECT_EQ(TwipsToPixelsY(&w, 720), static_cast<int>(w.logicalDpiY() / 2 + 0.5));
  // Whole pixels lose the fraction, so the way back may be off by up to one pixel, which is 15
  // twips at 96 dpi.
  EXPECT_NEAR(PixelsToTwipsX(&w, TwipsToPixelsX(&w, 2880)), 2880, 1440 / dpi);
  PictureAreaWidget area;
  area.SetSizeTwips(2880, 1440);
  EXPECT_EQ(area.width(), TwipsToPixelsX(&area, 2880));
  EXPECT_EQ(area.height(), TwipsToPixelsY(&area, 1440));
}

TEST(PictureAreaGuiTest, TextIsDrawnAtItsPlaceInItsColour) {
  PictureAreaWidget area;
  area.SetSizeTwips(6000, 2000);
  DisplayList list;
  list.Text(1440, 720, "RED", kRed, Anchor::Left, 12);
  list.Text(4320, 720, "BLUE", kBlue, Anchor::Right, 12);
  area.SetDisplayList(list);
  const QImage image = Render(area);

  const QRect red = ColourBox(image, QColor(255, 0, 0));
  ASSERT_FALSE(red.isEmpty());
  const int x0 = TwipsToPixelsX(&area, 1440), y0 = TwipsToPixelsY(&area, 720);
  // A glyph's ink seldom starts exactly at the text's origin, hence the few pixels of slack.
  EXPECT_NEAR(red.left(), x0, 3);
  EXPECT_GE(red.top(), y0);  // y is the top of the text
  EXPECT_LT(red.top(), y0 + 12);

  const QRect blue = ColourBox(image, QColor(0, 0, 255));
  ASSERT_FALSE(blue.isEmpty());
  EXPECT_NEAR(blue.right(), TwipsToPixelsX(&area, 4320), 3);  // right-aligned on x
  EXPECT_LT(blue.left(), TwipsToPixelsX(&area, 4320) - 10);
}

TEST(PictureAreaGuiTest, CenteredAndContinuedTexts) {
  PictureAreaWidget area;
  area.SetSizeTwips(6000, 2000);
  QFont font = area.font();
  font.setPointSize(12);
  area.SetBaseFont(font);
  DisplayList list;
  // No size is given here, so these texts take the base font, the same one that measures the black
  // run below.
  list.Text(3000, 200, "MMMM", kRed, Anchor::Center);
  list.Text(720, 1000, "WW", kBlack);
  list.ContinueText("WW", kBlue, -100);
  area.SetDisplayList(list);
  const QImage image = Render(area);

  const QRect red = ColourBox(image, QColor(255, 0, 0));
  ASSERT_FALSE(red.isEmpty());
  EXPECT_NEAR(red.center().x(), TwipsToPixelsX(&area, 3000), 3);

  // The continuation starts where the black text ends, raised by 100 twips.
  const QFontMetrics fm(font, &area);
  const QRect blue = ColourBox(image, QColor(0, 0, 255));
  ASSERT_FALSE(blue.isEmpty());
  const int blackEnd = TwipsToPixelsX(&area, 720) + fm.horizontalAdvance("WW");
  EXPECT_NEAR(blue.left(), blackEnd, 3);
  const QRect black = ColourBox(image, QColor(0, 0, 0));
  ASSERT_FALSE(black.isEmpty());
  // Both runs show the same letters in the same font, so their tops differ by the raise alone:
  // about 7 pixels at 96 dpi.
  EXPECT_NEAR(black.top() - blue.top(), TwipsToPixelsY(&area, 100), 2);
}

TEST(PictureAreaGuiTest, UserScaleWithYGrowingUpwardFollowsTheWidgetSize) {
  PictureAreaWidget area;
  area.resize(200, 100);
  DisplayList list;
  list.SetUserScale({0, 10, 100, 0});  // y = 10 at the top, 0 at the bottom
  list.Line(0, 0, 100, 10, kRed);      // bottom-left to top-right
  area.SetDisplayList(list);
  const auto redNear = [](const QImage& image, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (image.pixelColor(x, y + dy) == QColor(255, 0, 0)) return true;
    }
    return false;
  };
  QImage image = Render(area);
  // Pixel 20 of 200 is x = 10 in user units, where the line has y = 1; that is a tenth of the
  // height from the bottom, pixel 90 of 100.
  EXPECT_TRUE(redNear(image, 20, 90));
  EXPECT_TRUE(redNear(image, 100, 50));
  EXPECT_TRUE(redNear(image, 180, 10));
  EXPECT_FALSE(redNear(image, 100, 20));

  area.resize(400, 100);  // the drawing stretches with the area
  image = Render(area);
  EXPECT_TRUE(redNear(image, 200, 50));
  // At double width pixel 100 is x = 25, where the line runs near pixel 75, so the old middle is
  // no longer red.
  EXPECT_FALSE(redNear(image, 100, 50));
}

TEST(PictureAreaGuiTest, PlainTextOrdersLinesByYAndJoinsContinuations) {
  PictureAreaWidget area;
  DisplayList list;
  list.Text(2000, 250, "second-right");
  list.Text(200, 250, "second-left");
  list.Text(200, 0, "first");
  list.ContinueText("o", kBlack, -40, 6);
  list.ContinueText("C");
  list.Line(0, 0, 10, 10);
  area.SetDisplayList(list);
  // The items were added out of order: rows sort by y, texts in a row by x with a tab between. The
  // raised "o" stays in the row of the text it continues, and the line adds nothing.
  EXPECT_EQ(area.PlainText(), "firstoC\nsecond-left\tsecond-right");

  DisplayList upward;
  // Here a larger y is higher up, so the rows must follow their place on the screen, not the raw y
  // value.
  upward.SetUserScale({0, 100, 100, 0});
  upward.Text(0, 10, "bottom");
  upward.Text(0, 90, "top");
  area.SetDisplayList(upward);
  EXPECT_EQ(area.PlainText(), "top\nbottom");

  area.Clear();
  EXPECT_TRUE(area.List().Empty());
  EXPECT_EQ(area.PlainText(), "");
}

}  // namespace
}  // namespace taviron
