#include "platform/backend/x11/X11Backend.h"

#include <poll.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/backend/BackendKeys.h"
#include "platform/rtl/System.h"

// Event kinds whose names X defines as macros, named before X is included.
constexpr TBackendEventKind kEvExpose = TBackendEventKind::Expose;
constexpr TBackendEventKind kEvFocusIn = TBackendEventKind::FocusIn;
constexpr TBackendEventKind kEvFocusOut = TBackendEventKind::FocusOut;

// X headers last: they define None, Bool, Status, True, False... as macros.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace {

std::uint64_t MonotonicMs() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return static_cast<std::uint64_t>(T.tv_sec) * 1000u + static_cast<std::uint64_t>(T.tv_nsec) / 1000000u;
}

// How long a read of another program's selection may wait for each answer before we give up;
// generous, since a busy owner (or a loaded machine) answers a large transfer slowly.
constexpr int kSelectionTimeoutMs = 3000;
constexpr const char* kTextFormat = "text/plain;charset=utf-8";

std::string Latin1ToUtf8(const std::string& S) {
  std::string Out;
  for (unsigned char C : S) {
    if (C < 0x80) {
      Out.push_back(static_cast<char>(C));
    } else {
      Out.push_back(static_cast<char>(0xC0 | (C >> 6)));
      Out.push_back(static_cast<char>(0x80 | (C & 0x3F)));
    }
  }
  return Out;
}

std::string Utf8ToLatin1(const std::string& S) {
  std::string Out;
  for (Char C : Utf8ToString(S)) Out.push_back(C < 0x100 ? static_cast<char>(C) : '?');
  return Out;
}

// Virtual-key codes of the keysyms that are not characters.
struct TKeyMap {
  KeySym Sym;
  unsigned VK;
};
using namespace bkey;
const TKeyMap kKeyMap[] = {
    {XK_BackSpace, Back}, {XK_Tab, Tab}, {XK_ISO_Left_Tab, Tab}, {XK_Return, Return},
    {XK_KP_Enter, Return}, {XK_Pause, Pause}, {XK_Scroll_Lock, Scroll}, {XK_Escape, Escape},
    {XK_Delete, Delete}, {XK_Home, Home}, {XK_Left, Left}, {XK_Up, Up}, {XK_Right, Right},
    {XK_Down, Down}, {XK_Page_Up, Prior}, {XK_Page_Down, Next}, {XK_End, End},
    {XK_Insert, Insert}, {XK_Print, Snapshot}, {XK_Menu, Apps}, {XK_Num_Lock, NumLock},
    {XK_Caps_Lock, Capital}, {XK_Shift_L, Shift}, {XK_Shift_R, Shift}, {XK_Control_L, Control},
    {XK_Control_R, Control}, {XK_Alt_L, Menu}, {XK_Alt_R, Menu}, {XK_ISO_Level3_Shift, Menu},
    {XK_Super_L, LWin}, {XK_Super_R, RWin}, {XK_space, Space},
    {XK_KP_Home, Home}, {XK_KP_Left, Left}, {XK_KP_Up, Up}, {XK_KP_Right, Right},
    {XK_KP_Down, Down}, {XK_KP_Page_Up, Prior}, {XK_KP_Page_Down, Next}, {XK_KP_End, End},
    {XK_KP_Insert, Insert}, {XK_KP_Delete, Delete}, {XK_KP_Begin, Clear},
    {XK_KP_Multiply, Multiply}, {XK_KP_Add, Add}, {XK_KP_Subtract, Subtract},
    {XK_KP_Decimal, Decimal}, {XK_KP_Divide, Divide}, {XK_KP_Separator, Separator},
};

// The surface cursors as X font cursors.
unsigned FontCursorFor(TSurfaceCursor C) {
  switch (C) {
    case TSurfaceCursor::IBeam: return XC_xterm;
    case TSurfaceCursor::Wait: return XC_watch;
    case TSurfaceCursor::Cross: return XC_crosshair;
    case TSurfaceCursor::UpArrow: return XC_sb_up_arrow;
    case TSurfaceCursor::SizeAll: return XC_fleur;
    case TSurfaceCursor::SizeNWSE: return XC_bottom_right_corner;
    case TSurfaceCursor::SizeNESW: return XC_bottom_left_corner;
    case TSurfaceCursor::SizeWE: return XC_sb_h_double_arrow;
    case TSurfaceCursor::SizeNS: return XC_sb_v_double_arrow;
    case TSurfaceCursor::No: return XC_X_cursor;
    case TSurfaceCursor::Hand: return XC_hand2;
    case TSurfaceCursor::Help: return XC_question_arrow;
    default: return XC_left_ptr;
  }
}

// Our own double-click rule for the Clicks a press reports (win/ keeps its own).
constexpr std::uint64_t kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 2;

// A colour channel between 0..255 and a visual's masked bits.
unsigned long ByteToChannel(std::uint32_t V, unsigned long Mask) {
  if (!Mask) return 0;
  int Shift = __builtin_ctzl(Mask);
  unsigned long Max = Mask >> Shift;
  return ((V * Max + 127) / 255) << Shift;
}
std::uint32_t ChannelToByte(unsigned long Pixel, unsigned long Mask) {
  if (!Mask) return 0;
  int Shift = __builtin_ctzl(Mask);
  unsigned long Max = Mask >> Shift;
  return static_cast<std::uint32_t>((((Pixel & Mask) >> Shift) * 255 + Max / 2) / Max);
}

class TX11Backend;

// The composition an input method shows in our window (on-the-spot), in code points.
struct TPreedit {
  TX11Backend* Backend = nullptr;
  std::uintptr_t Cookie = 0;
  std::u32string Text;
  int Caret = 0;
  bool Active = false;
};

struct TSurfaceRec {
  std::uintptr_t Cookie = 0;
  Window Win = 0;
  XIC Ic = nullptr;
  std::shared_ptr<TPreedit> Preedit;  // shared: the IC's callbacks hold its address
  int X = 0, Y = 0, Width = 0, Height = 0;  // last bounds known to both sides
  // Bounds we asked for that the server has not confirmed yet, oldest first: their
  // ConfigureNotify is no news, and one that comes late must not undo a later move.
  std::deque<std::array<int, 4>> Pending;
  TSurfaceStyle Style;
  bool Mapped = false;                // we asked for it to show
  bool WmMinimized = false, WmMaximized = false;  // as the window manager last said
};

class TX11Surface : public TBackendSurface {
 public:
  TX11Surface(TX11Backend& B, Window W) : FBackend(B), FWin(W) {}
  ~TX11Surface() override;
  void SetBounds(int X, int Y, int Width, int Height) override;
  void SetVisible(bool Visible) override;
  void SetTitle(const std::u16string& Title) override;
  void Present(const std::uint32_t* Pixels, int Stride, int Width, int Height, int DirtyLeft, int DirtyTop,
               int DirtyRight, int DirtyBottom) override;
  void Raise() override;
  void SetCursorShape(TSurfaceCursor Cursor) override;
  void SetStyle(const TSurfaceStyle& Style) override;
  void SetIcon(const std::vector<TIconImage>& Images) override;

 private:
  TX11Backend& FBackend;
  Window FWin;
};

