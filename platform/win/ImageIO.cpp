// Device-independent bitmaps (rows of 1 to 32 bits to and from our 32-bit pixels)
// and picture files: BMP, PNG (libpng), JPEG (libjpeg). Readers check every size
// against the data they have, so a malformed file is an error, never a crash.
#include "platform/win/GdiInternal.h"
#include "platform/win/WinManagerState.h"
#include "platform/win/Windows.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
// jpeglib needs size_t and FILE declared first; it defines TRUE/FALSE as macros
// when they are not, so it comes after our headers.
#include <jpeglib.h>

using namespace wininternal;

namespace {

// The largest picture a file may describe (256 MB of pixels): a small compressed
// file must not make us allocate without bound.
constexpr long long kMaxPixels = 1LL << 26;

// DIB rows are padded to a multiple of 4 bytes. Five 24-bit pixels are 120 bits; (120 + 31) / 32 =
// 4 dwords, so 16 bytes hold 15 of pixels and 1 of padding. The cast makes the product run in
// size_t rather than int.
std::size_t RowBytes(int W, int Bpp) { return ((static_cast<std::size_t>(W) * Bpp + 31) / 32) * 4; }

// Packs a palette entry as 0xAARRGGBB with alpha forced to 255; the reserved byte of the entry is
// ignored.
std::uint32_t FromQuad(const RGBQUAD& Q) { return 0xFF000000u | (Q.rgbRed << 16) | (Q.rgbGreen << 8) | Q.rgbBlue; }

// Reads one DIB row into 32-bit pixels.
void DecodeRow(const BYTE* Src, int W, int Bpp, const RGBQUAD* Pal, int PalN, std::uint32_t* Dst, bool Mono,
               DWORD Compression, const DWORD* Masks) {
  // An index beyond the palette gives opaque black instead of reading past the table, since pixel
  // data may name entries that a short palette lacks.
  auto PalAt = [&](unsigned I) { return I < static_cast<unsigned>(PalN) ? FromQuad(Pal[I]) : 0xFF000000u; };
  for (int X = 0; X < W; ++X) {
    std::uint32_t P = 0xFF000000u;
    switch (Bpp) {
      // The leftmost pixel sits in the highest bit: X = 10 reads byte 1 shifted right by 7 - 2 =
      // 5.
      case 1: P = PalAt((Src[X >> 3] >> (7 - (X & 7))) & 1); break;
      // Two pixels share a byte, with the even X in the high nibble.
      case 4: P = PalAt((Src[X >> 1] >> ((X & 1) ? 0 : 4)) & 0xF); break;
      case 8: P = PalAt(Src[X]); break;
      case 16: {
        unsigned V = Src[2 * X] | (Src[2 * X + 1] << 8);
        // The green mask alone picks the layout: 0x07E0 means 5-6-5, anything else is read as
        // 5-5-5. Each field is scaled so that its maximum becomes 255; a 5-bit 16 becomes 16 * 255
        // / 31 = 131. Pure red is 0xF800 in the first layout and 0x7C00 in the second.
        if (Compression == BI_BITFIELDS && Masks && Masks[1] == 0x07E0) {
          P = 0xFF000000u | (((V >> 11) & 31) * 255 / 31) << 16 | (((V >> 5) & 63) * 255 / 63) << 8 | ((V & 31) * 255 / 31);
        } else {
          P = 0xFF000000u | (((V >> 10) & 31) * 255 / 31) << 16 | (((V >> 5) & 31) * 255 / 31) << 8 | ((V & 31) * 255 / 31);
        }
        break;
      }
      case 24: P = 0xFF000000u | (Src[3 * X + 2] << 16) | (Src[3 * X + 1] << 8) | Src[3 * X]; break;
      // Copied whole, alpha byte included, so the result may have alpha 0. The other depths force
      // alpha to 255; LoadBmp repairs the all-zero case afterwards.
      case 32: std::memcpy(&P, Src + 4 * X, 4); break;
      default: break;
    }
    // A monochrome target holds just black and white: any colour other than pure black turns
    // white, even a dark 0x010101. Alpha is left out of the test.
    if (Mono) P = (P & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u;
    Dst[X] = P;
  }
}

}  // namespace

// Bits points at scan line Start, not at the start of the whole picture, so row L of the buffer is
// scan line Start + L. The result counts the rows stored, and is 0 for a bad handle, a null
// pointer or an unsupported depth.
int SetDIBits(HDC, HBITMAP Bmp, UINT Start, UINT Lines, const void* Bits, const BITMAPINFO* Info, UINT) {
  auto B = GdiAs<TBitmapObj>(Bmp, OBJ_BITMAP);
  if (!B || !Bits || !Info) return 0;
  const BITMAPINFOHEADER& H = Info->bmiHeader;
  int Bpp = H.biBitCount;
  if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32) return 0;
  // The width is clipped to the bitmap, but the row size below uses the full biWidth, so stepping
  // through the source stays correct when the DIB is wider than the target.
  int W = std::min<int>(H.biWidth, B->Px->Width);
  int Height = std::abs(H.biHeight);
  bool TopDown = H.biHeight < 0;
  // A biClrUsed of 0 stands for the full palette of the depth: 2, 16 or 256 entries. Deeper
  // formats get 0 entries.
  int PalN = Bpp <= 8 ? static_cast<int>(H.biClrUsed ? std::min<DWORD>(H.biClrUsed, 256) : (1u << Bpp)) : 0;
  std::size_t RB = RowBytes(H.biWidth, Bpp);
  // With BI_BITFIELDS the colour masks occupy the place where the palette would otherwise start.
  const DWORD* Masks = H.biCompression == BI_BITFIELDS ? reinterpret_cast<const DWORD*>(Info->bmiColors) : nullptr;
  int Done = 0;
  for (UINT L = 0; L < Lines; ++L) {
    int Scan = static_cast<int>(Start + L);  // scan lines count from the bottom for bottom-up DIBs
    int Y = TopDown ? Scan : Height - 1 - Scan;
    // Rows that fall outside the bitmap or past the DIB's own height are skipped and not counted,
    // while L still advances through the source.
    if (Y < 0 || Y >= B->Px->Height || Scan >= Height) continue;
    DecodeRow(static_cast<const BYTE*>(Bits) + RB * L, W, Bpp, Info->bmiColors, PalN, B->Px->Row(Y), B->Px->Mono,
              H.biCompression, Masks);
    ++Done;
  }
  return Done;
}

