/*
 * Checks colours and their text names, the font, pen and brush objects, and the canvas that draws
 * with them. The canvas tests draw on small in-memory white bitmaps and read single pixels back,
 * so exact colours can be compared without a window. Change events are bound to a counter object,
 * which shows how often they fire. The last test sends a component with a font, pen and brush
 * through the binary stream to text, and another from text back into an object. Tests that expect
 * exact font heights set the screen resolution to 96 first, since height depends on it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "platform/classes/Classes.h"
#include "platform/classes/FormText.h"
#include "platform/gui/Graphics.h"

namespace {

// A white bitmap of the given size with a 24-bit format.
std::unique_ptr<TBitmap> WhiteBitmap(int W, int H) {
  // Nothing is painted here: the tests count on a fresh bitmap being white. The fixed 24-bit
  // format keeps colours exact whatever the screen's own depth is.
  auto B = std::make_unique<TBitmap>();
  B->SetPixelFormat(pf24bit);
  B->SetSize(W, H);
  return B;
}

// The colour of a pixel as the canvas reports it.
TColor At(TBitmap* B, int X, int Y) { return B->Canvas()->Pixels(X, Y); }

struct TCounter : TObject {
  int Count = 0;
  // The sender is ignored, so one method serves font, canvas and bitmap events alike.
  void Hit(TObject*) { ++Count; }
};

// A component with a published font, pen and brush, as controls have them.
class TStyled : public TComponent {
  ZEL_DECLARE_CLASS(TStyled, TComponent)
  explicit TStyled(TComponent* AOwner) : TComponent(AOwner) {}
  ~TStyled() override {
    delete FFont;
    delete FPen;
    delete FBrush;
  }
  static void RegisterMembers() {
    // Reads go straight to the fields, while writes go through the setters, so streaming a value
    // in never replaces the owned objects.
    Published<TStyled>()
        .Property(u"Brush", &TStyled::FBrush, &TStyled::SetBrush)
        .Property(u"Font", &TStyled::FFont, &TStyled::SetFont)
        .Property(u"Pen", &TStyled::FPen, &TStyled::SetPen);
  }
  // The setters copy the contents and keep their own object. Storing the passed pointer instead
  // would leak the old object and make the destructor delete one that belongs to the caller.
  void SetFont(TFont* V) { FFont->Assign(V); }
  void SetPen(TPen* V) { FPen->Assign(V); }
  void SetBrush(TBrush* V) { FBrush->Assign(V); }
  TFont* FFont = new TFont();
  TPen* FPen = new TPen();
  TBrush* FBrush = new TBrush();
};
ZEL_IMPLEMENT_CLASS(TStyled, u"graphics_test")

String ToText(TComponent* C) {
  TMemoryStream M;
  M.WriteComponent(C);
  // Writing leaves the position at the end, so the stream is rewound before the converter reads
  // it.
  M.SetPosition(0);
  TStringStream T;
  ObjectBinaryToText(&M, &T);
  return T.DataText();
}

}  // namespace

TEST(Colors, SystemColorsAndNames) {
  EXPECT_EQ(ColorToRGB(clBtnFace), LongInt(GetSysColor(COLOR_BTNFACE)));
  EXPECT_EQ(ColorToRGB(clWindowText), LongInt(GetSysColor(COLOR_WINDOWTEXT)));
  // The low byte of a colour is red and the third is blue, so pure red is 0x0000FF.
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
  EXPECT_EQ(ColorToRGB(0x02123456), 0x123456);  // palette-relative flag dropped

  // Each case is checked in both directions. A value without a name becomes a dollar sign and
  // eight hex digits, and the last value needs the cast because it does not fit a signed 32-bit
  // integer.
  struct Case {
    TColor Value;
    const char16_t* Text;
  } Cases[] = {{clRed, u"clRed"}, {clBtnFace, u"clBtnFace"}, {clNone, u"clNone"}, {clDefault, u"clDefault"},
               {0x00123456, u"$00123456"}, {TColor(0xFF000100u), u"$FF000100"}};
  for (const auto& C : Cases) {
    EXPECT_EQ(ColorToString(C.Value), C.Text);
    EXPECT_EQ(StringToColor(C.Text), C.Value);
  }
  // Names are matched without regard to case, plain decimal text is accepted too, and an unknown
  // name throws instead of giving a default colour.
  EXPECT_EQ(StringToColor(u"CLWHITE"), clWhite);
  EXPECT_EQ(StringToColor(u"255"), 255);
  EXPECT_THROW(StringToColor(u"clNoSuchColour"), EConvertError);

  // The stream and the inspector turn colours into identifiers through the type.
  PTypeInfo T = TypeInfoOf(u"TColor");
  ASSERT_NE(T, nullptr);
  // V starts at 0, which is not blue, so the check below proves that the lookup wrote it.
  Integer V = 0;
  ASSERT_TRUE(FindIdentToInt(T));
  EXPECT_TRUE(FindIdentToInt(T)(u"clBlue", V));
  EXPECT_EQ(V, clBlue);
}

TEST(Font, SizeHeightAssignAndChange) {
  SetScreenPixelsPerInch(96);
  TFont F;
  EXPECT_EQ(F.GetName(), u"MS Sans Serif");
  EXPECT_EQ(F.GetSize(), 8);
  // Height is minus the point size times pixels per inch over 72, rounded: 8 * 96 / 72 is 10.67,
  // giving -11. Size 12 gives exactly -16.
  EXPECT_EQ(F.GetHeight(), -11);
  EXPECT_EQ(F.GetColor(), clWindowText);

  TCounter C;
  F.OnChange = Bind(&C, &TCounter::Hit);
  F.SetSize(12);
  EXPECT_EQ(F.GetHeight(), -16);
  F.SetStyle({fsBold, fsItalic});
  F.SetStyle({fsBold, fsItalic});  // no change, no event
  // One event comes from SetSize and one from the first SetStyle.
  EXPECT_EQ(C.Count, 2);
  LOGFONTW LF = F.GetLogFont();
  EXPECT_EQ(LF.lfWeight, FW_BOLD);
  EXPECT_EQ(LF.lfItalic, 1);
  EXPECT_EQ(LF.lfHeight, -16);

  // A font of another resolution keeps its point size.
  TFont G;
  // At 120 pixels per inch the copied 12 points become 12 * 120 / 72 = 20 pixels, so Assign has to
  // carry the size over and work out the height anew.
  G.SetPixelsPerInch(120);
  G.Assign(&F);
  EXPECT_EQ(G.GetSize(), 12);
  EXPECT_EQ(G.GetHeight(), -20);
  EXPECT_EQ(G.GetStyle(), F.GetStyle());

  // Size is derived from Height and is not stored.
  PPropInfo Size = GetPropInfo(TFont::StaticClass(), u"Size");
  ASSERT_NE(Size, nullptr);
  EXPECT_FALSE(IsStoredProp(&F, Size));
  EXPECT_NE(GetPropInfo(TFont::StaticClass(), u"Style"), nullptr);
  EXPECT_EQ(GetPropInfo(TFont::StaticClass(), u"Color")->PropType, TypeInfoOf(u"TColor"));

  // Handles are made on demand and dropped by a change.
  HFONT H = F.GetHandle();
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(GetObjectType(H), DWORD(OBJ_FONT));
  F.SetName(u"Courier New");
  // The old handle value no longer names a font, so the change has deleted it. Code must ask for
  // the handle again after changing a font and not keep an earlier one.
  EXPECT_NE(GetObjectType(H), DWORD(OBJ_FONT));
}

TEST(PenBrush, DefaultsAndRules) {
  TPen P;
  EXPECT_EQ(P.GetColor(), clBlack);
  // A width of 0 is raised to 1.
  P.SetWidth(0);
  EXPECT_EQ(P.GetWidth(), 1);
  TBrush B;
  B.SetStyle(bsClear);
  B.SetColor(clRed);  // a colour makes a clear brush solid
  EXPECT_EQ(B.GetStyle(), bsSolid);
  TBrush C;
  C.Assign(&B);
  EXPECT_EQ(C.GetColor(), clRed);
  // Assign works between objects of the same kind; a pen given to a brush is refused with an
  // exception.
  EXPECT_THROW(C.Assign(&P), EConvertError);
  EXPECT_EQ(PenModeToRop2(pmNotXor), R2_NOTXORPEN);
  EXPECT_EQ(PenModeToRop2(pmXor), R2_XORPEN);
}

TEST(Canvas, ShapesLinesAndPenModes) {
  auto B = WhiteBitmap(20, 20);
  TCanvas* C = B->Canvas();
  C->Pen()->SetColor(clRed);
  C->Brush()->SetColor(clBlue);
  // The pen draws the one-pixel outline and the brush fills the inside. With a right edge of 10
  // the last column drawn is 9.
  C->Rectangle(2, 2, 10, 10);
  EXPECT_EQ(At(B.get(), 2, 2), clRed);
  EXPECT_EQ(At(B.get(), 9, 5), clRed);
  EXPECT_EQ(At(B.get(), 5, 5), clBlue);
  EXPECT_EQ(At(B.get(), 10, 10), clWhite);  // right/bottom are exclusive

  C->MoveTo(0, 15);
  C->LineTo(19, 15);
  EXPECT_EQ(C->GetPenPos().X, 19);
  EXPECT_EQ(At(B.get(), 10, 15), clRed);
  EXPECT_EQ(At(B.get(), 19, 15), clWhite);  // the last point is not drawn

  // A not-xor line drawn twice leaves the pixels as they were.
  std::vector<TColor> Before;
  // Row 5 crosses the rectangle, so the saved pixels include white, red and blue, and restoring is
  // tested on all three.
  for (int X = 0; X < 20; ++X) Before.push_back(At(B.get(), X, 5));
  // Not-xor gives the inverse of pen xor pixel. With a black pen, which is 0, each pixel is simply
  // inverted: white turns black on the first pass and white again on the second.
  C->Pen()->SetMode(pmNotXor);
  C->Pen()->SetColor(clBlack);
  for (int I = 0; I < 2; ++I) {
    C->MoveTo(0, 5);
    C->LineTo(20, 5);
    if (I == 0) {
      EXPECT_NE(At(B.get(), 15, 5), clWhite);
    }
  }
  for (int X = 0; X < 20; ++X) EXPECT_EQ(At(B.get(), X, 5), Before[X]) << X;

  // The focus rectangle is XOR too.
  C->DrawFocusRect(Rect(1, 2, 19, 19));
  EXPECT_NE(At(B.get(), 15, 2), clWhite);
  C->DrawFocusRect(Rect(1, 2, 19, 19));
  // Row 2 is the top edge of the red rectangle, so columns 2 to 9 must be red again and the others
  // white.
  for (int X = 0; X < 20; ++X) EXPECT_EQ(At(B.get(), X, 2), X >= 2 && X < 10 ? clRed : clWhite) << X;

  C->Pixels(0, 0);
  C->SetPixel(0, 0, clLime);
  EXPECT_EQ(At(B.get(), 0, 0), clLime);
  // A point outside the bitmap reads as -1, which is GDI's invalid colour taken as a signed
  // number.
  EXPECT_EQ(C->GetPixel(50, 50), -1);
}

TEST(Canvas, FillFrameAndPolygon) {
  auto B = WhiteBitmap(16, 16);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clGreen);
  C->FillRect(Rect(0, 0, 8, 8));
  EXPECT_EQ(At(B.get(), 7, 7), clGreen);
  EXPECT_EQ(At(B.get(), 8, 8), clWhite);
  C->Brush()->SetColor(clNavy);
  // FrameRect draws its one-pixel border with the brush, not the pen, and leaves the inside alone.
  // Column 8 is therefore navy while (12, 12) stays white.
  C->FrameRect(Rect(8, 8, 16, 16));
  EXPECT_EQ(At(B.get(), 8, 12), clNavy);
  EXPECT_EQ(At(B.get(), 12, 12), clWhite);
  // Without a pen the polygon has no outline, so the brush alone colours it.
  C->Pen()->SetStyle(psClear);
  C->Brush()->SetColor(clMaroon);
  C->Polygon({Point(8, 0), Point(16, 0), Point(16, 8), Point(8, 8)});
  EXPECT_EQ(At(B.get(), 12, 4), clMaroon);
}

TEST(Canvas, TextOutTextRectAndExtent) {
  auto B = WhiteBitmap(120, 30);
  TCanvas* C = B->Canvas();
  C->Font()->SetColor(clBlack);
  C->Font()->SetSize(10);
  TSize S = C->TextExtent(u"Hello");
  // Text measurements depend on the font the system supplies, so only loose bounds and relations
  // between widths are checked.
  EXPECT_GT(S.cx, 10);
  EXPECT_GT(S.cy, 8);
  EXPECT_EQ(C->TextWidth(u"Hello"), S.cx);
  EXPECT_LT(C->TextWidth(u"Hi"), S.cx);
  EXPECT_EQ(C->TextWidth(u""), 0);

  // A clear brush leaves the background behind the text unpainted, so the dark pixels counted
  // below come from the letters.
  C->Brush()->SetStyle(bsClear);
  C->TextOut(2, 2, u"Hello");
  EXPECT_EQ(C->GetPenPos().X, 2 + S.cx);  // the pen moves past the text
  int Dark = 0;
  for (int Y = 2; Y < 2 + S.cy; ++Y)
    for (int X = 2; X < 2 + S.cx; ++X)
      if (At(B.get(), X, Y) != clWhite) ++Dark;
  EXPECT_GT(Dark, 10);

  // TextRect clips to its rectangle and fills it with an opaque brush.
  C->Brush()->SetColor(clYellow);
  C->TextRect(Rect(60, 5, 70, 25), 60, 5, u"WWWWWWWW");
  EXPECT_EQ(At(B.get(), 70, 10), clWhite);
  EXPECT_EQ(At(B.get(), 100, 10), clWhite);
  int InRect = 0;
  for (int X = 60; X < 70; ++X)
    if (At(B.get(), X, 10) != clWhite) ++InRect;
  // All ten columns from 60 to 69 differ from white, being either yellow fill or letter, while
  // column 70 is already outside the clip.
  EXPECT_EQ(InRect, 10);
}

TEST(Canvas, CopyModesStretchAndBrushCopy) {
  // Source: a 2 x 2 checker of red and blue.
  auto Src = WhiteBitmap(2, 2);
  Src->Canvas()->SetPixel(0, 0, clRed);
  Src->Canvas()->SetPixel(1, 1, clRed);
  Src->Canvas()->SetPixel(1, 0, clBlue);
  Src->Canvas()->SetPixel(0, 1, clBlue);

  auto Dst = WhiteBitmap(8, 8);
  TCanvas* C = Dst->Canvas();
  // Each source pixel grows to a 2 x 2 block: (2, 0) comes from source (1, 0), which is blue, and
  // (3, 3) from source (1, 1), which is red.
  C->StretchDraw(Rect(0, 0, 4, 4), Src.get());
  EXPECT_EQ(At(Dst.get(), 0, 0), clRed);
  EXPECT_EQ(At(Dst.get(), 1, 1), clRed);
  EXPECT_EQ(At(Dst.get(), 2, 0), clBlue);
  EXPECT_EQ(At(Dst.get(), 3, 3), clRed);
  EXPECT_EQ(At(Dst.get(), 4, 4), clWhite);

  // CopyMode applies to CopyRect: SRCINVERT twice restores the destination.
  C->SetCopyMode(cmSrcInvert);
  C->CopyRect(Rect(4, 4, 6, 6), Src->Canvas(), Rect(0, 0, 2, 2));
  // White xor red is 0xFFFFFF ^ 0x0000FF = 0xFFFF00; a second xor with the same source gives white
  // back.
  EXPECT_EQ(At(Dst.get(), 4, 4), TColor(0xFFFFFF ^ clRed));
  C->CopyRect(Rect(4, 4, 6, 6), Src->Canvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(At(Dst.get(), 4, 4), clWhite);
  // Plain copying is restored so that the xor mode cannot affect the drawing that follows.
  C->SetCopyMode(cmSrcCopy);

  // BrushCopy: the blue pixels become the brush, the rest is copied.
  C->Brush()->SetColor(clLime);
  C->BrushCopy(Rect(4, 0, 6, 2), Src.get(), Rect(0, 0, 2, 2), clBlue);
  EXPECT_EQ(At(Dst.get(), 4, 0), clRed);
  EXPECT_EQ(At(Dst.get(), 5, 0), clLime);
  EXPECT_EQ(At(Dst.get(), 4, 1), clLime);
  EXPECT_EQ(At(Dst.get(), 5, 1), clRed);

  // A transparent bitmap skips its transparent colour (bottom-left: blue).
  Src->SetTransparent(true);
  // The bottom-left pixel is (0, 1), painted blue above. ColorToRGB drops any flag in the high
  // byte before the comparison.
  EXPECT_EQ(ColorToRGB(Src->GetTransparentColor()), clBlue);
  C->Draw(6, 6, Src.get());
  EXPECT_EQ(At(Dst.get(), 6, 6), clRed);
  EXPECT_EQ(At(Dst.get(), 7, 6), clWhite);
  // Naming a colour switches the mode from automatic to fixed. Red is now the colour skipped, so
  // the next draw leaves (0, 6) white and puts blue at (1, 6).
  Src->SetTransparentColor(clRed);
  EXPECT_EQ(Src->GetTransparentMode(), tmFixed);
  C->Draw(0, 6, Src.get());
  EXPECT_EQ(At(Dst.get(), 0, 6), clWhite);
  EXPECT_EQ(At(Dst.get(), 1, 6), clBlue);
}

TEST(Canvas, EventsLocksAndMissingHandle) {
  auto B = WhiteBitmap(4, 4);
  TCounter Changing, Changed;
  TCanvas* C = B->Canvas();
  C->OnChanging = Bind(&Changing, &TCounter::Hit);
  C->OnChange = Bind(&Changed, &TCounter::Hit);
  TCounter BitmapChanged;
  B->OnChange = Bind(&BitmapChanged, &TCounter::Hit);
  C->FillRect(Rect(0, 0, 2, 2));
  C->LineTo(3, 3);
  // Each of the two drawing calls fires both events once.
  EXPECT_EQ(Changing.Count, 2);
  EXPECT_EQ(Changed.Count, 2);
  (void)BitmapChanged;

  // Locks nest, so two calls to Lock need two to Unlock. The thread that holds the lock could
  // simply take it again, so the check needs a second thread.
  C->Lock();
  C->Lock();
  EXPECT_EQ(C->LockCount(), 2);
  bool Other = true;
  std::thread T([&] { Other = C->TryLock(); });
  // Joining before the result is read keeps the two threads from touching Other at the same time.
  T.join();
  EXPECT_FALSE(Other);
  C->Unlock();
  C->Unlock();
  std::thread T2([&] {
    Other = C->TryLock();
    // A lock has to be released by the thread that took it.
    if (Other) C->Unlock();
  });
  T2.join();
  EXPECT_TRUE(Other);

  TCanvas Bare;
  // A canvas that has no device context and no way to make one throws when it draws.
  EXPECT_THROW(Bare.Rectangle(0, 0, 1, 1), EInvalidOperation);
  // A DC handed in from outside is drawn on with the canvas's objects.
  HDC DC = CreateCompatibleDC(nullptr);
  // A new memory context holds only a 1 x 1 monochrome bitmap, so a 32-bit one is selected in to
  // give the fill room and colour.
  HBITMAP Bmp = CreateBitmap(4, 4, 1, 32, nullptr);
  HGDIOBJ Old = SelectObject(DC, Bmp);
  Bare.SetHandle(DC);
  Bare.Brush()->SetColor(clAqua);
  Bare.FillRect(Rect(0, 0, 4, 4));
  EXPECT_EQ(GetPixel(DC, 1, 1), COLORREF(clAqua));
  // The order matters: the canvas lets go of the context first, then the old bitmap is selected
  // back, because GDI cannot delete a bitmap that is still selected.
  Bare.SetHandle(nullptr);
  SelectObject(DC, Old);
  DeleteObject(Bmp);
  DeleteDC(DC);
}

TEST(Font, FormTextAsThePlatformWritesIt) {
  RegisterClass(TStyled::StaticClass());
  SetScreenPixelsPerInch(96);
  TStyled A(nullptr);
  A.SetName(u"A");
  String Text = ToText(&A);
  // Colours and charsets are written as identifiers, sets as lists; defaults of the
  // pen and brush and the derived Size are left out.
  for (const char16_t* Line : {u"Font.Charset = DEFAULT_CHARSET", u"Font.Color = clWindowText", u"Font.Height = -11",
                               u"Font.Name = 'MS Sans Serif'", u"Font.Style = []"})
    EXPECT_NE(Text.find(Line), String::npos) << StringToUtf8(Line) << "\n" << StringToUtf8(Text);
  EXPECT_EQ(Text.find(u"Font.Size"), String::npos);
  EXPECT_EQ(Text.find(u"Pen."), String::npos);

  std::string Form =
      "object A: TStyled\n  Brush.Color = clBtnFace\n  Brush.Style = bsDiagCross\n  Font.Charset = RUSSIAN_CHARSET\n"
      "  Font.Color = clRed\n  Font.Height = -16\n  Font.Name = 'Arial'\n  Font.Style = [fsBold, fsUnderline]\n"
      "  Pen.Mode = pmXor\n  Pen.Width = 3\nend\n";
  TStringStream In(Form);
  TMemoryStream Bin;
  ObjectTextToBinary(&In, &Bin);
  // The converter leaves the stream at its end, so it is rewound before the component is read.
  Bin.SetPosition(0);
  TStyled B(nullptr);
  Bin.ReadComponent(&B);
  EXPECT_EQ(B.FFont->GetCharset(), RUSSIAN_CHARSET);
  EXPECT_EQ(B.FFont->GetColor(), clRed);
  // The text holds only Height -16; at 96 pixels per inch that is 16 * 72 / 96 = 12 points.
  EXPECT_EQ(B.FFont->GetSize(), 12);
  EXPECT_EQ(B.FFont->GetName(), u"Arial");
  EXPECT_EQ(B.FFont->GetStyle(), TFontStyles({fsBold, fsUnderline}));
  // The system colour stays symbolic after loading and is not resolved to a fixed RGB value.
  EXPECT_EQ(B.FBrush->GetColor(), clBtnFace);
  EXPECT_EQ(B.FBrush->GetStyle(), bsDiagCross);
  EXPECT_EQ(B.FPen->GetMode(), pmXor);
  EXPECT_EQ(B.FPen->GetWidth(), 3);
}
