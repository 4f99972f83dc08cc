// The platform's jpeg unit: TJPEGImage, a graphic that keeps the JPEG data it was
// loaded with (saving writes it back unchanged) and decodes it through libjpeg into
// a bitmap when it is drawn or asked for pixels. Assigning a bitmap compresses it
// with CompressionQuality (and Grayscale) when the data is needed.
//
// Form streams: "Data" is a 32-bit byte count then the JPEG file, as the platform.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gui/Graphics.h"

enum TJPEGScale : Byte { jsFullSize, jsHalf, jsQuarter, jsEighth };
enum TJPEGPerformance : Byte { jpBestQuality, jpBestSpeed };
enum TJPEGPixelFormat : Byte { jf24Bit, jf8Bit };
using TJPEGQualityRange = Integer;  // 1..100

ZEL_DECLARE_EXCEPTION(EJPEG, EInvalidGraphic)

class TJPEGImage : public TGraphic {
  ZEL_DECLARE_CLASS(TJPEGImage, TGraphic)
  TJPEGImage();
  ~TJPEGImage() override;
  // From a TJPEGImage: its data and settings; from a TBitmap: its pixels, to be
  // compressed; anything else: EConvertError as the platform.
  void Assign(TPersistent* Source) override;

  // The decoded image (at Scale, in Grayscale when asked) as a bitmap owned by the
  // image; EJPEG on corrupt data.
  TBitmap* Bitmap();
  void DIBNeeded();
  // Makes sure the JPEG data exists (compressing the bitmap when needed).
  void JPEGNeeded();
  void Compress();

  TJPEGQualityRange GetCompressionQuality() const { return FQuality; }
  void SetCompressionQuality(TJPEGQualityRange Value);  // clamped to 1..100
  bool GetGrayscale() const { return FGrayscale; }
  void SetGrayscale(bool Value);
  TJPEGScale GetScale() const { return FScale; }
  void SetScale(TJPEGScale Value);
  TJPEGPerformance GetPerformance() const { return FPerformance; }
  void SetPerformance(TJPEGPerformance Value);
  TJPEGPixelFormat GetPixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TJPEGPixelFormat Value);
  bool ProgressiveEncoding = false;
  bool ProgressiveDisplay = false;
  bool Smoothing = true;

  bool GetEmpty() const override;
  // The size at the current Scale.
  Integer GetWidth() const override;
  Integer GetHeight() const override;
  // EInvalidGraphicOperation "Cannot change the size of a JPEG image".
  void SetWidth(Integer Value) override;
  void SetHeight(Integer Value) override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) override;
  const std::vector<std::uint8_t>& Data() const { return FData; }

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  void ReadData(TStream* Stream) override;
  void WriteData(TStream* Stream) override;
  void AssignTo(TPersistent* Dest) override;

 private:
  void FreeBitmap();
  void ReadHeader();
  // Takes Data as the image's JPEG file; EJPEG (and nothing changed) when its
  // header does not read.
  void TakeData(std::vector<std::uint8_t> Data);
  std::vector<std::uint8_t> FData;  // the JPEG file; empty when only the bitmap exists
  TBitmap* FBitmap = nullptr;
  bool FBitmapFromData = false;  // FBitmap was decoded from FData (else FData is stale)
  Integer FImageWidth = 0, FImageHeight = 0;  // full size, from the header
  TJPEGQualityRange FQuality = 90;
  bool FGrayscale = false;
  TJPEGScale FScale = jsFullSize;
  TJPEGPerformance FPerformance = jpBestQuality;
  TJPEGPixelFormat FPixelFormat = jf24Bit;
};

// Encodes/decodes with libjpeg: 32-bit BGRA pixels (top row first) to a JPEG file
// and back. Decode scales by 1/Denom (1, 2, 4 or 8) and returns false with Error set
// on bad data.
bool JpegEncode(const std::uint32_t* Pixels, Integer Width, Integer Height, std::ptrdiff_t Stride, Integer Quality,
                bool Grayscale, bool Progressive, std::vector<std::uint8_t>& Out, String* Error);
bool JpegDecode(const std::uint8_t* Data, std::size_t Size, Integer Denom, bool Grayscale, bool Fast,
                std::vector<std::uint32_t>& Pixels, Integer& Width, Integer& Height, String* Error);

// Unit start-up: registers the class and the "jpg"/"jpeg" file formats.
void Jpeg_Initialize();