// The reverse of SetDIBits, with the same scan line numbering. The caller chooses depth, width and
// row order through the header, and for 1, 4 and 8 bits its Info must have room for 2, 16 or 256
// colours, because the palette is written there.
int GetDIBits(HDC, HBITMAP Bmp, UINT Start, UINT Lines, void* Bits, BITMAPINFO* Info, UINT) {
  auto B = GdiAs<TBitmapObj>(Bmp, OBJ_BITMAP);
  if (!B || !Info) return 0;
  BITMAPINFOHEADER& H = Info->bmiHeader;
  // Without a buffer this is a query: the header is filled with the bitmap's natural format and
  // the height is returned, so the caller can allocate biSizeImage bytes and call again.
  if (!Bits) {
    H.biWidth = B->Px->Width;
    H.biHeight = B->Px->Height;
    H.biPlanes = 1;
    H.biBitCount = B->Px->Mono ? 1 : 32;
    H.biCompression = BI_RGB;
    H.biSizeImage = static_cast<DWORD>(RowBytes(B->Px->Width, H.biBitCount) * B->Px->Height);
    return B->Px->Height;
  }
  int Bpp = H.biBitCount;
  if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 24 && Bpp != 32) return 0;
  int W = B->Px->Width, Height = std::abs(H.biHeight);
  bool TopDown = H.biHeight < 0;
  // The row size follows the caller's biWidth, which may differ from the bitmap's width. The pixel
  // loop stops at the smaller of the two.
  std::size_t RB = RowBytes(H.biWidth, Bpp);
  // Index 0 is black and index 1 white, which matches the bit set below for pixels that are not
  // black.
  if (Bpp == 1) {
    Info->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    Info->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
  } else if (Bpp <= 8) {
    // A fixed palette: grey ramp (8 bits) or the 16 standard colours (4 bits).
    for (int I = 0; I < (1 << Bpp); ++I) {
      // Entries are spread evenly from 0 to 255. At 4 bits they are 17 apart, so entry 5 is 5 *
      // 255 / 15 = 85; at 8 bits the entry equals its index.
      BYTE V = static_cast<BYTE>(I * 255 / ((1 << Bpp) - 1));
      Info->bmiColors[I] = RGBQUAD{V, V, V, 0};
    }
  }
  int Done = 0;
  for (UINT L = 0; L < Lines; ++L) {
    int Scan = static_cast<int>(Start + L);
    int Y = TopDown ? Scan : Height - 1 - Scan;
    if (Y < 0 || Y >= B->Px->Height) continue;
    BYTE* Dst = static_cast<BYTE*>(Bits) + RB * L;
    // The 1- and 4-bit cases only OR bits in, so the row must start at zero. This also clears the
    // padding and any columns beyond the bitmap's width.
    std::memset(Dst, 0, RB);
    const std::uint32_t* Src = B->Px->Row(Y);
    for (int X = 0; X < std::min<int>(W, H.biWidth); ++X) {
      std::uint32_t P = Src[X];
      BYTE R = (P >> 16) & 0xFF, G = (P >> 8) & 0xFF, Bl = P & 0xFF;
      switch (Bpp) {
        case 1: if (P & 0xFFFFFF) Dst[X >> 3] |= static_cast<BYTE>(0x80 >> (X & 7)); break;
        // The weighted brightness (30, 59 and 11 parts of 100) is reduced to 0..15 to index the
        // grey palette: 128 gives 128 * 15 / 255 = 7.
        case 4: Dst[X >> 1] |= static_cast<BYTE>(((R * 30 + G * 59 + Bl * 11) / 100 * 15 / 255) << ((X & 1) ? 0 : 4)); break;
        case 8: Dst[X] = static_cast<BYTE>((R * 30 + G * 59 + Bl * 11) / 100); break;
        case 24: Dst[3 * X] = Bl; Dst[3 * X + 1] = G; Dst[3 * X + 2] = R; break;
        case 32: std::memcpy(Dst + 4 * X, &P, 4); break;
        default: break;
      }
    }
    ++Done;
  }
  return Done;
}

