// The caret (one per thread, blinking on a virtual-time timer headless), cursors
// and icons.
#include <algorithm>
#include <map>
#include <memory>

#include "platform/win/GdiInternal.h"
#include "platform/win/WinManagerState.h"
#include "platform/win/Windows.h"

using namespace wininternal;

namespace {

// Draws and blinks a text caret by inverting pixels, and hands out cursor and icon handles with
// the code that copies and draws them. Show, hide, move and paint calls adjust one shared caret
// record, then reach the screen through DrawCaretNow, which toggles the pixels when the wanted
// state differs from the recorded one. Hiding for a paint must be paired with showing again
// afterwards, since both work on a counter. Icons and cursors share one table keyed by handle id;
// its records own copies of the bitmaps, so destroying a handle deletes them.
constexpr std::uintptr_t kCaretTimer = 0xCA01;

// Drawing the caret twice takes it away: a bitmap caret is combined by XOR, the
// grey caret ((HBITMAP)1) inverts through a half-tone pattern, the plain one
// inverts its rectangle.
void DrawCaretNow(bool On) {
  auto& C = WS().Caret;
  // Drawing is a toggle, so a repeated request for the same state must stop here; a second XOR
  // would wipe a caret that should stay.
  if (!C.Wnd || C.Drawn == On) return;
  std::uintptr_t B = HandleId(C.Bitmap);
  if (B > 1 && GetObjectType(C.Bitmap) == OBJ_BITMAP) {
    HDC DC = GetDCEx(C.Wnd, nullptr, DCX_CLIPSIBLINGS | DCX_CLIPCHILDREN);
    HDC Mem = CreateCompatibleDC(DC);
    HGDIOBJ Old = SelectObject(Mem, C.Bitmap);
    BitBlt(DC, C.Pos.X, C.Pos.Y, C.Width, C.Height, Mem, 0, 0, SRCINVERT);
    SelectObject(Mem, Old);
    DeleteDC(Mem);
    ReleaseDC(C.Wnd, DC);
  } else if (B == 1) {
    HDC DC = GetDCEx(C.Wnd, nullptr, DCX_CLIPSIBLINGS | DCX_CLIPCHILDREN);
    const BYTE Checks[8] = {0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0};  // word-aligned rows of a checkerboard
    HBITMAP Pat = CreateBitmap(8, 4, 1, 1, Checks);
    HBRUSH Br = CreatePatternBrush(Pat);
    SetTextColor(DC, RGB(255, 255, 255));  // 0 bits
    SetBkColor(DC, 0);                     // 1 bits: no change under XOR
    HGDIOBJ Old = SelectObject(DC, Br);
    PatBlt(DC, C.Pos.X, C.Pos.Y, C.Width, C.Height, PATINVERT);
    SelectObject(DC, Old);
    DeleteObject(Br);
    DeleteObject(Pat);
    ReleaseDC(C.Wnd, DC);
  } else {
    InvertCaretRect(C.Wnd, Bounds(C.Pos.X, C.Pos.Y, C.Width, C.Height));
  }
  C.Drawn = On;
}

bool CaretShouldShow() {
  auto& C = WS().Caret;
  return C.Wnd && C.HideCount <= 0 && C.PaintHidden == 0 && IsWindowVisible(C.Wnd);
}

// Starts a fresh blink period, dropping the time already run, so a caret just shown or moved stays
// lit for a full interval. An interval of 0 or 0xFFFFFFFF leaves the timer off and the caret
// steady.
void RestartBlink() {
  KillInternalTimer(kCaretTimer);
  UINT T = GetCaretBlinkTime();
  if (!WS().Caret.Wnd || T == 0 || T == 0xFFFFFFFF) return;
  SetInternalTimer(kCaretTimer, T, [](TTimer&) {
    auto& C = WS().Caret;
    if (!CaretShouldShow()) {
      DrawCaretNow(false);
      return;
    }
    DrawCaretNow(!C.Drawn);
  });
}

}  // namespace

