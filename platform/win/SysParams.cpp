// System metrics, system colours, system parameters and the rectangle helpers in
// the platform's pointer forms.
#include <algorithm>
#include <cstring>

#include "platform/backend/Backend.h"
#include "platform/win/Windows.h"

namespace {
// The classic desktop scheme.
COLORREF GSysColors[COLOR_ENDCOLORS + 1] = {
    RGB(200, 200, 200), RGB(0, 128, 128),   RGB(10, 36, 106),   RGB(128, 128, 128), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(212, 208, 200), RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255),
    RGB(212, 208, 200), RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),       RGB(255, 255, 225),
    RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240), RGB(192, 192, 192), RGB(49, 106, 197),
    RGB(212, 208, 200)};
}  // namespace

// Screen sizes are asked from the backend on each call, so they follow its current screen; the
// other metrics are fixed pixel counts. SM_CYFULLSCREEN takes off the 19 pixels that SM_CYCAPTION
// reports: a screen 768 high gives 749. An index not listed gives 0.
int GetSystemMetrics(int I) {
  int SW, SH;
  CurrentBackend().ScreenSize(SW, SH);
  switch (I) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXVIRTUALSCREEN: case SM_CXMAXIMIZED: case SM_CXMAXTRACK: return SW;
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: case SM_CYMAXIMIZED: case SM_CYMAXTRACK: return SH;
    case SM_CYFULLSCREEN: return SH - 19;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CXBORDER: case SM_CYBORDER: case SM_CXFOCUSBORDER: case SM_CYFOCUSBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: case SM_CXMENUSIZE: case SM_CYMENUSIZE: return 19;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXSMSIZE: case SM_CYSMSIZE: return 12;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: case SM_CMONITORS: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    default: return 0;
  }
}

// The table has COLOR_ENDCOLORS + 1 entries, so the upper bound is inclusive. An index outside it
// gives 0, which a caller cannot tell from black.
COLORREF GetSysColor(int I) { return I >= 0 && I <= COLOR_ENDCOLORS ? GSysColors[I] : 0; }

// E and V are parallel arrays of N entries. An index outside the table is skipped without failing
// the call, and the top byte of a colour is dropped: 0xFF123456 is stored as 0x123456. No window
// is invalidated here, so a caller that wants the new colours on screen has to repaint.
BOOL SetSysColors(int N, const int* E, const COLORREF* V) {
  for (int I = 0; I < N; ++I)
    if (E[I] >= 0 && E[I] <= COLOR_ENDCOLORS) GSysColors[E[I]] = V[I] & 0xFFFFFF;
  return TRUE;
}

// A negative lfHeight asks for a character height, not a cell height: 8 points at 96 dpi is 8 * 96
// / 72, about 11 pixels. The copy stops one short of LF_FACESIZE, which keeps the last element
// free for the terminator.
LOGFONTW DefaultGuiLogFont() {
  LOGFONTW LF;
  LF.lfHeight = -11;
  LF.lfWeight = FW_NORMAL;
  LF.lfCharSet = DEFAULT_CHARSET;
  const char16_t* N = u"MS Sans Serif";
  for (int I = 0; N[I] && I < LF_FACESIZE - 1; ++I) LF.lfFaceName[I] = N[I];
  return LF;
}

