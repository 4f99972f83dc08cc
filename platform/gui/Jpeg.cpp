// The jpeg unit: TJPEGImage over libjpeg.
#include "platform/gui/Jpeg.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/classes/Streams.h"

ZEL_IMPLEMENT_CLASS(EJPEG, u"jpeg")
ZEL_IMPLEMENT_CLASS(TJPEGImage, u"jpeg")

namespace {

// The jpeg_error_mgr must stay the first member: libjpeg hands back only a pointer to it, and
// JpegErrorExit casts that pointer to the whole struct to reach Jump and Message.
struct TJpegErr {
  jpeg_error_mgr Mgr;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};
// libjpeg requires that its fatal error handler does not return. The text is formatted first,
// while the error codes are still in C->err, then the jump lands in the setjmp of RunDecode or
// RunEncode.
void JpegErrorExit(j_common_ptr C) {
  auto* E = reinterpret_cast<TJpegErr*>(C->err);
  (*C->err->format_message)(C, E->Message);
  std::longjmp(E->Jump, 1);
}
// Replaces libjpeg's default output, which would print warnings to stderr.
void JpegSilent(j_common_ptr) {}

// The decoded image at the asked scale; every container belongs to the caller so
// that the error jump skips no destructor.
struct TDecodeOut {
  std::vector<std::uint8_t> Rows;
  JDIMENSION W = 0, H = 0;
  int Components = 0;
};
// Runs one libjpeg decode. With HeaderOnly it stops after the header and gives the full image
// size, ignoring Denom; otherwise W and H are the scaled size and Rows holds tightly packed
// scanlines.
bool RunDecode(const std::uint8_t* Data, std::size_t Size, int Denom, bool Gray, bool Fast, bool HeaderOnly,
               TJpegErr* Err, TDecodeOut* O) {
  jpeg_decompress_struct C;
  C.err = jpeg_std_error(&Err->Mgr);
  Err->Mgr.error_exit = JpegErrorExit;
  Err->Mgr.output_message = JpegSilent;
  Err->Message[0] = 0;
  // setjmp returns 0 on the direct call and non-zero after a libjpeg error, so this block is the
  // shared failure exit. It must be armed before the first call that can fail.
  if (setjmp(Err->Jump)) {
    jpeg_destroy_decompress(&C);
    return false;
  }
  jpeg_create_decompress(&C);
  jpeg_mem_src(&C, const_cast<unsigned char*>(Data), static_cast<unsigned long>(Size));
  jpeg_read_header(&C, TRUE);
  if (HeaderOnly) {
    O->W = C.image_width;
    O->H = C.image_height;
    jpeg_destroy_decompress(&C);
    return true;
  }
  // These settings have to sit between jpeg_read_header, which fills in defaults, and
  // jpeg_start_decompress, which fixes the output size and the conversion.
  C.scale_num = 1;
  C.scale_denom = static_cast<unsigned>(Denom);
  // A source that libjpeg cannot convert to the asked colour space, such as CMYK to RGB, takes the
  // error exit.
  C.out_color_space = Gray ? JCS_GRAYSCALE : JCS_RGB;
  C.dct_method = Fast ? JDCT_IFAST : JDCT_ISLOW;
  C.do_fancy_upsampling = Fast ? FALSE : TRUE;
  jpeg_start_decompress(&C);
  O->W = C.output_width;
  O->H = C.output_height;
  O->Components = C.output_components;
  // The limit applies to the scaled size: a 40000 pixel wide file fails at full size but passes
  // with Denom 2 as 20000. It is checked before Rows is sized from these numbers.
  if (O->W == 0 || O->H == 0 || O->W > 32768 || O->H > 32768) {
    std::strcpy(Err->Message, "JPEG image size is not supported");
    jpeg_destroy_decompress(&C);
    return false;
  }
  O->Rows.resize(std::size_t(O->W) * O->H * static_cast<std::size_t>(O->Components));
  while (C.output_scanline < C.output_height) {
    // The row address comes from output_scanline, which libjpeg advances after each read. With W
    // 100 and 3 components, row 2 starts at byte 600. The size_t casts keep the product out of
    // 32-bit arithmetic.
    JSAMPROW Row = O->Rows.data() + std::size_t(C.output_scanline) * O->W * static_cast<std::size_t>(O->Components);
    jpeg_read_scanlines(&C, &Row, 1);
  }
  jpeg_finish_decompress(&C);
  jpeg_destroy_decompress(&C);
  return true;
}

struct TEncodeOut {
  std::vector<std::uint8_t> Row;
  // Starts null so that jpeg_mem_dest allocates the output buffer with malloc; it is therefore
  // released with free and not with delete.
  unsigned char* Mem = nullptr;
  unsigned long Len = 0;
};
// Compresses one scanline at a time through O->Row, which the caller must already have sized to W
// bytes for gray or 3 * W for colour. Stride counts pixels, not bytes, and is signed.
bool RunEncode(const std::uint32_t* Px, Integer W, Integer H, std::ptrdiff_t Stride, Integer Quality, bool Gray,
               bool Progressive, TJpegErr* Err, TEncodeOut* O) {
  jpeg_compress_struct C;
  C.err = jpeg_std_error(&Err->Mgr);
  Err->Mgr.error_exit = JpegErrorExit;
  Err->Mgr.output_message = JpegSilent;
  Err->Message[0] = 0;
  if (setjmp(Err->Jump)) {
    jpeg_destroy_compress(&C);
    return false;
  }
  jpeg_create_compress(&C);
  jpeg_mem_dest(&C, &O->Mem, &O->Len);
  C.image_width = static_cast<JDIMENSION>(W);
  C.image_height = static_cast<JDIMENSION>(H);
  C.input_components = Gray ? 1 : 3;
  C.in_color_space = Gray ? JCS_GRAYSCALE : JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so the input description comes before it; quality and
  // progression come after it, or the defaults would overwrite them.
  jpeg_set_defaults(&C);
  jpeg_set_quality(&C, Quality, TRUE);
  if (Progressive) jpeg_simple_progression(&C);
  jpeg_start_compress(&C, TRUE);
  while (C.next_scanline < C.image_height) {
    const std::uint32_t* Src = Px + std::ptrdiff_t(C.next_scanline) * Stride;
    for (Integer X = 0; X < W; ++X) {
      std::uint32_t P = Src[X];
      std::uint8_t R = (P >> 16) & 0xFF, G = (P >> 8) & 0xFF, B = P & 0xFF;
      if (Gray) {
        // Integer luma with weights that add up to 1000, and 500 added to round. Pure red gives
        // (255 * 299 + 500) / 1000 = 76, and white gives exactly 255, so the byte cannot overflow.
        O->Row[X] = static_cast<std::uint8_t>((R * 299 + G * 587 + B * 114 + 500) / 1000);
      } else {
        O->Row[3 * X] = R;
        O->Row[3 * X + 1] = G;
        O->Row[3 * X + 2] = B;
      }
    }
    JSAMPROW Row = O->Row.data();
    jpeg_write_scanlines(&C, &Row, 1);
  }
  jpeg_finish_compress(&C);
  jpeg_destroy_compress(&C);
  return true;
}

// Relies on the enum order: jsFullSize is 0 and gives 1, jsHalf gives 2, jsQuarter 4 and jsEighth
// 8.
int DenomOf(TJPEGScale S) { return 1 << static_cast<int>(S); }

}  // namespace