namespace wininternal {
void RestartCaretBlink() { RestartBlink(); }
// Takes the caret off the screen when the painted window is the caret's window, its ancestor or
// its descendant. Nested paints count up in PaintHidden, and just the first one erases.
void HideCaretForPaint(HWND Wnd) {
  auto& C = WS().Caret;
  if (!C.Wnd || (C.Wnd != Wnd && !IsChild(Wnd, C.Wnd) && !IsChild(C.Wnd, Wnd))) return;
  if (C.PaintHidden++ == 0) DrawCaretNow(false);
}
void ShowCaretAfterPaint(HWND Wnd) {
  auto& C = WS().Caret;
  // A zero count means no hide is outstanding; stepping below it would leave PaintHidden non-zero
  // and keep the caret from showing.
  if (!C.Wnd || (C.Wnd != Wnd && !IsChild(Wnd, C.Wnd) && !IsChild(C.Wnd, Wnd)) || C.PaintHidden == 0) return;
  if (--C.PaintHidden == 0 && CaretShouldShow()) DrawCaretNow(true);
}
}  // namespace wininternal

// Replaces the thread's caret. The bitmap handle is stored without a copy, so the caller must keep
// the bitmap alive as long as the caret. Its own size overrides W and H.
BOOL CreateCaret(HWND Wnd, HBITMAP Bmp, int W, int H) {
  if (!IsWindow(Wnd)) return FALSE;
  DestroyCaret();
  auto& C = WS().Caret;
  C = TCaret{};
  C.Wnd = Wnd;
  C.Bitmap = Bmp;
  std::uintptr_t BId = HandleId(Bmp);
  if (Bmp && BId > 1) {
    BITMAP BM;
    if (GetObjectW(Bmp, sizeof BM, &BM)) {
      W = BM.bmWidth;
      H = BM.bmHeight;
    }
  }
  C.Width = W > 0 ? W : GetSystemMetrics(SM_CXBORDER);
  C.Height = H > 0 ? H : GetSystemMetrics(SM_CYBORDER);
  RestartBlink();
  return TRUE;
}

BOOL DestroyCaret() {
  auto& C = WS().Caret;
  if (!C.Wnd) return FALSE;
  // Erasing needs the old position, size and bitmap, so it comes before the record is cleared.
  DrawCaretNow(false);
  C = TCaret{};
  KillInternalTimer(kCaretTimer);
  return TRUE;
}

// A null Wnd stands for whichever window owns the caret. Each call undoes one HideCaret: from a
// count of 0, two hides and one show leave HideCount at 1, and the caret stays hidden though the
// result is TRUE.
BOOL ShowCaret(HWND Wnd) {
  auto& C = WS().Caret;
  if (!C.Wnd || (Wnd && Wnd != C.Wnd)) return FALSE;
  if (C.HideCount > 0) --C.HideCount;
  if (CaretShouldShow()) {
    DrawCaretNow(true);
    RestartBlink();
  }
  return TRUE;
}

BOOL HideCaret(HWND Wnd) {
  auto& C = WS().Caret;
  if (!C.Wnd || (Wnd && Wnd != C.Wnd)) return FALSE;
  ++C.HideCount;
  DrawCaretNow(false);
  return TRUE;
}

BOOL SetCaretPos(int X, int Y) {
  auto& C = WS().Caret;
  if (!C.Wnd) return FALSE;
  if (C.Pos.X == X && C.Pos.Y == Y) return TRUE;
  bool Was = C.Drawn;
  // The erase must hit the same pixels as the drawing did, so it runs before Pos changes.
  DrawCaretNow(false);
  C.Pos = {X, Y};
  if (Was || CaretShouldShow()) {
    DrawCaretNow(CaretShouldShow());
    RestartBlink();
  }
  return TRUE;
}

BOOL GetCaretPos(TPoint* P) {
  if (!P) return FALSE;
  *P = WS().Caret.Pos;
  return TRUE;
}

