// Internal to platform/win: the pieces the window manager and GDI share. Not for
// callers outside this folder.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win/WinTypes.h"

namespace wininternal {

// A 32-bit pixel buffer, 0xAARRGGBB per pixel (BGRA bytes in memory). Row 0 is the
// top row; Stride (in pixels) is negative for bottom-up memory. Mono marks a 1-bit
// bitmap kept as black (0xFF000000) and white (0xFFFFFFFF) pixels.
struct TPixels {
  int Width = 0, Height = 0;
  std::uint32_t* Base = nullptr;
  std::ptrdiff_t Stride = 0;
  std::vector<std::uint32_t> Own;
  bool Mono = false;
  void* External = nullptr;  // memory given out by CreateDIBSection (freed with the bitmap)

  void Allocate(int W, int H, std::uint32_t Fill = 0xFFFFFFFF);
  std::uint32_t* Row(int Y) { return Base + Y * Stride; }
  const std::uint32_t* Row(int Y) const { return Base + Y * Stride; }
  ~TPixels();
};

inline std::uint32_t ColorToPixel(COLORREF C) {
  return 0xFF000000u | ((C & 0xFFu) << 16) | (C & 0xFF00u) | ((C >> 16) & 0xFFu);
}
inline COLORREF PixelToColor(std::uint32_t P) {
  return ((P >> 16) & 0xFFu) | (P & 0xFF00u) | ((P & 0xFFu) << 16);
}

// A region: non-overlapping rectangles in y-x bands (sorted by Top, then Left).
struct TRegionData {
  std::vector<TRect> Rects;
  bool Empty() const { return Rects.empty(); }
  TRect Bounds() const;
  bool Contains(int X, int Y) const;
  bool Intersects(const TRect& R) const;
  void Offset(int DX, int DY);
  static TRegionData FromRect(const TRect& R);
};
// RGN_AND 1, RGN_OR 2, RGN_XOR 3, RGN_DIFF 4, RGN_COPY 5.
TRegionData CombineRegions(const TRegionData& A, const TRegionData& B, int Mode);
// Rows of a filled shape given as [x0, x1) spans per row, merged into a region.
TRegionData RegionFromSpans(int Top, const std::vector<std::pair<int, int>>& Spans);

// Where drawing for a window goes: a top-level window's back buffer, the window's
// (or its client area's) origin inside that buffer, and the part of the window
// that is visible there, in buffer coordinates.
struct TDrawTarget {
  std::shared_ptr<TPixels> Pixels;
  TPoint Origin;
  TRegionData Visible;
  HWND Root = nullptr;
  bool Screen = false;  // a snapshot of the screen; see ScreenWriteBack
};
// DCX_ flags select the origin (DCX_WINDOW) and the clipping; false for a bad handle.
bool WindowDrawTarget(HWND Wnd, DWORD Flags, TDrawTarget& Target);
// Screen DCs draw on a snapshot of the top-level windows composed in z-order; when
// the DC is released the changed pixels go back to the windows they lie on, so
// drawing on the screen (an XOR drag frame) shows on the windows and a second XOR
// through a new screen DC takes it away.
void ScreenWriteBack(const TPixels& Screen, const TRect& Changed);
// Notes that pixels of the root's buffer changed (in buffer coordinates).
void MarkRootDirty(HWND Root, const TRect& R);
// GDI's side, used by the window manager: a DC on a window's target.
HDC CreateWindowDC(HWND Wnd, DWORD Flags);
// Paints the scroll bars and frame of a window into its window DC.
void PaintNonClient(HWND Wnd);
// Scroll bar tracking with the mouse (WM_NCLBUTTONDOWN on a bar, or a SB_CTL window).
void TrackScrollBar(HWND Wnd, int Bar, TPoint ScreenPt);
// Dir 0 up, 1 down, 2 left, 3 right: the arrow of scroll bars and frame controls.
void DrawArrowGlyph(HDC DC, const TRect& R, int Dir, bool Inactive);
// Where the caption's buttons are (window coordinates, from the caption's rectangle):
// close, and maximize and minimize when the style asks for either; an empty
// rectangle for a button the window does not have.
void CaptionButtonRects(const TRect& Caption, DWORD Style, DWORD ExStyle, TRect& Close, TRect& Max, TRect& Min);
// The caret is drawn by the window manager after painting; GDI inverts it.
void InvertCaretRect(HWND Wnd, const TRect& R);

}  // namespace wininternal