// Converts the whole DIB into a temporary 32-bit bitmap, then lets StretchBlt do the scaling,
// clipping and raster operation. The cost therefore follows the size of the DIB, not of the part
// drawn.
int StretchDIBits(HDC DC, int XD, int YD, int DW, int DH, int XS, int YS, int SW, int SH, const void* Bits,
                  const BITMAPINFO* Info, UINT Usage, DWORD Rop) {
  if (!Info) return 0;
  int W = Info->bmiHeader.biWidth, H = std::abs(Info->bmiHeader.biHeight);
  HBITMAP B = CreateBitmap(W, H, 1, 32, nullptr);
  if (!B) return 0;
  SetDIBits(DC, B, 0, static_cast<UINT>(H), Bits, Info, Usage);
  HDC Mem = CreateCompatibleDC(DC);
  HGDIOBJ Old = SelectObject(Mem, B);
  // Source coordinates of a DIB count from its bottom row for bottom-up data.
  int SrcY = Info->bmiHeader.biHeight > 0 ? H - YS - SH : YS;
  // For a bottom-up DIB with H = 100, YS = 10 and SH = 20, the copy starts at row 100 - 10 - 20 =
  // 70 of the temporary bitmap, whose row 0 is the top.
  StretchBlt(DC, XD, YD, DW, DH, Mem, XS, SrcY, SW, SH, Rop);
  // The old bitmap goes back first: GDI objects should not be deleted while they are selected into
  // a device context.
  SelectObject(Mem, Old);
  DeleteDC(Mem);
  DeleteObject(B);
  return SH;
}

// Drawing at original size is a stretch whose source and destination sizes are equal.
int SetDIBitsToDevice(HDC DC, int XD, int YD, DWORD W, DWORD H, int XS, int YS, UINT, UINT Lines, const void* Bits,
                      const BITMAPINFO* Info, UINT Usage) {
  StretchDIBits(DC, XD, YD, static_cast<int>(W), static_cast<int>(H), XS, YS, static_cast<int>(W), static_cast<int>(H),
                Bits, Info, Usage, SRCCOPY);
  return static_cast<int>(Lines);
}

// =========================================================================================
// Files

