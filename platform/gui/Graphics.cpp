// Graphics: colours, graphics objects, the canvas, bitmaps, icons and pictures.
#include "platform/gui/Graphics.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/classes/Filer.h"
#include "platform/classes/Streams.h"

// Draws and stores images through GDI, holding pixels as 32-bit bitmaps and converting them to the
// chosen depth as a BMP is written. Fonts, pens and brushes build their GDI object on first use;
// when one changes, its OnChange makes the canvas clear a flag in FState, and RequiredState
// selects the new object before the next drawing. A bitmap's handle is selected into its canvas's
// context, which has to be freed before the handle is replaced or deleted. TPicture owns one
// graphic, its class found by file extension or stored name in a locked registry that
// Graphics_Initialize fills.
ZEL_IMPLEMENT_CLASS(EInvalidGraphic, u"Graphics")
ZEL_IMPLEMENT_CLASS(EInvalidGraphicOperation, u"Graphics")
ZEL_IMPLEMENT_CLASS(TGraphicsObject, u"Graphics")
ZEL_IMPLEMENT_CLASS(TFont, u"Graphics")
ZEL_IMPLEMENT_CLASS(TPen, u"Graphics")
ZEL_IMPLEMENT_CLASS(TBrush, u"Graphics")
ZEL_IMPLEMENT_CLASS(TCanvas, u"Graphics")
ZEL_IMPLEMENT_CLASS(TGraphic, u"Graphics")
ZEL_IMPLEMENT_CLASS(TBitmapCanvas, u"Graphics")
ZEL_IMPLEMENT_CLASS(TBitmap, u"Graphics")
ZEL_IMPLEMENT_CLASS(TIcon, u"Graphics")
ZEL_IMPLEMENT_CLASS(TPicture, u"Graphics")

namespace {

// A * B / C with halves rounded away from zero; the 64-bit product cannot overflow. For 8 points
// at 96 dots per inch, 8 * 96 = 768, plus 36 is 804, and 804 / 72 gives 11. A zero divisor yields
// -1.
Integer MulDivRound(Integer A, Integer B, Integer C) {
  if (C == 0) return -1;
  Int64 P = Int64(A) * B;
  Int64 Half = (C < 0 ? -C : C) / 2;
  return static_cast<Integer>(P >= 0 ? (P + Half) / C : (P - Half) / C);
}

// ---- Colour names -------------------------------------------------------------------
// Integer constants and their identifiers, for the stream and the inspector.
struct TIdentName {
  Integer Value;
  const char16_t* Name;
};
// Taking the table by reference keeps its length in the type, so neither a count nor an end marker
// is needed. The first entry with the value wins, and Ident stays untouched on failure.
template <std::size_t N>
bool ValueToIdent(const TIdentName (&Table)[N], Integer Value, String& Ident) {
  for (const auto& E : Table)
    if (E.Value == Value) {
      Ident = E.Name;
      return true;
    }
  return false;
}
// The way back ignores case, as SameText does, and leaves Value untouched when nothing matches.
template <std::size_t N>
bool IdentToValue(const TIdentName (&Table)[N], const String& Ident, Integer& Value) {
  for (const auto& E : Table)
    if (SameText(Ident, E.Name)) {
      Value = E.Value;
      return true;
    }
  return false;
}

// GetColorValues reports the names in this order, and of two constants with the same value
// ColorToIdent finds the one listed first.
const TIdentName ColorNames[] = {
    {clBlack, u"clBlack"}, {clMaroon, u"clMaroon"}, {clGreen, u"clGreen"}, {clOlive, u"clOlive"},
    {clNavy, u"clNavy"}, {clPurple, u"clPurple"}, {clTeal, u"clTeal"}, {clGray, u"clGray"},
    {clSilver, u"clSilver"}, {clRed, u"clRed"}, {clLime, u"clLime"}, {clYellow, u"clYellow"},
    {clBlue, u"clBlue"}, {clFuchsia, u"clFuchsia"}, {clAqua, u"clAqua"}, {clWhite, u"clWhite"},
    {clMoneyGreen, u"clMoneyGreen"}, {clSkyBlue, u"clSkyBlue"}, {clCream, u"clCream"},
    {clMedGray, u"clMedGray"}, {clActiveBorder, u"clActiveBorder"}, {clActiveCaption, u"clActiveCaption"},
    {clAppWorkSpace, u"clAppWorkSpace"}, {clBackground, u"clBackground"}, {clBtnFace, u"clBtnFace"},
    {clBtnHighlight, u"clBtnHighlight"}, {clBtnShadow, u"clBtnShadow"}, {clBtnText, u"clBtnText"},
    {clCaptionText, u"clCaptionText"}, {clDefault, u"clDefault"},
    {clGradientActiveCaption, u"clGradientActiveCaption"},
    {clGradientInactiveCaption, u"clGradientInactiveCaption"}, {clGrayText, u"clGrayText"},
    {clHighlight, u"clHighlight"}, {clHighlightText, u"clHighlightText"}, {clHotLight, u"clHotLight"},
    {clInactiveBorder, u"clInactiveBorder"}, {clInactiveCaption, u"clInactiveCaption"},
    {clInactiveCaptionText, u"clInactiveCaptionText"}, {clInfoBk, u"clInfoBk"}, {clInfoText, u"clInfoText"},
    {clMenu, u"clMenu"}, {clMenuBar, u"clMenuBar"}, {clMenuHighlight, u"clMenuHighlight"},
    {clMenuText, u"clMenuText"}, {clNone, u"clNone"}, {clScrollBar, u"clScrollBar"},
    {cl3DDkShadow, u"cl3DDkShadow"}, {cl3DLight, u"cl3DLight"}, {clWindow, u"clWindow"},
    {clWindowFrame, u"clWindowFrame"}, {clWindowText, u"clWindowText"},
};

const TIdentName CharsetNames[] = {
    {ANSI_CHARSET, u"ANSI_CHARSET"}, {DEFAULT_CHARSET, u"DEFAULT_CHARSET"}, {SYMBOL_CHARSET, u"SYMBOL_CHARSET"},
    {MAC_CHARSET, u"MAC_CHARSET"}, {SHIFTJIS_CHARSET, u"SHIFTJIS_CHARSET"}, {HANGEUL_CHARSET, u"HANGEUL_CHARSET"},
    {JOHAB_CHARSET, u"JOHAB_CHARSET"}, {GB2312_CHARSET, u"GB2312_CHARSET"},
    {CHINESEBIG5_CHARSET, u"CHINESEBIG5_CHARSET"}, {GREEK_CHARSET, u"GREEK_CHARSET"},
    {TURKISH_CHARSET, u"TURKISH_CHARSET"}, {HEBREW_CHARSET, u"HEBREW_CHARSET"},
    {ARABIC_CHARSET, u"ARABIC_CHARSET"}, {BALTIC_CHARSET, u"BALTIC_CHARSET"},
    {RUSSIAN_CHARSET, u"RUSSIAN_CHARSET"}, {THAI_CHARSET, u"THAI_CHARSET"},
    {EASTEUROPE_CHARSET, u"EASTEUROPE_CHARSET"}, {OEM_CHARSET, u"OEM_CHARSET"},
};

bool CharsetToIdent(Integer Charset, String& Ident) { return ValueToIdent(CharsetNames, Charset, Ident); }
bool IdentToCharset(const String& Ident, Integer& Charset) { return IdentToValue(CharsetNames, Ident, Charset); }


// Direct access to a bitmap's pixels; nullptr for no bitmap.
struct TPixelView {
  // Points into the bitmap's own memory, so writes change the bitmap and the view must not outlive
  // the handle.
  std::uint32_t* Px = nullptr;
  int W = 0, H = 0;
  // Counted in pixels, not bytes, because Row adds it to a pointer to 32-bit values.
  std::ptrdiff_t Stride = 0;
  explicit TPixelView(HBITMAP B) {
    if (!B || !GetBitmapPixels(B, Px, W, H, Stride)) Px = nullptr;
  }
  std::uint32_t* Row(int Y) const { return Px + Y * Stride; }
};

// Fills through the view, so the top byte of Fill reaches the pixels too; 0xFFFFFFFF is opaque
// white. The caller owns the handle.
HBITMAP NewBitmap(int W, int H, std::uint32_t Fill) {
  HBITMAP B = CreateBitmap(W, H, 1, 32, nullptr);
  TPixelView V(B);
  if (V.Px)
    for (int Y = 0; Y < V.H; ++Y) std::fill(V.Row(Y), V.Row(Y) + V.W, Fill);
  return B;
}

// Gives null for a null or unreadable source. Rows are copied one at a time, since the two bitmaps
// may have different strides.
HBITMAP CopyBitmap32(HBITMAP Src) {
  TPixelView S(Src);
  if (!S.Px) return nullptr;
  HBITMAP B = CreateBitmap(S.W, S.H, 1, 32, nullptr);
  TPixelView D(B);
  for (int Y = 0; Y < S.H; ++Y) std::memcpy(D.Row(Y), S.Row(Y), sizeof(std::uint32_t) * S.W);
  return B;
}

// Drops the top byte, which icons use as alpha, so that colour comparisons ignore it.
constexpr std::uint32_t RgbOf(std::uint32_t Pixel) { return Pixel & 0xFFFFFF; }
// COLORREF (0x00BBGGRR) to a pixel's RGB (0x00RRGGBB) and back.
constexpr std::uint32_t ColorRefToRgb(COLORREF C) {
  // The first and third bytes change places and green stays: pure red, 0x0000FF as a COLORREF,
  // becomes 0xFF0000 as a pixel.
  return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}
constexpr COLORREF RgbToColorRef(std::uint32_t P) {
  return ((P >> 16) & 0xFF) | (P & 0xFF00) | ((P & 0xFF) << 16);
}

// ---- BMP files ----------------------------------------------------------------------
constexpr Word BmpMagic = 0x4D42;  // "BM"

// Rows of a DIB are padded to four bytes. Three pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, hence 12 bytes.
std::size_t DibRowBytes(int W, int Bpp) { return ((static_cast<std::size_t>(W) * Bpp + 31) / 32) * 4; }

// The low byte goes out first whatever the machine's own byte order: 0x4D42 is written as 0x42,
// 0x4D, the letters B and M.
template <class T>
void PutLE(std::vector<std::uint8_t>& Out, T V) {
  for (std::size_t I = 0; I < sizeof(T); ++I) Out.push_back(static_cast<std::uint8_t>((std::uint64_t(V) >> (8 * I)) & 0xFF));
}
// Reads single bytes, so P need not be aligned. The caller has to make sure that sizeof(T) bytes
// are there.
template <class T>
T GetLE(const std::uint8_t* P) {
  std::uint64_t V = 0;
  for (std::size_t I = 0; I < sizeof(T); ++I) V |= std::uint64_t(P[I]) << (8 * I);
  return static_cast<T>(V);
}

// The palette a ≤8-bit image is written with: its own colours when they fit, else
// a fixed one (black/white, the 16 standard colours, or a colour cube with greys).
std::vector<std::uint32_t> PaletteFor(const TPixelView& V, int Bpp) {
  std::size_t Max = std::size_t(1) << Bpp;
  std::vector<std::uint32_t> Pal;
  std::map<std::uint32_t, bool> Seen;
  // Collecting stops at the first colour beyond the limit, so a photograph does not fill the map
  // with thousands of entries. A size of Max + 1 then says that the colours do not fit.
  for (int Y = 0; Y < V.H && Pal.size() <= Max; ++Y)
    for (int X = 0; X < V.W; ++X) {
      std::uint32_t C = RgbOf(V.Row(Y)[X]);
      if (Seen.emplace(C, true).second) {
        Pal.push_back(C);
        if (Pal.size() > Max) break;
      }
    }
  if (Pal.size() <= Max) {
    // Sorting makes the table depend on the set of colours and not on where they appear in the
    // image.
    std::sort(Pal.begin(), Pal.end());
    // Black and white images keep the usual two-entry table, masks in particular.
    bool Mono = std::all_of(Pal.begin(), Pal.end(), [](std::uint32_t C) { return C == 0 || C == 0xFFFFFF; });
    // Index 0 is black and index 1 white even if one of them is absent; an all-white image would
    // otherwise have white at index 0.
    if (Mono) return {0x000000, 0xFFFFFF};
    return Pal;
  }
  Pal.clear();
  if (Bpp == 1) return {0x000000, 0xFFFFFF};
  if (Bpp == 4) {
    static const std::uint32_t Std16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                            0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                            0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return std::vector<std::uint32_t>(Std16, Std16 + 16);
  }
  // Six levels per channel in steps of 51, from 0 to 255, make 216 entries; the 40 greys after
  // them bring the table to 256.
  for (int R = 0; R < 6; ++R)
    for (int G = 0; G < 6; ++G)
      for (int B = 0; B < 6; ++B) Pal.push_back(std::uint32_t(R * 51) << 16 | std::uint32_t(G * 51) << 8 | std::uint32_t(B * 51));
  for (int I = 1; I <= 40; ++I) {
    // These greys lie between black and white, which the cube already has: I = 1 gives 6 and I =
    // 40 gives 248.
    std::uint32_t L = static_cast<std::uint32_t>(I * 255 / 41);
    Pal.push_back(L << 16 | L << 8 | L);
  }
  return Pal;
}

// Looks for the smallest squared distance in RGB and takes the first of equally near entries.
// Cache remembers the answers, so it belongs to one palette and must not be used with another.
int NearestIndex(const std::vector<std::uint32_t>& Pal, std::uint32_t C, std::map<std::uint32_t, int>& Cache) {
  auto It = Cache.find(C);
  if (It != Cache.end()) return It->second;
  int Best = 0;
  long BestD = -1;
  for (std::size_t I = 0; I < Pal.size(); ++I) {
    long DR = long((C >> 16) & 0xFF) - long((Pal[I] >> 16) & 0xFF);
    long DG = long((C >> 8) & 0xFF) - long((Pal[I] >> 8) & 0xFF);
    long DB = long(C & 0xFF) - long(Pal[I] & 0xFF);
    long D = DR * DR + DG * DG + DB * DB;
    if (BestD < 0 || D < BestD) {
      BestD = D;
      Best = static_cast<int>(I);
      if (D == 0) break;
    }
  }
  Cache[C] = Best;
  return Best;
}

int BitsOfFormat(TPixelFormat F) {
  switch (F) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf32bit: return 32;
    // Formats without an encoder of their own, such as pf15bit, pf16bit and pfDevice, are written
    // at 24 bits, which keeps the full colour of the 32-bit pixels.
    default: return 24;
  }
}

