// The window manager: the window tree, classes, procedures and properties, the
// message queue, timers, input routing, focus, activation and capture, and the
// update regions that drive WM_PAINT.
//
// Threading: windows belong to the user-interface thread (the first one that uses
// the window manager). Other threads may PostMessage and SendMessage; a send from
// another thread waits until the UI thread's loop handles it. Everything else is
// for the UI thread only.
//
// Handles are never reused (a counter), so a stale HWND finds nothing.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "platform/backend/Backend.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Gdi.h"
#include "platform/win/WinInternal.h"
#include "platform/win/WinManagerState.h"
#include "platform/win/Windows.h"

using namespace wininternal;

namespace wininternal {

// The state is allocated on first use and not deleted, so it stays usable while static objects are
// torn down at exit. It is complete before the sink is registered, because the sink's methods read
// it. UiThread is fixed here, and the send, post and peek functions compare the calling thread
// with it.
TWinState& WS() {
  static TWinState* S = [] {
    auto* St = new TWinState();
    St->UiThread = MainThreadId();
    return St;
  }();
  // Input reaches windows only through the sink: it is in place as soon as the
  // window manager exists, before any window or loop.
  static bool SinkSet = [] {
    EnsureSink();
    return true;
  }();
  (void)SinkSet;
  return *S;
}

// The lookup behind nearly every function here. The pointer is good only until a window procedure
// runs, because a handler may destroy the window and free its record. That is why code that sends
// a message keeps the handle and looks the window up again before touching W.
TWindow* FindWindowRec(HWND H) {
  auto& S = WS();
  auto It = S.Windows.find(HandleId(H));
  return It == S.Windows.end() || It->second->Dead ? nullptr : It->second.get();
}

// Follows parents and not owners, so an owned dialog is its own root. Null in gives null out.
TWindow* Root(TWindow* W) {
  while (W && W->Parent) W = W->Parent;
  return W;
}

TPoint ClientOriginInRoot(TWindow* W) {
  // Root buffer coordinates of the client area's top-left corner.
  TPoint P{W->Client.Left, W->Client.Top};
  // A child's Rect is in its parent's client coordinates, so each step adds the child's position
  // and the parent's client offset. A child at Left 10 with Client.Left 2, in a top-level window
  // with Client.Left 4, gives X = 2 + 10 + 4 = 16. The root's own Rect is left out, since the
  // buffer starts at the root's corner.
  while (W->Parent) {
    P.X += W->Rect.Left + W->Parent->Client.Left;
    P.Y += W->Rect.Top + W->Parent->Client.Top;
    W = W->Parent;
  }
  return P;
}

// Takes the window's own client offset off again, so for a root the result is (0, 0).
TPoint WindowOriginInRoot(TWindow* W) {
  TPoint P = ClientOriginInRoot(W);
  return {P.X - W->Client.Left, P.Y - W->Client.Top};
}

// The root's Rect is in screen coordinates, so adding its corner turns buffer coordinates into
// screen coordinates.
TPoint ClientOriginOnScreen(TWindow* W) {
  TWindow* R = Root(W);
  TPoint P = ClientOriginInRoot(W);
  return {P.X + R->Rect.Left, P.Y + R->Rect.Top};
}

// One hidden ancestor is enough to hide a window. The window's own WS_VISIBLE bit can therefore be
// set while this returns false, and code that tests the bit alone asks a different question.
bool IsVisibleRec(TWindow* W) {
  for (; W; W = W->Parent)
    if (!(W->Style & WS_VISIBLE)) return false;
  return true;
}

}  // namespace wininternal

WNDPROC SystemStaticProc();
WNDPROC SystemScrollBarProc();

namespace {

LRESULT SendTo(TWindow* W, UINT Msg, WPARAM WP, LPARAM LP) { return SendMessageW(W->Handle, Msg, WP, LP); }

String FoldCase(const String& S) { return UpperCase(S); }

// Both kinds of list run from front to back: the first entry is the topmost window. Which list is
// returned depends on W->Parent, so a window must leave its old list before its parent changes.
std::vector<TWindow*>& Siblings(TWindow* W) { return W->Parent ? W->Parent->Children : WS().TopLevels; }

void RemoveFromZOrder(TWindow* W) {
  auto& L = Siblings(W);
  L.erase(std::remove(L.begin(), L.end(), W), L.end());
}

// Inserts W into its sibling list: at the top (front), at the bottom, or after
// Insert (which is in front of W afterwards). Topmost top-level windows stay in
// front of the others.
void InsertZOrder(TWindow* W, HWND After) {
  auto& L = Siblings(W);
  // Taking W out first lets the same function place a new window and restack an old one without
  // ever listing it twice.
  L.erase(std::remove(L.begin(), L.end(), W), L.end());
  if (After == HWND_BOTTOM) {
    L.push_back(W);
    return;
  }
  // The special values are not real windows and must not be looked up. If After is unknown or is
  // not a sibling of W, the code falls through and treats the request as "to the top".
  if (After != HWND_TOP && After != HWND_TOPMOST && After != HWND_NOTOPMOST) {
    TWindow* A = FindWindowRec(After);
    auto It = A ? std::find(L.begin(), L.end(), A) : L.end();
    if (It != L.end()) {
      L.insert(It + 1, W);
      return;
    }
  }
  auto It = L.begin();
  // A window without WS_EX_TOPMOST stops behind the leading topmost ones: with T1 and T2 topmost,
  // [T1, T2, A, B] becomes [T1, T2, W, A, B]. Callers that change the topmost bit must do so
  // before calling.
  if (!W->Parent && !(W->ExStyle & WS_EX_TOPMOST))
    while (It != L.end() && ((*It)->ExStyle & WS_EX_TOPMOST)) ++It;
  L.insert(It, W);
  if (W->Parent) return;
  // Owned windows stay in front of their owner (keeping their order among themselves).
  std::vector<TWindow*> Owned;
  for (TWindow* T : L) {
    bool ByW = false;
    // Climbs the whole owner chain, so a window owned by one of W's owned windows counts as well.
    for (TWindow* O = T->Owner; O && !ByW; O = O->Owner) ByW = O == W;
    if (ByW) Owned.push_back(T);
  }
  if (Owned.empty()) return;
  L.erase(std::remove_if(L.begin(), L.end(), [&](TWindow* T) { return std::find(Owned.begin(), Owned.end(), T) != Owned.end(); }),
          L.end());
  // W's position is searched again because the erase moved the elements. With D1 and D2 owned by
  // W, [W, A, D1, D2] ends as [D1, D2, W, A].
  L.insert(std::find(L.begin(), L.end(), W), Owned.begin(), Owned.end());
}

// ---- Class registry ------------------------------------------------------------------


void EnsureSystemClasses() {
  auto& S = WS();
  if (S.SystemClassesDone) return;
  // Raised before the classes are built, so a nested call returns at once and does not register
  // them a second time.
  S.SystemClassesDone = true;
  auto Add = [&](const char16_t* Name, WNDPROC Proc, UINT Style, HBRUSH Bk, HCURSOR Cursor) {
    auto C = std::make_shared<TWndClassRec>();
    C->Name = Name;
    C->Info.lpfnWndProc = Proc;
    C->Info.style = Style;
    C->Info.hbrBackground = Bk;
    C->Info.hCursor = Cursor;
    // System marks a class that a program may replace through RegisterClassW but not remove
    // through UnregisterClassW.
    C->System = true;
    S.Classes[FoldCase(Name)] = C;
  };
  HCURSOR Arrow = LoadCursorW(nullptr, IDC_ARROW);
  Add(u"STATIC", SystemStaticProc(), 0, nullptr, Arrow);
  Add(u"SCROLLBAR", SystemScrollBarProc(), CS_DBLCLKS, nullptr, Arrow);
  // A background may be given as a colour index plus one in place of a brush handle; the plus one
  // keeps index 0 distinct from "no brush".
  Add(u"#32770", DefWindowProcW, CS_DBLCLKS | CS_SAVEBITS, HandleFromId<HBRUSH>(COLOR_BTNFACE + 1), Arrow);
}

// ---- Timers -----------------------------------------------------------------------------

TTimer* FindTimer(HWND W, UINT_PTR Id) {
  // The pointer refers to an element of S.Timers. Do not keep it across a call that may add or
  // remove timers, which includes any window or timer procedure.
  for (auto& T : WS().Timers)
    if (T.Wnd == W && T.Id == Id) return &T;
  return nullptr;
}

// ---- Paint bookkeeping -------------------------------------------------------------

bool PaintSuppressed(TWindow* W) {
  auto& S = WS();
  // Redraw switched off, or an update lock, on any ancestor silences the whole subtree below it.
  // Update regions still collect meanwhile; they are just not offered for painting.
  for (TWindow* P = W; P; P = P->Parent) {
    if (P->RedrawOff) return true;
    if (S.Locked && P->Handle == S.Locked) return true;
  }
  return false;
}

// Three independent reasons to send WM_PAINT: an invalid client area, a frame to draw, or a paint
// asked for with RDW_INTERNALPAINT. BeginPaint has to clear all three, or the window would be
// found again forever.
bool NeedsPaint(TWindow* W) { return !W->Update.Empty() || W->FrameNeeded || W->InternalPaint; }

// Searches parents before children and front siblings before those behind, so a parent's
// background is painted before the children drawn over it. A hidden or suppressed window ends the
// search for its whole subtree.
TWindow* FindPaintWindow(TWindow* W, HWND Filter) {
  if (!(W->Style & WS_VISIBLE) || PaintSuppressed(W)) return nullptr;
  // A window outside the filter is not returned, but its children are still searched, since the
  // filter window may lie deeper in the tree.
  bool Match = !Filter || W->Handle == Filter || IsChild(Filter, W->Handle);
  if (Match && NeedsPaint(W)) return W;
  for (TWindow* C : W->Children)
    if (TWindow* R = FindPaintWindow(C, Filter)) return R;
  return nullptr;
}

TWindow* NextPaintWindow(HWND Filter) {
  for (TWindow* T : WS().TopLevels)
    if (TWindow* R = FindPaintWindow(T, Filter)) return R;
  return nullptr;
}

// Hands the collected dirty rectangles to the surfaces and forgets them. Dirty is keyed by window
// id, so an entry for a window that has gone, or that has no surface yet, is dropped with no harm.
void FlushPresents() {
  auto& S = WS();
  for (auto& [Id, R] : S.Dirty) {
    TWindow* W = FindWindowRec(HandleFromId<HWND>(Id));
    if (!W || !W->Surface || !W->Buffer || IsRectEmpty(R)) continue;
    TRect D;
    // The dirty rectangle may be larger than the buffer, for instance after the window shrank, so
    // it is cut to the buffer before the backend reads pixels.
    IntersectRect(D, R, Rect(0, 0, W->Buffer->Width, W->Buffer->Height));
    if (!IsRectEmpty(D))
      W->Surface->Present(W->Buffer->Base, static_cast<int>(W->Buffer->Stride), W->Buffer->Width, W->Buffer->Height,
                          D.Left, D.Top, D.Right, D.Bottom);
  }
  S.Dirty.clear();
}

// Adds R (client coordinates of W) to W's update region, and to the children it
// covers unless W clips its children (or NoChildren). Frame adds the non-client area.
void AddUpdate(TWindow* W, const TRegionData& R, bool Erase, bool AllChildren, bool NoChildren) {
  TRect Cl = Rect(0, 0, W->Client.Width(), W->Client.Height());
  // The modes of CombineRegions used throughout are 1 for intersection, 2 for union and 4 for
  // difference. Cutting to the client area here means Update never reaches outside it at this
  // point.
  TRegionData Clipped = CombineRegions(R, TRegionData::FromRect(Cl), 1);
  if (!Clipped.Empty()) {
    W->Update = CombineRegions(W->Update, Clipped, 2);
    if (Erase) W->EraseNeeded = true;
  }
  if (NoChildren) return;
  if (!AllChildren && (W->Style & WS_CLIPCHILDREN)) return;
  for (TWindow* C : W->Children) {
    if (!(C->Style & WS_VISIBLE)) continue;
    TRegionData InChild = Clipped;
    // Two shifts lead into the child: first by its Rect to window coordinates, then, after the cut
    // to its size, by its Client offset to client coordinates. With C->Rect.Left = 20, a span
    // 25..40 becomes 5..20, and with Client.Left = 2 it becomes 3..18.
    InChild.Offset(-C->Rect.Left, -C->Rect.Top);  // child window coordinates
    InChild = CombineRegions(InChild, TRegionData::FromRect(Rect(0, 0, C->Rect.Width(), C->Rect.Height())), 1);
    if (InChild.Empty()) continue;
    // This comes down to one rule: a child whose client area is smaller than its window, and so
    // has a frame, redraws the frame when any part of it is invalidated. A child without a frame
    // keeps its flag as it was.
    if (!InChild.Empty() && (InChild.Rects.size() > 1 || !(InChild.Bounds() == C->Client) ||
                             !(C->Client == Rect(0, 0, C->Rect.Width(), C->Rect.Height()))))
      C->FrameNeeded = C->FrameNeeded || !EqualRect(C->Client, Rect(0, 0, C->Rect.Width(), C->Rect.Height()));
    InChild.Offset(-C->Client.Left, -C->Client.Top);
    AddUpdate(C, InChild, Erase, AllChildren, false);
  }
}

// Invalidates the part of a parent's client area (or of the whole screen for a
// top-level window) that a window covered, so what was below repaints.
void InvalidateUncovered(TWindow* W, const TRect& OldRect) {
  // Only a child has work to do. A top-level window has a buffer and surface of its own, so moving
  // or hiding it damages no pixels in other windows' buffers.
  if (W->Parent) {
    AddUpdate(W->Parent, TRegionData::FromRect(OldRect), true, false, false);
    // Siblings below that the rectangle overlapped repaint too (their parent may
    // clip its children).
    for (TWindow* Sib : W->Parent->Children) {
      if (Sib == W || !(Sib->Style & WS_VISIBLE)) continue;
      TRect X;
      if (!IntersectRect(X, Sib->Rect, OldRect)) continue;
      TRegionData R = TRegionData::FromRect(X);
      // X is in the parent's client coordinates; taking off the sibling's position and its client
      // offset gives the sibling's own client coordinates, which AddUpdate expects.
      R.Offset(-Sib->Rect.Left - Sib->Client.Left, -Sib->Rect.Top - Sib->Client.Top);
      AddUpdate(Sib, R, true, false, false);
      Sib->FrameNeeded = true;
    }
  }
}

// AllChildren is true, so the update also reaches children of a window with WS_CLIPCHILDREN, which
// would otherwise be left out.
void InvalidateWhole(TWindow* W) {
  W->FrameNeeded = true;
  AddUpdate(W, TRegionData::FromRect(Rect(0, 0, W->Client.Width(), W->Client.Height())), true, true, false);
}

// ---- Non-client metrics -------------------------------------------------------------

void RecalcClient(TWindow* W) {
  TRect R = W->Rect;
  // With wParam FALSE, lParam points at one rectangle: the window's rectangle goes in and the
  // client rectangle comes out in the same coordinates. This runs the window's procedure, so
  // callers must look their window up again afterwards.
  SendTo(W, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&R));
  if (!FindWindowRec(W->Handle)) return;
  // A frame larger than the window would turn the rectangle inside out; this makes the client area
  // empty in place of negative.
  R.Right = std::max(R.Right, R.Left);
  R.Bottom = std::max(R.Bottom, R.Top);
  // Client is kept relative to the window's own corner. A window at (100,100,300,250) whose
  // handler answers (104,123,296,246) gets Client (4,23,196,146). Because of this, a plain move
  // does not need a recalculation.
  W->Client = Rect(R.Left - W->Rect.Left, R.Top - W->Rect.Top, R.Right - W->Rect.Left, R.Bottom - W->Rect.Top);
}