namespace {

HBITMAP NewBitmap32(int W, int H) { return CreateBitmap(W, H, 1, 32, nullptr); }
// Stride is counted in pixels, not bytes, so callers index with Y * Stride + X.
std::uint32_t* PixelsOf(HBITMAP B, std::ptrdiff_t& Stride) {
  std::uint32_t* P;
  int W, H;
  GetBitmapPixels(B, P, W, H, Stride);
  return P;
}

// Reads a value at any byte offset. Comparing Size - Off after checking Off avoids a sum that
// could wrap for a huge offset, and memcpy copes with unaligned fields. V is untouched on failure.
template <class T>
bool ReadAt(const BYTE* D, std::size_t Size, std::size_t Off, T& V) {
  if (Off > Size || Size - Off < sizeof(T)) return false;
  std::memcpy(&V, D + Off, sizeof(T));
  return true;
}

// Parses the headers into a BITMAPINFO, unpacks run-length data if there is any, and leaves the
// pixel conversion to SetDIBits. On failure it returns null and sets Err if given.
HBITMAP LoadBmp(const BYTE* D, std::size_t Size, String* Err) {
  auto Fail = [&](const char16_t* M) -> HBITMAP {
    if (Err) *Err = M;
    return nullptr;
  };
  DWORD DataOff;
  if (!ReadAt(D, Size, 10, DataOff)) return Fail(u"BMP file is truncated");
  DWORD HSize;
  if (!ReadAt(D, Size, 14, HSize)) return Fail(u"BMP file is truncated");
  BITMAPINFOHEADER H;
  int W = 0, Ht = 0;
  WORD Bpp = 0;
  DWORD Comp = BI_RGB, ClrUsed = 0;
  // The palette follows the info header, whose length varies, so its place is derived from HSize
  // rather than fixed.
  std::size_t PalOff = 14 + HSize;
  int PalEntry = 4;
  // The short header has 16-bit sizes and palette entries of 3 bytes instead of 4.
  if (HSize == 12) {
    WORD W16 = 0, H16 = 0;
    if (!ReadAt(D, Size, 18, W16) || !ReadAt(D, Size, 20, H16) || !ReadAt(D, Size, 24, Bpp))
      return Fail(u"BMP file is truncated");
    W = W16;
    // Read as signed, so a negative height marks top-down rows as it does in the longer header.
    Ht = static_cast<SHORT>(H16);
    PalEntry = 3;
  } else if (HSize >= 40) {
    // Longer headers begin with the same 40 bytes; their extra fields are not read here, apart
    // from the colour masks further down.
    if (!ReadAt(D, Size, 14, H)) return Fail(u"BMP file is truncated");
    W = H.biWidth;
    Ht = H.biHeight;
    Bpp = H.biBitCount;
    Comp = H.biCompression;
    ClrUsed = H.biClrUsed;
  } else {
    return Fail(u"BMP header is not supported");
  }
  // Both sides are limited to 32768 and the product to 2^26 pixels, so 32768 x 2048 just passes
  // and 32768 x 2049 does not. The product is taken in 64 bits.
  if (W <= 0 || Ht == 0 || W > 32768 || std::abs(Ht) > 32768 || static_cast<long long>(W) * std::abs(Ht) > kMaxPixels)
    return Fail(u"BMP size is invalid");
  if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32) return Fail(u"BMP bit depth is not supported");
  BITMAPINFO Info;
  Info.bmiHeader.biWidth = W;
  Info.bmiHeader.biHeight = Ht;
  Info.bmiHeader.biBitCount = Bpp;
  // Run-length data is expanded before SetDIBits sees it, so it is declared as plain BI_RGB.
  Info.bmiHeader.biCompression = Comp == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
  int PalN = Bpp <= 8 ? static_cast<int>(ClrUsed ? std::min<DWORD>(ClrUsed, 256) : (1u << Bpp)) : 0;
  Info.bmiHeader.biClrUsed = static_cast<DWORD>(PalN);
  for (int I = 0; I < PalN; ++I) {
    std::size_t O = PalOff + static_cast<std::size_t>(I) * PalEntry;
    // Just three bytes of an entry are used, so a missing fourth byte on the last entry is
    // accepted.
    if (O + 3 > Size) return Fail(u"BMP palette is truncated");
    Info.bmiColors[I] = RGBQUAD{D[O], D[O + 1], D[O + 2], 0};
  }
  // The masks lie at offset 54, right after the first 40 header bytes. They go into bmiColors
  // because SetDIBits looks for them there. A green mask that cannot be read stays 0, which
  // selects 5-5-5 for 16-bit pixels.
  if (Comp == BI_BITFIELDS) {
    DWORD M[3] = {};
    for (int I = 0; I < 3; ++I) ReadAt(D, Size, 14 + 40 + 4 * I, M[I]);
    std::memcpy(Info.bmiColors, M, sizeof M);
  }
  int AH = std::abs(Ht);
  std::vector<BYTE> Rows;
  const BYTE* Bits = D + DataOff;
  std::size_t RB = RowBytes(W, Bpp);
  if ((Comp == BI_RLE8 && Bpp != 8) || (Comp == BI_RLE4 && Bpp != 4))
    return Fail(u"BMP compression does not match its bit depth");
  if (Comp == BI_RLE8 || Comp == BI_RLE4) {
    // Decode run-length data into uncompressed bottom-up rows.
    Rows.assign(RB * AH, 0);
    std::size_t P = DataOff;
    int X = 0, Y = 0;
    // Stores one palette index and moves right. Pixels outside the picture are dropped while X
    // still advances, so an overlong run cannot write past its row. The 4-bit branch ORs into the
    // zeroed buffer, and pixels never written keep index 0.
    auto Put = [&](int V) {
      if (X < W && Y < AH) {
        BYTE* Row = Rows.data() + RB * Y;
        if (Comp == BI_RLE8) Row[X] = static_cast<BYTE>(V);
        else Row[X >> 1] |= static_cast<BYTE>((V & 0xF) << ((X & 1) ? 0 : 4));
      }
      ++X;
    };
    while (P + 1 < Size && Y < AH) {
      BYTE N = D[P], V = D[P + 1];
      P += 2;
      if (N) {
        // A run repeats V N times. In RLE4 the two nibbles alternate: N = 5 and V = 0x3A give 3,
        // A, 3, A, 3.
        for (int I = 0; I < N; ++I) Put(Comp == BI_RLE8 ? V : ((I & 1) ? V & 0xF : V >> 4));
      } else if (V == 0) {
        // The code 0, 0 ends the row.
        X = 0;
        ++Y;
      } else if (V == 1) {
        // The code 0, 1 ends the picture; rows not reached stay at index 0.
        break;
      } else if (V == 2) {
        if (P + 1 >= Size) break;
        // The code 0, 2 moves the position right and up by the next two bytes without drawing.
        X += D[P];
        Y += D[P + 1];
        P += 2;
      } else {
        // Any larger V is a count of literal pixels. In RLE4, V = 5 takes (5 + 1) / 2 = 3 bytes.
        std::size_t Bytes = Comp == BI_RLE8 ? V : (V + 1) / 2;
        if (P + Bytes > Size) break;
        for (int I = 0; I < V; ++I) Put(Comp == BI_RLE8 ? D[P + I] : ((I & 1) ? D[P + I / 2] & 0xF : D[P + I / 2] >> 4));
        // Literal data is padded to an even length, so those 3 bytes advance P by 4.
        P += (Bytes + 1) & ~std::size_t(1);
      }
    }
    Bits = Rows.data();
    // The decoder filled the rows from the bottom, so the height is made positive whatever sign
    // the file had.
    Info.bmiHeader.biHeight = AH;
  } else if (Comp != BI_RGB && Comp != BI_BITFIELDS) {
    return Fail(u"BMP compression is not supported");
  } else if (DataOff > Size || Size - DataOff < RB * AH) {
    return Fail(u"BMP pixel data is truncated");
  }
  HBITMAP B = NewBitmap32(W, AH);
  // SetDIBits takes no buffer length; it relies on RB * AH bytes being present, which the size
  // check or the Rows buffer provides. Rows must stay alive until this call returns.
  SetDIBits(nullptr, B, 0, static_cast<UINT>(AH), Bits, &Info, DIB_RGB_COLORS);
  if (Bpp == 32) {
    // 32-bit BMPs rarely carry alpha; an all-zero alpha channel means opaque.
    std::ptrdiff_t S;
    std::uint32_t* P = PixelsOf(B, S);
    bool AnyAlpha = false;
    for (int Y = 0; Y < AH && !AnyAlpha; ++Y)
      for (int X = 0; X < W; ++X)
        if (P[Y * S + X] >> 24) {
          AnyAlpha = true;
          break;
        }
    if (!AnyAlpha)
      for (int Y = 0; Y < AH; ++Y)
        for (int X = 0; X < W; ++X) P[Y * S + X] |= 0xFF000000u;
  }
  return B;
}

