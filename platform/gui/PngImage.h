// PNG pictures over libpng: TPngImage keeps the image as a 32-bit bitmap with its
// alpha channel and draws it blended; a PNG without alpha draws opaque (or with a
// transparent colour from its tRNS chunk). Form streams hold the PNG file itself.
// Forms written with the older class name "TPNGObject" load through its alias.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gui/Graphics.h"

ZEL_DECLARE_EXCEPTION(EPNGError, EInvalidGraphic)

class TPngImage : public TGraphic {
  ZEL_DECLARE_CLASS(TPngImage, TGraphic)
  TPngImage();
  ~TPngImage() override;
  // From a TPngImage or a TBitmap (its pixels; alpha kept when the bitmap is
  // pf32bit); anything else through the base class.
  void Assign(TPersistent* Source) override;

  // The pixels (owned by the image).
  TBitmap* Bitmap() { return FBitmap; }
  // Whether the image has an alpha channel (or transparency) that drawing honours.
  bool GetHasAlpha() const { return FHasAlpha; }
  void SetHasAlpha(bool Value);
  // zlib level 0..9 for saving.
  Integer CompressionLevel = 7;

  bool GetEmpty() const override;
  Integer GetWidth() const override;
  Integer GetHeight() const override;
  void SetWidth(Integer Value) override;
  void SetHeight(Integer Value) override;
  bool GetTransparent() const override { return FHasAlpha || TGraphic::GetTransparent(); }
  // Every colour type and depth libpng reads (palette, grey, 16-bit, interlaced);
  // EPNGError on bad data, with the image unchanged.
  void LoadFromStream(TStream* Stream) override;
  // RGBA when the image has alpha, else RGB.
  void SaveToStream(TStream* Stream) override;

 protected:
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  void AssignTo(TPersistent* Dest) override;

 private:
  TBitmap* FBitmap;
  bool FHasAlpha = false;
};
using TPNGObject = TPngImage;

// Encodes/decodes 32-bit BGRA pixels (top row first; alpha written when asked).
bool PngEncode(const std::uint32_t* Pixels, Integer Width, Integer Height, std::ptrdiff_t Stride, bool Alpha,
               Integer Level, std::vector<std::uint8_t>& Out, String* Error);
// HasAlpha tells whether the file carried transparency (alpha channel or tRNS).
bool PngDecode(const std::uint8_t* Data, std::size_t Size, std::vector<std::uint32_t>& Pixels, Integer& Width,
               Integer& Height, bool& HasAlpha, String* Error);

// Unit start-up: registers the class (and "TPNGObject") and the "png" file format.
void PngImage_Initialize();
