// PNG pictures over libpng.
#include "platform/gui/PngImage.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/classes/Streams.h"

ZEL_IMPLEMENT_CLASS(EPNGError, u"PngImage")
ZEL_IMPLEMENT_CLASS(TPngImage, u"PngImage")

namespace {

using TReadFn = std::function<bool(std::uint8_t* Out, std::size_t Count)>;

// Serves libpng as both the error pointer and the I/O pointer, so the read callback and the error
// handler share one Error text.
struct TPngReader {
  TReadFn Read;
  String Error;
};

// libpng requires its error handler not to return, hence the jump back to the setjmp in RunDecode.
// An Error already set is kept, so the first cause is the one reported.
void PngError(png_structp P, png_const_charp Msg) {
  auto* R = static_cast<TPngReader*>(png_get_error_ptr(P));
  if (R && R->Error.empty()) R->Error = S(Msg ? Msg : "PNG error");
  png_longjmp(P, 1);
}
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp P, png_bytep Out, png_size_t N) {
  auto* R = static_cast<TPngReader*>(png_get_io_ptr(P));
  bool Ok = false;
  try {
    Ok = R->Read(Out, N);
  } catch (...) {
    // No C++ exception may cross libpng's C frames.
  }
  // A short read and an exception from the reader end the same way. The jump comes after the catch
  // block has finished, so no exception is still being handled when the stack is cut.
  if (!Ok) {
    R->Error = u"PNG image is truncated";
    png_longjmp(P, 1);
  }
}

