// Frame and control drawing in the platform's classic look: edges, frame
// controls (buttons, check boxes, radio buttons, scroll arrows, caption buttons)
// and captions.
#include <algorithm>
#include <initializer_list>

#include "platform/win/WinInternal.h"
#include "platform/win/Windows.h"

namespace wininternal {
// Draws the classic look out of solid one-pixel rectangles, character-cell patterns and a few pen
// lines, with system colours looked up at draw time. DrawFrameControl picks a branch by control
// type, lets DrawEdge paint the border and shrink a local rectangle to the interior, then draws a
// glyph there. DrawCaption paints the bar, takes button positions from CaptionButtonRects, draws
// the buttons through DrawFrameControl and gives the text what is left. DrawStateW stands apart
// and renders text or a bitmap in normal, disabled or single-colour form. Pens, fonts and bitmaps
// selected into the DC are swapped out again before they are deleted.
void DrawArrowGlyph(HDC DC, const TRect& R, int Dir, bool Inactive) {
  // A filled triangle centred in R, one row (or column) of pixels at a time: four
  // rows on a 16-pixel button, never fewer than three where they fit (the small
  // halves of an up-down control, a page scroller's narrow buttons). A disabled one
  // is embossed: a highlight copy one pixel down and right under the shadow glyph.
  const bool Vert = Dir == 0 || Dir == 1;
  // Depth runs along the arrow's axis and Across is the room for its base, so one size formula
  // serves all four directions.
  const int Depth = Vert ? R.Height() : R.Width(), Across = Vert ? R.Width() : R.Height();
  const int N = std::max(1, std::min({std::max(3, std::min(Depth, Across) / 3), Depth, (Across + 1) / 2}));
  auto Paint = [&](int CX, int CY, HBRUSH B) {
    for (int I = 0; I < N; ++I) {
      TRect L;
      switch (Dir) {
        case 0: L = Rect(CX - I, CY - N / 2 + I, CX + I + 1, CY - N / 2 + I + 1); break;
        case 1: L = Rect(CX - I, CY + N / 2 - I, CX + I + 1, CY + N / 2 - I + 1); break;
        case 2: L = Rect(CX - N / 2 + I, CY - I, CX - N / 2 + I + 1, CY + I + 1); break;
        default: L = Rect(CX + N / 2 - I, CY - I, CX + N / 2 - I + 1, CY + I + 1); break;
      }
      FillRect(DC, &L, B);
    }
  };
  int CX = (R.Left + R.Right) / 2, CY = (R.Top + R.Bottom) / 2;
  // The highlight has to go first: the two copies overlap, and the shadow glyph must cover the
  // shared pixels.
  if (Inactive) Paint(CX + 1, CY + 1, GetSysColorBrush(COLOR_3DHILIGHT));
  Paint(CX, CY, GetSysColorBrush(Inactive ? COLOR_3DSHADOW : COLOR_BTNTEXT));
}
}  // namespace wininternal

namespace {

// X1 is exclusive, as in a rectangle, so callers pass R.Right unchanged but R.Bottom - 1 for the
// last row.
void HLine(HDC DC, int X0, int X1, int Y, int Color) {
  TRect R = Rect(X0, Y, X1, Y + 1);
  FillRect(DC, &R, GetSysColorBrush(Color));
}
void VLine(HDC DC, int X, int Y0, int Y1, int Color) {
  TRect R = Rect(X, Y0, X + 1, Y1);
  FillRect(DC, &R, GetSysColorBrush(Color));
}

// One ring of an edge: top-left colour and bottom-right colour.
void Ring(HDC DC, TRect& R, int TL, int BR, UINT Flags) {
  // An emptied rectangle is left alone, which stops the inner ring of a tiny control from painting
  // outside it.
  if (R.Width() <= 0 || R.Height() <= 0) return;
  if (Flags & BF_TOP) HLine(DC, R.Left, R.Right, R.Top, TL);
  if (Flags & BF_LEFT) VLine(DC, R.Left, R.Top, R.Bottom, TL);
  // Bottom and right are drawn after top and left, so the bottom-left and top-right corner pixels
  // take the BR colour.
  if (Flags & BF_BOTTOM) HLine(DC, R.Left, R.Right, R.Bottom - 1, BR);
  if (Flags & BF_RIGHT) VLine(DC, R.Right - 1, R.Top, R.Bottom, BR);
  // R shrinks just on the sides that were drawn, and after all four lines are done. The next ring
  // or the middle fill therefore nests exactly inside this one, and an omitted side leaves no gap.
  if (Flags & BF_LEFT) ++R.Left;
  if (Flags & BF_TOP) ++R.Top;
  if (Flags & BF_RIGHT) --R.Right;
  if (Flags & BF_BOTTOM) --R.Bottom;
}

}  // namespace