// A whole BMP file of the pixels at Bpp (1, 4, 8, 24, 32), bottom-up rows.
std::vector<std::uint8_t> EncodeBmp(HBITMAP Bmp, int Bpp) {
  TPixelView V(Bmp);
  std::vector<std::uint8_t> Out;
  // An unreadable bitmap gives an empty result, not a file without an image.
  if (!V.Px) return Out;
  std::vector<std::uint32_t> Pal;
  if (Bpp <= 8) Pal = PaletteFor(V, Bpp);
  std::size_t RB = DibRowBytes(V.W, Bpp);
  DWORD PalBytes = static_cast<DWORD>(Pal.size() * 4);
  // The file header has 14 bytes, the info header 40, and a palette entry 4. A 2 by 2 image at 24
  // bits has rows of 8 bytes, so Off = 54 and Total = 54 + 2 * 8 = 70.
  DWORD Off = 14 + 40 + PalBytes;
  DWORD Total = Off + static_cast<DWORD>(RB * V.H);
  Out.reserve(Total);
  PutLE<Word>(Out, BmpMagic);
  PutLE<DWORD>(Out, Total);
  PutLE<DWORD>(Out, 0);
  PutLE<DWORD>(Out, Off);
  PutLE<DWORD>(Out, 40);
  PutLE<LONG>(Out, V.W);
  // A positive height declares bottom-up rows, and the row loop below has to match that.
  PutLE<LONG>(Out, V.H);
  PutLE<Word>(Out, 1);
  PutLE<Word>(Out, static_cast<Word>(Bpp));
  PutLE<DWORD>(Out, BI_RGB);
  PutLE<DWORD>(Out, static_cast<DWORD>(RB * V.H));
  PutLE<LONG>(Out, 0);
  PutLE<LONG>(Out, 0);
  // The real count is written, because PaletteFor may return fewer entries than the depth allows;
  // without it a reader would assume a full table.
  PutLE<DWORD>(Out, static_cast<DWORD>(Pal.size()));
  PutLE<DWORD>(Out, 0);
  for (std::uint32_t C : Pal) {
    Out.push_back(static_cast<std::uint8_t>(C & 0xFF));
    Out.push_back(static_cast<std::uint8_t>((C >> 8) & 0xFF));
    Out.push_back(static_cast<std::uint8_t>((C >> 16) & 0xFF));
    Out.push_back(0);
  }
  std::map<std::uint32_t, int> Cache;
  std::vector<std::uint8_t> Row(RB);
  for (int Y = V.H - 1; Y >= 0; --Y) {
    // The 1-bit and 4-bit cases merely OR their bits in, so the previous row has to be cleared
    // first. This also zeroes the padding.
    std::fill(Row.begin(), Row.end(), 0);
    const std::uint32_t* Src = V.Row(Y);
    for (int X = 0; X < V.W; ++X) {
      std::uint32_t P = Src[X];
      switch (Bpp) {
        case 1:
          // The leftmost pixel takes the highest bit: X = 10 goes to byte 1 with the mask 0x80 >>
          // 2 = 0x20. Index 0 needs no write, since the row starts as zeros.
          if (NearestIndex(Pal, RgbOf(P), Cache)) Row[X >> 3] |= static_cast<std::uint8_t>(0x80 >> (X & 7));
          break;
        case 4:
          // Two pixels share a byte, the even one in its high half.
          Row[X >> 1] |= static_cast<std::uint8_t>(NearestIndex(Pal, RgbOf(P), Cache) << ((X & 1) ? 0 : 4));
          break;
        case 8: Row[X] = static_cast<std::uint8_t>(NearestIndex(Pal, RgbOf(P), Cache)); break;
        case 24:
          Row[3 * X] = P & 0xFF;
          Row[3 * X + 1] = (P >> 8) & 0xFF;
          Row[3 * X + 2] = (P >> 16) & 0xFF;
          break;
        default: std::memcpy(&Row[4 * X], &P, 4); break;
      }
    }
    Out.insert(Out.end(), Row.begin(), Row.end());
  }
  return Out;
}

TPixelFormat FormatOfBits(int Bpp, DWORD Compression, const std::uint8_t* Masks) {
  switch (Bpp) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    // Both layouts use 16 bits. A green mask of 0x07E0, the second of the three masks, has six
    // bits and means pf16bit; other cases count as pf15bit.
    case 16: return Compression == BI_BITFIELDS && Masks && GetLE<DWORD>(Masks + 4) == 0x07E0 ? pf16bit : pf15bit;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pfCustom;
  }
}

// Reads a BMP file (with its file header) of at most Limit bytes from the stream's
// position and leaves the position after it. Raises EInvalidGraphic on bad data.
std::vector<std::uint8_t> ReadBmpBytes(TStream* Stream, Int64 Limit) {
  // The 14 bytes of the file header plus the first 4 of the info header, which hold that header's
  // size and tell how much to read next.
  std::uint8_t Head[18];
  if (Limit < 18 || Stream->Read(Head, 18) != 18) throw EInvalidGraphic(u"Bitmap image is not valid");
  if (GetLE<Word>(Head) != BmpMagic) throw EInvalidGraphic(u"Bitmap image is not valid");
  DWORD FileSize = GetLE<DWORD>(Head + 2);
  DWORD HeaderSize = GetLE<DWORD>(Head + 14);
  // The shortest header has 12 bytes. The upper bound keeps a damaged size field from causing a
  // large allocation.
  if (HeaderSize < 12 || HeaderSize > 4096) throw EInvalidGraphic(u"Bitmap image is not valid");
  std::vector<std::uint8_t> Data(Head, Head + 18);
  Data.resize(14 + HeaderSize);
  if (Stream->Read(Data.data() + 18, Integer(HeaderSize - 4)) != Integer(HeaderSize - 4))
    throw EInvalidGraphic(u"Bitmap image is not valid");
  // The size a well-formed file has, from its header (bfSize is often wrong).
  Int64 Need = FileSize;
  if (HeaderSize >= 40) {
    LONG W = GetLE<LONG>(&Data[18]), H = GetLE<LONG>(&Data[22]);
    Word Bpp = GetLE<Word>(&Data[28]);
    DWORD Comp = GetLE<DWORD>(&Data[30]), SizeImage = GetLE<DWORD>(&Data[34]);
    DWORD Off = GetLE<DWORD>(Head + 10);
    // A negative height marks top-down rows, hence the absolute value. SetSize has the same limit
    // of 32768.
    if (W <= 0 || W > 32768 || H == 0 || std::abs(H) > 32768) throw EInvalidGraphic(u"Bitmap image is not valid");
    // Uncompressed pixel data has a size that follows from the dimensions; for other compressions
    // the header's own figure has to do.
    Int64 Pixels = (Comp == BI_RGB || Comp == BI_BITFIELDS) ? Int64(DibRowBytes(W, Bpp)) * std::abs(H) : SizeImage;
    // The larger figure counts: a file that claims 100 bytes, with Off = 54 and 80 bytes of
    // pixels, is read up to 134.
    if (Need < Int64(Off) + Pixels) Need = Int64(Off) + Pixels;
  } else if (Need < Int64(14 + HeaderSize)) {
    throw EInvalidGraphic(u"Bitmap image is not valid");
  }
  // Limit is what the stream or the enclosing property has left, so the pixel read does not run
  // into whatever follows.
  if (Need > Limit) Need = Limit;
  if (Need > (Int64(1) << 31)) throw EInvalidGraphic(u"Bitmap image is not valid");
  std::size_t Have = Data.size();
  if (Need > Int64(Have)) {
    Data.resize(static_cast<std::size_t>(Need));
    Integer Got = Stream->Read(Data.data() + Have, Integer(Need - Int64(Have)));
    // A short read is no error at this point. The buffer is cut to what arrived, and the decoder
    // judges whether that is enough.
    Data.resize(Have + static_cast<std::size_t>(std::max(Got, 0)));
  }
  return Data;
}

HBITMAP DecodeBmp(const std::vector<std::uint8_t>& Data, TPixelFormat& Format) {
  if (Data.size() < 18 + 12) throw EInvalidGraphic(u"Bitmap image is not valid");
  DWORD HeaderSize = GetLE<DWORD>(&Data[14]);
  // The 12-byte header stores width and height in 16 bits each, so its bit count sits at 24 and
  // not at 28.
  int Bpp = HeaderSize == 12 ? GetLE<Word>(&Data[24]) : GetLE<Word>(&Data[28]);
  DWORD Comp = HeaderSize >= 40 ? GetLE<DWORD>(&Data[30]) : BI_RGB;
  // Masks follow the first 40 bytes of the header; the pointer stays null if the data cannot hold
  // three of them.
  const std::uint8_t* Masks = Data.size() >= 14 + 40 + 12 ? &Data[14 + 40] : nullptr;
  // Run-length data must match its depth; the decoder below relies on it.
  if ((Comp == BI_RLE8 && Bpp != 8) || (Comp == BI_RLE4 && Bpp != 4)) throw EInvalidGraphic(u"Bitmap image is not valid");
  String Err;
  HBITMAP B = LoadBitmapFromMemory(Data.data(), Data.size(), &Err);
  if (!B) throw EInvalidGraphic(u"Bitmap image is not valid");
  // The pixels are 32-bit from here on; Format keeps the file's depth so that a later save can use
  // it again.
  Format = FormatOfBits(Bpp, Comp, Masks);
  return B;
}

// ---- File formats -------------------------------------------------------------------
struct TFileFormat {
  String Extension;  // lower case, no dot
  String Description;
  TGraphicClass GraphicClass;
};
// A static inside a function is built on first use, so registering a format does not depend on the
// order of static initialisers. The lock below is made the same way.
std::vector<TFileFormat>& FileFormats() {
  static std::vector<TFileFormat> List;
  return List;
}
std::recursive_mutex& FileFormatsLock() {
  static std::recursive_mutex M;
  return M;
}

TGraphicClass FindGraphicClassName(const String& Name) {
  {
    std::lock_guard<std::recursive_mutex> L(FileFormatsLock());
    for (const auto& F : FileFormats())
      if (SameText(F.GraphicClass->Name, Name)) return F.GraphicClass;
  }
  TClass C = GetClass(Name);
  // The caller casts the created object to TGraphic, so a registered class of another kind must
  // not get through.
  if (C && TObject::ClassInheritsFrom(C, TGraphic::StaticClass())) return C;
  return nullptr;
}

}  // namespace

Integer ScreenPixelsPerInch() {
  // A memory DC answers with the screen's resolution; a screen DC would first
  // take a snapshot of every window, and every font asks this.
  HDC DC = CreateCompatibleDC(nullptr);
  Integer Ppi = DC ? GetDeviceCaps(DC, LOGPIXELSY) : 96;
  if (DC) DeleteDC(DC);
  // The result is never zero or negative, so the font code may divide by it.
  return Ppi > 0 ? Ppi : 96;
}

