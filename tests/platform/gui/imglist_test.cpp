#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "platform/classes/Classes.h"
#include "platform/classes/Filer.h"
#include "platform/classes/FormText.h"
#include "platform/gui/ImgList.h"

namespace {

String Fixture(const char* Name) { return S(std::string(ZEL_TEST_DATA) + "/pictures/" + Name); }

std::string ReadAll(const char* Name) {
  std::ifstream F(std::string(ZEL_TEST_DATA) + "/pictures/" + Name, std::ios::binary);
  std::ostringstream S;
  S << F.rdbuf();
  return S.str();
}

// A 4 x 4 image: Fill everywhere except the centre 2 x 2, which is Centre.
std::unique_ptr<TBitmap> Tile(TColor Fill, TColor Centre) {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(4, 4);
  B->Canvas()->Brush()->SetColor(Fill);
  B->Canvas()->FillRect(Rect(0, 0, 4, 4));
  B->Canvas()->Brush()->SetColor(Centre);
  B->Canvas()->FillRect(Rect(1, 1, 3, 3));
  return B;
}

std::unique_ptr<TBitmap> Surface(TColor Fill, int W = 8, int H = 8) {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(W, H);
  B->Canvas()->Brush()->SetColor(Fill);
  B->Canvas()->FillRect(Rect(0, 0, W, H));
  return B;
}

TColor At(TBitmap* B, int X, int Y) { return B->Canvas()->Pixels(X, Y); }

struct TCounter : TObject {
  int Count = 0;
  void Hit(TObject*) { ++Count; }
};

}  // namespace

TEST(ImageList, AddMaskedAndEditing) {
  TImageList L(nullptr);
  L.SetSize(4, 4);
  TCounter C;
  L.OnChange = Bind(&C, &TCounter::Hit);
  // The white frame is the mask colour: only the red centre is drawn.
  EXPECT_EQ(L.AddMasked(Tile(clWhite, clRed).get(), clWhite), 0);
  EXPECT_EQ(L.AddMasked(Tile(clBlue, clLime).get(), clDefault), 1);  // top-left pixel: blue
  EXPECT_EQ(L.Add(Tile(clYellow, clYellow).get(), nullptr), 2);
  EXPECT_EQ(L.Count(), 3);
  EXPECT_EQ(C.Count, 3);

  auto S = Surface(clGray);
  L.Draw(S->Canvas(), 1, 1, 0);
  EXPECT_EQ(At(S.get(), 1, 1), clGray);
  EXPECT_EQ(At(S.get(), 2, 2), clRed);
  L.Draw(S->Canvas(), 4, 4, 1);
  EXPECT_EQ(At(S.get(), 4, 4), clGray);
  EXPECT_EQ(At(S.get(), 5, 5), clLime);

  // A strip as wide as several images adds one image per Width columns.
  auto Strip = std::make_unique<TBitmap>();
  Strip->SetSize(12, 4);
  EXPECT_EQ(L.Add(Strip.get(), nullptr), 3);
  EXPECT_EQ(L.Count(), 6);

  L.Move(0, 5);
  TBitmap B;
  L.GetBitmap(5, &B);
  EXPECT_EQ(At(&B, 2, 2), clRed);
  EXPECT_EQ(At(&B, 0, 0), clWhite);  // masked pixels show white without a BkColor
  L.Delete(5);
  L.Replace(0, Tile(clBlack, clBlack).get(), nullptr);
  L.GetBitmap(0, &B);
  EXPECT_EQ(At(&B, 0, 0), clBlack);
  L.Insert(1, Tile(clAqua, clAqua).get(), nullptr);
  L.GetBitmap(1, &B);
  EXPECT_EQ(At(&B, 0, 0), clAqua);

  struct Bad {
    const char* What;
    std::function<void()> Do;
  } Cases[] = {{"delete", [&] { L.Delete(99); }},
               {"move", [&] { L.Move(0, 99); }},
               {"replace", [&] { L.Replace(-1, Tile(clRed, clRed).get(), nullptr); }},
               {"insert", [&] { L.Insert(99, Tile(clRed, clRed).get(), nullptr); }},
               {"getbitmap", [&] { L.GetBitmap(99, &B); }},
               {"empty add", [&] { TBitmap E; L.Add(&E, nullptr); }}};
  int Before = L.Count();
  for (auto& Case : Cases) EXPECT_THROW(Case.Do(), EInvalidOperation) << Case.What;
  EXPECT_EQ(L.Count(), Before);
  L.Draw(S->Canvas(), 0, 0, 99);  // drawing a bad index draws nothing

  // A new size clears the list; updates fire one change.
  C.Count = 0;
  L.BeginUpdate();
  L.SetWidth(8);
  L.AddMasked(Surface(clRed).get(), clNone);
  L.EndUpdate();
  EXPECT_EQ(C.Count, 1);
  EXPECT_EQ(L.Count(), 1);

  TChangeLink Link;
  TCounter LinkHits;
  Link.OnChange = Bind(&LinkHits, &TCounter::Hit);
  L.RegisterChanges(&Link);
  L.Clear();
  EXPECT_EQ(LinkHits.Count, 1);
  EXPECT_EQ(Link.Sender, &L);

  TImageList Copy(nullptr);
  L.AddMasked(Surface(clRed).get(), clNone);
  Copy.Assign(&L);
  EXPECT_TRUE(Copy.Equal(&L));
}