class TX11Backend : public TBackend {
 public:
  explicit TX11Backend(Display* D) : FDisplay(D) {
    FScreen = DefaultScreen(D);
    FRoot = RootWindow(D, FScreen);
    FVisual = DefaultVisual(D, FScreen);
    FDepth = DefaultDepth(D, FScreen);
    FGC = XCreateGC(D, FRoot, 0, nullptr);
    // Direct copies need a 32-bit TrueColor layout matching our BGRA pixels.
    int N = 0;
    XPixmapFormatValues* Formats = XListPixmapFormats(D, &N);
    for (int I = 0; I < N; ++I)
      if (Formats[I].depth == FDepth) FBitsPerPixel = Formats[I].bits_per_pixel;
    if (Formats) XFree(Formats);
    FDirect = (FDepth == 24 || FDepth == 32) && FBitsPerPixel == 32 && FVisual->red_mask == 0xFF0000 &&
              FVisual->green_mask == 0xFF00 && FVisual->blue_mask == 0xFF;
    const char* Names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "CLIPBOARD", "UTF8_STRING", "TARGETS",
                           "TEXT", "_NET_WM_NAME", "INCR", "ZEL_SELECTION", "TIMESTAMP", "MULTIPLE", "_MOTIF_WM_HINTS",
                           "WM_TAKE_FOCUS", "_NET_WM_PID", "_NET_WM_ICON", "_NET_WM_ICON_NAME", "_NET_WM_STATE",
                           "_NET_WM_STATE_MODAL", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_UTILITY",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU", "WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"};
    Atom* Out[] = {&FWmProtocols, &FWmDelete, &FClipboard, &FUtf8, &FTargets, &FText, &FNetWmName, &FIncr,
                   &FSelProp, &FTimestamp, &FMultiple, &FMotifHints, &FWmTakeFocus, &FNetWmPid, &FNetWmIcon,
                   &FNetWmIconName, &FNetWmState, &FStateModal, &FStateAbove, &FStateMaxVert, &FStateMaxHorz,
                   &FStateHidden, &FWindowType, &FTypeNormal, &FTypeDialog, &FTypeUtility, &FTypePopup, &FWmState,
                   &FStateSkipTaskbar};
    for (std::size_t I = 0; I < std::size(Names); ++I) *Out[I] = XInternAtom(D, Names[I], False);
    FSelWin = XCreateSimpleWindow(D, FRoot, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(D, FSelWin, PropertyChangeMask);
    Bool Supported = False;
    XkbSetDetectableAutoRepeat(D, True, &Supported);
    if (XSupportsLocale()) {
      XSetLocaleModifiers("");
      FIm = XOpenIM(D, nullptr, nullptr, nullptr);
      if (!FIm) {
        XSetLocaleModifiers("@im=none");
        FIm = XOpenIM(D, nullptr, nullptr, nullptr);
      }
      XIMStyles* Styles = nullptr;
      if (FIm && !XGetIMValues(FIm, XNQueryInputStyle, &Styles, nullptr) && Styles) {
        for (unsigned short I = 0; I < Styles->count_styles; ++I)
          if (Styles->supported_styles[I] == (XIMPreeditCallbacks | XIMStatusNothing)) FOnTheSpot = true;
        XFree(Styles);
      }
    }
    if (pipe2(FWake, O_NONBLOCK | O_CLOEXEC) != 0) FWake[0] = FWake[1] = -1;
  }

  ~TX11Backend() override {
    for (auto& [Id, C] : FCursors) XFreeCursor(FDisplay, C);
    if (FIm) XCloseIM(FIm);
    XDestroyWindow(FDisplay, FSelWin);
    XFreeGC(FDisplay, FGC);
    XCloseDisplay(FDisplay);
    if (FWake[0] >= 0) close(FWake[0]);
    if (FWake[1] >= 0) close(FWake[1]);
  }

  const char* Name() const override { return "x11"; }
  bool IsHeadless() const override { return false; }
  std::uint64_t TickCount() override { return MonotonicMs(); }
  void Sleep(std::uint32_t Ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

  void ScreenSize(int& Width, int& Height) override {
    Width = DisplayWidth(FDisplay, FScreen);
    Height = DisplayHeight(FDisplay, FScreen);
  }

  std::unique_ptr<TBackendSurface> CreateSurface(const TSurfaceParams& P) override {
    XSetWindowAttributes A{};
    A.background_pixmap = None;  // our Present paints every pixel; no flash of a background
    A.bit_gravity = NorthWestGravity;
    A.override_redirect = P.Style.Kind == TSurfaceKind::Popup ? True : False;
    A.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | StructureNotifyMask | FocusChangeMask | PropertyChangeMask;
    int W = std::max(1, P.Width), H = std::max(1, P.Height);
    Window Win = XCreateWindow(FDisplay, FRoot, P.X, P.Y, static_cast<unsigned>(W), static_cast<unsigned>(H), 0,
                               CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixmap | CWBitGravity | CWOverrideRedirect | CWEventMask, &A);
    XClassHint Class{const_cast<char*>("zeldesigner"), const_cast<char*>("ZelDesigner")};
    XSetClassHint(FDisplay, Win, &Class);
    long Pid = static_cast<long>(getpid());
    XChangeProperty(FDisplay, Win, FNetWmPid, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&Pid),
                    1);
    char Host[256] = "";
    if (gethostname(Host, sizeof Host - 1) == 0) {
      // The pid means something only together with the machine it runs on.
      XTextProperty T{};
      char* List[] = {Host};
      if (XStringListToTextProperty(List, 1, &T)) {
        XSetWMClientMachine(FDisplay, Win, &T);
        XFree(T.value);
      }
    }
    TSurfaceRec R;
    R.Cookie = P.Cookie;
    R.Win = Win;
    R.X = P.X;
    R.Y = P.Y;
    R.Width = W;
    R.Height = H;
    R.Style = P.Style;
    if (FIm && !P.Style.NoActivate) {
      if (FOnTheSpot) {
        // The composition is drawn by win/ (WM_IME_COMPOSITION), so the input method
        // reports it to us instead of showing its own window.
        R.Preedit = std::make_shared<TPreedit>();
        R.Preedit->Backend = this;
        R.Preedit->Cookie = P.Cookie;
        XIMCallback Draw{reinterpret_cast<XPointer>(R.Preedit.get()), &PreeditDraw};
        XIMCallback Caret{reinterpret_cast<XPointer>(R.Preedit.get()), &PreeditCaret};
        XIMCallback Done{reinterpret_cast<XPointer>(R.Preedit.get()), &PreeditDone};
        XICCallback Start{reinterpret_cast<XPointer>(R.Preedit.get()), &PreeditStart};
        XVaNestedList Attrs = XVaCreateNestedList(0, XNPreeditStartCallback, &Start, XNPreeditDoneCallback, &Done,
                                                  XNPreeditDrawCallback, &Draw, XNPreeditCaretCallback, &Caret,
                                                  nullptr);
        R.Ic = XCreateIC(FIm, XNInputStyle, XIMPreeditCallbacks | XIMStatusNothing, XNClientWindow, Win,
                         XNFocusWindow, Win, XNPreeditAttributes, Attrs, nullptr);
        XFree(Attrs);
      }
      if (!R.Ic) {
        R.Preedit.reset();
        R.Ic = XCreateIC(FIm, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, Win,
                         XNFocusWindow, Win, nullptr);
      }
      if (R.Ic) {
        long Mask = 0;
        XGetICValues(R.Ic, XNFilterEvents, &Mask, nullptr);
        XSelectInput(FDisplay, Win, A.event_mask | Mask);
      }
    }
    TSurfaceRec& Rec = FSurfaces[Win] = R;
    ApplyStyle(Rec, true);
    auto S = std::make_unique<TX11Surface>(*this, Win);
    S->SetTitle(P.Title);
    XFlush(FDisplay);
    return S;
  }

  void DestroySurface(Window W) {
    for (auto F = FFrames.begin(); F != FFrames.end();) F = F->second == W ? FFrames.erase(F) : std::next(F);
    auto It = FSurfaces.find(W);
    if (It != FSurfaces.end() && It->second.Ic) XDestroyIC(It->second.Ic);
    FSurfaces.erase(W);
    XDestroyWindow(FDisplay, W);
    XFlush(FDisplay);
  }

