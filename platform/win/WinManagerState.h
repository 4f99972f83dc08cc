// Internal to platform/win: the window manager's records and global state, shared
// by the files that implement windows, input, painting, the caret and scroll bars.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/win/WinInternal.h"
#include "platform/win/WinUser.h"

namespace wininternal {

constexpr std::uintptr_t kDesktopId = 0x10;
// Internal timers are run by the loop itself and never returned to callers.
constexpr UINT kInternalTimerMsg = 0x7FFF;

struct TWndClassRec {
  WNDCLASSW Info;
  String Name, MenuName;
  ATOM Atom = 0;
  bool System = false;
};

struct TScrollBarState {
  int Min = 0, Max = 100, Page = 0, Pos = 0, TrackPos = 0;
  bool Visible = false;
  UINT Disabled = 0;  // ESB_ bits
  bool Tracking = false;
  bool Flat = false;  // InitializeFlatSB
};

struct TWindow {
  std::uintptr_t Id = 0;
  HWND Handle = nullptr;
  std::shared_ptr<TWndClassRec> Class;
  WNDPROC Proc = nullptr;
  DWORD Style = 0, ExStyle = 0;
  TWindow* Parent = nullptr;           // child windows
  TWindow* Owner = nullptr;            // top-level windows
  std::vector<TWindow*> Children;      // z-order, the front first
  TRect Rect;                          // parent client coordinates, screen for top-level
  TRect Client;                        // client area in window coordinates
  String Text;
  LONG_PTR IdOrMenu = 0, UserData = 0;
  HMENU Menu = nullptr;
  HICON SmallIcon = nullptr, BigIcon = nullptr;  // WM_SETICON; not owned
  HINSTANCE Instance = nullptr;
  std::vector<LONG_PTR> Extra;
  std::vector<std::pair<String, HANDLE>> Props;
  TRegionData Update;                  // client coordinates
  bool EraseNeeded = false, FrameNeeded = false, InternalPaint = false;
  bool Destroying = false, Dead = false, RedrawOff = false;
  TRect RestoreRect;
  std::shared_ptr<TPixels> Buffer;     // top-level windows: the back buffer
  std::unique_ptr<TBackendSurface> Surface;
  TSurfaceStyle SurfaceStyle;          // what the surface was last told of its kind and state
  HICON SurfaceIcon = nullptr;         // the icon the surface shows (not owned)
  bool Modal = false;                  // shown modally (until hidden)
  TScrollBarState HBar, VBar;
  HRGN WindowRgn = nullptr;            // owned
};

struct TTimer {
  HWND Wnd = nullptr;
  UINT_PTR Id = 0;
  UINT Interval = 0;
  TIMERPROC Proc = nullptr;
  std::uint64_t Due = 0;
  std::function<void(TTimer&)> Internal;
};

struct TCaret {
  HWND Wnd = nullptr;
  TPoint Pos;
  int Width = 0, Height = 0;
  HBITMAP Bitmap = nullptr;
  int HideCount = 1;   // created hidden
  bool Drawn = false;
  int PaintHidden = 0;
};

// A mouse tracker: while set, mouse input goes to it instead of to windows (scroll
// bar thumbs and arrows, moving and sizing frames). It runs without a nested loop,
// so injected input drives it as well as real input.
class TTracker {
 public:
  virtual ~TTracker() = default;
  virtual void Move(TPoint Screen) = 0;
  virtual void Up(TPoint Screen) = 0;
};

struct TWinState {
  std::map<std::uintptr_t, std::unique_ptr<TWindow>> Windows;
  std::vector<TWindow*> TopLevels;  // z-order, the front first
  std::map<String, std::shared_ptr<TWndClassRec>> Classes;
  bool SystemClassesDone = false;
  std::uintptr_t NextId = 0x1000;
  ATOM NextAtom = 0xC000 - 0x1000;
  DWORD UiThread = 0;

  std::mutex QueueLock;
  std::condition_variable QueueCV;
  std::deque<MSG> Posted;
  bool QuitPosted = false;
  int QuitCode = 0;
  int SendDepth = 0;
  int BeginPaints = 0;
  TPoint LastMsgPos;
  DWORD LastMsgTime = 0;
  std::function<bool()> PumpStep;
  int IdleAdvances = 0;  // headless waits passed to a timer in a row