TEST(ImageList, DrawingStylesAndDisabled) {
  TImageList L(nullptr);
  L.SetSize(4, 4);
  L.AddMasked(Tile(clWhite, clBlack).get(), clWhite);

  // Disabled: shadow where the image has ink, highlight one pixel down-right.
  auto S = Surface(clBtnFace);
  L.Draw(S->Canvas(), 0, 0, 0, false);
  TColor Shadow = ColorToRGB(clBtnShadow), Light = ColorToRGB(clBtnHighlight), Face = ColorToRGB(clBtnFace);
  EXPECT_EQ(At(S.get(), 1, 1), Shadow);
  EXPECT_EQ(At(S.get(), 2, 2), Shadow);
  EXPECT_EQ(At(S.get(), 3, 3), Light);
  EXPECT_EQ(At(S.get(), 3, 2), Light);
  EXPECT_EQ(At(S.get(), 0, 0), Face);
  EXPECT_EQ(At(S.get(), 1, 3), Face);

  // Normal with a background colour fills the masked pixels; transparent does not.
  L.SetBkColor(clYellow);
  S = Surface(clGray);
  L.Draw(S->Canvas(), 0, 0, 0, dsNormal, itImage);
  EXPECT_EQ(At(S.get(), 0, 0), clYellow);
  L.Draw(S->Canvas(), 4, 4, 0, dsTransparent, itImage);
  EXPECT_EQ(At(S.get(), 4, 4), clGray);
  EXPECT_EQ(At(S.get(), 5, 5), clBlack);

  // Selected: half the blend colour; focused: a quarter.
  L.SetBlendColor(clWhite);
  S = Surface(clGray);
  L.Draw(S->Canvas(), 0, 0, 0, dsSelected, itImage);
  EXPECT_NEAR(GetRValue(At(S.get(), 1, 1)), 128, 1);
  L.Draw(S->Canvas(), 4, 4, 0, dsFocus, itImage);
  EXPECT_NEAR(GetRValue(At(S.get(), 5, 5)), 64, 1);

  // The mask itself: black where opaque, white where transparent.
  L.Draw(S->Canvas(), 0, 4, 0, dsNormal, itMask);
  EXPECT_EQ(At(S.get(), 0, 4), clWhite);
  EXPECT_EQ(At(S.get(), 1, 5), clBlack);
}

