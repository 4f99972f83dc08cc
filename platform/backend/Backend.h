// The backend interface: what the OS layer (platform/win) needs from the display
// system. Only top-level windows get a surface; child windows are drawn into their
// top-level window's pixels by the window manager in win/. Input arrives as
// TBackendEvent values delivered to the one sink win/ installs, so injected input
// (headless) and X events (desktop) take the same path into the message queue.
//
// This header sees no OS or X11 header and no win/ type: coordinates are pixels,
// surfaces are identified by the cookie win/ gives them (its top-level HWND id).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Kinds of input the backend reports.
enum class TBackendEventKind {
  MouseMove,
  MouseDown,    // Button: 1 left, 2 right, 3 middle; Clicks: 1, or 2 for a double click
  MouseUp,
  MouseWheel,   // Delta in the platform's units (120 a notch, positive away from the user)
  KeyDown,      // Key: virtual-key code (0: unknown, see Unshifted and ScanCode);
                // Repeat for auto-repeat; Text: the character the keyboard layout
                // gives, when it may differ from what win/ makes of the key
  KeyUp,
  Text,         // Text: characters committed by the keyboard or the input method
  ImeStartComposition,
  ImeComposition,  // Text: the composition string so far; Cursor: caret in it
  ImeEndComposition,
  ImeCommit,       // Text: the result string
  Close,        // the user asks to close the surface (the window manager's close box)
  Resized,      // X, Y, Width, Height: new screen bounds of the surface
  StateChanged, // WindowState: the window manager minimized, maximized or restored it;
                // X, Y, Width, Height: the bounds it had before
  FocusIn,      // the surface became the active top-level window
  FocusOut,
  Expose,       // the surface needs its pixels again
};

// Modifier state bits carried with input events.
constexpr unsigned bkShift = 1, bkCtrl = 2, bkAlt = 4, bkLeftButton = 8, bkRightButton = 16,
                   bkMiddleButton = 32, bkCapsLock = 64, bkNumLock = 128;

struct TBackendEvent {
  TBackendEventKind Kind = TBackendEventKind::MouseMove;
  std::uintptr_t Surface = 0;  // cookie of the surface, 0 = the screen
  int X = 0, Y = 0;            // pointer position in screen pixels
  int Width = 0, Height = 0;
  int Button = 0;
  int Clicks = 1;
  int Delta = 0;
  unsigned Key = 0;
  unsigned ScanCode = 0;
  bool Repeat = false;
  unsigned Modifiers = 0;
  int Cursor = 0;
  std::u16string Text;
  char16_t Unshifted = 0;  // a key's character without modifiers, when Key is 0
  enum TWindowState { Restored, Minimized, Maximized } WindowState = Restored;
};

// What kind of window a surface is to the desktop. Normal, Dialog and Tool windows
// are managed by the desktop's window manager (task bar, focus, stacking, close
// requests); Popup windows (menus, hints, drop-down lists, drag images) bypass it
// and appear exactly where they are put.
enum class TSurfaceKind { Normal, Dialog, Tool, Popup };

// Pointer shapes a surface can show (win/ maps its cursors onto these).
enum class TSurfaceCursor { Arrow, IBeam, Wait, Cross, UpArrow, SizeAll, SizeNWSE, SizeNESW, SizeWE, SizeNS, No, Hand,
                            Help };

// How the desktop is to treat a surface. Sizes are outer pixels (the whole window,
// frame included); 0 leaves a limit open.
struct TSurfaceStyle {
  TSurfaceKind Kind = TSurfaceKind::Normal;
  bool Resizable = true;    // the user may change the size (bsSizeable, not bsDialog/bsSingle)
  int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
  bool NoActivate = false;  // never takes the keyboard focus when shown
  bool Modal = false;       // blocks its owner (a modal form or a message box)
  bool StayOnTop = false;
  bool Maximized = false, Minimized = false;
  std::uintptr_t Owner = 0;  // cookie of the owner's surface (0: none); kept above it
  bool operator==(const TSurfaceStyle&) const = default;
};

