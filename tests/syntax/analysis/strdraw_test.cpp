// Single-line text measuring and drawing on a canvas.
#include <gtest/gtest.h>

#include "platform/gui/Graphics.h"
#include "syntax/analysis/vqStrUtils.h"

namespace {

// Checks TextExtentOf and DrawTextAt on a bitmap in memory: a measured part has to equal the
// canvas's own extent of the same characters, and drawing has to leave marks without moving the
// pen.
TEST(StrDraw, MeasuresAPartAndDrawsWithoutMovingThePen) {
  TBitmap bmp;
  bmp.SetWidth(200);
  bmp.SetHeight(40);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Rect(0, 0, 200, 40));
  TSize part, whole, tail, none;
  TextExtentOf(c, u"abcdef", 2, 3, part);
  EXPECT_EQ(part, c->TextExtent(u"bcd"));
  EXPECT_GT(part.cx, 0);
  EXPECT_GT(part.cy, 0);
  // A Count of -1 measures to the end of the text.
  TextExtentOf(c, u"abcdef", 1, -1, whole);
  EXPECT_EQ(whole, c->TextExtent(u"abcdef"));
  TextExtentOf(c, u"abcdef", 4, 99, tail);
  EXPECT_EQ(tail, c->TextExtent(u"def")) << "Count cut at the end";
  TextExtentOf(c, u"abc", 9, 2, none);
  EXPECT_EQ(none.cx, 0);

  c->MoveTo(5, 7);
  c->Font()->SetColor(clBlack);
  DrawTextAt(c, 10, 5, u"&Wide");
  EXPECT_EQ(c->GetPenPos(), (TPoint{5, 7}));
  // Searches from the drawing origin; the bitmap was filled with white, so another colour means
  // ink.
  bool inked = false;
  for (Integer x = 10; x < 10 + c->TextExtent(u"&Wide").cx && !inked; ++x)
    for (Integer y = 5; y < 5 + whole.cy && !inked; ++y) inked = c->GetPixel(x, y) != clWhite;
  EXPECT_TRUE(inked);
}

}  // namespace