// The read position in a PNG held in memory, passed to PngReadFn through libpng's io pointer.
struct TPngRead {
  const BYTE* Data;
  std::size_t Size, Pos;
};

// libpng expects exactly N bytes and has no way to be told of a short read, so running out of data
// must go through png_error, which does not return.
void PngReadFn(png_structp P, png_bytep Out, png_size_t N) {
  auto* R = static_cast<TPngRead*>(png_get_io_ptr(P));
  if (R->Pos + N > R->Size) png_error(P, "truncated");
  std::memcpy(Out, R->Data + R->Pos, N);
  R->Pos += N;
}

// libpng reports errors by longjmp; no C++ object with a destructor may be live
// between setjmp and the calls that can fail, so the pixels go to a plain buffer.
bool DecodePng(const BYTE* D, std::size_t Size, int& W, int& H, std::uint32_t*& Out) {
  png_structp P = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!P) return false;
  png_infop I = png_create_info_struct(P);
  TPngRead R{D, Size, 0};
  // Written after setjmp and read after a longjmp: volatile keeps them in memory.
  png_bytep* volatile RowPtrs = nullptr;
  Out = nullptr;
  // A failed png_create_info_struct shares the cleanup with later errors. Both buffers start as
  // null, so freeing them is harmless when the error comes before they are allocated.
  if (!I || setjmp(png_jmpbuf(P))) {
    png_destroy_read_struct(&P, I ? &I : nullptr, nullptr);
    std::free(RowPtrs);
    std::free(Out);
    Out = nullptr;
    return false;
  }
  png_set_read_fn(P, &R, PngReadFn);
  png_read_info(P, I);
  png_uint_32 PW = png_get_image_width(P, I), PH = png_get_image_height(P, I);
  // png_error jumps to the cleanup branch above, so the limits are enforced before any pixel
  // memory is requested.
  if (PW == 0 || PH == 0 || PW > 32768 || PH > 32768 || static_cast<long long>(PW) * PH > kMaxPixels) png_error(P, "size");
  // These settings bring every PNG kind to four bytes per pixel in the order B, G, R, A, which
  // read as a little-endian integer is 0xAARRGGBB. The buffer size below depends on it. They must
  // all come before png_read_update_info; the added alpha of 255 applies only to images that have
  // none.
  png_set_expand(P);
  png_set_strip_16(P);
  png_set_gray_to_rgb(P);
  png_set_add_alpha(P, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(P);
  png_set_interlace_handling(P);
  png_read_update_info(P, I);
  Out = static_cast<std::uint32_t*>(std::malloc(static_cast<std::size_t>(PW) * PH * 4));
  RowPtrs = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * PH));
  if (!Out || !RowPtrs) png_error(P, "memory");
  // The row pointers lead straight into Out, so libpng writes the final pixels in place. It needs
  // the whole set at once because interlaced images visit the rows in several passes.
  for (png_uint_32 Y = 0; Y < PH; ++Y) RowPtrs[Y] = reinterpret_cast<png_bytep>(Out + static_cast<std::size_t>(Y) * PW);
  png_read_image(P, RowPtrs);
  png_read_end(P, nullptr);
  // On success Out stays allocated and belongs to the caller, who must release it with free, as
  // FromRaw does.
  png_destroy_read_struct(&P, &I, nullptr);
  std::free(RowPtrs);
  W = static_cast<int>(PW);
  H = static_cast<int>(PH);
  return true;
}