// A top-level surface: a window of the display system, or nothing at all headless.
class TBackendSurface {
 public:
  virtual ~TBackendSurface() = default;
  virtual void SetBounds(int X, int Y, int Width, int Height) = 0;
  virtual void SetVisible(bool Visible) = 0;
  virtual void SetTitle(const std::u16string& Title) = 0;
  // Copies the given rectangle of a 32-bit BGRA buffer (Stride in pixels; the
  // buffer covers the whole surface) onto the display.
  virtual void Present(const std::uint32_t* Pixels, int Stride, int Width, int Height, int DirtyLeft,
                       int DirtyTop, int DirtyRight, int DirtyBottom) = 0;
  virtual void Raise() = 0;
  virtual void SetCursorShape(TSurfaceCursor Cursor) = 0;
  // The kind, sizing rules and state of the window changed (a form's border style,
  // constraints, modality, stay-on-top, maximized or minimized).
  virtual void SetStyle(const TSurfaceStyle& Style) = 0;
  // The window's icon for the desktop (task bar, switcher): one or more square
  // images, each Width x Height 0xAARRGGBB pixels (straight alpha). Empty: none.
  struct TIconImage {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
  };
  virtual void SetIcon(const std::vector<TIconImage>& Images) = 0;
};

struct TSurfaceParams {
  std::uintptr_t Cookie = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  TSurfaceStyle Style;
  std::u16string Title;
};

// What a backend asks of win/ while it runs.
class IBackendSink {
 public:
  virtual ~IBackendSink() = default;
  virtual void BackendEvent(const TBackendEvent& Event) = 0;
  // The earliest virtual time (milliseconds) at which win/ has work (a timer), or
  // UINT64_MAX when none. Used by a virtual clock to step through due times.
  virtual std::uint64_t NextDueTime() = 0;
  // Runs the pending messages of the user-interface thread (what a running
  // program's message loop would do while time passes).
  virtual void RunPending() = 0;
};

// A modal window or message box opening. Kind 0: a message box (Text, Caption and
// Type are set); kind 1: a modal window (Window is its handle id).
struct TModalRequest {
  int Kind = 0;
  std::uintptr_t Window = 0;
  std::u16string Text, Caption;
  unsigned Type = 0;
};

class TBackend {
 public:
  virtual ~TBackend() = default;
  virtual const char* Name() const = 0;
  virtual bool IsHeadless() const = 0;

  // Milliseconds since an arbitrary origin; virtual when headless.
  virtual std::uint64_t TickCount() = 0;
  virtual void Sleep(std::uint32_t Milliseconds) = 0;

  virtual void ScreenSize(int& Width, int& Height) = 0;
  virtual std::unique_ptr<TBackendSurface> CreateSurface(const TSurfaceParams& Params) = 0;

  // Delivers pending display events to the sink. When Wait is set and nothing is
  // pending, waits up to TimeoutMs for an event or a Wake(). Returns whether an
  // event was delivered. A headless backend never waits for input that cannot come:
  // it returns false at once.
  virtual bool PumpEvents(bool Wait, std::uint32_t TimeoutMs) = 0;
  // Wakes a PumpEvents that waits (any thread).
  virtual void Wake() = 0;

  // Clipboard bridge. Ownership: win/ keeps the data; the backend announces it to
  // other programs and calls back through the provider when they ask.
  // Formats are given by name ("text/plain;charset=utf-8" for text, the registered
  // name for registered formats).
  using TClipboardProvider = std::function<bool(const std::string& Format, std::string& Data)>;
  virtual void ClaimClipboard(const std::vector<std::string>& Formats, TClipboardProvider Provider) = 0;
  // Reads a format another program offers; false when there is no other owner.
  virtual bool ReadForeignClipboard(const std::string& Format, std::string& Data) = 0;
  virtual std::vector<std::string> ForeignClipboardFormats() = 0;

  // A modal window or message box is opening. Returns the answer for a message box
  // (0 = let the caller run it), or, for a window, 0 after the hook has acted.
  virtual int ModalOpening(const TModalRequest& Request) = 0;
};

// The backend in use; created on first use (headless unless a display backend
// has been installed). The sink is win/'s.
TBackend& CurrentBackend();
void InstallBackend(std::unique_ptr<TBackend> Backend);
void SetBackendSink(IBackendSink* Sink);
IBackendSink* BackendSink();