// A top-level window keeps its pixels up to this size on each side; drawing past it
// is clipped. Window bounds come from form files too, and a window of 100000 x
// 50000 must not ask for tens of gigabytes.
constexpr int MaxBufferSide = 8192;

void EnsureBuffer(TWindow* W) {
  if (W->Parent) return;
  // The lower limit of 1 gives even an empty window a buffer with a pixel in it, so a buffer's
  // Width and Height may differ from the window's at both ends of the range. Code that copies
  // pixels must use the buffer's size.
  int CX = std::clamp(W->Rect.Width(), 1, MaxBufferSide), CY = std::clamp(W->Rect.Height(), 1, MaxBufferSide);
  if (!W->Buffer) W->Buffer = std::make_shared<TPixels>();
  if (W->Buffer->Width == CX && W->Buffer->Height == CY) return;
  // DCs open on this window cache their clip: they see the new size on their next
  // drawing call through the surface bound in EffClip.
  TPixels Old;
  // The old pixels are moved out before Allocate replaces the storage, then the overlapping part
  // is copied back row by row. The copy takes old rows as packed, top row first, Old.Width pixels
  // apart. A window that grows keeps its picture and shows the button face colour in the new area
  // until it is painted.
  std::swap(Old.Own, W->Buffer->Own);
  Old.Width = W->Buffer->Width;
  Old.Height = W->Buffer->Height;
  W->Buffer->Allocate(CX, CY, ColorToPixel(GetSysColor(COLOR_BTNFACE)));
  for (int Y = 0; Y < std::min(CY, Old.Height); ++Y)
    std::copy_n(Old.Own.data() + static_cast<std::size_t>(Y) * Old.Width, std::min(CX, Old.Width), W->Buffer->Row(Y));
}

// Children have no surface: they draw into their root's buffer. The surface is made once and kept;
// later changes go through SetBounds, SetVisible and SyncSurface.
void EnsureSurface(TWindow* W) {
  if (W->Parent || W->Surface) return;
  TSurfaceParams P;
  P.Cookie = W->Id;
  P.X = W->Rect.Left;
  P.Y = W->Rect.Top;
  P.Width = W->Rect.Width();
  P.Height = W->Rect.Height();
  P.Style = SurfaceStyleOf(W);
  P.Title = W->Text;
  // Recorded before SyncSurface, which compares against it and so has no need to send the same
  // style a second time.
  W->SurfaceStyle = P.Style;
  W->Surface = CurrentBackend().CreateSurface(P);
  SyncSurface(W);
}

// ---- Destruction -------------------------------------------------------------------

void DestroyRec(TWindow* W);

// Drops the references to the window held in shared state, without sending messages. It must run
// before the record is freed, or focus, capture, timers or the dirty list would go on naming a
// window that is gone.
void ForgetWindow(TWindow* W) {
  auto& S = WS();
  HWND H = W->Handle;
  if (S.Focus == H) S.Focus = nullptr;
  if (S.Capture == H) {
    S.Capture = nullptr;
    S.Tracker.reset();
  }
  if (S.Active == H) S.Active = nullptr;
  if (S.Locked == H) S.Locked = nullptr;
  if (S.MouseTracked == H) S.MouseTracked = nullptr;
  if (S.Caret.Wnd == H) S.Caret = TCaret{};
  S.Timers.erase(std::remove_if(S.Timers.begin(), S.Timers.end(), [&](const TTimer& T) { return T.Wnd == H; }),
                 S.Timers.end());
  S.Dirty.erase(W->Id);
}

void DestroyRec(TWindow* W) {
  // Makes DestroyWindow refuse this window if a handler calls it again from WM_DESTROY or
  // WM_NCDESTROY.
  W->Destroying = true;
  HWND H = W->Handle;
  SendTo(W, WM_DESTROY, 0, 0);
  if (!(W = FindWindowRec(H))) return;
  // Handles are collected first because destroying one child changes W->Children, and a child's
  // handler may destroy its siblings too. The order is WM_DESTROY to the parent, then the children
  // in full, then WM_NCDESTROY to the parent when it has no children left.
  std::vector<HWND> Kids;
  for (TWindow* C : W->Children) Kids.push_back(C->Handle);
  for (HWND K : Kids)
    if (TWindow* C = FindWindowRec(K)) DestroyRec(C);
  if (!(W = FindWindowRec(H))) return;
  ForgetWindow(W);
  SendTo(W, WM_NCDESTROY, 0, 0);
  if (!(W = FindWindowRec(H))) return;
  RemoveFromZOrder(W);
  // The window owns its region handle since SetWindowRgn, so it is freed here with the window.
  if (W->WindowRgn) DeleteObject(W->WindowRgn);
  W->Dead = true;
  W->Surface.reset();
  W->Buffer.reset();
  // The map owns the record, so this frees it. W and any other pointer to the window are invalid
  // from here on.
  WS().Windows.erase(W->Id);
}

// ---- Activation and focus -----------------------------------------------------------

void ActivateNext(HWND Gone) {
  // Takes the frontmost window that can accept activation. If there is none, nothing is activated
  // and S.Active stays as the caller left it.
  for (TWindow* T : WS().TopLevels)
    if (T->Handle != Gone && (T->Style & WS_VISIBLE) && !(T->Style & WS_DISABLED) &&
        !(T->ExStyle & WS_EX_NOACTIVATE)) {
      SetActiveWindow(T->Handle);
      return;
    }
}

}  // namespace

// =========================================================================================
// Classes

ATOM RegisterClassW(const WNDCLASSW* WC) {
  if (!WC || !WC->lpszClassName || !WC->lpfnWndProc) return 0;
  auto& S = WS();
  EnsureSystemClasses();
  String Key = FoldCase(WC->lpszClassName);
  auto It = S.Classes.find(Key);
  // A program may register its own class under a system class's name, but not under a name it
  // already registered. Windows made from the replaced record keep it alive through their shared
  // pointer.
  if (It != S.Classes.end() && !It->second->System) {
    SetLastError(1410);  // class already exists
    return 0;
  }
  auto C = std::make_shared<TWndClassRec>();
  C->Info = *WC;
  C->Name = WC->lpszClassName;
  if (WC->lpszMenuName) C->MenuName = WC->lpszMenuName;
  // The caller's strings need not outlive the call, so the record keeps copies in Name and
  // MenuName and clears the borrowed pointers. GetClassInfoW points the result at those copies.
  C->Info.lpszClassName = nullptr;
  C->Info.lpszMenuName = nullptr;
  C->Atom = ++S.NextAtom;
  S.Classes[Key] = C;
  return C->Atom;
}

BOOL UnregisterClassW(const String& Name, HINSTANCE) {
  auto& S = WS();
  auto It = S.Classes.find(FoldCase(Name));
  // System classes stay registered, and a class stays while a live window uses this very record.
  if (It == S.Classes.end() || It->second->System) return FALSE;
  for (auto& [Id, W] : S.Windows)
    if (!W->Dead && W->Class == It->second) return FALSE;  // in use
  S.Classes.erase(It);
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, const String& Name, WNDCLASSW* Out) {
  auto& S = WS();
  EnsureSystemClasses();
  auto It = S.Classes.find(FoldCase(Name));
  if (It == S.Classes.end()) return FALSE;
  // Out may be null, which makes the call a plain test for the class. The two string pointers
  // filled in here belong to the class record, so they are valid only as long as that record
  // lives.
  if (Out) {
    *Out = It->second->Info;
    Out->lpszClassName = It->second->Name.c_str();
    Out->lpszMenuName = It->second->MenuName.empty() ? nullptr : It->second->MenuName.c_str();
  }
  return TRUE;
}

String GetClassName(HWND H) {
  TWindow* W = FindWindowRec(H);
  return W ? W->Class->Name : String();
}

int GetClassNameW(HWND H, Char* Buf, int Max) {
  String N = GetClassName(H);
  if (!Buf || Max <= 0) return 0;
  // One place is kept for the terminator: "Button" with Max = 5 is copied as "Butt" and returns 4.
  int Len = std::min<int>(static_cast<int>(N.size()), Max - 1);
  std::copy_n(N.data(), Len, Buf);
  Buf[Len] = 0;
  return Len;
}

HINSTANCE HInstance() { return HandleFromId<HINSTANCE>(0x400000); }
HINSTANCE GetModuleHandleW(const Char* Name) { return Name ? nullptr : HInstance(); }

// =========================================================================================
// Creation and destruction

HWND CreateWindowExW(DWORD ExStyle, const String& ClassName, const String& WindowName, DWORD Style, int X, int Y,
                     int CX, int CY, HWND ParentH, HMENU Menu, HINSTANCE Instance, void* Param) {
  auto& S = WS();
  EnsureSystemClasses();
  auto CIt = S.Classes.find(FoldCase(ClassName));
  if (CIt == S.Classes.end()) {
    SetLastError(1407);  // class not found
    return nullptr;
  }
  TWindow* ParentW = ParentH ? FindWindowRec(ParentH) : nullptr;
  // The message-only parent and the desktop are accepted although they have no record; the window
  // then becomes a top-level window without an owner. Any other unknown handle is an error.
  if (ParentH && ParentH != HWND_MESSAGE && !ParentW && ParentH != GetDesktopWindow()) {
    SetLastError(1400);  // invalid window handle
    return nullptr;
  }
  if ((Style & WS_CHILD) && !ParentW) {
    SetLastError(1406);  // a child without a parent
    return nullptr;
  }
  auto Owned = std::make_unique<TWindow>();
  TWindow* W = Owned.get();
  W->Id = S.NextId++;
  W->Handle = HandleFromId<HWND>(W->Id);
  W->Class = CIt->second;
  W->Proc = W->Class->Info.lpfnWndProc;
  // The window starts hidden whatever the caller asked for. The ShowWindow call at the end makes
  // the real change, so that WM_SHOWWINDOW, the surface and activation all happen on a finished
  // window.
  W->Style = Style & ~WS_VISIBLE;
  W->ExStyle = ExStyle;
  W->Text = WindowName;
  W->Instance = Instance;
  // The byte count is rounded up to whole slots: with 8-byte slots, cbWndExtra = 12 gives (12 + 7)
  // / 8 = 2. A negative count is taken as 0.
  W->Extra.assign((std::max(0, W->Class->Info.cbWndExtra) + sizeof(LONG_PTR) - 1) / sizeof(LONG_PTR), 0);
  if (Style & WS_CHILD) {
    W->Parent = ParentW;
    W->IdOrMenu = reinterpret_cast<LONG_PTR>(Menu);
  } else {
    // Without WS_CHILD the given parent is an owner, and owners are top-level windows: a dialog
    // created with a button as its parent is owned by the window that holds the button.
    W->Owner = ParentW ? Root(ParentW) : nullptr;
    W->Menu = Menu;
  }
  if (X == CW_USEDEFAULT) {
    // New windows cascade by 24 pixels and start over after eight. With three top-level windows
    // open the next one goes to 40 + 24 * 3 = 112 in both directions; Y is replaced as well,
    // whatever was passed.
    int N = static_cast<int>(S.TopLevels.size() % 8);
    X = 40 + 24 * N;
    Y = 40 + 24 * N;
  }
  if (CX == CW_USEDEFAULT) {
    CX = 640;
    CY = 480;
  }
  W->Rect = Bounds(X, Y, std::max(0, CX), std::max(0, CY));
  W->HBar.Visible = (Style & WS_HSCROLL) != 0;
  W->VBar.Visible = (Style & WS_VSCROLL) != 0;
  // The window has to be in the map and in its sibling list before the first message, because
  // SendMessageW finds its target through the map.
  S.Windows[W->Id] = std::move(Owned);
  InsertZOrder(W, HWND_TOP);
  HWND H = W->Handle;

  CREATESTRUCTW CS;
  CS.lpCreateParams = Param;
  CS.hInstance = Instance;
  CS.hMenu = Menu;
  CS.hwndParent = ParentH;
  CS.x = W->Rect.Left;
  CS.y = W->Rect.Top;
  CS.cx = W->Rect.Width();
  CS.cy = W->Rect.Height();
  CS.style = static_cast<LONG>(Style);
  CS.lpszName = W->Text.c_str();
  CS.lpszClass = W->Class->Name.c_str();
  CS.dwExStyle = ExStyle;
  // Creation runs in a fixed order: WM_NCCREATE, the client area, the buffer, WM_CREATE, WM_SIZE,
  // WM_MOVE, the parent's notification, then showing. A zero answer here ends it. After every step
  // the window is looked up again, since its handler may have destroyed it.
  if (!SendMessageW(H, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&CS))) {
    if (FindWindowRec(H)) DestroyWindow(H);
    return nullptr;
  }
  if (!(W = FindWindowRec(H))) return nullptr;
  // Done before WM_CREATE, so that a handler there can already read the client rectangle, place
  // children and draw.
  RecalcClient(W);
  if (!(W = FindWindowRec(H))) return nullptr;
  EnsureBuffer(W);
  // Only -1 refuses creation at this point; 0 and other values let it go on. This differs from
  // WM_NCCREATE, where 0 is the refusal.
  if (SendMessageW(H, WM_CREATE, 0, reinterpret_cast<LPARAM>(&CS)) == -1) {
    if (FindWindowRec(H)) DestroyWindow(H);
    return nullptr;
  }
  if (!(W = FindWindowRec(H))) return nullptr;
  SendMessageW(H, WM_SIZE, SIZE_RESTORED,
               MAKELPARAM(static_cast<WORD>(W->Client.Width()), static_cast<WORD>(W->Client.Height())));
  if (!(W = FindWindowRec(H))) return nullptr;
  // WM_MOVE carries the client area's corner, not the window's: Rect.Left 100 with Client.Left 4
  // is sent as 104.
  SendMessageW(H, WM_MOVE, 0, PointToLParam(W->Rect.Left + W->Client.Left, W->Rect.Top + W->Client.Top));
  if (!(W = FindWindowRec(H))) return nullptr;
  if (W->Parent && !(ExStyle & WS_EX_NOPARENTNOTIFY))
    SendMessageW(W->Parent->Handle, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, LOWORD(W->IdOrMenu)),
                 static_cast<LPARAM>(W->Id));
  if (!FindWindowRec(H)) return nullptr;
  if (Style & WS_MAXIMIZE)
    ShowWindow(H, SW_SHOWMAXIMIZED);
  else if (Style & WS_VISIBLE)
    ShowWindow(H, SW_SHOW);
  return H;
}

