// The classic look of the controls, pixel by pixel where it is exact: the radio
// button's two-tone ring and dot, the check box's tick, arrows of readable size and
// embossed when disabled, a memo's scroll bar while its text fits, the simple combo
// box's frames, a radio group that takes its parent's colour, a down flat tool
// button's dithered face and a track bar thumb that points at its ticks.
#include <gtest/gtest.h>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "tests/platform/gui/ControlGallery.h"

namespace {

using ControlLook = GalleryTest;

COLORREF Sys(int Index) { return GetSysColor(Index); }

// The top-left corner of the 12 x 12 (radio) or 13 x 13 (check) box drawn by
// DrawFrameControl centred in a 13-pixel square at 0, 0 of a memory bitmap.
struct TBoxPicture {
  HDC DC;
  HBITMAP Bmp;
  TBoxPicture(UINT State) {
    DC = CreateCompatibleDC(nullptr);
    Bmp = CreateBitmap(13, 13, 1, 32, nullptr);
    SelectObject(DC, Bmp);
    TRect All = Rect(0, 0, 13, 13);
    FillRect(DC, &All, GetSysColorBrush(COLOR_BTNFACE));
    TRect R = All;
    DrawFrameControl(DC, &R, DFC_BUTTON, State);
  }
  ~TBoxPicture() {
    DeleteDC(DC);
    DeleteObject(Bmp);
  }
  COLORREF At(int X, int Y) const { return GetPixel(DC, X, Y); }
};

TEST_F(ControlLook, RadioRingIsTwoTonedAndTheDotIsRound) {
  TBoxPicture P(DFCS_BUTTONRADIO | DFCS_CHECKED);
  // 12 pixels centred in 13: the ring starts at 0.
  EXPECT_EQ(P.At(5, 0), Sys(COLOR_3DSHADOW));      // outer ring, top
  EXPECT_EQ(P.At(0, 5), Sys(COLOR_3DSHADOW));      // outer ring, left
  EXPECT_EQ(P.At(11, 6), Sys(COLOR_3DHILIGHT));    // outer ring, right
  EXPECT_EQ(P.At(5, 11), Sys(COLOR_3DHILIGHT));    // outer ring, bottom
  EXPECT_EQ(P.At(5, 1), Sys(COLOR_3DDKSHADOW));    // inner ring, top
  EXPECT_EQ(P.At(10, 6), Sys(COLOR_3DLIGHT));      // inner ring, right
  EXPECT_EQ(P.At(3, 3), Sys(COLOR_WINDOW));        // inside
  EXPECT_EQ(P.At(0, 0), Sys(COLOR_BTNFACE));       // outside the ring
  EXPECT_EQ(P.At(5, 5), Sys(COLOR_WINDOWTEXT));    // the dot
  EXPECT_EQ(P.At(4, 4), Sys(COLOR_WINDOW));        // its rounded corner
  TBoxPicture Off(DFCS_BUTTONRADIO);
  EXPECT_EQ(Off.At(5, 5), Sys(COLOR_WINDOW));
}

TEST_F(ControlLook, CheckMarkIsTheClassicTick) {
  TBoxPicture P(DFCS_BUTTONCHECK | DFCS_CHECKED);
  // Seven columns, three pixels each, from (3, 5) down to (5, 7) and up to (9, 3).
  const TPoint Ink[] = {{3, 5}, {3, 7}, {4, 6}, {4, 8}, {5, 7}, {5, 9}, {6, 6}, {7, 5}, {8, 4}, {9, 3}, {9, 5}};
  for (TPoint I : Ink) EXPECT_EQ(P.At(I.X, I.Y), Sys(COLOR_WINDOWTEXT)) << I.X << "," << I.Y;
  const TPoint Paper[] = {{3, 4}, {3, 8}, {5, 6}, {5, 10}, {9, 6}, {6, 9}};
  for (TPoint I : Paper) EXPECT_EQ(P.At(I.X, I.Y), Sys(COLOR_WINDOW)) << I.X << "," << I.Y;
}

TEST_F(ControlLook, AMemoWhoseTextFitsShowsItsBarDisabledWithoutAThumb) {
  auto* M = Place<TMemo>(u"M", 10, 10, 150, 100);
  M->SetScrollBars(ssVertical);
  M->SetText(u"one\r\ntwo");
  ProcessPendingMessages();
  EXPECT_TRUE(GetWindowLongPtrW(M->Handle(), GWL_STYLE) & WS_VSCROLL);
  // Down the middle of the bar, between its arrows (window coordinates: the bar is
  // outside the client area), the thumb is button face; the track is not.
  auto ThumbFace = [&] {
    Form->Repaint();
    ProcessPendingMessages();
    const Integer X = M->Width() - 2 - GetSystemMetrics(SM_CXVSCROLL) / 2;
    const Integer Arrow = GetSystemMetrics(SM_CYVSCROLL);
    HDC DC = GetWindowDC(M->Handle());
    Integer N = 0;
    for (Integer Y = Arrow + 4; Y < M->Height() - Arrow - 4; ++Y) N += GetPixel(DC, X, Y) == Sys(COLOR_BTNFACE);
    ReleaseDC(M->Handle(), DC);
    return N;
  };
  EXPECT_EQ(ThumbFace(), 0);
  String Long;
  for (int I = 0; I < 30; ++I) Long += u"line\r\n";
  M->SetText(Long);
  ProcessPendingMessages();
  EXPECT_GT(ThumbFace(), 5);
  // Shrunk back to fit, and sized so it fits: the thumb goes again.
  M->SetText(u"one");
  M->SetHeight(120);
  ProcessPendingMessages();
  EXPECT_EQ(ThumbFace(), 0);
}

TEST_F(ControlLook, ASimpleComboBoxHasOneFrameAroundEachPart) {
  auto* C = Place<TComboBox>(u"C", 10, 10, 150, 110);
  C->SetStyle(csSimple);
  C->GetItems()->Add(u"North");
  ProcessPendingMessages();
  EXPECT_FALSE(GetWindowLongPtrW(C->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // The edit's own sunken edge at the very top-left, the list's below it.
  EXPECT_EQ(Pixel(C, 3, 0), Sys(COLOR_3DSHADOW));
  TCustomListBox* L = C->SimpleList();
  ASSERT_TRUE(L);
  EXPECT_TRUE(GetWindowLongPtrW(L->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(L->Left(), 0);
  EXPECT_EQ(L->Width(), C->Width());
  C->SetStyle(csDropDown);
  EXPECT_TRUE(GetWindowLongPtrW(C->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST_F(ControlLook, ARadioGroupAndItsButtonsTakeTheParentsColour) {
  auto* P = Place<TPanel>(u"P", 10, 10, 300, 150);
  P->SetColor(clTeal);
  auto* G = Place<TRadioGroup>(u"G", 10, 10, 200, 100, P);
  G->Items()->Add(u"One");
  G->Items()->Add(u"Two");
  G->SetParentColor(true);
  EXPECT_EQ(G->Color(), clTeal);
  TRadioButton* B = G->Buttons(0);
  EXPECT_EQ(B->Color(), clTeal);
  // Far right of the button, past its caption: its background.
  EXPECT_EQ(Pixel(B, B->Width() - 2, B->Height() / 2), static_cast<COLORREF>(ColorToRGB(clTeal)));
  P->SetColor(clOlive);
  EXPECT_EQ(G->Color(), clOlive);
  EXPECT_EQ(B->Color(), clOlive);
}

TEST_F(ControlLook, ArrowsAreReadableAndEmbossedWhenDisabled) {
  HDC DC = CreateCompatibleDC(nullptr);
  HBITMAP Bmp = CreateBitmap(17, 10, 1, 32, nullptr);
  SelectObject(DC, Bmp);
  // An up-down control's half: 17 x 10.
  auto Rows = [&](UINT State, COLORREF Ink) {
    TRect R = Rect(0, 0, 17, 10);
    DrawFrameControl(DC, &R, DFC_SCROLL, State);
    int N = 0;
    for (int Y = 0; Y < 10; ++Y) {
      bool Any = false;
      for (int X = 0; X < 17; ++X) Any = Any || GetPixel(DC, X, Y) == Ink;
      N += Any;
    }
    return N;
  };
  EXPECT_GE(Rows(DFCS_SCROLLUP, Sys(COLOR_BTNTEXT)), 3);
  EXPECT_GE(Rows(DFCS_SCROLLUP | DFCS_INACTIVE, Sys(COLOR_3DSHADOW)), 3);
  EXPECT_GE(Rows(DFCS_SCROLLUP | DFCS_INACTIVE, Sys(COLOR_3DHILIGHT)), 3);  // the highlight copy, beyond the edge
  DeleteDC(DC);
  DeleteObject(Bmp);
}

TEST_F(ControlLook, ADownFlatToolButtonIsDitheredAndTheTrackBarThumbPointsAtTheTicks) {
  auto* Tools = Place<TToolBar>(u"Tools", 0, 0, 300, 29);
  Tools->SetFlat(true);
  auto* B = new TToolButton(Form);
  B->SetName(u"B");
  B->SetBounds(0, 0, 23, 22);
  B->SetParent(Tools);
  B->SetStyle(tbsCheck);
  B->SetDown(true);
  const COLORREF Hi = Sys(COLOR_BTNHIGHLIGHT), Face = Sys(COLOR_BTNFACE);
  const COLORREF A = Pixel(B, 5, 5), Bx = Pixel(B, 6, 5), Below = Pixel(B, 6, 6);
  EXPECT_TRUE((A == Hi && Bx == Face) || (A == Face && Bx == Hi));
  EXPECT_EQ(Below, A);  // a checkerboard
  EXPECT_EQ(Pixel(B, 0, 5), Sys(COLOR_BTNSHADOW));  // sunken: shadow on the left

  auto* T = Place<TTrackBar>(u"T", 10, 60, 200, 45);
  T->SetTickMarks(tmBottomRight);
  T->SetPosition(5);
  TRect Th = T->ThumbRect();
  const Integer Mid = (Th.Left + Th.Right - 1) / 2;
  // The body is square across; the point narrows to the middle at the bottom.
  EXPECT_EQ(Pixel(T, Th.Left, Th.Top + 2), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_NE(Pixel(T, Th.Left, Th.Bottom - 1), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_NE(Pixel(T, Th.Right - 1, Th.Bottom - 1), Sys(COLOR_3DDKSHADOW));
  const COLORREF Tip = Pixel(T, Mid, Th.Bottom - 1);
  EXPECT_TRUE(Tip == Sys(COLOR_BTNHIGHLIGHT) || Tip == Sys(COLOR_3DDKSHADOW));
  T->SetTickMarks(tmBoth);
  // A plain raised box: its inner highlight runs down to the bottom corner.
  EXPECT_EQ(Pixel(T, T->ThumbRect().Left + 1, T->ThumbRect().Bottom - 3), Sys(COLOR_BTNHIGHLIGHT));
}

}  // namespace