bool JpegDecode(const std::uint8_t* Data, std::size_t Size, Integer Denom, bool Grayscale, bool Fast,
                std::vector<std::uint32_t>& Pixels, Integer& Width, Integer& Height, String* Error) {
  // A JPEG file starts with the bytes FF D8, so other data is refused before libjpeg is set up.
  // Pixels, Width and Height are written only on success.
  if (!Data || Size < 4 || Data[0] != 0xFF || Data[1] != 0xD8) {
    if (Error) *Error = u"JPEG image is not valid";
    return false;
  }
  if (Denom != 1 && Denom != 2 && Denom != 4 && Denom != 8) Denom = 1;
  TJpegErr Err;
  TDecodeOut O;
  if (!RunDecode(Data, Size, Denom, Grayscale, Fast, false, &Err, &O)) {
    if (Error) *Error = Err.Message[0] ? S(Err.Message) : String(u"JPEG image is not valid");
    return false;
  }
  Pixels.resize(std::size_t(O.W) * O.H);
  for (std::size_t K = 0; K < Pixels.size(); ++K) {
    // Gray output has one component per pixel, which is repeated into the three channels. For RGB
    // bytes 12 34 56 (hex) the result is FF123456, with alpha always opaque.
    const std::uint8_t* Q = &O.Rows[K * static_cast<std::size_t>(O.Components)];
    std::uint8_t R = Q[0], G = O.Components >= 3 ? Q[1] : Q[0], B = O.Components >= 3 ? Q[2] : Q[0];
    Pixels[K] = 0xFF000000u | (std::uint32_t(R) << 16) | (std::uint32_t(G) << 8) | B;
  }
  Width = static_cast<Integer>(O.W);
  Height = static_cast<Integer>(O.H);
  return true;
}