BOOL DestroyWindow(HWND H) {
  TWindow* W = FindWindowRec(H);
  // The second test stops recursion when a handler destroys the window that is already being
  // destroyed.
  if (!W || W->Destroying) return FALSE;
  auto& S = WS();
  // Owned windows go first, as the platform destroys them with their owner.
  if (!W->Parent) {
    // A snapshot of handles, since each destruction changes the top-level list. Handlers may also
    // destroy this window meanwhile, in which case the work is already done and the call succeeds.
    std::vector<HWND> OwnedList;
    for (TWindow* T : S.TopLevels)
      if (T->Owner == W) OwnedList.push_back(T->Handle);
    for (HWND O : OwnedList) DestroyWindow(O);
    if (!(W = FindWindowRec(H))) return TRUE;
  }
  bool WasActive = false;
  // Remembered now because ForgetWindow clears S.Active during the destruction, and the choice of
  // the next active window comes after it.
  for (HWND A = S.Active; A; A = nullptr)
    if (A == H || IsChild(H, A)) WasActive = true;
  if (S.Focus && (S.Focus == H || IsChild(H, S.Focus))) {
    HWND Old = S.Focus;
    // Cleared before the message goes out, so a handler that asks for the focus no longer sees the
    // window that is about to disappear.
    S.Focus = nullptr;
    SendMessageW(Old, WM_KILLFOCUS, 0, 0);
  }
  if (S.Capture && (S.Capture == H || IsChild(H, S.Capture))) ReleaseCapture();
  if (!(W = FindWindowRec(H))) return TRUE;
  if (W->Style & WS_VISIBLE) {
    // The bit goes first: InvalidateUncovered passes the update on to the parent's visible
    // children, and this window must not collect any of it.
    W->Style &= ~WS_VISIBLE;
    InvalidateUncovered(W, W->Rect);
    if (W->Surface) W->Surface->SetVisible(false);
  }
  // Read while the record still exists; after DestroyRec W can no longer be used. A handle can be
  // checked later even if the owner goes too.
  HWND Owner = W->Owner ? W->Owner->Handle : nullptr;
  if (W->Parent && !(W->ExStyle & WS_EX_NOPARENTNOTIFY))
    SendMessageW(W->Parent->Handle, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, LOWORD(W->IdOrMenu)),
                 static_cast<LPARAM>(W->Id));
  if (!(W = FindWindowRec(H))) return TRUE;
  DestroyRec(W);
  if (WasActive) {
    S.Active = nullptr;
    // The owner is preferred, so closing a dialog returns to the window it came from. If the owner
    // is hidden or disabled, the frontmost suitable window takes over.
    if (Owner && IsWindowVisible(Owner) && IsWindowEnabled(Owner))
      SetActiveWindow(Owner);
    else
      ActivateNext(H);
  }
  return TRUE;
}

BOOL IsWindow(HWND H) { return FindWindowRec(H) != nullptr; }

BOOL IsWindowVisible(HWND H) {
  TWindow* W = FindWindowRec(H);
  return W && IsVisibleRec(W);
}

BOOL IsWindowEnabled(HWND H) {
  TWindow* W = FindWindowRec(H);
  return W && !(W->Style & WS_DISABLED);
}

BOOL EnableWindow(HWND H, BOOL Enable) {
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  BOOL WasDisabled = (W->Style & WS_DISABLED) != 0;
  // Returns without a message when nothing changes: enabling a window that is enabled compares
  // true with !FALSE. Both here and at the end the result is whether the window was disabled
  // before, not whether the call worked.
  if (bool(Enable) == !WasDisabled) return WasDisabled;
  auto& S = WS();
  if (Enable) {
    W->Style &= ~WS_DISABLED;
  } else {
    W->Style |= WS_DISABLED;
    // A disabled window must not keep keyboard or mouse input, and the same goes for a focused or
    // capturing window inside it.
    if (S.Focus && (S.Focus == H || IsChild(H, S.Focus))) SetFocus(nullptr);
    if (S.Capture && (S.Capture == H || IsChild(H, S.Capture))) ReleaseCapture();
  }
  SendMessageW(H, WM_ENABLE, Enable ? TRUE : FALSE, 0);
  return WasDisabled;
}

// True at any depth below ParentH, but not for ParentH itself; callers that want both test for
// equality first.
BOOL IsChild(HWND ParentH, HWND H) {
  TWindow* W = FindWindowRec(H);
  if (!W || !ParentH) return FALSE;
  for (TWindow* P = W->Parent; P; P = P->Parent)
    if (P->Handle == ParentH) return TRUE;
  return FALSE;
}

BOOL IsIconic(HWND H) {
  TWindow* W = FindWindowRec(H);
  return W && (W->Style & WS_MINIMIZE);
}
BOOL IsZoomed(HWND H) {
  TWindow* W = FindWindowRec(H);
  return W && (W->Style & WS_MAXIMIZE);
}

// =========================================================================================
// Window data

LONG_PTR GetWindowLongPtrW(HWND H, int Index) {
  TWindow* W = FindWindowRec(H);
  if (!W) return 0;
  switch (Index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(W->Proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(W->Instance);
    // The number returned is the id of the parent or, for a top-level window, of its owner.
    case GWL_HWNDPARENT: return W->Parent ? static_cast<LONG_PTR>(W->Parent->Id) : W->Owner ? static_cast<LONG_PTR>(W->Owner->Id) : 0;
    case GWL_ID: return W->IdOrMenu;
    case GWL_STYLE: return static_cast<LONG_PTR>(W->Style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(W->ExStyle);
    case GWL_USERDATA: return W->UserData;
    default:
      // Index is a byte offset, while storage is in whole LONG_PTR slots. With 8-byte slots,
      // offset 8 is slot 1, and so is offset 12: offsets inside one slot share its value.
      if (Index >= 0 && static_cast<std::size_t>(Index) / sizeof(LONG_PTR) < W->Extra.size())
        return W->Extra[static_cast<std::size_t>(Index) / sizeof(LONG_PTR)];
      SetLastError(1413);  // invalid index
      return 0;
  }
}

LONG_PTR SetWindowLongPtrW(HWND H, int Index, LONG_PTR V) {
  TWindow* W = FindWindowRec(H);
  if (!W) return 0;
  LONG_PTR Old = GetWindowLongPtrW(H, Index);
  switch (Index) {
    case GWL_WNDPROC:
      // A null procedure is ignored, so every window keeps one that SendMessageW can call.
      if (V) W->Proc = reinterpret_cast<WNDPROC>(V);
      break;
    case GWL_HINSTANCE: W->Instance = reinterpret_cast<HINSTANCE>(V); break;
    case GWL_HWNDPARENT:
      // For a top-level window this changes the owner, and V may name any window of the new
      // owner's tree, or 0 for none. A child's parent is not changed here; that is the work of
      // SetParent.
      if (!W->Parent) {
        TWindow* O = FindWindowRec(HandleFromId<HWND>(static_cast<std::uintptr_t>(V)));
        W->Owner = O ? Root(O) : nullptr;
        SyncSurface(W);
      }
      break;
    case GWL_ID: W->IdOrMenu = V; break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      // The two words stand in the order old, new, as the style messages expect. The handler of
      // WM_STYLECHANGING may change New, so the value stored is read back from SS and not taken
      // from V.
      struct {
        DWORD Old, New;
      } SS{static_cast<DWORD>(Old), static_cast<DWORD>(V)};
      SendMessageW(H, WM_STYLECHANGING, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&SS));
      if (!(W = FindWindowRec(H))) return Old;
      if (Index == GWL_STYLE) {
        // Visibility changes go through ShowWindow; the style keeps its bit.
        W->Style = (SS.New & ~WS_VISIBLE) | (W->Style & WS_VISIBLE);
        W->HBar.Visible = (W->Style & WS_HSCROLL) != 0;
        W->VBar.Visible = (W->Style & WS_VSCROLL) != 0;
      } else {
        W->ExStyle = SS.New;
      }
      SendMessageW(H, WM_STYLECHANGED, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&SS));
      // The handler may have destroyed the window, and SyncSurface accepts the null that the
      // lookup then gives.
      SyncSurface(FindWindowRec(H));
      break;
    }
    case GWL_USERDATA: W->UserData = V; break;
    default:
      if (Index >= 0 && static_cast<std::size_t>(Index) / sizeof(LONG_PTR) < W->Extra.size())
        W->Extra[static_cast<std::size_t>(Index) / sizeof(LONG_PTR)] = V;
      else
        SetLastError(1413);
  }
  return Old;
}