  void SetBounds(Window W, int X, int Y, int Width, int Height) {
    auto It = FSurfaces.find(W);
    if (It == FSurfaces.end()) return;
    Width = std::max(1, Width);
    Height = std::max(1, Height);
    TSurfaceRec& R = It->second;
    if (R.X == X && R.Y == Y && R.Width == Width && R.Height == Height) return;
    R.X = X;
    R.Y = Y;
    R.Width = Width;
    R.Height = Height;
    R.Pending.push_back({X, Y, Width, Height});
    if (R.Pending.size() > 64) R.Pending.pop_front();  // a server that never answers
    if (!R.Style.Resizable) SetSizeHints(R);  // a fixed size moves with the window's own changes
    XMoveResizeWindow(FDisplay, W, X, Y, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
    XFlush(FDisplay);
  }

  void SetVisible(Window W, bool Visible) {
    auto It = FSurfaces.find(W);
    if (It == FSurfaces.end()) return;
    TSurfaceRec& R = It->second;
    R.Mapped = Visible;
    if (!Visible) {
      XUnmapWindow(FDisplay, W);
      // ICCCM: a managed window is withdrawn by telling the window manager too.
      if (R.Style.Kind != TSurfaceKind::Popup) {
        XEvent E{};
        E.xunmap.type = UnmapNotify;
        E.xunmap.event = FRoot;
        E.xunmap.window = W;
        XSendEvent(FDisplay, FRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
      }
      R.WmMinimized = R.WmMaximized = false;
    } else if (R.Style.Minimized && R.Style.Kind != TSurfaceKind::Popup) {
      SetWmHints(R);  // starts iconic
      XMapWindow(FDisplay, W);
    } else {
      XMapRaised(FDisplay, W);
    }
    XFlush(FDisplay);
  }

  // ---- What the window manager is told ----------------------------------------

  void SetWmHints(TSurfaceRec& R) {
    XWMHints Hints{};
    Hints.flags = InputHint | StateHint;
    Hints.input = R.Style.NoActivate ? False : True;
    Hints.initial_state = R.Style.Minimized ? IconicState : NormalState;
    XSetWMHints(FDisplay, R.Win, &Hints);
  }

  // Position as given, and the size limits: a window the user may not size has its
  // current size as both.
  void SetSizeHints(TSurfaceRec& R) {
    XSizeHints Size{};
    Size.flags = USPosition | USSize | PMinSize | PMaxSize;
    Size.x = R.X;
    Size.y = R.Y;
    Size.width = R.Width;
    Size.height = R.Height;
    const TSurfaceStyle& S = R.Style;
    if (!S.Resizable) {
      Size.min_width = Size.max_width = R.Width;
      Size.min_height = Size.max_height = R.Height;
    } else {
      Size.min_width = std::max(1, S.MinWidth);
      Size.min_height = std::max(1, S.MinHeight);
      Size.max_width = S.MaxWidth > 0 ? std::max(S.MaxWidth, Size.min_width) : 32767;
      Size.max_height = S.MaxHeight > 0 ? std::max(S.MaxHeight, Size.min_height) : 32767;
    }
    XSetWMNormalHints(FDisplay, R.Win, &Size);
  }

  std::vector<Atom> StateAtoms(const TSurfaceStyle& S) {
    std::vector<Atom> L;
    if (S.Modal) L.push_back(FStateModal);
    if (S.StayOnTop) L.push_back(FStateAbove);
    if (S.Maximized) L.insert(L.end(), {FStateMaxVert, FStateMaxHorz});
    if (S.Minimized) L.push_back(FStateHidden);
    // Owned tool windows and dialogs belong to their owner's task-bar entry.
    if (S.Owner && S.Kind != TSurfaceKind::Normal) L.push_back(FStateSkipTaskbar);
    return L;
  }

  // Asks a window manager for one state of a mapped window (EWMH: it owns the property then).
  void RequestState(Window W, bool Add, Atom A1, Atom A2 = 0) {
    XEvent E{};
    E.xclient.type = ClientMessage;
    E.xclient.window = W;
    E.xclient.message_type = FNetWmState;
    E.xclient.format = 32;
    E.xclient.data.l[0] = Add ? 1 : 0;
    E.xclient.data.l[1] = static_cast<long>(A1);
    E.xclient.data.l[2] = static_cast<long>(A2);
    E.xclient.data.l[3] = 1;  // a normal application
    XSendEvent(FDisplay, FRoot, False, SubstructureRedirectMask | SubstructureNotifyMask, &E);
  }

  // Tells the window manager what it must know of the window: its type, decorations,
  // size hints, owner, protocols and state. First: set before the window is mapped.
  void ApplyStyle(TSurfaceRec& R, bool First, const TSurfaceStyle* Old = nullptr) {
    const TSurfaceStyle& S = R.Style;
    Window W = R.Win;
    if (Old && (Old->Kind == TSurfaceKind::Popup) != (S.Kind == TSurfaceKind::Popup)) {
      // Override-redirect is read when the window is mapped.
      XSetWindowAttributes A{};
      A.override_redirect = S.Kind == TSurfaceKind::Popup ? True : False;
      if (R.Mapped) XUnmapWindow(FDisplay, W);
      XChangeWindowAttributes(FDisplay, W, CWOverrideRedirect, &A);
      if (R.Mapped) XMapRaised(FDisplay, W);
    }
    SetWmHints(R);
    if (S.Kind == TSurfaceKind::Popup) {
      Atom T = FTypePopup;
      XChangeProperty(FDisplay, W, FWindowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&T), 1);
      if (Window Owner = S.Owner ? WindowOf(S.Owner) : 0) XSetTransientForHint(FDisplay, W, Owner);
      XFlush(FDisplay);
      return;
    }
    Atom Protocols[] = {FWmDelete, FWmTakeFocus};
    XSetWMProtocols(FDisplay, W, Protocols, 2);
    Atom T = S.Kind == TSurfaceKind::Dialog ? FTypeDialog : S.Kind == TSurfaceKind::Tool ? FTypeUtility : FTypeNormal;
    XChangeProperty(FDisplay, W, FWindowType, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&T), 1);
    // win/ draws the caption, the borders and their buttons (and moves and sizes the
    // window from them), so the window manager adds no second frame; the functions
    // it offers elsewhere (its menus, keys) follow the window's own.
    constexpr long kFunctions = 1, kDecorations = 2, kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16,
                   kClose = 32;
    long Motif[5] = {kFunctions | kDecorations, kMove | kClose | (S.Kind == TSurfaceKind::Normal ? kMinimize : 0) |
                                                    (S.Resizable ? kResize | kMaximize : 0),
                     0 /* no decorations */, 0, 0};
    XChangeProperty(FDisplay, W, FMotifHints, FMotifHints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(Motif),
                    5);
    SetSizeHints(R);
    if (Window Owner = S.Owner ? WindowOf(S.Owner) : 0) XSetTransientForHint(FDisplay, W, Owner);
    else if (!First) XDeleteProperty(FDisplay, W, XA_WM_TRANSIENT_FOR);
    if (First || !R.Mapped) {
      std::vector<Atom> L = StateAtoms(S);
      XChangeProperty(FDisplay, W, FNetWmState, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(L.data()), static_cast<int>(L.size()));
    } else if (Old) {
      if (Old->Modal != S.Modal) RequestState(W, S.Modal, FStateModal);
      if (Old->StayOnTop != S.StayOnTop) RequestState(W, S.StayOnTop, FStateAbove);
      if (S.Maximized != R.WmMaximized) RequestState(W, S.Maximized, FStateMaxVert, FStateMaxHorz);
      if (S.Minimized && !R.WmMinimized) XIconifyWindow(FDisplay, W, FScreen);
      if (!S.Minimized && R.WmMinimized) XMapRaised(FDisplay, W);
      R.WmMaximized = S.Maximized;
      R.WmMinimized = S.Minimized;
    }
    XFlush(FDisplay);
  }

  void SetStyle(Window W, const TSurfaceStyle& Style) {
    auto It = FSurfaces.find(W);
    if (It == FSurfaces.end() || It->second.Style == Style) return;
    TSurfaceStyle Old = It->second.Style;
    It->second.Style = Style;
    ApplyStyle(It->second, false, &Old);
  }

  void SetIcon(Window W, const std::vector<TBackendSurface::TIconImage>& Images) {
    // _NET_WM_ICON: width, height, then the ARGB pixels, for each image; Xlib takes
    // 32-bit items as longs.
    std::vector<long> Data;
    for (const auto& I : Images) {
      if (I.Width <= 0 || I.Height <= 0 || I.Pixels.size() != static_cast<std::size_t>(I.Width) * I.Height) continue;
      Data.push_back(I.Width);
      Data.push_back(I.Height);
      for (std::uint32_t P : I.Pixels) Data.push_back(static_cast<long>(P));
    }
    if (Data.empty()) XDeleteProperty(FDisplay, W, FNetWmIcon);
    else
      XChangeProperty(FDisplay, W, FNetWmIcon, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(Data.data()), static_cast<int>(Data.size()));
    XFlush(FDisplay);
  }

  // What the window manager says of the window's state (a property it changed).
  void WmStateChanged(TSurfaceRec& R) {
    bool Min = false, Max = false;
    std::vector<long> V;
    if (ReadAtoms(R.Win, FWmState, FWmState, V) && !V.empty()) Min = V[0] == IconicState;
    if (ReadAtoms(R.Win, FNetWmState, XA_ATOM, V)) {
      bool Vert = false, Horz = false;
      for (long A : V) {
        if (static_cast<Atom>(A) == FStateMaxVert) Vert = true;
        if (static_cast<Atom>(A) == FStateMaxHorz) Horz = true;
        if (static_cast<Atom>(A) == FStateHidden) Min = true;
      }
      Max = Vert && Horz;
    }
    if (Min == R.WmMinimized && Max == R.WmMaximized) return;
    R.WmMinimized = Min;
    R.WmMaximized = Max;
    if (Min == R.Style.Minimized && Max == R.Style.Maximized) return;  // what we asked for
    TBackendEvent B;
    B.Kind = TBackendEventKind::StateChanged;
    B.Surface = R.Cookie;
    B.WindowState = Min ? TBackendEvent::Minimized : Max ? TBackendEvent::Maximized : TBackendEvent::Restored;
    B.X = R.X;
    B.Y = R.Y;
    B.Width = R.Width;
    B.Height = R.Height;
    Deliver(B);
  }