// V is written as the type that belongs to Action, so the caller's buffer must be of that type: a
// TRect, UINT, int, BOOL or a whole font or metrics structure. The actions handled only read
// settings; any other action returns FALSE and leaves V alone.
BOOL SystemParametersInfoW(UINT Action, UINT, void* V, UINT) {
  if (!V) return FALSE;
  switch (Action) {
    // The work area is the full screen with nothing set aside for a taskbar. ShowWindow sizes a
    // maximized top-level window from it.
    case SPI_GETWORKAREA: {
      int W, H;
      CurrentBackend().ScreenSize(W, H);
      *static_cast<TRect*>(V) = Rect(0, 0, W, H);
      return TRUE;
    }
    case SPI_GETWHEELSCROLLLINES: *static_cast<UINT*>(V) = 3; return TRUE;
    case SPI_GETBORDER: *static_cast<int*>(V) = 1; return TRUE;
    case SPI_GETKEYBOARDDELAY: *static_cast<int*>(V) = 1; return TRUE;
    case SPI_GETKEYBOARDSPEED: *static_cast<int*>(V) = 31; return TRUE;
    case SPI_GETFOCUSBORDERWIDTH: case SPI_GETFOCUSBORDERHEIGHT: *static_cast<UINT*>(V) = 1; return TRUE;
    case SPI_GETDRAGFULLWINDOWS: case SPI_GETICONTITLEWRAP: case SPI_GETKEYBOARDCUES:
      *static_cast<BOOL*>(V) = TRUE;
      return TRUE;
    case SPI_GETMENUANIMATION: case SPI_GETCOMBOBOXANIMATION: case SPI_GETLISTBOXSMOOTHSCROLLING:
    case SPI_GETGRADIENTCAPTIONS: case SPI_GETHOTTRACKING: case SPI_GETMENUFADE: case SPI_GETSELECTIONFADE:
    case SPI_GETTOOLTIPANIMATION: case SPI_GETTOOLTIPFADE: case SPI_GETFLATMENU: case SPI_GETDROPSHADOW:
    case SPI_GETMENUDROPALIGNMENT: case SPI_GETSCREENSAVETIMEOUT:
      *static_cast<BOOL*>(V) = FALSE;
      return TRUE;
    case SPI_GETICONTITLELOGFONT: *static_cast<LOGFONTW*>(V) = DefaultGuiLogFont(); return TRUE;
    case SPI_GETNONCLIENTMETRICS: {
      auto* M = static_cast<NONCLIENTMETRICSW*>(V);
      *M = NONCLIENTMETRICSW{};
      M->lfCaptionFont = M->lfSmCaptionFont = M->lfMenuFont = M->lfStatusFont = M->lfMessageFont = DefaultGuiLogFont();
      // Set after the shared assignment, so just the main caption font is bold; the small caption
      // font keeps the normal weight.
      M->lfCaptionFont.lfWeight = FW_BOLD;
      return TRUE;
    }
    default: return FALSE;
  }
}

BOOL SetRect(TRect* R, int L, int T, int Rt, int B) {
  if (!R) return FALSE;
  *R = Rect(L, T, Rt, B);
  return TRUE;
}
BOOL SetRectEmpty(TRect* R) { return SetRect(R, 0, 0, 0, 0); }
BOOL CopyRect(TRect* D, const TRect* S) {
  if (!D || !S) return FALSE;
  *D = *S;
  return TRUE;
}
// The pointer forms test for null and then pass references, which selects the reference overloads
// and not these functions again.
BOOL IntersectRect(TRect* D, const TRect* A, const TRect* B) { return D && A && B && IntersectRect(*D, *A, *B); }
BOOL UnionRect(TRect* D, const TRect* A, const TRect* B) { return D && A && B && UnionRect(*D, *A, *B); }
BOOL SubtractRect(TRect* D, const TRect* A, const TRect* B) {
  if (!D || !A || !B) return FALSE;
  // Only when B covers a full side of A does the result shrink, as on the platform.
  TRect R = *A;
  // B spans A's full height, so a left or right strip can go. With A = (0,0,100,100) and B =
  // (0,0,30,100), Left becomes 30 and the result is (30,0,100,100). If B covers A entirely, Left
  // becomes A's Right and the result is empty.
  if (B->Top <= A->Top && B->Bottom >= A->Bottom) {
    if (B->Left <= A->Left && B->Right > A->Left) R.Left = std::min(B->Right, A->Right);
    else if (B->Right >= A->Right && B->Left < A->Right) R.Right = std::max(B->Left, A->Left);
  } else if (B->Left <= A->Left && B->Right >= A->Right) {
    if (B->Top <= A->Top && B->Bottom > A->Top) R.Top = std::min(B->Bottom, A->Bottom);
    else if (B->Bottom >= A->Bottom && B->Top < A->Bottom) R.Bottom = std::max(B->Top, A->Top);
  }
  *D = R;
  // D is written even when nothing is left, and the return value tells that case. Working in R
  // lets D be the same rectangle as A or B.
  return !IsRectEmpty(R);
}
BOOL OffsetRect(TRect* R, int DX, int DY) { return R && OffsetRect(*R, DX, DY); }
BOOL InflateRect(TRect* R, int DX, int DY) { return R && InflateRect(*R, DX, DY); }
BOOL PtInRect(const TRect* R, TPoint P) { return R && PtInRect(*R, P); }
BOOL IsRectEmpty(const TRect* R) { return !R || IsRectEmpty(*R); }
BOOL EqualRect(const TRect* A, const TRect* B) { return A && B && EqualRect(*A, *B); }
