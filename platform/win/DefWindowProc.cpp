// Default message handling: the non-client frame (layout, hit test, painting),
// scroll bars (state, drawing and mouse tracking), and the predefined classes.
#include <algorithm>
#include <cmath>

#include "platform/win/Imm.h"
#include "platform/win/WinManagerState.h"
#include "platform/win/Windows.h"

using namespace wininternal;

namespace wininternal {

// Gives windows their default behaviour: it computes the frame, lays it out, hit-tests and paints
// it, and runs scroll bars and window moves. The frame's thickness comes from one function that
// layout, painting and hit testing share, so the three must stay in step. A mouse press on the
// frame arrives with a hit code, which can start a tracker stored in the thread's state; the
// tracker then gets the pointer's moves and the release instead of a nested message loop. Scroll
// notifications go out as messages whose handlers may destroy the window, so records are looked up
// again by handle afterwards.
TRect FrameInsets(DWORD Style, DWORD ExStyle, int* Caption) {
  int B = 0;
  bool Child = (Style & WS_CHILD) != 0;
  // WS_CAPTION is made of WS_BORDER and WS_DLGFRAME, so both bits must be set; with either one
  // alone the window has a border but no title.
  if ((Style & WS_CAPTION) == WS_CAPTION) {
    B = (Style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXDLGFRAME);
  } else {
    if (Style & WS_BORDER) B += 1;
    if (Style & WS_DLGFRAME || (ExStyle & WS_EX_DLGMODALFRAME)) B += GetSystemMetrics(SM_CXDLGFRAME);
    if (Style & WS_THICKFRAME) B += GetSystemMetrics(SM_CXFRAME);
  }
  if (ExStyle & WS_EX_CLIENTEDGE) B += 2;
  if (ExStyle & WS_EX_STATICEDGE) B += 1;
  int Cap = 0;
  if ((Style & WS_CAPTION) == WS_CAPTION)
    Cap = (ExStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  (void)Child;
  if (Caption) *Caption = Cap;
  // Coordinates here hold thicknesses, not a position: border 4 and caption 19 give 4, 23, 4, 4.
  return Rect(B, B + Cap, B, B);
}

// Gives a bar's place in window coordinates, inside the frame, or an empty rectangle when it isn't
// visible. With both bars shown each stops short of the other: a frameless 200 by 100 window with
// 16-pixel bars has the vertical one at 184, 0, 200, 84 and the horizontal one at 0, 84, 184, 100.
TRect ScrollBarRect(TWindow* W, int Bar) {
  int Cap;
  TRect In = FrameInsets(W->Style, W->ExStyle, &Cap);
  TRect Inner = Rect(In.Left, In.Top, W->Rect.Width() - In.Right, W->Rect.Height() - In.Bottom);
  int SW = GetSystemMetrics(SM_CXVSCROLL), SH = GetSystemMetrics(SM_CYHSCROLL);
  bool V = W->VBar.Visible, H = W->HBar.Visible;
  if (Bar == SB_VERT && V)
    return Rect(Inner.Right - SW, Inner.Top, Inner.Right, Inner.Bottom - (H ? SH : 0));
  if (Bar == SB_HORZ && H)
    return Rect(Inner.Left, Inner.Bottom - SH, Inner.Right - (V ? SW : 0), Inner.Bottom);
  return {};
}

}  // namespace wininternal

namespace {

TScrollBarState* BarState(TWindow* W, int Bar) {
  if (Bar == SB_HORZ) return &W->HBar;
  if (Bar == SB_VERT) return &W->VBar;
  if (Bar == SB_CTL) return &W->HBar;  // a scroll bar control keeps its state here
  return nullptr;
}

// Scroll bar geometry along its length: arrows, track and thumb (pixels from the
// bar's start).
struct TBarGeom {
  int Len = 0, Arrow = 0, ThumbPos = 0, ThumbLen = 0;
  bool HasThumb = false;
};

// Turns a scroll state into pixels. For a length of 116, thickness 16, range 0 to 99, page 20 and
// position 40: the arrows take 16 each, the track is 84, the last position is 99 - 19 = 80, the
// thumb is 84 * 20 / 100 = 16 long and starts at 16 + 68 * 40 / 80 = 50.
TBarGeom Geometry(const TScrollBarState& S, int Len, int Thick, int UsePos) {
  TBarGeom G;
  G.Len = Len;
  // A bar too short for two square arrows shares its length between them: length 20 and thickness
  // 16 give 10 each and no track.
  G.Arrow = std::min(Thick, Len / 2);
  int Track = Len - 2 * G.Arrow;
  int Range = S.Max - S.Min + 1;
  int MaxPos = S.Max - std::max(static_cast<int>(S.Page) - 1, 0);
  // When MaxPos doesn't exceed Min the page covers the whole range. Leaving here also keeps the
  // division below from having a zero divisor.
  if (Track <= 0 || Range <= 0 || MaxPos <= S.Min || S.Disabled == ESB_DISABLE_BOTH) return G;
  // The product is formed in 64 bits, since track times page can exceed int. Eight pixels is the
  // least length for a proportional thumb.
  G.ThumbLen = S.Page ? std::max(8, static_cast<int>(static_cast<long long>(Track) * S.Page / Range))
                      : GetSystemMetrics(SM_CXHTHUMB);
  if (G.ThumbLen >= Track) return G;
  int Pos = std::clamp(UsePos, S.Min, MaxPos);
  G.ThumbPos = G.Arrow + static_cast<int>(static_cast<long long>(Track - G.ThumbLen) * (Pos - S.Min) / (MaxPos - S.Min));
  G.HasThumb = true;
  return G;
}

// Which part of a bar a position along it falls on.
enum TBarPart { bpNone, bpArrowUp, bpPageUp, bpThumb, bpPageDown, bpArrowDown };
// Ranges are half open, so neighbouring parts don't overlap. In the example of Geometry, 0 to 15
// is the first arrow, 16 to 49 pages up, 50 to 65 is the thumb, 66 to 99 pages down and 100 to 115
// is the last arrow.
TBarPart PartAt(const TBarGeom& G, int At) {
  if (At < 0 || At >= G.Len) return bpNone;
  if (At < G.Arrow) return bpArrowUp;
  if (At >= G.Len - G.Arrow) return bpArrowDown;
  if (!G.HasThumb) return bpNone;
  if (At < G.ThumbPos) return bpPageUp;
  if (At < G.ThumbPos + G.ThumbLen) return bpThumb;
  return bpPageDown;
}

int ClampPos(const TScrollBarState& S, int P) {
  int MaxPos = S.Max - std::max(static_cast<int>(S.Page) - 1, 0);
  // The inner max keeps the upper bound at or above Min, which std::clamp requires. With range 0
  // to 99 and page 20, 95 becomes 80.
  return std::clamp(P, S.Min, std::max(S.Min, MaxPos));
}

// Window and bar of a scroll bar: window bars are SB_HORZ/SB_VERT of the window; a
// scroll bar control (SB_CTL) reports to its parent with its own handle in LParam.
struct TBarRef {
  // A handle and not a record pointer, because the window can be destroyed between two uses.
  HWND Wnd;
  int Bar;
  bool Vertical() const {
    if (Bar == SB_VERT) return true;
    if (Bar == SB_HORZ) return false;
    return (GetWindowLongPtrW(Wnd, GWL_STYLE) & SBS_VERT) != 0;
  }
  TRect Area() const {
    TWindow* W = FindWindowRec(Wnd);
    if (!W) return {};
    if (Bar == SB_CTL) return Rect(0, 0, W->Client.Width(), W->Client.Height());
    return ScrollBarRect(W, Bar);
  }
  TPoint AreaOriginOnScreen() const {
    TWindow* W = FindWindowRec(Wnd);
    TRect A = Area();
    if (Bar == SB_CTL) return ClientToScreen(Wnd, TPoint{0, 0});
    TRect WR = GetWindowRect(Wnd);
    (void)W;
    return {WR.Left + A.Left, WR.Top + A.Top};
  }
  void Notify(UINT Code, int Pos) const {
    UINT Msg = Vertical() ? WM_VSCROLL : WM_HSCROLL;
    // The message carries 16 bits of the position. During a drag a handler gets the full value
    // from GetScrollInfo as nTrackPos.
    WPARAM WP = MAKEWPARAM(static_cast<WORD>(Code), static_cast<WORD>(static_cast<SHORT>(Pos)));
    if (Bar == SB_CTL)
      SendMessageW(GetParent(Wnd), Msg, WP, static_cast<LPARAM>(HandleId(Wnd)));
    else
      SendMessageW(Wnd, Msg, WP, 0);
  }
  void Redraw() const {
    if (Bar == SB_CTL)
      InvalidateRect(Wnd, nullptr, FALSE);
    else if (TWindow* W = FindWindowRec(Wnd)) {
      // A window's bars belong to the frame, so the frame is marked for painting rather than the
      // client area.
      W->FrameNeeded = true;
    }
  }
};

constexpr std::uintptr_t kScrollRepeatTimer = 0x5C01;

// Follows a press on a scroll bar until the release. Arrows and track repeat on a timer; the thumb
// follows the pointer. It changes TrackPos but leaves Pos to the window's handler, which is
// expected to set it on the notification.
class TScrollTracker : public TTracker {
 public:
  TScrollTracker(TBarRef Ref, TBarPart Part, int GrabOffset) : FRef(Ref), FPart(Part), FGrab(GrabOffset) {
    if (Part != bpThumb) {
      // The first step is taken at once. FLast still holds its start value here, so the pointer
      // test in Step is passed over.
      Step();
      // Holding an arrow or the track repeats: a first delay, then faster.
      SetInternalTimer(kScrollRepeatTimer, 400, [this](TTimer& T) {
        T.Interval = 50;
        Step();
      });
    } else if (TScrollBarState* S = State()) {
      // While this is set, painting and GetScrollInfo use TrackPos, so the thumb moves even if the
      // handler leaves Pos alone.
      S->Tracking = true;
      S->TrackPos = S->Pos;
    }
  }
  // The timer's callback holds a bare pointer to this object, so it must not outlive it.
  ~TScrollTracker() override { KillInternalTimer(kScrollRepeatTimer); }
  void Move(TPoint P) override {
    FLast = P;
    if (FPart != bpThumb) return;
    TScrollBarState* S = State();
    if (!S) return;
    TRect A = FRef.Area();
    bool V = FRef.Vertical();
    TBarGeom G = Geometry(*S, V ? A.Height() : A.Width(), V ? A.Width() : A.Height(), S->Pos);
    if (!G.HasThumb) return;
    TPoint O = FRef.AreaOriginOnScreen();
    // Taking off the grab offset gives the thumb's start, not the pointer's place within it.
    int At = (V ? P.Y - O.Y : P.X - O.X) - FGrab;
    int Track = G.Len - 2 * G.Arrow - G.ThumbLen;
    int MaxPos = S->Max - std::max(static_cast<int>(S->Page) - 1, 0);
    // Reverses Geometry: in its example a thumb dragged to 50 gives (50 - 16) * 80 / 68 = 40. The
    // result is rounded to the nearest position.
    int Pos = Track > 0 ? S->Min + static_cast<int>(std::lround(static_cast<double>(At - G.Arrow) * (MaxPos - S->Min) / Track)) : S->Min;
    Pos = ClampPos(*S, Pos);
    if (Pos != S->TrackPos) {
      // Stored before the notification, because the handler may read it; S isn't touched after the
      // call, as the handler may destroy the window.
      S->TrackPos = Pos;
      FRef.Redraw();
      FRef.Notify(SB_THUMBTRACK, Pos);
    }
  }
  void Up(TPoint) override {
    KillInternalTimer(kScrollRepeatTimer);
    if (FPart == bpThumb) {
      if (TScrollBarState* S = State()) {
        S->Tracking = false;
        FRef.Notify(SB_THUMBPOSITION, S->TrackPos);
      }
    }
    // The handler of the previous message may have destroyed the window, so it is tested before
    // each further use.
    if (IsWindow(FRef.Wnd)) FRef.Notify(SB_ENDSCROLL, 0);
    if (IsWindow(FRef.Wnd)) FRef.Redraw();
  }