// Mgr must stay the first member: libjpeg hands back a pointer to it, and JpegErrorExit casts that
// to the whole structure to reach Jump.
struct TJpegErr {
  jpeg_error_mgr Mgr;
  std::jmp_buf Jump;
};
// libjpeg requires that error_exit never returns, so it jumps back to the setjmp of the running
// encoder or decoder.
void JpegErrorExit(j_common_ptr C) { std::longjmp(reinterpret_cast<TJpegErr*>(C->err)->Jump, 1); }
// Replaces the default handler, which prints messages to stderr.
void JpegQuiet(j_common_ptr) {}

bool DecodeJpeg(const BYTE* D, std::size_t Size, int& W, int& H, std::uint32_t*& Out) {
  jpeg_decompress_struct C;
  TJpegErr E;
  C.err = jpeg_std_error(&E.Mgr);
  E.Mgr.error_exit = JpegErrorExit;
  E.Mgr.output_message = JpegQuiet;
  Out = nullptr;
  BYTE* volatile Row = nullptr;  // see DecodePng
  if (setjmp(E.Jump)) {
    jpeg_destroy_decompress(&C);
    std::free(Out);
    std::free(Row);
    Out = nullptr;
    return false;
  }
  jpeg_create_decompress(&C);
  jpeg_mem_src(&C, const_cast<BYTE*>(D), static_cast<unsigned long>(Size));
  jpeg_read_header(&C, TRUE);
  // Asks for RGB whatever the file stores; greyscale is expanded, and a colour space libjpeg
  // cannot convert ends in the error branch. It must be set between reading the header and
  // starting decompression.
  C.out_color_space = JCS_RGB;
  jpeg_start_decompress(&C);
  if (C.output_width == 0 || C.output_height == 0 || C.output_width > 32768 || C.output_height > 32768 ||
      static_cast<long long>(C.output_width) * C.output_height > kMaxPixels || C.output_components != 3)
    JpegErrorExit(reinterpret_cast<j_common_ptr>(&C));
  W = static_cast<int>(C.output_width);
  H = static_cast<int>(C.output_height);
  Out = static_cast<std::uint32_t*>(std::malloc(static_cast<std::size_t>(W) * H * 4));
  Row = static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(W) * 3));
  if (!Out || !Row) JpegErrorExit(reinterpret_cast<j_common_ptr>(&C));
  while (C.output_scanline < C.output_height) {
    JSAMPROW R = Row;
    // The row number is taken before the read, because jpeg_read_scanlines advances
    // output_scanline.
    int Y = static_cast<int>(C.output_scanline);
    jpeg_read_scanlines(&C, &R, 1);
    for (int X = 0; X < W; ++X)
      Out[static_cast<std::size_t>(Y) * W + X] = 0xFF000000u | (Row[3 * X] << 16) | (Row[3 * X + 1] << 8) | Row[3 * X + 2];
  }
  jpeg_finish_decompress(&C);
  jpeg_destroy_decompress(&C);
  std::free(Row);
  return true;
}

// Takes ownership of Raw and frees it. Rows are copied one by one because the bitmap's stride need
// not equal W, while Raw has no gaps.
HBITMAP FromRaw(int W, int H, std::uint32_t* Raw) {
  HBITMAP B = NewBitmap32(W, H);
  std::ptrdiff_t S;
  std::uint32_t* P = PixelsOf(B, S);
  for (int Y = 0; Y < H; ++Y) std::memcpy(P + Y * S, Raw + static_cast<std::size_t>(Y) * W, static_cast<std::size_t>(W) * 4);
  std::free(Raw);
  return B;
}

// Appends to the vector without clearing it; SaveBitmapToMemory empties its buffer before
// encoding.
void PngWriteFn(png_structp P, png_bytep D, png_size_t N) {
  auto* V = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(P));
  V->insert(V->end(), D, D + N);
}
// Memory output has nothing to flush, but passing null would make libpng use its stdio flush.
void PngFlushFn(png_structp) {}