// ---------------------------------------------------------------------------
// Colours

LongInt ColorToRGB(TColor Color) {
  // A negative colour is a system colour with its index in the low byte. Other values lose their
  // top byte, and with it the extra bit that GetTransparentColor adds.
  if (Color < 0) return static_cast<LongInt>(GetSysColor(Color & 0xFF));
  return Color & 0xFFFFFF;
}

bool ColorToIdent(LongInt Color, String& Ident) { return ValueToIdent(ColorNames, Color, Ident); }
bool IdentToColor(const String& Ident, LongInt& Color) { return IdentToValue(ColorNames, Ident, Color); }

String ColorToString(TColor Color) {
  String S;
  if (ColorToIdent(Color, S)) return S;
  // Eight hex digits after a dollar sign: 0x123456 becomes $00123456. StringToColor hands such
  // text to StrToInt.
  return u"$" + IntToHex(Color, 8);
}

TColor StringToColor(const String& S) {
  LongInt C;
  if (IdentToColor(S, C)) return C;
  return StrToInt(S);
}

void GetColorValues(const std::function<void(const String&)>& Proc) {
  for (const auto& C : ColorNames) Proc(C.Name);
}

// The mode is the index, so the table must follow the order of TPenMode as declared in
// Graphics_Initialize. A value past the end is drawn as a plain copy.
int PenModeToRop2(TPenMode Mode) {
  static const int Rops[] = {R2_BLACK,      R2_WHITE,       R2_NOP,        R2_NOT,         R2_COPYPEN,  R2_NOTCOPYPEN,
                             R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
                             R2_MASKPEN,    R2_NOTMASKPEN,  R2_XORPEN,     R2_NOTXORPEN};
  return Mode <= pmNotXor ? Rops[Mode] : R2_COPYPEN;
}

// ---------------------------------------------------------------------------
// Graphics objects

TGraphicsObject::~TGraphicsObject() { FreeHandle(); }

// The attributes stay, and the next GetHandle builds a new GDI object from them. Nulling the
// handle makes a second call do nothing.
void TGraphicsObject::FreeHandle() {
  if (FHandle) {
    DeleteObject(FHandle);
    FHandle = nullptr;
  }
}
// Reports a change without dropping the handle, for attributes that the GDI object does not hold;
// Changed is for those that it does.
void TGraphicsObject::Notify() {
  if (OnChange) OnChange(this);
}
void TGraphicsObject::Changed() {
  FreeHandle();
  Notify();
}

TFont::TFont() {
  LOGFONTW LF = DefaultGuiLogFont();
  FName = LF.lfFaceName;
  FPixelsPerInch = ScreenPixelsPerInch();
  // A negative height asks GDI for the height of the characters without internal leading. Eight
  // points at 96 dots per inch give -11.
  FHeight = -MulDivRound(8, FPixelsPerInch, 72);
}

void TFont::RegisterMembers() {
  // Size is computed from Height, so it can be set and read but is marked as not stored; the
  // stream carries Height.
  Published<TFont>()
      .Property(u"Charset", &TFont::GetCharset, &TFont::SetCharset, TypeInfoOf(u"TFontCharset"))
      .Property(u"Color", &TFont::GetColor, &TFont::SetColor, TypeInfoOf(u"TColor"))
      .Property(u"Height", &TFont::GetHeight, &TFont::SetHeight)
      .Property(u"Name", &TFont::GetName, &TFont::SetName, TypeInfoOf(u"TFontName"))
      .Property(u"Pitch", &TFont::GetPitch, &TFont::SetPitch, Default(fpDefault))
      .Property(u"Size", &TFont::GetSize, &TFont::SetSize, Stored(false))
      .Property(u"Style", &TFont::GetStyle, &TFont::SetStyle);
}