BOOL DrawEdge(HDC DC, TRect* Rc, UINT Edge, UINT Flags) {
  if (!Rc) return FALSE;
  // Work happens on a copy; the caller's rectangle changes only through BF_ADJUST at the end.
  TRect R = *Rc;
  bool Flat = Flags & BF_FLAT, Mono = Flags & BF_MONO;
  // A diagonal replaces the rings altogether and returns early, so BF_MIDDLE and BF_ADJUST have no
  // effect with it.
  if (Flags & BF_DIAGONAL) {
    HPEN P = CreatePen(PS_SOLID, 1, GetSysColor((Edge & BDR_RAISEDOUTER) ? COLOR_3DSHADOW : COLOR_3DHILIGHT));
    HGDIOBJ Old = SelectObject(DC, P);
    MoveToEx(DC, R.Left, R.Bottom - 1, nullptr);
    // LineTo leaves out its end point, so aiming one past the top-right corner makes the line of a
    // square end on that corner pixel.
    LineTo(DC, R.Right, R.Top - 1);
    // The pen must leave the DC before DeleteObject, since GDI does not delete a selected object
    // properly.
    SelectObject(DC, Old);
    DeleteObject(P);
    return TRUE;
  }
  UINT Outer = Edge & BDR_OUTER, Inner = Edge & BDR_INNER;
  if (Outer) {
    int TL, BR;
    if (Mono) TL = BR = COLOR_WINDOWFRAME;
    else if (Flat) TL = BR = COLOR_3DSHADOW;
    else if (Outer & BDR_RAISEDOUTER) {
      // BF_SOFT swaps the two light tones between the raised outer and inner rings; the sunken
      // colours do not depend on it.
      TL = (Flags & BF_SOFT) ? COLOR_3DHILIGHT : COLOR_3DLIGHT;
      BR = COLOR_3DDKSHADOW;
    } else {
      TL = COLOR_3DSHADOW;
      BR = COLOR_3DHILIGHT;
    }
    Ring(DC, R, TL, BR, Flags);
  }
  if (Inner) {
    int TL, BR;
    // Here Flat is decided before Mono, the reverse of the outer ring: with both set, the outer
    // ring has the window-frame colour and the inner one the face colour.
    if (Mono || Flat) TL = BR = Flat ? COLOR_3DFACE : COLOR_WINDOW;
    else if (Inner & BDR_RAISEDINNER) {
      TL = (Flags & BF_SOFT) ? COLOR_3DLIGHT : COLOR_3DHILIGHT;
      BR = COLOR_3DSHADOW;
    } else {
      TL = COLOR_3DDKSHADOW;
      BR = COLOR_3DLIGHT;
    }
    Ring(DC, R, TL, BR, Flags);
  }
  // R is by now what the rings left over, so the fill cannot overwrite them.
  if (Flags & BF_MIDDLE) FillRect(DC, &R, GetSysColorBrush(Mono ? COLOR_WINDOW : COLOR_3DFACE));
  // Hands the interior back: a 20 x 20 rectangle drawn with EDGE_RAISED and BF_RECT returns as 16
  // x 16, two pixels less on each side.
  if (Flags & BF_ADJUST) *Rc = R;
  return TRUE;
}