  bool ReadAtoms(Window W, Atom Prop, Atom Type, std::vector<long>& Out) {
    Out.clear();
    Atom Actual = None;
    int Format = 0;
    unsigned long N = 0, After = 0;
    unsigned char* Data = nullptr;
    if (XGetWindowProperty(FDisplay, W, Prop, 0, 64, False, Type, &Actual, &Format, &N, &After, &Data) != Success)
      return false;
    bool Ok = Actual != None && Format == 32;
    if (Ok) Out.assign(reinterpret_cast<long*>(Data), reinterpret_cast<long*>(Data) + N);
    if (Data) XFree(Data);
    return Ok;
  }

  void SetTitle(Window W, const std::u16string& Title) {
    std::string U = StringToUtf8(Title);
    XChangeProperty(FDisplay, W, FNetWmName, FUtf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(U.data()), static_cast<int>(U.size()));
    std::string L = Utf8ToLatin1(U);
    XStoreName(FDisplay, W, L.c_str());
    XSetIconName(FDisplay, W, L.c_str());
    XChangeProperty(FDisplay, W, FNetWmIconName, FUtf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(U.data()), static_cast<int>(U.size()));
    XFlush(FDisplay);
  }

  void Present(Window W, const std::uint32_t* Pixels, int Stride, int Width, int Height, int L, int T, int R,
               int B) {
    L = std::max(L, 0);
    T = std::max(T, 0);
    R = std::min(R, Width);
    B = std::min(B, Height);
    if (!Pixels || R <= L || B <= T) return;
    unsigned CW = static_cast<unsigned>(R - L), CH = static_cast<unsigned>(B - T);
    if (FDirect) {
      // The image borrows the caller's buffer; it is detached before it is freed.
      XImage* Img = XCreateImage(FDisplay, FVisual, static_cast<unsigned>(FDepth), ZPixmap, 0,
                                 const_cast<char*>(reinterpret_cast<const char*>(Pixels)),
                                 static_cast<unsigned>(Width), static_cast<unsigned>(Height), 32, Stride * 4);
      if (!Img) return;
      Img->byte_order = LSBFirst;  // our pixels are host-order 32-bit values on a little-endian host
      XPutImage(FDisplay, W, FGC, Img, L, T, L, T, CW, CH);
      Img->data = nullptr;
      XDestroyImage(Img);
    } else {
      XImage* Img = XCreateImage(FDisplay, FVisual, static_cast<unsigned>(FDepth), ZPixmap, 0, nullptr, CW, CH,
                                 32, 0);
      if (!Img) return;
      Img->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(Img->bytes_per_line) * CH));
      if (!Img->data) {
        XDestroyImage(Img);
        return;
      }
      for (unsigned Y = 0; Y < CH; ++Y) {
        const std::uint32_t* Row = Pixels + static_cast<std::size_t>(T + static_cast<int>(Y)) * Stride + L;
        for (unsigned X = 0; X < CW; ++X) {
          std::uint32_t P = Row[X];
          XPutPixel(Img, static_cast<int>(X), static_cast<int>(Y),
                    ByteToChannel((P >> 16) & 0xFF, FVisual->red_mask) |
                        ByteToChannel((P >> 8) & 0xFF, FVisual->green_mask) | ByteToChannel(P & 0xFF, FVisual->blue_mask));
        }
      }
      XPutImage(FDisplay, W, FGC, Img, 0, 0, L, T, CW, CH);
      XDestroyImage(Img);
    }
    XFlush(FDisplay);
  }

  void Raise(Window W) {
    XRaiseWindow(FDisplay, W);
    XFlush(FDisplay);
  }

  void SetCursorShape(Window W, TSurfaceCursor Id) {
    unsigned Shape = FontCursorFor(Id);
    auto It = FCursors.find(Shape);
    if (It == FCursors.end()) It = FCursors.emplace(Shape, XCreateFontCursor(FDisplay, Shape)).first;
    XDefineCursor(FDisplay, W, It->second);
    XFlush(FDisplay);
  }

  bool PumpEvents(bool Wait, std::uint32_t TimeoutMs) override {
    bool Any = Drain();
    if (Any || !Wait) return Any;
    pollfd Fds[2] = {{ConnectionNumber(FDisplay), POLLIN, 0}, {FWake[0], POLLIN, 0}};
    poll(Fds, FWake[0] >= 0 ? 2 : 1, static_cast<int>(std::min<std::uint32_t>(TimeoutMs, 1u << 30)));
    if (FWake[0] >= 0) {
      char Buf[64];
      while (read(FWake[0], Buf, sizeof Buf) > 0) {
      }
    }
    return Drain();
  }

  void Wake() override {
    if (FWake[1] >= 0) {
      char C = 1;
      [[maybe_unused]] ssize_t N = write(FWake[1], &C, 1);
    }
  }

  // ---- Clipboard -------------------------------------------------------------------

  void ClaimClipboard(const std::vector<std::string>& Formats, TClipboardProvider Provider) override {
    std::lock_guard<std::recursive_mutex> L(FLock);
    FClipFormats = Formats;
    FProvider = Formats.empty() ? nullptr : std::move(Provider);
    for (Atom Sel : {FClipboard, static_cast<Atom>(XA_PRIMARY)}) {
      if (FProvider) XSetSelectionOwner(FDisplay, Sel, FSelWin, CurrentTime);
      else if (XGetSelectionOwner(FDisplay, Sel) == FSelWin) XSetSelectionOwner(FDisplay, Sel, None, CurrentTime);
    }
    // Other programs see the new owner once this returns (a flush alone leaves
    // the request queued at the server behind theirs).
    XSync(FDisplay, False);
  }

  bool ReadForeignClipboard(const std::string& Format, std::string& Data) override {
    std::lock_guard<std::recursive_mutex> L(FLock);
    Window Owner = XGetSelectionOwner(FDisplay, FClipboard);
    if (Owner == None || Owner == FSelWin) return false;
    if (Format == kTextFormat) {
      Atom Type = None;
      if (Convert(FUtf8, Data, Type)) return true;
      if (Convert(XA_STRING, Data, Type)) {
        Data = Latin1ToUtf8(Data);
        return true;
      }
      return false;
    }
    Atom Type = None;
    return Convert(XInternAtom(FDisplay, Format.c_str(), False), Data, Type);
  }

  std::vector<std::string> ForeignClipboardFormats() override {
    std::lock_guard<std::recursive_mutex> L(FLock);
    std::vector<std::string> Out;
    Window Owner = XGetSelectionOwner(FDisplay, FClipboard);
    if (Owner == None || Owner == FSelWin) return Out;
    std::string Raw;
    Atom Type = None;
    if (!Convert(FTargets, Raw, Type) || Raw.size() % sizeof(Atom)) return Out;
    bool Text = false;
    for (std::size_t I = 0; I < Raw.size(); I += sizeof(Atom)) {
      Atom A;
      std::memcpy(&A, Raw.data() + I, sizeof A);
      if (A == FUtf8 || A == XA_STRING || A == FText) {
        Text = true;
        continue;
      }
      if (A == FTargets || A == FTimestamp || A == FMultiple) continue;
      if (char* N = XGetAtomName(FDisplay, A)) {
        std::string S = N;
        XFree(N);
        if (S == kTextFormat) Text = true;
        else Out.push_back(S);
      }
    }
    if (Text) Out.insert(Out.begin(), kTextFormat);
    return Out;
  }

  int ModalOpening(const TModalRequest&) override { return 0; }

  // ---- Test support ----------------------------------------------------------------

  Window WindowOf(std::uintptr_t Cookie) {
    for (auto& [W, R] : FSurfaces)
      if (R.Cookie == Cookie) return W;
    return 0;
  }

  bool ReadPixels(std::uintptr_t Cookie, int X, int Y, int W, int H, std::vector<std::uint32_t>& Out) {
    Window Win = WindowOf(Cookie);
    if (!Win || W <= 0 || H <= 0) return false;
    XSync(FDisplay, False);
    XImage* Img = XGetImage(FDisplay, Win, X, Y, static_cast<unsigned>(W), static_cast<unsigned>(H), AllPlanes,
                            ZPixmap);
    if (!Img) return false;
    Out.resize(static_cast<std::size_t>(W) * H);
    for (int J = 0; J < H; ++J)
      for (int I = 0; I < W; ++I) {
        unsigned long P = XGetPixel(Img, I, J);
        Out[static_cast<std::size_t>(J) * W + I] = (ChannelToByte(P, Img->red_mask) << 16) |
                                                   (ChannelToByte(P, Img->green_mask) << 8) |
                                                   ChannelToByte(P, Img->blue_mask);
      }
    XDestroyImage(Img);
    return true;
  }

  bool SendKey(std::uintptr_t Cookie, unsigned long Sym, bool Press, unsigned State) {
    KeyCode Code = XKeysymToKeycode(FDisplay, Sym);
    XEvent E{};
    if (!Code || !SyntheticInput(Cookie, 0, 0, E.xkey)) return false;
    E.xkey.type = Press ? KeyPress : KeyRelease;
    E.xkey.keycode = Code;
    E.xkey.state = State;
    return Post(E, Press ? KeyPressMask : KeyReleaseMask);
  }

  bool BindSpareKey(unsigned long Sym) {
    int Min = 0, Max = 0, Per = 0;
    XDisplayKeycodes(FDisplay, &Min, &Max);
    KeySym* Map = XGetKeyboardMapping(FDisplay, static_cast<KeyCode>(Min), Max - Min + 1, &Per);
    if (!Map) return false;
    int Free = 0;
    for (int K = Max; K >= Min && !Free; --K) {
      bool Empty = true;
      for (int L = 0; L < Per; ++L) Empty = Empty && Map[(K - Min) * Per + L] == NoSymbol;
      if (Empty) Free = K;
    }
    XFree(Map);
    if (!Free) return false;
    KeySym Syms[2] = {static_cast<KeySym>(Sym), static_cast<KeySym>(Sym)};
    XChangeKeyboardMapping(FDisplay, Free, 2, Syms, 1);
    XSync(FDisplay, False);
    // Our own copy of the map is refreshed by the MappingNotify that follows.
    for (int I = 0; I < 100 && XKeysymToKeycode(FDisplay, static_cast<KeySym>(Sym)) != Free; ++I) {
      XEvent E;
      if (XCheckTypedEvent(FDisplay, MappingNotify, &E)) XRefreshKeyboardMapping(&E.xmapping);
      else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return XKeysymToKeycode(FDisplay, static_cast<KeySym>(Sym)) == Free;
  }

  bool MoveExternally(std::uintptr_t Cookie, int X, int Y, int W, int H) {
    Window Win = WindowOf(Cookie);
    if (!Win || W <= 0 || H <= 0) return false;
    XMoveResizeWindow(FDisplay, Win, X, Y, static_cast<unsigned>(W), static_cast<unsigned>(H));
    XFlush(FDisplay);
    return true;
  }

  bool SendButton(std::uintptr_t Cookie, unsigned Button, int X, int Y, bool Press) {
    XEvent E{};
    if (!SyntheticInput(Cookie, X, Y, E.xbutton)) return false;
    E.xbutton.type = Press ? ButtonPress : ButtonRelease;
    E.xbutton.button = Button;
    return Post(E, Press ? ButtonPressMask : ButtonReleaseMask);
  }

 private:
  friend class TX11Surface;

  // The fields key and button events share, for a synthetic one at window X, Y.
  template <class TEv>
  bool SyntheticInput(std::uintptr_t Cookie, int X, int Y, TEv& E) {
    Window Win = WindowOf(Cookie);
    if (!Win) return false;
    Window Child;
    XTranslateCoordinates(FDisplay, Win, FRoot, X, Y, &E.x_root, &E.y_root, &Child);
    E.display = FDisplay;
    E.window = Win;
    E.root = FRoot;
    E.x = X;
    E.y = Y;
    E.time = static_cast<Time>(MonotonicMs());
    E.same_screen = True;
    return true;
  }

  bool Post(XEvent& E, long Mask) {
    XSendEvent(FDisplay, E.xany.window, True, Mask, &E);
    XFlush(FDisplay);
    return true;
  }

  void Deliver(const TBackendEvent& E) {
    ++FDelivered;
    if (IBackendSink* S = BackendSink()) S->BackendEvent(E);
  }

  // Counts deliveries rather than handled events: the input method's callbacks
  // deliver from inside XFilterEvent. Stops after one key or button: win/ keeps the
  // keyboard state as events arrive, and the character of a key is worked out when
  // its message is taken from the queue, so a shift released in the same batch
  // would change the case of a letter typed before it.
  bool Drain() {
    const std::uint64_t Before = FDelivered;
    while (XPending(FDisplay) > 0) {
      XEvent E;
      XNextEvent(FDisplay, &E);
      const std::uint64_t Was = FDelivered;
      Handle(E);
      bool Input = E.type == KeyPress || E.type == KeyRelease || E.type == ButtonPress || E.type == ButtonRelease;
      if (Input && FDelivered != Was) break;
    }
    return FDelivered != Before;
  }

  void DeliverComposition(TPreedit& P) {
    TBackendEvent B;
    B.Kind = TBackendEventKind::ImeComposition;
    B.Surface = P.Cookie;
    int Caret = 0;
    for (std::size_t I = 0; I < P.Text.size(); ++I) {
      char32_t C = P.Text[I];
      if (C < 0x10000) {
        B.Text.push_back(static_cast<Char>(C));
      } else {
        B.Text.push_back(static_cast<Char>(0xD7C0 + (C >> 10)));
        B.Text.push_back(static_cast<Char>(0xDC00 | (C & 0x3FF)));
      }
      if (static_cast<int>(I) < P.Caret) Caret = static_cast<int>(B.Text.size());
    }
    B.Cursor = Caret;
    Deliver(B);
  }

  static int PreeditStart(XIC, XPointer Client, XPointer) {
    auto& P = *reinterpret_cast<TPreedit*>(Client);
    P.Text.clear();
    P.Caret = 0;
    P.Active = true;
    TBackendEvent B;
    B.Kind = TBackendEventKind::ImeStartComposition;
    B.Surface = P.Cookie;
    P.Backend->Deliver(B);
    return -1;  // no limit on the composition's length
  }

  static void PreeditDone(XIM, XPointer Client, XPointer) {
    auto& P = *reinterpret_cast<TPreedit*>(Client);
    if (!P.Active) return;
    P.Active = false;
    P.Text.clear();
    TBackendEvent B;
    B.Kind = TBackendEventKind::ImeEndComposition;
    B.Surface = P.Cookie;
    P.Backend->Deliver(B);
  }

  static void PreeditDraw(XIM, XPointer Client, XPointer Call) {
    auto& P = *reinterpret_cast<TPreedit*>(Client);
    auto* D = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(Call);
    std::u32string New;
    if (D->text && D->text->length) {
      if (D->text->encoding_is_wchar) {
        if (D->text->string.wide_char)
          for (unsigned short I = 0; I < D->text->length; ++I) New.push_back(static_cast<char32_t>(D->text->string.wide_char[I]));
      } else if (D->text->string.multi_byte) {
        // The locale's multibyte text; wchar_t holds code points here.
        std::vector<wchar_t> W(std::strlen(D->text->string.multi_byte) + 1);
        std::size_t N = std::mbstowcs(W.data(), D->text->string.multi_byte, W.size());
        if (N != static_cast<std::size_t>(-1))
          for (std::size_t I = 0; I < N; ++I) New.push_back(static_cast<char32_t>(W[I]));
      }
    }
    // The change range comes from the input method: keep it inside the text.
    std::size_t First = std::min<std::size_t>(static_cast<std::size_t>(std::max(D->chg_first, 0)), P.Text.size());
    std::size_t Len = std::min<std::size_t>(static_cast<std::size_t>(std::max(D->chg_length, 0)), P.Text.size() - First);
    P.Text.replace(First, Len, New);
    P.Caret = std::clamp(D->caret, 0, static_cast<int>(P.Text.size()));
    P.Active = true;
    P.Backend->DeliverComposition(P);
  }

  static void PreeditCaret(XIM, XPointer Client, XPointer Call) {
    auto& P = *reinterpret_cast<TPreedit*>(Client);
    auto* C = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(Call);
    int Pos = P.Caret;
    switch (C->direction) {
      case XIMAbsolutePosition: Pos = C->position; break;
      case XIMForwardChar: ++Pos; break;
      case XIMBackwardChar: --Pos; break;
      case XIMLineStart: Pos = 0; break;
      case XIMLineEnd: Pos = static_cast<int>(P.Text.size()); break;
      default: break;
    }
    P.Caret = std::clamp(Pos, 0, static_cast<int>(P.Text.size()));
    C->position = P.Caret;
    P.Backend->DeliverComposition(P);
  }

  static unsigned Modifiers(unsigned State) {
    unsigned M = 0;
    if (State & ShiftMask) M |= bkShift;
    if (State & ControlMask) M |= bkCtrl;
    if (State & Mod1Mask) M |= bkAlt;
    if (State & Button1Mask) M |= bkLeftButton;
    if (State & Button3Mask) M |= bkRightButton;
    if (State & Button2Mask) M |= bkMiddleButton;
    return M;
  }

  // Returns whether an event went to the sink.
  bool Handle(XEvent& E) {
    if (XFilterEvent(&E, None)) return false;  // the input method took it
    switch (E.type) {
      case SelectionRequest: ServeSelection(E.xselectionrequest); return false;
      case SelectionClear: {
        std::lock_guard<std::recursive_mutex> L(FLock);
        // Another program owns the clipboard now; PRIMARY alone changing keeps ours.
        if (E.xselectionclear.selection == FClipboard) {
          FProvider = nullptr;
          FClipFormats.clear();
        }
        return false;
      }
      case MappingNotify: XRefreshKeyboardMapping(&E.xmapping); return false;
      default: break;
    }
    if (auto F = FFrames.find(E.xany.window); F != FFrames.end()) {
      // The window manager's frame around one of ours moved: so did our window
      // (nothing tells a window that its parent moved).
      if (E.type == DestroyNotify) {
        FFrames.erase(F);
        return false;
      }
      auto S = FSurfaces.find(F->second);
      if (E.type != ConfigureNotify || S == FSurfaces.end()) return false;
      return PlaceChanged(S->second);
    }
    auto It = FSurfaces.find(E.xany.window);
    if (It == FSurfaces.end()) return false;
    TSurfaceRec& R = It->second;
    TBackendEvent B;
    B.Surface = R.Cookie;
    switch (E.type) {
      case MotionNotify: {
        // Only the latest position matters; skip the moves already queued behind.
        XEvent Next;
        while (XCheckTypedWindowEvent(FDisplay, R.Win, MotionNotify, &Next)) E = Next;
        B.Kind = TBackendEventKind::MouseMove;
        B.X = E.xmotion.x_root;
        B.Y = E.xmotion.y_root;
        B.Modifiers = Modifiers(E.xmotion.state);
        break;
      }
      case ButtonPress:
      case ButtonRelease: {
        unsigned XB = E.xbutton.button;
        B.X = E.xbutton.x_root;
        B.Y = E.xbutton.y_root;
        B.Modifiers = Modifiers(E.xbutton.state);
        if (XB == 4 || XB == 5) {
          if (E.type == ButtonRelease) return false;
          B.Kind = TBackendEventKind::MouseWheel;
          B.Delta = XB == 4 ? 120 : -120;
          break;
        }
        if (XB < 1 || XB > 3) return false;
        B.Button = XB == 1 ? 1 : XB == 3 ? 2 : 3;
        B.Kind = E.type == ButtonPress ? TBackendEventKind::MouseDown : TBackendEventKind::MouseUp;
        if (E.type == ButtonPress) {
          std::uint64_t Now = MonotonicMs();
          bool Double = FLastButton == B.Button && FLastWin == R.Win && Now - FLastClickTime <= kDoubleClickMs &&
                        std::abs(B.X - FLastClickX) <= kDoubleClickSlop &&
                        std::abs(B.Y - FLastClickY) <= kDoubleClickSlop;
          B.Clicks = Double ? 2 : 1;
          // A third press starts a new pair rather than making another double click.
          FLastButton = Double ? 0 : B.Button;
          FLastWin = R.Win;
          FLastClickTime = Now;
          FLastClickX = B.X;
          FLastClickY = B.Y;
        }
        break;
      }
      case KeyPress:
      case KeyRelease: return HandleKey(E.xkey, R);
      case FocusIn:
      case FocusOut: {
        if (E.xfocus.mode == NotifyGrab || E.xfocus.mode == NotifyUngrab || E.xfocus.detail == NotifyPointer ||
            E.xfocus.detail == NotifyInferior)
          return false;
        bool In = E.type == FocusIn;
        if (R.Ic) {
          if (In) XSetICFocus(R.Ic);
          else XUnsetICFocus(R.Ic);
        }
        B.Kind = In ? kEvFocusIn : kEvFocusOut;
        break;
      }
      case ConfigureNotify: {
        int X = E.xconfigure.x, Y = E.xconfigure.y;
        if (!E.xconfigure.send_event) {
          // A window manager's frame is our parent: ask the server where we are.
          Window Child;
          XTranslateCoordinates(FDisplay, R.Win, FRoot, 0, 0, &X, &Y, &Child);
        }
        int W = E.xconfigure.width, H = E.xconfigure.height;
        // An answer to a request of ours confirms it and every older one.
        for (std::size_t I = 0; I < R.Pending.size(); ++I) {
          const auto& Q = R.Pending[I];
          if (Q[0] == X && Q[1] == Y && Q[2] == W && Q[3] == H) {
            R.Pending.erase(R.Pending.begin(), R.Pending.begin() + static_cast<std::ptrdiff_t>(I) + 1);
            return false;
          }
        }
        // A position or size only: the server's answer to an older request of ours
        // that the window manager placed elsewhere, or news from the window manager.
        if (X == R.X && Y == R.Y && W == R.Width && H == R.Height) return false;
        // A window manager that maximizes or restores a window sizes it too: the
        // state goes first, with the bounds it had before.
        WmStateChanged(R);
        R.Pending.clear();
        R.X = X;
        R.Y = Y;
        R.Width = W;
        R.Height = H;
        B.Kind = TBackendEventKind::Resized;
        B.X = X;
        B.Y = Y;
        B.Width = W;
        B.Height = H;
        break;
      }
      case Expose:
        if (E.xexpose.count > 0) return false;
        B.Kind = kEvExpose;
        break;
      case ClientMessage: {
        if (E.xclient.message_type != FWmProtocols) return false;
        Atom What = static_cast<Atom>(E.xclient.data.l[0]);
        if (What == FWmTakeFocus) {
          // The window manager offers the focus; a window that takes none declines.
          if (!R.Style.NoActivate && R.Mapped)
            XSetInputFocus(FDisplay, R.Win, RevertToParent, static_cast<Time>(E.xclient.data.l[1]));
          return false;
        }
        if (What != FWmDelete) return false;
        B.Kind = TBackendEventKind::Close;
        break;
      }
      case PropertyNotify:
        if (E.xproperty.atom == FNetWmState || E.xproperty.atom == FWmState) WmStateChanged(R);
        return false;
      case ReparentNotify:
        for (auto F = FFrames.begin(); F != FFrames.end();)
          F = F->second == R.Win ? FFrames.erase(F) : std::next(F);
        // Every window between ours and the root may be the one the window manager
        // moves (frames nest).
        for (Window W = E.xreparent.parent; W && W != FRoot;) {
          FFrames[W] = R.Win;
          XSelectInput(FDisplay, W, StructureNotifyMask);
          Window Root = 0, Parent = 0, *Kids = nullptr;
          unsigned N = 0;
          if (!XQueryTree(FDisplay, W, &Root, &Parent, &Kids, &N)) break;
          if (Kids) XFree(Kids);
          W = Parent;
        }
        return PlaceChanged(R);
      default: return false;
    }
    Deliver(B);
    return true;
  }

  // Reports where the window is on the screen now, if that is news.
  bool PlaceChanged(TSurfaceRec& R) {
    int X = 0, Y = 0;
    Window Child;
    if (!XTranslateCoordinates(FDisplay, R.Win, FRoot, 0, 0, &X, &Y, &Child)) return false;
    if (X == R.X && Y == R.Y) return false;
    WmStateChanged(R);
    for (const auto& Q : R.Pending)
      if (Q[0] == X && Q[1] == Y) return false;  // on its way to where we asked
    R.X = X;
    R.Y = Y;
    TBackendEvent B;
    B.Kind = TBackendEventKind::Resized;
    B.Surface = R.Cookie;
    B.X = X;
    B.Y = Y;
    B.Width = R.Width;
    B.Height = R.Height;
    Deliver(B);
    return true;
  }

  static unsigned VkOfLetterOrDigit(KeySym S) {
    if (S >= XK_a && S <= XK_z) return static_cast<unsigned>('A' + (S - XK_a));
    if (S >= XK_A && S <= XK_Z) return static_cast<unsigned>('A' + (S - XK_A));
    if (S >= XK_0 && S <= XK_9) return static_cast<unsigned>('0' + (S - XK_0));
    return 0;
  }

  // The virtual key of a key event: named keys by keysym, letters and digits by the
  // character the layout puts on the key; 0 for other keys, which win/ names by
  // their unshifted character or their position.
  unsigned VirtualKeyOf(XKeyEvent& K, KeySym Sym) {
    for (const auto& M : kKeyMap)
      if (M.Sym == Sym) return M.VK;
    if (Sym >= XK_F1 && Sym <= XK_F24) return static_cast<unsigned>(bkey::F1 + (Sym - XK_F1));
    if (Sym >= XK_KP_0 && Sym <= XK_KP_9) return static_cast<unsigned>(bkey::Numpad0 + (Sym - XK_KP_0));
    KeySym Base = BaseKeysym(K);
    for (const auto& M : kKeyMap)
      if (M.Sym == Base) return M.VK;
    if (unsigned V = VkOfLetterOrDigit(Base)) return V;
    if (unsigned V = VkOfLetterOrDigit(Sym)) return V;
    return 0;
  }
  KeySym BaseKeysym(XKeyEvent& K) { return XkbKeycodeToKeysym(FDisplay, static_cast<KeyCode>(K.keycode), 0, 0); }

  // Fills the key fields of a key event (the key, its scan code, what it gives
  // unshifted and the modifiers).
  void KeyFields(TBackendEvent& B, XKeyEvent& K, unsigned VK) {
    B.Key = VK;
    B.ScanCode = K.keycode >= 8 ? K.keycode - 8 : 0;
    KeySym Base = BaseKeysym(K);
    if (!VK && Base > 0x20 && Base < 0x100) B.Unshifted = static_cast<char16_t>(Base);
    B.Modifiers = Modifiers(K.state);
  }

  bool HandleKey(XKeyEvent& K, TSurfaceRec& R) {
    char Buf[64];
    KeySym Sym = NoSymbol;
    std::u16string Text;
    if (K.type == KeyPress && R.Ic) {
      Status St = 0;
      int N = Xutf8LookupString(R.Ic, &K, Buf, sizeof Buf - 1, &Sym, &St);
      if (St == XBufferOverflow) {
        std::string Big(static_cast<std::size_t>(N), '\0');
        N = Xutf8LookupString(R.Ic, &K, Big.data(), N, &Sym, &St);
        Text = Utf8ToString(Big.substr(0, static_cast<std::size_t>(std::max(N, 0))));
      } else if (St == XLookupChars || St == XLookupBoth) {
        Text = Utf8ToString(std::string(Buf, static_cast<std::size_t>(std::max(N, 0))));
      }
      if (St != XLookupKeySym && St != XLookupBoth) Sym = NoSymbol;
    } else {
      int N = XLookupString(&K, Buf, sizeof Buf - 1, &Sym, nullptr);
      std::string L(Buf, static_cast<std::size_t>(std::max(N, 0)));
      if (Sym >= 0x01000100 && Sym <= 0x0110FFFF) {
        // Unicode keysyms carry their code point.
        char32_t CP = static_cast<char32_t>(Sym - 0x01000000);
        if (CP < 0x10000) Text.assign(1, static_cast<Char>(CP));
        else Text = {static_cast<Char>(0xD7C0 + (CP >> 10)), static_cast<Char>(0xDC00 | (CP & 0x3FF))};
      } else {
        Text = Utf8ToString(Latin1ToUtf8(L));
      }
    }
    if (K.type == KeyRelease) {
      auto It = FKeysDown.find(K.keycode);
      unsigned VK = It != FKeysDown.end() ? It->second : VirtualKeyOf(K, XLookupKeysym(&K, 0));
      if (It != FKeysDown.end()) FKeysDown.erase(It);
      TBackendEvent B;
      B.Kind = TBackendEventKind::KeyUp;
      B.Surface = R.Cookie;
      KeyFields(B, K, VK);
      if (!B.Key && !B.Unshifted && !B.ScanCode) return false;
      Deliver(B);
      return true;
    }
    // Control characters come from win/'s own key translation, never as text.
    Text.erase(std::remove_if(Text.begin(), Text.end(), [](Char C) { return C < 0x20 || C == 0x7F; }), Text.end());
    if (K.state & (ControlMask | Mod1Mask)) Text.clear();  // a chord, not typing
    if (Sym == NoSymbol && !K.keycode) {
      // Text the input method commits without a key.
      if (Text.empty()) return false;
      TBackendEvent B;
      B.Kind = R.Preedit && R.Preedit->Active ? TBackendEventKind::ImeCommit : TBackendEventKind::Text;
      if (R.Preedit) R.Preedit->Active = false;
      B.Surface = R.Cookie;
      B.Text = Text;
      Deliver(B);
      return true;
    }
    if (!Text.empty() && R.Preedit && R.Preedit->Active) {
      // Typing that ends a composition shows as its result.
      R.Preedit->Active = false;
      TBackendEvent C;
      C.Kind = TBackendEventKind::ImeCommit;
      C.Surface = R.Cookie;
      C.Text = Text;
      Deliver(C);
      return true;
    }
    unsigned VK = Sym != NoSymbol ? VirtualKeyOf(K, Sym) : 0;
    TBackendEvent B;
    B.Kind = TBackendEventKind::KeyDown;
    B.Surface = R.Cookie;
    KeyFields(B, K, VK);
    // win/ checks the character against its own translation of the key.
    B.Text = Text;
    if (K.state & LockMask) B.Modifiers |= bkCapsLock;
    if (K.state & Mod2Mask) B.Modifiers |= bkNumLock;
    // Detectable auto-repeat: a held key sends presses without releases between.
    B.Repeat = FKeysDown.count(K.keycode) != 0;
    if (K.keycode) FKeysDown[K.keycode] = VK;
    Deliver(B);
    return true;
  }

  // Waits a little for the server to send more (reading it into Xlib's queue);
  // false once Deadline has passed.
  bool AwaitConnection(std::uint64_t Deadline) {
    std::uint64_t Now = MonotonicMs();
    if (Now >= Deadline) return false;
    pollfd P{ConnectionNumber(FDisplay), POLLIN, 0};
    poll(&P, 1, static_cast<int>(std::min<std::uint64_t>(Deadline - Now, 50)));
    XPending(FDisplay);
    return true;
  }

  // Waits, bounded, for the answer to a conversion request, serving requests made of
  // us meanwhile (else two programs asking each other would both time out).
  bool Convert(Atom Target, std::string& Data, Atom& Type) {
    XDeleteProperty(FDisplay, FSelWin, FSelProp);
    // Property changes of an earlier transfer are stale now.
    XEvent Old;
    XSync(FDisplay, False);
    while (XCheckTypedWindowEvent(FDisplay, FSelWin, PropertyNotify, &Old)) {
    }
    XConvertSelection(FDisplay, FClipboard, Target, FSelProp, FSelWin, CurrentTime);
    XFlush(FDisplay);
    const std::uint64_t Deadline = MonotonicMs() + kSelectionTimeoutMs;
    for (;;) {
      XEvent E;
      if (XCheckTypedWindowEvent(FDisplay, FSelWin, SelectionRequest, &E)) {
        ServeSelection(E.xselectionrequest);
        continue;
      }
      if (XCheckTypedWindowEvent(FDisplay, FSelWin, SelectionNotify, &E)) {
        if (E.xselection.property == None) return false;
        if (!ReadProperty(Data, Type)) return false;
        // Deleting the INCR property above started the transfer.
        return Type == FIncr ? ReadIncremental(Data, Type) : true;
      }
      if (!AwaitConnection(Deadline)) return false;
    }
  }

  // Reads and deletes our selection property (deleting it also asks an incremental
  // sender for its next part).
  bool ReadProperty(std::string& Data, Atom& Type) {
    Data.clear();
    long Offset = 0;
    bool Ok = true;
    for (;;) {
      Atom ActualType = None;
      int Format = 0;
      unsigned long Items = 0, After = 0;
      unsigned char* Prop = nullptr;
      if (XGetWindowProperty(FDisplay, FSelWin, FSelProp, Offset, 1 << 16, False, AnyPropertyType, &ActualType,
                             &Format, &Items, &After, &Prop) != Success) {
        Ok = false;
        break;
      }
      Type = ActualType;
      if (ActualType == None) {
        if (Prop) XFree(Prop);
        Ok = false;
        break;
      }
      // Xlib hands 32-bit items as longs; the offset counts the server's 32-bit units.
      std::size_t Unit = Format == 32 ? sizeof(long) : static_cast<std::size_t>(Format / 8);
      Data.append(reinterpret_cast<char*>(Prop), Items * Unit);
      XFree(Prop);
      if (After == 0) break;
      Offset += static_cast<long>(Format == 32 ? Items : Items * Unit / 4);
    }
    XDeleteProperty(FDisplay, FSelWin, FSelProp);
    XFlush(FDisplay);
    return Ok;
  }

  // An incremental transfer: the owner writes the data in parts, each after we
  // delete the last; an empty part ends it. Each part must come within the timeout.
  bool ReadIncremental(std::string& Data, Atom& Type) {
    Data.clear();
    for (;;) {
      const std::uint64_t Deadline = MonotonicMs() + kSelectionTimeoutMs;
      XEvent E;
      bool Got = false;
      while (!Got) {
        while (XCheckTypedWindowEvent(FDisplay, FSelWin, PropertyNotify, &E))
          if (E.xproperty.atom == FSelProp && E.xproperty.state == PropertyNewValue) {
            Got = true;
            break;
          }
        if (!Got && !AwaitConnection(Deadline)) return false;
      }
      std::string Part;
      if (!ReadProperty(Part, Type)) return false;
      if (Part.empty()) return true;
      Data += Part;
    }
  }

  void ServeSelection(const XSelectionRequestEvent& Q) {
    XEvent Reply{};
    Reply.xselection.type = SelectionNotify;
    Reply.xselection.display = FDisplay;
    Reply.xselection.requestor = Q.requestor;
    Reply.xselection.selection = Q.selection;
    Reply.xselection.target = Q.target;
    Reply.xselection.time = Q.time;
    Reply.xselection.property = None;
    Atom Prop = Q.property != None ? Q.property : Q.target;  // obsolete clients name no property
    std::lock_guard<std::recursive_mutex> L(FLock);
    if (FProvider) {
      bool HasText = std::find(FClipFormats.begin(), FClipFormats.end(), kTextFormat) != FClipFormats.end();
      std::string Data;
      if (Q.target == FTargets) {
        std::vector<Atom> List = {FTargets, FTimestamp};
        if (HasText) List.insert(List.end(), {FUtf8, FText, XA_STRING});
        for (auto& F : FClipFormats) List.push_back(XInternAtom(FDisplay, F.c_str(), False));
        XChangeProperty(FDisplay, Q.requestor, Prop, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(List.data()), static_cast<int>(List.size()));
        Reply.xselection.property = Prop;
      } else if (Q.target == FTimestamp) {
        long T = CurrentTime;
        XChangeProperty(FDisplay, Q.requestor, Prop, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&T), 1);
        Reply.xselection.property = Prop;
      } else {
        Atom Type = Q.target;
        bool Ok = false;
        if (HasText && (Q.target == FUtf8 || Q.target == FText || Q.target == XA_STRING)) {
          Ok = FProvider(kTextFormat, Data);
          if (Q.target == XA_STRING) Data = Utf8ToLatin1(Data);
          Type = Q.target == XA_STRING ? XA_STRING : FUtf8;
        } else if (char* N = XGetAtomName(FDisplay, Q.target)) {
          std::string Name = N;
          XFree(N);
          if (std::find(FClipFormats.begin(), FClipFormats.end(), Name) != FClipFormats.end())
            Ok = FProvider(Name, Data);
        }
        // We send no incremental transfers: the data must fit one request (large
        // ones go as big requests where the server has them).
        long Units = std::max(XExtendedMaxRequestSize(FDisplay), XMaxRequestSize(FDisplay));
        std::size_t Max = static_cast<std::size_t>(Units) * 4 - 64;
        if (Ok && Data.size() <= Max) {
          XChangeProperty(FDisplay, Q.requestor, Prop, Type, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(Data.data()), static_cast<int>(Data.size()));
          Reply.xselection.property = Prop;
        }
      }
    }
    XSendEvent(FDisplay, Q.requestor, False, NoEventMask, &Reply);
    XFlush(FDisplay);
  }

  Display* FDisplay;
  int FScreen = 0;
  Window FRoot = 0;
  Visual* FVisual = nullptr;
  int FDepth = 24, FBitsPerPixel = 32;
  bool FDirect = false;
  GC FGC;
  XIM FIm = nullptr;
  bool FOnTheSpot = false;  // the input method can report compositions to us
  std::uint64_t FDelivered = 0;
  Window FSelWin = 0;
  Atom FWmProtocols = 0, FWmDelete = 0, FClipboard = 0, FUtf8 = 0, FTargets = 0, FText = 0, FNetWmName = 0,
       FIncr = 0, FSelProp = 0, FTimestamp = 0, FMultiple = 0, FMotifHints = 0, FWmTakeFocus = 0, FNetWmPid = 0,
       FNetWmIcon = 0, FNetWmIconName = 0, FNetWmState = 0, FStateModal = 0, FStateAbove = 0, FStateMaxVert = 0,
       FStateMaxHorz = 0, FStateHidden = 0, FWindowType = 0, FTypeNormal = 0, FTypeDialog = 0, FTypeUtility = 0,
       FTypePopup = 0, FWmState = 0, FStateSkipTaskbar = 0;
  std::map<Window, TSurfaceRec> FSurfaces;
  std::map<Window, Window> FFrames;  // a window manager's frame -> our window in it
  std::map<unsigned, Cursor> FCursors;
  std::map<unsigned, unsigned> FKeysDown;  // keycode -> virtual key sent for its press
  int FWake[2] = {-1, -1};
  std::recursive_mutex FLock;  // the clipboard claim, read by the pump and by win/
  std::vector<std::string> FClipFormats;
  TClipboardProvider FProvider;
  int FLastButton = 0, FLastClickX = 0, FLastClickY = 0;
  Window FLastWin = 0;
  std::uint64_t FLastClickTime = 0;
};