void TFont::Assign(TPersistent* Source) {
  if (auto* F = dynamic_cast<TFont*>(Source)) {
    if (F == this) return;
    FName = F->FName;
    // At equal resolution the height is taken over as it is. Otherwise it goes through points: -11
    // at 96 is size 8, and at 120 that makes 8 * 120 = 960, plus 36 is 996, divided by 72 is 13,
    // so -13.
    FHeight = F->FPixelsPerInch == FPixelsPerInch ? F->FHeight : -MulDivRound(F->GetSize(), FPixelsPerInch, 72);
    FStyle = F->FStyle;
    FColor = F->FColor;
    FCharset = F->FCharset;
    FPitch = F->FPitch;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

LOGFONTW TFont::GetLogFont() const {
  LOGFONTW LF;
  LF.lfHeight = FHeight;
  LF.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  LF.lfItalic = FStyle.Contains(fsItalic);
  LF.lfUnderline = FStyle.Contains(fsUnderline);
  LF.lfStrikeOut = FStyle.Contains(fsStrikeOut);
  LF.lfCharSet = FCharset;
  LF.lfPitchAndFamily = FPitch == fpFixed ? FIXED_PITCH : FPitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
  // The name Default is resolved here, when the font is built, so FName keeps the text that was
  // set.
  String N = SameText(FName, u"Default") ? String(DefaultGuiLogFont().lfFaceName) : FName;
  // LF_FACESIZE includes the terminator, so the name gets one place less and a longer one is cut.
  std::size_t Len = std::min<std::size_t>(N.size(), LF_FACESIZE - 1);
  std::copy(N.begin(), N.begin() + static_cast<std::ptrdiff_t>(Len), LF.lfFaceName);
  LF.lfFaceName[Len] = 0;
  return LF;
}

HFONT TFont::GetHandle() {
  if (!FHandle) {
    LOGFONTW LF = GetLogFont();
    FHandle = CreateFontIndirectW(&LF);
  }
  return static_cast<HFONT>(FHandle);
}

// Copies the attributes out of Value, which is neither kept nor deleted; the font builds its own
// handle later. The colour is not part of a GDI font and stays. A null or unreadable handle
// changes nothing.
void TFont::SetHandle(HFONT Value) {
  LOGFONTW LF;
  if (!Value || GetObjectW(Value, sizeof LF, &LF) <= 0) return;
  FName = LF.lfFaceName;
  FHeight = LF.lfHeight;
  FStyle = {};
  if (LF.lfWeight >= FW_BOLD) FStyle.Include(fsBold);
  if (LF.lfItalic) FStyle.Include(fsItalic);
  if (LF.lfUnderline) FStyle.Include(fsUnderline);
  if (LF.lfStrikeOut) FStyle.Include(fsStrikeOut);
  FCharset = LF.lfCharSet;
  BYTE P = LF.lfPitchAndFamily & 3;
  FPitch = P == FIXED_PITCH ? fpFixed : P == VARIABLE_PITCH ? fpVariable : fpDefault;
  Changed();
}

void TFont::SetName(const TFontName& Value) {
  if (!Value.empty()) SetField(FName, Value);
}
// Undoes SetSize: -11 * 72 = -792, minus 48 is -840, divided by 96 is -8, and the minus sign makes
// it 8. A positive height therefore reads as a negative size.
Integer TFont::GetSize() const { return -MulDivRound(FHeight, 72, FPixelsPerInch); }
void TFont::SetSize(Integer Value) { SetHeight(-MulDivRound(Value, FPixelsPerInch, 72)); }
void TFont::SetHeight(Integer Value) { SetField(FHeight, Value); }
void TFont::SetStyle(TFontStyles Value) { SetField(FStyle, Value); }
void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Notify();  // the font object does not hold the colour
}
void TFont::SetCharset(TFontCharset Value) { SetField(FCharset, Value); }
void TFont::SetPitch(TFontPitch Value) { SetField(FPitch, Value); }

void TPen::RegisterMembers() {
  Published<TPen>()
      .Property(u"Color", &TPen::GetColor, &TPen::SetColor, TypeInfoOf(u"TColor"), Default(clBlack))
      .Property(u"Mode", &TPen::GetMode, &TPen::SetMode, Default(pmCopy))
      .Property(u"Style", &TPen::GetStyle, &TPen::SetStyle, Default(psSolid))
      .Property(u"Width", &TPen::GetWidth, &TPen::SetWidth, Default(1));
}

void TPen::Assign(TPersistent* Source) {
  if (auto* P = dynamic_cast<TPen*>(Source)) {
    if (P == this) return;
    FColor = P->FColor;
    FMode = P->FMode;
    FStyle = P->FStyle;
    FWidth = P->FWidth;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}
HPEN TPen::GetHandle() {
  // The cast relies on TPenStyle listing its values in the order of the PS_ constants.
  if (!FHandle) FHandle = CreatePen(static_cast<int>(FStyle), FWidth, static_cast<COLORREF>(ColorToRGB(FColor)));
  return static_cast<HPEN>(FHandle);
}
void TPen::SetHandle(HPEN Value) {
  LOGPEN LP;
  if (!Value || GetObjectW(Value, sizeof LP, &LP) <= 0) return;
  FColor = static_cast<TColor>(LP.lopnColor & 0xFFFFFF);
  // The mask strips the bits that are not the line style; a style beyond PS_INSIDEFRAME has no
  // counterpart and becomes solid.
  FStyle = (LP.lopnStyle & PS_STYLE_MASK) <= PS_INSIDEFRAME ? static_cast<TPenStyle>(LP.lopnStyle & PS_STYLE_MASK) : psSolid;
  FWidth = std::max<Integer>(1, LP.lopnWidth.X);
  Changed();
}
void TPen::SetColor(TColor Value) { SetField(FColor, Value); }
void TPen::SetMode(TPenMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  Notify();  // the GDI pen does not hold the mode
}
void TPen::SetStyle(TPenStyle Value) { SetField(FStyle, Value); }
void TPen::SetWidth(Integer Value) { SetField(FWidth, Value < 1 ? 1 : Value); }

void TBrush::RegisterMembers() {
  Published<TBrush>()
      .Property(u"Color", &TBrush::GetColor, &TBrush::SetColor, TypeInfoOf(u"TColor"), Default(clWhite))
      .Property(u"Style", &TBrush::GetStyle, &TBrush::SetStyle, Default(bsSolid));
}

void TBrush::Assign(TPersistent* Source) {
  if (auto* B = dynamic_cast<TBrush*>(Source)) {
    if (B == this) return;
    FColor = B->FColor;
    FStyle = B->FStyle;
    // The pointer is shared, not the image, so the bitmap has to stay alive as long as either
    // brush may build a handle from it.
    FBitmap = B->FBitmap;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}
HBRUSH TBrush::GetHandle() {
  if (!FHandle) {
    COLORREF C = static_cast<COLORREF>(ColorToRGB(FColor));
    // A bitmap takes precedence over style and colour. One that has no handle is passed over, and
    // the style decides.
    if (FBitmap && FBitmap->GetHandle()) {
      FHandle = CreatePatternBrush(FBitmap->GetHandle());
    } else if (FStyle == bsSolid) {
      FHandle = CreateSolidBrush(C);
    } else if (FStyle == bsClear) {
      LOGBRUSH LB;
      LB.lbStyle = BS_NULL;
      FHandle = CreateBrushIndirect(&LB);
    } else {
      // The hatch styles follow the order of the HS_ constants: bsCross is four places after
      // bsHorizontal, and HS_CROSS is 4.
      FHandle = CreateHatchBrush(HS_HORIZONTAL + (FStyle - bsHorizontal), C);
    }
  }
  return static_cast<HBRUSH>(FHandle);
}
void TBrush::SetHandle(HBRUSH Value) {
  LOGBRUSH LB;
  if (!Value || GetObjectW(Value, sizeof LB, &LB) <= 0) return;
  // A bitmap left in place would override the style and colour read from Value.
  FBitmap = nullptr;
  FColor = static_cast<TColor>(LB.lbColor & 0xFFFFFF);
  if (LB.lbStyle == BS_NULL)
    FStyle = bsClear;
  else if (LB.lbStyle == BS_HATCHED && LB.lbHatch <= HS_DIAGCROSS)
    FStyle = static_cast<TBrushStyle>(bsHorizontal + LB.lbHatch);
  else
    FStyle = bsSolid;
  Changed();
}
void TBrush::SetBitmap(TBitmap* Value) { SetField(FBitmap, Value); }
void TBrush::SetColor(TColor Value) {
  // A clear brush that is given a colour turns solid, even if it is the colour it already had,
  // because a clear brush would not show it.
  if (Value == FColor && FStyle != bsClear) return;
  FColor = Value;
  if (FStyle == bsClear) FStyle = bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle Value) { SetField(FStyle, Value); }

// ---------------------------------------------------------------------------
// Canvas

TCanvas::TCanvas() {
  FFont = new TFont();
  FPen = new TPen();
  FBrush = new TBrush();
  FFont->SetOwnerObject(this);
  FPen->SetOwnerObject(this);
  FBrush->SetOwnerObject(this);
  // Through these handlers a change made directly on the font, pen or brush reaches the canvas,
  // which then selects the object again.
  FFont->OnChange = Bind(this, &TCanvas::FontChanged);
  FPen->OnChange = Bind(this, &TCanvas::PenChanged);
  FBrush->OnChange = Bind(this, &TCanvas::BrushChanged);
}

TCanvas::~TCanvas() {
  // Takes font, pen and brush out of the context while they still exist; deleting them first would
  // leave the context with dead handles.
  SetHandle(nullptr);
  delete FFont;
  delete FPen;
  delete FBrush;
}

void TCanvas::FontChanged(TObject*) {
  // A font that is not selected needs no action. Otherwise a stock font takes its place, and the
  // cleared flag makes the next RequiredState select the new one. Pen and brush follow the same
  // scheme.
  if (FState.Contains(csFontValid)) {
    FState.Exclude(csFontValid);
    if (FHandle) SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  }
}
void TCanvas::PenChanged(TObject*) {
  if (FState.Contains(csPenValid)) {
    FState.Exclude(csPenValid);
    if (FHandle) SelectObject(FHandle, GetStockObject(BLACK_PEN));
  }
}
void TCanvas::BrushChanged(TObject*) {
  if (FState.Contains(csBrushValid)) {
    FState.Exclude(csBrushValid);
    if (FHandle) SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
  }
}

// Code that draws on the handle itself finds the canvas's font, pen and brush in it.
HDC TCanvas::GetHandle() {
  // The caller may be about to draw, so Changing is announced. When that drawing ends is not known
  // here, so Changed is not called.
  Changing();
  RequiredState({csHandleValid, csFontValid, csPenValid, csBrushValid});
  return FHandle;
}

void TCanvas::SetHandle(HDC Value) {
  if (FHandle == Value) return;
  if (FHandle) {
    // The old context is not deleted; that is up to whoever made it. It gets stock objects back,
    // and its pen position is carried over to the next one.
    DeselectHandles();
    TPoint P;
    if (GetCurrentPositionEx(FHandle, &P)) FPenPos = P;
    FState.Exclude(csHandleValid);
  }
  FHandle = Value;
  if (FHandle) {
    FState.Include(csHandleValid);
    MoveToEx(FHandle, FPenPos.X, FPenPos.Y, nullptr);
  }
}

void TCanvas::DeselectHandles() {
  if (!FHandle) return;
  if (FState.Contains(csPenValid)) SelectObject(FHandle, GetStockObject(BLACK_PEN));
  if (FState.Contains(csBrushValid)) SelectObject(FHandle, GetStockObject(HOLLOW_BRUSH));
  if (FState.Contains(csFontValid)) SelectObject(FHandle, GetStockObject(SYSTEM_FONT));
  FState.Exclude(csPenValid);
  FState.Exclude(csBrushValid);
  FState.Exclude(csFontValid);
}

void TCanvas::CreateFont() {
  SelectObject(FHandle, FFont->GetHandle());
  // Text colour belongs to the context and not to the font object, so it has to be set along with
  // the selection. The pen's mode in CreatePen is the same case.
  SetTextColor(FHandle, static_cast<COLORREF>(ColorToRGB(FFont->GetColor())));
}
void TCanvas::CreatePen() {
  SelectObject(FHandle, FPen->GetHandle());
  SetROP2(FHandle, PenModeToRop2(FPen->GetMode()));
}
void TCanvas::CreateBrush() {
  SelectObject(FHandle, FBrush->GetHandle());
  COLORREF C = static_cast<COLORREF>(ColorToRGB(FBrush->GetColor()));
  // A solid brush also fills behind text and in the gaps of dashed lines; other styles and bitmaps
  // let the background show through.
  if (FBrush->GetStyle() == bsSolid && !FBrush->GetBitmap()) {
    SetBkColor(FHandle, C);
    SetBkMode(FHandle, OPAQUE);
  } else {
    SetBkColor(FHandle, ~C & 0xFFFFFF);
    SetBkMode(FHandle, TRANSPARENT);
  }
}

void TCanvas::RequiredState(TCanvasState ReqState) {
  // Just the missing parts are created, so a series of drawing calls does not select the same
  // objects again and again.
  TCanvasState Need = ReqState - FState;
  if (Need.Empty()) return;
  // The handle comes first, because the other three steps select into it. CreateHandle has to
  // attach a context through SetHandle; if none results, the exception ends the drawing.
  if (Need.Contains(csHandleValid)) {
    CreateHandle();
    if (!FHandle) throw EInvalidOperation(u"Canvas does not allow drawing");
    FState.Include(csHandleValid);
  }
  if (Need.Contains(csFontValid)) CreateFont();
  if (Need.Contains(csPenValid)) CreatePen();
  if (Need.Contains(csBrushValid)) CreateBrush();
  FState = FState + Need;
}

// Makes the next drawing select everything anew, which is needed after outside code has changed
// the selections in the context.
void TCanvas::Refresh() { DeselectHandles(); }

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}
void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

void TCanvas::Lock() {
  FLock.lock();
  // The count changes while the lock is held, here and in Unlock, so it needs no protection of its
  // own.
  ++FLockCount;
}
void TCanvas::Unlock() {
  // A surplus Unlock is ignored, as a mutex must not be released by someone who does not hold it.
  if (FLockCount <= 0) return;
  --FLockCount;
  FLock.unlock();
}
bool TCanvas::TryLock() {
  if (!FLock.try_lock()) return false;
  ++FLockCount;
  return true;
}

TPoint TCanvas::GetPenPos() {
  RequiredState({csHandleValid});
  TPoint P;
  GetCurrentPositionEx(FHandle, &P);
  return P;
}
void TCanvas::SetPenPos(const TPoint& Value) { MoveTo(Value.X, Value.Y); }

TRect TCanvas::GetClipRect() {
  RequiredState({csHandleValid});
  TRect R;
  GetClipBox(FHandle, &R);
  return R;
}

TColor TCanvas::GetPixel(Integer X, Integer Y) {
  RequiredState({csHandleValid});
  return static_cast<TColor>(::GetPixel(FHandle, X, Y));
}
void TCanvas::SetPixel(Integer X, Integer Y, TColor Value) {
  Changing();
  RequiredState({csHandleValid, csPenValid});
  ::SetPixel(FHandle, X, Y, static_cast<COLORREF>(ColorToRGB(Value)));
  Changed();
}

// Announces the change, makes the needed state valid, draws and reports. States come as
// TCanvasState({...}) because the parentheses keep the commas of the list from splitting it into
// several macro arguments. The macro expands to four statements, so it cannot serve as the body of
// an if without braces.
#define ZEL_CANVAS_DRAW(States, Call) \
  Changing();                         \
  RequiredState(States);              \
  Call;                               \
  Changed();

void TCanvas::Arc(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
  ZEL_CANVAS_DRAW(TCanvasState({csHandleValid, csPenValid}), ::Arc(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4))
}
void TCanvas::Chord(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
  ZEL_CANVAS_DRAW(TCanvasState({csHandleValid, csPenValid, csBrushValid}), ::Chord(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4))
}
void TCanvas::Pie(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3, Integer X4, Integer Y4) {
  ZEL_CANVAS_DRAW(TCanvasState({csHandleValid, csPenValid, csBrushValid}), ::Pie(FHandle, X1, Y1, X2, Y2, X3, Y3, X4, Y4))
}
void TCanvas::MoveTo(Integer X, Integer Y) {
  RequiredState({csHandleValid});
  MoveToEx(FHandle, X, Y, nullptr);
  // Keeps the canvas's own copy in step, which is where a new context starts from.
  FPenPos = {X, Y};
}
void TCanvas::LineTo(Integer X, Integer Y) {
  // A line has no interior, but the gaps of a dashed pen use the background colour and mode that
  // CreateBrush sets, hence csBrushValid.
  ZEL_CANVAS_DRAW(TCanvasState({csHandleValid, csPenValid, csBrushValid}), ::LineTo(FHandle, X, Y))
  FPenPos = {X, Y};
}
void TCanvas::Polyline(const TPoint* Points, Integer Count) {
  // Returns before Changing, so no change is reported when nothing is drawn.
  if (Count <= 0) return;
  ZEL_CANVAS_DRAW(TCanvasState({csHandleValid, csPenValid, csBrushValid}), ::Polyline(FHandle, Points, Count))
}
void TCanvas::Polyline(const std::vector<TPoint>& Points) { Polyline(Points.data(), static_cast<Integer>(Points.size())); }
void TCanvas::Polygon(const TPoint* Points, Integer Count) {
  if (Count <= 0) return;
  ZEL_CANVAS_DRAW(TCanvasState({csHandleValid, csPenValid, csBrushValid}), ::Polygon(FHandle, Points, Count))
}
void TCanvas::Polygon(const std::vector<TPoint>& Points) { Polygon(Points.data(), static_cast<Integer>(Points.size())); }
void TCanvas::PolyBezier(const std::vector<TPoint>& Points) {
  if (Points.empty()) return;
  ZEL_CANVAS_DRAW(TCanvasState({csHandleValid, csPenValid, csBrushValid}),
                  ::PolyBezier(FHandle, Points.data(), static_cast<DWORD>(Points.size())))
}
void TCanvas::Rectangle(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  ZEL_CANVAS_DRAW(TCanvasState({csHandleValid, csPenValid, csBrushValid}), ::Rectangle(FHandle, X1, Y1, X2, Y2))
}
void TCanvas::RoundRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3, Integer Y3) {
  ZEL_CANVAS_DRAW(TCanvasState({csHandleValid, csPenValid, csBrushValid}), ::RoundRect(FHandle, X1, Y1, X2, Y2, X3, Y3))
}
void TCanvas::Ellipse(Integer X1, Integer Y1, Integer X2, Integer Y2) {
  ZEL_CANVAS_DRAW(TCanvasState({csHandleValid, csPenValid, csBrushValid}), ::Ellipse(FHandle, X1, Y1, X2, Y2))
}
void TCanvas::FillRect(const TRect& R) {
  ZEL_CANVAS_DRAW(TCanvasState({csHandleValid, csBrushValid}), ::FillRect(FHandle, &R, FBrush->GetHandle()))
}
void TCanvas::FrameRect(const TRect& R) {
  ZEL_CANVAS_DRAW(TCanvasState({csHandleValid, csBrushValid}), ::FrameRect(FHandle, &R, FBrush->GetHandle()))
}
void TCanvas::DrawFocusRect(const TRect& R) {
  ZEL_CANVAS_DRAW(TCanvasState({csHandleValid, csBrushValid}), ::DrawFocusRect(FHandle, &R))
}
void TCanvas::FloodFill(Integer X, Integer Y, TColor Color, TFloodFillStyle FillStyle) {
  ZEL_CANVAS_DRAW(TCanvasState({csHandleValid, csBrushValid}),
                  ExtFloodFill(FHandle, X, Y, static_cast<COLORREF>(ColorToRGB(Color)),
                               FillStyle == fsSurface ? FLOODFILLSURFACE : FLOODFILLBORDER))
}

void TCanvas::TextOut(Integer X, Integer Y, const String& Text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  ExtTextOutW(FHandle, X, Y, static_cast<UINT>(TextFlags), nullptr, Text.c_str(), static_cast<UINT>(Text.size()),
              nullptr);
  TSize S;
  GetTextExtentPoint32W(FHandle, Text.c_str(), static_cast<int>(Text.size()), &S);
  // Leaves the pen at the end of the text so that output can go on from there: text 40 wide at X =
  // 10 ends at 50.
  MoveTo(X + S.cx, Y);
  Changed();
}

void TCanvas::TextRect(const TRect& Rect, Integer X, Integer Y, const String& Text) {
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  // ETO_OPAQUE is taken out of TextFlags and decided by the brush: a clear one leaves the
  // background alone, others fill the rectangle.
  UINT Options = ETO_CLIPPED | (static_cast<UINT>(TextFlags) & ~UINT(ETO_OPAQUE));
  if (FBrush->GetStyle() != bsClear) Options |= ETO_OPAQUE;
  ExtTextOutW(FHandle, X, Y, Options, &Rect, Text.c_str(), static_cast<UINT>(Text.size()), nullptr);
  Changed();
}

TSize TCanvas::TextExtent(const String& Text) {
  // Measuring depends on the selected font but draws nothing, so neither event fires.
  RequiredState({csHandleValid, csFontValid});
  TSize S;
  GetTextExtentPoint32W(FHandle, Text.c_str(), static_cast<int>(Text.size()), &S);
  return S;
}

void TCanvas::Draw(Integer X, Integer Y, TGraphic* Graphic) {
  // The rectangle gets the graphic's own size, so StretchDraw does not scale. An empty graphic
  // causes no events.
  if (!Graphic || Graphic->Empty()) return;
  StretchDraw(Rect(X, Y, X + Graphic->Width(), Y + Graphic->Height()), Graphic);
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Changing();
  RequiredState({csHandleValid, csFontValid, csPenValid, csBrushValid});
  // Monochrome sources draw in black and white; the font's and brush's colours
  // are set again before the next text or fill.
  SetBkColor(FHandle, 0xFFFFFF);
  SetTextColor(FHandle, 0);
  Graphic->Draw(this, R);
  FState.Exclude(csFontValid);
  FState.Exclude(csBrushValid);
  Changed();
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source) {
  if (!Canvas) return;
  Changing();
  RequiredState({csHandleValid, csFontValid, csBrushValid});
  Canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
  // When shrinking, COLORONCOLOR drops surplus rows and columns instead of combining them bit by
  // bit with the rest. The old mode is put back for others who draw on the context.
  int OldMode = SetStretchBltMode(FHandle, COLORONCOLOR);
  StretchBlt(FHandle, Dest.Left, Dest.Top, Dest.Right - Dest.Left, Dest.Bottom - Dest.Top, Canvas->FHandle,
             Source.Left, Source.Top, Source.Right - Source.Left, Source.Bottom - Source.Top,
             static_cast<DWORD>(FCopyMode));
  SetStretchBltMode(FHandle, OldMode);
  Changed();
}

void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
  if (!Bitmap || Bitmap->Empty()) return;
  int W = Dest.Right - Dest.Left, H = Dest.Bottom - Dest.Top;
  // An empty or reversed destination draws nothing.
  if (W <= 0 || H <= 0) return;
  Changing();
  RequiredState({csHandleValid, csBrushValid});
  // The source, at the destination's size, and the brush over the same area; the
  // brush shows where the source has the key colour.
  HDC Mem = CreateCompatibleDC(FHandle);
  // Both work bitmaps are W by H with 32-bit pixels, so the merge below can read and write them
  // directly.
  HBITMAP Img = NewBitmap(W, H, 0xFFFFFFFF);
  HGDIOBJ Old = SelectObject(Mem, Img);
  HDC Src = Bitmap->Canvas()->GetHandle();
  SetStretchBltMode(Mem, COLORONCOLOR);
  StretchBlt(Mem, 0, 0, W, H, Src, Source.Left, Source.Top, Source.Right - Source.Left, Source.Bottom - Source.Top,
             SRCCOPY);
  HBITMAP Fill = NewBitmap(W, H, 0xFFFFFFFF);
  SelectObject(Mem, Fill);
  // Shifts the brush so that its pattern lines up with one drawn straight onto the canvas: for
  // Dest.Left = 10, column 0 of Mem shows what column 10 would.
  SetBrushOrgEx(Mem, -Dest.Left, -Dest.Top, nullptr);
  SetBkColor(Mem, static_cast<COLORREF>(ColorToRGB(FBrush->GetColor())));
  TRect All = Rect(0, 0, W, H);
  ::FillRect(Mem, &All, FBrush->GetHandle());
  std::uint32_t Key = ColorRefToRgb(static_cast<COLORREF>(ColorToRGB(Color)));
  TPixelView I(Img), F(Fill);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X)
      if (RgbOf(I.Row(Y)[X]) != Key) F.Row(Y)[X] = I.Row(Y)[X];
  // Fill is still selected in Mem and holds the merged picture by now.
  BitBlt(FHandle, Dest.Left, Dest.Top, W, H, Mem, 0, 0, SRCCOPY);
  // A bitmap cannot be deleted while a context has it selected, so the original one goes back
  // first.
  SelectObject(Mem, Old);
  DeleteDC(Mem);
  DeleteObject(Img);
  DeleteObject(Fill);
  Changed();
}

