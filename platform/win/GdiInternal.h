// Internal to platform/win: GDI objects and device contexts, shared by the GDI
// files (objects and shapes, text, frames, pictures).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "platform/win/Gdi.h"
#include "platform/win/WinInternal.h"

namespace wininternal {

struct TGdiObj {
  DWORD Type = 0;
  bool Stock = false;
  virtual ~TGdiObj() = default;
};
struct TPenObj : TGdiObj {
  int Style = PS_SOLID;
  int Width = 1;
  COLORREF Color = 0;
};
struct TBrushObj : TGdiObj {
  UINT Style = BS_SOLID;
  COLORREF Color = 0;
  int Hatch = 0;
  std::shared_ptr<TPixels> Pattern;  // a copy of the pattern bitmap
  int SysColor = -1;                 // stock system-colour brushes follow the colour
};
struct TFontFace;
struct TFontObj : TGdiObj {
  LOGFONTW LF;
  std::shared_ptr<TFontFace> Face;  // resolved on first use
};
struct TBitmapObj : TGdiObj {
  std::shared_ptr<TPixels> Px;
  int SelectedIn = 0;  // DCs that have it selected
};
struct TRegionObj : TGdiObj {
  TRegionData Data;
};

std::shared_ptr<TGdiObj> GdiObject(HGDIOBJ H);
template <class T>
std::shared_ptr<T> GdiAs(HGDIOBJ H, DWORD Type) {
  auto O = GdiObject(H);
  return O && O->Type == Type ? std::static_pointer_cast<T>(O) : nullptr;
}
HGDIOBJ AddGdiObject(std::shared_ptr<TGdiObj> Obj);

struct TDCState {
  std::shared_ptr<TPenObj> Pen;
  std::shared_ptr<TBrushObj> Brush;
  std::shared_ptr<TFontObj> Font;
  std::shared_ptr<TBitmapObj> Bitmap;
  HGDIOBJ PenH = nullptr, BrushH = nullptr, FontH = nullptr, BitmapH = nullptr;
  COLORREF TextColor = 0, BkColor = 0xFFFFFF, DCBrushColor = 0xFFFFFF, DCPenColor = 0;
  int BkMode = OPAQUE, Rop2 = R2_COPYPEN, StretchMode = BLACKONWHITE, PolyFill = ALTERNATE;
  UINT TextAlign = TA_LEFT | TA_TOP;
  int CharExtra = 0;
  int MapMode = MM_TEXT;
  TPoint WinOrg, VpOrg;
  TSize WinExt{1, 1}, VpExt{1, 1};
  TPoint BrushOrg, CurPos;
  bool HasClip = false;
  TRegionData Clip;  // device coordinates
};

struct TDC {
  std::uintptr_t Id = 0;
  bool Memory = false;
  bool Screen = false;
  HWND Wnd = nullptr;
  HWND Root = nullptr;
  std::shared_ptr<TPixels> Target;
  TPoint DevOrigin;     // device (0,0) in target coordinates
  TRegionData Visible;  // target coordinates
  TDCState S;
  std::vector<TDCState> Saved;
  // Cached effective clip in target coordinates.
  bool ClipValid = false;
  int ClipW = -1, ClipH = -1;  // surface size the cached clip was made for
  TRegionData Effective;
  // The cache as it was at each SaveDC, so that RestoreDC need not rebuild it
  // (painting saves and restores around every graphic control).
  struct TSavedClip {
    bool Valid;
    int W, H;
    const TPixels* For;
    TRegionData Effective;
  };
  std::vector<TSavedClip> SavedClips;
  TRect Dirty;          // touched area, target coordinates

  const TRegionData& EffClip();
  void InvalidateClip() { ClipValid = false; }
  TPoint ToDevice(int X, int Y) const;
  TPoint ToTarget(int X, int Y) const {
    TPoint P = ToDevice(X, Y);
    return {P.X + DevOrigin.X, P.Y + DevOrigin.Y};
  }
  int ScaleX(int L) const;  // logical length to device length
  int ScaleY(int L) const;
  TRect ToTargetRect(const TRect& R) const;  // normalised
  void Touch(const TRect& TargetRect);
};

TDC* FindDC(HDC H);

// Around a clip that a call narrows for itself and puts back (its caller restores
// the DC state): the cached effective clip comes back with it instead of being
// rebuilt. Without Active it leaves the cache alone.
class TClipKeeper {
 public:
  TClipKeeper(TDC& D, bool Active) : FD(D), FActive(Active) {
    if (!Active) return;
    FValid = D.ClipValid;
    FW = D.ClipW;
    FH = D.ClipH;
    FFor = D.Target.get();
    if (FValid) FEffective = D.Effective;
  }
  ~TClipKeeper() {
    if (!FActive) return;
    FD.InvalidateClip();
    if (FValid && FFor == FD.Target.get()) {
      FD.ClipValid = true;
      FD.ClipW = FW;
      FD.ClipH = FH;
      FD.Effective = std::move(FEffective);
    }
  }
  TClipKeeper(const TClipKeeper&) = delete;
  TClipKeeper& operator=(const TClipKeeper&) = delete;

 private:
  TDC& FD;
  bool FActive, FValid = false;
  int FW = -1, FH = -1;
  const TPixels* FFor = nullptr;
  TRegionData FEffective;
};

// Pixel operations in target coordinates (clipped).
std::uint32_t Rop2Pixel(int Rop, std::uint32_t Pen, std::uint32_t Dst);
// Brush colour at a target pixel; false where a hatch or null brush leaves it alone.
bool BrushPixel(TDC& D, const TBrushObj* B, int X, int Y, std::uint32_t& Out);
void FillTargetRect(TDC& D, const TRect& R, const TBrushObj* B, int Rop2);
void FillTargetRegion(TDC& D, const TRegionData& R, const TBrushObj* B, int Rop2);
void PlotSpan(TDC& D, int Y, int X0, int X1, std::uint32_t Color, int Rop2);
std::shared_ptr<TBrushObj> CurrentBrush(TDC& D);
std::shared_ptr<TPenObj> CurrentPen(TDC& D);
inline std::uint32_t Blend(std::uint32_t Dst, std::uint32_t Color, unsigned Alpha) {
  // Coverage blend of an opaque colour over the destination (Alpha 0..255).
  unsigned Inv = 255 - Alpha;
  unsigned R = (((Color >> 16) & 0xFF) * Alpha + ((Dst >> 16) & 0xFF) * Inv + 127) / 255;
  unsigned G = (((Color >> 8) & 0xFF) * Alpha + ((Dst >> 8) & 0xFF) * Inv + 127) / 255;
  unsigned Bl = ((Color & 0xFF) * Alpha + (Dst & 0xFF) * Inv + 127) / 255;
  return (Dst & 0xFF000000u) | (R << 16) | (G << 8) | Bl;
}

// Text (GdiText.cpp).
struct TTextRun;
TSize MeasureText(TDC& D, const Char* Text, int Count, std::vector<int>* Advances);
void DrawTextRun(TDC& D, int X, int Y, const Char* Text, int Count, const int* Dx);
bool FontMetrics(TDC& D, TEXTMETRICW& TM);

}  // namespace wininternal