bool EncodePng(const std::uint32_t* Px, std::ptrdiff_t Stride, int W, int H, std::vector<std::uint8_t>* Out) {
  png_structp P = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!P) return false;
  png_infop I = png_create_info_struct(P);
  if (!I || setjmp(png_jmpbuf(P))) {
    png_destroy_write_struct(&P, I ? &I : nullptr);
    return false;
  }
  png_set_write_fn(P, Out, PngWriteFn, PngFlushFn);
  png_set_IHDR(P, I, static_cast<png_uint_32>(W), static_cast<png_uint_32>(H), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Our pixels lie in memory as B, G, R, A, so libpng swaps red and blue while writing. Alpha is
  // stored as it is.
  png_set_bgr(P);
  png_write_info(P, I);
  for (int Y = 0; Y < H; ++Y) png_write_row(P, reinterpret_cast<png_const_bytep>(Px + Y * Stride));
  png_write_end(P, I);
  png_destroy_write_struct(&P, &I);
  return true;
}

// libjpeg allocates the output and sets Mem and Len when compression finishes; the caller releases
// Mem with free. JPEG has no alpha, so that byte is dropped.
bool EncodeJpeg(const std::uint32_t* Px, std::ptrdiff_t Stride, int W, int H, int Quality, BYTE** Mem, unsigned long* Len) {
  jpeg_compress_struct C;
  TJpegErr E;
  C.err = jpeg_std_error(&E.Mgr);
  E.Mgr.error_exit = JpegErrorExit;
  E.Mgr.output_message = JpegQuiet;
  BYTE* volatile Row = nullptr;  // see DecodePng
  if (setjmp(E.Jump)) {
    jpeg_destroy_compress(&C);
    std::free(Row);
    return false;
  }
  jpeg_create_compress(&C);
  jpeg_mem_dest(&C, Mem, Len);
  C.image_width = static_cast<JDIMENSION>(W);
  C.image_height = static_cast<JDIMENSION>(H);
  C.input_components = 3;
  C.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so it must be set first; the quality then adjusts the
  // tables these defaults installed.
  jpeg_set_defaults(&C);
  jpeg_set_quality(&C, std::clamp(Quality, 1, 100), TRUE);
  jpeg_start_compress(&C, TRUE);
  Row = static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(W) * 3));
  if (!Row) JpegErrorExit(reinterpret_cast<j_common_ptr>(&C));
  for (int Y = 0; Y < H; ++Y) {
    const std::uint32_t* Src = Px + Y * Stride;
    for (int X = 0; X < W; ++X) {
      Row[3 * X] = (Src[X] >> 16) & 0xFF;
      Row[3 * X + 1] = (Src[X] >> 8) & 0xFF;
      Row[3 * X + 2] = Src[X] & 0xFF;
    }
    JSAMPROW R = Row;
    jpeg_write_scanlines(&C, &R, 1);
  }
  jpeg_finish_compress(&C);
  jpeg_destroy_compress(&C);
  std::free(Row);
  return true;
}