bool JpegEncode(const std::uint32_t* Pixels, Integer Width, Integer Height, std::ptrdiff_t Stride, Integer Quality,
                bool Grayscale, bool Progressive, std::vector<std::uint8_t>& Out, String* Error) {
  if (!Pixels || Width <= 0 || Height <= 0) {
    if (Error) *Error = u"JPEG image is empty";
    return false;
  }
  TJpegErr Err;
  TEncodeOut O;
  O.Row.resize(std::size_t(Width) * (Grayscale ? 1 : 3));
  bool Ok = RunEncode(Pixels, Width, Height, Stride, std::clamp<Integer>(Quality, 1, 100), Grayscale, Progressive,
                      &Err, &O);
  // The buffer belongs to libjpeg's memory destination, so the bytes are copied out before it is
  // freed. Out keeps its old content on failure.
  if (Ok) Out.assign(O.Mem, O.Mem + O.Len);
  if (O.Mem) std::free(O.Mem);
  if (!Ok && Error) *Error = Err.Message[0] ? S(Err.Message) : String(u"JPEG image could not be written");
  return Ok;
}

// ---------------------------------------------------------------------------

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() { FreeBitmap(); }

void TJPEGImage::FreeBitmap() {
  delete FBitmap;
  FBitmap = nullptr;
  FBitmapFromData = false;
}

// Validates FData and reads the full size from its header without decoding pixels. The size fields
// change only after success, which TakeData relies on when it puts the old data back.
void TJPEGImage::ReadHeader() {
  TJpegErr Err;
  TDecodeOut O;
  if (FData.size() < 4 || FData[0] != 0xFF || FData[1] != 0xD8 ||
      !RunDecode(FData.data(), FData.size(), 1, false, false, true, &Err, &O))
    throw EJPEG(Err.Message[0] && FData.size() >= 4 ? S(Err.Message) : String(u"JPEG image is not valid"));
  FImageWidth = static_cast<Integer>(O.W);
  FImageHeight = static_cast<Integer>(O.H);
}

void TJPEGImage::Assign(TPersistent* Source) {
  if (auto* J = dynamic_cast<TJPEGImage*>(Source)) {
    // Without this check FreeBitmap would delete the very bitmap that has to be copied below.
    if (J == this) return;
    FreeBitmap();
    FData = J->FData;
    FImageWidth = J->FImageWidth;
    FImageHeight = J->FImageHeight;
    FQuality = J->FQuality;
    FGrayscale = J->FGrayscale;
    FScale = J->FScale;
    FPerformance = J->FPerformance;
    FPixelFormat = J->FPixelFormat;
    ProgressiveEncoding = J->ProgressiveEncoding;
    // Pixels are copied only when the source has no JPEG data; otherwise this image decodes its
    // own bitmap from the copied data on demand.
    if (FData.empty() && J->FBitmap) {
      FBitmap = new TBitmap();
      FBitmap->Assign(J->FBitmap);
    }
    Changed(this);
    return;
  }
  if (auto* B = dynamic_cast<TBitmap*>(Source)) {
    FreeBitmap();
    // Empty data marks the bitmap as the source of the image. Old bytes left here would make
    // JPEGNeeded skip the compression, and saving would write the previous picture.
    FData.clear();
    FBitmap = new TBitmap();
    FBitmap->Assign(B);
    FBitmap->SetTransparent(false);
    FImageWidth = B->Width();
    FImageHeight = B->Height();
    FScale = jsFullSize;
    Changed(this);
    return;
  }
  TGraphic::Assign(Source);
}