// The libpng part of decoding. Only plain values live in this frame, so the jump
// back from an error skips no destructor; the containers belong to the caller.
struct TDecodeOut {
  // RunDecode fills these through a pointer, so they outlive a jump and are freed normally by
  // DecodeFrom.
  std::vector<std::uint8_t> Rgba;
  std::vector<png_bytep> Rows;
  png_uint_32 W = 0, H = 0;
  bool Alpha = false;
};
bool RunDecode(TPngReader* R, TDecodeOut* O) {
  png_structp P = png_create_read_struct(PNG_LIBPNG_VER_STRING, R, PngError, PngWarning);
  if (!P) return false;
  png_infop I = png_create_info_struct(P);
  // Errors raised after this point land here with a nonzero result, and the libpng structures are
  // freed before reporting failure.
  if (setjmp(png_jmpbuf(P))) {
    png_destroy_read_struct(&P, &I, nullptr);
    return false;
  }
  png_set_read_fn(P, R, PngRead);
  png_read_info(P, I);
  O->W = png_get_image_width(P, I);
  O->H = png_get_image_height(P, I);
  // Checked before any pixel memory is reserved. At the upper limit of 32768 by 32768, the
  // four-byte pixels alone take 4 GiB.
  if (O->W == 0 || O->H == 0 || O->W > 32768 || O->H > 32768) {
    R->Error = u"PNG image size is not supported";
    png_longjmp(P, 1);
  }
  int ColorType = png_get_color_type(P, I);
  // Transparency can also come from a tRNS chunk in an image whose colour type has no alpha
  // channel.
  O->Alpha = (ColorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(P, I, PNG_INFO_tRNS);
  // The transformations from here on bring every colour type to 8-bit RGBA, four bytes a pixel,
  // which the buffer size below relies on. Palettes and low bit depths are expanded, 16-bit
  // samples cut to 8, gray spread to RGB, and images without alpha get 0xFF. They must be
  // requested before png_read_update_info.
  png_set_expand(P);
  png_set_strip_16(P);
  if (ColorType == PNG_COLOR_TYPE_GRAY || ColorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(P);
  png_set_filler(P, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(P);
  png_read_update_info(P, I);
  O->Rgba.resize(std::size_t(O->W) * O->H * 4);
  O->Rows.resize(O->H);
  // The row pointers point into Rgba, so it must not be resized after this.
  for (png_uint_32 Y = 0; Y < O->H; ++Y) O->Rows[Y] = O->Rgba.data() + std::size_t(Y) * O->W * 4;
  png_read_image(P, O->Rows.data());
  // Reads on through IEND, so a stream that carries more data after the picture is left at the
  // start of that data.
  png_read_end(P, nullptr);
  png_destroy_read_struct(&P, &I, nullptr);
  return true;
}

// Decodes from a reader; the reader is left just after the IEND chunk.
bool DecodeFrom(TReadFn Read, std::vector<std::uint32_t>& Pixels, Integer& Width, Integer& Height, bool& HasAlpha,
                String* Error) {
  TPngReader R{std::move(Read), {}};
  TDecodeOut O;
  if (!RunDecode(&R, &O)) {
    // Error can be empty when libpng fails to create its read structure without a message, so a
    // general text stands in.
    if (Error) *Error = R.Error.empty() ? String(u"PNG image is not valid") : R.Error;
    return false;
  }
  Pixels.resize(std::size_t(O.W) * O.H);
  for (std::size_t K = 0; K < Pixels.size(); ++K) {
    const std::uint8_t* Q = &O.Rgba[4 * K];
    // Reorders the RGBA bytes into one 0xAARRGGBB value: 11 22 33 FF becomes 0xFF112233.
    Pixels[K] = (std::uint32_t(Q[3]) << 24) | (std::uint32_t(Q[0]) << 16) | (std::uint32_t(Q[1]) << 8) | Q[2];
  }
  Width = static_cast<Integer>(O.W);
  Height = static_cast<Integer>(O.H);
  HasAlpha = O.Alpha;
  return true;
}

struct TPngWriter {
  std::vector<std::uint8_t>* Out;
  String Error;
};
void PngWriteError(png_structp P, png_const_charp Msg) {
  auto* W = static_cast<TPngWriter*>(png_get_error_ptr(P));
  if (W && W->Error.empty()) W->Error = S(Msg ? Msg : "PNG error");
  png_longjmp(P, 1);
}
void PngWrite(png_structp P, png_bytep D, png_size_t N) {
  auto* W = static_cast<TPngWriter*>(png_get_io_ptr(P));
  // Appends, so bytes already in the caller's vector stay in front of the PNG data.
  W->Out->insert(W->Out->end(), D, D + N);
}
void PngFlush(png_structp) {}

// The bitmap's pixels as a flat vector (top row first).
bool PixelsOf(TBitmap* B, std::uint32_t*& Px, int& W, int& H, std::ptrdiff_t& Stride) {
  // Stride counts 32-bit pixels, not bytes: callers address a pixel as Px[Y * Stride + X].
  return B && B->GetHandle() && GetBitmapPixels(B->GetHandle(), Px, W, H, Stride);
}

// Stops at the first pixel whose alpha is below 0xFF; a bitmap without readable pixels counts as
// opaque.
bool AnyTransparent(TBitmap* B) {
  std::uint32_t* Px;
  int W, H;
  std::ptrdiff_t St;
  if (!PixelsOf(B, Px, W, H, St)) return false;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X)
      if ((Px[Y * St + X] >> 24) != 0xFF) return true;
  return false;
}

}  // namespace

bool PngDecode(const std::uint8_t* Data, std::size_t Size, std::vector<std::uint32_t>& Pixels, Integer& Width,
               Integer& Height, bool& HasAlpha, String* Error) {
  std::size_t Pos = 0;
  return DecodeFrom(
      [&](std::uint8_t* Out, std::size_t N) {
        // Pos never passes Size, so the subtraction cannot wrap. With Size 10 and Pos 8, a request
        // for 4 bytes fails and nothing is copied.
        if (Size - Pos < N) return false;
        std::memcpy(Out, Data + Pos, N);
        Pos += N;
        return true;
      },
      Pixels, Width, Height, HasAlpha, Error);
}

namespace {
// Like RunDecode, keeps only plain values in its frame, since an error jumps back over it. The row
// buffer belongs to PngEncode and must hold Width times 4 bytes with alpha, or times 3 without.
bool RunEncode(TPngWriter* Wr, const std::uint32_t* Pixels, Integer Width, Integer Height, std::ptrdiff_t Stride,
               bool Alpha, Integer Level, std::vector<std::uint8_t>* Row) {
  png_structp P = png_create_write_struct(PNG_LIBPNG_VER_STRING, Wr, PngWriteError, PngWarning);
  if (!P) return false;
  png_infop I = png_create_info_struct(P);
  int Channels = Alpha ? 4 : 3;
  if (setjmp(png_jmpbuf(P))) {
    png_destroy_write_struct(&P, &I);
    return false;
  }
  png_set_write_fn(P, Wr, PngWrite, PngFlush);
  png_set_IHDR(P, I, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8,
               Alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Levels outside 0 to 9 are clamped: -3 becomes 0 and 12 becomes 9.
  png_set_compression_level(P, Level < 0 ? 0 : Level > 9 ? 9 : Level);
  png_write_info(P, I);
  for (Integer Y = 0; Y < Height; ++Y) {
    const std::uint32_t* Src = Pixels + Y * Stride;
    for (Integer X = 0; X < Width; ++X) {
      // Unpacks 0xAARRGGBB into bytes in PNG order. In an opaque image 100 pixels wide, the last
      // pixel starts at byte 297 of the 300-byte row.
      std::uint8_t* D = Row->data() + std::size_t(X) * Channels;
      D[0] = (Src[X] >> 16) & 0xFF;
      D[1] = (Src[X] >> 8) & 0xFF;
      D[2] = Src[X] & 0xFF;
      if (Alpha) D[3] = (Src[X] >> 24) & 0xFF;
    }
    png_write_row(P, Row->data());
  }
  png_write_end(P, nullptr);
  png_destroy_write_struct(&P, &I);
  return true;
}
}  // namespace

bool PngEncode(const std::uint32_t* Pixels, Integer Width, Integer Height, std::ptrdiff_t Stride, bool Alpha,
               Integer Level, std::vector<std::uint8_t>& Out, String* Error) {
  if (!Pixels || Width <= 0 || Height <= 0) {
    if (Error) *Error = u"PNG image is empty";
    return false;
  }
  TPngWriter Wr{&Out, {}};
  std::vector<std::uint8_t> Row(std::size_t(Width) * (Alpha ? 4 : 3));
  // When encoding fails midway, Out may already hold part of the file, so use it only after a true
  // result.
  if (!RunEncode(&Wr, Pixels, Width, Height, Stride, Alpha, Level, &Row)) {
    if (Error) *Error = Wr.Error.empty() ? String(u"PNG image could not be written") : Wr.Error;
    return false;
  }
  return true;
}

TPngImage::TPngImage() : FBitmap(new TBitmap()) { FBitmap->SetPixelFormat(pf24bit); }
TPngImage::~TPngImage() { delete FBitmap; }

void TPngImage::Assign(TPersistent* Source) {
  if (auto* P = dynamic_cast<TPngImage*>(Source)) {
    // Assigning a picture to itself changes nothing and raises no change notification.
    if (P == this) return;
    FBitmap->Assign(P->FBitmap);
    FHasAlpha = P->FHasAlpha;
    CompressionLevel = P->CompressionLevel;
    Changed(this);
    return;
  }
  if (auto* B = dynamic_cast<TBitmap*>(Source)) {
    FBitmap->Assign(B);
    FBitmap->SetTransparent(false);
    // A 32-bit format alone is not enough: at least one pixel must have an alpha below 0xFF,
    // otherwise the picture is treated as opaque and saved as RGB.
    FHasAlpha = B->GetPixelFormat() == pf32bit && AnyTransparent(B);
    if (!FHasAlpha && FBitmap->GetHandle()) {
      // Pixels drawn by GDI may carry any alpha byte; an opaque image is opaque.
      std::uint32_t* Px;
      int W, H;
      std::ptrdiff_t St;
      if (PixelsOf(FBitmap, Px, W, H, St))
        for (int Y = 0; Y < H; ++Y)
          for (int X = 0; X < W; ++X) Px[Y * St + X] |= 0xFF000000u;
    }
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TPngImage::AssignTo(TPersistent* Dest) {
  if (auto* B = dynamic_cast<TBitmap*>(Dest)) {
    B->Assign(FBitmap);
    // The target gets a 32-bit format only when there is alpha to carry.
    B->SetPixelFormat(FHasAlpha ? pf32bit : pf24bit);
    return;
  }
  TGraphic::AssignTo(Dest);
}

void TPngImage::SetHasAlpha(bool Value) {
  if (Value == FHasAlpha) return;
  FHasAlpha = Value;
  // The bitmap's format follows the flag, because Draw and SaveToStream choose their path by
  // FHasAlpha.
  FBitmap->SetPixelFormat(Value ? pf32bit : pf24bit);
  Changed(this);
}

bool TPngImage::GetEmpty() const { return FBitmap->Empty(); }
Integer TPngImage::GetWidth() const { return FBitmap->Width(); }
Integer TPngImage::GetHeight() const { return FBitmap->Height(); }
void TPngImage::SetWidth(Integer Value) {
  FBitmap->SetWidth(Value);
  Changed(this);
}
void TPngImage::SetHeight(Integer Value) {
  FBitmap->SetHeight(Value);
  Changed(this);
}

void TPngImage::LoadFromStream(TStream* Stream) {
  std::vector<std::uint32_t> Px;
  Integer W = 0, H = 0;
  bool Alpha = false;
  String Err;
  // Decodes into local variables, so a damaged stream throws before the current picture is
  // touched. A read that returns fewer bytes than asked is reported as truncation.
  bool Ok = DecodeFrom([Stream](std::uint8_t* Out, std::size_t N) {
    return Stream->Read(Out, static_cast<Integer>(N)) == static_cast<Integer>(N);
  }, Px, W, H, Alpha, &Err);
  if (!Ok) throw EPNGError(Err);
  HBITMAP B = BitmapFromPixels(Px.data(), W, H);
  if (!B) throw EPNGError(u"PNG image is not valid");
  FBitmap->SetHandle(B);
  // Set after the handle so that it applies to the new bitmap, and before Changed so that
  // listeners see the finished state.
  FBitmap->SetPixelFormat(Alpha ? pf32bit : pf24bit);
  FHasAlpha = Alpha;
  Changed(this);
}

void TPngImage::SaveToStream(TStream* Stream) {
  std::uint32_t* Px;
  int W, H;
  std::ptrdiff_t St;
  // A picture without a bitmap writes nothing and raises no error.
  if (!PixelsOf(FBitmap, Px, W, H, St)) return;
  std::vector<std::uint8_t> Out;
  String Err;
  // The whole file is built in memory first, so an encoding error leaves the stream as it was.
  if (!PngEncode(Px, W, H, St, FHasAlpha, CompressionLevel, Out, &Err)) throw EPNGError(Err);
  Stream->WriteBuffer(Out.data(), static_cast<Integer>(Out.size()));
}

void TPngImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (GetEmpty()) return;
  // Pictures with alpha are blended and ignore the Transparent setting; only the opaque path below
  // passes it on to the bitmap, right before drawing.
  if (FHasAlpha) {
    AlphaDrawBitmap(ACanvas->GetHandle(), Rect, FBitmap->GetHandle());
    return;
  }
  FBitmap->SetTransparent(TGraphic::GetTransparent());
  ACanvas->StretchDraw(Rect, FBitmap);
}

void PngImage_Initialize() {
  RegisterClass(TPngImage::StaticClass());
  // Lets the same class be found under a second name, so forms that store the picture as
  // TPNGObject resolve to it.
  RegisterClassAlias(TPngImage::StaticClass(), u"TPNGObject");
  TPicture::RegisterFileFormat(u"png", u"Portable Network Graphics", TPngImage::StaticClass());
}