TEST(ImageList, PlatformStreamLoadsAndWritesBack) {
  RegisterClass(TImageList::StaticClass());
  TStringStream Text(ReadAll("imagelist.dfm"));
  TMemoryStream Bin;
  ObjectTextToBinary(&Text, &Bin);
  Bin.SetPosition(0);
  TImageList L(nullptr);
  Bin.ReadComponent(&L);
  ASSERT_EQ(L.Count(), 3);
  EXPECT_EQ(L.DesignInfo(), (8 << 16) | 24);  // the design position Left, Top
  EXPECT_EQ(L.GetWidth(), 4);
  EXPECT_TRUE(L.GetMasked());
  EXPECT_EQ(L.GetBkColor(), clNone);
  auto S = Surface(clGray, 12, 4);
  for (int I = 0; I < 3; ++I) L.Draw(S->Canvas(), 4 * I, 0, I);
  EXPECT_EQ(At(S.get(), 0, 0), clGray);  // transparent corner of the red image
  EXPECT_EQ(At(S.get(), 1, 0), clRed);
  EXPECT_EQ(At(S.get(), 4, 0), clLime);
  EXPECT_EQ(At(S.get(), 8, 0), clBlue);
  EXPECT_EQ(At(S.get(), 9, 1), clGray);  // transparent middle of the blue one

  // Written back, the "Bitmap" property holds the same kind of stream and reads
  // to the same images.
  TMemoryStream Out;
  Out.WriteComponent(&L);
  std::string All(static_cast<const char*>(Out.Memory()), static_cast<std::size_t>(Out.GetSize()));
  EXPECT_NE(All.find(std::string("IL\x01\x01\x03\x00", 6)), std::string::npos);
  Out.SetPosition(0);
  TImageList R(nullptr);
  Out.ReadComponent(&R);
  EXPECT_TRUE(R.Equal(&L));
  EXPECT_EQ(R.DesignInfo(), L.DesignInfo());

  // An unmasked list has no mask bitmap and comes back unmasked.
  L.SetMasked(false);
  TMemoryStream Raw;
  L.WriteData(&Raw);
  Raw.SetPosition(0);
  TImageList U(nullptr);
  U.ReadData(&Raw);
  EXPECT_FALSE(U.GetMasked());
  EXPECT_EQ(Raw.GetPosition(), Raw.GetSize());
  EXPECT_EQ(U.Count(), 3);

  // Bad data raises EReadError and leaves the list as it was.
  std::string Good = ReadAll("imagelist.bin");
  std::string Cases[] = {"", Good.substr(0, 20), "XX" + Good.substr(2), Good.substr(0, 2) + "\x02\x02" + Good.substr(4),
                         Good.substr(0, 4) + "\x50\x00" + Good.substr(6),  // more images than the grid holds
                         Good.substr(0, 28), Good.substr(0, 60), Good.substr(0, Good.size() - 20)};
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    TStringStream In(Cases[I]);
    EXPECT_THROW(R.ReadData(&In), EReadError) << I;
    EXPECT_EQ(R.Count(), 3) << I;
  }
}

TEST(ImageList, ResourcesIconsAndDragImage) {
  TImageList L(nullptr);
  EXPECT_FALSE(L.GetResource(rtBitmap, u"NO_SUCH_STRIP", 16, {}, clSilver));
  EXPECT_FALSE(L.ResourceLoad(rtBitmap, u"NO_SUCH_STRIP", clSilver));
  EXPECT_EQ(L.Count(), 0);

  TIcon I;
  I.LoadFromFile(Fixture("two.ico"));
  L.SetSize(4, 4);
  EXPECT_EQ(L.AddIcon(&I), 0);
  auto S = Surface(clGray, 4, 4);
  L.Draw(S->Canvas(), 0, 0, 0);
  EXPECT_EQ(At(S.get(), 0, 0), clGray);  // the icon's transparent top row
  EXPECT_EQ(At(S.get(), 1, 2), clLime);
  TIcon Back;
  EXPECT_TRUE(L.GetIcon(0, &Back));
  EXPECT_EQ(Back.Width(), 4);
  EXPECT_FALSE(L.GetIcon(7, &Back));

  // A drag image drawn on a window and removed again.
  WNDCLASSW WC;
  WC.lpfnWndProc = [](HWND H, UINT M, WPARAM Wp, LPARAM Lp) -> LRESULT { return DefWindowProcW(H, M, Wp, Lp); };
  WC.lpszClassName = u"ImgListDragTarget";
  RegisterClassW(&WC);
  HWND W = CreateWindowExW(0, u"ImgListDragTarget", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(W, nullptr);
  HDC DC = GetDC(W);
  ASSERT_NE(DC, nullptr);
  COLORREF Before = GetPixel(DC, 21, 22);
  ReleaseDC(W, DC);
  ASSERT_TRUE(L.SetDragImage(0, 0, 0));
  ASSERT_TRUE(L.BeginDrag(W, 20, 20));
  EXPECT_TRUE(L.Dragging());
  DC = GetDC(W);
  EXPECT_EQ(GetPixel(DC, 21, 22), COLORREF(clLime));
  ReleaseDC(W, DC);
  L.DragMove(40, 40);
  DC = GetDC(W);
  EXPECT_EQ(GetPixel(DC, 21, 22), Before);
  ReleaseDC(W, DC);
  EXPECT_TRUE(L.EndDrag());
  EXPECT_FALSE(L.Dragging());
  DestroyWindow(W);
}