 private:
  TScrollBarState* State() {
    TWindow* W = FindWindowRec(FRef.Wnd);
    return W ? BarState(W, FRef.Bar) : nullptr;
  }
  void Step() {
    if (!IsWindow(FRef.Wnd)) return;
    // Paging stops once the thumb reaches the pointer.
    if (FPart == bpPageUp || FPart == bpPageDown) {
      TScrollBarState* S = State();
      TRect A = FRef.Area();
      bool V = FRef.Vertical();
      if (S && FLast.X != INT32_MIN) {
        TBarGeom G = Geometry(*S, V ? A.Height() : A.Width(), V ? A.Width() : A.Height(), S->Pos);
        TPoint O = FRef.AreaOriginOnScreen();
        TBarPart Now = PartAt(G, V ? FLast.Y - O.Y : FLast.X - O.X);
        // The timer goes on running, so paging resumes if the pointer moves past the thumb again.
        if (Now != FPart) return;
      }
    }
    UINT Code = FPart == bpArrowUp ? SB_LINEUP : FPart == bpArrowDown ? SB_LINEDOWN : FPart == bpPageUp ? SB_PAGEUP : SB_PAGEDOWN;
    FRef.Notify(Code, 0);
  }
  TBarRef FRef;
  TBarPart FPart;
  int FGrab;
  TPoint FLast{INT32_MIN, INT32_MIN};
};

void StartScrollTracking(HWND H, int Bar, TPoint Screen) {
  TWindow* W = FindWindowRec(H);
  if (!W) return;
  TScrollBarState* S = BarState(W, Bar);
  if (!S || S->Disabled == ESB_DISABLE_BOTH) return;
  TBarRef Ref{H, Bar};
  TRect A = Ref.Area();
  bool V = Ref.Vertical();
  TBarGeom G = Geometry(*S, V ? A.Height() : A.Width(), V ? A.Width() : A.Height(), S->Pos);
  TPoint O = Ref.AreaOriginOnScreen();
  int At = V ? Screen.Y - O.Y : Screen.X - O.X;
  TBarPart Part = PartAt(G, At);
  if (Part == bpNone) return;
  auto& St = WS();
  // The old tracker must go before the new one is built: both use the same timer id, and the old
  // destructor would otherwise stop the new timer.
  St.Tracker.reset();
  // The offset matters for the thumb: a press at 55 on a thumb starting at 50 keeps the pointer 5
  // pixels into it.
  auto T = std::make_shared<TScrollTracker>(Ref, Part, At - G.ThumbPos);
  St.Tracker = T;
  // Gives the tracker its first pointer position. The local shared pointer keeps it alive if a
  // handler replaces the thread's tracker meanwhile.
  T->Move(Screen);
}

}  // namespace

namespace wininternal {

void PaintScrollBar(HDC DC, TWindow* W, int Bar, const TRect& R, bool V) {
  TScrollBarState* S = BarState(W, Bar);
  if (!S || IsRectEmpty(R)) return;
  bool Disabled = S->Disabled == ESB_DISABLE_BOTH;
  TBarGeom G = Geometry(*S, V ? R.Height() : R.Width(), V ? R.Width() : R.Height(), S->Tracking ? S->TrackPos : S->Pos);
  HBRUSH Track = CreateHatchBrush(HS_DIAGCROSS, GetSysColor(COLOR_BTNHIGHLIGHT));
  int OldBk = SetBkMode(DC, OPAQUE);
  COLORREF OldC = SetBkColor(DC, GetSysColor(COLOR_SCROLLBAR));
  FillRect(DC, &R, GetSysColorBrush(COLOR_SCROLLBAR));
  DeleteObject(Track);
  SetBkColor(DC, OldC);
  SetBkMode(DC, OldBk);
  auto Part = [&](int From, int To) {
    return V ? Rect(R.Left, R.Top + From, R.Right, R.Top + To) : Rect(R.Left + From, R.Top, R.Left + To, R.Bottom);
  };
  UINT Edge = S->Flat ? BDR_RAISEDINNER : EDGE_RAISED;
  UINT EdgeFlags = BF_RECT | (S->Flat ? BF_FLAT : 0);
  TRect A1 = Part(0, G.Arrow), A2 = Part(G.Len - G.Arrow, G.Len);
  for (TRect* A : {&A1, &A2}) {
    TRect E = *A;
    FillRect(DC, &E, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(DC, &E, Edge, EdgeFlags);
  }
  DrawArrowGlyph(DC, A1, V ? 0 : 2, Disabled || !G.HasThumb);
  DrawArrowGlyph(DC, A2, V ? 1 : 3, Disabled || !G.HasThumb);
  if (G.HasThumb) {
    TRect T = Part(G.ThumbPos, G.ThumbPos + G.ThumbLen);
    FillRect(DC, &T, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(DC, &T, Edge, EdgeFlags);
  }
}

int ScrollHitTest(TWindow* W, TPoint P) {
  if (PtInRect(ScrollBarRect(W, SB_VERT), P)) return HTVSCROLL;
  if (PtInRect(ScrollBarRect(W, SB_HORZ), P)) return HTHSCROLL;
  return HTNOWHERE;
}

// Paints from the outside in: each layer is drawn and R shrinks by its width, so the order of the
// steps decides where the layers lie.
void PaintNonClient(HWND H) {
  TWindow* W = FindWindowRec(H);
  if (!W) return;
  HDC DC = GetDCEx(H, nullptr, DCX_WINDOW | DCX_CLIPSIBLINGS);
  if (!DC) return;
  int Cap;
  TRect In = FrameInsets(W->Style, W->ExStyle, &Cap);
  TRect R = Rect(0, 0, W->Rect.Width(), W->Rect.Height());
  // Exclude the client area so the frame never paints over it.
  ExcludeClipRect(DC, W->Client.Left, W->Client.Top, W->Client.Right, W->Client.Bottom);
  if ((W->Style & WS_CAPTION) == WS_CAPTION) {
    DrawEdge(DC, &R, EDGE_RAISED, BF_RECT | BF_ADJUST);
    int Extra = In.Left - 2;
    for (int I = 0; I < Extra; ++I) {
      FrameRect(DC, &R, GetSysColorBrush(COLOR_BTNFACE));
      InflateRect(R, -1, -1);
    }
    // The title takes Cap - 1 rows and the line below it the last one, together the Cap rows that
    // FrameInsets reserves.
    TRect CapR = Rect(R.Left, R.Top, R.Right, R.Top + Cap - 1);
    DrawCaption(H, DC, &CapR, DC_TEXT | DC_ICON | (GetActiveWindow() == H ? DC_ACTIVE : 0) | DC_GRADIENT |
                                  ((W->ExStyle & WS_EX_TOOLWINDOW) ? DC_SMALLCAP : 0));
    TRect Line = Rect(R.Left, R.Top + Cap - 1, R.Right, R.Top + Cap);
    FillRect(DC, &Line, GetSysColorBrush(COLOR_BTNFACE));
    R.Top += Cap;
  } else {
    if (W->Style & WS_BORDER) {
      FrameRect(DC, &R, GetSysColorBrush(COLOR_WINDOWFRAME));
      InflateRect(R, -1, -1);
    }
    if ((W->Style & WS_DLGFRAME) || (W->ExStyle & WS_EX_DLGMODALFRAME) || (W->Style & WS_THICKFRAME)) {
      DrawEdge(DC, &R, EDGE_RAISED, BF_RECT | BF_ADJUST);
      // The raised edge has used two pixels; a 4-pixel metric leaves two rings of one pixel.
      int Extra = ((W->Style & WS_THICKFRAME) ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXDLGFRAME)) - 2;
      for (int I = 0; I < Extra; ++I) {
        FrameRect(DC, &R, GetSysColorBrush(COLOR_BTNFACE));
        InflateRect(R, -1, -1);
      }
    }
  }
  if (W->ExStyle & WS_EX_CLIENTEDGE) DrawEdge(DC, &R, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (W->ExStyle & WS_EX_STATICEDGE) DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  TRect VR = ScrollBarRect(W, SB_VERT), HR = ScrollBarRect(W, SB_HORZ);
  if (!IsRectEmpty(VR)) PaintScrollBar(DC, W, SB_VERT, VR, true);
  if (!IsRectEmpty(HR)) PaintScrollBar(DC, W, SB_HORZ, HR, false);
  if (!IsRectEmpty(VR) && !IsRectEmpty(HR)) {
    TRect Corner = Rect(VR.Left, HR.Top, VR.Right, HR.Bottom);
    FillRect(DC, &Corner, GetSysColorBrush(COLOR_BTNFACE));
  }
  ReleaseDC(H, DC);
}

void TrackScrollBar(HWND H, int Bar, TPoint Screen) { StartScrollTracking(H, Bar, Screen); }

}  // namespace wininternal

// =========================================================================================
// Scroll bar API

namespace {
void BarChanged(HWND H, int Bar, BOOL Redraw) {
  TWindow* W = FindWindowRec(H);
  if (!W || !Redraw) return;
  if (Bar == SB_CTL) {
    InvalidateRect(H, nullptr, FALSE);
  } else {
    W->FrameNeeded = true;
  }
}
// Keeps the visible flag and the style bit in step, and asks for a new layout once, even when
// SB_BOTH changes two bars. That layout sends messages, so W may be gone afterwards.
void ShowBar(TWindow* W, int Bar, bool Show) {
  bool Changed = false;
  auto Set = [&](TScrollBarState& S, DWORD Bit) {
    if (S.Visible == Show) return;
    S.Visible = Show;
    if (Show) W->Style |= Bit;
    else W->Style &= ~Bit;
    Changed = true;
  };
  if (Bar == SB_HORZ || Bar == SB_BOTH) Set(W->HBar, WS_HSCROLL);
  if (Bar == SB_VERT || Bar == SB_BOTH) Set(W->VBar, WS_VSCROLL);
  if (Changed)
    SetWindowPos(W->Handle, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

// Applies range, page and position in that order, since the page is limited by the range and the
// position by both. Returns the position actually kept, 0 for an unknown window.
int SetScrollInfo(HWND H, int Bar, const SCROLLINFO* SI, BOOL Redraw) {
  TWindow* W = FindWindowRec(H);
  if (!W || !SI) return 0;
  TScrollBarState* S = BarState(W, Bar);
  if (!S) return 0;
  if (SI->fMask & SIF_RANGE) {
    S->Min = SI->nMin;
    S->Max = std::max(SI->nMin, SI->nMax);
  }
  // The page is capped at the number of positions: on a range of 0 to 99, a page of 150 becomes
  // 100.
  if (SI->fMask & SIF_PAGE) S->Page = static_cast<int>(std::min<UINT>(SI->nPage, static_cast<UINT>(S->Max - S->Min + 1)));
  if (SI->fMask & SIF_POS) S->Pos = SI->nPos;
  // Runs whatever the mask holds, since a smaller range or larger page can leave the old position
  // out of reach.
  S->Pos = ClampPos(*S, S->Pos);
  if (Bar != SB_CTL && (SI->fMask & (SIF_RANGE | SIF_PAGE))) {
    // A window's bar shows while there is something to scroll (or always with
    // SIF_DISABLENOSCROLL, then disabled).
    int MaxPos = S->Max - std::max(S->Page - 1, 0);
    // On 0 to 99 a page of 100 gives MaxPos 0 and no need for a bar; a page of 99 gives 1 and
    // shows it.
    bool Need = MaxPos > S->Min;
    if (SI->fMask & SIF_DISABLENOSCROLL) {
      S->Disabled = Need ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
      ShowBar(W, Bar, true);
    } else {
      ShowBar(W, Bar, Need);
    }
    // Showing or hiding the bar runs window procedures, so both pointers are fetched anew.
    if (!(W = FindWindowRec(H))) return 0;
    S = BarState(W, Bar);
  }
  BarChanged(H, Bar, Redraw);
  return S->Pos;
}

BOOL GetScrollInfo(HWND H, int Bar, SCROLLINFO* SI) {
  TWindow* W = FindWindowRec(H);
  if (!W || !SI) return FALSE;
  TScrollBarState* S = BarState(W, Bar);
  if (!S) return FALSE;
  if (SI->fMask & SIF_RANGE) {
    SI->nMin = S->Min;
    SI->nMax = S->Max;
  }
  if (SI->fMask & SIF_PAGE) SI->nPage = static_cast<UINT>(S->Page);
  if (SI->fMask & SIF_POS) SI->nPos = S->Pos;
  if (SI->fMask & SIF_TRACKPOS) SI->nTrackPos = S->Tracking ? S->TrackPos : S->Pos;
  return TRUE;
}

int SetScrollPos(HWND H, int Bar, int Pos, BOOL Redraw) {
  TWindow* W = FindWindowRec(H);
  TScrollBarState* S = W ? BarState(W, Bar) : nullptr;
  if (!S) return 0;
  int Old = S->Pos;
  S->Pos = ClampPos(*S, Pos);
  BarChanged(H, Bar, Redraw);
  return Old;
}

int GetScrollPos(HWND H, int Bar) {
  TWindow* W = FindWindowRec(H);
  TScrollBarState* S = W ? BarState(W, Bar) : nullptr;
  return S ? S->Pos : 0;
}

BOOL SetScrollRange(HWND H, int Bar, int Min, int Max, BOOL Redraw) {
  SCROLLINFO SI;
  // Page and position are left out of the mask, so they stay, apart from clamping to the new
  // range.
  SI.fMask = SIF_RANGE;
  SI.nMin = Min;
  SI.nMax = Max;
  return SetScrollInfo(H, Bar, &SI, Redraw) >= 0 && IsWindow(H);
}

BOOL GetScrollRange(HWND H, int Bar, int* Min, int* Max) {
  TWindow* W = FindWindowRec(H);
  TScrollBarState* S = W ? BarState(W, Bar) : nullptr;
  if (!S) return FALSE;
  if (Min) *Min = S->Min;
  if (Max) *Max = S->Max;
  return TRUE;
}

BOOL ShowScrollBar(HWND H, int Bar, BOOL Show) {
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  if (Bar == SB_CTL) return ShowWindow(H, Show ? SW_SHOW : SW_HIDE), TRUE;
  ShowBar(W, Bar, Show != FALSE);
  return TRUE;
}

BOOL EnableScrollBar(HWND H, UINT Bar, UINT Arrows) {
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  if (Bar == SB_BOTH) {
    W->HBar.Disabled = W->VBar.Disabled = Arrows;
  } else if (TScrollBarState* S = BarState(W, static_cast<int>(Bar))) {
    S->Disabled = Arrows;
  }
  BarChanged(H, static_cast<int>(Bar), TRUE);
  return TRUE;
}

// PaintScrollBar reads the flag to draw flat edges; the FlatSB_ calls below act on the same state
// as the plain ones.
BOOL InitializeFlatSB(HWND H) {
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  W->HBar.Flat = W->VBar.Flat = true;
  W->FrameNeeded = true;
  return TRUE;
}
BOOL UninitializeFlatSB(HWND H) {
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  W->HBar.Flat = W->VBar.Flat = false;
  W->FrameNeeded = true;
  return TRUE;
}
int FlatSB_SetScrollInfo(HWND H, int Bar, const SCROLLINFO* SI, BOOL Redraw) { return SetScrollInfo(H, Bar, SI, Redraw); }
BOOL FlatSB_GetScrollInfo(HWND H, int Bar, SCROLLINFO* SI) { return GetScrollInfo(H, Bar, SI); }
int FlatSB_SetScrollPos(HWND H, int Bar, int Pos, BOOL Redraw) { return SetScrollPos(H, Bar, Pos, Redraw); }
int FlatSB_GetScrollPos(HWND H, int Bar) { return GetScrollPos(H, Bar); }
BOOL FlatSB_SetScrollRange(HWND H, int Bar, int Min, int Max, BOOL Redraw) { return SetScrollRange(H, Bar, Min, Max, Redraw); }
BOOL FlatSB_ShowScrollBar(HWND H, int Bar, BOOL Show) { return ShowScrollBar(H, Bar, Show); }
BOOL FlatSB_EnableScrollBar(HWND H, UINT Bar, UINT Arrows) { return EnableScrollBar(H, Bar, Arrows); }

// Grows a wanted client rectangle to the window around it: with border 4 and caption 19, 0, 0,
// 100, 100 becomes -4, -23, 104, 104. Room for scroll bars is not added, since the style's scroll
// bits are not looked at.
BOOL AdjustWindowRectEx(TRect* R, DWORD Style, BOOL Menu, DWORD ExStyle) {
  if (!R) return FALSE;
  TRect In = FrameInsets(Style, ExStyle, nullptr);
  R->Left -= In.Left;
  R->Top -= In.Top + (Menu ? GetSystemMetrics(SM_CYMENU) : 0);
  R->Right += In.Right;
  R->Bottom += In.Bottom;
  return TRUE;
}

// =========================================================================================
// DefWindowProc

namespace {

// Tests the areas in a fixed order, and the first match wins: client, scroll bars and their
// corner, sizing edges, caption, then plain border. P is relative to the window, as are the
// rectangles it is tested against.
int DefHitTest(TWindow* W, TPoint Screen) {
  TRect WR = GetWindowRect(W->Handle);
  TPoint P{Screen.X - WR.Left, Screen.Y - WR.Top};
  if (!PtInRect(Rect(0, 0, WR.Width(), WR.Height()), P)) return HTNOWHERE;
  if (PtInRect(W->Client, P)) return HTCLIENT;
  int SB = ScrollHitTest(W, P);
  if (SB != HTNOWHERE) return SB;
  TRect VR = ScrollBarRect(W, SB_VERT), HR = ScrollBarRect(W, SB_HORZ);
  if (!IsRectEmpty(VR) && !IsRectEmpty(HR) && P.X >= VR.Left && P.Y >= HR.Top)
    return (W->Style & WS_THICKFRAME) ? HTBOTTOMRIGHT : HTNOWHERE;
  int Cap;
  TRect In = FrameInsets(W->Style, W->ExStyle, &Cap);
  int B = In.Left;
  if ((W->Style & WS_THICKFRAME) && !(W->Style & WS_MAXIMIZE)) {
    // Corners reach a caption height along the edges, so they are easier to catch than a
    // border-sized square. With border 4 and caption 19, the point 2, 10 is the top left corner,
    // and 2, 50 in a tall window the left edge.
    int C = GetSystemMetrics(SM_CYCAPTION);
    bool L = P.X < B, R = P.X >= WR.Width() - B, T = P.Y < B, Bo = P.Y >= WR.Height() - B;
    bool Lc = P.X < C, Rc = P.X >= WR.Width() - C, Tc = P.Y < C, Bc = P.Y >= WR.Height() - C;
    // Corners come first, because a point in a corner also lies on a plain edge.
    if ((T && Lc) || (L && Tc)) return HTTOPLEFT;
    if ((T && Rc) || (R && Tc)) return HTTOPRIGHT;
    if ((Bo && Lc) || (L && Bc)) return HTBOTTOMLEFT;
    if ((Bo && Rc) || (R && Bc)) return HTBOTTOMRIGHT;
    if (L) return HTLEFT;
    if (R) return HTRIGHT;
    if (T) return HTTOP;
    if (Bo) return HTBOTTOM;
  }
  if (Cap && P.Y >= B && P.Y < B + Cap) {
    int Btn = Cap - 2;
    TRect Close, Max, Min;
    CaptionButtonRects(Rect(B, B, WR.Width() - B, B + Cap - 1), W->Style, W->ExStyle, Close, Max, Min);
    if (PtInRect(Close, P)) return HTCLOSE;
    if (PtInRect(Max, P)) return HTMAXBUTTON;
    if (PtInRect(Min, P)) return HTMINBUTTON;
    if ((W->Style & WS_SYSMENU) && P.X < B + Btn && !(W->ExStyle & WS_EX_TOOLWINDOW)) return HTSYSMENU;
    return HTCAPTION;
  }
  return HTBORDER;
}

// Moving a window by its caption and sizing by its frame, without a nested loop.
class TMoveSizeTracker : public TTracker {
 public:
  // The start point and start rectangle stay fixed; each move is worked out from them, so limits
  // applied during the drag don't build up an error.
  TMoveSizeTracker(HWND H, int Hit, TPoint Start) : FWnd(H), FHit(Hit), FStart(Start), FRect(GetWindowRect(H)) {
    SendMessageW(H, WM_ENTERSIZEMOVE, 0, 0);
  }
  void Move(TPoint P) override {
    if (!IsWindow(FWnd)) return;
    int DX = P.X - FStart.X, DY = P.Y - FStart.Y;
    TRect R = FRect;
    if (FHit == HTCAPTION) {
      OffsetRect(R, DX, DY);
    } else {
      if (FHit == HTLEFT || FHit == HTTOPLEFT || FHit == HTBOTTOMLEFT) R.Left += DX;
      if (FHit == HTRIGHT || FHit == HTTOPRIGHT || FHit == HTBOTTOMRIGHT) R.Right += DX;
      if (FHit == HTTOP || FHit == HTTOPLEFT || FHit == HTTOPRIGHT) R.Top += DY;
      if (FHit == HTBOTTOM || FHit == HTBOTTOMLEFT || FHit == HTBOTTOMRIGHT) R.Bottom += DY;
      MINMAXINFO MMI;
      MMI.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
      MMI.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
      SendMessageW(FWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&MMI));
      // Limits a length by moving the dragged edge and holding the other. Dragging the left edge
      // to 190 with the right at 200 and a minimum of 100 puts left at 100.
      auto Fix = [](int& Lo, int& Hi, bool MoveLo, int Min, int Max) {
        int Len = std::clamp(Hi - Lo, Min, std::max(Min, Max));
        if (MoveLo) Lo = Hi - Len;
        else Hi = Lo + Len;
      };
      Fix(R.Left, R.Right, FHit == HTLEFT || FHit == HTTOPLEFT || FHit == HTBOTTOMLEFT, MMI.ptMinTrackSize.X, MMI.ptMaxTrackSize.X);
      Fix(R.Top, R.Bottom, FHit == HTTOP || FHit == HTTOPLEFT || FHit == HTTOPRIGHT, MMI.ptMinTrackSize.Y, MMI.ptMaxTrackSize.Y);
    }
    HWND P_ = GetParent(FWnd);
    TPoint O{R.Left, R.Top};
    // SetWindowPos takes a child's position relative to its parent, while the tracker works on the
    // screen.
    if (GetWindowLongPtrW(FWnd, GWL_STYLE) & WS_CHILD) O = ScreenToClient(P_, O);
    SetWindowPos(FWnd, nullptr, O.X, O.Y, R.Width(), R.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void Up(TPoint P) override {
    Move(P);
    if (IsWindow(FWnd)) SendMessageW(FWnd, WM_EXITSIZEMOVE, 0, 0);
  }

 private:
  HWND FWnd;
  int FHit;
  TPoint FStart;
  TRect FRect;
};

HCURSOR SizeCursor(int Hit) {
  switch (Hit) {
    case HTLEFT: case HTRIGHT: return LoadCursorW(nullptr, IDC_SIZEWE);
    case HTTOP: case HTBOTTOM: return LoadCursorW(nullptr, IDC_SIZENS);
    case HTTOPLEFT: case HTBOTTOMRIGHT: return LoadCursorW(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT: case HTBOTTOMLEFT: return LoadCursorW(nullptr, IDC_SIZENESW);
    default: return LoadCursorW(nullptr, IDC_ARROW);
  }
}

// The caption button a press went down on, until the release.
HWND GPressed = nullptr;
int GPressedHit = HTNOWHERE;

}  // namespace

// W is fetched once for the call. A case that sends messages and then still needs W must fetch it
// again, since a handler may have destroyed the window.
LRESULT DefWindowProcW(HWND H, UINT Msg, WPARAM WP, LPARAM LP) {
  TWindow* W = FindWindowRec(H);
  if (!W) return 0;
  switch (Msg) {
    case WM_NCCREATE: return TRUE;
    case WM_NCCALCSIZE: {
      auto* R = reinterpret_cast<TRect*>(LP);
      if (!R) return 0;
      // The rectangle comes in as the window and goes out as the client area. It must leave the
      // same room for frame and bars that ScrollBarRect assumes.
      TRect In = FrameInsets(W->Style, W->ExStyle, nullptr);
      R->Left += In.Left;
      R->Top += In.Top;
      R->Right -= In.Right;
      R->Bottom -= In.Bottom;
      if (W->VBar.Visible) R->Right -= GetSystemMetrics(SM_CXVSCROLL);
      if (W->HBar.Visible) R->Bottom -= GetSystemMetrics(SM_CYHSCROLL);
      // A window smaller than its frame gets an empty client area, not a negative one.
      R->Right = std::max(R->Right, R->Left);
      R->Bottom = std::max(R->Bottom, R->Top);
      return 0;
    }
    case WM_NCHITTEST: return DefHitTest(W, {GET_X_LPARAM(LP), GET_Y_LPARAM(LP)});
    case WM_NCPAINT: PaintNonClient(H); return 0;
    case WM_NCACTIVATE:
      if ((W->Style & WS_CAPTION) == WS_CAPTION) PaintNonClient(H);
      return TRUE;
    case WM_ERASEBKGND: {
      HBRUSH B = W->Class->Info.hbrBackground;
      // 0 tells the caller that the background was not erased.
      if (!B) return 0;
      TRect R = GetClientRect(H);
      FillRect(reinterpret_cast<HDC>(WP), &R, B);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT PS;
      BeginPaint(H, &PS);
      EndPaint(H, &PS);
      return 0;
    }
    case WM_PRINTCLIENT: return 0;
    case WM_SETTEXT: {
      const Char* T = reinterpret_cast<const Char*>(LP);
      W->Text = T ? String(T) : String();
      if (W->Surface) W->Surface->SetTitle(W->Text);
      if ((W->Style & WS_CAPTION) == WS_CAPTION) W->FrameNeeded = true;
      return TRUE;
    }
    case WM_SETICON: {
      HICON New = reinterpret_cast<HICON>(LP);
      HICON& Slot = WP == ICON_BIG ? W->BigIcon : W->SmallIcon;
      HICON Old = Slot;
      Slot = New;
      if ((W->Style & WS_CAPTION) == WS_CAPTION) W->FrameNeeded = true;
      SyncSurface(W);
      return reinterpret_cast<LRESULT>(Old);
    }
    case WM_GETICON:
      // The small one falls back to the big one (the caption shows it scaled).
      if (WP == ICON_BIG) return reinterpret_cast<LRESULT>(W->BigIcon);
      return reinterpret_cast<LRESULT>(W->SmallIcon ? W->SmallIcon : WP == ICON_SMALL2 ? W->BigIcon : nullptr);
    case WM_GETTEXT: {
      Char* Buf = reinterpret_cast<Char*>(LP);
      if (!Buf || WP == 0) return 0;
      // WP counts the closing zero: Hello with WP 4 gives Hel and the result 3.
      std::size_t N = std::min<std::size_t>(W->Text.size(), WP - 1);
      std::copy_n(W->Text.data(), N, Buf);
      Buf[N] = 0;
      return static_cast<LRESULT>(N);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(W->Text.size());
    case WM_CLOSE: DestroyWindow(H); return 0;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of the command itself, so they are masked off before
      // comparing.
      switch (WP & 0xFFF0) {
        // Goes through WM_CLOSE rather than destroying at once, so the window's procedure can
        // refuse.
        case SC_CLOSE: SendMessageW(H, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(H, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(H, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(H, SW_RESTORE); return 0;
        default: return 0;
      }
    case WM_SETCURSOR: {
      HWND P = W->Parent ? W->Parent->Handle : nullptr;
      // The parent is asked first and can settle the cursor by returning TRUE. With default
      // handling it asks its own parent in turn, so the outermost window decides first.
      if (P && SendMessageW(P, WM_SETCURSOR, WP, LP)) return TRUE;
      if (!(W = FindWindowRec(H))) return FALSE;
      int Hit = static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(LP)));
      if (Hit == HTERROR) {
        if (HIWORD(static_cast<std::uintptr_t>(LP)) != WM_MOUSEMOVE) MessageBeep(0);
        return FALSE;
      }
      if (Hit == HTCLIENT) {
        // A class without a cursor leaves the current one, so the window can set its own.
        if (W->Class->Info.hCursor) {
          SetCursor(W->Class->Info.hCursor);
          return FALSE;
        }
        return FALSE;
      }
      SetCursor(SizeCursor(Hit));
      return FALSE;
    }
    case WM_MOUSEACTIVATE: {
      HWND P = W->Parent ? W->Parent->Handle : nullptr;
      if (P) {
        LRESULT R = SendMessageW(P, WM_MOUSEACTIVATE, WP, LP);
        if (R) return R;
      }
      return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
      if (LOWORD(WP) != WA_INACTIVE && !(W->Style & WS_MINIMIZE)) {
        HWND F = GetFocus();
        if (!F || (F != H && !IsChild(H, F))) SetFocus(H);
      }
      return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // An unhandled wheel message climbs the chain of parents until one handles it.
      if (W->Parent) return SendMessageW(W->Parent->Handle, Msg, WP, LP);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      auto* P = reinterpret_cast<WINDOWPOS*>(LP);
      if (!P) return 0;
      if (!(P->flags & SWP_NOMOVE))
        SendMessageW(H, WM_MOVE, 0, PointToLParam(W->Rect.Left + W->Client.Left, W->Rect.Top + W->Client.Top));
      if (!(W = FindWindowRec(H))) return 0;
      // A frame change can alter the client area while the window's size stays, as when ShowBar
      // shows a bar, so it sends WM_SIZE too.
      if (!(P->flags & SWP_NOSIZE) || (P->flags & SWP_FRAMECHANGED))
        SendMessageW(H, WM_SIZE, (W->Style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : (W->Style & WS_MINIMIZE) ? SIZE_MINIMIZED : SIZE_RESTORED,
                     MAKELPARAM(static_cast<WORD>(W->Client.Width()), static_cast<WORD>(W->Client.Height())));
      return 0;
    }
    case WM_GETMINMAXINFO: return 0;
    case WM_NCLBUTTONDOWN: {
      TPoint P{GET_X_LPARAM(LP), GET_Y_LPARAM(LP)};
      switch (WP) {
        case HTVSCROLL: TrackScrollBar(H, SB_VERT, P); return 0;
        case HTHSCROLL: TrackScrollBar(H, SB_HORZ, P); return 0;
        case HTCLOSE:
        case HTMINBUTTON:
        case HTMAXBUTTON:
          GPressed = H;
          GPressedHit = static_cast<int>(WP);
          return 0;
        case HTCAPTION: case HTLEFT: case HTRIGHT: case HTTOP: case HTBOTTOM: case HTTOPLEFT: case HTTOPRIGHT:
        case HTBOTTOMLEFT: case HTBOTTOMRIGHT:
          if (WP == HTCAPTION && (W->Style & WS_MAXIMIZE)) return 0;
          {
            auto T = std::make_unique<TMoveSizeTracker>(H, static_cast<int>(WP), P);
            // A fast press, drag and release can all arrive before this press is
            // handled: the release went by with no tracker to end, so the move ends
            // here, where the pointer is now, rather than sticking to the pointer.
            if (!(WS().Keys[VK_LBUTTON] & 0x80)) {
              T->Up(WS().CursorPos);
              return 0;
            }
            WS().Tracker = std::move(T);
          }
          return 0;
        default: return 0;
      }
    }
    case WM_NCLBUTTONUP:
      // A caption button acts when released where it was pressed.
      if (GPressed == H && static_cast<int>(WP) == GPressedHit) {
        // Cleared before the command is sent, because closing may destroy the window during the
        // call.
        GPressed = nullptr;
        if (WP == HTCLOSE) SendMessageW(H, WM_SYSCOMMAND, SC_CLOSE, LP);
        else if (WP == HTMINBUTTON && (W->Style & WS_MINIMIZEBOX))
          SendMessageW(H, WM_SYSCOMMAND, (W->Style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE, LP);
        else if (WP == HTMAXBUTTON && (W->Style & WS_MAXIMIZEBOX))
          SendMessageW(H, WM_SYSCOMMAND, (W->Style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, LP);
      }
      GPressed = nullptr;
      return 0;
    case WM_NCLBUTTONDBLCLK:
      // A double click on a scroll bar counts as another press, so fast clicks on an arrow aren't
      // lost; on the caption it switches between maximised and restored if the window has both
      // style bits.
      if (WP == HTCAPTION && (W->Style & WS_MAXIMIZEBOX) && (W->Style & WS_THICKFRAME))
        SendMessageW(H, WM_SYSCOMMAND, (W->Style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, LP);
      else if (WP == HTVSCROLL || WP == HTHSCROLL)
        return DefWindowProcW(H, WM_NCLBUTTONDOWN, WP, LP);
      return 0;
    case WM_RBUTTONUP: {
      TPoint P = ClientToScreen(H, TPoint{GET_X_LPARAM(LP), GET_Y_LPARAM(LP)});
      SendMessageW(H, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(H), PointToLParam(P.X, P.Y));
      return 0;
    }
    case WM_CONTEXTMENU:
      if (W->Parent) return SendMessageW(W->Parent->Handle, WM_CONTEXTMENU, WP, LP);
      return 0;
    case WM_SETREDRAW:
      W->RedrawOff = WP == 0;
      if (WP) InvalidateRect(H, nullptr, TRUE);
      return 0;
    case WM_IME_COMPOSITION:
      if (LP & GCS_RESULTSTR) {
        HIMC C = ImmGetContext(H);
        LONG Bytes = ImmGetCompositionStringW(C, GCS_RESULTSTR, nullptr, 0);
        // The size comes in bytes and may be a negative error code, which counts as no text; 6
        // bytes make 3 characters.
        String S(static_cast<std::size_t>(std::max<LONG>(0, Bytes)) / sizeof(Char), u'\0');
        ImmGetCompositionStringW(C, GCS_RESULTSTR, S.data(), static_cast<DWORD>(Bytes));
        for (Char Ch : S) SendMessageW(H, WM_IME_CHAR, Ch, 1);
      }
      return 0;
    case WM_IME_CHAR: PostMessageW(H, WM_CHAR, WP, LP); return 0;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY: return 0;
    case WM_GETDLGCODE: return 0;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(WP), GetSysColor(COLOR_WINDOWTEXT));
      // Edit and list boxes get the window colour, the others the face colour; the text background
      // and the returned brush must agree, or the text would stand in patches.
      SetBkColor(reinterpret_cast<HDC>(WP), GetSysColor(Msg == WM_CTLCOLOREDIT || Msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(Msg == WM_CTLCOLOREDIT || Msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE));
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Posted to the top window and not sent, so the key message is finished before the window
      // closes.
      if (Msg == WM_SYSKEYDOWN && WP == VK_F4) PostMessageW(Root(W)->Handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      // Shift+F10 asks for the context menu from the keyboard (position -1, -1).
      if (WP == VK_F10 && GetKeyState(VK_SHIFT) < 0) SendMessageW(H, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(H), -1);
      return 0;
    case WM_KEYUP:
      if (WP == VK_APPS) SendMessageW(H, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(H), -1);
      return 0;
    case WM_CANCELMODE:
      if (GetCapture() == H) ReleaseCapture();
      return 0;
    case WM_SHOWWINDOW: return 0;
    case WM_QUERYENDSESSION: return TRUE;
    default: return 0;
  }
}

// =========================================================================================
// Predefined classes

namespace {

// Static text: the window text word-wrapped in the font given by WM_SETFONT (kept
// as a window property; the caller owns the font), repainted when text or font
// change.
LRESULT StaticProc(HWND H, UINT Msg, WPARAM WP, LPARAM LP) {
  static const String kFontProp = u"ZelStaticFont";
  switch (Msg) {
    case WM_PAINT: {
      PAINTSTRUCT PS;
      HDC DC = BeginPaint(H, &PS);
      TRect R = GetClientRect(H);
      FillRect(DC, &R, GetSysColorBrush(COLOR_BTNFACE));
      SetBkMode(DC, TRANSPARENT);
      HGDIOBJ Font = static_cast<HGDIOBJ>(GetPropW(H, kFontProp));
      HGDIOBJ Old = Font ? SelectObject(DC, Font) : nullptr;
      String T = GetWindowText(H);
      DrawTextW(DC, T.c_str(), static_cast<int>(T.size()), &R, DT_LEFT | DT_WORDBREAK);
      if (Old) SelectObject(DC, Old);
      EndPaint(H, &PS);
      return 0;
    }
    case WM_SETFONT:
      SetPropW(H, kFontProp, reinterpret_cast<HANDLE>(WP));
      if (LP) InvalidateRect(H, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetPropW(H, kFontProp));
    case WM_SETTEXT: {
      LRESULT R = DefWindowProcW(H, Msg, WP, LP);
      InvalidateRect(H, nullptr, TRUE);
      return R;
    }
    // Lets mouse input pass to the window beneath, so static text takes no clicks.
    case WM_NCHITTEST: return HTTRANSPARENT;
    default: return DefWindowProcW(H, Msg, WP, LP);
  }
}

// Adapts the SBM_ messages to the scroll bar API with SB_CTL, so a control and a window's bars
// share one implementation.
LRESULT ScrollBarProc(HWND H, UINT Msg, WPARAM WP, LPARAM LP) {
  switch (Msg) {
    case WM_PAINT: {
      PAINTSTRUCT PS;
      HDC DC = BeginPaint(H, &PS);
      if (TWindow* W = FindWindowRec(H))
        PaintScrollBar(DC, W, SB_CTL, GetClientRect(H), (W->Style & SBS_VERT) != 0);
      EndPaint(H, &PS);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      TrackScrollBar(H, SB_CTL, ClientToScreen(H, TPoint{GET_X_LPARAM(LP), GET_Y_LPARAM(LP)}));
      return 0;
    case SBM_SETPOS: return SetScrollPos(H, SB_CTL, static_cast<int>(WP), LP != 0);
    case SBM_GETPOS: return GetScrollPos(H, SB_CTL);
    case SBM_SETRANGE: case SBM_SETRANGEREDRAW:
      SetScrollRange(H, SB_CTL, static_cast<int>(WP), static_cast<int>(LP), Msg == SBM_SETRANGEREDRAW);
      return 0;
    case SBM_GETRANGE: GetScrollRange(H, SB_CTL, reinterpret_cast<int*>(WP), reinterpret_cast<int*>(LP)); return 0;
    case SBM_SETSCROLLINFO: return SetScrollInfo(H, SB_CTL, reinterpret_cast<const SCROLLINFO*>(LP), static_cast<BOOL>(WP));
    case SBM_GETSCROLLINFO: return GetScrollInfo(H, SB_CTL, reinterpret_cast<SCROLLINFO*>(LP));
    case SBM_ENABLE_ARROWS: return EnableScrollBar(H, SB_CTL, static_cast<UINT>(WP));
    // WM_PAINT covers the whole area, so erasing first would just flicker.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(H, Msg, WP, LP);
  }
}

}  // namespace

// The system classes are registered by the window manager with these procedures.
WNDPROC SystemStaticProc() { return StaticProc; }
WNDPROC SystemScrollBarProc() { return ScrollBarProc; }