namespace {

// Fills the cells of a pixel pattern ('#' set) of Scale-sized pixels at X, Y.
void PaintPattern(HDC DC, int X, int Y, int Scale, std::initializer_list<const char*> Rows, HBRUSH B) {
  int J = 0;
  for (const char* Row : Rows) {
    for (int I = 0; Row[I]; ++I)
      if (Row[I] == '#') {
        TRect P = Bounds(X + I * Scale, Y + J * Scale, Scale, Scale);
        FillRect(DC, &P, B);
      }
    // The row counter also moves on for an empty string, so "" serves as a blank row.
    ++J;
  }
}

void DrawCheck(HDC DC, const TRect& R, int Color) {
  // The classic tick: seven columns three pixels tall, down then up, centred.
  int S = std::min(R.Width(), R.Height());
  // The tick grows in whole steps to keep its pixels square: a short side below 26 gives K = 1 and
  // 26 gives K = 2. The 9-pixel interior of a normal check box thus holds the 7-pixel tick with
  // one pixel around it.
  int K = std::max(1, S / 13);
  int X = R.Left + (R.Width() - 7 * K) / 2, Y = R.Top + (R.Height() - 7 * K) / 2;
  PaintPattern(DC, X, Y, K,
               {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."},
               GetSysColorBrush(Color));
}

// The classic radio button, 12 x 12 (scaled by whole pixels to larger boxes): a
// sunken ring of two tones on each side and a round dot.
void DrawRadio(HDC DC, const TRect& B, bool Checked, bool Face, bool Inactive) {
  int S = std::min(B.Width(), B.Height());
  // Boxes up to 23 pixels use the pattern at its own size. A 13-pixel box from DrawFrameControl
  // leaves one spare pixel, which falls on the right and bottom because the halved remainder
  // rounds down.
  int K = std::max(1, S / 12);
  int X = B.Left + (B.Width() - 12 * K) / 2, Y = B.Top + (B.Height() - 12 * K) / 2;
  // Upper-left halves of the rings are in shadow, lower-right halves in light.
  PaintPattern(DC, X, Y, K,
               {"....####....", "..##....##..", ".#........#.", ".#..........", "#...........", "#...........",
                "#...........", "#...........", ".#..........", ".#..........", "............", "............"},
               GetSysColorBrush(COLOR_3DSHADOW));
  // Painted after the shadow on purpose: a few cells, such as column 10 of row 2 and column 1 of
  // rows 8 and 9, are set in both patterns and must end up in the highlight colour.
  PaintPattern(DC, X, Y, K,
               {"............", "............", "..........#.", "..........#.", "...........#", "...........#",
                "...........#", "...........#", ".#........#.", ".#........#.", "..##....##..", "....####...."},
               GetSysColorBrush(COLOR_3DHILIGHT));
  PaintPattern(DC, X, Y, K,
               {"............", "....####....", "..##....##..", "..#.........", ".#..........", ".#..........",
                ".#..........", ".#..........", "..#.........", "............", "............", "............"},
               GetSysColorBrush(COLOR_3DDKSHADOW));
  PaintPattern(DC, X, Y, K,
               {"............", "............", "............", ".........#..", "..........#.", "..........#.",
                "..........#.", "..........#.", ".........#..", "..##....##..", "....####....", "............"},
               GetSysColorBrush(COLOR_3DLIGHT));
  // The disc inside the rings. The grid's corners belong to none of the patterns, so whatever was
  // behind the button shows there.
  PaintPattern(DC, X, Y, K,
               {"............", "............", "....####....", "...######...", "..########..", "..########..",
                "..########..", "..########..", "...######...", "....####....", "............", "............"},
               GetSysColorBrush(Face ? COLOR_3DFACE : COLOR_WINDOW));
  // The dot lies on top of the disc, so it comes last. Its empty strings skip the four rows above
  // and below.
  if (Checked)
    PaintPattern(DC, X, Y, K,
                 {"", "", "", "", ".....##.....", "....####....", "....####....", ".....##.....", "", "", "", ""},
                 GetSysColorBrush(Inactive ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
}

// The minimize bar, the maximize window and the restore pair of windows, sized to
// the button's face E.
void CaptionWindowGlyph(HDC DC, const TRect& E, UINT Kind, HBRUSH B) {
  int W = E.Width(), H = E.Height();
  // A fifth of the shorter side is kept as margin, at least two pixels.
  int M = std::max(2, std::min(W, H) / 5);
  auto Fill = [&](int L, int T, int R, int Bo) {
    TRect X = Rect(L, T, R, Bo);
    FillRect(DC, &X, B);
  };
  auto Window = [&](int L, int T, int R, int Bo) {
    // A window outline whose top edge (the caption) is two pixels thick.
    Fill(L, T, R, T + 2);
    Fill(L, T, L + 1, Bo);
    Fill(R - 1, T, R, Bo);
    Fill(L, Bo - 1, R, Bo);
  };
  // The vertical margins are one pixel smaller than the horizontal ones, which makes the glyph
  // square on a face two pixels wider than tall: on 14 x 12, M is 2 and the glyph is 10 x 10.
  int L = E.Left + M, T = E.Top + M - 1, R = E.Right - M, Bo = E.Bottom - M + 1;
  if (Kind == DFCS_CAPTIONMIN) {
    // A bar two pixels thick over roughly two thirds of the width: for a 10-pixel span it runs
    // from L + 1 to L + 6. The max keeps it at least two pixels wide on tiny buttons.
    Fill(L + 1, Bo - 2, std::max(L + 3, L + (R - L) * 2 / 3), Bo);
  } else if (Kind == DFCS_CAPTIONMAX) {
    Window(L, T, R, Bo);
  } else {
    // Each window gives up D pixels so that the pair fits the same square: a 10-pixel span gives D
    // = 3 and two 7 x 7 windows.
    int D = std::max(2, (R - L) / 3);
    Window(L + D, T, R, Bo - D);  // behind
    TRect Front = Rect(L, T + D, R - D, Bo);
    // Blanks the part of the rear window that the front one hides, before the front outline goes
    // on. It uses the button face colour whatever brush B is.
    FillRect(DC, &Front, GetSysColorBrush(COLOR_BTNFACE));
    Window(L, T + D, R - D, Bo);
  }
}

// Maps scroll kinds to arrow directions; a combo box button shares the down arrow, and an unlisted
// kind draws nothing.
void Glyph(HDC DC, const TRect& R, UINT Kind, bool Inactive) {
  switch (Kind) {
    case DFCS_SCROLLUP: wininternal::DrawArrowGlyph(DC, R, 0, Inactive); break;
    case DFCS_SCROLLDOWN: case DFCS_SCROLLCOMBOBOX: wininternal::DrawArrowGlyph(DC, R, 1, Inactive); break;
    case DFCS_SCROLLLEFT: wininternal::DrawArrowGlyph(DC, R, 2, Inactive); break;
    case DFCS_SCROLLRIGHT: wininternal::DrawArrowGlyph(DC, R, 3, Inactive); break;
    default: break;
  }
}

}  // namespace

// State carries a kind in its low byte and modifier bits above it. Just the push-button branch can
// change the caller's rectangle, and an unknown Type returns FALSE without drawing.
BOOL DrawFrameControl(HDC DC, TRect* Rc, UINT Type, UINT State) {
  if (!Rc) return FALSE;
  TRect R = *Rc;
  bool Pushed = State & DFCS_PUSHED, Checked = State & DFCS_CHECKED, Inactive = State & DFCS_INACTIVE;
  bool Flat = State & DFCS_FLAT, Mono = State & DFCS_MONO;
  switch (Type) {
    case DFC_BUTTON: {
      UINT Kind = State & 0xFF;
      if (Kind & DFCS_BUTTONPUSH) {
        // A checked push button looks the same as a pressed one.
        UINT E = Pushed || Checked ? EDGE_SUNKEN : EDGE_RAISED;
        DrawEdge(DC, &R, E, BF_RECT | BF_MIDDLE | BF_SOFT | (Flat ? BF_FLAT : 0) | (Mono ? BF_MONO : 0) | BF_ADJUST);
        // The edge has already shrunk the local R; the caller sees that interior only on request.
        if (State & DFCS_ADJUSTRECT) *Rc = R;
        return TRUE;
      }
      // Check boxes and radio buttons: a 13-pixel box centred in R.
      int S = std::min({R.Width(), R.Height(), 13});
      // In a 30 x 16 rectangle at the origin S is 13 and the box starts at (8, 1); smaller
      // rectangles shrink the box to their short side.
      TRect B = Bounds(R.Left + (R.Width() - S) / 2, R.Top + (R.Height() - S) / 2, S, S);
      if (Kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
        DrawRadio(DC, B, Checked, Pushed || Inactive, Inactive);
        return TRUE;
      }
      // BF_ADJUST turns B into the interior for the fill and the tick: 13 pixels become 9 with the
      // double edge and 11 with the flat single one.
      DrawEdge(DC, &B, Flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT | BF_ADJUST | (Flat ? BF_FLAT : 0) | (Mono ? BF_MONO : 0));
      FillRect(DC, &B, GetSysColorBrush((Pushed || Inactive) ? COLOR_3DFACE : COLOR_WINDOW));
      // The tick is grey for a three-state box as well as for a disabled one.
      if (Checked || (Kind & DFCS_BUTTON3STATE && Checked))
        DrawCheck(DC, B, (Inactive || (Kind & DFCS_BUTTON3STATE)) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
      return TRUE;
    }
    case DFC_SCROLL: {
      UINT Kind = State & 0xFF;
      if (Kind == DFCS_SCROLLSIZEGRIP || Kind == DFCS_SCROLLSIZEGRIPRIGHT) {
        FillRect(DC, &R, GetSysColorBrush(COLOR_3DFACE));
        for (int I = 0; I < 3; ++I) {
          // Three parallel strokes 4, 8 and 12 pixels long in the bottom-right corner. Their
          // exclusive end points lie on R.Right, so the last pixel drawn is still inside R.
          int O = 4 + I * 4;
          HPEN P = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
          HGDIOBJ Old = SelectObject(DC, P);
          MoveToEx(DC, R.Right - O, R.Bottom - 1, nullptr);
          LineTo(DC, R.Right, R.Bottom - O - 1);
          SelectObject(DC, Old);
          DeleteObject(P);
        }
        return TRUE;
      }
      TRect E = R;
      // A pressed button that is not flat gets the sunken edge with BF_FLAT, which comes out as
      // one shadow-coloured line around a face-coloured ring.
      DrawEdge(DC, &E, Pushed ? (Flat ? BDR_SUNKENOUTER : EDGE_SUNKEN) : EDGE_RAISED,
               BF_RECT | BF_MIDDLE | BF_ADJUST | (Pushed && !Flat ? BF_FLAT : 0));
      // Moving the interior after the edge is drawn shifts just the glyph, so the button appears
      // to sink.
      if (Pushed) OffsetRect(E, 1, 1);
      Glyph(DC, E, Kind, Inactive);
      return TRUE;
    }
    case DFC_CAPTION: {
      TRect E = R;
      DrawEdge(DC, &E, Pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
      if (Pushed) OffsetRect(E, 1, 1);
      int Color = Inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
      HPEN P = CreatePen(PS_SOLID, std::max(1, E.Height() / 7), GetSysColor(Color));
      HGDIOBJ Old = SelectObject(DC, P);
      // This margin and the pen serve the close cross and the plain frame; the window glyphs work
      // out their own margin.
      int M = std::max(2, E.Height() / 4);
      switch (State & 0xFF) {
        case DFCS_CAPTIONCLOSE:
          MoveToEx(DC, E.Left + M, E.Top + M, nullptr);
          LineTo(DC, E.Right - M, E.Bottom - M);
          // The second stroke starts one pixel further left because the first stops short of its
          // end point. Both then cover the same columns and mirror each other.
          MoveToEx(DC, E.Right - M - 1, E.Top + M, nullptr);
          LineTo(DC, E.Left + M - 1, E.Bottom - M);
          break;
        case DFCS_CAPTIONMIN:
        case DFCS_CAPTIONMAX:
        case DFCS_CAPTIONRESTORE: {
          // These glyphs are filled with brushes, so the pen goes back at once; clearing Old below
          // keeps the shared clean-up from selecting it a second time.
          SelectObject(DC, Old);
          // Disabled glyphs are embossed: a highlight copy one pixel down and right.
          if (Inactive) {
            TRect H = E;
            OffsetRect(H, 1, 1);
            CaptionWindowGlyph(DC, H, State & 0xFF, GetSysColorBrush(COLOR_3DHILIGHT));
          }
          CaptionWindowGlyph(DC, E, State & 0xFF, GetSysColorBrush(Inactive ? COLOR_3DSHADOW : COLOR_BTNTEXT));
          Old = nullptr;
          break;
        }
        default: {
          // Any other caption kind gets a plain outlined box.
          TRect B = Rect(E.Left + M, E.Top + M, E.Right - M, E.Bottom - M);
          FrameRect(DC, &B, GetSysColorBrush(Color));
          break;
        }
      }
      if (Old) SelectObject(DC, Old);
      DeleteObject(P);
      return TRUE;
    }
    case DFC_MENU:
    case DFC_POPUPMENU: {
      if ((State & 0xFF) == DFCS_MENUCHECK) DrawCheck(DC, R, COLOR_MENUTEXT);
      else if ((State & 0xFF) == DFCS_MENUBULLET) {
        HGDIOBJ OB = SelectObject(DC, GetSysColorBrush(COLOR_MENUTEXT));
        // Without an outline pen the disc consists of the brush's fill alone.
        HGDIOBJ OP = SelectObject(DC, GetStockObject(NULL_PEN));
        int S = std::min(R.Width(), R.Height()) / 3;
        int CX = (R.Left + R.Right) / 2, CY = (R.Top + R.Bottom) / 2;
        // The box is 2 * (S / 2) + 1 wide, an odd number, so the bullet has a centre pixel: a
        // 16-pixel cell gives S = 5 and a 5-pixel disc.
        Ellipse(DC, CX - S / 2, CY - S / 2, CX + S / 2 + 1, CY + S / 2 + 1);
        SelectObject(DC, OP);
        SelectObject(DC, OB);
      } else {
        Glyph(DC, R, DFCS_SCROLLRIGHT, Inactive);
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

// Wnd may be null: the bar is still painted, but with style 0 there are no buttons or icon, and
// the title is empty.
BOOL DrawCaption(HWND Wnd, HDC DC, const TRect* Rc, UINT Flags) {
  if (!Rc) return FALSE;
  bool Active = Flags & DC_ACTIVE;
  TRect R = *Rc;
  if ((Flags & DC_GRADIENT)) {
    COLORREF A = GetSysColor(Active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    COLORREF B = GetSysColor(Active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
    TRIVERTEX V[2];
    V[0].x = R.Left;
    V[0].y = R.Top;
    // Gradient vertices take 16-bit channels, so the 8-bit colour moves to the high byte: 0x80
    // becomes 0x8000.
    V[0].Red = static_cast<USHORT>(GetRValue(A) << 8);
    V[0].Green = static_cast<USHORT>(GetGValue(A) << 8);
    V[0].Blue = static_cast<USHORT>(GetBValue(A) << 8);
    V[1].x = R.Right;
    V[1].y = R.Bottom;
    V[1].Red = static_cast<USHORT>(GetRValue(B) << 8);
    V[1].Green = static_cast<USHORT>(GetGValue(B) << 8);
    V[1].Blue = static_cast<USHORT>(GetBValue(B) << 8);
    GRADIENT_RECT GR{0, 1};
    GradientFill(DC, V, 2, &GR, 1, GRADIENT_FILL_RECT_H);
  } else {
    FillRect(DC, &R, GetSysColorBrush(Active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  }
  DWORD Style = Wnd ? static_cast<DWORD>(GetWindowLongPtrW(Wnd, GWL_STYLE)) : 0;
  DWORD Ex = Wnd ? static_cast<DWORD>(GetWindowLongPtrW(Wnd, GWL_EXSTYLE)) : 0;
  // Two pixels stay free above and below, the same height CaptionButtonRects uses, so icon and
  // buttons line up.
  int Btn = R.Height() - 4;
  TRect TextR = R;
  TextR.Left += 3;
  if (Style & WS_SYSMENU) {
    TRect Close, Max, Min;
    wininternal::CaptionButtonRects(R, Style, Ex, Close, Max, Min);
    DrawFrameControl(DC, &Close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    TextR.Right = Close.Left - 2;
    // An empty Max means the style asks for neither box, and the text then ends at the close
    // button.
    if (!IsRectEmpty(Max)) {
      // Both show when the style asks for either; the one it lacks is disabled.
      DrawFrameControl(DC, &Max, DFC_CAPTION, ((Style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
                                                  ((Style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE));
      DrawFrameControl(DC, &Min, DFC_CAPTION, ((Style & WS_MINIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN) |
                                                  ((Style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE));
      TextR.Right = Min.Left - 2;
    }
    // The window's icon (its small one, else its big one, its class's or the
    // application's default) before the text; tool windows show none, and dialog
    // frames only one of their own.
    if ((Flags & DC_ICON) && Wnd && !(Ex & WS_EX_TOOLWINDOW)) {
      HICON Icon = reinterpret_cast<HICON>(SendMessageW(Wnd, WM_GETICON, ICON_SMALL2, 0));
      if (!Icon) Icon = reinterpret_cast<HICON>(GetClassLongPtrW(Wnd, GCLP_HICON));
      if (!Icon && !(Ex & WS_EX_DLGMODALFRAME)) Icon = LoadIconW(nullptr, IDI_APPLICATION);
      if (Icon) {
        DrawIconEx(DC, R.Left + 2, R.Top + 2, Icon, Btn, Btn, 0, nullptr, DI_NORMAL);
        // Two pixels before the icon and four after it: a bar 20 high has a 16-pixel icon and text
        // starting at R.Left + 22.
        TextR.Left = R.Left + Btn + 6;
      }
    }
  }
  if (Flags & DC_TEXT) {
    String T = Wnd ? GetWindowText(Wnd) : String();
    LOGFONTW LF = DefaultGuiLogFont();
    LF.lfWeight = FW_BOLD;
    // A new font object per call costs little, because its face comes from the cache in FaceFor
    // once an equal request has been resolved.
    HFONT F = CreateFontIndirectW(&LF);
    HGDIOBJ Old = SelectObject(DC, F);
    int OldBk = SetBkMode(DC, TRANSPARENT);
    COLORREF OldC = SetTextColor(DC, GetSysColor(Active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // DT_NOPREFIX keeps an ampersand in a window title visible, and a title too wide for TextR
    // ends in dots.
    DrawTextW(DC, T.c_str(), static_cast<int>(T.size()), &TextR, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    SetTextColor(DC, OldC);
    SetBkMode(DC, OldBk);
    SelectObject(DC, Old);
    DeleteObject(F);
  }
  return TRUE;
}

// Handles text, prefix text and bitmaps; any other kind returns FALSE. The callback parameter is
// ignored, and Data is read directly as a string pointer or bitmap handle.
BOOL DrawStateW(HDC DC, HBRUSH Fore, void*, LPARAM Data, WPARAM Length, int X, int Y, int CX, int CY, UINT Flags) {
  UINT Kind = Flags & 0xF;
  bool Disabled = Flags & DSS_DISABLED, MonoLook = Flags & DSS_MONO;
  if (Kind == DST_TEXT || Kind == DST_PREFIXTEXT) {
    const Char* T = reinterpret_cast<const Char*>(Data);
    if (!T) return FALSE;
    // A zero length means the string is null-terminated and gets counted here.
    int N = Length ? static_cast<int>(Length) : static_cast<int>(String(T).size());
    UINT Fmt = DT_SINGLELINE | DT_NOCLIP | (Kind == DST_TEXT ? DT_NOPREFIX : 0);
    TRect R = Rect(X, Y, X + CX, Y + CY);
    // If either size is missing, both are replaced by the measured extent of the text.
    if (CX <= 0 || CY <= 0) {
      TRect C = R;
      DrawTextW(DC, T, N, &C, Fmt | DT_CALCRECT);
      R = Rect(X, Y, X + C.Width(), Y + C.Height());
    }
    int OldBk = SetBkMode(DC, TRANSPARENT);
    COLORREF Old = GetTextColor(DC);
    // Disabled takes precedence over the brush: highlight one pixel down and right, then the
    // shadow text over it. With neither in force, the DC's own text colour stays.
    if (Disabled) {
      TRect H = R;
      OffsetRect(H, 1, 1);
      SetTextColor(DC, GetSysColor(COLOR_3DHILIGHT));
      DrawTextW(DC, T, N, &H, Fmt);
      SetTextColor(DC, GetSysColor(COLOR_3DSHADOW));
    } else if (MonoLook && Fore) {
      LOGBRUSH LB;
      if (GetObjectW(Fore, sizeof LB, &LB)) SetTextColor(DC, LB.lbColor);
    }
    DrawTextW(DC, T, N, &R, Fmt);
    SetTextColor(DC, Old);
    SetBkMode(DC, OldBk);
    return TRUE;
  }
  if (Kind == DST_BITMAP) {
    HBITMAP B = reinterpret_cast<HBITMAP>(Data);
    std::uint32_t* Px;
    int W, H;
    std::ptrdiff_t S;
    if (!GetBitmapPixels(B, Px, W, H, S)) return FALSE;
    // A missing size falls back to the bitmap's own. A larger one does not stretch it, since the
    // copies below stop at the smaller of the two.
    if (CX <= 0) CX = W;
    if (CY <= 0) CY = H;
    if (!Disabled && !MonoLook) {
      HDC Mem = CreateCompatibleDC(DC);
      HGDIOBJ Old = SelectObject(Mem, B);
      BitBlt(DC, X, Y, std::min(CX, W), std::min(CY, H), Mem, 0, 0, SRCCOPY);
      // The bitmap has to leave the memory DC before that DC is deleted.
      SelectObject(Mem, Old);
      DeleteDC(Mem);
      return TRUE;
    }
    // Dark pixels form the shape: embossed (highlight below right, shadow on top) or
    // in the brush's colour.
    COLORREF Top = GetSysColor(COLOR_3DSHADOW);
    // Unlike for text, a brush colour also applies when disabled: it replaces the shadow on top
    // while the highlight pass still runs.
    if (MonoLook && Fore) {
      LOGBRUSH LB;
      if (GetObjectW(Fore, sizeof LB, &LB)) Top = LB.lbColor;
    }
    // Weighs red, green and blue by 30, 59 and 11 percent: pure red gives 76 and counts as dark,
    // pure green gives 150 and does not. S steps in pixels, since Px points to whole 32-bit
    // values.
    auto Dark = [&](int PX, int PY) {
      std::uint32_t V = Px[PY * S + PX];
      return ((V >> 16 & 0xFF) * 30 + (V >> 8 & 0xFF) * 59 + (V & 0xFF) * 11) / 100 < 128;
    };
    // Pass 0 is the offset highlight and runs only when disabled; pass 1 then paints the shape
    // over it.
    for (int Pass = Disabled ? 0 : 1; Pass < 2; ++Pass)
      for (int PY = 0; PY < std::min(CY, H); ++PY)
        for (int PX = 0; PX < std::min(CX, W); ++PX)
          if (Dark(PX, PY))
            SetPixelV(DC, X + PX + (Pass == 0), Y + PY + (Pass == 0), Pass == 0 ? GetSysColor(COLOR_3DHILIGHT) : Top);
    return TRUE;
  }
  return FALSE;
}

namespace wininternal {

void CaptionButtonRects(const TRect& R, DWORD Style, DWORD, TRect& Close, TRect& Max, TRect& Min) {
  // Cleared first, so both early returns leave the absent buttons empty; DrawCaption tests Max for
  // exactly that.
  Close = Max = Min = TRect{};
  if (!(Style & WS_SYSMENU)) return;
  // Classic caption buttons are two pixels wider than tall; close stands apart.
  int Btn = R.Height() - 4, BW = Btn + 2;
  // With R 20 high and ending at 200, Btn is 16 and BW 18: close spans 180 to 198, maximize 160 to
  // 178 and minimize 142 to 160. The latter two touch each other.
  Close = Rect(R.Right - BW - 2, R.Top + 2, R.Right - 2, R.Top + 2 + Btn);
  if (!(Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))) return;
  Max = Rect(Close.Left - 2 - BW, Close.Top, Close.Left - 2, Close.Bottom);
  Min = Rect(Max.Left - BW, Close.Top, Max.Left, Close.Bottom);
}

}  // namespace wininternal
