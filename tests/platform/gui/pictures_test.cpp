/*
 * Checks that bitmaps, PNGs, JPEGs and icons survive being saved and loaded, and that damaged
 * input raises an error while the image already held stays intact. Pattern draws the source
 * pictures, PixelsOf and Raw read them back as colours or raw words, and the streams in between
 * are rewound by hand before reading. The Picture tests go one level up: a graphic sits in a
 * picture holder component, which RoundTrip writes as form data and reads into a fresh instance.
 * Those tests also look at the written bytes and text, so the storage format itself is pinned
 * down. Tests using Fixture need the sample files under the test data directory.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "platform/classes/Classes.h"
#include "platform/classes/Filer.h"
#include "platform/classes/FormText.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Jpeg.h"
#include "platform/gui/PngImage.h"

namespace {

String Fixture(const char* Name) { return S(std::string(ZEL_TEST_DATA) + "/pictures/" + Name); }

// Name is appended directly, which relies on TempDir() ending with a path separator.
String TempFile(const char* Name) { return S(std::string(::testing::TempDir()) + Name); }

// A bitmap with a distinct colour in each pixel of a W x H grid.
std::unique_ptr<TBitmap> Pattern(int W, int H, TPixelFormat Format) {
  auto B = std::make_unique<TBitmap>();
  // The format is set before the size and the drawing, so the colours are written into pixels of
  // that format.
  B->SetPixelFormat(Format);
  B->SetSize(W, H);
  static const TColor Colors[] = {clRed, clLime, clBlue, clWhite, clBlack, clYellow, clAqua, clFuchsia};
  // The index steps by 1 along a row and by 3 down a column, so swapped rows or shifted columns
  // show up in a comparison. The colours repeat after eight: in a 5 x 3 grid (3, 0) and (0, 1)
  // both get index 3, white.
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) B->Canvas()->SetPixel(X, Y, Colors[(X + 3 * Y) % 8]);
  return B;
}

// Lists the colours row by row from the top. The result holds neither the width nor the alpha, so
// tests check sizes separately and use Raw where alpha matters.
std::vector<TColor> PixelsOf(TBitmap* B) {
  std::vector<TColor> V;
  for (int Y = 0; Y < B->Height(); ++Y)
    for (int X = 0; X < B->Width(); ++X) V.push_back(B->Canvas()->Pixels(X, Y));
  return V;
}

// Reads a pixel as a whole 32-bit word, alpha in the top byte. It suits only rows stored with four
// bytes per pixel, and X is not range-checked here.
std::uint32_t Raw(TBitmap* B, int X, int Y) { return static_cast<std::uint32_t*>(B->ScanLine(Y))[X]; }

// A component with a published picture and a published bitmap.
class TPictureHolder : public TComponent {
  ZEL_DECLARE_CLASS(TPictureHolder, TComponent)
  explicit TPictureHolder(TComponent* AOwner) : TComponent(AOwner) {}
  // The holder owns both objects. The setters copy into them and never replace the pointers, so
  // these are the same objects the field initialisers created.
  ~TPictureHolder() override {
    delete FPicture;
    delete FGlyph;
  }
  // The names given here become the property names in the form data: the tests look for
  // "Picture.Data" and "Glyph.Data" in the text.
  static void RegisterMembers() {
    Published<TPictureHolder>()
        .Property(u"Picture", &TPictureHolder::GetPicture, &TPictureHolder::SetPicture)
        .Property(u"Glyph", &TPictureHolder::GetGlyph, &TPictureHolder::SetGlyph);
  }
  TPicture* GetPicture() const { return FPicture; }
  // Copies the contents, so the caller keeps ownership of V and FPicture stays the same object.
  void SetPicture(TPicture* V) { FPicture->Assign(V); }
  TBitmap* GetGlyph() const { return FGlyph; }
  void SetGlyph(TBitmap* V) { FGlyph->Assign(V); }
  TPicture* FPicture = new TPicture();
  TBitmap* FGlyph = new TBitmap();
};
ZEL_IMPLEMENT_CLASS(TPictureHolder, u"pictures_test")

std::unique_ptr<TPictureHolder> RoundTrip(TPictureHolder* Src, String* Text = nullptr) {
  // Writes Src in binary form, converts the same bytes to text if Text is given, and reads them
  // into a new holder that the caller owns.
  RegisterClass(TPictureHolder::StaticClass());
  TMemoryStream M;
  M.WriteComponent(Src);
  if (Text) {
    M.SetPosition(0);
    TStringStream T;
    ObjectBinaryToText(&M, &T);
    *Text = T.DataText();
  }
  // Needed with or without the text conversion, because both writing and converting leave the
  // position behind the component.
  M.SetPosition(0);
  auto Dst = std::make_unique<TPictureHolder>(nullptr);
  M.ReadComponent(Dst.get());
  return Dst;
}

}  // namespace

TEST(Bmp, RoundTripInEveryDepth) {
  struct Case {
    TPixelFormat Format;
    int Bits;
  } Cases[] = {{pf1bit, 1}, {pf4bit, 4}, {pf8bit, 8}, {pf24bit, 24}, {pf32bit, 32}};
  for (const auto& C : Cases) {
    // Two colours cannot hold the eight of the pattern, so the 1-bit case is drawn in 24 bits and
    // reduced afterwards. The comparisons below then use the reduced pixels as the reference.
    auto B = Pattern(5, 3, C.Format == pf1bit ? pf24bit : C.Format);
    if (C.Format == pf1bit) B->SetPixelFormat(pf1bit);
    TMemoryStream M;
    B->SaveToStream(&M);
    const std::uint8_t* D = static_cast<const std::uint8_t*>(M.Memory());
    // 54 bytes are the 14-byte file header plus the 40-byte info header, so a larger stream holds
    // more than headers.
    ASSERT_GT(M.GetSize(), 54) << C.Bits;
    EXPECT_EQ(D[0], 'B');
    // Offset 28 is the low byte of the bit count: 14 bytes of file header, then 14 bytes into the
    // info header.
    EXPECT_EQ(D[28], C.Bits);
    // This must run before the second save, which makes the stream longer than one file and may
    // move the memory D points to. The three low bytes of the size are enough for an image this
    // small.
    EXPECT_EQ(D[2] | D[3] << 8 | D[4] << 16, M.GetSize());  // bfSize is the file's size
    // A second image after the first in the same stream must stay readable.
    B->SaveToStream(&M);
    M.SetPosition(0);
    TBitmap L, L2;
    // Loading has to stop exactly at the end of the first image, or the second load would start in
    // the wrong place.
    L.LoadFromStream(&M);
    L2.LoadFromStream(&M);
    EXPECT_EQ(L.GetPixelFormat(), C.Format);
    EXPECT_EQ(L.Width(), 5);
    EXPECT_EQ(L.Height(), 3);
    EXPECT_EQ(PixelsOf(&L), PixelsOf(B.get())) << C.Bits;
    EXPECT_EQ(PixelsOf(&L2), PixelsOf(B.get())) << C.Bits;
  }
}

TEST(Bmp, PlatformFileWithPaletteAndBadInput) {
  TBitmap B;
  B.LoadFromFile(Fixture("pal4.bmp"));
  EXPECT_EQ(B.GetPixelFormat(), pf4bit);
  ASSERT_EQ(B.Width(), 4);
  EXPECT_EQ(B.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(B.Canvas()->Pixels(1, 0), clLime);
  EXPECT_EQ(B.Canvas()->Pixels(2, 0), clBlue);
  EXPECT_EQ(B.Canvas()->Pixels(0, 1), clBlue);
  EXPECT_EQ(B.Canvas()->Pixels(3, 1), clRed);

  // Malformed data raises EInvalidGraphic and leaves the bitmap as it was.
  std::string Good;
  {
    TMemoryStream M;
    B.SaveToStream(&M);
    Good.assign(static_cast<const char*>(M.Memory()), static_cast<std::size_t>(M.GetSize()));
  }
  // In order: no data, a bare signature, a wrong signature, a cut inside the info header, pixel
  // data three bytes short, a bit count of 3 at offset 28, and a width of 0x80000000 (negative) at
  // offset 18. The strings with zero bytes pass their length, since a zero would otherwise end
  // them.
  std::string Cases[] = {"", "BM", "XX" + Good.substr(2), Good.substr(0, 30), Good.substr(0, Good.size() - 3),
                         Good.substr(0, 28) + std::string("\x03\0", 2) + Good.substr(30),
                         Good.substr(0, 18) + std::string("\0\0\0\x80", 4) + Good.substr(22)};
  for (std::size_t I = 0; I < std::size(Cases); ++I) {
    TStringStream S(Cases[I]);
    if (Cases[I].empty()) {
      TBitmap E;
      E.LoadFromStream(&S);  // nothing left: an empty bitmap
      EXPECT_TRUE(E.Empty());
      continue;
    }
    EXPECT_THROW(B.LoadFromStream(&S), EInvalidGraphic) << I;
    EXPECT_EQ(B.Width(), 4) << I;
    EXPECT_EQ(B.Canvas()->Pixels(0, 0), clRed) << I;
  }
  EXPECT_THROW(B.LoadFromResourceName(0, u"NO_SUCH_BITMAP_RESOURCE"), EResNotFound);
}

TEST(Bitmap, SizeMaskScanLineAndAssign) {
  TBitmap B;
  EXPECT_TRUE(B.Empty());
  B.SetSize(3, 2);
  EXPECT_EQ(B.Canvas()->Pixels(2, 1), clWhite);  // new pixels are white
  B.Canvas()->SetPixel(0, 0, clRed);
  B.SetSize(4, 4);
  EXPECT_EQ(B.Canvas()->Pixels(0, 0), clRed);  // the old top-left part stays
  EXPECT_EQ(B.Canvas()->Pixels(3, 3), clWhite);
  // clRed is 0x0000FF as a TColor but 0xFF0000 in a scan line, where blue is the lowest byte. The
  // mask leaves the top byte out of the comparison.
  EXPECT_EQ(Raw(&B, 0, 0) & 0xFFFFFF, 0xFF0000u);  // scan lines are BGRA words
  EXPECT_THROW(B.ScanLine(4), EInvalidGraphicOperation);
  EXPECT_THROW(B.ScanLine(-1), EInvalidGraphicOperation);

  // The mask marks the transparent colour (bottom-left: white here).
  HBITMAP M = B.GetMaskHandle();
  ASSERT_NE(M, nullptr);
  EXPECT_TRUE(IsMonochromeBitmap(M));
  std::uint32_t* P;
  int W, H;
  std::ptrdiff_t St;
  ASSERT_TRUE(GetBitmapPixels(M, P, W, H, St));
  EXPECT_EQ(P[0] & 0xFFFFFF, 0u);
  // St counts 32-bit words here, so P[St + 1] is pixel (1, 1), which is white and therefore
  // marked. Pixel (0, 0) is red and stays black in the mask.
  EXPECT_EQ(P[St + 1] & 0xFFFFFF, 0xFFFFFFu);

  TBitmap C;
  C.Assign(&B);
  EXPECT_EQ(PixelsOf(&C), PixelsOf(&B));
  C.Canvas()->SetPixel(0, 0, clBlue);  // a copy, not a share
  EXPECT_EQ(B.Canvas()->Pixels(0, 0), clRed);
  // Mask converts C itself to monochrome: the given colour turns white and the others black, so
  // the blue pixel reads back as black.
  C.Mask(clWhite);
  EXPECT_TRUE(C.GetMonochrome());
  EXPECT_EQ(C.Canvas()->Pixels(0, 0), clBlack);
  EXPECT_EQ(C.Canvas()->Pixels(3, 3), clWhite);
  C.Assign(nullptr);
  EXPECT_TRUE(C.Empty());
}

TEST(Png, RoundTripAlphaAndPaletteFile) {
  auto B = Pattern(4, 3, pf32bit);
  // Half-transparent top row.
  for (int X = 0; X < 4; ++X) {
    auto* Row = static_cast<std::uint32_t*>(B->ScanLine(0));
    // Replaces only the alpha byte with 0x80 and keeps the colour: the lime pixel at (1, 0)
    // becomes 0x8000FF00.
    Row[X] = (Row[X] & 0xFFFFFF) | 0x80000000u;
  }
  TPngImage P;
  P.Assign(B.get());
  EXPECT_TRUE(P.GetHasAlpha());
  TMemoryStream M;
  P.SaveToStream(&M);
  M.SetPosition(0);
  TPngImage Q;
  Q.LoadFromStream(&M);
  // The loader must consume the whole image and leave nothing unread.
  EXPECT_EQ(M.GetPosition(), M.GetSize());
  ASSERT_EQ(Q.Width(), 4);
  EXPECT_TRUE(Q.GetHasAlpha());
  // Compared as raw words because PixelsOf would not notice a lost alpha value.
  EXPECT_EQ(Raw(Q.Bitmap(), 1, 0), Raw(B.get(), 1, 0));
  EXPECT_EQ(PixelsOf(Q.Bitmap()), PixelsOf(B.get()));

  // Drawn blended: a half-transparent red over white is pink.
  TBitmap Dst;
  Dst.SetSize(4, 3);
  Dst.Canvas()->Draw(0, 0, &Q);
  TColor Pink = Dst.Canvas()->Pixels(0, 0);
  EXPECT_EQ(GetRValue(Pink), 255);
  // Red has no green, so what remains is the white background's share: 255 * (1 - 128 / 255) =
  // 127, with a little room for rounding.
  EXPECT_NEAR(GetGValue(Pink), 127, 2);
  // Pixel (1, 1) has colour index 4, black, in a row that was not made transparent. White here
  // would mean it was not drawn.
  EXPECT_EQ(Dst.Canvas()->Pixels(1, 1), Pattern(4, 3, pf24bit)->Canvas()->Pixels(1, 1));

  TPngImage T;
  T.LoadFromFile(Fixture("palette_trns.png"));
  EXPECT_TRUE(T.GetHasAlpha());
  EXPECT_EQ(Raw(T.Bitmap(), 0, 0), 0x00FF0000u);  // palette entry 0, fully transparent
  EXPECT_EQ(Raw(T.Bitmap(), 1, 0), 0xFF0000FFu);

  // Unlike TBitmap, a PNG image rejects an empty stream. The second entry is a correct signature
  // with no chunks after it.
  std::string Bad[] = {"", "\x89PNG\r\n\x1a\n", "not a png at all"};
  for (const auto& D : Bad) {
    TStringStream S(D);
    EXPECT_THROW(T.LoadFromStream(&S), EInvalidGraphic);
    EXPECT_EQ(T.Width(), 2);
  }
}

TEST(Jpeg, RoundTripQualityScaleAndGrayscale) {
  auto B = std::make_unique<TBitmap>();
  B->SetSize(32, 16);
  B->Canvas()->Brush()->SetColor(clRed);
  B->Canvas()->FillRect(Rect(0, 0, 16, 16));
  B->Canvas()->Brush()->SetColor(clBlue);
  B->Canvas()->FillRect(Rect(16, 0, 32, 16));

  TJPEGImage J;
  J.Assign(B.get());
  J.SetCompressionQuality(95);
  TMemoryStream M;
  J.SaveToStream(&M);
  const std::uint8_t* D = static_cast<const std::uint8_t*>(M.Memory());
  ASSERT_GT(M.GetSize(), 4);
  EXPECT_EQ(D[0], 0xFF);
  EXPECT_EQ(D[1], 0xD8);
  M.SetPosition(0);
  TJPEGImage L;
  L.LoadFromStream(&M);
  EXPECT_EQ(L.Width(), 32);
  EXPECT_EQ(L.Height(), 16);
  // The samples lie well away from the colour edge at x = 16, where lossy compression may mix the
  // halves. The limits below are loose for the same reason.
  TColor Left = L.Bitmap()->Canvas()->Pixels(4, 8), Right = L.Bitmap()->Canvas()->Pixels(28, 8);
  EXPECT_GT(GetRValue(Left), 230);
  EXPECT_LT(GetBValue(Left), 30);
  EXPECT_GT(GetBValue(Right), 230);

  // Lower quality gives a smaller file.
  TJPEGImage Low;
  // The pattern bitmap is destroyed at the end of this statement, so Assign must not depend on it
  // afterwards.
  Low.Assign(Pattern(32, 32, pf24bit).get());
  Low.SetCompressionQuality(10);
  TMemoryStream A, Bm;
  Low.SaveToStream(&A);
  TJPEGImage High;
  High.Assign(Pattern(32, 32, pf24bit).get());
  High.SetCompressionQuality(100);
  High.SaveToStream(&Bm);
  EXPECT_LT(A.GetSize(), Bm.GetSize());

  // Decoding settings of loaded data.
  L.SetScale(jsQuarter);
  EXPECT_EQ(L.Width(), 8);
  EXPECT_EQ(L.Bitmap()->Width(), 8);
  L.SetScale(jsFullSize);
  L.SetGrayscale(true);
  TColor G = L.Bitmap()->Canvas()->Pixels(4, 8);
  EXPECT_EQ(GetRValue(G), GetGValue(G));
  EXPECT_EQ(GetGValue(G), GetBValue(G));
  // The size comes from the loaded data and the scale, so it cannot be set directly.
  EXPECT_THROW(L.SetWidth(5), EInvalidGraphicOperation);

  // To a bitmap through Assign.
  TBitmap Out;
  Out.Assign(&L);
  EXPECT_EQ(Out.Width(), 32);

  std::string Bad[] = {"", "\xFF\xD8\xFF", "GIF89a"};
  for (const auto& X : Bad) {
    TStringStream S(X);
    EXPECT_THROW(L.LoadFromStream(&S), EInvalidGraphic);
    EXPECT_EQ(L.Width(), 32);
  }
}

TEST(Icon, LargestImageDrawAndRoundTrip) {
  TIcon I;
  I.LoadFromFile(Fixture("two.ico"));
  ASSERT_EQ(I.Width(), 4);  // the 4 x 4 32-bit image, not the 2 x 2 one
  EXPECT_TRUE(I.Transparent());
  EXPECT_THROW(I.SetWidth(8), EInvalidGraphicOperation);

  TBitmap Dst;
  Dst.SetSize(4, 4);
  Dst.Canvas()->Draw(0, 0, &I);
  EXPECT_EQ(Dst.Canvas()->Pixels(0, 0), clWhite);  // top row transparent
  EXPECT_EQ(Dst.Canvas()->Pixels(2, 2), clLime);

  TMemoryStream M;
  I.SaveToStream(&M);
  M.SetPosition(0);
  TIcon J;
  J.LoadFromStream(&M);
  EXPECT_EQ(J.Width(), 4);
  TBitmap D2;
  D2.SetSize(4, 4);
  D2.Canvas()->Draw(0, 0, &J);
  EXPECT_EQ(PixelsOf(&D2), PixelsOf(&Dst));
  HICON H = J.GetHandle();
  EXPECT_NE(H, nullptr);

  // The six bytes are a reserved word, type 1 and the image count. The second entry announces no
  // images; the third announces one, but its 16-byte directory entry is all 0xFF, so its size and
  // offset point far beyond the data.
  std::string Bad[] = {"", std::string("\0\0\1\0\0\0", 6), std::string("\0\0\1\0\1\0", 6) + std::string(16, '\xFF')};
  for (const auto& X : Bad) {
    TStringStream S(X);
    EXPECT_THROW(J.LoadFromStream(&S), EInvalidGraphic);
    EXPECT_EQ(J.Width(), 4);
  }
}

TEST(Picture, FormatsFilesAndFilter) {
  EXPECT_EQ(TPicture::FileFormatClass(u"bmp"), TBitmap::StaticClass());
  EXPECT_EQ(TPicture::FileFormatClass(u".ICO"), TIcon::StaticClass());
  EXPECT_EQ(TPicture::FileFormatClass(u"jpg"), TJPEGImage::StaticClass());
  EXPECT_EQ(TPicture::FileFormatClass(u"png"), TPngImage::StaticClass());
  EXPECT_EQ(TPicture::FileFormatClass(u"gif"), nullptr);
  String F = GraphicFilter(TGraphic::StaticClass());
  EXPECT_EQ(F.find(u"All ("), 0u);
  EXPECT_NE(F.find(u"|Bitmaps (*.bmp)|*.bmp"), String::npos);
  EXPECT_NE(F.find(u"Icons (*.ico)|*.ico"), String::npos);
  // A single class gives just its own entry, without the leading "All (" entry that the base class
  // produces.
  EXPECT_EQ(GraphicFilter(TBitmap::StaticClass()), u"Bitmaps (*.bmp)|*.bmp");
  EXPECT_EQ(GraphicFileMask(TIcon::StaticClass()), u"*.ico");
  EXPECT_EQ(GraphicExtension(TBitmap::StaticClass()), u"bmp");

  TPicture P;
  P.LoadFromFile(Fixture("pal4.bmp"));
  EXPECT_TRUE(Is<TBitmap>(P.GetGraphic()));
  EXPECT_EQ(P.Width(), 4);
  P.LoadFromFile(Fixture("two.ico"));
  EXPECT_TRUE(Is<TIcon>(P.GetGraphic()));
  EXPECT_THROW(P.LoadFromFile(Fixture("nothing.gif")), EInvalidGraphic);
  EXPECT_TRUE(Is<TIcon>(P.GetGraphic()));  // unchanged

  // Bitmap replaces another kind of graphic.
  TBitmap* B = P.Bitmap();
  EXPECT_TRUE(B->Empty());
  B->SetSize(2, 2);
  EXPECT_EQ(P.Width(), 2);

  String Out = TempFile("zel_picture_test.png");
  TPngImage Png;
  Png.Assign(Pattern(3, 3, pf24bit).get());
  // Png is a local object that keeps its own lifetime, so the picture has to hold a copy.
  P.SetGraphic(&Png);
  P.SaveToFile(Out);
  TPicture R;
  R.LoadFromFile(Out);
  // A fatal check, because the static_cast below is valid only for this class.
  ASSERT_TRUE(Is<TPngImage>(R.GetGraphic()));
  EXPECT_EQ(PixelsOf(static_cast<TPngImage*>(R.GetGraphic())->Bitmap()), PixelsOf(Pattern(3, 3, pf24bit).get()));
  std::remove(StringToUtf8(Out).c_str());
}

TEST(Picture, StreamedInFormData) {
  TPictureHolder H(nullptr);
  H.SetName(u"Holder");
  auto Src = Pattern(3, 2, pf24bit);
  H.GetPicture()->SetGraphic(Src.get());
  H.GetGlyph()->Assign(Pattern(2, 2, pf8bit).get());
  String Text;
  auto R = RoundTrip(&H, &Text);
  EXPECT_NE(Text.find(u"Picture.Data = {"), String::npos) << StringToUtf8(Text);
  EXPECT_NE(Text.find(u"Glyph.Data = {"), String::npos);
  ASSERT_TRUE(Is<TBitmap>(R->GetPicture()->GetGraphic()));
  EXPECT_EQ(PixelsOf(R->GetPicture()->Bitmap()), PixelsOf(Src.get()));
  EXPECT_EQ(PixelsOf(R->GetGlyph()), PixelsOf(Pattern(2, 2, pf8bit).get()));
  EXPECT_EQ(R->GetGlyph()->GetPixelFormat(), pf8bit);

  // The picture's data: the class name as a short string, then the bitmap's data
  // (a 32-bit size and the BMP file).
  TMemoryStream M;
  H.GetPicture()->GetGraphic();
  {
    TMemoryStream Data;
    TBitmap* B = H.GetPicture()->Bitmap();
    TMemoryStream Bmp;
    B->SaveToStream(&Bmp);
    M.WriteComponent(&H);
    std::string All(static_cast<const char*>(M.Memory()), static_cast<std::size_t>(M.GetSize()));
    std::size_t At = All.find("\x07TBitmap");
    ASSERT_NE(At, std::string::npos);
    std::uint32_t Size;
    // At + 8 skips the length byte and the seven letters of "TBitmap". The four size bytes follow,
    // so the BMP file starts at At + 12. memcpy is used because the position may not be aligned
    // for a 32-bit read.
    std::memcpy(&Size, All.data() + At + 8, 4);
    EXPECT_EQ(Size, Bmp.GetSize());
    EXPECT_EQ(All.substr(At + 12, 2), "BM");
  }

  // Each kind of graphic comes back as itself.
  TJPEGImage J;
  J.Assign(Pattern(8, 8, pf24bit).get());
  H.GetPicture()->SetGraphic(&J);
  R = RoundTrip(&H);
  ASSERT_TRUE(Is<TJPEGImage>(R->GetPicture()->GetGraphic()));
  EXPECT_EQ(R->GetPicture()->Width(), 8);
  TIcon I;
  I.LoadFromFile(Fixture("two.ico"));
  H.GetPicture()->SetGraphic(&I);
  R = RoundTrip(&H);
  ASSERT_TRUE(Is<TIcon>(R->GetPicture()->GetGraphic()));
  EXPECT_EQ(R->GetPicture()->Width(), 4);
  TPngImage P;
  P.LoadFromFile(Fixture("palette_trns.png"));
  H.GetPicture()->SetGraphic(&P);
  R = RoundTrip(&H);
  ASSERT_TRUE(Is<TPngImage>(R->GetPicture()->GetGraphic()));

  // Empty pictures and bitmaps write nothing.
  H.GetPicture()->SetGraphic(nullptr);
  H.GetGlyph()->Assign(nullptr);
  // The text is replaced as a whole, so nothing from the earlier round trip can satisfy or spoil
  // the search below.
  RoundTrip(&H, &Text);
  EXPECT_EQ(Text.find(u"Data"), String::npos);
}

TEST(Picture, OlderPngNameAndUnknownGraphicKept) {
  RegisterClass(TPictureHolder::StaticClass());
  // Form text written by another program: a PNG under the older class name and a
  // picture of a class this program does not have.
  TPngImage Png;
  Png.Assign(Pattern(2, 2, pf24bit).get());
  TMemoryStream PngData;
  Png.SaveToStream(&PngData);
  auto Hex = [](const std::string& Bytes) {
    std::string H;
    const char* Digits = "0123456789ABCDEF";
    // The bytes are taken as unsigned so that values from 0x80 up give digit indexes of 0 to 15:
    // 0x89 becomes "89".
    for (unsigned char C : Bytes) {
      H += Digits[C >> 4];
      H += Digits[C & 15];
    }
    return H;
  };
  std::string PngBytes(static_cast<const char*>(PngData.Memory()), static_cast<std::size_t>(PngData.GetSize()));
  for (const auto& Case : {std::make_pair(std::string("TPNGObject"), PngBytes),
                           std::make_pair(std::string("TGIFImage"), std::string("GIF89a-whatever"))}) {
    // A length byte, the class name, then the graphic's bytes: "TPNGObject" is preceded by 10. No
    // size field is written here, unlike in the bitmap's data.
    std::string Data = std::string(1, char(Case.first.size())) + Case.first + Case.second;
    std::string Form = "object Holder: TPictureHolder\n  Picture.Data = {\n    " + Hex(Data) + "}\nend\n";
    TStringStream Text(Form);
    TMemoryStream Bin;
    ObjectTextToBinary(&Text, &Bin);
    Bin.SetPosition(0);
    TPictureHolder H(nullptr);
    Bin.ReadComponent(&H);
    if (Case.first == "TPNGObject") {
      ASSERT_TRUE(Is<TPngImage>(H.GetPicture()->GetGraphic()));
      EXPECT_EQ(H.GetPicture()->Width(), 2);
      continue;
    }
    // There is no graphic object for the unknown class, yet the picture must still hold the bytes
    // it read, since saving has to reproduce them together with the class name.
    EXPECT_EQ(H.GetPicture()->GetGraphic(), nullptr);
    // Saved again, the unknown graphic's bytes come out unchanged.
    TMemoryStream Again;
    Again.WriteComponent(&H);
    std::string All(static_cast<const char*>(Again.Memory()), static_cast<std::size_t>(Again.GetSize()));
    EXPECT_NE(All.find(Data), std::string::npos);
  }
}