// ---------------------------------------------------------------------------
// TGraphic

void TGraphic::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Changed(this);
}

void TGraphic::SetModified(bool Value) {
  // Setting true counts as a change and fires OnChange; setting false merely clears the flag.
  if (Value)
    Changed(this);
  else
    FModified = false;
}

void TGraphic::Changed(TObject*) {
  FModified = true;
  if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const String& FileName) {
  // The unique_ptr closes the file even if loading raises. Others may read the file meanwhile but
  // not write to it.
  std::unique_ptr<TFileStream> S(new TFileStream(FileName, fmOpenRead | fmShareDenyWrite));
  LoadFromStream(S.get());
}

void TGraphic::SaveToFile(const String& FileName) {
  std::unique_ptr<TFileStream> S(new TFileStream(FileName, fmCreate));
  SaveToStream(S.get());
}

// Equal means saved as the same bytes, so a different pixel format can make two alike pictures
// unequal. Both are encoded in full, which takes time for large images; class and emptiness are
// compared first.
bool TGraphic::Equals(TGraphic* Other) {
  if (!Other || Other->ClassType() != ClassType()) return false;
  if (Empty() || Other->Empty()) return Empty() && Other->Empty();
  TMemoryStream A, B;
  SaveToStream(&A);
  Other->SaveToStream(&B);
  return A.GetSize() == B.GetSize() && std::memcmp(A.Memory(), B.Memory(), static_cast<std::size_t>(A.GetSize())) == 0;
}

void TGraphic::ReadData(TStream* Stream) { LoadFromStream(Stream); }
void TGraphic::WriteData(TStream* Stream) { SaveToStream(Stream); }

void TGraphic::DefineProperties(TFiler* Filer) {
  bool DoWrite;
  // With a graphic as ancestor, Data is written if the two differ. An ancestor of another kind
  // forces writing, and without one a non-empty graphic is written.
  if (auto* A = dynamic_cast<TGraphic*>(Filer->Ancestor()))
    DoWrite = !Equals(A);
  else
    DoWrite = Filer->Ancestor() ? true : !Empty();
  Filer->DefineBinaryProperty(
      u"Data", [this](TStream* S) { ReadData(S); }, [this](TStream* S) { WriteData(S); }, DoWrite);
}

void TGraphic::AssignTo(TPersistent* Dest) {
  if (auto* B = dynamic_cast<TBitmap*>(Dest)) {
    // Dropping the old image first makes the new one start out white. SetSize would otherwise keep
    // old pixels, and they would show through the transparent parts of this graphic.
    B->SetSize(0, 0);
    B->SetPixelFormat(pf24bit);
    B->SetSize(Width(), Height());
    if (!Empty()) B->Canvas()->Draw(0, 0, this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

// ---------------------------------------------------------------------------
// TBitmap

TBitmapCanvas::TBitmapCanvas(TBitmap* ABitmap) : FBitmap(ABitmap) {}
TBitmapCanvas::~TBitmapCanvas() { FreeContext(); }

void TBitmapCanvas::CreateHandle() {
  HDC DC = CreateCompatibleDC(nullptr);
  if (!DC) return;
  // The bitmap that came with the context is kept, because FreeContext has to put it back. An
  // empty image selects nothing.
  if (HBITMAP B = FBitmap ? FBitmap->GetHandle() : nullptr) FOldBitmap = static_cast<HBITMAP>(SelectObject(DC, B));
  SetHandle(DC);
}

// The order matters: the bitmap comes out, SetHandle takes out font, pen and brush, and then the
// context is deleted. The canvas remains usable, as the next drawing calls CreateHandle again.
void TBitmapCanvas::FreeContext() {
  HDC DC = CurrentHandle();
  if (!DC) return;
  if (FOldBitmap) SelectObject(DC, FOldBitmap);
  FOldBitmap = nullptr;
  SetHandle(nullptr);
  DeleteDC(DC);
}

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
  // The canvas goes first, because its context may still have FHandle selected.
  delete FCanvas;
  FCanvas = nullptr;
  FreeMask();
  if (FHandle) DeleteObject(FHandle);
}

void TBitmap::FreeMask() {
  if (FMaskHandle) {
    DeleteObject(FMaskHandle);
    FMaskHandle = nullptr;
  }
}

// Takes ownership of Bmp and deletes the former handle. The canvas object survives, so pointers
// from Canvas() stay valid. Nothing is reported here; the callers follow up with Changed.
void TBitmap::NewImage(HBITMAP Bmp, Integer W, Integer H) {
  if (FCanvas) FCanvas->FreeContext();
  FreeMask();
  if (FHandle && FHandle != Bmp) DeleteObject(FHandle);
  FHandle = Bmp;
  FWidth = Bmp ? W : 0;
  FHeight = Bmp ? H : 0;
}

void TBitmap::Changed(TObject* Sender) {
  // The mask is derived from the pixels and the transparent colour, so a change to either makes it
  // outdated.
  FreeMask();
  TGraphic::Changed(Sender);
}

TCanvas* TBitmap::Canvas() {
  if (!FCanvas) {
    FCanvas = new TBitmapCanvas(this);
    // Drawing changes the image: the mask goes and OnChange fires.
    FCanvas->OnChange = Bind(this, &TBitmap::Changed);
  }
  return FCanvas;
}

HBITMAP TBitmap::GetHandle() { return FHandle; }

void TBitmap::SetHandle(HBITMAP Value) {
  if (Value == FHandle) return;
  BITMAP BM;
  // A readable handle now belongs to the bitmap and supplies the size. A monochrome one also sets
  // pf1bit; otherwise the former format stays.
  if (Value && GetObjectW(Value, sizeof BM, &BM) > 0) {
    NewImage(Value, BM.bmWidth, BM.bmHeight);
    if (IsMonochromeBitmap(Value)) FPixelFormat = pf1bit;
  } else {
    NewImage(nullptr, 0, 0);
  }
  Changed(this);
}

HBITMAP TBitmap::ReleaseHandle() {
  if (!FHandle) return nullptr;
  HBITMAP Result = FHandle;
  if (FCanvas) FCanvas->FreeContext();
  // The caller owns the released handle, and the bitmap goes on with a copy. The picture looks the
  // same, so no change is reported.
  FHandle = CopyBitmap32(Result);
  return Result;
}

HBITMAP TBitmap::GetMaskHandle() {
  // Built on first request and kept until FreeMask. White marks the pixels of the transparent
  // colour, black the others.
  if (!FMaskHandle && FHandle) {
    TPixelView V(FHandle);
    std::uint32_t Key = ColorRefToRgb(static_cast<COLORREF>(ColorToRGB(GetTransparentColor())));
    FMaskHandle = CreateBitmap(V.W, V.H, 1, 1, nullptr);
    TPixelView M(FMaskHandle);
    for (int Y = 0; Y < V.H; ++Y)
      for (int X = 0; X < V.W; ++X) M.Row(Y)[X] = RgbOf(V.Row(Y)[X]) == Key ? 0xFFFFFFFFu : 0xFF000000u;
  }
  return FMaskHandle;
}

HBITMAP TBitmap::ReleaseMaskHandle() {
  HBITMAP M = GetMaskHandle();
  // Forgetting the handle passes it to the caller, who must delete it; the next request builds a
  // new one.
  FMaskHandle = nullptr;
  return M;
}

// Turns the image itself into its mask, by the same rule as GetMaskHandle. The original colours
// are lost.
void TBitmap::Mask(TColor TransparentColor) {
  if (!FHandle) return;
  std::uint32_t Key = ColorRefToRgb(static_cast<COLORREF>(ColorToRGB(TransparentColor)));
  if (FCanvas) FCanvas->FreeContext();
  TPixelView V(FHandle);
  for (int Y = 0; Y < V.H; ++Y)
    for (int X = 0; X < V.W; ++X) V.Row(Y)[X] = RgbOf(V.Row(Y)[X]) == Key ? 0xFFFFFFFFu : 0xFF000000u;
  FPixelFormat = pf1bit;
  Changed(this);
}

void TBitmap::SetMonochrome(bool Value) {
  if (Value == GetMonochrome()) return;
  // Going back to pfDevice changes the format alone; colours lost on the way to one bit do not
  // return.
  SetPixelFormat(Value ? pf1bit : pfDevice);
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value == FPixelFormat) return;
  FPixelFormat = Value;
  // One bit is applied to the pixels at once. For other formats they stay as they are, and the
  // format takes effect when the image is saved.
  if (Value == pf1bit && FHandle) {
    TPixelView V(FHandle);
    for (int Y = 0; Y < V.H; ++Y)
      for (int X = 0; X < V.W; ++X) {
        std::uint32_t P = V.Row(Y)[X];
        // Weighted brightness from 0 to 255: pure red gives 255 * 30 / 100 = 76 and turns black,
        // pure green gives 150 and turns white.
        unsigned L = (((P >> 16) & 0xFF) * 30 + ((P >> 8) & 0xFF) * 59 + (P & 0xFF) * 11) / 100;
        V.Row(Y)[X] = L >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
      }
  }
  Changed(this);
}

void* TBitmap::ScanLine(Integer Row) {
  // Row 0 is the top one, and it holds 32-bit pixels whatever the pixel format says. The pointer
  // is good until the handle is replaced. OnChange does not fire for writes made through it.
  if (Row < 0 || Row >= FHeight || !FHandle) throw EInvalidGraphicOperation(u"Scan line index out of range");
  TPixelView V(FHandle);
  // Writes through the pointer change the image: the mask is made again.
  FreeMask();
  return V.Row(Row);
}

// Tries in turn the fixed colour, white for a monochrome image, and the pixel in the lower left
// corner. An empty bitmap has no such pixel and answers clDefault.
TColor TBitmap::GetTransparentColor() {
  if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
  if (GetMonochrome()) return clWhite;
  if (!FHandle) return clDefault;
  TPixelView V(FHandle);
  // The added bit lies outside the RGB part, and ColorToRGB masks it off again before the colour
  // is compared with pixels.
  return static_cast<TColor>(RgbToColorRef(RgbOf(V.Row(V.H - 1)[0]))) | 0x02000000;
}

void TBitmap::SetTransparentColor(TColor Value) {
  if (Value == FTransparentColor) return;
  // clDefault stands for automatic choice, so setting the colour sets the mode with it and the two
  // cannot disagree.
  FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
  FTransparentColor = Value;
  Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
  if (Value == FTransparentMode) return;
  // Switching to tmFixed pins the colour that the automatic choice gives at this moment; drawing
  // over the corner later does not alter it.
  if (Value == tmAuto)
    SetTransparentColor(clDefault);
  else
    SetTransparentColor(GetTransparentColor());
}

bool TBitmap::GetEmpty() const { return !FHandle || FWidth == 0 || FHeight == 0; }

void TBitmap::SetSize(Integer AWidth, Integer AHeight) {
  AWidth = std::max<Integer>(AWidth, 0);
  AHeight = std::max<Integer>(AHeight, 0);
  if (AWidth == FWidth && AHeight == FHeight) return;
  if (AWidth > 32768 || AHeight > 32768) throw EInvalidGraphic(u"Invalid image size");
  HBITMAP New = nullptr;
  if (AWidth > 0 && AHeight > 0) {
    // New area is white, and the old image is copied to the top left as far as both reach: from 10
    // by 10 to 20 by 5, the upper five rows of ten pixels survive.
    New = NewBitmap(AWidth, AHeight, 0xFFFFFFFFu);
    if (FHandle) {
      TPixelView S(FHandle), D(New);
      int W = std::min(S.W, D.W), H = std::min(S.H, D.H);
      for (int Y = 0; Y < H; ++Y) std::memcpy(D.Row(Y), S.Row(Y), sizeof(std::uint32_t) * static_cast<std::size_t>(W));
    }
  }
  NewImage(New, AWidth, AHeight);
  // With one side at zero there is no bitmap, but both numbers are remembered: a width of 10 set
  // on an empty bitmap is still there when the height follows.
  if (!New) FWidth = AWidth, FHeight = AHeight;
  Changed(this);
}

void TBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    NewImage(nullptr, 0, 0);
    Changed(this);
    return;
  }
  if (auto* B = dynamic_cast<TBitmap*>(Source)) {
    if (B == this) return;
    // The pixels are copied, so later drawing on one bitmap does not show in the other.
    HBITMAP Copy = B->FHandle ? CopyBitmap32(B->FHandle) : nullptr;
    NewImage(Copy, B->FWidth, B->FHeight);
    if (!Copy) FWidth = B->FWidth, FHeight = B->FHeight;
    FPixelFormat = B->FPixelFormat;
    FHandleType = B->FHandleType;
    FTransparentColor = B->FTransparentColor;
    FTransparentMode = B->FTransparentMode;
    SetTransparent(B->Transparent());
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& R) {
  if (GetEmpty()) return;
  HDC Dst = ACanvas->GetHandle();
  HDC Src = Canvas()->GetHandle();
  int W = R.Right - R.Left, H = R.Bottom - R.Top;
  int OldMode = SetStretchBltMode(Dst, COLORONCOLOR);
  // TransparentBlt leaves out pixels of the transparent colour and takes no raster operation, so
  // the canvas's copy mode counts just for opaque images.
  if (Transparent())
    TransparentBlt(Dst, R.Left, R.Top, W, H, Src, 0, 0, FWidth, FHeight,
                   static_cast<UINT>(ColorToRGB(GetTransparentColor())));
  else
    StretchBlt(Dst, R.Left, R.Top, W, H, Src, 0, 0, FWidth, FHeight, static_cast<DWORD>(ACanvas->GetCopyMode()));
  SetStretchBltMode(Dst, OldMode);
}