ULONG_PTR GetClassLongPtrW(HWND H, int Index) {
  TWindow* W = FindWindowRec(H);
  if (!W) return 0;
  const WNDCLASSW& C = W->Class->Info;
  switch (Index) {
    case GCL_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(C.hbrBackground);
    case GCL_HCURSOR: return reinterpret_cast<ULONG_PTR>(C.hCursor);
    case GCL_HICON: return reinterpret_cast<ULONG_PTR>(C.hIcon);
    case GCL_WNDPROC: return reinterpret_cast<ULONG_PTR>(C.lpfnWndProc);
    case GCL_STYLE: return C.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(C.cbWndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(C.cbClsExtra);
    case GCL_HMODULE: return reinterpret_cast<ULONG_PTR>(C.hInstance);
    default: return 0;
  }
}

ULONG_PTR SetClassLongPtrW(HWND H, int Index, LONG_PTR V) {
  TWindow* W = FindWindowRec(H);
  if (!W) return 0;
  ULONG_PTR Old = GetClassLongPtrW(H, Index);
  // This is the record shared by all windows of the class, so a new brush, cursor or icon holds
  // for them all. The procedure was copied into each window at creation, so a changed GCL_WNDPROC
  // reaches only windows created later.
  WNDCLASSW& C = W->Class->Info;
  switch (Index) {
    case GCL_HBRBACKGROUND: C.hbrBackground = reinterpret_cast<HBRUSH>(V); break;
    case GCL_HCURSOR: C.hCursor = reinterpret_cast<HCURSOR>(V); break;
    case GCL_HICON: C.hIcon = reinterpret_cast<HICON>(V); break;
    case GCL_WNDPROC: C.lpfnWndProc = reinterpret_cast<WNDPROC>(V); break;
    case GCL_STYLE: C.style = static_cast<UINT>(V); break;
    default: break;
  }
  return Old;
}

namespace {
// Property names match without regard to case. The iterator points into W->Props and is lost as
// soon as a property is added or removed.
auto FindProp(TWindow* W, const String& Name) {
  String K = FoldCase(Name);
  return std::find_if(W->Props.begin(), W->Props.end(), [&](auto& P) { return FoldCase(P.first) == K; });
}
}  // namespace

BOOL SetPropW(HWND H, const String& Name, HANDLE Data) {
  TWindow* W = FindWindowRec(H);
  if (!W || Name.empty()) return FALSE;
  auto It = FindProp(W, Name);
  if (It != W->Props.end())
    It->second = Data;
  else
    W->Props.emplace_back(Name, Data);
  return TRUE;
}

HANDLE GetPropW(HWND H, const String& Name) {
  TWindow* W = FindWindowRec(H);
  if (!W) return nullptr;
  auto It = FindProp(W, Name);
  return It == W->Props.end() ? nullptr : It->second;
}

HANDLE RemovePropW(HWND H, const String& Name) {
  TWindow* W = FindWindowRec(H);
  if (!W) return nullptr;
  auto It = FindProp(W, Name);
  if (It == W->Props.end()) return nullptr;
  HANDLE D = It->second;
  W->Props.erase(It);
  return D;
}

// Returns a copy, so the caller can add or remove properties while going through it.
std::vector<std::pair<String, HANDLE>> EnumProps(HWND H) {
  TWindow* W = FindWindowRec(H);
  return W ? W->Props : std::vector<std::pair<String, HANDLE>>{};
}

String MAKEINTATOM(ATOM A) {
  String R = u"#";
  R += IntToStr(static_cast<Integer>(A));
  return R;
}

ATOM GlobalAddAtomW(const String& Name) {
  auto& S = WS();
  // Atoms may be used from any thread, so each atom function holds AtomLock for its whole work.
  std::lock_guard<std::mutex> L(S.AtomLock);
  String K = FoldCase(Name);
  // Adding a name that exists, in any letter case, raises its count and gives the same number.
  // GlobalDeleteAtom has to be called as many times before the name goes away.
  for (auto& [A, N] : S.Atoms)
    if (FoldCase(N.first) == K) {
      ++N.second;
      return A;
    }
  // Live plus deleted atoms is the number ever made, so a deleted atom's number is not given out
  // again: three live and two deleted give 0xC005.
  ATOM A = static_cast<ATOM>(0xC000 + S.Atoms.size() + S.DeletedAtoms);
  S.Atoms[A] = {Name, 1};
  return A;
}
ATOM GlobalFindAtomW(const String& Name) {
  auto& S = WS();
  std::lock_guard<std::mutex> L(S.AtomLock);
  String K = FoldCase(Name);
  for (auto& [A, N] : S.Atoms)
    if (FoldCase(N.first) == K) return A;
  return 0;
}
String GlobalGetAtomName(ATOM A) {
  auto& S = WS();
  std::lock_guard<std::mutex> L(S.AtomLock);
  auto It = S.Atoms.find(A);
  return It == S.Atoms.end() ? String() : It->second.first;
}
ATOM GlobalDeleteAtom(ATOM A) {
  auto& S = WS();
  std::lock_guard<std::mutex> L(S.AtomLock);
  auto It = S.Atoms.find(A);
  if (It != S.Atoms.end() && --It->second.second <= 0) {
    S.Atoms.erase(It);
    ++S.DeletedAtoms;
  }
  return 0;
}

// The same name gives the same number to everyone who asks. The "WM:" prefix keeps message names
// apart from ordinary atoms of the same text.
UINT RegisterWindowMessageW(const String& Name) {
  // Registered messages share the atom range 0xC000..0xFFFF, as on the platform.
  return Name.empty() ? 0 : GlobalAddAtomW(u"WM:" + Name);
}

String GetWindowText(HWND H) {
  TWindow* W = FindWindowRec(H);
  if (!W) return String();
  // Text is fetched by message and not from W->Text, so a window that keeps its text elsewhere can
  // answer for itself.
  LRESULT Len = SendMessageW(H, WM_GETTEXTLENGTH, 0, 0);
  if (Len <= 0) return String();
  // One character more than the reported length, because WM_GETTEXT is given the buffer size with
  // the terminator. The final length is held between 0 and Len, in case the handler reports
  // something else.
  String Buf(static_cast<std::size_t>(Len) + 1, u'\0');
  LRESULT Got = SendMessageW(H, WM_GETTEXT, Buf.size(), reinterpret_cast<LPARAM>(Buf.data()));
  Buf.resize(static_cast<std::size_t>(std::clamp<LRESULT>(Got, 0, Len)));
  return Buf;
}

int GetWindowTextW(HWND H, Char* Buf, int Max) {
  if (!Buf || Max <= 0) return 0;
  return static_cast<int>(SendMessageW(H, WM_GETTEXT, static_cast<WPARAM>(Max), reinterpret_cast<LPARAM>(Buf)));
}

int GetWindowTextLengthW(HWND H) { return static_cast<int>(SendMessageW(H, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetWindowTextW(HWND H, const String& Text) {
  return FindWindowRec(H) ? static_cast<BOOL>(SendMessageW(H, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str())))
                          : FALSE;
}

// =========================================================================================
// Tree

HWND GetParent(HWND H) {
  TWindow* W = FindWindowRec(H);
  if (!W) return nullptr;
  if (W->Parent) return W->Parent->Handle;
  // An owner counts as the parent only for a WS_POPUP window; GetWindow with GW_OWNER gives it for
  // any window.
  return (W->Style & WS_POPUP) && W->Owner ? W->Owner->Handle : nullptr;
}

HWND SetParent(HWND H, HWND NewParent) {
  TWindow* W = FindWindowRec(H);
  if (!W) return nullptr;
  TWindow* P = NewParent ? FindWindowRec(NewParent) : nullptr;
  if (NewParent && !P) return nullptr;
  for (TWindow* A = P; A; A = A->Parent)
    if (A == W) return nullptr;  // would make a cycle
  HWND Old = W->Parent ? W->Parent->Handle : nullptr;
  bool Vis = (W->Style & WS_VISIBLE) != 0;
  // The invalidation and the removal from the z-order both work through W->Parent, so they must
  // happen before the parent changes.
  if (Vis) InvalidateUncovered(W, W->Rect);
  RemoveFromZOrder(W);
  if (P) {
    // A child draws into its root's buffer and needs neither a buffer nor a surface of its own.
    if (!W->Parent) {
      // A top-level window that becomes a child keeps its screen position relative
      // to nothing: its rectangle is taken as the new parent's client coordinates.
      W->Surface.reset();
      W->Buffer.reset();
      W->Style = (W->Style & ~WS_POPUP) | WS_CHILD;
    }
    W->Parent = P;
    W->Owner = nullptr;
  } else {
    if (W->Parent) {
      // Worked out while the old parent is still set. The rectangle is turned into screen
      // coordinates, so the window stays where it was on the screen when it becomes top-level.
      TPoint Org = ClientToScreen(W->Parent->Handle, TPoint{W->Rect.Left, W->Rect.Top});
      W->Rect = Bounds(Org.X, Org.Y, W->Rect.Width(), W->Rect.Height());
    }
    W->Parent = nullptr;
    W->Style &= ~WS_CHILD;
    EnsureBuffer(W);
    if (Vis) {
      EnsureSurface(W);
      W->Surface->SetVisible(true);
    }
  }
  InsertZOrder(W, HWND_TOP);
  if (Vis) InvalidateWhole(W);
  // A former top-level window reports the desktop as its old parent, which leaves null to mean
  // failure.
  return Old ? Old : GetDesktopWindow();
}

HWND GetWindow(HWND H, UINT Cmd) {
  TWindow* W = FindWindowRec(H);
  if (!W) return nullptr;
  if (Cmd == GW_CHILD) return W->Children.empty() ? nullptr : W->Children.front()->Handle;
  if (Cmd == GW_OWNER) return W->Owner ? W->Owner->Handle : nullptr;
  // Gives the frontmost visible and enabled window owned directly by W, or null if there is none.
  if (Cmd == GW_ENABLEDPOPUP) {
    for (TWindow* T : WS().TopLevels)
      if (T->Owner == W && (T->Style & WS_VISIBLE) && !(T->Style & WS_DISABLED)) return T->Handle;
    return nullptr;
  }
  auto& L = Siblings(W);
  // Lists run front to back, so the next window is the one behind and the previous one is the one
  // in front.
  auto It = std::find(L.begin(), L.end(), W);
  switch (Cmd) {
    case GW_HWNDFIRST: return L.front()->Handle;
    case GW_HWNDLAST: return L.back()->Handle;
    case GW_HWNDNEXT: return It + 1 != L.end() ? (*(It + 1))->Handle : nullptr;
    case GW_HWNDPREV: return It != L.begin() ? (*(It - 1))->Handle : nullptr;
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND H) {
  if (!H) return WS().TopLevels.empty() ? nullptr : WS().TopLevels.front()->Handle;
  return GetWindow(H, GW_CHILD);
}
HWND GetNextWindow(HWND H, UINT Cmd) { return GetWindow(H, Cmd); }

HWND GetAncestor(HWND H, UINT Flags) {
  TWindow* W = FindWindowRec(H);
  if (!W) return nullptr;
  switch (Flags) {
    case GA_PARENT: return W->Parent ? W->Parent->Handle : GetDesktopWindow();
    case GA_ROOT: return Root(W)->Handle;
    // Alternates nothing but owners after the first step, because an owner is stored as a root.
    // For a dialog opened from a dialog this ends at the first window of the chain.
    case GA_ROOTOWNER: {
      TWindow* R = Root(W);
      while (R->Owner) R = R->Owner;
      return R->Handle;
    }
    default: return nullptr;
  }
}

HWND GetDesktopWindow() { return HandleFromId<HWND>(kDesktopId); }

HWND FindWindowW(const Char* ClassName, const Char* WindowName) {
  // Searches top-level windows from the front, and a null argument matches anything. The class
  // name ignores case; the title must match exactly and is read from W->Text without sending a
  // message.
  for (TWindow* T : WS().TopLevels) {
    if (ClassName && FoldCase(T->Class->Name) != FoldCase(ClassName)) continue;
    if (WindowName && T->Text != WindowName) continue;
    return T->Handle;
  }
  return nullptr;
}

namespace {
// Loops that run callbacks or window procedures go over this copy of handles: the live list may
// change under them, and a handle can be checked where a pointer cannot.
std::vector<HWND> Handles(const std::vector<TWindow*>& L) {
  std::vector<HWND> R;
  for (TWindow* W : L) R.push_back(W->Handle);
  return R;
}
bool EnumRec(TWindow* P, WNDENUMPROC Proc, LPARAM Param) {
  for (HWND C : Handles(P->Children)) {
    if (!IsWindow(C)) continue;
    // A false answer from the callback stops the whole enumeration, through all levels. The
    // children of C are read after the callback, so those it creates there are visited too.
    if (!Proc(C, Param)) return false;
    if (TWindow* CW = FindWindowRec(C))
      if (!EnumRec(CW, Proc, Param)) return false;
  }
  return true;
}
}  // namespace

BOOL EnumWindows(WNDENUMPROC Proc, LPARAM Param) {
  for (HWND H : Handles(WS().TopLevels))
    if (IsWindow(H) && !Proc(H, Param)) return FALSE;
  return TRUE;
}
BOOL EnumThreadWindows(DWORD, WNDENUMPROC Proc, LPARAM Param) { return EnumWindows(Proc, Param); }
BOOL EnumChildWindows(HWND ParentH, WNDENUMPROC Proc, LPARAM Param) {
  TWindow* P = ParentH ? FindWindowRec(ParentH) : nullptr;
  if (!ParentH) return EnumWindows(Proc, Param);
  return P && EnumRec(P, Proc, Param) ? TRUE : FALSE;
}
DWORD GetWindowThreadProcessId(HWND H, DWORD* Pid) {
  if (Pid) *Pid = GetCurrentProcessId();
  return IsWindow(H) ? WS().UiThread : 0;
}

// =========================================================================================
// Position, size and visibility

BOOL SetWindowPos(HWND H, HWND After, int X, int Y, int CX, int CY, UINT Flags) {
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  auto& S = WS();
  WINDOWPOS WP;
  WP.hwnd = H;
  WP.hwndInsertAfter = After;
  // SWP_NOMOVE and SWP_NOSIZE are turned into the current values here, so a WM_WINDOWPOSCHANGING
  // handler sees real coordinates whatever the flags say.
  WP.x = (Flags & SWP_NOMOVE) ? W->Rect.Left : X;
  WP.y = (Flags & SWP_NOMOVE) ? W->Rect.Top : Y;
  WP.cx = (Flags & SWP_NOSIZE) ? W->Rect.Width() : std::max(0, CX);
  WP.cy = (Flags & SWP_NOSIZE) ? W->Rect.Height() : std::max(0, CY);
  WP.flags = Flags;
  if (!(Flags & SWP_NOSENDCHANGING)) {
    SendMessageW(H, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&WP));
    if (!(W = FindWindowRec(H))) return FALSE;
  }
  // The handler may have changed the position, size, order or flags, so everything below works
  // from WP. The sizes are limited again for the same reason.
  Flags = WP.flags;
  TRect OldRect = W->Rect;
  TRect NewRect = Bounds(WP.x, WP.y, std::max(0, WP.cx), std::max(0, WP.cy));
  bool Moved = NewRect.Left != OldRect.Left || NewRect.Top != OldRect.Top;
  bool Sized = NewRect.Width() != OldRect.Width() || NewRect.Height() != OldRect.Height();
  bool WasVisible = (W->Style & WS_VISIBLE) != 0;
  bool Show = (Flags & SWP_SHOWWINDOW) && !WasVisible;
  bool Hide = (Flags & SWP_HIDEWINDOW) && WasVisible;

  // Invalidates the old place while the window's parent and order are still the old ones. Hiding
  // counts too, since it uncovers the same area.
  if (WasVisible && (Moved || Sized || Hide) && !(Flags & SWP_NOREDRAW)) InvalidateUncovered(W, OldRect);
  W->Rect = NewRect;
  bool Restacked = false;
  if (!(Flags & SWP_NOZORDER)) {
    // The topmost bit has to be right before InsertZOrder, which reads it to decide how far
    // forward the window may go.
    if (!W->Parent && WP.hwndInsertAfter == HWND_TOPMOST) W->ExStyle |= WS_EX_TOPMOST;
    if (!W->Parent && WP.hwndInsertAfter == HWND_NOTOPMOST) W->ExStyle &= ~WS_EX_TOPMOST;
    // A copy of the list, compared afterwards, shows whether the order really changed; a call that
    // leaves it the same then causes no repaint.
    auto Before = Siblings(W);
    InsertZOrder(W, WP.hwndInsertAfter);
    Restacked = Before != Siblings(W);
  }
  TRect OldClient = W->Client;
  // Client is relative to the window's corner, so a pure move skips this. SWP_FRAMECHANGED forces
  // it when the frame changed without a new size.
  if (Sized || (Flags & SWP_FRAMECHANGED)) {
    RecalcClient(W);
    if (!(W = FindWindowRec(H))) return FALSE;
  }
  if (Show) W->Style |= WS_VISIBLE;
  if (Hide) W->Style &= ~WS_VISIBLE;
  if (!W->Parent) {
    EnsureBuffer(W);
    // A top-level window gets its surface when it is first shown. A hidden window that already has
    // one still keeps its bounds and style up to date.
    if ((W->Style & WS_VISIBLE) || W->Surface) EnsureSurface(W);
    if (W->Surface) {
      if (Moved || Sized) W->Surface->SetBounds(W->Rect.Left, W->Rect.Top, W->Rect.Width(), W->Rect.Height());
      if (Hide) W->Modal = false;
      // Style, limits and icon go to the surface before it becomes visible, so it does not appear
      // with old ones.
      SyncSurface(W);
      if (!(W = FindWindowRec(H))) return FALSE;
      if (Show && W->Surface) W->Surface->SetVisible(true);
      if (Hide && W->Surface) W->Surface->SetVisible(false);
    }
  }
  if ((W->Style & WS_VISIBLE) && !(Flags & SWP_NOREDRAW)) {
    // A child that changed places in the z-order shows what it now covers; what it
    // uncovered belongs to the siblings that come up.
    if (Show || Sized || (Flags & SWP_FRAMECHANGED) || (Moved && W->Parent) || !(OldClient == W->Client) ||
        (Restacked && W->Parent))
      InvalidateWhole(W);
    // With the place unchanged, the siblings under the window's rectangle repaint as well, since
    // some of them may have come to the front of it.
    if (Restacked && W->Parent && !Moved && !Sized) InvalidateUncovered(W, W->Rect);
  }
  if (Hide) {
    if (S.Focus && (S.Focus == H || IsChild(H, S.Focus))) {
      // A hidden child gives up the focus here. For a top-level window the focus is taken away
      // below, together with the activation.
      if (W->Parent) SetFocus(nullptr);
    }
    if (S.Capture && (S.Capture == H || IsChild(H, S.Capture))) ReleaseCapture();
    if (!(W = FindWindowRec(H))) return TRUE;
    if (!W->Parent && S.Active == H) {
      HWND Owner = W->Owner ? W->Owner->Handle : nullptr;
      // Cleared before the messages, so handlers do not see the hidden window as active. The
      // owner, or else the next suitable window, is then activated as in DestroyWindow.
      S.Active = nullptr;
      SendMessageW(H, WM_NCACTIVATE, FALSE, 0);
      SendMessageW(H, WM_ACTIVATE, WA_INACTIVE, 0);
      if (S.Focus && (S.Focus == H || IsChild(H, S.Focus))) {
        HWND Old = S.Focus;
        S.Focus = nullptr;
        SendMessageW(Old, WM_KILLFOCUS, 0, 0);
      }
      if (Owner && IsWindowVisible(Owner) && IsWindowEnabled(Owner))
        SetActiveWindow(Owner);
      else
        ActivateNext(H);
    }
  }
  if (!(W = FindWindowRec(H))) return TRUE;
  if (Show && !W->Parent && !(Flags & SWP_NOACTIVATE) && !(W->ExStyle & WS_EX_NOACTIVATE))
    SetActiveWindow(H);
  if (!(W = FindWindowRec(H))) return TRUE;
  // Handlers above may have moved or resized the window again, so the report is filled from its
  // present rectangle.
  WP.x = W->Rect.Left;
  WP.y = W->Rect.Top;
  WP.cx = W->Rect.Width();
  WP.cy = W->Rect.Height();
  // The no-move and no-size flags are added when nothing of that kind changed, so a handler can
  // tell from the flags alone what happened.
  WP.flags = Flags | (Moved ? 0 : SWP_NOMOVE) | (Sized ? 0 : SWP_NOSIZE);
  SendMessageW(H, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&WP));
  return TRUE;
}

BOOL MoveWindow(HWND H, int X, int Y, int CX, int CY, BOOL Repaint) {
  return SetWindowPos(H, nullptr, X, Y, CX, CY, SWP_NOZORDER | SWP_NOACTIVATE | (Repaint ? 0 : SWP_NOREDRAW));
}

// The result is whether the window was visible before, not whether the command worked.
BOOL ShowWindow(HWND H, int Cmd) {
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  BOOL WasVisible = (W->Style & WS_VISIBLE) != 0;
  auto& Sc = WS();
  (void)Sc;
  UINT NoAct = (Cmd == SW_SHOWNA || Cmd == SW_SHOWNOACTIVATE || Cmd == SW_SHOWMINNOACTIVE) ? SWP_NOACTIVATE : 0;
  if (Cmd == SW_HIDE) {
    if (!WasVisible) return FALSE;
    SendMessageW(H, WM_SHOWWINDOW, FALSE, 0);
    SetWindowPos(H, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return WasVisible;
  }
  if (!WasVisible) {
    SendMessageW(H, WM_SHOWWINDOW, TRUE, 0);
    if (!(W = FindWindowRec(H))) return FALSE;
  }
  if (Cmd == SW_MAXIMIZE || Cmd == SW_SHOWMAXIMIZED) {
    if (!(W->Style & WS_MAXIMIZE)) {
      // The normal rectangle is saved only from the normal state. A window that goes from
      // minimized to maximized keeps the one saved earlier, so restoring does not bring back a
      // wrong size.
      if (!(W->Style & WS_MINIMIZE)) W->RestoreRect = W->Rect;
      W->Style = (W->Style | WS_MAXIMIZE) & ~WS_MINIMIZE;
      TRect Area;
      // A maximized child fills its parent's client area, in the parent's coordinates; a top-level
      // window fills the work area.
      if (W->Parent) {
        Area = GetClientRect(W->Parent->Handle);
      } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &Area, 0);
      }
      SetWindowPos(H, nullptr, Area.Left, Area.Top, Area.Width(), Area.Height(), SWP_SHOWWINDOW | SWP_FRAMECHANGED | NoAct);
      SendMessageW(H, WM_SIZE, SIZE_MAXIMIZED, 0);
    } else {
      SetWindowPos(H, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | NoAct);
    }
  } else if (Cmd == SW_MINIMIZE || Cmd == SW_SHOWMINIMIZED || Cmd == SW_SHOWMINNOACTIVE) {
    if (!(W->Style & WS_MINIMIZE)) {
      if (!(W->Style & WS_MAXIMIZE)) W->RestoreRect = W->Rect;
      W->Style = (W->Style | WS_MINIMIZE) & ~WS_MAXIMIZE;
    }
    // Minimizing leaves the rectangle as it is. The state lies in WS_MINIMIZE, which reaches the
    // surface through the style set in SyncSurface.
    SetWindowPos(H, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (IsWindow(H)) SendMessageW(H, WM_SIZE, SIZE_MINIMIZED, 0);
  } else if (Cmd == SW_RESTORE || ((Cmd == SW_SHOWNORMAL || Cmd == SW_SHOWDEFAULT) && (W->Style & (WS_MAXIMIZE | WS_MINIMIZE)))) {
    bool Had = (W->Style & (WS_MAXIMIZE | WS_MINIMIZE)) != 0;
    W->Style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
    // SW_RESTORE on a window that is neither maximized nor minimized keeps its present place, as
    // RestoreRect may hold nothing useful then.
    TRect R = Had ? W->RestoreRect : W->Rect;
    SetWindowPos(H, nullptr, R.Left, R.Top, R.Width(), R.Height(), SWP_SHOWWINDOW | SWP_FRAMECHANGED | NoAct);
  } else {
    // Showing a child leaves its place among its siblings alone; a top-level window comes to the
    // front.
    SetWindowPos(H, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | (W->Parent ? SWP_NOZORDER : 0) | NoAct);
  }
  return WasVisible;
}

BOOL BringWindowToTop(HWND H) {
  return SetWindowPos(H, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TRect GetWindowRect(HWND H) {
  TWindow* W = FindWindowRec(H);
  if (!W) return {};
  if (!W->Parent) return W->Rect;
  // A child's Rect is in parent coordinates, so the screen position is found from its client
  // origin less its client offset. A top-level Rect is already in screen coordinates.
  TPoint O = ClientOriginOnScreen(W);
  return Bounds(O.X - W->Client.Left, O.Y - W->Client.Top, W->Rect.Width(), W->Rect.Height());
}
BOOL GetWindowRect(HWND H, TRect* R) {
  if (H == GetDesktopWindow() && R) {
    int CX, CY;
    CurrentBackend().ScreenSize(CX, CY);
    *R = Rect(0, 0, CX, CY);
    return TRUE;
  }
  if (!FindWindowRec(H) || !R) return FALSE;
  *R = GetWindowRect(H);
  return TRUE;
}
TRect GetClientRect(HWND H) {
  TWindow* W = FindWindowRec(H);
  if (!W) {
    TRect R;
    if (H == GetDesktopWindow()) GetWindowRect(H, &R);
    return R;
  }
  return Rect(0, 0, W->Client.Width(), W->Client.Height());
}
BOOL GetClientRect(HWND H, TRect* R) {
  if (!R || (!FindWindowRec(H) && H != GetDesktopWindow())) return FALSE;
  *R = GetClientRect(H);
  return TRUE;
}

BOOL GetWindowPlacement(HWND H, WINDOWPLACEMENT* P) {
  TWindow* W = FindWindowRec(H);
  if (!W || !P) return FALSE;
  P->showCmd = (W->Style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (W->Style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
               : (W->Style & WS_VISIBLE) ? SW_SHOWNORMAL : SW_HIDE;
  P->rcNormalPosition = (W->Style & (WS_MINIMIZE | WS_MAXIMIZE)) ? W->RestoreRect : W->Rect;
  return TRUE;
}
BOOL SetWindowPlacement(HWND H, const WINDOWPLACEMENT* P) {
  TWindow* W = FindWindowRec(H);
  if (!W || !P) return FALSE;
  // While the window is maximized or minimized only the saved rectangle changes; it takes effect
  // when the window is restored.
  if (W->Style & (WS_MINIMIZE | WS_MAXIMIZE)) {
    W->RestoreRect = P->rcNormalPosition;
  } else {
    const TRect& R = P->rcNormalPosition;
    SetWindowPos(H, nullptr, R.Left, R.Top, R.Width(), R.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (P->showCmd != SW_HIDE || IsWindowVisible(H)) ShowWindow(H, static_cast<int>(P->showCmd));
  return TRUE;
}

int SetWindowRgn(HWND H, HRGN Rgn, BOOL Redraw) {
  TWindow* W = FindWindowRec(H);
  if (!W) return 0;
  // The window takes over Rgn and frees the one it had, so the caller must not delete or use the
  // handle after this. A null Rgn removes the shape.
  if (W->WindowRgn) DeleteObject(W->WindowRgn);
  W->WindowRgn = Rgn;
  if (Redraw && (W->Style & WS_VISIBLE)) {
    InvalidateUncovered(W, W->Rect);
    InvalidateWhole(W);
  }
  return 1;
}
int GetWindowRgn(HWND H, HRGN Rgn) {
  TWindow* W = FindWindowRec(H);
  if (!W || !W->WindowRgn) return 0;  // ERROR: no region
  // The caller gets a copy in its own region, and the window's handle stays with the window.
  return CombineRgn(Rgn, W->WindowRgn, nullptr, 5 /* RGN_COPY */);
}

// =========================================================================================
// Coordinates

TPoint ClientToScreen(HWND H, TPoint P) {
  TWindow* W = FindWindowRec(H);
  // An unknown handle leaves the point unchanged, as if the client area began at the screen's
  // corner. The pointer forms below return FALSE for it.
  if (!W) return P;
  TPoint O = ClientOriginOnScreen(W);
  return {P.X + O.X, P.Y + O.Y};
}
TPoint ScreenToClient(HWND H, TPoint P) {
  TWindow* W = FindWindowRec(H);
  if (!W) return P;
  TPoint O = ClientOriginOnScreen(W);
  return {P.X - O.X, P.Y - O.Y};
}
BOOL ClientToScreen(HWND H, TPoint* P) {
  if (!P || !FindWindowRec(H)) return FALSE;
  *P = ClientToScreen(H, *P);
  return TRUE;
}
BOOL ScreenToClient(HWND H, TPoint* P) {
  if (!P || !FindWindowRec(H)) return FALSE;
  *P = ScreenToClient(H, *P);
  return TRUE;
}
int MapWindowPoints(HWND From, HWND To, TPoint* Pts, UINT Count) {
  if (!Pts) Count = 0;
  // Null and the desktop both stand for screen coordinates. With the source's origin at (100, 50)
  // and the target's at (30, 20), 70 and 30 are added to every point. The same two numbers are
  // packed into the result, X in the low word.
  TPoint A = From && From != GetDesktopWindow() ? ClientToScreen(From, TPoint{0, 0}) : TPoint{0, 0};
  TPoint B = To && To != GetDesktopWindow() ? ClientToScreen(To, TPoint{0, 0}) : TPoint{0, 0};
  int DX = A.X - B.X, DY = A.Y - B.Y;
  for (UINT I = 0; I < Count; ++I) {
    Pts[I].X += DX;
    Pts[I].Y += DY;
  }
  return static_cast<int>(MAKELONG(static_cast<WORD>(static_cast<SHORT>(DX)), static_cast<WORD>(static_cast<SHORT>(DY))));
}
int MapWindowPoints(HWND From, HWND To, TRect* R) {
  if (!R) return 0;
  TPoint P[2] = {{R->Left, R->Top}, {R->Right, R->Bottom}};
  int Res = MapWindowPoints(From, To, P, 2);
  *R = Rect(P[0], P[1]);
  return Res;
}

namespace {

// WindowPt is relative to the window's corner, frame included. A window region cuts the hit area
// down further, so clicks pass through the parts that are cut away.
bool InWindowShape(TWindow* W, TPoint WindowPt) {
  if (!PtInRect(Rect(0, 0, W->Rect.Width(), W->Rect.Height()), WindowPt)) return false;
  if (W->WindowRgn) return PtInRegion(W->WindowRgn, WindowPt.X, WindowPt.Y) != FALSE;
  return true;
}

// The deepest visible window under a screen point, skipping disabled children and
// those in Skip. Top-level windows that are disabled are still found (they get no
// input, but their hit test answers HTERROR).
TWindow* DeepestAt(TPoint Screen, const std::vector<TWindow*>& Skip) {
  auto Skipped = [&](TWindow* W) { return std::find(Skip.begin(), Skip.end(), W) != Skip.end(); };
  TWindow* Found = nullptr;
  for (TWindow* T : WS().TopLevels) {
    if (!(T->Style & WS_VISIBLE) || Skipped(T)) continue;
    if (InWindowShape(T, {Screen.X - T->Rect.Left, Screen.Y - T->Rect.Top})) {
      Found = T;
      break;
    }
  }
  if (!Found) return nullptr;
  for (;;) {
    TPoint C = ScreenToClient(Found->Handle, Screen);
    // Children lie in the client area, so a point on the frame or the caption belongs to the
    // window itself and ends the search.
    if (!PtInRect(Rect(0, 0, Found->Client.Width(), Found->Client.Height()), C)) return Found;
    TWindow* Next = nullptr;
    for (TWindow* Ch : Found->Children) {
      if (!(Ch->Style & WS_VISIBLE) || (Ch->Style & WS_DISABLED) || Skipped(Ch)) continue;
      // Child rectangles are in the client coordinates of Found, the same as C. The first hit wins
      // because the list runs from front to back.
      if (InWindowShape(Ch, {C.X - Ch->Rect.Left, C.Y - Ch->Rect.Top})) {
        Next = Ch;
        break;
      }
    }
    if (!Next) return Found;
    Found = Next;
  }
}

}  // namespace

HWND WindowFromPoint(TPoint P) {
  TWindow* W = DeepestAt(P, {});
  return W ? W->Handle : nullptr;
}

// Looks at direct children only, by their rectangles, with P in the parent's client coordinates. A
// point outside the client area gives null; one inside that hits no child gives the parent.
HWND ChildWindowFromPointEx(HWND ParentH, TPoint P, UINT Flags) {
  TWindow* W = FindWindowRec(ParentH);
  if (!W) return nullptr;
  if (!PtInRect(Rect(0, 0, W->Client.Width(), W->Client.Height()), P)) return nullptr;
  for (TWindow* C : W->Children) {
    if ((Flags & CWP_SKIPINVISIBLE) && !(C->Style & WS_VISIBLE)) continue;
    if ((Flags & CWP_SKIPDISABLED) && (C->Style & WS_DISABLED)) continue;
    if ((Flags & CWP_SKIPTRANSPARENT) && (C->ExStyle & WS_EX_TRANSPARENT)) continue;
    if (PtInRect(C->Rect, P)) return C->Handle;
  }
  return ParentH;
}
HWND ChildWindowFromPoint(HWND ParentH, TPoint P) { return ChildWindowFromPointEx(ParentH, P, CWP_ALL); }

BOOL GetCursorPos(TPoint* P) {
  if (!P) return FALSE;
  *P = WS().CursorPos;
  return TRUE;
}
TPoint GetCursorPos() { return WS().CursorPos; }

namespace {
TPoint ClampCursor(TPoint P) {
  auto& S = WS();
  if (S.CursorClipped) {
    // The right and bottom edges are exclusive: a clip from 10 to 20 allows 10 to 19. The inner
    // max keeps the upper limit from falling below the lower one when the clip rectangle is empty,
    // which std::clamp does not allow.
    P.X = std::clamp(P.X, S.CursorClip.Left, std::max(S.CursorClip.Left, S.CursorClip.Right - 1));
    P.Y = std::clamp(P.Y, S.CursorClip.Top, std::max(S.CursorClip.Top, S.CursorClip.Bottom - 1));
  }
  return P;
}
}  // namespace

BOOL SetCursorPos(int X, int Y) {
  WS().CursorPos = ClampCursor({X, Y});
  return TRUE;
}
BOOL ClipCursor(const TRect* R) {
  auto& S = WS();
  S.CursorClipped = R != nullptr;
  if (R) {
    S.CursorClip = *R;
    // The pointer is pulled into the new rectangle at once, without waiting for the next movement.
    S.CursorPos = ClampCursor(S.CursorPos);
  }
  return TRUE;
}
BOOL GetClipCursor(TRect* R) {
  if (!R) return FALSE;
  auto& S = WS();
  if (S.CursorClipped) {
    *R = S.CursorClip;
  } else {
    int CX, CY;
    CurrentBackend().ScreenSize(CX, CY);
    *R = Rect(0, 0, CX, CY);
  }
  return TRUE;
}
DWORD GetMessagePos() {
  auto& S = WS();
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(S.LastMsgPos.X)), static_cast<WORD>(static_cast<SHORT>(S.LastMsgPos.Y)));
}
LONG GetMessageTime() { return static_cast<LONG>(WS().LastMsgTime); }

// =========================================================================================
// Messages

namespace {

// Lives on the stack of the sending thread; the queue holds a pointer to it. It stays valid
// because the sender does not return before Done is set.
struct TCrossSend {
  MSG M;
  LRESULT Result = 0;
  bool Done = false;
};

std::deque<TCrossSend*>& CrossSends() {
  static std::deque<TCrossSend*> Q;
  return Q;
}

void RunCrossSends() {
  auto& S = WS();
  for (;;) {
    TCrossSend* C = nullptr;
    {
      std::lock_guard<std::mutex> L(S.QueueLock);
      if (CrossSends().empty()) return;
      C = CrossSends().front();
      CrossSends().pop_front();
    }
    // Runs without the lock, since the handler may post messages or take the lock in other ways.
    LRESULT R = SendMessageW(C->M.hwnd, C->M.message, C->M.wParam, C->M.lParam);
    std::lock_guard<std::mutex> L(S.QueueLock);
    // Result and Done change under the lock that the sender waits with. Once the lock is released
    // the sender may return and its record is gone, so C must not be touched after that.
    C->Result = R;
    C->Done = true;
    S.QueueCV.notify_all();
  }
}

bool MatchFilter(const MSG& M, HWND Filter, UINT Min, UINT Max) {
  // Min and Max both 0 mean no limit on the message number.
  if (Min || Max) {
    if (M.message < Min || M.message > Max) return false;
  }
  // A filter of -1 selects messages that belong to no window. A normal filter also takes messages
  // for the window's descendants.
  if (Filter == HandleFromId<HWND>(static_cast<std::uintptr_t>(-1))) return M.hwnd == nullptr;
  if (Filter && M.hwnd != Filter && !IsChild(Filter, M.hwnd)) return false;
  return true;
}

class TSink : public IBackendSink {
 public:
  void BackendEvent(const TBackendEvent& E) override { HandleBackendEvent(E); }
  // UINT64_MAX says that no timer is waiting. Internal timers count here too, so the caret goes on
  // blinking while the program waits.
  std::uint64_t NextDueTime() override {
    std::uint64_t Best = UINT64_MAX;
    for (auto& T : WS().Timers) Best = std::min(Best, T.Due);
    return Best;
  }
  void RunPending() override { ProcessPendingMessages(); }
};

}  // namespace

void Windows_Initialize() { WS(); }

void EnsureSink() {
  // One sink for the life of the program. The check makes repeated calls cheap and puts the sink
  // back if another one was set meanwhile.
  static TSink Sink;
  if (BackendSink() != &Sink) SetBackendSink(&Sink);
}

LRESULT CallWindowProcW(WNDPROC Proc, HWND H, UINT Msg, WPARAM WP, LPARAM LP) {
  if (!Proc) return 0;
  return Proc(H, Msg, WP, LP);
}

LRESULT SendMessageW(HWND H, UINT Msg, WPARAM WP, LPARAM LP) {
  auto& S = WS();
  // Another thread may not look at the window table (the UI thread changes it); the
  // UI thread checks the handle when it delivers the message.
  if (GetCurrentThreadId() != S.UiThread) {
    if (!H) return 0;
    TCrossSend C;
    C.M.hwnd = H;
    C.M.message = Msg;
    C.M.wParam = WP;
    C.M.lParam = LP;
    std::unique_lock<std::mutex> L(S.QueueLock);
    // The backend is woken as well as the condition, because the UI thread may be waiting for
    // display events and not on the condition. The wait gives the lock up, which RunCrossSends
    // needs to fetch the message. A UI thread that never peeks would leave the sender waiting.
    CrossSends().push_back(&C);
    S.QueueCV.notify_all();
    CurrentBackend().Wake();
    S.QueueCV.wait(L, [&] { return C.Done; });
    return C.Result;
  }
  TWindow* W = FindWindowRec(H);
  if (!W) return 0;
  ++S.SendDepth;
  // The destructor lowers the count on every way out, an exception from the handler included.
  struct TDepth {
    ~TDepth() { --WS().SendDepth; }
  } Guard;
  // W may be freed inside this call, so nothing after it may use W.
  return W->Proc(H, Msg, WP, LP);
}

BOOL InSendMessage() { return WS().SendDepth > 0; }

BOOL PostMessageW(HWND H, UINT Msg, WPARAM WP, LPARAM LP) {
  auto& S = WS();
  bool OtherThread = GetCurrentThreadId() != S.UiThread;
  // Only the UI thread may look at the window table and the cursor position. A post from another
  // thread is therefore accepted unchecked, and DispatchMessageW drops it if the window is gone.
  if (H && !OtherThread && !IsWindow(H)) return FALSE;
  MSG M;
  M.hwnd = H;
  M.message = Msg;
  M.wParam = WP;
  M.lParam = LP;
  M.time = GetTickCount();
  if (!OtherThread) M.pt = S.CursorPos;
  {
    std::lock_guard<std::mutex> L(S.QueueLock);
    S.Posted.push_back(M);
  }
  S.QueueCV.notify_all();
  if (OtherThread) CurrentBackend().Wake();
  return TRUE;
}

BOOL PostThreadMessageW(DWORD ThreadId, UINT Msg, WPARAM WP, LPARAM LP) {
  if (ThreadId != WS().UiThread) return FALSE;
  return PostMessageW(nullptr, Msg, WP, LP);
}

// Quit is a flag and not a queued message: PeekMessageW reports it after the posted messages that
// match, so those are handled first.
void PostQuitMessage(int Code) {
  auto& S = WS();
  std::lock_guard<std::mutex> L(S.QueueLock);
  S.QuitPosted = true;
  S.QuitCode = Code;
}


BOOL PeekMessageW(MSG* Out, HWND Filter, UINT Min, UINT Max, UINT Remove) {
  auto& S = WS();
  EnsureSink();
  // The order in this function is the priority: sends from other threads, backend events, posted
  // messages, quit, painting and last the timers.
  if (GetCurrentThreadId() == S.UiThread) RunCrossSends();
  CurrentBackend().PumpEvents(false, 0);
  bool Rem = (Remove & PM_REMOVE) != 0;
  {
    std::lock_guard<std::mutex> L(S.QueueLock);
    for (auto It = S.Posted.begin(); It != S.Posted.end(); ++It) {
      if (!MatchFilter(*It, Filter, Min, Max)) continue;
      MSG M = *It;
      // M was copied before the erase, which ends the iterator. InputMessageRetrieved runs with
      // QueueLock held, so it must not take that lock itself.
      if (Rem) {
        S.Posted.erase(It);
        InputMessageRetrieved(M);
      }
      S.IdleAdvances = 0;
      if (Out) *Out = M;
      S.LastMsgPos = M.pt;
      S.LastMsgTime = M.time;
      return TRUE;
    }
    // Quit ignores the filter. Without PM_REMOVE the flag stays, and the next call reports it
    // again.
    if (S.QuitPosted) {
      MSG M;
      M.message = WM_QUIT;
      M.wParam = static_cast<WPARAM>(S.QuitCode);
      M.time = GetTickCount();
      if (Rem) S.QuitPosted = false;
      if (Out) *Out = M;
      return TRUE;
    }
  }
  bool WantPaint = (!Min && !Max) || (WM_PAINT >= Min && WM_PAINT <= Max);
  if (WantPaint) {
    // WM_PAINT is made up from the window's state and not stored, so PM_REMOVE does not take it
    // away: it comes back until the window's update is cleared by painting or validation.
    if (TWindow* W = NextPaintWindow(Filter == HandleFromId<HWND>(static_cast<std::uintptr_t>(-1)) ? nullptr : Filter)) {
      if (Out) {
        *Out = MSG{};
        Out->hwnd = W->Handle;
        Out->message = WM_PAINT;
        Out->time = GetTickCount();
        Out->pt = S.CursorPos;
      }
      return TRUE;
    }
  }
  // Reached only when no paint message was returned, so a group of repainted windows usually goes
  // to the display in one go and not half done.
  FlushPresents();
  bool WantTimer = (!Min && !Max) || (WM_TIMER >= Min && WM_TIMER <= Max);
  if (WantTimer) {
    std::uint64_t Now = GetTickCount64();
    TTimer* Best = nullptr;
    for (auto& T : S.Timers) {
      if (T.Due > Now) continue;
      MSG Probe;
      Probe.hwnd = T.Wnd;
      Probe.message = WM_TIMER;
      if (!T.Internal && !MatchFilter(Probe, Filter, 0, 0)) continue;
      // Of the timers that are due, the one that has waited longest goes first, so a fast timer
      // cannot starve a slow one.
      if (!Best || T.Due < Best->Due) Best = &T;
    }
    if (Best) {
      MSG M;
      M.hwnd = Best->Wnd;
      M.message = Best->Internal ? kInternalTimerMsg : WM_TIMER;
      M.wParam = Best->Id;
      M.lParam = reinterpret_cast<LPARAM>(Best->Proc);
      M.time = static_cast<DWORD>(Now);
      M.pt = S.CursorPos;
      // Counted from now and not from the old due time, so missed ticks do not pile up: with an
      // interval of 100, due at 1000 and seen at 1350, the next tick is at 1450.
      if (Rem) Best->Due = Now + Best->Interval;
      if (Best->Internal && Rem) {
        // Internal timers (caret blink, scroll repeat) never reach the caller. The
        // callback runs on a copy: what it calls may add or remove timers.
        std::uintptr_t Id = Best->Id;
        TTimer Copy = *Best;
        auto Fn = Copy.Internal;
        Fn(Copy);
        // The callback may change its interval on the copy. The timer is searched again by id,
        // because Best may point nowhere after the callback.
        for (auto& T : S.Timers)
          if (T.Internal && T.Id == Id && T.Interval != Copy.Interval) {
            T.Interval = Copy.Interval;
            T.Due = Now + Copy.Interval;
          }
        // Starts over from the top, since the callback may have posted messages or invalidated
        // windows, which come before timers.
        return PeekMessageW(Out, Filter, Min, Max, Remove);
      }
      if (!Best->Internal) {
        if (Out) *Out = M;
        return TRUE;
      }
    }
  }
  return FALSE;
}

BOOL WaitMessage() {
  auto& S = WS();
  TBackend& B = CurrentBackend();
  // This can return with nothing to read. GetMessageW peeks again after each wait, which also lets
  // timers that came due be noticed.
  if (!B.IsHeadless()) {
    B.PumpEvents(true, 50);
    return TRUE;
  }
  // Headless: nothing can arrive from a display. Pass virtual time to the next
  // program timer (the caret's blink does not count: it ends no wait), at most so
  // many times in a row without other messages; else wait (real time, bounded) for
  // another thread to post.
  std::uint64_t Due = UINT64_MAX;
  for (auto& T : S.Timers)
    if (!T.Internal) Due = std::min(Due, T.Due);
  // Skips straight to the timer's due time. The count goes back to 0 when PeekMessageW finds a
  // posted message, so only a long run of nothing but timers reaches the limit.
  if (Due != UINT64_MAX && ++S.IdleAdvances <= 100000) {
    std::uint64_t Now = B.TickCount();
    if (Due > Now) B.Sleep(static_cast<std::uint32_t>(Due - Now));
    return TRUE;
  }
  // The limit was reached: the loop would go on for ever, so it ends with an error that says why.
  // The count is cleared first, so a caller that handles the error can go on.
  if (Due != UINT64_MAX) {
    S.IdleAdvances = 0;
    throw EInvalidOperation(u"The message loop only ever receives timer messages in headless mode");
  }
  std::unique_lock<std::mutex> L(S.QueueLock);
  // The condition is checked under QueueLock, which posters hold while they add, so a message that
  // arrives just before the wait is not missed.
  bool Got = S.QueueCV.wait_for(L, std::chrono::seconds(2),
                                [&] { return !S.Posted.empty() || S.QuitPosted || !CrossSends().empty(); });
  if (!Got)
    throw EInvalidOperation(
        u"The message loop waits for input, but no input can arrive in headless mode (no timer, no posted message)");
  return TRUE;
}

BOOL GetMessageW(MSG* Out, HWND Filter, UINT Min, UINT Max) {
  // Waits until something matches the filter. FALSE means WM_QUIT, which is what ends a loop
  // written as "while GetMessage".
  MSG M;
  while (!PeekMessageW(&M, Filter, Min, Max, PM_REMOVE)) WaitMessage();
  if (Out) *Out = M;
  return M.message == WM_QUIT ? FALSE : TRUE;
}

LRESULT DispatchMessageW(const MSG* M) {
  if (!M) return 0;
  auto& S = WS();
  if (M->message == WM_TIMER && M->lParam) {
    // Only a live timer's own procedure is called (a posted WM_TIMER cannot make us
    // jump to an arbitrary address).
    TTimer* T = FindTimer(M->hwnd, M->wParam);
    if (T && reinterpret_cast<LPARAM>(T->Proc) == M->lParam) {
      T->Proc(M->hwnd, WM_TIMER, M->wParam, M->time);
      return 0;
    }
  }
  TWindow* W = FindWindowRec(M->hwnd);
  if (!W) return 0;
  if (M->message == WM_PAINT) {
    // BeginPaint raises this counter, so an unchanged value after the call shows that the handler
    // did not paint.
    int Before = S.BeginPaints;
    LRESULT R = W->Proc(M->hwnd, WM_PAINT, M->wParam, M->lParam);
    // A handler that did not paint would get WM_PAINT forever: validate for it.
    if (S.BeginPaints == Before)
      if (TWindow* W2 = FindWindowRec(M->hwnd)) {
        // The frame would have been drawn by BeginPaint; since that did not run, it is drawn here,
        // and the window is looked up again after the message.
        if (W2->FrameNeeded) {
          W2->FrameNeeded = false;
          SendMessageW(M->hwnd, WM_NCPAINT, 1, 0);
        }
        if ((W2 = FindWindowRec(M->hwnd))) {
          W2->Update = {};
          W2->EraseNeeded = false;
          W2->InternalPaint = false;
        }
      }
    return R;
  }
  return W->Proc(M->hwnd, M->message, M->wParam, M->lParam);
}

DWORD GetQueueStatus(UINT Flags) {
  auto& S = WS();
  DWORD Bits = 0;
  {
    std::lock_guard<std::mutex> L(S.QueueLock);
    for (auto& M : S.Posted) {
      if (M.message >= WM_MOUSEFIRST && M.message <= WM_MOUSELAST)
        Bits |= M.message == WM_MOUSEMOVE ? QS_MOUSEMOVE : QS_MOUSEBUTTON;
      else if (M.message >= WM_KEYFIRST && M.message <= WM_KEYLAST)
        Bits |= QS_KEY;
      else
        Bits |= QS_POSTMESSAGE;
    }
  }
  if (NextPaintWindow(nullptr)) Bits |= QS_PAINT;
  std::uint64_t Now = GetTickCount64();
  for (auto& T : S.Timers)
    if (!T.Internal && T.Due <= Now) Bits |= QS_TIMER;
  // The same bits go into both halves of the result: a due timer alone, QS_TIMER = 0x10, gives
  // 0x00100010. No events are fetched and nothing is removed.
  Bits &= Flags;
  return (Bits << 16) | Bits;
}

void SetMessagePumpStep(TMessagePumpStep Step) { WS().PumpStep = std::move(Step); }

void ProcessPendingMessages() {
  auto& S = WS();
  // Bounded so a message that re-posts itself cannot hang the caller.
  for (int I = 0; I < 100000; ++I) {
    // When a step function is set it replaces the peek and dispatch below. It is called until it
    // returns false, within the same bound.
    if (S.PumpStep) {
      if (!S.PumpStep()) break;
      continue;
    }
    MSG M;
    if (!PeekMessageW(&M, nullptr, 0, 0, PM_REMOVE)) break;
    if (M.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(M.wParam));  // leave it for the real loop
      break;
    }
    TranslateMessage(&M);
    DispatchMessageW(&M);
  }
  FlushPresents();
}

void NotifyModalWindowOpening(HWND H) {
  if (TWindow* W = FindWindowRec(H)) {
    // Set before SyncSurface, which reads it to give the surface its modal flag and, for an
    // ordinary window, the dialog kind. Hiding the window clears it again.
    W->Modal = true;
    SyncSurface(W);
  }
  TModalRequest R;
  R.Kind = 1;
  R.Window = HandleId(H);
  R.Caption = GetWindowText(H);
  CurrentBackend().ModalOpening(R);
}

// =========================================================================================
// Timers

UINT_PTR SetTimer(HWND H, UINT_PTR Id, UINT Elapse, TIMERPROC Proc) {
  auto& S = WS();
  EnsureSink();
  if (H && !IsWindow(H)) return 0;
  Elapse = std::clamp(Elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  // A timer without a window gets a new id and the one passed in is ignored, so the caller must
  // keep the result for KillTimer.
  if (!H) Id = ++S.NextTimerId + 0x7000;
  // Setting a timer that exists, with the same window and id, restarts it with the new interval
  // and procedure and does not add a second one.
  TTimer* T = FindTimer(H, Id);
  if (!T) {
    S.Timers.push_back(TTimer{});
    T = &S.Timers.back();
  }
  T->Wnd = H;
  T->Id = Id;
  T->Interval = Elapse;
  T->Proc = Proc;
  T->Due = GetTickCount64() + Elapse;
  // A window timer may have id 0, but 0 as a result means failure, so 1 is returned for it. The
  // timer itself keeps id 0.
  return H ? (Id ? Id : 1) : Id;
}

BOOL KillTimer(HWND H, UINT_PTR Id) {
  auto& S = WS();
  // Internal timers are passed over, so a program cannot stop the caret or a scroll repeat by
  // guessing an id.
  auto It = std::find_if(S.Timers.begin(), S.Timers.end(), [&](const TTimer& T) { return T.Wnd == H && T.Id == Id && !T.Internal; });
  if (It == S.Timers.end()) return FALSE;
  S.Timers.erase(It);
  // A WM_TIMER already taken from the queue but not dispatched is harmless: the
  // dispatch finds no live timer procedure; window timers reach the window once more
  // at most, as on the platform.
  return TRUE;
}

UINT GetDoubleClickTime() { return WS().DoubleClickTime; }
BOOL SetDoubleClickTime(UINT Ms) {
  // 0 stands for the default of 500 milliseconds.
  WS().DoubleClickTime = Ms ? Ms : 500;
  return TRUE;
}
UINT GetCaretBlinkTime() { return WS().CaretBlinkTime; }
BOOL SetCaretBlinkTime(UINT Ms) {
  WS().CaretBlinkTime = Ms;
  RestartCaretBlink();
  return TRUE;
}

namespace wininternal {

TSurfaceStyle SurfaceStyleOf(TWindow* W) {
  TSurfaceStyle St;
  const DWORD Style = W->Style, Ex = W->ExStyle;
  const bool Framed = (Style & (WS_CAPTION | WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) != 0;
  // Windows that never take the focus (menus, hints, drop-down lists) and frameless
  // tool windows (drag images) are the desktop's popups; every other top-level
  // window, a borderless form included, is the window manager's to manage.
  if ((Ex & WS_EX_NOACTIVATE) || ((Ex & WS_EX_TOOLWINDOW) && !Framed)) St.Kind = TSurfaceKind::Popup;
  else if (Ex & WS_EX_TOOLWINDOW) St.Kind = TSurfaceKind::Tool;
  else if (W->Modal || (Ex & WS_EX_DLGMODALFRAME)) St.Kind = TSurfaceKind::Dialog;
  St.Resizable = (Style & WS_THICKFRAME) != 0;
  St.NoActivate = (Ex & WS_EX_NOACTIVATE) != 0;
  St.Modal = W->Modal;
  St.StayOnTop = (Ex & WS_EX_TOPMOST) != 0;
  St.Maximized = (Style & WS_MAXIMIZE) != 0;
  St.Minimized = (Style & WS_MINIMIZE) != 0;
  St.Owner = W->Owner ? W->Owner->Id : 0;
  if (St.Kind != TSurfaceKind::Popup && St.Resizable) {
    // The limits the window's own sizing keeps (a form's constraints), for the
    // window manager's sizing too; the system's defaults are no limit of the form's.
    MINMAXINFO MMI{};
    // The defaults go in first, so an answer that differs shows a limit of the window's own. A
    // maximum equal to the default is not passed on; a minimum is passed on either way.
    const TPoint DefMin{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    const TPoint DefMax{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    MMI.ptMinTrackSize = DefMin;
    MMI.ptMaxTrackSize = DefMax;
    HWND H = W->Handle;
    SendMessageW(H, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&MMI));
    // The handler may have destroyed the window. Everything read from W was stored before the
    // message, so St is still returned, just without limits.
    if (FindWindowRec(H)) {
      St.MinWidth = std::max(0, MMI.ptMinTrackSize.X);
      St.MinHeight = std::max(0, MMI.ptMinTrackSize.Y);
      if (MMI.ptMaxTrackSize.X != DefMax.X) St.MaxWidth = std::max(0, MMI.ptMaxTrackSize.X);
      if (MMI.ptMaxTrackSize.Y != DefMax.Y) St.MaxHeight = std::max(0, MMI.ptMaxTrackSize.Y);
    }
  }
  return St;
}

void SyncSurface(TWindow* W) {
  if (!W || W->Parent || !W->Surface) return;
  HWND H = W->Handle;
  TSurfaceStyle St = SurfaceStyleOf(W);
  // SurfaceStyleOf can send WM_GETMINMAXINFO, so the window and its surface are checked again
  // before they are used.
  if (!(W = FindWindowRec(H)) || !W->Surface) return;
  // Only a real difference is sent to the backend, so this can be called freely after any change
  // to style, owner or icon.
  if (!(St == W->SurfaceStyle)) {
    W->SurfaceStyle = St;
    W->Surface->SetStyle(St);
  }
  HICON Icon = W->BigIcon ? W->BigIcon : W->SmallIcon;
  if (Icon != W->SurfaceIcon) {
    W->SurfaceIcon = Icon;
    W->Surface->SetIcon(IconImages(Icon));
  }
}

void SetInternalTimer(std::uintptr_t Id, UINT Interval, std::function<void(TTimer&)> Fn) {
  auto& S = WS();
  EnsureSink();
  // Setting a running internal timer again replaces its callback and starts its interval anew, so
  // there is at most one for each id.
  for (auto& T : S.Timers)
    if (T.Internal && T.Id == Id) {
      T.Interval = Interval;
      T.Due = GetTickCount64() + Interval;
      T.Internal = std::move(Fn);
      return;
    }
  TTimer T;
  T.Id = Id;
  T.Interval = std::max<UINT>(1, Interval);
  T.Due = GetTickCount64() + T.Interval;
  T.Internal = std::move(Fn);
  S.Timers.push_back(std::move(T));
}
void KillInternalTimer(std::uintptr_t Id) {
  auto& S = WS();
  S.Timers.erase(std::remove_if(S.Timers.begin(), S.Timers.end(), [&](const TTimer& T) { return T.Internal && T.Id == Id; }),
                 S.Timers.end());
}
}  // namespace wininternal

// =========================================================================================
// Focus, activation, capture

HWND GetFocus() { return WS().Focus; }
HWND GetActiveWindow() { return WS().Active; }
HWND GetForegroundWindow() { return WS().Active; }
// SetActiveWindow returns the window that was active before, which is null when there was none.
// The second test recognizes success in that case.
BOOL SetForegroundWindow(HWND H) { return SetActiveWindow(H) || GetActiveWindow() == GetAncestor(H, GA_ROOT); }
HWND GetCapture() { return WS().Capture; }

HWND SetActiveWindow(HWND H) {
  auto& S = WS();
  TWindow* W = H ? FindWindowRec(H) : nullptr;
  if (H && !W) return nullptr;
  // Activation belongs to top-level windows, so a child stands for its root.
  if (W) W = Root(W);
  HWND New = W ? W->Handle : nullptr;
  HWND Old = S.Active;
  if (New == Old) return Old;
  if (Old && IsWindow(Old)) {
    // No window is active while the old one hears about its loss. WM_ACTIVATEAPP goes out only
    // when the program as a whole loses or gains activation, that is, when there is no new or no
    // old window.
    S.Active = nullptr;
    SendMessageW(Old, WM_NCACTIVATE, FALSE, 0);
    SendMessageW(Old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(New));
    if (!New) SendMessageW(Old, WM_ACTIVATEAPP, FALSE, 0);
  }
  if (S.Focus && Old && (S.Focus == Old || IsChild(Old, S.Focus))) {
    HWND F = S.Focus;
    S.Focus = nullptr;
    SendMessageW(F, WM_KILLFOCUS, reinterpret_cast<WPARAM>(New), 0);
  }
  // The handlers called above may have destroyed the new window, so it is checked before it
  // becomes active.
  if (New && IsWindow(New)) {
    S.Active = New;
    if ((W = FindWindowRec(New))) {
      InsertZOrder(W, HWND_TOP);
      if (W->Surface) W->Surface->Raise();
    }
    if (!Old) SendMessageW(New, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageW(New, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(New, WM_ACTIVATE, S.ClickActivating ? WA_CLICKACTIVE : WA_ACTIVE, reinterpret_cast<LPARAM>(Old));
  }
  return Old;
}

HWND SetFocus(HWND H) {
  auto& S = WS();
  HWND Old = S.Focus;
  if (H) {
    TWindow* W = FindWindowRec(H);
    if (!W) return nullptr;
    // Focus follows activation: a window in an inactive top-level activates it first.
    HWND R = Root(W)->Handle;
    if (S.Active != R) {
      SetActiveWindow(R);
      if (!IsWindow(H)) return nullptr;
      // Activation may have moved the focus by itself, so the old value is read again; otherwise
      // WM_KILLFOCUS would go to the wrong window.
      Old = S.Focus;
    }
  }
  if (H == Old) return Old;
  // Stored before the messages, so GetFocus already gives the new window inside a WM_KILLFOCUS
  // handler.
  S.Focus = H;
  if (Old && IsWindow(Old)) SendMessageW(Old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(H), 0);
  // A WM_KILLFOCUS handler may have moved the focus elsewhere or destroyed H. WM_SETFOCUS is then
  // left out, since H does not have the focus.
  if (H && IsWindow(H) && S.Focus == H) SendMessageW(H, WM_SETFOCUS, reinterpret_cast<WPARAM>(Old), 0);
  return Old;
}

HWND SetCapture(HWND H) {
  auto& S = WS();
  if (H && !IsWindow(H)) return nullptr;
  HWND Old = S.Capture;
  S.Capture = H;
  if (Old && Old != H && IsWindow(Old)) SendMessageW(Old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(H));
  return Old;
}

BOOL ReleaseCapture() {
  auto& S = WS();
  HWND Old = S.Capture;
  // Capture and tracker are cleared before the message, so a WM_CAPTURECHANGED handler that calls
  // ReleaseCapture again finds nothing to release and cannot loop.
  S.Capture = nullptr;
  S.Tracker.reset();
  if (Old && IsWindow(Old)) SendMessageW(Old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

// =========================================================================================
// Painting

BOOL InvalidateRect(HWND H, const TRect* R, BOOL Erase) {
  if (!H) {
    for (TWindow* T : WS().TopLevels) InvalidateWhole(T);
    return TRUE;
  }
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  TRegionData Rg = TRegionData::FromRect(R ? *R : Rect(0, 0, W->Client.Width(), W->Client.Height()));
  AddUpdate(W, Rg, Erase != FALSE, false, false);
  return TRUE;
}

BOOL InvalidateRgn(HWND H, HRGN Rgn, BOOL Erase) {
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  if (!Rgn) return InvalidateRect(H, nullptr, Erase);
  AddUpdate(W, RegionDataOf(Rgn), Erase != FALSE, false, false);
  return TRUE;
}

BOOL ValidateRect(HWND H, const TRect* R) {
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  if (!R) {
    W->Update = {};
    W->EraseNeeded = false;
    W->InternalPaint = false;
  } else {
    // Taking part of the update away leaves the erase flag set, as the rest may still need its
    // background.
    W->Update = CombineRegions(W->Update, TRegionData::FromRect(*R), 4);
  }
  return TRUE;
}

BOOL ValidateRgn(HWND H, HRGN Rgn) {
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  if (!Rgn) return ValidateRect(H, nullptr);
  W->Update = CombineRegions(W->Update, RegionDataOf(Rgn), 4);
  return TRUE;
}

BOOL GetUpdateRect(HWND H, TRect* R, BOOL) {
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  // This is the bounding rectangle, which can cover places that are not invalid; GetUpdateRgn
  // gives the exact shape.
  TRect B = W->Update.Bounds();
  if (R) *R = B;
  return !IsRectEmpty(B);
}

int GetUpdateRgn(HWND H, HRGN Rgn, BOOL) {
  TWindow* W = FindWindowRec(H);
  if (!W) return 0;
  SetRegionData(Rgn, W->Update);
  return W->Update.Empty() ? NULLREGION : W->Update.Rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

HDC BeginPaint(HWND H, PAINTSTRUCT* PS) {
  TWindow* W = FindWindowRec(H);
  if (!W || !PS) return nullptr;
  auto& S = WS();
  ++S.BeginPaints;
  HideCaretForPaint(H);
  // The frame is drawn before the client area, and its flag is cleared first so that a nested
  // paint does not draw it again.
  if (W->FrameNeeded) {
    W->FrameNeeded = false;
    SendMessageW(H, WM_NCPAINT, 1, 0);
    if (!(W = FindWindowRec(H))) return nullptr;
  }
  // The update region is taken and cleared before any client painting. What the handler
  // invalidates while it paints then counts as new and brings another WM_PAINT.
  TRegionData Upd = W->Update;
  bool Erase = W->EraseNeeded;
  W->Update = {};
  W->EraseNeeded = false;
  W->InternalPaint = false;
  HDC DC = CreateWindowDC(H, DCX_CLIPSIBLINGS | DCX_CLIPCHILDREN);
  *PS = PAINTSTRUCT{};
  PS->hdc = DC;
  PS->rcPaint = Upd.Bounds();
  if (DC) {
    // Clips the DC to the exact update region, while rcPaint holds only its bounds. Two small
    // invalid corners may give a large rcPaint, yet pixels between them are not touched.
    HRGN Clip = CreateRectRgn(0, 0, 0, 0);
    SetRegionData(Clip, Upd);
    ExtSelectClipRgn(DC, Clip, 1 /* RGN_AND */);
    DeleteObject(Clip);
    // The visible part of the update region; painting outside it would be lost.
    if (Erase) PS->fErase = SendMessageW(H, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0) ? FALSE : TRUE;
  }
  return DC;
}

BOOL EndPaint(HWND H, const PAINTSTRUCT* PS) {
  if (PS && PS->hdc) ReleaseDC(H, PS->hdc);
  ShowCaretAfterPaint(H);
  return TRUE;
}

BOOL UpdateWindow(HWND H) {
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  // Nothing is painted now, but the update region stays and is painted once the window can be seen
  // again.
  if (!IsVisibleRec(W) || PaintSuppressed(W)) return TRUE;
  if (NeedsPaint(W)) {
    // The message goes straight to the window and skips the queue, so the window is painted when
    // this returns, ahead of messages that were posted earlier.
    MSG M;
    M.hwnd = H;
    M.message = WM_PAINT;
    DispatchMessageW(&M);
  }
  FlushPresents();
  return TRUE;
}

namespace {
// Each window is painted before its children. The handles are read after the paint, because a
// handler may have created or destroyed children.
void UpdateNowRec(HWND H) {
  UpdateWindow(H);
  TWindow* W = FindWindowRec(H);
  if (!W) return;
  for (HWND C : Handles(W->Children)) UpdateNowRec(C);
}
void ValidateRec(TWindow* W, const TRegionData& R, bool Children) {
  W->Update = CombineRegions(W->Update, R, 4);
  if (W->Update.Empty()) W->EraseNeeded = false;
  if (!Children) return;
  for (TWindow* C : W->Children) {
    TRegionData In = R;
    In.Offset(-C->Rect.Left - C->Client.Left, -C->Rect.Top - C->Client.Top);
    ValidateRec(C, In, true);
  }
}
}  // namespace

BOOL RedrawWindow(HWND H, const TRect* Upd, HRGN UpdRgn, UINT Flags) {
  if (!H) {
    for (HWND T : Handles(WS().TopLevels)) RedrawWindow(T, Upd, UpdRgn, Flags);
    return TRUE;
  }
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  // A region takes precedence over the rectangle, and without either the whole client area is
  // meant.
  TRegionData R = UpdRgn ? RegionDataOf(UpdRgn)
                         : TRegionData::FromRect(Upd ? *Upd : Rect(0, 0, W->Client.Width(), W->Client.Height()));
  bool All = (Flags & RDW_ALLCHILDREN) != 0, None = (Flags & RDW_NOCHILDREN) != 0;
  if (Flags & RDW_INVALIDATE) {
    AddUpdate(W, R, (Flags & RDW_ERASE) != 0, All, None);
    if (Flags & RDW_FRAME) W->FrameNeeded = true;
  }
  if (Flags & RDW_INTERNALPAINT) W->InternalPaint = true;
  // Comes after invalidation, so a call with both flags ends up validated.
  if (Flags & RDW_VALIDATE) {
    ValidateRec(W, R, All && !None);
    if (Flags & RDW_NOFRAME) W->FrameNeeded = false;
  }
  if (Flags & RDW_NOINTERNALPAINT) W->InternalPaint = false;
  if (Flags & RDW_UPDATENOW) {
    // Children are painted at once too unless the window clips them; then RDW_ALLCHILDREN is
    // needed to include them.
    if (All || !(W->Style & WS_CLIPCHILDREN))
      UpdateNowRec(H);
    else
      UpdateWindow(H);
  } else if (Flags & RDW_ERASENOW) {
    if ((W = FindWindowRec(H)) && W->FrameNeeded) {
      W->FrameNeeded = false;
      SendMessageW(H, WM_NCPAINT, 1, 0);
    }
  }
  return TRUE;
}

int ScrollWindowEx(HWND H, int DX, int DY, const TRect* Scroll, const TRect* Clip, HRGN UpdRgn, TRect* UpdRect,
                   UINT Flags) {
  TWindow* W = FindWindowRec(H);
  if (!W) return 0;
  TRect Cl = Rect(0, 0, W->Client.Width(), W->Client.Height());
  TRect Src = Scroll ? *Scroll : Cl;
  IntersectRect(Src, Src, Cl);
  TRect ClipR = Clip ? *Clip : Cl;
  IntersectRect(ClipR, ClipR, Cl);
  HideCaretForPaint(H);
  // Move the pixels through a DC that sees only the visible part of the window.
  HDC DC = CreateWindowDC(H, DCX_CLIPSIBLINGS | ((W->Style & WS_CLIPCHILDREN) ? DCX_CLIPCHILDREN : 0));
  TRegionData Uncovered;
  if (DC) {
    TRect UR;
    HRGN U = CreateRectRgn(0, 0, 0, 0);
    // ScrollDC moves the pixels and reports in U what has to be painted anew, which includes parts
    // whose source was not visible.
    ScrollDC(DC, DX, DY, &Src, &ClipR, U, &UR);
    Uncovered = RegionDataOf(U);
    DeleteObject(U);
    ReleaseDC(H, DC);
  }
  if (!(W = FindWindowRec(H))) return 0;
  // Pending update area inside the scrolled part moves with the pixels.
  TRegionData Inside = CombineRegions(W->Update, TRegionData::FromRect(Src), 1);
  // Without this, stale pixels would move and the repaint would hit their old place. With DY =
  // -16, a pending strip from 50 to 60 moves to 34 to 44; what leaves the clip is dropped.
  if (!Inside.Empty()) {
    TRegionData Outside = CombineRegions(W->Update, TRegionData::FromRect(Src), 4);
    Inside.Offset(DX, DY);
    Inside = CombineRegions(Inside, TRegionData::FromRect(ClipR), 1);
    W->Update = CombineRegions(Outside, Inside, 2);
  }
  if (!Scroll || (Flags & SW_SCROLLCHILDREN)) {
    for (HWND C : Handles(W->Children)) {
      TWindow* CW = FindWindowRec(C);
      if (!CW) continue;
      TRect Overlap;
      // With a scroll rectangle only the children that touch it move along; without one all of
      // them do.
      if (Scroll && !IntersectRect(Overlap, CW->Rect, Src)) continue;
      TRect Old = CW->Rect;
      // Moved without redraw, since the parent's pixels were already scrolled; each visible child
      // is then repainted in full at its new place.
      SetWindowPos(C, nullptr, Old.Left + DX, Old.Top + DY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
      if ((CW = FindWindowRec(C)) && (CW->Style & WS_VISIBLE)) InvalidateWhole(CW);
    }
  }
  if (!(W = FindWindowRec(H))) return 0;
  if (UpdRgn) SetRegionData(UpdRgn, Uncovered);
  if (UpdRect) *UpdRect = Uncovered.Bounds();
  if (Flags & SW_INVALIDATE) AddUpdate(W, Uncovered, (Flags & SW_ERASE) != 0, false, false);
  ShowCaretAfterPaint(H);
  return Uncovered.Empty() ? NULLREGION : Uncovered.Rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

BOOL ScrollWindow(HWND H, int DX, int DY, const TRect* Scroll, const TRect* Clip) {
  // ScrollWindowEx returns 0 only for failure, and even an empty result is NULLREGION, which is 1,
  // so the comparison tells success.
  return ScrollWindowEx(H, DX, DY, Scroll, Clip, nullptr, nullptr, SW_INVALIDATE | SW_ERASE | (Scroll ? 0 : SW_SCROLLCHILDREN)) != 0;
}

BOOL LockWindowUpdate(HWND H) {
  auto& S = WS();
  if (!H) {
    HWND Old = S.Locked;
    S.Locked = nullptr;
    // Painting was held back while the window was locked, so all of it is invalidated on release.
    if (Old && IsWindow(Old)) {
      InvalidateWhole(FindWindowRec(Old));
    }
    return TRUE;
  }
  // One window can be locked at a time. Locking the same one again succeeds, another one has to
  // wait.
  if (S.Locked && S.Locked != H) return FALSE;
  if (!IsWindow(H)) return FALSE;
  S.Locked = H;
  return TRUE;
}

HDC GetDC(HWND H) {
  if (!H || H == GetDesktopWindow()) return CreateWindowDC(nullptr, 0);
  TWindow* W = FindWindowRec(H);
  if (!W) return nullptr;
  DWORD F = 0;
  // The window's own styles decide what its DC leaves out: without WS_CLIPCHILDREN, drawing goes
  // over the children.
  if (W->Style & WS_CLIPCHILDREN) F |= DCX_CLIPCHILDREN;
  if (W->Style & WS_CLIPSIBLINGS) F |= DCX_CLIPSIBLINGS;
  return CreateWindowDC(H, F);
}

HDC GetWindowDC(HWND H) {
  if (!H || H == GetDesktopWindow()) return CreateWindowDC(nullptr, 0);
  return FindWindowRec(H) ? CreateWindowDC(H, DCX_WINDOW | DCX_CLIPSIBLINGS) : nullptr;
}

HDC GetDCEx(HWND H, HRGN Clip, DWORD Flags) {
  if (H && H != GetDesktopWindow() && !FindWindowRec(H)) return nullptr;
  HDC DC = CreateWindowDC(H, Flags);
  if (DC && Clip && (Flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN)))
    ExtSelectClipRgn(DC, Clip, (Flags & DCX_INTERSECTRGN) ? 1 : 4);
  return DC;
}

// A DC is made for each request and deleted here, so every GetDC, GetWindowDC and GetDCEx needs
// its own ReleaseDC.
int ReleaseDC(HWND, HDC DC) { return DeleteDC(DC); }

// =========================================================================================
// Window draw targets, used by GDI

namespace wininternal {

TRegionData VisibleRegion(TWindow* W, DWORD Flags) {
  auto& S = WS();
  if (!IsVisibleRec(W)) return {};
  // A locked or redraw-disabled window gets an empty region, so drawing on it has no effect;
  // DCX_LOCKWINDOWUPDATE is the way past this.
  if (!(Flags & DCX_LOCKWINDOWUPDATE) && PaintSuppressed(W)) return {};
  bool WholeWindow = (Flags & DCX_WINDOW) != 0;
  TPoint WO = WindowOriginInRoot(W);
  TRect Area = WholeWindow ? Bounds(WO.X, WO.Y, W->Rect.Width(), W->Rect.Height())
                           : Bounds(WO.X + W->Client.Left, WO.Y + W->Client.Top, W->Client.Width(), W->Client.Height());
  if (W->WindowRgn) {
    // Window regions only for the window itself (shape); approximated by bounds here
    // and exactly by the region below.
  }
  TRegionData R = TRegionData::FromRect(Area);
  if (W->WindowRgn) {
    // The window's shape is kept in window coordinates, so it is shifted by the window's origin
    // into buffer coordinates before the cut.
    TRegionData Shape = RegionDataOf(W->WindowRgn);
    Shape.Offset(WO.X, WO.Y);
    R = CombineRegions(R, Shape, 1);
  }
  // Ancestors clip to their client areas; siblings above clip when asked.
  TWindow* Cur = W;
  bool ClipSibs = (Flags & DCX_CLIPSIBLINGS) != 0;
  // The climb ends at the root, so top-level windows do not clip each other; each has its own
  // buffer and the overlap is settled on the display.
  while (Cur->Parent) {
    TWindow* P = Cur->Parent;
    TPoint PO = ClientOriginInRoot(P);
    R = CombineRegions(R, TRegionData::FromRect(Bounds(PO.X, PO.Y, P->Client.Width(), P->Client.Height())), 1);
    if (ClipSibs) {
      for (TWindow* Sib : P->Children) {
        // The list runs front to back, so the siblings met before Cur are those lying over it.
        if (Sib == Cur) break;  // only those above
        if (!(Sib->Style & WS_VISIBLE)) continue;
        R = CombineRegions(R, TRegionData::FromRect(Bounds(PO.X + Sib->Rect.Left, PO.Y + Sib->Rect.Top, Sib->Rect.Width(), Sib->Rect.Height())), 4);
      }
    }
    // For the window itself the flag decides whether siblings clip; from the first parent upwards
    // the ancestor's own WS_CLIPSIBLINGS does.
    ClipSibs = (P->Style & WS_CLIPSIBLINGS) != 0;
    Cur = P;
  }
  if (Flags & DCX_CLIPCHILDREN) {
    TPoint CO = ClientOriginInRoot(W);
    for (TWindow* C : W->Children)
      if (C->Style & WS_VISIBLE)
        R = CombineRegions(R, TRegionData::FromRect(Bounds(CO.X + C->Rect.Left, CO.Y + C->Rect.Top, C->Rect.Width(), C->Rect.Height())), 4);
  }
  (void)S;
  return R;
}

bool WindowDrawTarget(HWND H, DWORD Flags, TDrawTarget& T) {
  auto& S = WS();
  if (!H || H == GetDesktopWindow()) {
    int CX, CY;
    CurrentBackend().ScreenSize(CX, CY);
    // A fresh snapshot per DC: the desktop, then the windows from back to front.
    auto Snap = std::make_shared<TPixels>();
    Snap->Allocate(CX, CY, ColorToPixel(GetSysColor(COLOR_BACKGROUND)));
    // Walks from back to front so that windows in front overwrite those behind.
    for (auto It = S.TopLevels.rbegin(); It != S.TopLevels.rend(); ++It) {
      TWindow* W = *It;
      if (!(W->Style & WS_VISIBLE) || !W->Buffer) continue;
      TRect R, Buf = Bounds(W->Rect.Left, W->Rect.Top, W->Buffer->Width, W->Buffer->Height);
      // The cut to the screen keeps both row pointers in range. A window at Left = -10 starts at
      // screen column 0 and is read from its buffer column 0 - (-10) = 10.
      if (!IntersectRect(R, Buf, Rect(0, 0, CX, CY))) continue;
      for (int Y = R.Top; Y < R.Bottom; ++Y)
        std::copy_n(W->Buffer->Row(Y - W->Rect.Top) + (R.Left - W->Rect.Left), R.Width(), Snap->Row(Y) + R.Left);
    }
    T.Pixels = Snap;
    T.Origin = {0, 0};
    T.Visible = TRegionData::FromRect(Rect(0, 0, CX, CY));
    T.Root = nullptr;
    T.Screen = true;
    return true;
  }
  TWindow* W = FindWindowRec(H);
  if (!W) return false;
  TWindow* R = Root(W);
  // The target shares ownership of the root's buffer, so the pixels outlive the window if a DC is
  // still open when it is destroyed.
  EnsureBuffer(R);
  T.Pixels = R->Buffer;
  T.Origin = (Flags & DCX_WINDOW) ? WindowOriginInRoot(W) : ClientOriginInRoot(W);
  T.Visible = VisibleRegion(W, Flags);
  T.Root = R->Handle;
  return true;
}

// Changed must lie inside Screen, as its rows and columns are used without a further check.
void ScreenWriteBack(const TPixels& Screen, const TRect& Changed) {
  auto& S = WS();
  // Front to back: each screen pixel belongs to the first window that covers it.
  TRegionData Left = TRegionData::FromRect(Changed);
  for (TWindow* W : S.TopLevels) {
    if (Left.Empty()) break;
    if (!(W->Style & WS_VISIBLE) || !W->Buffer) continue;
    TRect Buf = Bounds(W->Rect.Left, W->Rect.Top, W->Buffer->Width, W->Buffer->Height);
    TRect OnScreen;
    // The buffer can be larger or smaller than the window, so only the part that both have is
    // copied.
    IntersectRect(OnScreen, Buf, W->Rect);
    TRegionData Mine = CombineRegions(Left, TRegionData::FromRect(OnScreen), 1);
    for (const TRect& R : Mine.Rects) {
      for (int Y = R.Top; Y < R.Bottom; ++Y)
        std::copy_n(Screen.Row(Y) + R.Left, R.Width(), W->Buffer->Row(Y - W->Rect.Top) + (R.Left - W->Rect.Left));
      TRect InBuf = R;
      OffsetRect(InBuf, -W->Rect.Left, -W->Rect.Top);
      MarkRootDirty(W->Handle, InBuf);
    }
    // The window's full rectangle is taken off, so a window behind it does not receive pixels that
    // were drawn over this one.
    Left = CombineRegions(Left, TRegionData::FromRect(W->Rect), 4);
  }
}

void MarkRootDirty(HWND RootH, const TRect& R) {
  if (!RootH) return;
  auto& S = WS();
  // A first use creates an empty rectangle, and later changes widen it to one bounding box for
  // each root. FlushPresents hands the box to the surface and clears the list.
  TRect& D = S.Dirty[HandleId(RootH)];
  UnionRect(D, D, R);
}

}  // namespace wininternal

BOOL SaveScreenToPng(const TRect& Area, const String& FileName) {
  // Every window painted first, then composed as a screen DC sees them (menus and
  // other popups over the windows they belong to).
  for (TWindow* T : std::vector<TWindow*>(WS().TopLevels))
    if (FindWindowRec(T->Handle) && (T->Style & WS_VISIBLE)) UpdateWindow(T->Handle);
  TDrawTarget Target;
  if (!WindowDrawTarget(nullptr, 0, Target)) return FALSE;
  TRect R;
  // The area is cut to the screen, and FALSE is returned when nothing of it is left.
  if (!IntersectRect(R, Area, Rect(0, 0, Target.Pixels->Width, Target.Pixels->Height))) return FALSE;
  return SavePixelsToPng(*Target.Pixels, R, FileName) ? TRUE : FALSE;
}

BOOL SaveWindowToPng(HWND H, const String& FileName) {
  TWindow* W = FindWindowRec(H);
  if (!W) return FALSE;
  TWindow* R = Root(W);
  // Paint what is pending for this window's top-level window first.
  for (int I = 0; I < 10000; ++I) {
    TWindow* P = FindPaintWindow(R, nullptr);
    if (!P) break;
    MSG M;
    M.hwnd = P->Handle;
    M.message = WM_PAINT;
    DispatchMessageW(&M);
    if (!(R = FindWindowRec(R->Handle))) return FALSE;
  }
  EnsureBuffer(R);
  // A child has no picture of its own, so its part is cut out of the root's buffer, along with
  // whatever was drawn over it there.
  TPoint O = WindowOriginInRoot(W);
  return SavePixelsToPng(*R->Buffer, Bounds(O.X, O.Y, W->Rect.Width(), W->Rect.Height()), FileName) ? TRUE : FALSE;
}