TCaretState GetCaretState() {
  auto& C = WS().Caret;
  TCaretState S;
  S.Wnd = C.Wnd;
  S.Pos = C.Pos;
  S.Width = C.Width;
  S.Height = C.Height;
  // HideCount 0 reads as 1 and 2 reads as -1; without a caret the result is 0.
  S.ShowCount = C.Wnd ? 1 - C.HideCount : 0;
  S.Drawn = C.Drawn;
  return S;
}

// =========================================================================================
// Cursors and icons. Predefined ones are their resource ids; made ones are table
// entries holding their bitmaps.

namespace {
struct TIconRec {
  HBITMAP Color = nullptr, Mask = nullptr;
  int HotX = 0, HotY = 0;
  bool Cursor = false;
};
std::map<std::uintptr_t, TIconRec>& Icons() {
  static std::map<std::uintptr_t, TIconRec> M;
  return M;
}
// The first id, 1048576, lies far above the predefined range that ends at 32651, and the counter
// goes only up, so a destroyed handle's id isn't given out again.
std::uintptr_t GNextIcon = 0x100000;
bool IsPredefined(std::uintptr_t Id) { return Id >= 32512 && Id <= 32651; }

// Makes an independent bitmap of the same size, or null from null or an unreadable source. Rows
// are copied one by one because the two strides, counted in 32-bit pixels, may differ.
HBITMAP CopyBitmap(HBITMAP B) {
  std::uint32_t* Px;
  int W, H;
  std::ptrdiff_t Stride;
  if (!B || !GetBitmapPixels(B, Px, W, H, Stride)) return nullptr;
  bool Mono = IsMonochromeBitmap(B);
  HBITMAP N = CreateBitmap(W, H, 1, Mono ? 1 : 32, nullptr);
  std::uint32_t* NP;
  int NW, NH;
  std::ptrdiff_t NS;
  GetBitmapPixels(N, NP, NW, NH, NS);
  for (int Y = 0; Y < H; ++Y) std::copy_n(Px + Y * Stride, W, NP + Y * NS);
  return N;
}
}  // namespace

HCURSOR LoadCursorW(HINSTANCE, std::uintptr_t Id) { return IsPredefined(Id) ? HandleFromId<HCURSOR>(Id) : nullptr; }
HICON LoadIconW(HINSTANCE, std::uintptr_t Id) { return IsPredefined(Id) ? HandleFromId<HICON>(Id) : nullptr; }

HCURSOR CreateCursorFromBitmap(HBITMAP Color, int HotX, int HotY) {
  if (!Color) return nullptr;
  std::uintptr_t Id = GNextIcon++;
  Icons()[Id] = TIconRec{CopyBitmap(Color), nullptr, HotX, HotY, true};
  return HandleFromId<HCURSOR>(Id);
}
HICON CreateIconFromBitmaps(HBITMAP Color, HBITMAP Mask) {
  if (!Color) return nullptr;
  std::uintptr_t Id = GNextIcon++;
  Icons()[Id] = TIconRec{CopyBitmap(Color), CopyBitmap(Mask), 0, 0, false};
  return HandleFromId<HICON>(Id);
}
BOOL DestroyIcon(HICON I) {
  auto It = Icons().find(HandleId(I));
  // Predefined handles have no record: destroying one succeeds and does nothing, while an unknown
  // handle gives FALSE.
  if (It == Icons().end()) return IsPredefined(HandleId(I));
  if (It->second.Color) DeleteObject(It->second.Color);
  if (It->second.Mask) DeleteObject(It->second.Mask);
  Icons().erase(It);
  return TRUE;
}
BOOL DestroyCursor(HCURSOR C) { return DestroyIcon(C); }
HICON CopyIcon(HICON I) {
  auto It = Icons().find(HandleId(I));
  if (It == Icons().end()) return IsPredefined(HandleId(I)) ? I : nullptr;
  std::uintptr_t Id = GNextIcon++;
  TIconRec R = It->second;
  // The record copied above still names the source's bitmaps. Without new ones, destroying both
  // icons would delete the same handles twice.
  R.Color = CopyBitmap(R.Color);
  R.Mask = CopyBitmap(R.Mask);
  Icons()[Id] = R;
  return HandleFromId<HICON>(Id);
}
HCURSOR CopyCursor(HCURSOR C) { return CopyIcon(C); }

