// GDI objects, device contexts, modes, clipping, shapes and blits.
#include <algorithm>
#include <array>
#include <numbers>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/win/GdiInternal.h"
#include "platform/win/WinManagerState.h"
#include "platform/win/Windows.h"

using namespace wininternal;

namespace {

// Holds the process-wide state behind the handles: a handle is just an id from one of the two
// counters, and a drawing call looks that id up here before it works on the TDC or object found.
// Objects are shared, so a DC that has one selected keeps it alive after its handle is gone, while
// the table is the sole owner of each TDC. The lock is recursive because calls nest: NewDC holds
// it while GetStockObject, MakeStock and AddGdiObject take it again.
struct TGdiTable {
  std::recursive_mutex Lock;
  std::map<std::uintptr_t, std::shared_ptr<TGdiObj>> Objects;
  std::map<std::uintptr_t, std::unique_ptr<TDC>> DCs;
  // Object ids start well above the small integers, so FillRect can tell a system colour index
  // plus one from a real brush handle, and id 1 is free for SelectObject's special result.
  std::uintptr_t NextObj = 0x20000;
  // A separate range from the object ids, because GetObjectType looks the same handle value up
  // first among the objects and then among the DCs.
  std::uintptr_t NextDC = 0x10000000;
  // Filled on first request by GetStockObject, so asking again for an index gives the same handle.
  // CurrentBrush and CurrentPen depend on that when they compare handles.
  std::map<int, HGDIOBJ> Stock;
  std::map<int, HBRUSH> SysBrushes;
  // Screen pixels per inch, used by GetDeviceCaps and by SetMapMode for its physical units. It
  // must stay above zero because GetDeviceCaps divides by it.
  int Ppi = 96;
};

// The table is allocated once and not deleted, so code that runs during static destruction at exit
// can still use handles.
TGdiTable& G() {
  static TGdiTable* T = new TGdiTable();
  return *T;
}

}  // namespace

namespace wininternal {

// The result shares ownership, so the object stays usable by the caller even if another thread
// deletes the handle right after the lock is released.
std::shared_ptr<TGdiObj> GdiObject(HGDIOBJ H) {
  auto& T = G();
  std::lock_guard<std::recursive_mutex> L(T.Lock);
  auto It = T.Objects.find(HandleId(H));
  return It == T.Objects.end() ? nullptr : It->second;
}

// Ids count up and are not reused, so a stale handle finds nothing instead of reaching a newer
// object.
HGDIOBJ AddGdiObject(std::shared_ptr<TGdiObj> Obj) {
  auto& T = G();
  std::lock_guard<std::recursive_mutex> L(T.Lock);
  std::uintptr_t Id = T.NextObj++;
  T.Objects[Id] = std::move(Obj);
  return HandleFromId<HGDIOBJ>(Id);
}

// DCs may be made and used on any thread (a worker drawing on a memory bitmap);
// the table is shared, each DC is used by one thread at a time.
TDC* FindDC(HDC H) {
  // The lock covers the lookup but not the use of the result. The pointer stays valid until
  // DeleteDC erases the entry, and other insertions don't move the TDC because the map holds it
  // through a unique_ptr.
  auto& T = G();
  std::lock_guard<std::recursive_mutex> L(T.Lock);
  auto It = T.DCs.find(HandleId(H));
  return It == T.DCs.end() ? nullptr : It->second.get();
}

// Returns the area that drawing may touch, in target coordinates, and caches it. Code that changes
// S.Clip or Visible must call InvalidateClip; a surface that changed size is noticed here by
// comparing it with the size the cache was made for.
const TRegionData& TDC::EffClip() {
  if (!ClipValid || ClipW != Target->Width || ClipH != Target->Height) {
    ClipW = Target->Width;
    ClipH = Target->Height;
    if (S.HasClip) {
      // The application's clip is kept in device coordinates while Visible is in target
      // coordinates, so a copy is shifted by DevOrigin before the two are intersected. The stored
      // clip stays unshifted.
      TRegionData C = S.Clip;
      C.Offset(DevOrigin.X, DevOrigin.Y);
      Effective = CombineRegions(Visible, C, 1);
    } else {
      Effective = Visible;
    }
    // Never past the surface, even when it shrank after the DC was made.
    Effective = CombineRegions(Effective, TRegionData::FromRect(Rect(0, 0, Target->Width, Target->Height)), 1);
    ClipValid = true;
  }
  return Effective;
}

// Maps logical to device coordinates. With a window extent of 254 and a viewport extent of -96,
// logical Y 254 becomes 254 * -96 / 254 = -96, which is 96 pixels above the viewport origin.
TPoint TDC::ToDevice(int X, int Y) const {
  if (S.MapMode == MM_TEXT) return {X - S.WinOrg.X + S.VpOrg.X, Y - S.WinOrg.Y + S.VpOrg.Y};
  auto Map = [](int L, int WO, int WE, int VO, int VE) {
    // A zero window extent would divide by zero, so each coordinate then falls on the viewport
    // origin.
    if (WE == 0) return VO;
    return static_cast<int>(std::lround(static_cast<double>(L - WO) * VE / WE)) + VO;
  };
  return {Map(X, S.WinOrg.X, S.WinExt.cx, S.VpOrg.X, S.VpExt.cx), Map(Y, S.WinOrg.Y, S.WinExt.cy, S.VpOrg.Y, S.VpExt.cy)};
}

// Scales a length, such as a pen width, without applying the origins. In the scaled modes the
// absolute value is taken, so an axis that runs the other way doesn't make a width negative.
int TDC::ScaleX(int L) const {
  if (S.MapMode == MM_TEXT || S.WinExt.cx == 0) return L;
  return static_cast<int>(std::lround(std::abs(static_cast<double>(L) * S.VpExt.cx / S.WinExt.cx)));
}
int TDC::ScaleY(int L) const {
  if (S.MapMode == MM_TEXT || S.WinExt.cy == 0) return L;
  return static_cast<int>(std::lround(std::abs(static_cast<double>(L) * S.VpExt.cy / S.WinExt.cy)));
}

// A mapping mode with Y pointing up swaps top and bottom, so the mapped corners are sorted again.
// The fill and blit code expects Left <= Right and Top <= Bottom.
TRect TDC::ToTargetRect(const TRect& R) const {
  TPoint A = ToTarget(R.Left, R.Top), B = ToTarget(R.Right, R.Bottom);
  return Rect(std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y));
}

// Grows one bounding rectangle of changed pixels that FlushDirty later hands on. Code that writes
// pixels directly must call this too, or the change isn't reported for a window or screen DC.
void TDC::Touch(const TRect& R) {
  if (IsRectEmpty(R)) return;
  UnionRect(Dirty, Dirty, R);
}

// Combines pen colour P with destination D under a binary raster operation. The high byte of D is
// kept in each case, so the inversions are free to set bits there: the mask at the end drops them.
std::uint32_t Rop2Pixel(int Rop, std::uint32_t P, std::uint32_t D) {
  std::uint32_t R;
  switch (Rop) {
    case R2_COPYPEN: return (D & 0xFF000000u) | (P & 0xFFFFFFu);
    case R2_BLACK: R = 0; break;
    case R2_WHITE: R = 0xFFFFFF; break;
    case R2_NOP: return D;
    case R2_NOT: R = ~D; break;
    case R2_XORPEN: R = P ^ D; break;
    case R2_NOTXORPEN: R = ~(P ^ D); break;
    case R2_NOTCOPYPEN: R = ~P; break;
    case R2_MERGEPEN: R = P | D; break;
    case R2_MASKPEN: R = P & D; break;
    case R2_NOTMERGEPEN: R = ~(P | D); break;
    case R2_NOTMASKPEN: R = ~(P & D); break;
    case R2_MASKNOTPEN: R = ~P & D; break;
    case R2_MASKPENNOT: R = P & ~D; break;
    case R2_MERGENOTPEN: R = ~P | D; break;
    case R2_MERGEPENNOT: R = P | ~D; break;
    default: R = P; break;
  }
  return (D & 0xFF000000u) | (R & 0xFFFFFFu);
}

namespace {
// 8x8 hatch patterns, one byte per row, bit 7 = leftmost pixel.
const BYTE kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};
// A remainder that is never negative for a positive B, so patterns continue evenly to the left of
// and above their origin: Mod(-1, 8) is 7, where the plain % gives -1.
int Mod(int A, int B) {
  int R = A % B;
  return R < 0 ? R + B : R;
}
}  // namespace

// Finds the brush colour for one target pixel. False means the brush leaves that pixel alone, and
// Out is then not written, so callers must test the result before they use it.
bool BrushPixel(TDC& D, const TBrushObj* B, int X, int Y, std::uint32_t& Out) {
  if (!B || B->Style == BS_NULL) return false;
  // Patterns are anchored at the DC's origin plus the brush origin, not at the surface. Two DCs
  // with different origins on one surface therefore start their patterns at different pixels.
  int DX = X - D.DevOrigin.X - D.S.BrushOrg.X, DY = Y - D.DevOrigin.Y - D.S.BrushOrg.Y;
  switch (B->Style) {
    case BS_SOLID:
      // A system colour brush looks its colour up at paint time, so it follows later changes of
      // the system colours.
      Out = ColorToPixel(B->SysColor >= 0 ? GetSysColor(B->SysColor) : B->Color);
      return true;
    case BS_HATCHED: {
      int H = std::clamp(B->Hatch, 0, 5);
      // Bit 7 is the leftmost pixel, hence the shift by 7 minus the column. For the horizontal
      // hatch just row 4 has bits set, so one row in eight is drawn.
      bool On = (kHatch[H][Mod(DY, 8)] >> (7 - Mod(DX, 8))) & 1;
      if (On) {
        Out = ColorToPixel(B->Color);
        return true;
      }
      // Gaps in a hatch show what lies beneath when the background mode is transparent; otherwise
      // they are painted in the background colour.
      if (D.S.BkMode == TRANSPARENT) return false;
      Out = ColorToPixel(D.S.BkColor);
      return true;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN: {
      const TPixels* P = B->Pattern.get();
      if (!P || P->Width <= 0 || P->Height <= 0) return false;
      std::uint32_t Px = P->Row(Mod(DY, P->Height))[Mod(DX, P->Width)];
      // A monochrome pattern carries no colours of its own: zero pixels take the DC's text colour
      // and the others its background colour, as they are at the time of painting.
      if (P->Mono) Px = (Px & 0xFFFFFF) ? ColorToPixel(D.S.BkColor) : ColorToPixel(D.S.TextColor);
      Out = Px;
      return true;
    }
    default: return false;
  }
}

// Draws pixels X0 up to but not including X1 of row Y, in target coordinates. The span is cut
// against each clip rectangle in turn, which also keeps the row pointer inside the surface.
void PlotSpan(TDC& D, int Y, int X0, int X1, std::uint32_t Color, int Rop2) {
  if (X1 <= X0) return;
  for (const TRect& C : D.EffClip().Rects) {
    if (Y < C.Top || Y >= C.Bottom) continue;
    int A = std::max(X0, C.Left), B = std::min(X1, C.Right);
    if (A >= B) continue;
    std::uint32_t* Row = D.Target->Row(Y);
    if (Rop2 == R2_COPYPEN) {
      // A plain copy sets the high byte to 255. The other raster operations go through Rop2Pixel,
      // which keeps the high byte that is already there.
      std::uint32_t V = Color | 0xFF000000u;
      std::fill(Row + A, Row + B, V);
    } else {
      for (int X = A; X < B; ++X) Row[X] = Rop2Pixel(Rop2, Color, Row[X]);
    }
    D.Touch(Rect(A, Y, B, Y + 1));
  }
}

// Fills a rectangle given in target coordinates, clipped to EffClip. A missing, null or empty
// input draws nothing, so callers needn't check for those first.
void FillTargetRect(TDC& D, const TRect& R, const TBrushObj* B, int Rop2) {
  if (!B || B->Style == BS_NULL || IsRectEmpty(R)) return;
  for (const TRect& C : D.EffClip().Rects) {
    TRect I;
    if (!IntersectRect(I, R, C)) continue;
    // A solid brush has one colour for the whole area, so it is resolved once here; hatches and
    // patterns must be asked for each pixel.
    if (B->Style == BS_SOLID) {
      std::uint32_t Px = ColorToPixel(B->SysColor >= 0 ? GetSysColor(B->SysColor) : B->Color);
      for (int Y = I.Top; Y < I.Bottom; ++Y) {
        std::uint32_t* Row = D.Target->Row(Y);
        if (Rop2 == R2_COPYPEN)
          std::fill(Row + I.Left, Row + I.Right, Px);
        else
          for (int X = I.Left; X < I.Right; ++X) Row[X] = Rop2Pixel(Rop2, Px, Row[X]);
      }
    } else {
      for (int Y = I.Top; Y < I.Bottom; ++Y) {
        std::uint32_t* Row = D.Target->Row(Y);
        for (int X = I.Left; X < I.Right; ++X) {
          std::uint32_t Px;
          // Pixels for which the brush gives no colour, such as the gaps of a transparent hatch,
          // keep their old value.
          if (BrushPixel(D, B, X, Y, Px)) Row[X] = Rop2Pixel(Rop2, Px, Row[X]);
        }
      }
    }
    D.Touch(I);
  }
}

// Relies on the rectangles of a region not overlapping: with an inverting operation, a pixel
// covered twice would change back.
void FillTargetRegion(TDC& D, const TRegionData& R, const TBrushObj* B, int Rop2) {
  for (const TRect& Q : R.Rects) FillTargetRect(D, Q, B, Rop2);
}

// The stock DC_BRUSH has no fixed colour. When it is selected, a temporary brush is built with the
// colour from SetDCBrushColor, so drawing code should ask here and not read S.Brush directly.
std::shared_ptr<TBrushObj> CurrentBrush(TDC& D) {
  if (D.S.BrushH == GetStockObject(DC_BRUSH)) {
    auto B = std::make_shared<TBrushObj>();
    B->Type = OBJ_BRUSH;
    B->Color = D.S.DCBrushColor;
    return B;
  }
  return D.S.Brush;
}
// Does the same for DC_PEN and the colour set by SetDCPenColor. The temporary pen takes its style
// and width from TPenObj's defaults.
std::shared_ptr<TPenObj> CurrentPen(TDC& D) {
  if (D.S.PenH == GetStockObject(DC_PEN)) {
    auto P = std::make_shared<TPenObj>();
    P->Type = OBJ_PEN;
    P->Color = D.S.DCPenColor;
    return P;
  }
  return D.S.Pen;
}

}  // namespace wininternal

// =========================================================================================
// Objects