TX11Surface::~TX11Surface() { FBackend.DestroySurface(FWin); }
void TX11Surface::SetBounds(int X, int Y, int Width, int Height) { FBackend.SetBounds(FWin, X, Y, Width, Height); }
void TX11Surface::SetVisible(bool Visible) { FBackend.SetVisible(FWin, Visible); }
void TX11Surface::SetTitle(const std::u16string& Title) { FBackend.SetTitle(FWin, Title); }
void TX11Surface::Present(const std::uint32_t* Pixels, int Stride, int Width, int Height, int L, int T, int R,
                          int B) {
  FBackend.Present(FWin, Pixels, Stride, Width, Height, L, T, R, B);
}
void TX11Surface::Raise() { FBackend.Raise(FWin); }
void TX11Surface::SetCursorShape(TSurfaceCursor C) { FBackend.SetCursorShape(FWin, C); }
void TX11Surface::SetStyle(const TSurfaceStyle& Style) { FBackend.SetStyle(FWin, Style); }
void TX11Surface::SetIcon(const std::vector<TIconImage>& Images) { FBackend.SetIcon(FWin, Images); }

TX11Backend* AsX11(TBackend& B) { return dynamic_cast<TX11Backend*>(&B); }

}  // namespace

std::unique_ptr<TBackend> CreateX11Backend(const char* DisplayName) {
  static std::once_flag Once;
  std::call_once(Once, [] {
    XInitThreads();
    // A request on a window that went away meanwhile (a clipboard requestor, say) is
    // not worth ending the program for, which Xlib's default handler does.
    XSetErrorHandler([](Display* D, XErrorEvent* E) {
      char Text[128] = "";
      XGetErrorText(D, E->error_code, Text, sizeof Text);
      std::fprintf(stderr, "X error: %s (request %d)\n", Text, E->request_code);
      return 0;
    });
    // The input method needs the user's character type; the rest of the locale stays.
    const char* Cur = std::setlocale(LC_CTYPE, nullptr);
    if (!Cur || std::strcmp(Cur, "C") == 0) std::setlocale(LC_CTYPE, "");
  });
  Display* D = XOpenDisplay(DisplayName);
  if (!D) return nullptr;
  return std::make_unique<TX11Backend>(D);
}