BOOL GetIconInfo(HICON I, ICONINFO* Info) {
  if (!Info) return FALSE;
  auto It = Icons().find(HandleId(I));
  if (It == Icons().end()) {
    if (!IsPredefined(HandleId(I))) return FALSE;
    *Info = ICONINFO{};
    Info->hbmColor = CreateBitmap(32, 32, 1, 32, nullptr);
    Info->hbmMask = CreateBitmap(32, 32, 1, 1, nullptr);
    return TRUE;
  }
  Info->fIcon = !It->second.Cursor;
  Info->xHotspot = static_cast<DWORD>(It->second.HotX);
  Info->yHotspot = static_cast<DWORD>(It->second.HotY);
  // The caller receives fresh copies and must delete them; the table keeps its own.
  Info->hbmColor = CopyBitmap(It->second.Color);
  Info->hbmMask = CopyBitmap(It->second.Mask);
  return TRUE;
}

BOOL DrawIconEx(HDC DC, int X, int Y, HICON I, int CX, int CY, UINT, HBRUSH, UINT Flags) {
  auto It = Icons().find(HandleId(I));
  if (It == Icons().end() && HandleId(I) == IDI_APPLICATION && (Flags & DI_IMAGE)) {
    // The default application icon: a small window with its caption.
    if (CX <= 0) CX = GetSystemMetrics(SM_CXICON);
    if (CY <= 0) CY = GetSystemMetrics(SM_CYICON);
    // At 0, 0 and 32 by 32 the frame is 2, 4, 30, 28; the caption inside it is 32 * 3 / 16 = 6
    // high.
    TRect Frame = Rect(X + CX / 16, Y + CY * 2 / 16, X + CX - CX / 16, Y + CY - CY * 2 / 16);
    FrameRect(DC, &Frame, GetSysColorBrush(COLOR_WINDOWFRAME));
    TRect In = Frame;
    InflateRect(In, -1, -1);
    FillRect(DC, &In, GetSysColorBrush(COLOR_WINDOW));
    TRect Cap = Rect(In.Left, In.Top, In.Right, In.Top + std::max(2, CY * 3 / 16));
    FillRect(DC, &Cap, GetSysColorBrush(COLOR_ACTIVECAPTION));
    return TRUE;
  }
  if (It == Icons().end()) return IsPredefined(HandleId(I));
  HDC Mem = CreateCompatibleDC(DC);
  BITMAP BM;
  GetObjectW(It->second.Color, sizeof BM, &BM);
  if (CX <= 0) CX = BM.bmWidth;
  if (CY <= 0) CY = BM.bmHeight;
  // The mask goes first: AND keeps the background where the mask is white and blackens it where
  // black, so that the XOR below puts the colour on black there.
  if (It->second.Mask && (Flags & DI_MASK)) {
    HGDIOBJ Old = SelectObject(Mem, It->second.Mask);
    StretchBlt(DC, X, Y, CX, CY, Mem, 0, 0, BM.bmWidth, BM.bmHeight, SRCAND);
    SelectObject(Mem, Old);
  }
  if (Flags & DI_IMAGE) {
    HGDIOBJ Old = SelectObject(Mem, It->second.Color);
    if (It->second.Mask) {
      StretchBlt(DC, X, Y, CX, CY, Mem, 0, 0, BM.bmWidth, BM.bmHeight, (Flags & DI_MASK) ? SRCINVERT : SRCCOPY);
    } else {
      BLENDFUNCTION BF;
      BF.AlphaFormat = AC_SRC_ALPHA;
      AlphaBlend(DC, X, Y, CX, CY, Mem, 0, 0, BM.bmWidth, BM.bmHeight, BF);
    }
    SelectObject(Mem, Old);
  }
  DeleteDC(Mem);
  return TRUE;
}
namespace wininternal {

std::vector<TBackendSurface::TIconImage> IconImages(HICON I) {
  auto It = Icons().find(HandleId(I));
  if (It == Icons().end() || !It->second.Color) return {};
  std::uint32_t* Px;
  int W, H;
  std::ptrdiff_t Stride;
  if (!GetBitmapPixels(It->second.Color, Px, W, H, Stride) || W <= 0 || H <= 0) return {};
  std::uint32_t* MPx = nullptr;
  int MW = 0, MH = 0;
  std::ptrdiff_t MStride = 0;
  bool Masked = It->second.Mask && GetBitmapPixels(It->second.Mask, MPx, MW, MH, MStride);
  TBackendSurface::TIconImage Img;
  Img.Width = W;
  Img.Height = H;
  Img.Pixels.resize(static_cast<std::size_t>(W) * H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      std::uint32_t P = Px[Y * Stride + X];
      if (Masked) {
        // A white mask pixel is transparent; the colour shows where it is black.
        bool Clear = X < MW && Y < MH && (MPx[Y * MStride + X] & 0xFFFFFF) != 0;
        // A mask replaces the alpha: colour 0x00102030 under a black mask pixel becomes
        // 0xFF102030, under a white one 0. Pixels outside a smaller mask count as opaque.
        P = Clear ? 0 : (P | 0xFF000000u);
      }
      Img.Pixels[static_cast<std::size_t>(Y) * W + X] = P;
    }
  return {std::move(Img)};
}

// Cursors made from bitmaps, and a null cursor, end up as the arrow.
TSurfaceCursor SurfaceCursorOf(std::uintptr_t Id) {
  switch (Id) {
    case IDC_IBEAM: return TSurfaceCursor::IBeam;
    case IDC_WAIT:
    case IDC_APPSTARTING: return TSurfaceCursor::Wait;
    case IDC_CROSS: return TSurfaceCursor::Cross;
    case IDC_UPARROW: return TSurfaceCursor::UpArrow;
    case IDC_SIZE:
    case IDC_SIZEALL: return TSurfaceCursor::SizeAll;
    case IDC_SIZENWSE: return TSurfaceCursor::SizeNWSE;
    case IDC_SIZENESW: return TSurfaceCursor::SizeNESW;
    case IDC_SIZEWE: return TSurfaceCursor::SizeWE;
    case IDC_SIZENS: return TSurfaceCursor::SizeNS;
    case IDC_NO: return TSurfaceCursor::No;
    case IDC_HAND: return TSurfaceCursor::Hand;
    case IDC_HELP: return TSurfaceCursor::Help;
    default: return TSurfaceCursor::Arrow;
  }
}

}  // namespace wininternal

BOOL DrawIcon(HDC DC, int X, int Y, HICON I) { return DrawIconEx(DC, X, Y, I, 0, 0, 0, nullptr, DI_NORMAL); }

HCURSOR SetCursor(HCURSOR C) {
  auto& S = WS();
  HCURSOR Old = S.Cursor;
  S.Cursor = C;
  if (Old != C) {
    TWindow* Under = nullptr;
    if (HWND H = WindowFromPoint(S.CursorPos)) Under = FindWindowRec(H);
    // The surface is looked for on the top window, so a child under the pointer is traded for its
    // root.
    if (Under) Under = Root(Under);
    if (Under && Under->Surface) Under->Surface->SetCursorShape(wininternal::SurfaceCursorOf(HandleId(C)));
  }
  return Old;
}
HCURSOR GetCursor() { return WS().Cursor; }
int ShowCursor(BOOL Show) { return Show ? ++WS().CursorShowCount : --WS().CursorShowCount; }