// Fails only if the file cannot be opened. An empty file succeeds with no bytes and is rejected
// later as too short.
bool ReadFileBytes(const String& Name, std::vector<BYTE>& Out) {
  std::ifstream F(StringToUtf8(Name), std::ios::binary);
  if (!F) return false;
  Out.assign(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFileBytes(const String& Name, const std::vector<std::uint8_t>& Data) {
  std::ofstream F(StringToUtf8(Name), std::ios::binary | std::ios::trunc);
  if (!F) return false;
  F.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
  // The stream's state reports a failed write as well as a failed open.
  return static_cast<bool>(F);
}

}  // namespace

// The format is chosen from the leading bytes alone, never from a file name. The PNG and JPEG
// decoders return a malloc'ed buffer that FromRaw turns into a bitmap.
HBITMAP LoadBitmapFromMemory(const void* Data, std::size_t Size, String* Err) {
  const BYTE* D = static_cast<const BYTE*>(Data);
  // Eight bytes is the length of the PNG signature compared below.
  if (!D || Size < 8) {
    if (Err) *Err = u"Picture data is too short";
    return nullptr;
  }
  int W = 0, H = 0;
  std::uint32_t* Raw = nullptr;
  if (D[0] == 'B' && D[1] == 'M') return LoadBmp(D, Size, Err);
  if (std::memcmp(D, "\x89PNG\r\n\x1a\n", 8) == 0) {
    if (DecodePng(D, Size, W, H, Raw)) return FromRaw(W, H, Raw);
    if (Err) *Err = u"PNG image is invalid";
    return nullptr;
  }
  if (D[0] == 0xFF && D[1] == 0xD8) {
    if (DecodeJpeg(D, Size, W, H, Raw)) return FromRaw(W, H, Raw);
    if (Err) *Err = u"JPEG image is invalid";
    return nullptr;
  }
  if (Err) *Err = u"Unknown picture format";
  return nullptr;
}

HBITMAP LoadBitmapFromFile(const String& Name, String* Err) {
  std::vector<BYTE> Data;
  if (!ReadFileBytes(Name, Data)) {
    if (Err) *Err = u"Cannot open file \"" + Name + u"\"";
    return nullptr;
  }
  return LoadBitmapFromMemory(Data.data(), Data.size(), Err);
}

bool SaveBitmapToMemory(HBITMAP Bmp, const char* Format, std::vector<std::uint8_t>& Out, int Quality, String* Err) {
  std::uint32_t* Px;
  int W, H;
  std::ptrdiff_t S;
  if (!GetBitmapPixels(Bmp, Px, W, H, S) || W <= 0 || H <= 0) {
    if (Err) *Err = u"Invalid bitmap";
    return false;
  }
  Out.clear();
  // A null format becomes an empty string, which matches no branch and ends in the general error.
  std::string F = Format ? Format : "";
  if (F == "png") {
    if (EncodePng(Px, S, W, H, &Out)) return true;
  } else if (F == "jpeg" || F == "jpg") {
    BYTE* Mem = nullptr;
    unsigned long Len = 0;
    bool Ok = EncodeJpeg(Px, S, W, H, Quality, &Mem, &Len);
    if (Ok) Out.assign(Mem, Mem + Len);
    // Freed on both outcomes, after the bytes were copied; Mem may still be null here, which free
    // accepts.
    std::free(Mem);
    if (Ok) return true;
  } else if (F == "bmp") {
    // BMP output is 24-bit without alpha. For W = 5 and H = 2 the rows take 16 bytes each and the
    // file 14 + 40 + 32 = 86.
    std::size_t RB = RowBytes(W, 24);
    DWORD FileSize = static_cast<DWORD>(14 + 40 + RB * H);
    Out.resize(FileSize);
    BYTE* D = Out.data();
    D[0] = 'B';
    D[1] = 'M';
    std::memcpy(D + 2, &FileSize, 4);
    // Pixels start right after the two headers, 14 + 40 bytes, since 24-bit data has no palette.
    DWORD Off = 54;
    std::memcpy(D + 10, &Off, 4);
    BITMAPINFOHEADER BH;
    BH.biWidth = W;
    // A positive height makes GetDIBits deliver the bottom row first, the usual BMP order.
    BH.biHeight = H;
    BH.biBitCount = 24;
    BH.biSizeImage = static_cast<DWORD>(RB * H);
    BH.biXPelsPerMeter = BH.biYPelsPerMeter = 3780;
    std::memcpy(D + 14, &BH, 40);
    BITMAPINFO BI;
    BI.bmiHeader = BH;
    GetDIBits(nullptr, Bmp, 0, static_cast<UINT>(H), D + 54, &BI, DIB_RGB_COLORS);
    return true;
  }
  if (Err) *Err = u"Cannot write the picture";
  return false;
}

bool SaveBitmapToFile(HBITMAP Bmp, const String& Name, String* Err) {
  String L = Name;
  // Only the copy is lowered, and only A to Z, so that ".PNG" matches; the file is created under
  // the name as given.
  for (Char& C : L) C = static_cast<Char>(C >= u'A' && C <= u'Z' ? C + 32 : C);
  // Any other extension, or none, is saved as BMP.
  const char* F = L.ends_with(u".png") ? "png" : (L.ends_with(u".jpg") || L.ends_with(u".jpeg")) ? "jpeg" : "bmp";
  std::vector<std::uint8_t> Data;
  if (!SaveBitmapToMemory(Bmp, F, Data, 90, Err)) return false;
  if (!WriteFileBytes(Name, Data)) {
    if (Err) *Err = u"Cannot create file \"" + Name + u"\"";
    return false;
  }
  return true;
}

// Saves the part of Area that lies inside the pixels; if they do not overlap it returns false and
// creates no file.
bool SavePixelsToPng(const TPixels& Px, const TRect& Area, const String& Name) {
  TRect A;
  if (!IntersectRect(A, Area, Rect(0, 0, Px.Width, Px.Height))) return false;
  // Window pixels are opaque whatever their alpha byte holds.
  std::vector<std::uint32_t> Copy(static_cast<std::size_t>(A.Width()) * A.Height());
  for (int Y = 0; Y < A.Height(); ++Y)
    for (int X = 0; X < A.Width(); ++X) Copy[static_cast<std::size_t>(Y) * A.Width() + X] = Px.Row(A.Top + Y)[A.Left + X] | 0xFF000000u;
  std::vector<std::uint8_t> Out;
  // Copy is packed without gaps, so its stride equals its width.
  if (!EncodePng(Copy.data(), A.Width(), A.Width(), A.Height(), &Out)) return false;
  return WriteFileBytes(Name, Out);
}