unsigned long X11SurfaceWindow(TBackend& B, std::uintptr_t Cookie) {
  TX11Backend* X = AsX11(B);
  return X ? X->WindowOf(Cookie) : 0;
}

bool X11ReadSurfacePixels(TBackend& B, std::uintptr_t Cookie, int X, int Y, int Width, int Height,
                          std::vector<std::uint32_t>& Pixels) {
  TX11Backend* XB = AsX11(B);
  return XB && XB->ReadPixels(Cookie, X, Y, Width, Height, Pixels);
}

bool X11SendKey(TBackend& B, std::uintptr_t Cookie, unsigned long Keysym, bool Press, unsigned State) {
  TX11Backend* X = AsX11(B);
  return X && X->SendKey(Cookie, Keysym, Press, State);
}

bool X11SendButton(TBackend& B, std::uintptr_t Cookie, unsigned Button, int X, int Y, bool Press) {
  TX11Backend* XB = AsX11(B);
  return XB && XB->SendButton(Cookie, Button, X, Y, Press);
}

bool X11MoveWindowExternally(TBackend& B, std::uintptr_t Cookie, int X, int Y, int Width, int Height) {
  TX11Backend* XB = AsX11(B);
  return XB && XB->MoveExternally(Cookie, X, Y, Width, Height);
}

bool X11BindSpareKey(TBackend& B, unsigned long Keysym) {
  TX11Backend* XB = AsX11(B);
  return XB && XB->BindSpareKey(Keysym);
}