void TBitmap::LoadFromStream(TStream* Stream) {
  Int64 Left = Stream->GetSize() - Stream->GetPosition();
  // Nothing left in the stream stands for an empty bitmap; SaveToStream writes nothing for one.
  if (Left <= 0) {
    NewImage(nullptr, 0, 0);
    Changed(this);
    return;
  }
  std::vector<std::uint8_t> Data = ReadBmpBytes(Stream, Left);
  TPixelFormat Format;
  // Decoding comes before NewImage, so bad data raises while the old image is still in place.
  HBITMAP B = DecodeBmp(Data, Format);
  BITMAP BM;
  GetObjectW(B, sizeof BM, &BM);
  NewImage(B, BM.bmWidth, BM.bmHeight);
  FPixelFormat = Format;
  Changed(this);
}

void TBitmap::SaveToStream(TStream* Stream) {
  if (GetEmpty()) return;
  std::vector<std::uint8_t> Data = EncodeBmp(FHandle, BitsOfFormat(FPixelFormat));
  Stream->WriteBuffer(Data.data(), static_cast<Integer>(Data.size()));
}

// Here the BMP file follows a 4-byte length, with 0 for an empty bitmap, because other data may
// come after it.
void TBitmap::ReadData(TStream* Stream) {
  LongInt Size = 0;
  Stream->ReadBuffer(&Size, 4);
  if (Size <= 0) {
    NewImage(nullptr, 0, 0);
    Changed(this);
    return;
  }
  Int64 Left = Stream->GetSize() - Stream->GetPosition();
  if (Size > Left) throw EInvalidGraphic(u"Bitmap image is not valid");
  Int64 End = Stream->GetPosition() + Size;
  std::vector<std::uint8_t> Data = ReadBmpBytes(Stream, Size);
  // The end comes from the declared size and not from what the reader consumed, so the data behind
  // is found even if the image is shorter than stated.
  Stream->SetPosition(End);
  TPixelFormat Format;
  HBITMAP B = DecodeBmp(Data, Format);
  BITMAP BM;
  GetObjectW(B, sizeof BM, &BM);
  NewImage(B, BM.bmWidth, BM.bmHeight);
  FPixelFormat = Format;
  Changed(this);
}

void TBitmap::WriteData(TStream* Stream) {
  std::vector<std::uint8_t> Data;
  // For an empty bitmap Data stays empty, and the length 0 that ReadData understands is written
  // alone.
  if (!GetEmpty()) Data = EncodeBmp(FHandle, BitsOfFormat(FPixelFormat));
  LongInt Size = static_cast<LongInt>(Data.size());
  Stream->WriteBuffer(&Size, 4);
  if (Size) Stream->WriteBuffer(Data.data(), Size);
}

void TBitmap::LoadFromResourceName(NativeUInt Instance, const String& ResName) {
  TResourceStream S(Instance, ResName, u"BITMAP");
  LoadFromStream(&S);
}

// ---------------------------------------------------------------------------
// TIcon

namespace {

constexpr std::uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// One image of an ICO file to 32-bit pixels with alpha.
HBITMAP DecodeIconImage(const std::uint8_t* D, std::size_t Size) {
  // An icon image may be a complete PNG file, told by its signature; the checks below are for the
  // DIB form.
  if (Size >= 8 && std::memcmp(D, PngSignature, 8) == 0) return LoadBitmapFromMemory(D, Size);
  if (Size < 40) return nullptr;
  DWORD HS = GetLE<DWORD>(D);
  LONG W = GetLE<LONG>(D + 4), H2 = GetLE<LONG>(D + 8);
  Word Bpp = GetLE<Word>(D + 14);
  DWORD ClrUsed = GetLE<DWORD>(D + 32);
  // H2 covers the colour rows and the mask rows together, so it is twice the visible height and
  // its limit is twice that of W.
  if (HS < 40 || HS > Size || W <= 0 || W > 1024 || H2 <= 0 || H2 > 2048) return nullptr;
  if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 24 && Bpp != 32) return nullptr;
  LONG H = H2 / 2;
  if (H <= 0) return nullptr;
  std::size_t PalN = Bpp <= 8 ? (ClrUsed ? std::min<DWORD>(ClrUsed, 256) : (1u << Bpp)) : 0;
  // Header, palette, colour rows and mask follow one another. For 32 by 32 at 4 bits the palette
  // takes 64 bytes, so XorOff = 104; with 512 bytes of colour and 128 of mask the image has 744.
  std::size_t XorOff = HS + PalN * 4;
  std::size_t XorBytes = DibRowBytes(W, Bpp) * H;
  std::size_t AndBytes = DibRowBytes(W, 1) * H;
  if (XorOff + XorBytes > Size) return nullptr;
  BITMAPINFO Info;
  Info.bmiHeader.biWidth = W;
  Info.bmiHeader.biHeight = H;
  Info.bmiHeader.biBitCount = Bpp;
  Info.bmiHeader.biClrUsed = static_cast<DWORD>(PalN);
  for (std::size_t I = 0; I < PalN; ++I) {
    const std::uint8_t* Q = D + HS + 4 * I;
    Info.bmiColors[I] = RGBQUAD{Q[0], Q[1], Q[2], 0};
  }
  HBITMAP B = CreateBitmap(W, H, 1, 32, nullptr);
  SetDIBits(nullptr, B, 0, static_cast<UINT>(H), D + XorOff, &Info, DIB_RGB_COLORS);
  TPixelView V(B);
  // If the alpha bytes are zero throughout, the image would be invisible. It is then treated as
  // having no alpha, and the mask decides.
  bool HasAlpha = false;
  if (Bpp == 32)
    for (LONG Y = 0; Y < H && !HasAlpha; ++Y) {
      // File rows run bottom-up, so row Y from the top is stored as row H - 1 - Y.
      const std::uint8_t* Row = D + XorOff + DibRowBytes(W, 32) * static_cast<std::size_t>(H - 1 - Y);
      for (LONG X = 0; X < W; ++X)
        if (Row[4 * X + 3]) {
          HasAlpha = true;
          break;
        }
    }
  if (Bpp == 32 && HasAlpha) {
    // SetDIBits keeps the file's alpha for 32-bit rows.
    return B;
  }
  // A missing or cut-off mask makes the image opaque; it is not an error.
  bool HaveMask = XorOff + XorBytes + AndBytes <= Size;
  for (LONG Y = 0; Y < H; ++Y) {
    const std::uint8_t* Mask = HaveMask ? D + XorOff + XorBytes + DibRowBytes(W, 1) * static_cast<std::size_t>(H - 1 - Y) : nullptr;
    for (LONG X = 0; X < W; ++X) {
      // A set bit means transparent. X = 10 is bit 5 of byte 1, as the leftmost pixel has the
      // highest bit.
      bool Clear = Mask && ((Mask[X >> 3] >> (7 - (X & 7))) & 1);
      std::uint32_t& P = V.Row(Y)[X];
      P = Clear ? 0 : (P | 0xFF000000u);
    }
  }
  return B;
}