void TJPEGImage::AssignTo(TPersistent* Dest) {
  if (auto* B = dynamic_cast<TBitmap*>(Dest)) {
    B->Assign(Bitmap());
    return;
  }
  TGraphic::AssignTo(Dest);
}

TBitmap* TJPEGImage::Bitmap() {
  DIBNeeded();
  // With neither data nor bitmap the caller gets a new empty bitmap, so the result is not null.
  // The image keeps ownership.
  if (!FBitmap) FBitmap = new TBitmap();
  return FBitmap;
}

void TJPEGImage::DIBNeeded() {
  // An existing bitmap is reused, so a setter that changes the decoding has to call FreeBitmap for
  // the change to show.
  if (FBitmap || FData.empty()) return;
  std::vector<std::uint32_t> Px;
  Integer W = 0, H = 0;
  String Err;
  if (!JpegDecode(FData.data(), FData.size(), DenomOf(FScale), FGrayscale, FPerformance == jpBestSpeed, Px, W, H, &Err))
    throw EJPEG(Err);
  // Held by unique_ptr until the handle is set, so the throw below leaks nothing and FBitmap stays
  // null.
  auto B = std::make_unique<TBitmap>();
  B->SetPixelFormat(FPixelFormat == jf8Bit || FGrayscale ? pf8bit : pf24bit);
  HBITMAP H32 = BitmapFromPixels(Px.data(), W, H);
  if (!H32) throw EJPEG(u"JPEG image is not valid");
  B->SetHandle(H32);
  FBitmap = B.release();
  FBitmapFromData = true;
}

void TJPEGImage::Compress() {
  if (!FBitmap || FBitmap->Empty()) return;
  std::uint32_t* Px;
  int W, H;
  std::ptrdiff_t St;
  if (!GetBitmapPixels(FBitmap->GetHandle(), Px, W, H, St)) return;
  std::vector<std::uint8_t> Out;
  String Err;
  if (!JpegEncode(Px, W, H, St, FQuality, FGrayscale, ProgressiveEncoding, Out, &Err)) throw EJPEG(Err);
  // Replaced only once encoding has succeeded; the throw above leaves the earlier data in place.
  FData = std::move(Out);
  FImageWidth = W;
  FImageHeight = H;
  // The new data has the bitmap's own size. If an 800 pixel wide file was decoded at jsHalf, the
  // data is now 400 wide, and keeping jsHalf would reduce it again to 200.
  FScale = jsFullSize;
}

void TJPEGImage::JPEGNeeded() {
  if (FData.empty()) Compress();
}

void TJPEGImage::SetCompressionQuality(TJPEGQualityRange Value) {
  Value = std::clamp<Integer>(Value, 1, 100);
  if (Value == FQuality) return;
  // Existing JPEG data is not compressed again; the value counts at the next Compress.
  FQuality = Value;
}

// A new decoding setting: the bitmap is decoded again from the data when there is
// data; an image made from a bitmap has nothing to decode and keeps its pixels.
void TJPEGImage::SetGrayscale(bool Value) {
  if (Value == FGrayscale) return;
  FGrayscale = Value;
  if (!FData.empty()) FreeBitmap();
  Changed(this);
}
void TJPEGImage::SetScale(TJPEGScale Value) {
  if (Value == FScale) return;
  if (FData.empty()) return;  // a bitmap's image has its one size
  FScale = Value;
  FreeBitmap();
  Changed(this);
}
void TJPEGImage::SetPerformance(TJPEGPerformance Value) {
  if (Value == FPerformance) return;
  FPerformance = Value;
  if (!FData.empty()) FreeBitmap();
  Changed(this);
}
void TJPEGImage::SetPixelFormat(TJPEGPixelFormat Value) {
  if (Value == FPixelFormat) return;
  FPixelFormat = Value;
  if (!FData.empty()) FreeBitmap();
  Changed(this);
}

