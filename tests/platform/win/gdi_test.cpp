/*
 * Draws into in-memory bitmaps and checks the outcome by reading back pixels, region membership,
 * text extents or decoded picture data. Most tests build a Canvas, draw through its DC and compare
 * GetPixel or Canvas::Raw with colours worked out by hand; the region tests work on handles alone,
 * and the picture tests pass through byte buffers. The tests share no variables, so each sets up
 * its own fonts, brushes and bitmaps. Pens, brushes and fonts that a test selects are swapped for
 * stock objects or the former object before they are deleted.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/win/Windows.h"

namespace {

// A memory DC on a fresh 32-bit bitmap filled with one colour.
struct Canvas {
  HDC DC;
  HBITMAP Bmp;
  // What the DC held before Bmp; the destructor needs it to get Bmp out of the DC again.
  HGDIOBJ Old;
  // CreateBitmap gets no initial bits, so it is the fill that gives the pixels a known starting
  // colour.
  Canvas(int W, int H, COLORREF Fill) {
    DC = CreateCompatibleDC(nullptr);
    Bmp = CreateBitmap(W, H, 1, 32, nullptr);
    Old = SelectObject(DC, Bmp);
    HBRUSH B = CreateSolidBrush(Fill);
    TRect R = Rect(0, 0, W, H);
    FillRect(DC, &R, B);
    // The brush was passed to FillRect and never selected, so it can go at once.
    DeleteObject(B);
  }
  ~Canvas() {
    // The bitmap has to leave the DC before it is deleted, so the old object goes back first and
    // the DC goes last.
    SelectObject(DC, Old);
    DeleteObject(Bmp);
    DeleteDC(DC);
  }
  // The bitmap's pixel, whatever the DC's clipping (GetPixel honours the clip).
  COLORREF Raw(int X, int Y) {
    std::uint32_t* P;
    int W, H;
    std::ptrdiff_t S;
    // Yields the pixel pointer, the size and the row stride. S counts 32-bit words, not bytes,
    // because it is added to a pointer to 32-bit words.
    GetBitmapPixels(Bmp, P, W, H, S);
    std::uint32_t V = P[Y * S + X];
    // A stored word has red in bits 16 to 23, while COLORREF keeps red in the low byte, so the
    // channels are reordered: 0x000AC81E becomes RGB(10, 200, 30). The top byte is dropped.
    return RGB((V >> 16) & 0xFF, (V >> 8) & 0xFF, V & 0xFF);
  }
  // Copies the top left W by H pixels row by row, so comparing two snapshots finds a change
  // anywhere in that area. It reads through GetPixel and therefore sees CLR_INVALID where the DC
  // is clipped.
  std::vector<COLORREF> Snapshot(int W, int H) {
    std::vector<COLORREF> V;
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) V.push_back(GetPixel(DC, X, Y));
    return V;
  }
};

}  // namespace

// Rubber-band frames depend on this: NOT (pen XOR destination) is its own inverse. With a black
// pen a red value of 10 becomes 245, and the second pass turns 245 back into 10.
TEST(Gdi, NotXorFrameTwiceRestoresPixels) {
  Canvas C(40, 40, RGB(10, 200, 30));
  // One pixel of another colour inside the later frame, so that the comparison would also notice
  // an interior repainted in the fill colour.
  SetPixel(C.DC, 5, 5, RGB(255, 0, 0));
  auto Before = C.Snapshot(40, 40);
  HPEN P = CreatePen(PS_SOLID, 1, 0);
  SelectObject(C.DC, P);
  // Without a brush, Rectangle draws the outline alone. A solid brush would go through the same
  // raster operation and change the interior.
  SelectObject(C.DC, GetStockObject(NULL_BRUSH));
  SetROP2(C.DC, R2_NOTXORPEN);
  // The right and bottom edges are exclusive, so the outline lies on rows and columns 2 and 29.
  Rectangle(C.DC, 2, 2, 30, 30);
  EXPECT_NE(C.Snapshot(40, 40), Before);
  EXPECT_EQ(GetPixel(C.DC, 2, 10), RGB(255 - 10, 255 - 200, 255 - 30));  // ~(black ^ dst)
  EXPECT_EQ(GetPixel(C.DC, 10, 10), RGB(10, 200, 30));                  // interior untouched
  Rectangle(C.DC, 2, 2, 30, 30);
  EXPECT_EQ(C.Snapshot(40, 40), Before);
  // A null rectangle has to be tolerated and leave no mark; the snapshot comparison below covers
  // this call too.
  DrawFocusRect(C.DC, nullptr);
  TRect F = Rect(1, 1, 20, 15);
  DrawFocusRect(C.DC, &F);
  // The focus rectangle is drawn by XOR, so a second identical call erases the first.
  DrawFocusRect(C.DC, &F);
  EXPECT_EQ(C.Snapshot(40, 40), Before);
  // The pen is still selected, so another one takes its place before it is deleted.
  SelectObject(C.DC, GetStockObject(BLACK_PEN));
  DeleteObject(P);
}

// Source, destination and brush are each one solid colour, so a single pixel shows the raster
// operation applied bit by bit. For SRCINVERT, red 0xF0 XOR 0xFF gives 0x0F.
TEST(Gdi, TernaryRopsTable) {
  struct Case {
    DWORD Rop;
    // Operands that an operation ignores are left at 0. MERGECOPY is source AND brush, so its
    // green is 0x0F AND 0xFF = 0x0F whatever the destination holds.
    COLORREF Src, Dst, Brush, Want;
  } Cases[] = {
      {SRCCOPY, RGB(1, 2, 3), RGB(9, 9, 9), 0, RGB(1, 2, 3)},
      {SRCINVERT, RGB(0xF0, 0x0F, 0xFF), RGB(0xFF, 0xFF, 0), 0, RGB(0x0F, 0xF0, 0xFF)},
      {SRCAND, RGB(0xF0, 0xFF, 0), RGB(0x3C, 0x0F, 0xFF), 0, RGB(0x30, 0x0F, 0)},
      {SRCPAINT, RGB(0xF0, 0, 0), RGB(0x0F, 0, 1), 0, RGB(0xFF, 0, 1)},
      {DSTINVERT, 0, RGB(0, 0x80, 0xFF), 0, RGB(0xFF, 0x7F, 0)},
      {PATINVERT, 0, RGB(0xFF, 0, 0), RGB(0xFF, 0xFF, 0), RGB(0, 0xFF, 0)},
      {PATCOPY, 0, RGB(1, 1, 1), RGB(7, 8, 9), RGB(7, 8, 9)},
      {BLACKNESS, 0, RGB(5, 5, 5), 0, 0},
      {WHITENESS, 0, RGB(5, 5, 5), 0, RGB(255, 255, 255)},
      {NOTSRCCOPY, RGB(0, 0xFF, 0x0F), 0, 0, RGB(0xFF, 0, 0xF0)},
      {MERGECOPY, RGB(0xFF, 0x0F, 0), 0, RGB(0x0F, 0xFF, 0xFF), RGB(0x0F, 0x0F, 0)},
  };
  for (const Case& K : Cases) {
    Canvas Src(4, 4, K.Src), Dst(4, 4, K.Dst);
    HBRUSH B = CreateSolidBrush(K.Brush);
    // Pattern operations read the brush selected in the destination DC, so it must be in place
    // before the blit.
    SelectObject(Dst.DC, B);
    BitBlt(Dst.DC, 0, 0, 4, 4, Src.DC, 0, 0, K.Rop);
    // The operation code streamed in hex tells which row of the table failed.
    EXPECT_EQ(GetPixel(Dst.DC, 1, 1), K.Want) << std::hex << K.Rop;
    SelectObject(Dst.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(B);
  }
}

// The clip is built in steps: an ellipse, minus a hole, then cut at x = 10. SaveDC comes before
// the last step, so restoring undoes the cut alone.
TEST(Gdi, ClipRegionsSaveRestoreAndMapping) {
  Canvas C(50, 50, RGB(255, 255, 255));
  HRGN R = CreateEllipticRgn(0, 0, 20, 20);
  SelectClipRgn(C.DC, R);
  // The hole covers rows and columns 8 to 11, in the middle of the ellipse.
  ExcludeClipRect(C.DC, 8, 8, 12, 12);
  int Saved = SaveDC(C.DC);
  IntersectClipRect(C.DC, 0, 0, 10, 50);
  TRect All = Rect(0, 0, 50, 50);
  FillRect(C.DC, &All, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(C.Raw(5, 10), 0u);                    // inside everything
  EXPECT_EQ(C.Raw(15, 10), RGB(255, 255, 255));   // cut by the intersect
  EXPECT_EQ(C.Raw(9, 9), RGB(255, 255, 255));     // excluded hole
  EXPECT_EQ(C.Raw(0, 0), RGB(255, 255, 255));     // outside the ellipse
  EXPECT_EQ(GetPixel(C.DC, 0, 0), CLR_INVALID);   // GetPixel sees through the clip only
  // The ellipse and the hole survive the restore, but the cut at x = 10 is gone, so (15, 10),
  // still white after the first fill, is painted by the next one.
  RestoreDC(C.DC, Saved);
  FillRect(C.DC, &All, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(C.DC, 15, 10), 0u);
  // GetClipRgn copies into an existing region, so an empty one is made for it to fill. It returns
  // 1 when a clip region is set and 0 when there is none.
  HRGN Got = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetClipRgn(C.DC, Got), 1);
  // (10, 2) lies in the ellipse above the hole, and (10, 10) lies in the hole.
  EXPECT_TRUE(PtInRegion(Got, 10, 2));
  EXPECT_FALSE(PtInRegion(Got, 10, 10));
  // This rectangle is wholly outside the 20 by 20 ellipse, so no part of it can be visible.
  TRect Probe = Rect(30, 30, 40, 40);
  EXPECT_FALSE(RectVisible(C.DC, &Probe));
  // A null region removes the clip. Without that, device pixel (0, 0), used below, would still be
  // outside the ellipse and could be neither written nor read.
  SelectClipRgn(C.DC, nullptr);
  EXPECT_EQ(GetClipRgn(C.DC, Got), 0);
  // Window origin shifts logical coordinates; anisotropic extents scale them.
  SetWindowOrgEx(C.DC, 10, 10, nullptr);
  // With the window origin at (10, 10), logical (10, 10) is device (0, 0); the read after the
  // origin is reset confirms it.
  SetPixel(C.DC, 10, 10, RGB(1, 2, 3));
  SetWindowOrgEx(C.DC, 0, 0, nullptr);
  EXPECT_EQ(GetPixel(C.DC, 0, 0), RGB(1, 2, 3));
  // The fixed mapping modes ignore attempts to set extents, so the mode has to change first.
  SetMapMode(C.DC, MM_ANISOTROPIC);
  SetWindowExtEx(C.DC, 10, 10, nullptr);
  SetViewportExtEx(C.DC, 20, 40, nullptr);
  TPoint P{5, 5};
  // The scale is 20 / 10 = 2 across and 40 / 10 = 4 down, which takes (5, 5) to (10, 20).
  LPtoDP(C.DC, &P, 1);
  EXPECT_EQ(P, (TPoint{10, 20}));
  DeleteObject(R);
  DeleteObject(Got);
}

TEST(Gdi, RegionArithmetic) {
  // A and B overlap in the square from 5 to 10. D has to exist before CombineRgn can write to it,
  // and its empty rectangle is replaced by each result.
  HRGN A = CreateRectRgn(0, 0, 10, 10), B = CreateRectRgn(5, 5, 15, 15), D = CreateRectRgn(0, 0, 0, 0);
  // The return value describes the shape of the result: the overlap is one rectangle, while the
  // XOR below leaves two separate corner pieces and so is complex.
  EXPECT_EQ(CombineRgn(D, A, B, RGN_AND), SIMPLEREGION);
  TRect Box;
  GetRgnBox(D, &Box);
  EXPECT_EQ(Box, Rect(5, 5, 10, 10));
  EXPECT_EQ(CombineRgn(D, A, B, RGN_XOR), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(D, 7, 7));
  EXPECT_TRUE(PtInRegion(D, 12, 12));
  CombineRgn(D, A, B, RGN_DIFF);
  // (2, 8) belongs to A alone and stays; (6, 6) is in both and is taken away.
  EXPECT_TRUE(PtInRegion(D, 2, 8));
  EXPECT_FALSE(PtInRegion(D, 6, 6));
  CombineRgn(D, A, B, RGN_OR);
  HRGN E = CreateRectRgn(0, 0, 0, 0);
  // The same union with its operands swapped. EqualRgn has to compare the area covered, not the
  // way it was built up.
  CombineRgn(E, B, A, RGN_OR);
  EXPECT_TRUE(EqualRgn(D, E));
  // RGN_AND needs two sources, so a missing one is reported as ERROR.
  EXPECT_EQ(CombineRgn(D, A, nullptr, RGN_AND), ERROR);
  for (HRGN R : {A, B, D, E}) DeleteObject(R);
}

// Many-rectangle regions (unions of scattered rectangles, a polygon) combined by
// every operation agree with the operation applied point by point.
TEST(Gdi, ComplexRegionsCombinePointByPoint) {
  unsigned Seed = 12345;
  // Returns a number from 0 to N - 1; N must be positive. The fixed seed makes failures
  // repeatable, and the high half is used because the low bits of such a generator repeat after
  // short periods.
  auto Next = [&Seed](int N) {
    Seed = Seed * 1103515245u + 12345u;
    return static_cast<int>((Seed >> 16) % static_cast<unsigned>(N));
  };
  // Unites Count rectangles, each 1 to 15 wide and high, with their top left corners from 0 to 49,
  // so no edge lies beyond 64. The caller owns the region returned.
  auto Scatter = [&](int Count) {
    HRGN R = CreateRectRgn(0, 0, 0, 0);
    for (int I = 0; I < Count; ++I) {
      int X = Next(50), Y = Next(50);
      HRGN Q = CreateRectRgn(X, Y, X + 1 + Next(15), Y + 1 + Next(15));
      // R is source and destination at once, which CombineRgn permits.
      CombineRgn(R, R, Q, RGN_OR);
      DeleteObject(Q);
    }
    return R;
  };
  // The outline crosses itself like a pentagram. Under ALTERNATE the middle counts as outside,
  // because a ray from (30, 30) to the right meets two edges, so this shape has a hole.
  TPoint Star[] = {{30, 0}, {38, 60}, {0, 20}, {60, 20}, {22, 60}};
  HRGN Shapes[] = {Scatter(30), Scatter(30), CreatePolygonRgn(Star, 5, ALTERNATE), CreateRectRgn(10, 10, 40, 40)};
  const int Modes[] = {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF};
  HRGN D = CreateRectRgn(0, 0, 0, 0);
  int Wrong = 0, Inside = 0;
  for (HRGN A : Shapes)
    for (HRGN B : Shapes)
      for (int Mode : Modes) {
        // The loops also pair each shape with itself, where XOR and DIFF must come out empty.
        CombineRgn(D, A, B, Mode);
        // The scan starts before 0 and ends after 64, so points leaking out past the shapes would
        // be counted as well.
        for (int Y = -1; Y < 66; ++Y)
          for (int X = -1; X < 66; ++X) {
            bool InA = PtInRegion(A, X, Y), InB = PtInRegion(B, X, Y);
            bool Want = Mode == RGN_AND ? InA && InB : Mode == RGN_OR ? InA || InB : Mode == RGN_XOR ? InA != InB
                                                                                                   : InA && !InB;
            // Mismatches are summed rather than asserted singly: 64 combinations of 67 by 67
            // points are about 287,000 checks.
            Wrong += PtInRegion(D, X, Y) != Want;
            Inside += Want;
          }
      }
  EXPECT_EQ(Wrong, 0);
  // With empty shapes Wrong would be 0 without proving anything, so a minimum of covered points is
  // required.
  EXPECT_GT(Inside, 10000);
  // A region equals itself rebuilt in another order.
  HRGN E = CreateRectRgn(0, 0, 0, 0), F = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(E, Shapes[0], Shapes[1], RGN_OR);
  CombineRgn(F, Shapes[1], Shapes[0], RGN_OR);
  EXPECT_TRUE(EqualRgn(E, F));
  for (HRGN R : Shapes) DeleteObject(R);
  for (HRGN R : {D, E, F}) DeleteObject(R);
}

// A family that is not installed falls back to fonts of the pitch it asks for.
TEST(Gdi, UnknownFamiliesFallBackByPitch) {
  Canvas C(10, 10, 0xFFFFFF);
  // Measures a narrow and a wide letter in the font chosen for the given pitch; equal widths mean
  // that it is a fixed-pitch one.
  auto Widths = [&](BYTE PitchAndFamily) {
    LOGFONTW LF = {};
    // A negative height asks for the height of the characters, not of the whole cell.
    LF.lfHeight = -14;
    LF.lfPitchAndFamily = PitchAndFamily;
    std::u16string N = u"No Such Family Here";
    // The name is copied without its terminator; the zeros LF was initialised with end the string.
    std::copy(N.begin(), N.end(), LF.lfFaceName);
    HFONT F = CreateFontIndirectW(&LF);
    HGDIOBJ Old = SelectObject(C.DC, F);
    TSize I, W;
    GetTextExtentPoint32W(C.DC, u"i", 1, &I);
    GetTextExtentPoint32W(C.DC, u"W", 1, &W);
    SelectObject(C.DC, Old);
    DeleteObject(F);
    return std::pair<int, int>(I.cx, W.cx);
  };
  // FF_MODERN is passed without the FIXED_PITCH bit, so the family alone must lead to a
  // fixed-pitch font.
  auto Fixed = Widths(FIXED_PITCH), Modern = Widths(FF_MODERN), Plain = Widths(DEFAULT_PITCH);
  EXPECT_EQ(Fixed.first, Fixed.second);
  EXPECT_EQ(Modern.first, Modern.second);
  EXPECT_LT(Plain.first, Plain.second);
}

TEST(Gdi, TransparentAlphaAndMonochromeBlits) {
  Canvas Src(4, 1, RGB(255, 0, 255)), Dst(4, 1, RGB(0, 0, 255));
  SetPixel(Src.DC, 1, 0, RGB(0, 255, 0));
  // Source pixels in the key colour are skipped: pixel 0 is magenta and leaves the blue, pixel 1
  // is green and is copied.
  TransparentBlt(Dst.DC, 0, 0, 4, 1, Src.DC, 0, 0, 4, 1, RGB(255, 0, 255));
  EXPECT_EQ(GetPixel(Dst.DC, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(Dst.DC, 1, 0), RGB(0, 255, 0));
  // Constant alpha of one half over blue.
  Canvas White(2, 2, RGB(255, 255, 255)), Blue(2, 2, RGB(0, 0, 255));
  BLENDFUNCTION BF;
  BF.SourceConstantAlpha = 128;
  AlphaBlend(Blue.DC, 0, 0, 2, 2, White.DC, 0, 0, 2, 2, BF);
  COLORREF Mid = GetPixel(Blue.DC, 0, 0);
  // White at 128 / 255 over blue gives red 255 * 128 / 255 = 128, with one step allowed for
  // rounding. Blue is 255 on both sides and stays there.
  EXPECT_NEAR(GetRValue(Mid), 128, 1);
  EXPECT_EQ(GetBValue(Mid), 255);
  // Per-pixel premultiplied alpha: a transparent pixel leaves the destination.
  HBITMAP Argb = CreateBitmap(2, 1, 1, 32, nullptr);
  std::uint32_t* Px;
  int W, H;
  std::ptrdiff_t S;
  // The pixels are written straight into the bitmap, since a COLORREF has no alpha to draw with.
  GetBitmapPixels(Argb, Px, W, H, S);
  Px[0] = 0x00000000;  // fully transparent
  Px[1] = 0xFFFF0000;  // opaque red
  HDC M = CreateCompatibleDC(nullptr);
  SelectObject(M, Argb);
  Canvas G(2, 1, RGB(0, 128, 0));
  BLENDFUNCTION PA;
  // Each source pixel now brings its own alpha, and the result is source + destination * (1 -
  // alpha). Alpha 0 with colour 0 adds nothing, and alpha 255 replaces the green completely.
  PA.AlphaFormat = AC_SRC_ALPHA;
  AlphaBlend(G.DC, 0, 0, 2, 1, M, 0, 0, 2, 1, PA);
  EXPECT_EQ(GetPixel(G.DC, 0, 0), RGB(0, 128, 0));
  EXPECT_EQ(GetPixel(G.DC, 1, 0), RGB(255, 0, 0));
  // The DC goes first so that the bitmap is no longer selected when it is deleted.
  DeleteDC(M);
  DeleteObject(Argb);
  // Colour to mono: the source background colour becomes white.
  HDC Mono = CreateCompatibleDC(nullptr);
  HBITMAP MB = CreateBitmap(4, 1, 1, 1, nullptr);
  SelectObject(Mono, MB);
  // It is the source DC's background colour that counts, so it is set there and not on Mono. Green
  // pixel 1 does not match it and turns black.
  SetBkColor(Src.DC, RGB(255, 0, 255));
  BitBlt(Mono, 0, 0, 4, 1, Src.DC, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(Mono, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(Mono, 1, 0), 0u);
  DeleteDC(Mono);
  DeleteObject(MB);
}

TEST(Gdi, TextMetricsAndDrawTextCalcRect) {
  Canvas C(200, 100, RGB(255, 255, 255));
  LOGFONTW LF = DefaultGuiLogFont();
  HFONT F = CreateFontIndirectW(&LF);
  SelectObject(C.DC, F);
  TEXTMETRICW TM;
  ASSERT_TRUE(GetTextMetricsW(C.DC, &TM));
  EXPECT_GE(TM.tmHeight, 11);
  EXPECT_EQ(TM.tmHeight, TM.tmAscent + TM.tmDescent);
  TSize One, Two;
  GetTextExtentPoint32W(C.DC, u"W", 1, &One);
  GetTextExtentPoint32W(C.DC, u"WW", 2, &Two);
  // Advance widths have to add up exactly, with no rounding over the string as a whole.
  EXPECT_EQ(Two.cx, 2 * One.cx);
  int Widths[2];
  // One width is stored for each character from 'i' to 'j', hence two entries.
  GetCharWidthW(C.DC, 'i', 'j', Widths);
  EXPECT_GT(Widths[0], 0);
  TSize IExt;
  GetTextExtentPoint32W(C.DC, u"i", 1, &IExt);
  EXPECT_EQ(Widths[0], IExt.cx);

  TRect R = Rect(0, 0, 1000, 0);
  // DT_CALCRECT draws nothing; it writes the needed size back into R and returns the text height.
  int H = DrawTextW(C.DC, u"Hello", -1, &R, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(H, TM.tmHeight);
  EXPECT_EQ(R.Width(), GetTextExtent(C.DC, u"Hello").cx);
  TRect Two2 = Rect(0, 0, 1000, 0);
  // The carriage return and line feed together make one break, so the height is two lines, not
  // three.
  DrawTextW(C.DC, u"a\r\nb", -1, &Two2, DT_CALCRECT);
  EXPECT_EQ(Two2.Height(), 2 * TM.tmHeight);
  // Word wrapping into a narrow rectangle adds lines; the prefix '&' takes no room.
  TRect Narrow = Rect(0, 0, GetTextExtent(C.DC, u"one two").cx, 0);
  // The rectangle is exactly as wide as "one two", so "three" has to move to a second line.
  DrawTextW(C.DC, u"one two three", -1, &Narrow, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(Narrow.Height(), 2 * TM.tmHeight);
  TRect Pre = Rect(0, 0, 1000, 0);
  DrawTextW(C.DC, u"&File", -1, &Pre, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(Pre.Width(), GetTextExtent(C.DC, u"File").cx);
  // Drawing puts dark pixels inside the rectangle only.
  SetBkMode(C.DC, TRANSPARENT);
  TRect Box = Rect(10, 10, 60, 30);
  // The letters are far too long for a box 50 pixels wide, and DT_NOCLIP is absent, so clipping
  // alone must keep the ink inside.
  DrawTextW(C.DC, u"MMMMMMMMMMMMMMMM", -1, &Box, DT_SINGLELINE);
  int Inside = 0, Outside = 0;
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 200; ++X)
      if (GetPixel(C.DC, X, Y) != RGB(255, 255, 255)) (PtInRect(Box, TPoint{X, Y}) ? Inside : Outside)++;
  EXPECT_GT(Inside, 20);
  EXPECT_EQ(Outside, 0);
  SelectObject(C.DC, GetStockObject(SYSTEM_FONT));
  DeleteObject(F);
  // The platform's usual names land on installed families of the right kind.
  struct Face {
    const char16_t* Name;
    // A piece of the expected font file's name; the test does not depend on the exact file.
    const char16_t* Part;
  } Faces[] = {{u"Courier New", u"Mono"}, {u"Fixedsys", u"Mono"},     {u"Times New Roman", u"Serif"},
               {u"MS Sans Serif", u"Sans"}, {u"Tahoma", u"Sans"},    {u"No Such Face", u"Sans"}};
  for (const Face& F2 : Faces) {
    String File = ResolvedFontFile(F2.Name, FW_NORMAL, false);
    EXPECT_NE(File.find(F2.Part), String::npos) << StringToUtf8(F2.Name);
  }
  // The weight must take part in the choice of file, not just the family.
  EXPECT_NE(ResolvedFontFile(u"Arial", FW_BOLD, false).find(u"Bold"), String::npos);
}

TEST(Gdi, PictureFilesRoundTripAndRejectGarbage) {
  HBITMAP B = CreateBitmap(3, 2, 1, 32, nullptr);
  std::uint32_t* Px;
  int W, H;
  std::ptrdiff_t S;
  GetBitmapPixels(B, Px, W, H, S);
  // Red climbs from 0 to 200 in steps of 40 while blue stays at 128, so swapped channels, rows or
  // columns would show up.
  for (int I = 0; I < 6; ++I) Px[I] = 0xFF000000u | (I * 40) << 16 | 0x80;
  // Both formats are lossless, so the pixels can be compared exactly.
  for (const char* Fmt : {"png", "bmp"}) {
    std::vector<std::uint8_t> Data;
    ASSERT_TRUE(SaveBitmapToMemory(B, Fmt, Data));
    HBITMAP L = LoadBitmapFromMemory(Data.data(), Data.size());
    ASSERT_NE(L, nullptr) << Fmt;
    std::uint32_t* LP;
    int LW, LH;
    std::ptrdiff_t LS;
    GetBitmapPixels(L, LP, LW, LH, LS);
    ASSERT_EQ(LW, 3);
    ASSERT_EQ(LH, 2);
    for (int I = 0; I < 6; ++I) EXPECT_EQ(LP[(I / 3) * LS + I % 3], Px[I]) << Fmt << I;
    DeleteObject(L);
  }
  std::vector<std::uint8_t> J;
  // JPEG is lossy, so the test checks only that the saved data loads again, not its pixels.
  ASSERT_TRUE(SaveBitmapToMemory(B, "jpeg", J, 95));
  HBITMAP LJ = LoadBitmapFromMemory(J.data(), J.size());
  EXPECT_NE(LJ, nullptr);
  DeleteObject(LJ);
  String Err;
  // The first third of a valid JPEG: data cut short must give null and a message, not a partial
  // picture.
  std::vector<std::uint8_t> Bad(J.begin(), J.begin() + J.size() / 3);
  EXPECT_EQ(LoadBitmapFromMemory(Bad.data(), Bad.size(), &Err), nullptr);
  EXPECT_FALSE(Err.empty());
  // Starts with the BMP signature but ends after 18 bytes, before the headers are complete.
  const std::uint8_t Trunc[] = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 40, 0, 0, 0};
  EXPECT_EQ(LoadBitmapFromMemory(Trunc, sizeof Trunc, &Err), nullptr);
  DeleteObject(B);
}

TEST(Gdi, DrawStateDisabledTextIsEmbossed) {
  // The background is the button face, against which the highlight and shadow of the text are
  // counted.
  Canvas C(80, 30, GetSysColor(COLOR_BTNFACE));
  LOGFONTW LF = DefaultGuiLogFont();
  HFONT F = CreateFontIndirectW(&LF);
  SelectObject(C.DC, F);
  // The string travels in the LPARAM, and a length of 0 means that it is null-terminated.
  ASSERT_TRUE(DrawStateW(C.DC, nullptr, nullptr, reinterpret_cast<LPARAM>(u"Dis&abled"), 0, 2, 2, 0, 0, DST_PREFIXTEXT | DSS_DISABLED));
  int Light = 0, Shadow = 0;
  for (int Y = 0; Y < 30; ++Y)
    for (int X = 0; X < 80; ++X) {
      COLORREF P = C.Raw(X, Y);
      if (P == GetSysColor(COLOR_3DHILIGHT)) ++Light;
      if (P == GetSysColor(COLOR_3DSHADOW)) ++Shadow;
    }
  // Both colours must occur, as embossing draws the text once in each. The low threshold keeps the
  // test independent of glyph shapes.
  EXPECT_GT(Light, 5);
  EXPECT_GT(Shadow, 5);
  SelectObject(C.DC, GetStockObject(SYSTEM_FONT));
  DeleteObject(F);
}

TEST(Gdi, DrawTextAlignmentAndEllipsis) {
  Canvas C(200, 60, RGB(255, 255, 255));
  LOGFONTW LF = DefaultGuiLogFont();
  HFONT F = CreateFontIndirectW(&LF);
  SelectObject(C.DC, F);
  SetBkMode(C.DC, TRANSPARENT);
  // Finds the bounding box of all pixels that are not white, then wipes the canvas for the next
  // drawing. Right and bottom are exclusive. On a blank canvas the inverted starting box comes
  // back unchanged.
  auto InkBox = [&] {
    TRect B = Rect(1000, 1000, -1, -1);
    for (int Y = 0; Y < 60; ++Y)
      for (int X = 0; X < 200; ++X)
        if (C.Raw(X, Y) != RGB(255, 255, 255)) {
          B.Left = std::min(B.Left, X);
          B.Top = std::min(B.Top, Y);
          B.Right = std::max(B.Right, X + 1);
          B.Bottom = std::max(B.Bottom, Y + 1);
        }
    TRect All = Rect(0, 0, 200, 60);
    FillRect(C.DC, &All, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return B;
  };
  TRect R = Rect(0, 0, 200, 60);
  DrawTextW(C.DC, u"Hi", -1, &R, DT_SINGLELINE | DT_LEFT | DT_TOP);
  TRect L = InkBox();
  DrawTextW(C.DC, u"Hi", -1, &R, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
  TRect RB = InkBox();
  DrawTextW(C.DC, u"Hi", -1, &R, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  TRect Mid = InkBox();
  EXPECT_LT(L.Left, 5);
  EXPECT_LT(L.Top, 10);
  EXPECT_GT(RB.Right, 195);
  EXPECT_GT(RB.Bottom, 50);
  EXPECT_NEAR((Mid.Left + Mid.Right) / 2, 100, 3);
  // The tolerance is wider here because "Hi" has no descender, so its ink sits above the middle of
  // the text line.
  EXPECT_NEAR((Mid.Top + Mid.Bottom) / 2, 30, 4);
  // An end ellipsis keeps the text inside a rectangle too narrow for it.
  TRect Narrow = Rect(0, 0, 60, 20);
  // DT_NOCLIP switches clipping off, so only shortening the text can keep its ink within 60
  // pixels.
  DrawTextW(C.DC, u"A rather long caption", -1, &Narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
  EXPECT_LE(InkBox().Right, 60);
  SelectObject(C.DC, GetStockObject(SYSTEM_FONT));
  DeleteObject(F);
}

TEST(Gdi, HatchPatternBrushesAndMirroredStretch) {
  Canvas C(16, 16, RGB(255, 255, 255));
  HBRUSH H = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
  // In opaque mode the gaps between hatch lines would be filled with the background colour.
  SetBkMode(C.DC, TRANSPARENT);
  TRect R = Rect(0, 0, 16, 16);
  FillRect(C.DC, &R, H);
  EXPECT_EQ(C.Raw(4, 0), RGB(255, 0, 0));   // vertical line of the cross
  EXPECT_EQ(C.Raw(0, 4), RGB(255, 0, 0));   // horizontal line
  EXPECT_EQ(C.Raw(1, 1), RGB(255, 255, 255));  // transparent background kept
  DeleteObject(H);
  // A monochrome pattern draws 0 bits in the text colour and 1 bits in the background.
  const BYTE Bits[4] = {0x40, 0, 0x80, 0};  // word-aligned rows: row 0 = 01, row 1 = 10
  HBITMAP PB = CreateBitmap(2, 2, 1, 1, Bits);
  HBRUSH P = CreatePatternBrush(PB);
  SetTextColor(C.DC, RGB(0, 0, 255));
  SetBkColor(C.DC, RGB(0, 255, 0));
  FillRect(C.DC, &R, P);
  // Row 0 holds the bits 01, so (0, 0) takes the blue text colour and (1, 0) the green background;
  // row 1 is the reverse.
  EXPECT_EQ(C.Raw(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(C.Raw(1, 0), RGB(0, 255, 0));
  EXPECT_EQ(C.Raw(0, 1), RGB(0, 255, 0));
  DeleteObject(P);
  DeleteObject(PB);
  // Negative source width mirrors.
  Canvas S(2, 1, RGB(0, 0, 0));
  SetPixel(S.DC, 0, 0, RGB(255, 0, 0));
  // Starting at x = 1 with width -2 reads column 1 and then column 0. Stretched to four pixels,
  // black fills 0 and 1, red fills 2 and 3.
  StretchBlt(C.DC, 0, 0, 4, 1, S.DC, 1, 0, -2, 1, SRCCOPY);
  EXPECT_EQ(C.Raw(0, 0), 0u);
  EXPECT_EQ(C.Raw(3, 0), RGB(255, 0, 0));
}

TEST(Gdi, WorkersDrawOnTheirOwnMemoryBitmaps) {
  // Creates, draws and frees its own objects 200 times over. Two threads doing so at once put
  // strain on whatever bookkeeping the library shares between them.
  auto Work = [](COLORREF C, COLORREF* Got) {
    for (int I = 0; I < 200; ++I) {
      Canvas K(8, 8, C);
      HBRUSH B = CreateSolidBrush(C);
      TRect R = Rect(0, 0, 8, 8);
      FillRect(K.DC, &R, B);
      DeleteObject(B);
      *Got = GetPixel(K.DC, 3, 3);
    }
  };
  COLORREF A = 0, B = 0;
  std::thread T1(Work, RGB(1, 2, 3), &A), T2(Work, RGB(4, 5, 6), &B);
  // Each thread writes its own result variable, so A and B may be read only after both have been
  // joined.
  T1.join();
  T2.join();
  EXPECT_EQ(A, RGB(1, 2, 3));
  EXPECT_EQ(B, RGB(4, 5, 6));
}

TEST(Gdi, NonAntialiasedTextHasOnlyTwoColours) {
  Canvas C(60, 20, RGB(255, 255, 255));
  LOGFONTW LF = DefaultGuiLogFont();
  // Antialiasing would blend glyph edges with the background and so produce more than two colours.
  LF.lfQuality = NONANTIALIASED_QUALITY;
  HFONT F = CreateFontIndirectW(&LF);
  SelectObject(C.DC, F);
  SetBkMode(C.DC, TRANSPARENT);
  SetTextColor(C.DC, RGB(0, 0, 128));
  TextOutW(C.DC, 2, 2, u"Sample", 6);
  int Ink = 0, Other = 0;
  for (int Y = 0; Y < 20; ++Y)
    for (int X = 0; X < 60; ++X) {
      COLORREF P = C.Raw(X, Y);
      if (P == RGB(0, 0, 128)) ++Ink;
      else if (P != RGB(255, 255, 255)) ++Other;
    }
  // If nothing were drawn, Other would be 0 as well, so enough ink is required too.
  EXPECT_GT(Ink, 20);
  EXPECT_EQ(Other, 0);
  SelectObject(C.DC, GetStockObject(SYSTEM_FONT));
  DeleteObject(F);
}

// A run-length BMP whose bit depth is not the one its compression encodes would
// decode 8-bit runs into 1-bit rows; it is refused instead.
TEST(Gdi, RunLengthBmpWithWrongDepthIsRefused) {
  // File header, info header, a palette of two four-byte entries and the run data. Fields not set
  // below stay 0.
  std::vector<BYTE> F(14 + 40 + 8 + 8, 0);
  // Copies bytes because offsets such as 2 and 10 are not aligned for a DWORD. BMP fields are
  // little-endian, so this relies on a little-endian machine.
  auto Put32 = [&](std::size_t O, DWORD V) { std::memcpy(&F[O], &V, 4); };
  auto Put16 = [&](std::size_t O, WORD V) { std::memcpy(&F[O], &V, 2); };
  F[0] = 'B';
  F[1] = 'M';
  Put32(2, static_cast<DWORD>(F.size()));
  // Offset of the pixel data: 62, just after the palette.
  Put32(10, 14 + 40 + 8);
  Put32(14, 40);
  Put32(18, 64);  // width: 64 pixels = 8 bytes a row at 1 bit, 64 at 8 bits
  Put32(22, 2);
  Put16(26, 1);
  Put16(28, 1);  // 1 bit per pixel...
  Put32(30, BI_RLE8);  // ...but 8-bit runs
  const BYTE Runs[] = {64, 7, 0, 0, 64, 7, 0, 1};
  std::memcpy(&F[14 + 40 + 8], Runs, sizeof Runs);
  String Err;
  EXPECT_EQ(LoadBitmapFromMemory(F.data(), F.size(), &Err), nullptr);
  EXPECT_FALSE(Err.empty());
}