std::vector<std::uint8_t> EncodeIcon(HBITMAP Img) {
  TPixelView V(Img);
  std::vector<std::uint8_t> Out;
  if (!V.Px) return Out;
  std::size_t XorBytes = DibRowBytes(V.W, 32) * V.H, AndBytes = DibRowBytes(V.W, 1) * V.H;
  // For 16 by 16 that is 40 + 1024 + 64 = 1128 bytes.
  DWORD ImgSize = static_cast<DWORD>(40 + XorBytes + AndBytes);
  PutLE<Word>(Out, 0);
  PutLE<Word>(Out, 1);
  PutLE<Word>(Out, 1);
  // The directory has one byte for a side, and 0 stands for 256.
  Out.push_back(static_cast<std::uint8_t>(V.W >= 256 ? 0 : V.W));
  Out.push_back(static_cast<std::uint8_t>(V.H >= 256 ? 0 : V.H));
  Out.push_back(0);
  Out.push_back(0);
  PutLE<Word>(Out, 1);
  PutLE<Word>(Out, 32);
  PutLE<DWORD>(Out, ImgSize);
  PutLE<DWORD>(Out, 6 + 16);
  PutLE<DWORD>(Out, 40);
  PutLE<LONG>(Out, V.W);
  // Twice the height, because colour and mask rows are counted together; DecodeIconImage halves it
  // again.
  PutLE<LONG>(Out, V.H * 2);
  PutLE<Word>(Out, 1);
  PutLE<Word>(Out, 32);
  PutLE<DWORD>(Out, BI_RGB);
  PutLE<DWORD>(Out, static_cast<DWORD>(XorBytes + AndBytes));
  for (int I = 0; I < 4; ++I) PutLE<DWORD>(Out, 0);
  for (int Y = V.H - 1; Y >= 0; --Y)
    for (int X = 0; X < V.W; ++X) PutLE<std::uint32_t>(Out, V.Row(Y)[X]);
  std::vector<std::uint8_t> Row(DibRowBytes(V.W, 1));
  for (int Y = V.H - 1; Y >= 0; --Y) {
    // The mask repeats the fully transparent pixels for readers that ignore alpha. Partly
    // transparent ones count as opaque in it.
    std::fill(Row.begin(), Row.end(), 0);
    for (int X = 0; X < V.W; ++X)
      if ((V.Row(Y)[X] >> 24) == 0) Row[X >> 3] |= static_cast<std::uint8_t>(0x80 >> (X & 7));
    Out.insert(Out.end(), Row.begin(), Row.end());
  }
  return Out;
}

}  // namespace

TIcon::TIcon() { SetTransparent(true); }
TIcon::~TIcon() { Clear(); }

// An icon can hold its picture twice, as pixels in FImage and as a system handle in FIcon, and
// both are released here. No change is reported, so the destructor can use this too.
void TIcon::Clear() {
  if (FIcon) DestroyIcon(FIcon);
  if (FImage) DeleteObject(FImage);
  FIcon = nullptr;
  FImage = nullptr;
  FWidth = FHeight = 0;
}