namespace {

// Builds a stock object and registers it. GetStockObject calls this with the lock held and caches
// the result; an unknown index yields null and registers nothing.
HGDIOBJ MakeStock(int Index) {
  std::shared_ptr<TGdiObj> O;
  auto Brush = [](UINT Style, COLORREF C) {
    auto B = std::make_shared<TBrushObj>();
    B->Type = OBJ_BRUSH;
    B->Style = Style;
    B->Color = C;
    return B;
  };
  auto Pen = [](int Style, COLORREF C) {
    auto P = std::make_shared<TPenObj>();
    P->Type = OBJ_PEN;
    P->Style = Style;
    P->Color = C;
    return P;
  };
  switch (Index) {
    case WHITE_BRUSH: O = Brush(BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: O = Brush(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: O = Brush(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: O = Brush(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: O = Brush(BS_SOLID, 0); break;
    case NULL_BRUSH: O = Brush(BS_NULL, 0); break;
    case DC_BRUSH: O = Brush(BS_SOLID, RGB(255, 255, 255)); break;
    case WHITE_PEN: O = Pen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: O = Pen(PS_SOLID, 0); break;
    case NULL_PEN: O = Pen(PS_NULL, 0); break;
    case DC_PEN: O = Pen(PS_SOLID, 0); break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: {
      auto F = std::make_shared<TFontObj>();
      F->Type = OBJ_FONT;
      F->LF = DefaultGuiLogFont();
      std::u16string N = u"Courier New";
      std::copy(N.begin(), N.end(), F->LF.lfFaceName);
      F->LF.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      O = F;
      break;
    }
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case DEFAULT_GUI_FONT: {
      auto F = std::make_shared<TFontObj>();
      F->Type = OBJ_FONT;
      F->LF = DefaultGuiLogFont();
      if (Index == SYSTEM_FONT) {
        F->LF.lfWeight = FW_BOLD;
        std::u16string N = u"System";
        // The copy below writes no terminator, so the name array is zeroed first. Without that,
        // the tail of a longer default name would remain after "System".
        std::fill(std::begin(F->LF.lfFaceName), std::end(F->LF.lfFaceName), 0);
        std::copy(N.begin(), N.end(), F->LF.lfFaceName);
      }
      O = F;
      break;
    }
    default: return nullptr;
  }
  // The mark makes DeleteObject refuse the object, so the cached handle in the Stock map stays
  // valid.
  O->Stock = true;
  return AddGdiObject(O);
}

std::shared_ptr<TPixels> NewPixels(int W, int H, bool Mono, std::uint32_t Fill) {
  auto P = std::make_shared<TPixels>();
  // At least one pixel is allocated, so a bitmap with a zero side still has storage, while Width
  // and Height below record the requested size.
  P->Allocate(std::max(1, W), std::max(1, H), Fill);
  P->Width = W;
  P->Height = H;
  P->Mono = Mono;
  return P;
}

}  // namespace

HGDIOBJ GetStockObject(int Index) {
  auto& T = G();
  std::lock_guard<std::recursive_mutex> L(T.Lock);
  auto It = T.Stock.find(Index);
  if (It != T.Stock.end()) return It->second;
  HGDIOBJ H = MakeStock(Index);
  // Failures aren't cached, so the map holds no null handles.
  if (H) T.Stock[Index] = H;
  return H;
}

// Makes one brush per system colour index and keeps it. It is marked as stock, so a caller that
// passes it to DeleteObject does no harm to other users of the same handle.
HBRUSH GetSysColorBrush(int Index) {
  auto& T = G();
  std::lock_guard<std::recursive_mutex> L(T.Lock);
  auto It = T.SysBrushes.find(Index);
  if (It != T.SysBrushes.end()) return It->second;
  auto B = std::make_shared<TBrushObj>();
  B->Type = OBJ_BRUSH;
  B->Stock = true;
  // The index is what painting uses; the Color set next is a snapshot taken when the brush was
  // made.
  B->SysColor = Index;
  B->Color = GetSysColor(Index);
  HBRUSH H = static_cast<HBRUSH>(AddGdiObject(B));
  T.SysBrushes[Index] = H;
  return H;
}

// Removes the handle, not necessarily the object: a DC that has it selected holds its own
// reference and keeps drawing with it. Stock objects and unknown handles give FALSE.
BOOL DeleteObject(HGDIOBJ H) {
  auto& T = G();
  std::lock_guard<std::recursive_mutex> L(T.Lock);
  auto It = T.Objects.find(HandleId(H));
  if (It == T.Objects.end() || It->second->Stock) return FALSE;
  T.Objects.erase(It);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ H) {
  if (auto O = GdiObject(H)) return O->Type;
  if (TDC* D = FindDC(reinterpret_cast<HDC>(H))) return D->Memory ? OBJ_MEMDC : OBJ_DC;
  return 0;
}

// With no buffer it returns the size needed for the object's type. A buffer that is too small
// gives 0, except for fonts, where as much of the structure as fits is copied.
int GetObjectW(HGDIOBJ H, int Size, void* Out) {
  auto O = GdiObject(H);
  if (!O) return 0;
  switch (O->Type) {
    case OBJ_PEN: {
      auto* P = static_cast<TPenObj*>(O.get());
      if (!Out) return sizeof(LOGPEN);
      if (Size < static_cast<int>(sizeof(LOGPEN))) return 0;
      LOGPEN LP;
      LP.lopnStyle = static_cast<UINT>(P->Style);
      LP.lopnWidth = {P->Width, 0};
      LP.lopnColor = P->Color;
      std::memcpy(Out, &LP, sizeof LP);
      return sizeof LP;
    }
    case OBJ_BRUSH: {
      auto* B = static_cast<TBrushObj*>(O.get());
      if (!Out) return sizeof(LOGBRUSH);
      if (Size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
      LOGBRUSH LB;
      LB.lbStyle = B->Style;
      // Reports the colour the brush would paint with now, matching BrushPixel and FillTargetRect,
      // rather than the one stored at creation.
      LB.lbColor = B->SysColor >= 0 ? GetSysColor(B->SysColor) : B->Color;
      LB.lbHatch = static_cast<ULONG_PTR>(B->Hatch);
      std::memcpy(Out, &LB, sizeof LB);
      return sizeof LB;
    }
    case OBJ_FONT: {
      auto* F = static_cast<TFontObj*>(O.get());
      if (!Out) return sizeof(LOGFONTW);
      int N = std::min<int>(Size, sizeof(LOGFONTW));
      std::memcpy(Out, &F->LF, static_cast<std::size_t>(N));
      return N;
    }
    case OBJ_BITMAP: {
      auto* B = static_cast<TBitmapObj*>(O.get());
      if (!Out) return sizeof(BITMAP);
      if (Size < static_cast<int>(sizeof(BITMAP))) return 0;
      BITMAP BM;
      BM.bmWidth = B->Px->Width;
      BM.bmHeight = B->Px->Height;
      BM.bmBitsPixel = B->Px->Mono ? 1 : 32;
      // Monochrome rows are reported as padded to 16 bits: a width of 17 gives (17 + 15) / 16 * 2
      // = 4 bytes. In memory each pixel still takes 32 bits.
      BM.bmWidthBytes = B->Px->Mono ? ((B->Px->Width + 15) / 16) * 2 : B->Px->Width * 4;
      // Filled for bitmaps from CreateDIBSection, whose pixel memory the caller may address
      // directly.
      BM.bmBits = B->Px->External;
      std::memcpy(Out, &BM, sizeof BM);
      return sizeof BM;
    }
    default: return 0;
  }
}

HPEN CreatePen(int Style, int Width, COLORREF Color) {
  auto P = std::make_shared<TPenObj>();
  P->Type = OBJ_PEN;
  P->Style = Style & PS_STYLE_MASK;
  // Width 0 means the thinnest line, so it is stored as 1, as are negative widths.
  P->Width = std::max(1, Width);
  P->Color = Color & 0xFFFFFF;
  return static_cast<HPEN>(AddGdiObject(P));
}
HPEN CreatePenIndirect(const LOGPEN* LP) {
  return LP ? CreatePen(static_cast<int>(LP->lopnStyle), LP->lopnWidth.X, LP->lopnColor) : nullptr;
}

// Sets neither style nor system colour index and so depends on TBrushObj's defaults meaning a
// solid brush with its own colour.
HBRUSH CreateSolidBrush(COLORREF Color) {
  auto B = std::make_shared<TBrushObj>();
  B->Type = OBJ_BRUSH;
  B->Color = Color & 0xFFFFFF;
  return static_cast<HBRUSH>(AddGdiObject(B));
}
HBRUSH CreateHatchBrush(int Hatch, COLORREF Color) {
  auto B = std::make_shared<TBrushObj>();
  B->Type = OBJ_BRUSH;
  B->Style = BS_HATCHED;
  B->Hatch = std::clamp(Hatch, 0, 5);
  B->Color = Color & 0xFFFFFF;
  return static_cast<HBRUSH>(AddGdiObject(B));
}
// The pixels are copied, so the bitmap may be changed or deleted afterwards without affecting the
// brush.
HBRUSH CreatePatternBrush(HBITMAP Bmp) {
  auto Src = GdiAs<TBitmapObj>(Bmp, OBJ_BITMAP);
  if (!Src) return nullptr;
  auto B = std::make_shared<TBrushObj>();
  B->Type = OBJ_BRUSH;
  B->Style = BS_PATTERN;
  // The monochrome flag is carried over because BrushPixel colours such patterns from the DC.
  B->Pattern = NewPixels(Src->Px->Width, Src->Px->Height, Src->Px->Mono, 0);
  for (int Y = 0; Y < Src->Px->Height; ++Y) std::copy_n(Src->Px->Row(Y), Src->Px->Width, B->Pattern->Row(Y));
  return static_cast<HBRUSH>(AddGdiObject(B));
}
HBRUSH CreateBrushIndirect(const LOGBRUSH* LB) {
  if (!LB) return nullptr;
  switch (LB->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(LB->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(LB->lbHatch), LB->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(LB->lbHatch));
    default: return nullptr;
  }
}

// Makes a bitmap and, if Bits is given, fills it by way of SetDIBits. Bits must then hold H rows,
// each padded to 16 bits. Sides below zero or above 32768 are refused.
HBITMAP CreateBitmap(int W, int H, UINT Planes, UINT Bpp, const void* Bits) {
  if (W < 0 || H < 0 || W > 32768 || H > 32768) return nullptr;
  auto B = std::make_shared<TBitmapObj>();
  B->Type = OBJ_BITMAP;
  bool Mono = Planes * Bpp == 1;
  B->Px = NewPixels(W, H, Mono, Mono ? 0xFF000000u : 0xFF000000u);
  HBITMAP Res = static_cast<HBITMAP>(AddGdiObject(B));
  if (Bits && W > 0 && H > 0) {
    BITMAPINFO BI;
    BI.bmiHeader.biWidth = W;
    // A negative height marks the rows as running from top to bottom, which is the order of the
    // input.
    BI.bmiHeader.biHeight = -H;
    BI.bmiHeader.biBitCount = static_cast<WORD>(Planes * Bpp);
    if (BI.bmiHeader.biBitCount == 1) {
      // One-bit input needs a palette: bit 0 becomes black and bit 1 white, the two values that
      // monochrome surfaces hold.
      BI.bmiColors[0] = RGBQUAD{0, 0, 0, 0};
      BI.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
    }
    // Device bitmaps are word aligned; DIB rows are dword aligned: convert.
    int Bits_ = BI.bmiHeader.biBitCount;
    // For a width of 10 at one bit per pixel, a word-aligned row is 2 bytes and a dword-aligned
    // row 4. The rows are therefore copied one by one, and the padding stays zero from the vector.
    std::size_t WordRow = ((static_cast<std::size_t>(W) * Bits_ + 15) / 16) * 2;
    std::size_t DwordRow = ((static_cast<std::size_t>(W) * Bits_ + 31) / 32) * 4;
    std::vector<BYTE> Tmp(DwordRow * static_cast<std::size_t>(H));
    for (int Y = 0; Y < H; ++Y)
      std::memcpy(Tmp.data() + DwordRow * Y, static_cast<const BYTE*>(Bits) + WordRow * Y, std::min(WordRow, DwordRow));
    SetDIBits(nullptr, Res, 0, static_cast<UINT>(H), Tmp.data(), &BI, DIB_RGB_COLORS);
  }
  return Res;
}

// The type follows the bitmap now selected in a memory DC. A new memory DC holds a monochrome one,
// so to get a colour bitmap callers pass a window DC or one with a colour bitmap selected.
HBITMAP CreateCompatibleBitmap(HDC DC, int W, int H) {
  TDC* D = FindDC(DC);
  bool Mono = D && D->Memory && D->Target && D->Target->Mono;
  return CreateBitmap(W, H, 1, Mono ? 1 : 32, nullptr);
}

BOOL GetBitmapDimensionEx(HBITMAP Bmp, TSize* S) {
  auto B = GdiAs<TBitmapObj>(Bmp, OBJ_BITMAP);
  if (!B || !S) return FALSE;
  *S = {0, 0};
  return TRUE;
}

// Gives direct access to the pixels. Stride counts 32-bit pixels, not bytes, and is negative for
// bottom-up sections, where Px points at the last row in memory. The pointer doesn't keep the
// bitmap alive.
bool GetBitmapPixels(HBITMAP Bmp, std::uint32_t*& Px, int& W, int& H, std::ptrdiff_t& Stride) {
  auto B = GdiAs<TBitmapObj>(Bmp, OBJ_BITMAP);
  if (!B) return false;
  Px = B->Px->Base;
  W = B->Px->Width;
  H = B->Px->Height;
  Stride = B->Px->Stride;
  return true;
}

bool IsMonochromeBitmap(HBITMAP Bmp) {
  auto B = GdiAs<TBitmapObj>(Bmp, OBJ_BITMAP);
  return B && B->Px->Mono;
}

// Creates a bitmap whose pixels the caller can write through Bits. It accepts 32-bit uncompressed
// formats, and the memory starts out zeroed.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* Info, UINT, void** Bits, HANDLE, DWORD) {
  if (!Info || Info->bmiHeader.biBitCount != 32 || Info->bmiHeader.biCompression != BI_RGB) return nullptr;
  int W = Info->bmiHeader.biWidth, H = std::abs(Info->bmiHeader.biHeight);
  if (W <= 0 || H <= 0 || W > 32768 || H > 32768) return nullptr;
  auto B = std::make_shared<TBitmapObj>();
  B->Type = OBJ_BITMAP;
  B->Px = std::make_shared<TPixels>();
  auto* Mem = static_cast<std::uint32_t*>(std::calloc(static_cast<std::size_t>(W) * H, 4));
  if (!Mem) return nullptr;
  B->Px->External = Mem;
  B->Px->Width = W;
  B->Px->Height = H;
  // A positive height means that the bottom row comes first in memory. Base then points at the
  // last stored row and the stride steps backwards: for W 4 and H 3, Base is Mem + 8 and row 1 is
  // Mem + 4. Drawing code can so treat row 0 as the top in both layouts.
  if (Info->bmiHeader.biHeight > 0) {
    B->Px->Base = Mem + static_cast<std::size_t>(H - 1) * W;
    B->Px->Stride = -W;
  } else {
    B->Px->Base = Mem;
    B->Px->Stride = W;
  }
  if (Bits) *Bits = Mem;
  return static_cast<HBITMAP>(AddGdiObject(B));
}

// =========================================================================================
// Device contexts

namespace {

// Registers a DC with the default pen, brush and font, each stored as both object and handle:
// drawing uses the object, while SelectObject returns the handle. The caller must still set Target
// and Visible before anything is drawn.
TDC* NewDC() {
  auto& T = G();
  std::lock_guard<std::recursive_mutex> L(T.Lock);
  auto D = std::make_unique<TDC>();
  D->Id = T.NextDC++;
  TDC* R = D.get();
  T.DCs[R->Id] = std::move(D);
  R->S.Pen = GdiAs<TPenObj>(GetStockObject(BLACK_PEN), OBJ_PEN);
  R->S.PenH = GetStockObject(BLACK_PEN);
  R->S.Brush = GdiAs<TBrushObj>(GetStockObject(WHITE_BRUSH), OBJ_BRUSH);
  R->S.BrushH = GetStockObject(WHITE_BRUSH);
  R->S.Font = GdiAs<TFontObj>(GetStockObject(SYSTEM_FONT), OBJ_FONT);
  R->S.FontH = GetStockObject(SYSTEM_FONT);
  return R;
}

// Hands the changed area to the window's root or writes it back to the screen, then clears it so
// that it isn't reported twice. A memory DC has nothing to notify.
void FlushDirty(TDC* D) {
  if (D->Root && !IsRectEmpty(D->Dirty)) MarkRootDirty(D->Root, D->Dirty);
  if (D->Screen && !IsRectEmpty(D->Dirty)) ScreenWriteBack(*D->Target, D->Dirty);
  D->Dirty = {};
}

}  // namespace

namespace wininternal {
// Builds a DC for the surface that WindowDrawTarget supplies. DevOrigin places the DC's device
// origin on that surface, and Visible, in target coordinates, limits drawing to the area given for
// this window. No DC is made when no target is found.
HDC CreateWindowDC(HWND Wnd, DWORD Flags) {
  TDrawTarget T;
  if (!WindowDrawTarget(Wnd, Flags, T)) return nullptr;
  TDC* D = NewDC();
  D->Wnd = Wnd;
  D->Root = T.Root;
  D->Screen = T.Screen;
  D->Target = T.Pixels;
  D->DevOrigin = T.Origin;
  D->Visible = std::move(T.Visible);
  if (Wnd) {
    // Window DCs start with the window's class background and the default GUI font,
    // as the gui layer's canvases expect a usable DC.
    D->S.Font = GdiAs<TFontObj>(GetStockObject(SYSTEM_FONT), OBJ_FONT);
  }
  return HandleFromId<HDC>(D->Id);
}
}  // namespace wininternal

HDC CreateCompatibleDC(HDC) {
  TDC* D = NewDC();
  D->Memory = true;
  // A new memory DC holds a 1x1 monochrome bitmap, as on the platform.
  auto B = std::make_shared<TBitmapObj>();
  B->Type = OBJ_BITMAP;
  B->Px = NewPixels(1, 1, true, 0xFF000000u);
  D->S.Bitmap = B;
  D->Target = B->Px;
  // A memory DC's visible area is the whole bitmap, so it has to be replaced each time another
  // bitmap is selected.
  D->Visible = TRegionData::FromRect(Rect(0, 0, 1, 1));
  return HandleFromId<HDC>(D->Id);
}

BOOL DeleteDC(HDC H) {
  auto& T = G();
  std::lock_guard<std::recursive_mutex> L(T.Lock);
  auto It = T.DCs.find(HandleId(H));
  if (It == T.DCs.end()) return FALSE;
  // The flush must come before the erase, since the dirty area is kept in the TDC and would be
  // lost with it.
  FlushDirty(It->second.get());
  if (It->second->S.Bitmap) --It->second->S.Bitmap->SelectedIn;
  T.DCs.erase(It);
  return TRUE;
}

HWND WindowFromDC(HDC H) {
  TDC* D = FindDC(H);
  return D ? D->Wnd : nullptr;
}

// Pushes out pending changes of the DCs in the table without closing them, so that drawing through
// a DC kept open for long becomes visible.
BOOL GdiFlush() {
  std::lock_guard<std::recursive_mutex> L(G().Lock);
  for (auto& [Id, D] : G().DCs) FlushDirty(D.get());
  return TRUE;
}

// Selects by type and returns the handle that was selected before. State holds the object as well
// as the handle, so deleting the handle later doesn't take the object away from the DC.
HGDIOBJ SelectObject(HDC DC, HGDIOBJ H) {
  TDC* D = FindDC(DC);
  auto O = GdiObject(H);
  if (!D || !O) return nullptr;
  HGDIOBJ Old = nullptr;
  switch (O->Type) {
    case OBJ_PEN:
      Old = D->S.PenH;
      D->S.Pen = std::static_pointer_cast<TPenObj>(O);
      D->S.PenH = H;
      break;
    case OBJ_BRUSH:
      Old = D->S.BrushH;
      D->S.Brush = std::static_pointer_cast<TBrushObj>(O);
      D->S.BrushH = H;
      break;
    case OBJ_FONT:
      Old = D->S.FontH;
      D->S.Font = std::static_pointer_cast<TFontObj>(O);
      D->S.FontH = H;
      break;
    case OBJ_BITMAP: {
      // Window and screen DCs draw on a surface chosen when they were made, so a bitmap can be
      // selected into memory DCs only.
      if (!D->Memory) return nullptr;
      auto B = std::static_pointer_cast<TBitmapObj>(O);
      Old = D->S.BitmapH;
      // The initial bitmap has no handle of its own. A non-null result is still needed, since null
      // tells the caller that the selection failed; no real object has id 1, as their ids start at
      // 0x20000.
      if (!Old) Old = HandleFromId<HGDIOBJ>(1);  // the DC's initial bitmap
      if (D->S.Bitmap) --D->S.Bitmap->SelectedIn;
      D->S.Bitmap = B;
      D->S.BitmapH = H;
      ++B->SelectedIn;
      // Drawing goes through Target and Visible, so both must change together with the bitmap, and
      // the cached clip, made for the old surface, must be dropped.
      D->Target = B->Px;
      D->Visible = TRegionData::FromRect(Rect(0, 0, B->Px->Width, B->Px->Height));
      D->InvalidateClip();
      break;
    }
    case OBJ_REGION:
      // For a region the result is not an old handle but the clip's complexity code, cast to the
      // handle type.
      return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(SelectClipRgn(DC, static_cast<HRGN>(H))));
    default: return nullptr;
  }
  return Old;
}

HGDIOBJ GetCurrentObject(HDC DC, UINT Type) {
  TDC* D = FindDC(DC);
  if (!D) return nullptr;
  switch (Type) {
    case OBJ_PEN: return D->S.PenH;
    case OBJ_BRUSH: return D->S.BrushH;
    case OBJ_FONT: return D->S.FontH;
    case OBJ_BITMAP: return D->S.BitmapH;
    default: return nullptr;
  }
}

// Pushes a copy of the drawing state and returns its level, counted from 1. The computed clip is
// stored next to it so that RestoreDC can often avoid combining regions again; the two stacks must
// be pushed and cut together.
int SaveDC(HDC DC) {
  TDC* D = FindDC(DC);
  if (!D) return 0;
  D->Saved.push_back(D->S);
  D->SavedClips.push_back({D->ClipValid, D->ClipW, D->ClipH, D->Target.get(), D->Effective});
  return static_cast<int>(D->Saved.size());
}

BOOL RestoreDC(HDC DC, int Level) {
  TDC* D = FindDC(DC);
  if (!D) return FALSE;
  int N = static_cast<int>(D->Saved.size());
  // A negative level counts back from the newest and a positive one is absolute. With three states
  // saved, -1 gives index 2 and 2 gives index 1; 0 gives -1 and is refused.
  int Idx = Level < 0 ? N + Level : Level - 1;
  if (Idx < 0 || Idx >= N) return FALSE;
  // Keeps the old bitmap alive and known while the state is overwritten, so that the selection
  // counts can be corrected afterwards.
  auto OldBmp = D->S.Bitmap;
  D->S = D->Saved[static_cast<std::size_t>(Idx)];
  // Drops the restored level and the newer ones, so a level can be restored once.
  D->Saved.resize(static_cast<std::size_t>(Idx));
  // The saved state may name another bitmap than the one selected now; the surface and visible
  // area must follow it, or drawing would go on to the old one.
  if (D->Memory && D->S.Bitmap && D->S.Bitmap != OldBmp) {
    if (OldBmp) --OldBmp->SelectedIn;
    ++D->S.Bitmap->SelectedIn;
    D->Target = D->S.Bitmap->Px;
    D->Visible = TRegionData::FromRect(Rect(0, 0, D->Target->Width, D->Target->Height));
  }
  // The cache is dropped first and put back below if the saved one still fits. Its stored width
  // and height let EffClip notice a surface that has been resized since.
  D->InvalidateClip();
  if (static_cast<std::size_t>(Idx) < D->SavedClips.size()) {
    TDC::TSavedClip& C = D->SavedClips[static_cast<std::size_t>(Idx)];
    // The saved cache holds while it was made for the same surface (same size).
    if (C.Valid && C.For == D->Target.get()) {
      D->ClipValid = true;
      D->ClipW = C.W;
      D->ClipH = C.H;
      D->Effective = std::move(C.Effective);
    }
  }
  D->SavedClips.resize(std::min(D->SavedClips.size(), static_cast<std::size_t>(Idx)));
  return TRUE;
}

// Zero or negative values fall back to 96, which keeps the divisions in GetDeviceCaps valid.
void SetScreenPixelsPerInch(int Ppi) { G().Ppi = Ppi > 0 ? Ppi : 96; }

int GetDeviceCaps(HDC DC, int Index) {
  TDC* D = FindDC(DC);
  int Ppi = G().Ppi;
  int W = 0, H = 0;
  if (D && D->Target) {
    W = D->Memory ? D->Target->Width : 0;
    H = D->Memory ? D->Target->Height : 0;
  }
  // For a window DC, and also for a missing or unknown one, the sizes reported are those of the
  // screen and not of the window. A memory DC reports its bitmap.
  if (!D || !D->Memory) {
    CurrentBackend().ScreenSize(W, H);
  }
  switch (Index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres are pixels * 25.4 / Ppi, written with integers: 1920 pixels at 96 per inch give
    // 1920 * 254 / 960 = 508.
    case HORZSIZE: return W * 254 / (Ppi * 10);
    case VERTSIZE: return H * 254 / (Ppi * 10);
    case HORZRES: case DESKTOPHORZRES: return W;
    case VERTRES: case DESKTOPVERTRES: return H;
    case BITSPIXEL: return D && D->Memory && D->Target && D->Target->Mono ? 1 : 32;
    case PLANES: return 1;
    case NUMBRUSHES: case NUMPENS: case NUMCOLORS: return -1;
    case NUMFONTS: return 0;
    case ASPECTX: case ASPECTY: return 36;
    case ASPECTXY: return 51;
    case LOGPIXELSX: case LOGPIXELSY: return Ppi;
    case SIZEPALETTE: case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case PHYSICALWIDTH: case PHYSICALHEIGHT: case PHYSICALOFFSETX: case PHYSICALOFFSETY: return 0;
    case VREFRESH: return 60;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
    case CURVECAPS: case LINECAPS: case POLYGONALCAPS: return 0xFF;
    case TEXTCAPS: return 0x7FFF;
    case CLIPCAPS: return 1;
    case SHADEBLENDCAPS: return 0x3;
    default: return 0;
  }
}

// Declares D for the rest of the calling method and leaves with the given value when the handle is
// unknown. The value has to match the method's own failure result.
#define DC_OR(Ret)          \
  TDC* D = FindDC(DC);      \
  if (!D) return Ret;

COLORREF SetTextColor(HDC DC, COLORREF C) {
  DC_OR(CLR_INVALID)
  COLORREF O = D->S.TextColor;
  D->S.TextColor = C & 0xFFFFFF;
  return O;
}
COLORREF GetTextColor(HDC DC) {
  DC_OR(CLR_INVALID)
  return D->S.TextColor;
}
COLORREF SetBkColor(HDC DC, COLORREF C) {
  DC_OR(CLR_INVALID)
  COLORREF O = D->S.BkColor;
  // Colours are cut to 24 bits, so flag bits in the high byte are dropped and don't come back from
  // the getter.
  D->S.BkColor = C & 0xFFFFFF;
  return O;
}
COLORREF GetBkColor(HDC DC) {
  DC_OR(CLR_INVALID)
  return D->S.BkColor;
}
int SetBkMode(HDC DC, int M) {
  DC_OR(0)
  int O = D->S.BkMode;
  // An unknown mode is ignored, but the current one is still returned, so the result alone doesn't
  // show whether the change was made.
  if (M == TRANSPARENT || M == OPAQUE) D->S.BkMode = M;
  return O;
}
int GetBkMode(HDC DC) {
  DC_OR(0)
  return D->S.BkMode;
}
int SetROP2(HDC DC, int M) {
  DC_OR(0)
  int O = D->S.Rop2;
  // The range check keeps the stored value among the operations that Rop2Pixel handles.
  if (M >= R2_BLACK && M <= R2_WHITE) D->S.Rop2 = M;
  return O;
}
int GetROP2(HDC DC) {
  DC_OR(0)
  return D->S.Rop2;
}
int SetStretchBltMode(HDC DC, int M) {
  DC_OR(0)
  int O = D->S.StretchMode;
  D->S.StretchMode = M;
  return O;
}
int GetStretchBltMode(HDC DC) {
  DC_OR(0)
  return D->S.StretchMode;
}
int SetPolyFillMode(HDC DC, int M) {
  DC_OR(0)
  int O = D->S.PolyFill;
  if (M == ALTERNATE || M == WINDING) D->S.PolyFill = M;
  return O;
}
int GetPolyFillMode(HDC DC) {
  DC_OR(0)
  return D->S.PolyFill;
}
COLORREF GetNearestColor(HDC DC, COLORREF C) {
  DC_OR(CLR_INVALID)
  if (D->Memory && D->Target->Mono) {
    // Weighted brightness on a scale up to 25500, split at the half. Grey 127 gives 12700 and
    // becomes black; grey 128 gives 12800 and becomes white.
    int Lum = GetRValue(C) * 30 + GetGValue(C) * 59 + GetBValue(C) * 11;
    return Lum >= 12750 ? RGB(255, 255, 255) : 0;
  }
  return C & 0xFFFFFF;
}
COLORREF SetDCBrushColor(HDC DC, COLORREF C) {
  DC_OR(CLR_INVALID)
  COLORREF O = D->S.DCBrushColor;
  // Takes effect when DC_BRUSH is the selected brush; CurrentBrush reads the value at each drawing
  // call.
  D->S.DCBrushColor = C;
  return O;
}
COLORREF SetDCPenColor(HDC DC, COLORREF C) {
  DC_OR(CLR_INVALID)
  COLORREF O = D->S.DCPenColor;
  D->S.DCPenColor = C;
  return O;
}
BOOL SetBrushOrgEx(HDC DC, int X, int Y, TPoint* Old) {
  DC_OR(FALSE)
  if (Old) *Old = D->S.BrushOrg;
  D->S.BrushOrg = {X, Y};
  return TRUE;
}
BOOL GetBrushOrgEx(HDC DC, TPoint* P) {
  DC_OR(FALSE)
  if (P) *P = D->S.BrushOrg;
  return TRUE;
}
UINT SetTextAlign(HDC DC, UINT A) {
  TDC* D = FindDC(DC);
  if (!D) return 0xFFFFFFFF;
  UINT O = D->S.TextAlign;
  D->S.TextAlign = A;
  return O;
}
UINT GetTextAlign(HDC DC) {
  TDC* D = FindDC(DC);
  return D ? D->S.TextAlign : 0xFFFFFFFF;
}
int SetTextCharacterExtra(HDC DC, int E) {
  DC_OR(0)
  int O = D->S.CharExtra;
  D->S.CharExtra = E;
  return O;
}
int GetTextCharacterExtra(HDC DC) {
  DC_OR(0)
  return D->S.CharExtra;
}

// ---- Mapping modes -----------------------------------------------------------------

int SetMapMode(HDC DC, int M) {
  DC_OR(0)
  int Old = D->S.MapMode;
  // The mode is checked after the old one is read but before anything changes, so a bad value
  // leaves the mapping as it was and returns 0.
  if (M < MM_TEXT || M > MM_ANISOTROPIC) return 0;
  D->S.MapMode = M;
  int Ppi = G().Ppi;
  // Sets extents so that WE logical units cover VE pixels on both axes. A negative vertical
  // viewport extent makes Y grow upwards.
  auto Set = [&](int WE, int VE, bool YUp) {
    D->S.WinExt = {WE, WE};
    D->S.VpExt = {VE, YUp ? -VE : VE};
  };
  switch (M) {
    case MM_TEXT: Set(1, 1, false); break;
    // One inch is 25.4 mm, so 254 tenths of a millimetre span Ppi pixels. The modes below do the
    // same with 2540, 100, 1000 and 1440 units to the inch.
    case MM_LOMETRIC: Set(254, Ppi, true); break;
    case MM_HIMETRIC: Set(2540, Ppi, true); break;
    case MM_LOENGLISH: Set(100, Ppi, true); break;
    case MM_HIENGLISH: Set(1000, Ppi, true); break;
    case MM_TWIPS: Set(1440, Ppi, true); break;
    default: break;  // isotropic/anisotropic keep the current extents
  }
  return Old;
}
int GetMapMode(HDC DC) {
  DC_OR(0)
  return D->S.MapMode;
}
BOOL SetWindowOrgEx(HDC DC, int X, int Y, TPoint* Old) {
  DC_OR(FALSE)
  if (Old) *Old = D->S.WinOrg;
  D->S.WinOrg = {X, Y};
  return TRUE;
}
BOOL GetWindowOrgEx(HDC DC, TPoint* P) {
  DC_OR(FALSE)
  if (P) *P = D->S.WinOrg;
  return TRUE;
}
BOOL SetViewportOrgEx(HDC DC, int X, int Y, TPoint* Old) {
  DC_OR(FALSE)
  if (Old) *Old = D->S.VpOrg;
  D->S.VpOrg = {X, Y};
  return TRUE;
}
BOOL GetViewportOrgEx(HDC DC, TPoint* P) {
  DC_OR(FALSE)
  if (P) *P = D->S.VpOrg;
  return TRUE;
}
// Moves the origin relative to its present value, in logical units; the viewport counterpart below
// does it in device units.
BOOL OffsetWindowOrgEx(HDC DC, int DX, int DY, TPoint* Old) {
  DC_OR(FALSE)
  if (Old) *Old = D->S.WinOrg;
  D->S.WinOrg.X += DX;
  D->S.WinOrg.Y += DY;
  return TRUE;
}
BOOL OffsetViewportOrgEx(HDC DC, int DX, int DY, TPoint* Old) {
  DC_OR(FALSE)
  if (Old) *Old = D->S.VpOrg;
  D->S.VpOrg.X += DX;
  D->S.VpOrg.Y += DY;
  return TRUE;
}
namespace {
// Called after each extent change. In isotropic mode it shrinks the viewport so that both axes use
// the smaller scale: a window of 100 x 100 and a viewport of 200 x 300 have ratios 2 and 3, so the
// viewport becomes 200 x 200.
void FixIsotropic(TDC* D) {
  if (D->S.MapMode != MM_ISOTROPIC || !D->S.WinExt.cx || !D->S.WinExt.cy) return;
  // Keep one logical unit square: shrink the viewport extent along the longer ratio.
  double RX = std::abs(static_cast<double>(D->S.VpExt.cx) / D->S.WinExt.cx);
  double RY = std::abs(static_cast<double>(D->S.VpExt.cy) / D->S.WinExt.cy);
  double R = std::min(RX, RY);
  // The sign factors restore each viewport extent's own direction after the work on absolute
  // values, so an axis that was flipped stays flipped.
  int SX = (D->S.VpExt.cx < 0) != (D->S.WinExt.cx < 0) ? -1 : 1;
  int SY = (D->S.VpExt.cy < 0) != (D->S.WinExt.cy < 0) ? -1 : 1;
  D->S.VpExt.cx = static_cast<int>(std::lround(SX * R * std::abs(D->S.WinExt.cx))) * (D->S.WinExt.cx < 0 ? -1 : 1);
  D->S.VpExt.cy = static_cast<int>(std::lround(SY * R * std::abs(D->S.WinExt.cy))) * (D->S.WinExt.cy < 0 ? -1 : 1);
}
}  // namespace
// In the fixed modes the extents belong to the mode, so the call reports success without changing
// them. A zero extent is refused because the mapping divides by it.
BOOL SetWindowExtEx(HDC DC, int X, int Y, TSize* Old) {
  DC_OR(FALSE)
  if (Old) *Old = D->S.WinExt;
  if (D->S.MapMode != MM_ISOTROPIC && D->S.MapMode != MM_ANISOTROPIC) return TRUE;
  if (X == 0 || Y == 0) return FALSE;
  D->S.WinExt = {X, Y};
  // The order in which the extents are set matters in isotropic mode: this adjusts the viewport
  // already stored, while a viewport set later is fitted to this window extent.
  FixIsotropic(D);
  return TRUE;
}
BOOL GetWindowExtEx(HDC DC, TSize* S) {
  DC_OR(FALSE)
  if (S) *S = D->S.WinExt;
  return TRUE;
}
BOOL SetViewportExtEx(HDC DC, int X, int Y, TSize* Old) {
  DC_OR(FALSE)
  if (Old) *Old = D->S.VpExt;
  if (D->S.MapMode != MM_ISOTROPIC && D->S.MapMode != MM_ANISOTROPIC) return TRUE;
  if (X == 0 || Y == 0) return FALSE;
  D->S.VpExt = {X, Y};
  FixIsotropic(D);
  return TRUE;
}
BOOL GetViewportExtEx(HDC DC, TSize* S) {
  DC_OR(FALSE)
  if (S) *S = D->S.VpExt;
  return TRUE;
}
BOOL LPtoDP(HDC DC, TPoint* P, int N) {
  DC_OR(FALSE)
  if (!P) return FALSE;
  for (int I = 0; I < N; ++I) P[I] = D->ToDevice(P[I].X, P[I].Y);
  return TRUE;
}
// The inverse of ToDevice. With a window extent of 254 and a viewport extent of -96, device Y -96
// gives -96 * 254 / -96 = 254. Rounding means that a round trip can be off by a little when
// several logical units share one pixel.
BOOL DPtoLP(HDC DC, TPoint* P, int N) {
  DC_OR(FALSE)
  if (!P) return FALSE;
  for (int I = 0; I < N; ++I) {
    auto Inv = [](int Dv, int WO, int WE, int VO, int VE) {
      if (VE == 0) return WO;
      return static_cast<int>(std::lround(static_cast<double>(Dv - VO) * WE / VE)) + WO;
    };
    if (D->S.MapMode == MM_TEXT)
      P[I] = {P[I].X - D->S.VpOrg.X + D->S.WinOrg.X, P[I].Y - D->S.VpOrg.Y + D->S.WinOrg.Y};
    else
      P[I] = {Inv(P[I].X, D->S.WinOrg.X, D->S.WinExt.cx, D->S.VpOrg.X, D->S.VpExt.cx),
              Inv(P[I].Y, D->S.WinOrg.Y, D->S.WinExt.cy, D->S.VpOrg.Y, D->S.VpExt.cy)};
  }
  return TRUE;
}
BOOL GetDCOrgEx(HDC DC, TPoint* P) {
  DC_OR(FALSE)
  if (P) *P = D->DevOrigin;
  return TRUE;
}

// ---- Clipping ----------------------------------------------------------------------

namespace {
// Classifies the clip that really applies, including the window's visible area, so a simple clip
// on a partly covered window can still report COMPLEXREGION.
int ClipResult(TDC* D) {
  const TRegionData& E = D->EffClip();
  return E.Empty() ? NULLREGION : E.Rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
TRegionData DeviceArea(TDC* D) {
  // The whole device surface in device coordinates (for operations with no clip yet).
  return TRegionData::FromRect(Rect(-D->DevOrigin.X, -D->DevOrigin.Y, D->Target->Width - D->DevOrigin.X,
                                    D->Target->Height - D->DevOrigin.Y));
}
TRect LogicalToDeviceRect(TDC* D, int L, int T, int R, int B) {
  TPoint A = D->ToDevice(L, T), Z = D->ToDevice(R, B);
  return Rect(std::min(A.X, Z.X), std::min(A.Y, Z.Y), std::max(A.X, Z.X), std::max(A.Y, Z.Y));
}
}  // namespace

// Replaces or combines the application's clip. The region is taken in device coordinates, without
// the mapping mode, and is copied, so the caller still owns Rgn and may delete it.
int ExtSelectClipRgn(HDC DC, HRGN Rgn, int Mode) {
  DC_OR(ERROR)
  if (!Rgn) {
    // A null region with RGN_COPY removes the clip; with another mode there is nothing to combine,
    // so it is an error.
    if (Mode != RGN_COPY) return ERROR;
    D->S.HasClip = false;
    D->S.Clip = {};
  } else {
    auto R = GdiAs<TRegionObj>(Rgn, OBJ_REGION);
    if (!R) return ERROR;
    if (Mode == RGN_COPY) {
      D->S.Clip = R->Data;
    } else {
      // Having no clip means everything is allowed, so combining starts from the whole surface and
      // not from an empty region.
      TRegionData Cur = D->S.HasClip ? D->S.Clip : DeviceArea(D);
      D->S.Clip = CombineRegions(Cur, R->Data, Mode);
    }
    D->S.HasClip = true;
  }
  D->InvalidateClip();
  return ClipResult(D);
}

int SelectClipRgn(HDC DC, HRGN Rgn) { return ExtSelectClipRgn(DC, Rgn, RGN_COPY); }

// Narrows the clip to a rectangle in logical coordinates, unlike ExtSelectClipRgn, which takes
// device coordinates. Clips made under one mapping mode stay where they are when the mode changes
// later.
int IntersectClipRect(HDC DC, int L, int T, int R, int B) {
  DC_OR(ERROR)
  TRegionData Cur = D->S.HasClip ? D->S.Clip : DeviceArea(D);
  D->S.Clip = CombineRegions(Cur, TRegionData::FromRect(LogicalToDeviceRect(D, L, T, R, B)), RGN_AND);
  D->S.HasClip = true;
  D->InvalidateClip();
  return ClipResult(D);
}

// Cuts a logical rectangle out of the clip. Without a clip the whole surface is the base, so the
// rest of it stays drawable.
int ExcludeClipRect(HDC DC, int L, int T, int R, int B) {
  DC_OR(ERROR)
  TRegionData Cur = D->S.HasClip ? D->S.Clip : DeviceArea(D);
  D->S.Clip = CombineRegions(Cur, TRegionData::FromRect(LogicalToDeviceRect(D, L, T, R, B)), RGN_DIFF);
  D->S.HasClip = true;
  D->InvalidateClip();
  return ClipResult(D);
}

int OffsetClipRgn(HDC DC, int DX, int DY) {
  DC_OR(ERROR)
  if (D->S.HasClip) D->S.Clip.Offset(D->ScaleX(DX), D->ScaleY(DY));
  D->InvalidateClip();
  return ClipResult(D);
}

// Copies the application's clip, in device coordinates, into a region that must already exist. The
// result is 1 when there is a clip, 0 when there is none, in which case Rgn is left alone, and -1
// on a bad handle.
int GetClipRgn(HDC DC, HRGN Rgn) {
  TDC* D = FindDC(DC);
  auto R = GdiAs<TRegionObj>(Rgn, OBJ_REGION);
  if (!D || !R) return -1;
  if (!D->S.HasClip) return 0;
  R->Data = D->S.Clip;
  return 1;
}

// Reports the bounds of the effective clip in logical coordinates: the target bounds first lose
// DevOrigin and are then mapped back by DPtoLP. The corners are sorted again because an upward Y
// axis swaps them.
int GetClipBox(HDC DC, TRect* Out) {
  DC_OR(ERROR)
  TRect B = D->EffClip().Bounds();
  B.Left -= D->DevOrigin.X;
  B.Right -= D->DevOrigin.X;
  B.Top -= D->DevOrigin.Y;
  B.Bottom -= D->DevOrigin.Y;
  TPoint P[2] = {{B.Left, B.Top}, {B.Right, B.Bottom}};
  DPtoLP(DC, P, 2);
  if (Out)
    *Out = Rect(std::min(P[0].X, P[1].X), std::min(P[0].Y, P[1].Y), std::max(P[0].X, P[1].X), std::max(P[0].Y, P[1].Y));
  return ClipResult(D);
}

BOOL RectVisible(HDC DC, const TRect* R) {
  TDC* D = FindDC(DC);
  if (!D || !R) return FALSE;
  return D->EffClip().Intersects(D->ToTargetRect(*R));
}
BOOL PtVisible(HDC DC, int X, int Y) {
  DC_OR(FALSE)
  TPoint P = D->ToTarget(X, Y);
  return D->EffClip().Contains(P.X, P.Y);
}

// =========================================================================================
// Regions

namespace {
// Wraps the data in an object with a handle that the caller must pass to DeleteObject in the end.
HRGN NewRegion(TRegionData Data) {
  auto R = std::make_shared<TRegionObj>();
  R->Type = OBJ_REGION;
  R->Data = std::move(Data);
  return static_cast<HRGN>(AddGdiObject(R));
}
// Like ClipResult but for a plain region; the region calls return this code, with ERROR kept for
// bad handles.
int RegionKind(const TRegionData& D) {
  return D.Empty() ? NULLREGION : D.Rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
// Sorts the corners so that rectangles given in reverse order describe the same area.
TRect Normal(int L, int T, int R, int B) { return Rect(std::min(L, R), std::min(T, B), std::max(L, R), std::max(T, B)); }

// Spans of an ellipse inscribed in the half-open box; one span per row.
std::vector<std::pair<int, int>> EllipseSpans(const TRect& Box) {
  // Samples each row at its centre. For a 4 x 4 box, row 0 lies 0.75 of the radius from the
  // middle, giving a half width of about 1.32 and the span 1..3; row 1 gives 0..4.
  std::vector<std::pair<int, int>> S;
  int W = Box.Width(), H = Box.Height();
  if (W <= 0 || H <= 0) return S;
  double A = W / 2.0, B = H / 2.0, CX = Box.Left + A, CY = Box.Top + B;
  for (int Y = Box.Top; Y < Box.Bottom; ++Y) {
    double DY = (Y + 0.5 - CY) / B;
    double T = 1.0 - DY * DY;
    if (T <= 0) {
      // A row without pixels still gets an entry, because the result is matched to rows by
      // position, starting at Box.Top.
      S.emplace_back(0, 0);
      continue;
    }
    double HW = A * std::sqrt(T);
    int X0 = static_cast<int>(std::lround(CX - HW)), X1 = static_cast<int>(std::lround(CX + HW));
    // Keeps at least one pixel in a row, so the ends of a very narrow ellipse don't vanish through
    // rounding.
    if (X1 <= X0) X1 = X0 + 1;
    S.emplace_back(X0, X1);
  }
  return S;
}

// Gives one span per row of a rectangle with elliptical corners, where EW and EH are the full
// width and height of the corner ellipse. They are limited to the box, and with both at the box's
// size the corners meet.
std::vector<std::pair<int, int>> RoundRectSpans(const TRect& Box, int EW, int EH) {
  std::vector<std::pair<int, int>> S;
  int W = Box.Width(), H = Box.Height();
  if (W <= 0 || H <= 0) return S;
  EW = std::min(std::abs(EW), W);
  EH = std::min(std::abs(EH), H);
  // A corner ellipse under two pixels has nothing visible to round, so plain rows are returned.
  if (EW < 2 || EH < 2) {
    for (int Y = Box.Top; Y < Box.Bottom; ++Y) S.emplace_back(Box.Left, Box.Right);
    return S;
  }
  double A = EW / 2.0, B = EH / 2.0;
  for (int Y = Box.Top; Y < Box.Bottom; ++Y) {
    double Yc = Y + 0.5;
    double DY = 0;
    // DY is how far the row lies into the top or bottom corner zone, as a fraction of the corner
    // height. For a 10 x 10 box with 4 x 4 corners, row 0 gives 0.75 and an inset of 1, and row 1
    // gives 0.25 and an inset of 0.
    if (Yc < Box.Top + B) DY = (Box.Top + B - Yc) / B;
    else if (Yc > Box.Bottom - B) DY = (Yc - (Box.Bottom - B)) / B;
    double Inset = DY > 0 ? A - A * std::sqrt(std::max(0.0, 1 - DY * DY)) : 0;
    int I = static_cast<int>(std::lround(Inset));
    S.emplace_back(Box.Left + I, Box.Right - I);
  }
  return S;
}

// Scanline fill of a polygon (device or target coordinates) into spans per row.
TRegionData PolygonRegion(const std::vector<TPoint>& Pts, int FillMode) {
  // Each row is sampled at its centre, and the crossings with the edges are sorted and paired. The
  // triangle (0,0), (4,0), (0,4) is crossed in row 0 at 0 and 3.5, which rounds to the span 0..4;
  // the following rows give 0..3, 0..2 and 0..1.
  TRegionData Out;
  if (Pts.size() < 3) return Out;
  int MinY = Pts[0].Y, MaxY = Pts[0].Y;
  for (auto& P : Pts) {
    MinY = std::min(MinY, P.Y);
    MaxY = std::max(MaxY, P.Y);
  }
  std::vector<TRect> Rects;
  for (int Y = MinY; Y < MaxY; ++Y) {
    double Yc = Y + 0.5;
    std::vector<std::pair<double, int>> Xs;  // crossing, direction
    for (std::size_t I = 0; I < Pts.size(); ++I) {
      TPoint A = Pts[I], B = Pts[(I + 1) % Pts.size()];
      // Horizontal edges can't cross a row's centre line, and skipping them avoids a division by
      // zero further down.
      if (A.Y == B.Y) continue;
      bool Up = A.Y > B.Y;
      if (Up) std::swap(A, B);
      // The half-open test counts a row at one of two edges that meet, not at both, so crossings
      // stay paired. Rows lie at half units and vertices at whole ones, so a row doesn't pass
      // through a vertex.
      if (Yc < A.Y || Yc >= B.Y) continue;
      double X = A.X + (Yc - A.Y) * (B.X - A.X) / static_cast<double>(B.Y - A.Y);
      Xs.emplace_back(X, Up ? -1 : 1);
    }
    std::sort(Xs.begin(), Xs.end());
    int Wind = 0;
    for (std::size_t I = 0; I + 1 < Xs.size(); ++I) {
      Wind += Xs[I].second;
      // WINDING fills where the edge directions passed so far don't cancel out; other modes fill
      // every second gap. A star drawn in one stroke has a solid centre in the first case and a
      // hole in the second.
      bool In = FillMode == WINDING ? Wind != 0 : (I % 2) == 0;
      if (!In) continue;
      int X0 = static_cast<int>(std::lround(Xs[I].first)), X1 = static_cast<int>(std::lround(Xs[I + 1].first));
      if (X1 > X0) Rects.push_back(Rect(X0, Y, X1, Y + 1));
    }
  }
  // Merged one rectangle at a time through CombineRegions, so the result is a region like any
  // other and can be combined further. The cost grows with the number of spans.
  for (auto& R : Rects) Out = CombineRegions(Out, TRegionData::FromRect(R), RGN_OR);
  return Out;
}
}  // namespace

// Returns a copy, so changes to the result don't reach the handle; SetRegionData writes data back.
// A bad handle gives an empty region and can't be told from a region that is empty.
wininternal::TRegionData RegionDataOf(HRGN Rgn) {
  auto R = GdiAs<TRegionObj>(Rgn, OBJ_REGION);
  return R ? R->Data : TRegionData{};
}
void SetRegionData(HRGN Rgn, const wininternal::TRegionData& Data) {
  if (auto R = GdiAs<TRegionObj>(Rgn, OBJ_REGION)) R->Data = Data;
}

HRGN CreateRectRgn(int L, int T, int R, int B) { return NewRegion(TRegionData::FromRect(Normal(L, T, R, B))); }
HRGN CreateRectRgnIndirect(const TRect* R) { return R ? CreateRectRgn(R->Left, R->Top, R->Right, R->Bottom) : nullptr; }
HRGN CreateEllipticRgn(int L, int T, int R, int B) {
  TRect Box = Normal(L, T, R, B);
  return NewRegion(RegionFromSpans(Box.Top, EllipseSpans(Box)));
}
HRGN CreateEllipticRgnIndirect(const TRect* R) { return R ? CreateEllipticRgn(R->Left, R->Top, R->Right, R->Bottom) : nullptr; }
HRGN CreateRoundRectRgn(int L, int T, int R, int B, int W, int H) {
  TRect Box = Normal(L, T, R, B);
  return NewRegion(RegionFromSpans(Box.Top, RoundRectSpans(Box, W, H)));
}
HRGN CreatePolygonRgn(const TPoint* P, int N, int Mode) {
  if (!P || N < 0) return nullptr;
  // Fewer than three points make an empty region, not a failure; the caller still gets a handle to
  // delete.
  return NewRegion(PolygonRegion(std::vector<TPoint>(P, P + N), Mode));
}
// Dest must be an existing region and its content is replaced. RGN_COPY reads just A, so B may
// then be null; the other modes need both.
int CombineRgn(HRGN Dest, HRGN A, HRGN B, int Mode) {
  auto D = GdiAs<TRegionObj>(Dest, OBJ_REGION);
  auto RA = GdiAs<TRegionObj>(A, OBJ_REGION);
  if (!D || !RA || Mode < RGN_AND || Mode > RGN_COPY) return ERROR;
  if (Mode == RGN_COPY) {
    D->Data = RA->Data;
  } else {
    auto RB = GdiAs<TRegionObj>(B, OBJ_REGION);
    if (!RB) return ERROR;
    D->Data = CombineRegions(RA->Data, RB->Data, Mode);
  }
  return RegionKind(D->Data);
}
BOOL EqualRgn(HRGN A, HRGN B) {
  auto RA = GdiAs<TRegionObj>(A, OBJ_REGION), RB = GdiAs<TRegionObj>(B, OBJ_REGION);
  if (!RA || !RB) return FALSE;
  // Compares the areas covered, not the lists of rectangles, since the same shape can be cut into
  // rectangles in different ways.
  return CombineRegions(RA->Data, RB->Data, RGN_XOR).Empty();
}
int OffsetRgn(HRGN Rgn, int DX, int DY) {
  auto R = GdiAs<TRegionObj>(Rgn, OBJ_REGION);
  if (!R) return ERROR;
  R->Data.Offset(DX, DY);
  return RegionKind(R->Data);
}
int GetRgnBox(HRGN Rgn, TRect* Out) {
  auto R = GdiAs<TRegionObj>(Rgn, OBJ_REGION);
  if (!R) return ERROR;
  if (Out) *Out = R->Data.Bounds();
  return RegionKind(R->Data);
}
BOOL PtInRegion(HRGN Rgn, int X, int Y) {
  auto R = GdiAs<TRegionObj>(Rgn, OBJ_REGION);
  return R && R->Data.Contains(X, Y);
}
BOOL RectInRegion(HRGN Rgn, const TRect* Q) {
  auto R = GdiAs<TRegionObj>(Rgn, OBJ_REGION);
  return R && Q && R->Data.Intersects(*Q);
}
BOOL SetRectRgn(HRGN Rgn, int L, int T, int R, int B) {
  auto O = GdiAs<TRegionObj>(Rgn, OBJ_REGION);
  if (!O) return FALSE;
  O->Data = TRegionData::FromRect(Normal(L, T, R, B));
  return TRUE;
}
std::vector<TRect> GetRegionRects(HRGN Rgn) { return RegionDataOf(Rgn).Rects; }

namespace {
// A region in logical coordinates of the DC, mapped to target coordinates.
TRegionData RegionToTarget(TDC* D, const TRegionData& R) {
  TRegionData Out;
  // Each rectangle is mapped on its own and merged again, because the mapping can reverse their
  // order or, when shrinking, make them overlap or vanish.
  for (const TRect& Q : R.Rects) Out = CombineRegions(Out, TRegionData::FromRect(D->ToTargetRect(Q)), RGN_OR);
  return Out;
}
}  // namespace

// Paints with the brush passed in and a plain copy, and ignores both the selected brush and the
// DC's raster operation. PaintRgn below uses those two instead.
BOOL FillRgn(HDC DC, HRGN Rgn, HBRUSH Brush) {
  TDC* D = FindDC(DC);
  auto R = GdiAs<TRegionObj>(Rgn, OBJ_REGION);
  auto B = GdiAs<TBrushObj>(Brush, OBJ_BRUSH);
  if (!D || !R || !B) return FALSE;
  FillTargetRegion(*D, RegionToTarget(D, R->Data), B.get(), R2_COPYPEN);
  return TRUE;
}
BOOL PaintRgn(HDC DC, HRGN Rgn) {
  TDC* D = FindDC(DC);
  auto R = GdiAs<TRegionObj>(Rgn, OBJ_REGION);
  if (!D || !R) return FALSE;
  FillTargetRegion(*D, RegionToTarget(D, R->Data), CurrentBrush(*D).get(), D->S.Rop2);
  return TRUE;
}
BOOL InvertRgn(HDC DC, HRGN Rgn) {
  TDC* D = FindDC(DC);
  auto R = GdiAs<TRegionObj>(Rgn, OBJ_REGION);
  if (!D || !R) return FALSE;
  auto B = GdiAs<TBrushObj>(GetStockObject(BLACK_BRUSH), OBJ_BRUSH);
  // R2_NOT ignores the brush colour; the black brush is there because FillTargetRect skips null
  // brushes.
  FillTargetRegion(*D, RegionToTarget(D, R->Data), B.get(), R2_NOT);
  return TRUE;
}
BOOL FrameRgn(HDC DC, HRGN Rgn, HBRUSH Brush, int W, int H) {
  TDC* D = FindDC(DC);
  auto R = GdiAs<TRegionObj>(Rgn, OBJ_REGION);
  auto B = GdiAs<TBrushObj>(Brush, OBJ_BRUSH);
  if (!D || !R || !B) return FALSE;
  // The frame is the region minus the region eroded by W x H.
  TRegionData Inner = R->Data;
  for (int DX : {-W, W}) {
    TRegionData S = R->Data;
    S.Offset(DX, 0);
    Inner = CombineRegions(Inner, S, RGN_AND);
  }
  for (int DY : {-H, H}) {
    TRegionData S = R->Data;
    S.Offset(0, DY);
    Inner = CombineRegions(Inner, S, RGN_AND);
  }
  FillTargetRegion(*D, RegionToTarget(D, CombineRegions(R->Data, Inner, RGN_DIFF)), B.get(), R2_COPYPEN);
  return TRUE;
}

// =========================================================================================
// Lines and shapes

namespace {

bool PenDraws(const TPenObj* P) { return P && P->Style != PS_NULL; }

// Dash patterns for cosmetic pens, in pixels on/off.
bool DashOn(int Style, int Step) {
  switch (Style) {
    case PS_DASH: return Step % 24 < 18;
    case PS_DOT: return Step % 6 < 3;
    case PS_DASHDOT: { int S = Step % 30; return S < 18 || (S >= 24 && S < 27); }
    case PS_DASHDOTDOT: { int S = Step % 36; return S < 18 || (S >= 24 && S < 27) || (S >= 30 && S < 33); }
    case PS_ALTERNATE: return Step % 2 == 0;
    default: return true;
  }
}

// Draws a line in target coordinates, excluding the last point (as LineTo does).
void TargetLine(TDC& D, TPoint A, TPoint B, const TPenObj* P, int Rop2, int& DashStep) {
  std::uint32_t C = ColorToPixel(P->Color);
  int W = std::max(1, P->Width);
  int DX = std::abs(B.X - A.X), DY = -std::abs(B.Y - A.Y);
  int SX = A.X < B.X ? 1 : -1, SY = A.Y < B.Y ? 1 : -1;
  int Err = DX + DY;
  int X = A.X, Y = A.Y;
  // Dashes apply to pens one pixel wide; wider pens draw a solid line whatever their style.
  bool Styled = P->Style != PS_SOLID && P->Style != PS_INSIDEFRAME && W == 1;
  while (!(X == B.X && Y == B.Y)) {
    if (!Styled || DashOn(P->Style, DashStep)) {
      if (W == 1) {
        PlotSpan(D, Y, X, X + 1, C, Rop2);
      } else {
        // A wide pen stamps a square around each point of the line. For W 3 it covers X - 1 to X +
        // 1 and the same range in Y.
        int H0 = W / 2;
        for (int YY = Y - H0; YY < Y - H0 + W; ++YY) PlotSpan(D, YY, X - H0, X - H0 + W, C, Rop2);
      }
    }
    // Counted for skipped pixels too, since otherwise the pattern would stick in its first gap.
    ++DashStep;
    int E2 = 2 * Err;
    if (E2 >= DY) {
      Err += DY;
      X += SX;
    }
    if (E2 <= DX) {
      Err += DX;
      Y += SY;
    }
  }
}

// Outline and fill of a shape given as spans per target row: the fill is drawn
// with the brush inside the pen's outline; the outline is the shape minus the
// shape shrunk by the pen width.
void DrawSpanShape(TDC& D, const TRegionData& Outer, const TRegionData& Inner) {
  auto Brush = CurrentBrush(D);
  auto Pen = CurrentPen(D);
  FillTargetRegion(D, Inner, Brush.get(), D.S.Rop2);
  if (PenDraws(Pen.get())) {
    TRegionData Ring = CombineRegions(Outer, Inner, RGN_DIFF);
    auto PB = std::make_shared<TBrushObj>();
    PB->Type = OBJ_BRUSH;
    PB->Color = Pen->Color;
    FillTargetRegion(D, Ring, PB.get(), D.S.Rop2);
  }
}

// Outline width in pixels, or 0 when the pen draws nothing, which callers use as their test for
// "no outline". A real pen counts as at least 1, however far the mapping shrinks it.
int PenWidth(TDC& D) {
  auto P = CurrentPen(D);
  return PenDraws(P.get()) ? std::max(1, D.ScaleX(P->Width)) : 0;
}

}  // namespace

BOOL MoveToEx(HDC DC, int X, int Y, TPoint* Old) {
  DC_OR(FALSE)
  if (Old) *Old = D->S.CurPos;
  D->S.CurPos = {X, Y};
  return TRUE;
}
BOOL GetCurrentPositionEx(HDC DC, TPoint* P) {
  DC_OR(FALSE)
  if (P) *P = D->S.CurPos;
  return TRUE;
}
// Draws from the current position up to, but not including, the new point. The position is moved
// even when the pen draws nothing, so a following LineTo starts at the right place.
BOOL LineTo(HDC DC, int X, int Y) {
  DC_OR(FALSE)
  auto P = CurrentPen(*D);
  if (PenDraws(P.get())) {
    int Step = 0;
    // A copy is scaled, since the pen object may be selected in other DCs and must keep its
    // logical width.
    TPenObj Scaled = *P;
    Scaled.Width = D->ScaleX(P->Width);
    TargetLine(*D, D->ToTarget(D->S.CurPos.X, D->S.CurPos.Y), D->ToTarget(X, Y), &Scaled, D->S.Rop2, Step);
  }
  D->S.CurPos = {X, Y};
  return TRUE;
}
// Neither reads nor moves the current position. One dash counter runs through the segments, so the
// pattern doesn't start afresh at each corner. The last point itself is not drawn.
BOOL Polyline(HDC DC, const TPoint* Pts, int N) {
  DC_OR(FALSE)
  if (!Pts || N < 2) return FALSE;
  auto P = CurrentPen(*D);
  if (!PenDraws(P.get())) return TRUE;
  int Step = 0;
  TPenObj Scaled = *P;
  Scaled.Width = D->ScaleX(P->Width);
  for (int I = 0; I + 1 < N; ++I)
    TargetLine(*D, D->ToTarget(Pts[I].X, Pts[I].Y), D->ToTarget(Pts[I + 1].X, Pts[I + 1].Y), &Scaled, D->S.Rop2, Step);
  return TRUE;
}
// Goes through LineTo, so it starts at the current position and leaves it at the last point. The
// dash pattern begins anew with each segment.
BOOL PolylineTo(HDC DC, const TPoint* Pts, DWORD N) {
  if (!Pts) return FALSE;
  for (DWORD I = 0; I < N; ++I)
    if (!LineTo(DC, Pts[I].X, Pts[I].Y)) return FALSE;
  return TRUE;
}

// Fills first and then draws the outline over the edge of the fill. The points are mapped once, so
// that both use the same pixels. With two points there is no area and just the outline appears.
BOOL Polygon(HDC DC, const TPoint* Pts, int N) {
  DC_OR(FALSE)
  if (!Pts || N < 2) return FALSE;
  std::vector<TPoint> T;
  for (int I = 0; I < N; ++I) T.push_back(D->ToTarget(Pts[I].X, Pts[I].Y));
  FillTargetRegion(*D, PolygonRegion(T, D->S.PolyFill), CurrentBrush(*D).get(), D->S.Rop2);
  auto P = CurrentPen(*D);
  if (PenDraws(P.get())) {
    int Step = 0;
    TPenObj Scaled = *P;
    Scaled.Width = D->ScaleX(P->Width);
    // The modulo joins the last point to the first. As each segment leaves out its end point, and
    // the next begins there, the corners are drawn once with a thin pen.
    for (int I = 0; I < N; ++I) TargetLine(*D, T[I], T[(I + 1) % N], &Scaled, D->S.Rop2, Step);
  }
  return TRUE;
}
BOOL PolyPolygon(HDC DC, const TPoint* Pts, const int* Counts, int NPoly) {
  if (!Pts || !Counts) return FALSE;
  for (int I = 0; I < NPoly; ++I) {
    if (!Polygon(DC, Pts, Counts[I])) return FALSE;
    // The points of the polygons lie one after another in a single array, so Pts moves on by the
    // count just used. If one fails, those before it stay drawn.
    Pts += Counts[I];
  }
  return TRUE;
}

// The outline lies inside the box: a box of 0..10 with a one-pixel pen is filled in 1..9 and
// framed around it.
BOOL Rectangle(HDC DC, int L, int T, int R, int B) {
  DC_OR(FALSE)
  TRect Box = D->ToTargetRect(Rect(L, T, R, B));
  int PW = PenWidth(*D);
  if (PW == 0) {
    // Without a pen the filled area is one pixel smaller on the right and bottom.
    FillTargetRect(*D, Rect(Box.Left, Box.Top, Box.Right - 1, Box.Bottom - 1), CurrentBrush(*D).get(), D->S.Rop2);
    return TRUE;
  }
  TRect Inner = Box;
  InflateRect(Inner, -PW, -PW);
  DrawSpanShape(*D, TRegionData::FromRect(Box), TRegionData::FromRect(Inner));
  return TRUE;
}

BOOL RoundRect(HDC DC, int L, int T, int R, int B, int W, int H) {
  DC_OR(FALSE)
  TRect Box = D->ToTargetRect(Rect(L, T, R, B));
  int EW = D->ScaleX(W), EH = D->ScaleY(H);
  int PW = PenWidth(*D);
  TRegionData Outer = RegionFromSpans(Box.Top, RoundRectSpans(Box, EW, EH));
  TRect In = Box;
  InflateRect(In, -PW, -PW);
  // The inner shape has corners smaller by the pen width on each side, which keeps the outline
  // about equally thick around the curve. Without a pen it is the outer shape itself.
  TRegionData Inner = PW ? RegionFromSpans(In.Top, RoundRectSpans(In, EW - 2 * PW, EH - 2 * PW)) : Outer;
  DrawSpanShape(*D, Outer, Inner);
  return TRUE;
}

// The outline is the difference between two ellipses, the second in a box reduced by the pen width
// on each side.
BOOL Ellipse(HDC DC, int L, int T, int R, int B) {
  DC_OR(FALSE)
  TRect Box = D->ToTargetRect(Rect(L, T, R, B));
  int PW = PenWidth(*D);
  TRegionData Outer = RegionFromSpans(Box.Top, EllipseSpans(Box));
  TRect In = Box;
  InflateRect(In, -PW, -PW);
  TRegionData Inner = PW ? RegionFromSpans(In.Top, EllipseSpans(In)) : Outer;
  DrawSpanShape(*D, Outer, Inner);
  return TRUE;
}

namespace {
// Points along an elliptical arc from angle of (X1,Y1) counter-clockwise to (X2,Y2).
std::vector<TPoint> ArcPoints(const TRect& Box, TPoint P1, TPoint P2) {
  double A = Box.Width() / 2.0, B = Box.Height() / 2.0, CX = Box.Left + A, CY = Box.Top + B;
  // Finds where the rays from the centre through P1 and P2 meet the ellipse. Scaling by A and B
  // turns the direction into the ellipse's own parameter angle, and Y is negated because it grows
  // downwards on the surface.
  double T1 = std::atan2(-(P1.Y - CY) * A, (P1.X - CX) * B), T2 = std::atan2(-(P2.Y - CY) * A, (P2.X - CX) * B);
  // Makes the sweep positive, which fixes its direction as counter-clockwise. Two equal angles
  // become a full turn, so identical start and end points draw the whole ellipse.
  if (T2 <= T1) T2 += 2 * std::numbers::pi;
  // About one step per pixel of arc length: for a 20 x 20 box and half a turn, 20 * pi / 2 gives
  // 31 steps. The minimum of 8 keeps tiny arcs curved.
  int Steps = std::max(8, static_cast<int>((A + B) * (T2 - T1) / 2));
  std::vector<TPoint> Pts;
  for (int I = 0; I <= Steps; ++I) {
    double T = T1 + (T2 - T1) * I / Steps;
    Pts.push_back({static_cast<int>(std::lround(CX + A * std::cos(T))), static_cast<int>(std::lround(CY - B * std::sin(T)))});
  }
  return Pts;
}
// Shared by Arc, Pie and Chord through Kind: 0 is an open curve, 1 is closed through the centre
// and 2 is closed by a straight line. Kinds above 0 are also filled.
BOOL ArcShape(HDC DC, int L, int T, int R, int B, int X1, int Y1, int X2, int Y2, int Kind) {
  TDC* D = FindDC(DC);
  if (!D) return FALSE;
  TRect Box = D->ToTargetRect(Rect(L, T, R, B));
  auto Pts = ArcPoints(Box, D->ToTarget(X1, Y1), D->ToTarget(X2, Y2));
  // With the centre added as the last point, the closing line and the one before it become the two
  // straight sides of the pie.
  if (Kind == 1) Pts.push_back({Box.Left + Box.Width() / 2, Box.Top + Box.Height() / 2});  // pie
  if (Kind > 0) FillTargetRegion(*D, PolygonRegion(Pts, ALTERNATE), CurrentBrush(*D).get(), D->S.Rop2);
  auto P = CurrentPen(*D);
  if (PenDraws(P.get())) {
    int Step = 0;
    std::size_t N = Pts.size();
    for (std::size_t I = 0; I + 1 < N; ++I) TargetLine(*D, Pts[I], Pts[I + 1], P.get(), D->S.Rop2, Step);
    if (Kind > 0) TargetLine(*D, Pts[N - 1], Pts[0], P.get(), D->S.Rop2, Step);
  }
  return TRUE;
}
}  // namespace

BOOL Arc(HDC DC, int L, int T, int R, int B, int X1, int Y1, int X2, int Y2) { return ArcShape(DC, L, T, R, B, X1, Y1, X2, Y2, 0); }
BOOL Pie(HDC DC, int L, int T, int R, int B, int X1, int Y1, int X2, int Y2) { return ArcShape(DC, L, T, R, B, X1, Y1, X2, Y2, 1); }
BOOL Chord(HDC DC, int L, int T, int R, int B, int X1, int Y1, int X2, int Y2) { return ArcShape(DC, L, T, R, B, X1, Y1, X2, Y2, 2); }

// Takes a start point and three more for each curve, so N must be 4, 7, 10 and so on; the end of
// one curve is the start of the next. Each is split into 16 straight parts, so 7 points become 33
// for Polyline, which also does the mapping.
BOOL PolyBezier(HDC DC, const TPoint* P, DWORD N) {
  if (!P || N < 4 || (N - 1) % 3) return FALSE;
  std::vector<TPoint> Pts{P[0]};
  for (DWORD I = 0; I + 3 < N; I += 3) {
    for (int S = 1; S <= 16; ++S) {
      double T = S / 16.0, U = 1 - T;
      double X = U * U * U * P[I].X + 3 * U * U * T * P[I + 1].X + 3 * U * T * T * P[I + 2].X + T * T * T * P[I + 3].X;
      double Y = U * U * U * P[I].Y + 3 * U * U * T * P[I + 1].Y + 3 * U * T * T * P[I + 2].Y + T * T * T * P[I + 3].Y;
      Pts.push_back({static_cast<int>(std::lround(X)), static_cast<int>(std::lround(Y))});
    }
  }
  return Polyline(DC, Pts.data(), static_cast<int>(Pts.size()));
}

// Returns the colour actually stored, which on a monochrome surface is black or white. CLR_INVALID
// means a bad DC or a point outside the clip, and SetPixelV turns that into FALSE.
COLORREF SetPixel(HDC DC, int X, int Y, COLORREF C) {
  DC_OR(CLR_INVALID)
  TPoint P = D->ToTarget(X, Y);
  if (!D->EffClip().Contains(P.X, P.Y)) return CLR_INVALID;
  std::uint32_t Px = ColorToPixel(C);
  if (D->Target->Mono) Px = GetNearestColor(DC, C) ? 0xFFFFFFFFu : 0xFF000000u;
  D->Target->Row(P.Y)[P.X] = Px;
  D->Touch(Rect(P.X, P.Y, P.X + 1, P.Y + 1));
  return PixelToColor(Px);
}
BOOL SetPixelV(HDC DC, int X, int Y, COLORREF C) { return SetPixel(DC, X, Y, C) != CLR_INVALID; }
// Reads obey the clip as well: a pixel that exists but is clipped away gives CLR_INVALID.
COLORREF GetPixel(HDC DC, int X, int Y) {
  DC_OR(CLR_INVALID)
  TPoint P = D->ToTarget(X, Y);
  if (!D->EffClip().Contains(P.X, P.Y)) return CLR_INVALID;
  return PixelToColor(D->Target->Row(P.Y)[P.X]);
}

int FillRect(HDC DC, const TRect* R, HBRUSH Brush) {
  TDC* D = FindDC(DC);
  if (!D || !R) return 0;
  std::shared_ptr<TBrushObj> B;
  // (HBRUSH)(COLOR_xxx + 1) names a system colour, as class backgrounds do.
  std::uintptr_t Id = HandleId(Brush);
  // For example, COLOR_WINDOW + 1 is 6 and gives system colour 5. Handles made here start at
  // 0x20000, so a real brush isn't mistaken for an index.
  if (Id > 0 && Id <= COLOR_ENDCOLORS + 1)
    B = GdiAs<TBrushObj>(GetSysColorBrush(static_cast<int>(Id - 1)), OBJ_BRUSH);
  else
    B = GdiAs<TBrushObj>(Brush, OBJ_BRUSH);
  if (!B) return 0;
  FillTargetRect(*D, D->ToTargetRect(*R), B.get(), R2_COPYPEN);
  return 1;
}

// Draws a frame one pixel thick whatever the mapping mode, since the edges are built after the
// conversion to target pixels. The side strips leave out the top and bottom rows, which are
// already covered.
int FrameRect(HDC DC, const TRect* R, HBRUSH Brush) {
  TDC* D = FindDC(DC);
  auto B = GdiAs<TBrushObj>(Brush, OBJ_BRUSH);
  if (!D || !R || !B) return 0;
  TRect T = D->ToTargetRect(*R);
  if (IsRectEmpty(T)) return 1;
  FillTargetRect(*D, Rect(T.Left, T.Top, T.Right, T.Top + 1), B.get(), R2_COPYPEN);
  FillTargetRect(*D, Rect(T.Left, T.Bottom - 1, T.Right, T.Bottom), B.get(), R2_COPYPEN);
  FillTargetRect(*D, Rect(T.Left, T.Top + 1, T.Left + 1, T.Bottom - 1), B.get(), R2_COPYPEN);
  FillTargetRect(*D, Rect(T.Right - 1, T.Top + 1, T.Right, T.Bottom - 1), B.get(), R2_COPYPEN);
  return 1;
}

// R2_NOT flips the colour bits, so calling this twice on the same rectangle with the same clip
// restores the pixels.
BOOL InvertRect(HDC DC, const TRect* R) {
  TDC* D = FindDC(DC);
  if (!D || !R) return FALSE;
  auto B = GdiAs<TBrushObj>(GetStockObject(BLACK_BRUSH), OBJ_BRUSH);
  FillTargetRect(*D, D->ToTargetRect(*R), B.get(), R2_NOT);
  return TRUE;
}

BOOL DrawFocusRect(HDC DC, const TRect* R) {
  TDC* D = FindDC(DC);
  if (!D || !R) return FALSE;
  TRect T = D->ToTargetRect(*R);
  // Every other pixel, inverted with XOR against white-on-black so a second call
  // restores the pixels.
  auto Dot = [&](int X, int Y) {
    if (!D->EffClip().Contains(X, Y)) return;
    std::uint32_t& P = D->Target->Row(Y)[X];
    P = Rop2Pixel(R2_XORPEN, 0xFFFFFF, P);
    D->Touch(Rect(X, Y, X + 1, Y + 1));
  };
  // A pixel is drawn when its distance from the top left corner, X plus Y, is even, so the dots
  // run on around the corners. The side loop leaves out the top and bottom rows, and the tests for
  // a second edge skip edges that coincide: a pixel hit twice by XOR would disappear.
  for (int X = T.Left; X < T.Right; ++X) {
    if (((X - T.Left) & 1) == 0) Dot(X, T.Top);
    if (T.Bottom - 1 > T.Top && ((X - T.Left + T.Bottom - 1 - T.Top) & 1) == 0) Dot(X, T.Bottom - 1);
  }
  for (int Y = T.Top + 1; Y < T.Bottom - 1; ++Y) {
    if (((Y - T.Top) & 1) == 0) Dot(T.Left, Y);
    if (T.Right - 1 > T.Left && ((Y - T.Top + T.Right - 1 - T.Left) & 1) == 0) Dot(T.Right - 1, Y);
  }
  return TRUE;
}

// Fills from a start point through the four direct neighbours. With FLOODFILLSURFACE it spreads
// over pixels of colour C; otherwise it spreads until it meets colour C. A start point outside the
// clip fails.
BOOL ExtFloodFill(HDC DC, int X, int Y, COLORREF C, UINT Type) {
  DC_OR(FALSE)
  TPoint S = D->ToTarget(X, Y);
  const TRegionData& Clip = D->EffClip();
  if (!Clip.Contains(S.X, S.Y)) return FALSE;
  std::uint32_t Ref = ColorToPixel(C) & 0xFFFFFF;
  auto Fillable = [&](int PX, int PY) {
    if (!Clip.Contains(PX, PY)) return false;
    std::uint32_t V = D->Target->Row(PY)[PX] & 0xFFFFFF;
    return Type == FLOODFILLSURFACE ? V == Ref : V != Ref;
  };
  auto Brush = CurrentBrush(*D);
  std::uint32_t Fill;
  if (!BrushPixel(*D, Brush.get(), S.X, S.Y, Fill)) return FALSE;
  // The start pixel already has the fill colour, so a surface fill is reported as done without a
  // search.
  if ((Fill & 0xFFFFFF) == (D->Target->Row(S.Y)[S.X] & 0xFFFFFF) && Type == FLOODFILLSURFACE) return TRUE;
  // Pixels are marked first and painted in a second pass. Painting during the search would change
  // the colours that Fillable compares and could stop the fill early or let it run on.
  std::vector<bool> Seen(static_cast<std::size_t>(D->Target->Width) * D->Target->Height);
  std::vector<TPoint> Stack{S};
  while (!Stack.empty()) {
    TPoint P = Stack.back();
    Stack.pop_back();
    // Neighbours are pushed without a check, so the bounds are tested when a point is taken off,
    // before it is used as an index into Seen.
    if (P.X < 0 || P.Y < 0 || P.X >= D->Target->Width || P.Y >= D->Target->Height) continue;
    std::size_t K = static_cast<std::size_t>(P.Y) * D->Target->Width + P.X;
    if (Seen[K] || !Fillable(P.X, P.Y)) continue;
    Seen[K] = true;
    Stack.push_back({P.X + 1, P.Y});
    Stack.push_back({P.X - 1, P.Y});
    Stack.push_back({P.X, P.Y + 1});
    Stack.push_back({P.X, P.Y - 1});
  }
  for (int PY = 0; PY < D->Target->Height; ++PY)
    for (int PX = 0; PX < D->Target->Width; ++PX)
      if (Seen[static_cast<std::size_t>(PY) * D->Target->Width + PX]) {
        std::uint32_t V;
        if (BrushPixel(*D, Brush.get(), PX, PY, V)) D->Target->Row(PY)[PX] = V | 0xFF000000u;
        D->Touch(Rect(PX, PY, PX + 1, PY + 1));
      }
  return TRUE;
}
BOOL FloodFill(HDC DC, int X, int Y, COLORREF C) { return ExtFloodFill(DC, X, Y, C, FLOODFILLBORDER); }

// =========================================================================================
// Blits

namespace {

// A ternary raster operation applied to 24 bits: the rop's high byte is the truth
// table indexed by (pattern << 2) | (source << 1) | destination.
inline std::uint32_t Rop3(BYTE Op, std::uint32_t P, std::uint32_t S, std::uint32_t D) {
  switch (Op) {
    case 0xCC: return S;
    case 0xF0: return P;
    case 0xAA: return D;
    case 0x66: return S ^ D;
    case 0x5A: return P ^ D;
    case 0x55: return ~D;
    case 0x88: return S & D;
    case 0xEE: return S | D;
    case 0x33: return ~S;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    default: break;
  }
  std::uint32_t R = 0;
  for (int I = 0; I < 8; ++I) {
    if (!((Op >> I) & 1)) continue;
    std::uint32_t M = ((I & 4) ? P : ~P) & ((I & 2) ? S : ~S) & ((I & 1) ? D : ~D);
    R |= M;
  }
  return R;
}

// An operand matters if the table's halves for its bit being 1 and 0 differ. For 0x5A both sides
// are 0x12, so the source isn't used; for 0xCC they are 0x33 and 0, so it is. The pattern test
// compares the high and low four bits in the same way.
inline bool RopUsesSource(BYTE Op) { return ((Op >> 2) & 0x33) != (Op & 0x33); }
inline bool RopUsesPattern(BYTE Op) { return ((Op >> 4) & 0x0F) != (Op & 0x0F); }

// Source colour conversions between monochrome and colour surfaces, as the
// platform does: colour to mono compares with the source DC's background colour;
// mono to colour maps 0 to the destination's text colour and 1 to its background.
inline std::uint32_t ConvertSource(std::uint32_t S, const TDC* Src, const TDC* Dst) {
  bool SM = Src->Target->Mono, DM = Dst->Target->Mono;
  if (SM == DM) return S;
  if (DM) return (S & 0xFFFFFF) == (ColorToPixel(Src->S.BkColor) & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u;
  return (S & 0xFFFFFF) ? ColorToPixel(Dst->S.BkColor) : ColorToPixel(Dst->S.TextColor);
}

template <class PixelFn>
BOOL GenericBlt(TDC* Dst, int X, int Y, int W, int H, TDC* Src, int XS, int YS, int WS_, int HS, PixelFn&& Fn) {
  // A negative extent runs from the origin pixel backwards and includes it, as the
  // platform mirrors: (X, W = -N) covers X - N + 1 .. X.
  auto Span = [](TDC* D, int X0, int Y0, int CX, int CY) {
    TPoint A = D->ToTarget(X0, Y0), B = D->ToTarget(X0 + CX, Y0 + CY);
    TRect R = Rect(std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y));
    if (CX < 0) OffsetRect(R, 1, 0);
    if (CY < 0) OffsetRect(R, 0, 1);
    return R;
  };
  TRect DR = Span(Dst, X, Y, W, H);
  if (IsRectEmpty(DR)) return TRUE;
  // Mirroring depends on the two signs differing; if both extents are negative the flips cancel
  // out.
  bool FlipX = (W < 0) != (WS_ < 0), FlipY = (H < 0) != (HS < 0);
  TRect SR;
  if (Src) {
    SR = Span(Src, XS, YS, WS_, HS);
    if (IsRectEmpty(SR)) return TRUE;
  }
  int DW = DR.Width(), DH = DR.Height();
  // Just the destination is clipped. The source is checked against its surface's size, not against
  // its clip, and target pixels whose source falls outside keep their value.
  for (const TRect& C : Dst->EffClip().Rects) {
    TRect I;
    if (!IntersectRect(I, DR, C)) continue;
    for (int Yd = I.Top; Yd < I.Bottom; ++Yd) {
      std::uint32_t* Row = Dst->Target->Row(Yd);
      int Ys = 0;
      const std::uint32_t* SRow = nullptr;
      if (Src) {
        int Off = Yd - DR.Top;
        if (FlipY) Off = DH - 1 - Off;
        // Picks the nearest source row by integer scaling: 2 rows stretched to 4 are read as 0, 0,
        // 1, 1. The product is formed in 64 bits so that large sizes don't overflow. Columns work
        // the same way below.
        Ys = SR.Top + static_cast<int>(static_cast<long long>(Off) * SR.Height() / DH);
        if (Ys < 0 || Ys >= Src->Target->Height) continue;
        SRow = Src->Target->Row(Ys);
      }
      for (int Xd = I.Left; Xd < I.Right; ++Xd) {
        std::uint32_t S = 0;
        if (Src) {
          int Off = Xd - DR.Left;
          if (FlipX) Off = DW - 1 - Off;
          int Xs = SR.Left + static_cast<int>(static_cast<long long>(Off) * SR.Width() / DW);
          if (Xs < 0 || Xs >= Src->Target->Width) continue;
          S = SRow[Xs];
        }
        Fn(Row[Xd], S, Xd, Yd);
      }
    }
    Dst->Touch(I);
  }
  return TRUE;
}

// Common path of BitBlt, StretchBlt and PatBlt. The operation's table byte, bits 16 to 23 of Rop,
// decides which operands are needed; needing a source without having one is a failure.
BOOL RopBlt(TDC* Dst, int X, int Y, int W, int H, TDC* Src, int XS, int YS, int WS_, int HS, DWORD Rop) {
  BYTE Op = static_cast<BYTE>((Rop >> 16) & 0xFF);
  bool UseSrc = RopUsesSource(Op), UsePat = RopUsesPattern(Op);
  if (UseSrc && !Src) return FALSE;
  auto Brush = CurrentBrush(*Dst);
  bool Mono = Dst->Target->Mono;
  auto Store = [Mono](std::uint32_t& Dp, std::uint32_t V) {
    V &= 0xFFFFFF;
    if (Mono) V = V ? 0xFFFFFF : 0;  // keep monochrome surfaces two-valued
    // Colour surfaces keep their high byte, as in Rop2Pixel; monochrome pixels are stored with it
    // set to 255.
    Dp = (Dp & 0xFF000000u) | V | (Mono ? 0xFF000000u : 0);
  };
  // A source that isn't needed is dropped, so its size and position can't cause pixels to be
  // skipped.
  if (!UseSrc) Src = nullptr;
  // A plain copy between surfaces of the same kind takes the whole 32-bit value, so the source's
  // high byte, which may hold alpha, is carried over. The general path below doesn't do that.
  if (Op == 0xCC && Src && Src->Target->Mono == Dst->Target->Mono)
    return GenericBlt(Dst, X, Y, W, H, Src, XS, YS, WS_, HS, [](std::uint32_t& Dp, std::uint32_t S, int, int) { Dp = S; });
  return GenericBlt(Dst, X, Y, W, H, Src, XS, YS, UseSrc ? WS_ : W, UseSrc ? HS : H,
                    [&](std::uint32_t& Dp, std::uint32_t S, int Xd, int Yd) {
                      std::uint32_t P = 0;
                      // Where the brush gives no colour, the pattern operand counts as 0.
                      if (UsePat && !BrushPixel(*Dst, Brush.get(), Xd, Yd, P)) P = 0;
                      if (Src) S = ConvertSource(S, Src, Dst);
                      Store(Dp, Rop3(Op, P, S, Dp));
                    });
}

}  // namespace

BOOL BitBlt(HDC DstH, int X, int Y, int W, int H, HDC SrcH, int XS, int YS, DWORD Rop) {
  TDC* Dst = FindDC(DstH);
  if (!Dst) return FALSE;
  TDC* Src = SrcH ? FindDC(SrcH) : nullptr;
  int SW = W, SH = H;
  if (Src && (Src->S.MapMode != MM_TEXT || Dst->S.MapMode != MM_TEXT)) {
    // Equal logical sizes in both DCs; the device sizes may differ.
    SW = W;
    SH = H;
  }
  return RopBlt(Dst, X, Y, W, H, Src, XS, YS, SW, SH, Rop);
}

BOOL StretchBlt(HDC DstH, int X, int Y, int W, int H, HDC SrcH, int XS, int YS, int SW, int SH, DWORD Rop) {
  TDC* Dst = FindDC(DstH);
  if (!Dst) return FALSE;
  return RopBlt(Dst, X, Y, W, H, SrcH ? FindDC(SrcH) : nullptr, XS, YS, SW, SH, Rop);
}

BOOL PatBlt(HDC DC, int X, int Y, int W, int H, DWORD Rop) {
  TDC* D = FindDC(DC);
  if (!D) return FALSE;
  BYTE Op = static_cast<BYTE>((Rop >> 16) & 0xFF);
  // There is no source DC here, so operations that read one are refused.
  if (RopUsesSource(Op)) return FALSE;
  return RopBlt(D, X, Y, W, H, nullptr, 0, 0, W, H, Rop);
}

// Copies the pixels whose colour differs from Key and leaves the others alone. The comparison uses
// the raw source pixel, before any conversion between monochrome and colour. Negative extents are
// refused, so this call doesn't mirror.
BOOL TransparentBlt(HDC DstH, int X, int Y, int W, int H, HDC SrcH, int XS, int YS, int SW, int SH, UINT Key) {
  TDC* Dst = FindDC(DstH);
  TDC* Src = FindDC(SrcH);
  if (!Dst || !Src || W < 0 || H < 0 || SW < 0 || SH < 0) return FALSE;
  std::uint32_t K = ColorToPixel(Key) & 0xFFFFFF;
  return GenericBlt(Dst, X, Y, W, H, Src, XS, YS, SW, SH, [&](std::uint32_t& Dp, std::uint32_t S, int, int) {
    if ((S & 0xFFFFFF) != K) Dp = ConvertSource(S, Src, Dst) | 0xFF000000u;
  });
}

// Chooses between two raster operations for each pixel: bits 16 to 23 of Rop apply where the mask
// is 1 and bits 24 to 31 where it is 0. Without a mask bitmap it becomes a BitBlt with the first
// one. A mask that isn't monochrome is refused.
BOOL MaskBlt(HDC DstH, int X, int Y, int W, int H, HDC SrcH, int XS, int YS, HBITMAP Mask, int XM, int YM, DWORD Rop) {
  TDC* Dst = FindDC(DstH);
  if (!Dst) return FALSE;
  auto M = Mask ? GdiAs<TBitmapObj>(Mask, OBJ_BITMAP) : nullptr;
  if (!M) return BitBlt(DstH, X, Y, W, H, SrcH, XS, YS, Rop & 0xFFFFFF);
  if (!M->Px->Mono) return FALSE;
  TDC* Src = SrcH ? FindDC(SrcH) : nullptr;
  BYTE Fore = static_cast<BYTE>((Rop >> 16) & 0xFF), Back = static_cast<BYTE>((Rop >> 24) & 0xFF);
  auto Brush = CurrentBrush(*Dst);
  TRect DR = Dst->ToTargetRect(Bounds(X, Y, W, H));
  TPoint SO = Src ? Src->ToTarget(XS, YS) : TPoint{};
  for (const TRect& C : Dst->EffClip().Rects) {
    TRect I;
    if (!IntersectRect(I, DR, C)) continue;
    for (int Yd = I.Top; Yd < I.Bottom; ++Yd)
      for (int Xd = I.Left; Xd < I.Right; ++Xd) {
        // Mask and source are read one to one with target pixels, without scaling. Positions
        // outside the mask count as 0 and so use the background operation.
        int MX = XM + Xd - DR.Left, MY = YM + Yd - DR.Top;
        bool Bit = MX >= 0 && MY >= 0 && MX < M->Px->Width && MY < M->Px->Height && (M->Px->Row(MY)[MX] & 0xFFFFFF);
        BYTE Op = Bit ? Fore : Back;
        std::uint32_t S = 0, P = 0;
        if (Src) {
          int SX = SO.X + Xd - DR.Left, SY = SO.Y + Yd - DR.Top;
          if (SX < 0 || SY < 0 || SX >= Src->Target->Width || SY >= Src->Target->Height) continue;
          S = ConvertSource(Src->Target->Row(SY)[SX], Src, Dst);
        }
        if (!BrushPixel(*Dst, Brush.get(), Xd, Yd, P)) P = 0;
        std::uint32_t& Dp = Dst->Target->Row(Yd)[Xd];
        Dp = (Dp & 0xFF000000u) | (Rop3(Op, P, S, Dp) & 0xFFFFFF);
      }
    Dst->Touch(I);
  }
  return TRUE;
}

// Blends the source over the destination with a constant alpha and, if AC_SRC_ALPHA is set, also
// the alpha of each source pixel. Other blend operations and negative extents are refused.
BOOL AlphaBlend(HDC DstH, int X, int Y, int W, int H, HDC SrcH, int XS, int YS, int SW, int SH, BLENDFUNCTION BF) {
  TDC* Dst = FindDC(DstH);
  TDC* Src = FindDC(SrcH);
  if (!Dst || !Src || W < 0 || H < 0 || SW < 0 || SH < 0 || BF.BlendOp != AC_SRC_OVER) return FALSE;
  unsigned CA = BF.SourceConstantAlpha;
  bool PerPixel = (BF.AlphaFormat & AC_SRC_ALPHA) != 0;
  return GenericBlt(Dst, X, Y, W, H, Src, XS, YS, SW, SH, [&](std::uint32_t& Dp, std::uint32_t S, int, int) {
    // Per-pixel alpha: the source is premultiplied; result = S*CA + D*(1 - Sa*CA).
    unsigned SA = PerPixel ? (S >> 24) * CA / 255 : CA;
    auto Ch = [&](int Shift) {
      unsigned Sc = (S >> Shift) & 0xFF, Dc = (Dp >> Shift) & 0xFF;
      unsigned Sp = PerPixel ? Sc * CA / 255 : Sc * CA / 255;
      // The sum can pass 255 when a source isn't really premultiplied, so it is limited; otherwise
      // it would spill into the next channel.
      unsigned V = Sp + Dc * (255 - SA) / 255;
      return std::min(255u, V) << Shift;
    };
    unsigned DA = (Dp >> 24) & 0xFF;
    unsigned OA = std::min(255u, SA + DA * (255 - SA) / 255);
    Dp = (OA << 24) | Ch(16) | Ch(8) | Ch(0);
  });
}

BOOL GradientFill(HDC DC, const TRIVERTEX* V, ULONG NV, const void* Mesh, ULONG NM, ULONG Mode) {
  TDC* D = FindDC(DC);
  if (!D || !V || !Mesh) return FALSE;
  // Vertex colours have 16 bits per channel. Dividing by 256 brings them to the 0..255 range of a
  // pixel: 0xFF00 becomes 255.
  auto Col = [](const TRIVERTEX& T) { return std::array<double, 3>{T.Red / 256.0, T.Green / 256.0, T.Blue / 256.0}; };
  // Checks the clip for each pixel, so the loops below may run over bounding boxes. It doesn't
  // mark the area as changed; that is done once per mesh element.
  auto Put = [&](int Xt, int Yt, double R, double Gc, double B) {
    if (!D->EffClip().Contains(Xt, Yt)) return;
    D->Target->Row(Yt)[Xt] = 0xFF000000u | (static_cast<std::uint32_t>(std::clamp(R, 0.0, 255.0)) << 16) |
                             (static_cast<std::uint32_t>(std::clamp(Gc, 0.0, 255.0)) << 8) |
                             static_cast<std::uint32_t>(std::clamp(B, 0.0, 255.0));
  };
  if (Mode == GRADIENT_FILL_RECT_H || Mode == GRADIENT_FILL_RECT_V) {
    auto* GR = static_cast<const GRADIENT_RECT*>(Mesh);
    for (ULONG I = 0; I < NM; ++I) {
      // Indices come from the caller's mesh and must lie below NV. A bad one ends the call with
      // FALSE, but elements before it are already drawn.
      if (GR[I].UpperLeft >= NV || GR[I].LowerRight >= NV) return FALSE;
      const TRIVERTEX &A = V[GR[I].UpperLeft], &B = V[GR[I].LowerRight];
      TRect T = D->ToTargetRect(Rect(A.x, A.y, B.x, B.y));
      auto CA = Col(A), CB = Col(B);
      bool Horz = Mode == GRADIENT_FILL_RECT_H;
      int Len = Horz ? T.Width() : T.Height();
      TRect Bounds_ = D->EffClip().Bounds();
      TRect I2;
      if (!IntersectRect(I2, T, Bounds_)) continue;
      for (int Y = I2.Top; Y < I2.Bottom; ++Y)
        for (int X = I2.Left; X < I2.Right; ++X) {
          // Dividing by Len - 1 makes the first pixel take A's colour and the last one B's. Over 5
          // columns F is 0, 0.25, 0.5, 0.75 and 1. A single column would divide by zero and uses
          // A.
          double F = Len > 1 ? static_cast<double>(Horz ? X - T.Left : Y - T.Top) / (Len - 1) : 0;
          Put(X, Y, CA[0] + (CB[0] - CA[0]) * F, CA[1] + (CB[1] - CA[1]) * F, CA[2] + (CB[2] - CA[2]) * F);
        }
      D->Touch(I2);
    }
    return TRUE;
  }
  if (Mode == GRADIENT_FILL_TRIANGLE) {
    auto* GT = static_cast<const GRADIENT_TRIANGLE*>(Mesh);
    for (ULONG I = 0; I < NM; ++I) {
      if (GT[I].Vertex1 >= NV || GT[I].Vertex2 >= NV || GT[I].Vertex3 >= NV) return FALSE;
      const TRIVERTEX* T3[3] = {&V[GT[I].Vertex1], &V[GT[I].Vertex2], &V[GT[I].Vertex3]};
      TPoint P[3];
      for (int K = 0; K < 3; ++K) P[K] = D->ToTarget(T3[K]->x, T3[K]->y);
      // Twice the signed area of the triangle. Zero means that the corners lie on one line, where
      // there is nothing to fill and the weights would divide by zero. The sign cancels out below,
      // so the corners may come in either order.
      double Den = static_cast<double>((P[1].Y - P[2].Y) * (P[0].X - P[2].X) + (P[2].X - P[1].X) * (P[0].Y - P[2].Y));
      if (Den == 0) continue;
      int X0 = std::min({P[0].X, P[1].X, P[2].X}), X1 = std::max({P[0].X, P[1].X, P[2].X});
      int Y0 = std::min({P[0].Y, P[1].Y, P[2].Y}), Y1 = std::max({P[0].Y, P[1].Y, P[2].Y});
      auto C0 = Col(*T3[0]), C1 = Col(*T3[1]), C2 = Col(*T3[2]);
      for (int Y = Y0; Y < Y1; ++Y)
        for (int X = X0; X < X1; ++X) {
          double PX = X + 0.5, PY = Y + 0.5;
          // L0, L1 and L2 are the weights of the three corners at the pixel's centre and add up to
          // 1. A negative weight means that the centre is outside; inside, they mix the corner
          // colours.
          double L0 = ((P[1].Y - P[2].Y) * (PX - P[2].X) + (P[2].X - P[1].X) * (PY - P[2].Y)) / Den;
          double L1 = ((P[2].Y - P[0].Y) * (PX - P[2].X) + (P[0].X - P[2].X) * (PY - P[2].Y)) / Den;
          double L2 = 1 - L0 - L1;
          if (L0 < 0 || L1 < 0 || L2 < 0) continue;
          Put(X, Y, L0 * C0[0] + L1 * C1[0] + L2 * C2[0], L0 * C0[1] + L1 * C1[1] + L2 * C2[1],
              L0 * C0[2] + L1 * C1[2] + L2 * C2[2]);
        }
      D->Touch(Rect(X0, Y0, X1, Y1));
    }
    return TRUE;
  }
  return FALSE;
}

// ---- Scrolling pixels --------------------------------------------------------------

BOOL ScrollDC(HDC DC, int DX, int DY, const TRect* Scroll, const TRect* Clip, HRGN Update, TRect* UpdRect) {
  TDC* D = FindDC(DC);
  if (!D) return FALSE;
  TRect Cl = D->EffClip().Bounds();
  TRect Src = Scroll ? D->ToTargetRect(*Scroll) : Cl;
  TRect ClipR = Clip ? D->ToTargetRect(*Clip) : Src;
  // Pixels come from the visible part of the source; where they land must be in the
  // clip. What is exposed in the clip and not covered by moved visible pixels needs
  // repainting.
  TRegionData Vis = CombineRegions(D->EffClip(), TRegionData::FromRect(Src), RGN_AND);
  TRegionData Moved = Vis;
  Moved.Offset(DX, DY);
  TRegionData Dest = CombineRegions(Moved, TRegionData::FromRect(ClipR), RGN_AND);
  // The landing area is clipped again, since pixels moved from a visible place may end up under
  // something that covers the window.
  Dest = CombineRegions(Dest, D->EffClip(), RGN_AND);
  TPixels& P = *D->Target;
  // Source and destination usually overlap, so the pixels are gathered in a buffer before the
  // first one is written. Copying in place could read pixels that were already overwritten.
  std::vector<std::uint32_t> Copy;
  TRect Bx = Dest.Bounds();
  if (!IsRectEmpty(Bx)) {
    Copy.resize(static_cast<std::size_t>(Bx.Width()) * Bx.Height());
    for (int Y = Bx.Top; Y < Bx.Bottom; ++Y)
      for (int X = Bx.Left; X < Bx.Right; ++X) {
        int SX = X - DX, SY = Y - DY;
        Copy[static_cast<std::size_t>(Y - Bx.Top) * Bx.Width() + (X - Bx.Left)] =
            (SX >= 0 && SY >= 0 && SX < P.Width && SY < P.Height) ? P.Row(SY)[SX] : 0;
      }
    for (const TRect& R : Dest.Rects)
      for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
          P.Row(Y)[X] = Copy[static_cast<std::size_t>(Y - Bx.Top) * Bx.Width() + (X - Bx.Left)];
    D->Touch(Bx);
  }
  TRegionData Exposed = CombineRegions(CombineRegions(TRegionData::FromRect(ClipR), TRegionData::FromRect(Src), RGN_AND),
                                       Dest, RGN_DIFF);
  // Back to device coordinates of the DC (the window's client coordinates).
  Exposed.Offset(-D->DevOrigin.X, -D->DevOrigin.Y);
  // Update must be an existing region; its old content is replaced. It and UpdRect are both in
  // device coordinates, not logical ones.
  if (Update) SetRegionData(Update, Exposed);
  if (UpdRect) *UpdRect = Exposed.Bounds();
  return TRUE;
}

namespace wininternal {
// Inverts the caret's pixels, so the same call with the same rectangle hides it again as long as
// nothing was drawn there in between. The DC is clipped against sibling and child windows and must
// be released on each call.
void InvertCaretRect(HWND Wnd, const TRect& R) {
  HDC DC = GetDCEx(Wnd, nullptr, DCX_CLIPSIBLINGS | DCX_CLIPCHILDREN);
  if (!DC) return;
  PatBlt(DC, R.Left, R.Top, R.Width(), R.Height(), DSTINVERT);
  ReleaseDC(Wnd, DC);
}
}  // namespace wininternal