bool TJPEGImage::GetEmpty() const { return FData.empty() && (!FBitmap || FBitmap->Empty()); }

Integer TJPEGImage::GetWidth() const {
  if (FBitmap) return FBitmap->Width();
  int D = DenomOf(FScale);
  // Rounds up as libjpeg does for scaled output, so the size is the same before and after
  // decoding: width 101 at jsQuarter gives (101 + 3) / 4 = 26.
  return (FImageWidth + D - 1) / D;
}
Integer TJPEGImage::GetHeight() const {
  if (FBitmap) return FBitmap->Height();
  int D = DenomOf(FScale);
  return (FImageHeight + D - 1) / D;
}
void TJPEGImage::SetWidth(Integer Value) {
  // Writing the present size back is accepted; only a real change throws.
  if (Value != GetWidth()) throw EInvalidGraphicOperation(u"Cannot change the size of a JPEG image");
}
void TJPEGImage::SetHeight(Integer Value) {
  if (Value != GetHeight()) throw EInvalidGraphicOperation(u"Cannot change the size of a JPEG image");
}

void TJPEGImage::LoadFromStream(TStream* Stream) {
  // Takes everything from the current position to the end of the stream. The 1 GiB limit also
  // keeps the cast to Integer below in range.
  Int64 Left = Stream->GetSize() - Stream->GetPosition();
  if (Left <= 0 || Left > (Int64(1) << 30)) throw EJPEG(u"JPEG image is not valid");
  std::vector<std::uint8_t> Data(static_cast<std::size_t>(Left));
  Stream->ReadBuffer(Data.data(), static_cast<Integer>(Left));
  TakeData(std::move(Data));
}

void TJPEGImage::TakeData(std::vector<std::uint8_t> Data) {
  // ReadHeader works on FData, so the new bytes are swapped in first. If it throws, the second
  // swap restores the old ones, and the bitmap is dropped only after success.
  std::swap(Data, FData);
  try {
    ReadHeader();
  } catch (...) {
    std::swap(Data, FData);
    throw;
  }
  FreeBitmap();
  Changed(this);
}

void TJPEGImage::SaveToStream(TStream* Stream) {
  JPEGNeeded();
  // An image with neither data nor pixels writes nothing.
  if (!FData.empty()) Stream->WriteBuffer(FData.data(), static_cast<Integer>(FData.size()));
}

void TJPEGImage::ReadData(TStream* Stream) {
  LongInt Size = 0;
  Stream->ReadBuffer(&Size, 4);
  // Measured after the count was read, so Size is compared with the bytes that really follow it
  // and a false count cannot cause a huge allocation.
  Int64 Left = Stream->GetSize() - Stream->GetPosition();
  if (Size <= 0 || Size > Left) throw EJPEG(u"JPEG image is not valid");
  std::vector<std::uint8_t> Data(static_cast<std::size_t>(Size));
  Stream->ReadBuffer(Data.data(), Size);
  TakeData(std::move(Data));
}

void TJPEGImage::WriteData(TStream* Stream) {
  JPEGNeeded();
  LongInt Size = static_cast<LongInt>(FData.size());
  Stream->WriteBuffer(&Size, 4);
  if (Size) Stream->WriteBuffer(FData.data(), Size);
}

void TJPEGImage::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (GetEmpty()) return;
  ACanvas->StretchDraw(Rect, Bitmap());
}

void Jpeg_Initialize() {
  RegisterClass(TJPEGImage::StaticClass());
  TPicture::RegisterFileFormat(u"jpeg", u"JPEG Image File", TJPEGImage::StaticClass());
  TPicture::RegisterFileFormat(u"jpg", u"JPEG Image File", TJPEGImage::StaticClass());
}