void TIcon::Assign(TPersistent* Source) {
  if (!Source) {
    Clear();
    Changed(this);
    return;
  }
  if (auto* I = dynamic_cast<TIcon*>(Source)) {
    if (I == this) return;
    // The pixels are enough, since GetHandle builds an icon handle from them when asked. Copying
    // precedes Clear, so the old picture is there until the copy exists.
    HBITMAP Copy = I->FImage ? CopyBitmap32(I->FImage) : nullptr;
    Clear();
    FImage = Copy;
    FWidth = I->FWidth;
    FHeight = I->FHeight;
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

HICON TIcon::GetHandle() {
  // Built from the pixels on first request and then kept. The mask is white where alpha is 0, and
  // it is deleted once the icon has been made.
  if (!FIcon && FImage) {
    TPixelView V(FImage);
    HBITMAP Mask = CreateBitmap(V.W, V.H, 1, 1, nullptr);
    TPixelView M(Mask);
    for (int Y = 0; Y < V.H; ++Y)
      for (int X = 0; X < V.W; ++X) M.Row(Y)[X] = (V.Row(Y)[X] >> 24) ? 0xFF000000u : 0xFFFFFFFFu;
    FIcon = CreateIconFromBitmaps(FImage, Mask);
    DeleteObject(Mask);
  }
  return FIcon;
}

void TIcon::SetHandle(HICON Value) {
  if (Value == FIcon) return;
  ICONINFO II;
  HBITMAP Img = nullptr;
  if (Value && GetIconInfo(Value, &II)) {
    Img = II.hbmColor ? CopyBitmap32(II.hbmColor) : nullptr;
    TPixelView V(Img), M(II.hbmMask);
    if (V.Px) {
      // A colour bitmap without alpha would be drawn as invisible, so its pixels are made opaque
      // unless the mask clears them.
      bool AnyAlpha = false;
      for (int Y = 0; Y < V.H && !AnyAlpha; ++Y)
        for (int X = 0; X < V.W; ++X)
          if (V.Row(Y)[X] >> 24) {
            AnyAlpha = true;
            break;
          }
      for (int Y = 0; Y < V.H; ++Y)
        for (int X = 0; X < V.W; ++X) {
          // The mask may be absent or smaller than the image; where it does not reach, nothing is
          // cleared.
          bool Clear = M.Px && Y < M.H && X < M.W && RgbOf(M.Row(Y)[X]) != 0;
          std::uint32_t& P = V.Row(Y)[X];
          if (Clear)
            P = 0;
          else if (!AnyAlpha)
            P |= 0xFF000000u;
        }
    }
    // GetIconInfo makes new bitmaps for the caller, so they have to be deleted here whatever
    // became of the copy.
    if (II.hbmColor) DeleteObject(II.hbmColor);
    if (II.hbmMask) DeleteObject(II.hbmMask);
  }
  Clear();
  FImage = Img;
  // Value belongs to the icon from now on: it is kept if its colour image could be copied and
  // destroyed if not.
  FIcon = Img ? Value : nullptr;
  if (Value && !Img) DestroyIcon(Value);
  TPixelView V(FImage);
  FWidth = V.Px ? V.W : 0;
  FHeight = V.Px ? V.H : 0;
  Changed(this);
}

HICON TIcon::ReleaseHandle() {
  HICON I = GetHandle();
  // The caller owns the handle. The pixels stay, so drawing still works and GetHandle makes
  // another one when needed.
  FIcon = nullptr;
  return I;
}

void TIcon::SetWidth(Integer Value) {
  // Setting the size it already has is accepted, so code that assigns both sides unchanged does
  // not fail.
  if (Value != FWidth) throw EInvalidGraphicOperation(u"Cannot change the size of an icon");
}
void TIcon::SetHeight(Integer Value) {
  if (Value != FHeight) throw EInvalidGraphicOperation(u"Cannot change the size of an icon");
}

void TIcon::LoadFromStream(TStream* Stream) {
  std::uint8_t Head[6];
  if (Stream->Read(Head, 6) != 6) throw EInvalidGraphic(u"Icon image is not valid");
  Word Type = GetLE<Word>(Head + 2), Count = GetLE<Word>(Head + 4);
  if (GetLE<Word>(Head) != 0 || (Type != 1 && Type != 2) || Count == 0) throw EInvalidGraphic(u"Icon image is not valid");
  std::vector<std::uint8_t> Dir(16u * Count);
  if (Stream->Read(Dir.data(), static_cast<Integer>(Dir.size())) != static_cast<Integer>(Dir.size()))
    throw EInvalidGraphic(u"Icon image is not valid");
  // The file ends at its furthest image; offsets count from the file's start.
  std::size_t Start = 6 + Dir.size(), End = Start;
  int Best = -1;
  long BestArea = -1;
  int BestBpp = -1;
  for (int I = 0; I < Count; ++I) {
    const std::uint8_t* E = &Dir[16u * static_cast<unsigned>(I)];
    DWORD Bytes = GetLE<DWORD>(E + 8), Off = GetLE<DWORD>(E + 12);
    // An image cannot begin inside the directory. The upper limits keep a damaged entry from
    // demanding a huge buffer.
    if (Off < Start || Bytes == 0 || Bytes > (1u << 26) || Off > (1u << 26)) throw EInvalidGraphic(u"Icon image is not valid");
    End = std::max<std::size_t>(End, std::size_t(Off) + Bytes);
    long W = E[0] ? E[0] : 256, H = E[1] ? E[1] : 256;
    int Bpp = GetLE<Word>(E + 6);
    // The largest image wins, and among equally large ones the deepest: 32 by 32 at 8 bits loses
    // to 32 by 32 at 32 bits, and both lose to 48 by 48.
    if (W * H > BestArea || (W * H == BestArea && Bpp > BestBpp)) {
      Best = I;
      BestArea = W * H;
      BestBpp = Bpp;
    }
  }
  if (Int64(End - Start) > Stream->GetSize() - Stream->GetPosition()) throw EInvalidGraphic(u"Icon image is not valid");
  std::vector<std::uint8_t> Body(End - Start);
  if (Stream->Read(Body.data(), static_cast<Integer>(Body.size())) != static_cast<Integer>(Body.size()))
    throw EInvalidGraphic(u"Icon image is not valid");
  const std::uint8_t* E = &Dir[16u * static_cast<unsigned>(Best)];
  DWORD Bytes = GetLE<DWORD>(E + 8), Off = GetLE<DWORD>(E + 12);
  // Offsets count from the start of the file, but Body begins behind the directory. With one entry
  // Start is 22, so an offset of 22 is byte 0 of Body.
  HBITMAP Img = DecodeIconImage(Body.data() + (Off - Start), Bytes);
  if (!Img) throw EInvalidGraphic(u"Icon image is not valid");
  Clear();
  FImage = Img;
  TPixelView V(Img);
  FWidth = V.W;
  FHeight = V.H;
  Changed(this);
}

void TIcon::SaveToStream(TStream* Stream) {
  // An empty icon writes nothing. Otherwise EncodeIcon writes one 32-bit image, whatever depth the
  // icon was loaded from.
  if (!FImage) return;
  std::vector<std::uint8_t> Data = EncodeIcon(FImage);
  Stream->WriteBuffer(Data.data(), static_cast<Integer>(Data.size()));
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& R) {
  if (FImage) AlphaDrawBitmap(ACanvas->GetHandle(), R, FImage);
}

// Pixels holds Width * Height values, row after row without padding. The result is null if a side
// is not positive or no bitmap can be made; otherwise the caller owns it.
HBITMAP BitmapFromPixels(const std::uint32_t* Pixels, Integer Width, Integer Height) {
  HBITMAP B = Width > 0 && Height > 0 ? CreateBitmap(Width, Height, 1, 32, nullptr) : nullptr;
  TPixelView V(B);
  if (!V.Px) {
    if (B) DeleteObject(B);
    return nullptr;
  }
  for (int Y = 0; Y < Height; ++Y)
    std::memcpy(V.Row(Y), Pixels + std::size_t(Y) * static_cast<std::size_t>(Width), sizeof(std::uint32_t) * static_cast<std::size_t>(Width));
  return B;
}

void AlphaDrawBitmap(HDC DC, const TRect& R, HBITMAP Straight) {
  TPixelView V(Straight);
  if (!V.Px || !DC) return;
  // AlphaBlend wants premultiplied pixels.
  HBITMAP Pre = CreateBitmap(V.W, V.H, 1, 32, nullptr);
  TPixelView P(Pre);
  for (int Y = 0; Y < V.H; ++Y)
    for (int X = 0; X < V.W; ++X) {
      std::uint32_t S = V.Row(Y)[X], A = S >> 24;
      // Each channel is scaled by alpha: with A = 128, a value of 200 becomes 200 * 128 / 255 =
      // 100. Unscaled values would make half-transparent edges too bright.
      std::uint32_t R8 = ((S >> 16) & 0xFF) * A / 255, G8 = ((S >> 8) & 0xFF) * A / 255, B8 = (S & 0xFF) * A / 255;
      P.Row(Y)[X] = (A << 24) | (R8 << 16) | (G8 << 8) | B8;
    }
  HDC Mem = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(Mem, Pre);
  BLENDFUNCTION BF;
  BF.AlphaFormat = AC_SRC_ALPHA;
  AlphaBlend(DC, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top, Mem, 0, 0, V.W, V.H, BF);
  SelectObject(Mem, Old);
  DeleteDC(Mem);
  DeleteObject(Pre);
}

// ---------------------------------------------------------------------------
// TPicture

TPicture::TPicture() = default;
TPicture::~TPicture() { delete FGraphic; }

void TPicture::GraphicChanged(TObject* Sender) { Changed(Sender); }

void TPicture::Changed(TObject*) {
  // Listeners get the picture as sender, even if the change began in the graphic inside it.
  if (OnChange) OnChange(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
  TGraphic* New = nullptr;
  if (Value) {
    // The picture keeps a copy of the same class, so Value stays with the caller. The copy is
    // complete before the old graphic is deleted, so even the picture's own graphic may be passed
    // in.
    New = static_cast<TGraphic*>(CreateInstance(Value->ClassType()));
    if (!New) throw EInvalidGraphic(u"Cannot create a graphic of class " + Value->ClassName());
    try {
      New->Assign(Value);
    } catch (...) {
      delete New;
      throw;
    }
    // Attached after Assign, so the copying is not reported; the Changed call at the end does that
    // once.
    New->OnChange = Bind(this, &TPicture::GraphicChanged);
  }
  delete FGraphic;
  FGraphic = New;
  FUnknownClass.clear();
  FUnknownData.clear();
  Changed(this);
}

void TPicture::ForceType(TGraphicClass GraphicClass) {
  // A graphic that already fits stays. Another kind is replaced by an empty graphic without
  // conversion, so calling Bitmap() on a picture that holds an icon discards the icon.
  if (FGraphic && FGraphic->InheritsFrom(GraphicClass)) return;
  TGraphic* New = static_cast<TGraphic*>(CreateInstance(GraphicClass));
  New->OnChange = Bind(this, &TPicture::GraphicChanged);
  delete FGraphic;
  FGraphic = New;
  FUnknownClass.clear();
  FUnknownData.clear();
  Changed(this);
}

TBitmap* TPicture::Bitmap() {
  ForceType(TBitmap::StaticClass());
  return static_cast<TBitmap*>(FGraphic);
}
TIcon* TPicture::Icon() {
  ForceType(TIcon::StaticClass());
  return static_cast<TIcon*>(FGraphic);
}

void TPicture::Assign(TPersistent* Source) {
  if (!Source) {
    SetGraphic(nullptr);
  } else if (auto* P = dynamic_cast<TPicture*>(Source)) {
    if (P == this) return;
    SetGraphic(P->FGraphic);
    // Has to come after SetGraphic, which clears both fields.
    FUnknownClass = P->FUnknownClass;
    FUnknownData = P->FUnknownData;
  } else if (auto* G = dynamic_cast<TGraphic*>(Source)) {
    SetGraphic(G);
  } else {
    TInterfacedPersistent::Assign(Source);
  }
}

void TPicture::AssignTo(TPersistent* Dest) {
  if (auto* G = dynamic_cast<TGraphic*>(Dest); G && FGraphic) {
    G->Assign(FGraphic);
    return;
  }
  TInterfacedPersistent::AssignTo(Dest);
}

void TPicture::LoadFromFile(const String& FileName) {
  String Ext = ExtractFileExt(FileName);
  TGraphicClass Cls = FileFormatClass(Ext);
  if (!Cls) throw EInvalidGraphic(u"Unknown picture file extension (" + LowerCase(Ext) + u")");
  // The file is loaded into a new object first, so an unreadable one raises and leaves the present
  // graphic as it was.
  std::unique_ptr<TGraphic> New(static_cast<TGraphic*>(CreateInstance(Cls)));
  New->LoadFromFile(FileName);
  New->OnChange = Bind(this, &TPicture::GraphicChanged);
  delete FGraphic;
  FGraphic = New.release();
  FUnknownClass.clear();
  FUnknownData.clear();
  Changed(this);
}

void TPicture::SaveToFile(const String& FileName) {
  if (FGraphic) FGraphic->SaveToFile(FileName);
}

void TPicture::RegisterFileFormat(const String& Extension, const String& Description, TGraphicClass GraphicClass) {
  if (!GraphicClass || !TObject::ClassInheritsFrom(GraphicClass, TGraphic::StaticClass()))
    throw EInvalidGraphic(u"Not a graphic class");
  String Ext = LowerCase(Extension);
  // Both .BMP and bmp end up as bmp; FileFormatClass treats its argument in the same way, so the
  // two compare equal.
  if (!Ext.empty() && Ext[0] == u'.') Ext.erase(0, 1);
  std::lock_guard<std::recursive_mutex> L(FileFormatsLock());
  auto& List = FileFormats();
  // New entries go to the front and searches start there, so a later registration takes over an
  // extension from an earlier one.
  List.insert(List.begin(), TFileFormat{Ext, Description, GraphicClass});
  RegisterClass(GraphicClass);
}

void TPicture::UnregisterGraphicClass(TGraphicClass GraphicClass) {
  std::lock_guard<std::recursive_mutex> L(FileFormatsLock());
  auto& List = FileFormats();
  // Formats of descendant classes go as well; passing TGraphic would empty the list.
  List.erase(std::remove_if(List.begin(), List.end(),
                            [&](const TFileFormat& F) { return TObject::ClassInheritsFrom(F.GraphicClass, GraphicClass); }),
             List.end());
}

TGraphicClass TPicture::FileFormatClass(const String& Extension) {
  String Ext = LowerCase(Extension);
  if (!Ext.empty() && Ext[0] == u'.') Ext.erase(0, 1);
  std::lock_guard<std::recursive_mutex> L(FileFormatsLock());
  for (const auto& F : FileFormats())
    if (F.Extension == Ext) return F.GraphicClass;
  return nullptr;
}

void TPicture::DefineProperties(TFiler* Filer) {
  bool DoWrite;
  if (auto* A = dynamic_cast<TPicture*>(Filer->Ancestor())) {
    TGraphic* AG = A->FGraphic;
    // The same pointer, which covers two empty pictures, or equal contents count as unchanged.
    // Kept bytes of an unknown class are compared on their own.
    DoWrite = !(AG == FGraphic || (FGraphic && AG && FGraphic->Equals(AG))) || FUnknownData != A->FUnknownData;
  } else {
    DoWrite = FGraphic != nullptr || !FUnknownClass.empty();
  }
  Filer->DefineBinaryProperty(
      u"Data", [this](TStream* S) { ReadData(S); }, [this](TStream* S) { WriteData(S); }, DoWrite);
}

void TPicture::ReadData(TStream* Stream) {
  // The data starts with a length byte and the class name, and the rest belongs to the graphic.
  Byte Len = 0;
  Stream->ReadBuffer(&Len, 1);
  AnsiString Name(Len, '\0');
  if (Len) Stream->ReadBuffer(Name.data(), Len);
  String ClassName = FilerAnsiToString(Name);
  // An empty name skips the search and is handled below like an unknown class.
  TGraphicClass Cls = ClassName.empty() ? nullptr : FindGraphicClassName(ClassName);
  if (!Cls) {
    // A graphic class this program does not have: the bytes are kept and written
    // back unchanged, so saving the form loses nothing.
    delete FGraphic;
    FGraphic = nullptr;
    FUnknownClass = ClassName;
    Int64 Left = Stream->GetSize() - Stream->GetPosition();
    FUnknownData.assign(static_cast<std::size_t>(std::max<Int64>(Left, 0)), 0);
    if (Left > 0) Stream->ReadBuffer(FUnknownData.data(), static_cast<Integer>(Left));
    Changed(this);
    return;
  }
  std::unique_ptr<TGraphic> New(static_cast<TGraphic*>(CreateInstance(Cls)));
  New->ReadData(Stream);
  New->OnChange = Bind(this, &TPicture::GraphicChanged);
  delete FGraphic;
  FGraphic = New.release();
  FUnknownClass.clear();
  FUnknownData.clear();
  Changed(this);
}

void TPicture::WriteData(TStream* Stream) {
  String Name = FGraphic ? FGraphic->ClassName() : FUnknownClass;
  AnsiString A = StringToUtf8(Name);
  // The length has to fit into one byte, so a longer name is cut at 255.
  Byte Len = static_cast<Byte>(std::min<std::size_t>(A.size(), 255));
  Stream->WriteBuffer(&Len, 1);
  if (Len) Stream->WriteBuffer(A.data(), Len);
  if (FGraphic)
    FGraphic->WriteData(Stream);
  else if (!FUnknownData.empty())
    Stream->WriteBuffer(FUnknownData.data(), static_cast<Integer>(FUnknownData.size()));
}

namespace {
struct TFormatView {
  String Extension, Description;
};
// Returns copies, so the lock is not held while the filter text is put together. A null class
// matches each format in the list.
std::vector<TFormatView> FormatsOf(TGraphicClass GraphicClass) {
  std::vector<TFormatView> Out;
  std::lock_guard<std::recursive_mutex> L(FileFormatsLock());
  for (const auto& F : FileFormats())
    if (!GraphicClass || TObject::ClassInheritsFrom(F.GraphicClass, GraphicClass)) Out.push_back({F.Extension, F.Description});
  return Out;
}
}  // namespace

String GraphicFilter(TGraphicClass GraphicClass) {
  auto Formats = FormatsOf(GraphicClass);
  String Masks = GraphicFileMask(GraphicClass);
  String Result;
  // With the two start-up formats the result is All (*.bmp;*.ico)|*.bmp;*.ico|Bitmaps
  // (*.bmp)|*.bmp|Icons (*.ico)|*.ico. A single format gets no All entry, which would just repeat
  // it.
  if (Formats.size() > 1) Result = u"All (" + Masks + u")|" + Masks;
  for (const auto& F : Formats) {
    if (!Result.empty()) Result += u"|";
    Result += F.Description + u" (*." + F.Extension + u")|*." + F.Extension;
  }
  return Result;
}

String GraphicExtension(TGraphicClass GraphicClass) {
  std::lock_guard<std::recursive_mutex> L(FileFormatsLock());
  // An exact match is looked for first, so that a descendant registered later does not supply the
  // extension for its base class. The second pass accepts descendants, and an empty string means
  // that none was found.
  for (const auto& F : FileFormats())
    if (F.GraphicClass == GraphicClass) return F.Extension;
  for (const auto& F : FileFormats())
    if (TObject::ClassInheritsFrom(F.GraphicClass, GraphicClass)) return F.Extension;
  return {};
}

String GraphicFileMask(TGraphicClass GraphicClass) {
  String Result;
  for (const auto& F : FormatsOf(GraphicClass)) {
    if (!Result.empty()) Result += u";";
    Result += u"*." + F.Extension;
  }
  return Result;
}

// ---------------------------------------------------------------------------
// Start-up

void Graphics_Initialize() {
  // The lower bound is written as a subtraction because 0x80000000 does not fit into a signed
  // 32-bit literal.
  PTypeInfo ColorType = DeclareOrdinalType(u"TColor", tkInteger, otSLong, -0x7FFFFFFF - 1, 0x7FFFFFFF);
  RegisterIntegerConsts(
      ColorType, [](const String& I, Integer& V) { return IdentToColor(I, V); },
      [](Integer V, String& I) { return ColorToIdent(V, I); });
  PTypeInfo CharsetType = DeclareOrdinalType(u"TFontCharset", tkInteger, otUByte, 0, 255);
  RegisterIntegerConsts(CharsetType, IdentToCharset, CharsetToIdent);
  DeclareStringType(u"TFontName", tkLString);
  // Names are matched to values by position, so this list and those below must follow the order in
  // which the enums are declared.
  DeclareEnumType<TFontPitch>(u"TFontPitch", {u"fpDefault", u"fpVariable", u"fpFixed"}, u"Graphics");
  DeclareSetType<TFontStyles>(
      u"TFontStyles",
      DeclareEnumType<TFontStyle>(u"TFontStyle", {u"fsBold", u"fsItalic", u"fsUnderline", u"fsStrikeOut"}, u"Graphics"));
  DeclareEnumType<TPenStyle>(u"TPenStyle",
                             {u"psSolid", u"psDash", u"psDot", u"psDashDot", u"psDashDotDot", u"psClear", u"psInsideFrame"},
                             u"Graphics");
  DeclareEnumType<TPenMode>(u"TPenMode",
                            {u"pmBlack", u"pmWhite", u"pmNop", u"pmNot", u"pmCopy", u"pmNotCopy", u"pmMergePenNot",
                             u"pmMaskPenNot", u"pmMergeNotPen", u"pmMaskNotPen", u"pmMerge", u"pmNotMerge", u"pmMask",
                             u"pmNotMask", u"pmXor", u"pmNotXor"},
                            u"Graphics");
  DeclareEnumType<TBrushStyle>(u"TBrushStyle",
                               {u"bsSolid", u"bsClear", u"bsHorizontal", u"bsVertical", u"bsFDiagonal", u"bsBDiagonal",
                                u"bsCross", u"bsDiagCross"},
                               u"Graphics");
  DeclareEnumType<TPixelFormat>(u"TPixelFormat",
                                {u"pfDevice", u"pf1bit", u"pf4bit", u"pf8bit", u"pf15bit", u"pf16bit", u"pf24bit",
                                 u"pf32bit", u"pfCustom"},
                                u"Graphics");
  DeclareEnumType<TTransparentMode>(u"TTransparentMode", {u"tmAuto", u"tmFixed"}, u"Graphics");
  RegisterClasses({TFont::StaticClass(), TPen::StaticClass(), TBrush::StaticClass(), TPicture::StaticClass()});
  TPicture::RegisterFileFormat(u"ico", u"Icons", TIcon::StaticClass());
  // Registered last and therefore at the front of the list, so bitmaps come before icons in the
  // file filters.
  TPicture::RegisterFileFormat(u"bmp", u"Bitmaps", TBitmap::StaticClass());
}