  std::vector<TTimer> Timers;
  UINT_PTR NextTimerId = 0;
  UINT DoubleClickTime = 500;
  UINT CaretBlinkTime = 530;

  HWND Focus = nullptr, Active = nullptr, Capture = nullptr, Locked = nullptr;
  bool ClickActivating = false;
  TPoint CursorPos;
  bool CursorClipped = false;
  TRect CursorClip;
  HCURSOR Cursor = nullptr;
  int CursorShowCount = 0;
  // The keyboard and mouse buttons as they are now (GetAsyncKeyState), and as of the
  // input message the program last took from the queue (GetKeyState): a handler of
  // an earlier key sees the modifiers of its own time, not of keys typed since.
  BYTE Keys[256] = {};
  BYTE SyncKeys[256] = {};
  // Shared so a tracker stays alive while it runs even if a handler it calls ends it.
  std::shared_ptr<TTracker> Tracker;
  HWND MouseTracked = nullptr;  // TrackMouseEvent
  DWORD MouseTrackFlags = 0;
  DWORD HoverTime = 400;

  // Double-click detection.
  HWND LastClickWnd = nullptr;
  UINT LastClickMsg = 0;
  DWORD LastClickTime = 0;
  TPoint LastClickPos;
  bool LastWasDouble = false;

  TCaret Caret;
  std::map<std::uintptr_t, TRect> Dirty;  // per top-level window, buffer coordinates

  std::mutex AtomLock;
  std::map<ATOM, std::pair<String, int>> Atoms;
  int DeletedAtoms = 0;
};

TWinState& WS();
TWindow* FindWindowRec(HWND H);
TWindow* Root(TWindow* W);
TPoint ClientOriginInRoot(TWindow* W);
TPoint WindowOriginInRoot(TWindow* W);
TPoint ClientOriginOnScreen(TWindow* W);
bool IsVisibleRec(TWindow* W);
TRegionData VisibleRegion(TWindow* W, DWORD Flags);

void HandleBackendEvent(const TBackendEvent& E);
// What the desktop is to make of a top-level window: its kind, sizing rules and
// state, from its styles (and WM_GETMINMAXINFO for the size limits).
TSurfaceStyle SurfaceStyleOf(TWindow* W);
// Tells W's surface of changes to its style and icon since it was last told.
void SyncSurface(TWindow* W);
TSurfaceCursor SurfaceCursorOf(std::uintptr_t CursorId);
// An icon's images as 0xAARRGGBB pixels for the desktop; empty for the predefined ones.
std::vector<TBackendSurface::TIconImage> IconImages(HICON Icon);
// An input message leaves the queue (QueueLock held): the synchronous key state takes
// its change, and catches up with the keyboard when no input is left queued.
void InputMessageRetrieved(const MSG& M);
void HideCaretForPaint(HWND Wnd);
void ShowCaretAfterPaint(HWND Wnd);
void RestartCaretBlink();
void SetInternalTimer(std::uintptr_t Id, UINT Interval, std::function<void(TTimer&)> Fn);
void KillInternalTimer(std::uintptr_t Id);
// Non-client layout of a window style: frame insets (without scroll bars) and the
// caption height (0 without a caption).
TRect FrameInsets(DWORD Style, DWORD ExStyle, int* CaptionHeight);
// Scroll bar rectangles in window coordinates (empty when the bar is not shown).
TRect ScrollBarRect(TWindow* W, int Bar);
int ScrollHitTest(TWindow* W, TPoint WindowPt);
void PaintScrollBar(HDC DC, TWindow* W, int Bar, const TRect& R, bool Vertical);

}  // namespace wininternal

// The region bridge between the window manager and GDI (both in platform/win).
wininternal::TRegionData RegionDataOf(HRGN Rgn);
void SetRegionData(HRGN Rgn, const wininternal::TRegionData& Data);
bool SavePixelsToPng(const wininternal::TPixels& Pixels, const TRect& Area, const String& FileName);
void EnsureSink();
