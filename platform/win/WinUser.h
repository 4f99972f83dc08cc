// Windows, messages, timers, input, focus, painting, caret, cursors, scroll bars,
// coordinates, system metrics and colours: the user-interface half of the OS API.
#pragma once

#include <functional>
#include <vector>

#include "platform/win/Messages.h"
#include "platform/win/WinTypes.h"

// ---- Styles ----------------------------------------------------------------------
constexpr DWORD WS_OVERLAPPED = 0x00000000;
// Uses bit 31, so style words have to stay in the unsigned DWORD type. GetWindowLong hands a style
// back as a signed LONG_PTR; cast it to DWORD before comparing it with these constants.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
// Two bits, WS_BORDER | WS_DLGFRAME. Test it with (Style & WS_CAPTION) == WS_CAPTION; a plain
// non-zero test also accepts a window that has only WS_BORDER, because 0x00800000 & 0x00C00000 is
// non-zero.
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
// Shares 0x00020000 with WS_GROUP, as WS_MAXIMIZEBOX shares 0x00010000 with WS_TABSTOP. The bit
// alone does not tell which is meant: the box meanings belong to framed top-level windows, the
// other two to controls in a dialog.
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_SIZEBOX = WS_THICKFRAME;
// Zero, like WS_OVERLAPPED, so it can't be tested with &. A window is overlapped when neither
// WS_POPUP nor WS_CHILD is set.
constexpr DWORD WS_TILED = WS_OVERLAPPED;
constexpr DWORD WS_ICONIC = WS_MINIMIZE;
constexpr DWORD WS_CHILDWINDOW = WS_CHILD;
// Adds up to 0x00CF0000. The last two bits are also WS_GROUP and WS_TABSTOP, so don't reuse this
// set for a child control without removing them.
constexpr DWORD WS_OVERLAPPEDWINDOW = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// Adds up to 0x80880000. It holds WS_BORDER but not WS_DLGFRAME, so it is no caption; WS_CAPTION
// must be added for the system menu to have a title bar to appear in.
constexpr DWORD WS_POPUPWINDOW = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_MDICHILD = 0x00000040;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_WINDOWEDGE = 0x00000100;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;
constexpr DWORD WS_EX_RIGHT = 0x00001000;
// Zero: left alignment is the absence of WS_EX_RIGHT, so test for WS_EX_RIGHT instead.
constexpr DWORD WS_EX_LEFT = 0x00000000;
constexpr DWORD WS_EX_RTLREADING = 0x00002000;
constexpr DWORD WS_EX_LEFTSCROLLBAR = 0x00004000;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD WS_EX_STATICEDGE = 0x00020000;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
constexpr DWORD WS_EX_LAYERED = 0x00080000;
constexpr DWORD WS_EX_NOINHERITLAYOUT = 0x00100000;
constexpr DWORD WS_EX_LAYOUTRTL = 0x00400000;
constexpr DWORD WS_EX_COMPOSITED = 0x02000000;
constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
constexpr DWORD WS_EX_OVERLAPPEDWINDOW = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE;
// Class styles.
constexpr DWORD CS_VREDRAW = 0x0001;
constexpr DWORD CS_HREDRAW = 0x0002;
// Without this class style the platform reports the second press of a double click as another
// button-down message, and the window procedure gets no double-click message.
constexpr DWORD CS_DBLCLKS = 0x0008;
constexpr DWORD CS_OWNDC = 0x0020;
constexpr DWORD CS_CLASSDC = 0x0040;
constexpr DWORD CS_PARENTDC = 0x0080;
constexpr DWORD CS_NOCLOSE = 0x0200;
constexpr DWORD CS_SAVEBITS = 0x0800;
constexpr DWORD CS_BYTEALIGNCLIENT = 0x1000;
constexpr DWORD CS_BYTEALIGNWINDOW = 0x2000;
constexpr DWORD CS_GLOBALCLASS = 0x4000;
// Lies above the low 16 bits, so a class style must be kept in a 32-bit variable; a WORD would
// drop it silently.
constexpr DWORD CS_DROPSHADOW = 0x00020000;
// Scroll bar control styles.
constexpr DWORD SBS_HORZ = 0x0000;
// Orientation is this one bit: set is vertical, clear is horizontal. SBS_HORZ is 0 and can't be
// tested with &.
constexpr DWORD SBS_VERT = 0x0001;

// The literal is too large for a positive int, hence the cast, which gives -2147483648. Compare
// the whole value rather than the top bit, since ordinary negative coordinates have that bit set
// too.
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

// Passed in to RegisterClassW and filled in by GetClassInfoW. All fields start at zero or null, so
// a caller sets just what it needs, but a class to be registered needs at least lpfnWndProc and
// lpszClassName.
struct WNDCLASSW {
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  // A byte count that has to cover whole pointer-sized slots. With 8-byte pointers, 16 gives two
  // slots, at index 0 and 8. Offsets 0 and 4 both round down to slot 0, so two 4-byte values
  // stored there would overwrite each other.
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  // The + 1 keeps colour index 0 (COLOR_SCROLLBAR) apart from a null brush, which means no
  // background brush. COLOR_WINDOW is 5 and is passed as 6. Such a value is not a GDI object and
  // must not be deleted.
  HBRUSH hbrBackground = nullptr;  // a brush, or (HBRUSH)(COLOR_xxx + 1)
  const Char* lpszMenuName = nullptr;
  const Char* lpszClassName = nullptr;
};
using WNDCLASS = WNDCLASSW;
using TWndClass = WNDCLASSW;

ATOM RegisterClassW(const WNDCLASSW* WndClass);
// The names without W are inline forwarders, not macros, so they follow normal scope rules and
// leave class members of the same name alone. The behaviour sits in the W function, and a change
// there reaches both spellings.
inline ATOM RegisterClass(const WNDCLASSW* WndClass) { return RegisterClassW(WndClass); }
BOOL UnregisterClassW(const String& ClassName, HINSTANCE Instance);
inline BOOL UnregisterClass(const String& ClassName, HINSTANCE Instance) { return UnregisterClassW(ClassName, Instance); }
BOOL GetClassInfoW(HINSTANCE Instance, const String& ClassName, WNDCLASSW* WndClass);
inline BOOL GetClassInfo(HINSTANCE Instance, const String& ClassName, WNDCLASSW* WndClass) {
  return GetClassInfoW(Instance, ClassName, WndClass);
}
// MaxCount counts Chars, not bytes, and includes the terminator: u"SCROLLBAR" has 9 characters and
// needs a buffer of 10. The String form below needs no size from the caller.
int GetClassNameW(HWND Wnd, Char* Buffer, int MaxCount);
String GetClassName(HWND Wnd);
// The predefined classes: u"STATIC" (static text, transparent to the mouse),
// u"SCROLLBAR" (a working scroll bar control, SBS_VERT for a vertical one) and
// u"#32770" (dialog frames). The standard controls are the gui layer's own window
// classes. An unknown class fails CreateWindowEx.

HWND CreateWindowExW(DWORD ExStyle, const String& ClassName, const String& WindowName, DWORD Style, int X,
                     int Y, int Width, int Height, HWND Parent, HMENU Menu, HINSTANCE Instance, void* Param);
// For a WS_CHILD window the platform reads Menu as the child's numeric id, not as a menu;
// HandleFromId<HMENU>(Id) makes such a value. Param is passed through to the window procedure with
// the creation messages, so what it points to must live until this call returns.
inline HWND CreateWindowEx(DWORD ExStyle, const String& ClassName, const String& WindowName, DWORD Style, int X,
                           int Y, int Width, int Height, HWND Parent, HMENU Menu, HINSTANCE Instance, void* Param) {
  return CreateWindowExW(ExStyle, ClassName, WindowName, Style, X, Y, Width, Height, Parent, Menu, Instance, Param);
}
inline HWND CreateWindow(const String& ClassName, const String& WindowName, DWORD Style, int X, int Y, int Width,
                         int Height, HWND Parent, HMENU Menu, HINSTANCE Instance, void* Param) {
  // The leading 0 is the extended style, which this shorter form can't set. Use CreateWindowEx
  // when a WS_EX_ bit is needed from the start.
  return CreateWindowExW(0, ClassName, WindowName, Style, X, Y, Width, Height, Parent, Menu, Instance, Param);
}
BOOL DestroyWindow(HWND Wnd);
BOOL IsWindow(HWND Wnd);
// On the platform this also looks at the ancestors: a child with WS_VISIBLE set inside a hidden
// parent is reported as not visible. Read the style bit when only the window's own state matters.
BOOL IsWindowVisible(HWND Wnd);
BOOL IsWindowEnabled(HWND Wnd);
// The result is the previous state, not success: non-zero means the window was disabled before the
// call.
BOOL EnableWindow(HWND Wnd, BOOL Enable);
BOOL IsChild(HWND Parent, HWND Wnd);
BOOL IsIconic(HWND Wnd);
BOOL IsZoomed(HWND Wnd);
// A null ModuleName asks for the module of the running program itself.
HINSTANCE GetModuleHandleW(const Char* ModuleName);
inline HINSTANCE GetModuleHandle(const Char* ModuleName) { return GetModuleHandleW(ModuleName); }
// The program's instance handle.
HINSTANCE HInstance();

// ---- Window data -----------------------------------------------------------------
constexpr int GWL_WNDPROC = -4;
// The predefined indexes are negative, which leaves 0 and up free for the window's extra bytes.
constexpr int GWL_HINSTANCE = -6;
constexpr int GWL_HWNDPARENT = -8;
constexpr int GWL_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;
// The GWLP_ values equal their GWL_ counterparts, and both families of accessors end in the same
// functions, so the two spellings can be mixed freely. They can't both be case labels in one
// switch.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWLP_USERDATA = -21;
constexpr int GCL_MENUNAME = -8;
constexpr int GCL_HBRBACKGROUND = -10;
constexpr int GCL_HCURSOR = -12;
constexpr int GCL_HICON = -14;
constexpr int GCL_HMODULE = -16;
constexpr int GCL_CBWNDEXTRA = -18;
constexpr int GCL_CBCLSEXTRA = -20;
constexpr int GCL_WNDPROC = -24;
constexpr int GCL_STYLE = -26;
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HICON = -14;
constexpr int GCLP_WNDPROC = -24;
// Index >= 0 addresses the window's extra bytes (cbWndExtra) in pointer-sized slots
// at multiples of sizeof(LONG_PTR); 32-bit callers' 4-byte offsets are rounded down.
LONG_PTR GetWindowLongPtrW(HWND Wnd, int Index);
// Returns the previous value, which is how subclassing works: store the old GWL_WNDPROC result and
// pass unhandled messages to it through CallWindowProc. A result of 0 is ambiguous, as the old
// value may really have been 0.
LONG_PTR SetWindowLongPtrW(HWND Wnd, int Index, LONG_PTR NewLong);
inline LONG_PTR GetWindowLongPtr(HWND Wnd, int Index) { return GetWindowLongPtrW(Wnd, Index); }
inline LONG_PTR SetWindowLongPtr(HWND Wnd, int Index, LONG_PTR V) { return SetWindowLongPtrW(Wnd, Index, V); }
// The 32-bit forms carry pointers too on this machine (GWL_WNDPROC, GWL_USERDATA).
inline LONG_PTR GetWindowLong(HWND Wnd, int Index) { return GetWindowLongPtrW(Wnd, Index); }
inline LONG_PTR SetWindowLong(HWND Wnd, int Index, LONG_PTR V) { return SetWindowLongPtrW(Wnd, Index, V); }
inline LONG_PTR GetWindowLongW(HWND Wnd, int Index) { return GetWindowLongPtrW(Wnd, Index); }
inline LONG_PTR SetWindowLongW(HWND Wnd, int Index, LONG_PTR V) { return SetWindowLongPtrW(Wnd, Index, V); }
ULONG_PTR GetClassLongPtrW(HWND Wnd, int Index);
// Changes data held by the class, not by Wnd, so other windows of that class are affected too. Use
// SetWindowLongPtr to alter one window only.
ULONG_PTR SetClassLongPtrW(HWND Wnd, int Index, LONG_PTR NewLong);
inline ULONG_PTR GetClassLong(HWND Wnd, int Index) { return GetClassLongPtrW(Wnd, Index); }
inline ULONG_PTR SetClassLong(HWND Wnd, int Index, LONG_PTR V) { return SetClassLongPtrW(Wnd, Index, V); }
// Exact inverse of LongFromWndProc, with no check: 0 becomes a null function pointer, and a number
// that did not come from a window procedure gives a pointer that must not be called.
inline WNDPROC WndProcFromLong(LONG_PTR L) { return reinterpret_cast<WNDPROC>(L); }
inline LONG_PTR LongFromWndProc(WNDPROC P) { return reinterpret_cast<LONG_PTR>(P); }

// Window properties, by name (case-insensitive) or by atom (MAKEINTATOM).
BOOL SetPropW(HWND Wnd, const String& Name, HANDLE Data);
// Null means the property is missing, and it looks the same as a property stored with null data.
HANDLE GetPropW(HWND Wnd, const String& Name);
// Hands the stored value back and does not free what it refers to. Whoever set the property still
// owns that data and should remove it before the window goes away.
HANDLE RemovePropW(HWND Wnd, const String& Name);
inline BOOL SetProp(HWND Wnd, const String& Name, HANDLE Data) { return SetPropW(Wnd, Name, Data); }
inline HANDLE GetProp(HWND Wnd, const String& Name) { return GetPropW(Wnd, Name); }
inline HANDLE RemoveProp(HWND Wnd, const String& Name) { return RemovePropW(Wnd, Name); }
// Every property of the window, in the order they were set.
std::vector<std::pair<String, HANDLE>> EnumProps(HWND Wnd);
// Atoms are counted on the platform: adding the same name again returns the same atom and raises
// its count. Balance each add with one GlobalDeleteAtom; GlobalFindAtom does not raise the count
// and needs no delete.
ATOM GlobalAddAtomW(const String& Name);
String GlobalGetAtomName(ATOM Atom);
ATOM GlobalFindAtomW(const String& Name);
inline ATOM GlobalAddAtom(const String& Name) { return GlobalAddAtomW(Name); }
inline ATOM GlobalFindAtom(const String& Name) { return GlobalFindAtomW(Name); }
// Returns 0 on success, the reverse of the BOOL functions around it.
ATOM GlobalDeleteAtom(ATOM Atom);
// The atom as the name a property is stored under ("#123").
String MAKEINTATOM(ATOM Atom);

int GetWindowTextW(HWND Wnd, Char* Buffer, int MaxCount);
String GetWindowText(HWND Wnd);
// The length excludes the terminator, so a buffer for GetWindowTextW needs this value plus one.
// Passing the bare length cuts off the last character.
int GetWindowTextLengthW(HWND Wnd);
inline int GetWindowTextLength(HWND Wnd) { return GetWindowTextLengthW(Wnd); }
BOOL SetWindowTextW(HWND Wnd, const String& Text);
inline BOOL SetWindowText(HWND Wnd, const String& Text) { return SetWindowTextW(Wnd, Text); }

// ---- Tree and z-order --------------------------------------------------------------
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
// Next means further down the z-order. Start at GW_CHILD, the topmost child, and repeat
// GW_HWNDNEXT until null to visit the children from top to bottom. Fetch the next window before
// destroying or reordering the current one.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
constexpr UINT GW_ENABLEDPOPUP = 6;
constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;
// For a popup the platform returns the owner here, not a parent. Use GetAncestor with GA_PARENT
// for the real parent, or GetWindow with GW_OWNER for the owner.
HWND GetParent(HWND Wnd);
HWND SetParent(HWND Wnd, HWND NewParent);
HWND GetWindow(HWND Wnd, UINT Cmd);
HWND GetTopWindow(HWND Wnd);
HWND GetNextWindow(HWND Wnd, UINT Cmd);
HWND GetAncestor(HWND Wnd, UINT Flags);
HWND GetDesktopWindow();
// Takes raw pointers where most calls here take a String, because null has a meaning: it matches
// any class or any title. An empty string would instead ask for a window with an empty title.
HWND FindWindowW(const Char* ClassName, const Char* WindowName);
inline HWND FindWindow(const Char* ClassName, const Char* WindowName) { return FindWindowW(ClassName, WindowName); }
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
// Proc is a plain function pointer, so a lambda with captures does not convert to it; pass the
// state through Param. Returning FALSE from Proc ends the enumeration early.
BOOL EnumWindows(WNDENUMPROC Proc, LPARAM Param);
BOOL EnumChildWindows(HWND Parent, WNDENUMPROC Proc, LPARAM Param);
BOOL EnumThreadWindows(DWORD ThreadId, WNDENUMPROC Proc, LPARAM Param);
// The return value is the thread id. The process id comes back through the pointer, which may be
// null when it is not wanted.
DWORD GetWindowThreadProcessId(HWND Wnd, DWORD* ProcessId);

// ---- Position and size -------------------------------------------------------------
constexpr UINT SWP_NOSIZE = 0x0001;
// The SWP_NO flags switch parts of the call off, so Flags of 0 moves, resizes, reorders and
// activates at once. To apply only a changed frame style, combine no-size, no-move, no-z-order,
// no-activate and frame-changed: 1 + 2 + 4 + 0x10 + 0x20 = 0x37.
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_DRAWFRAME = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOCOPYBITS = 0x0100;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
constexpr UINT SWP_NOREPOSITION = 0x0200;
constexpr UINT SWP_NOSENDCHANGING = 0x0400;
constexpr UINT SWP_DEFERERASE = 0x2000;
constexpr UINT SWP_ASYNCWINDOWPOS = 0x4000;
// This is the null handle, so a null InsertAfter means "to the top", not "leave the order alone";
// the latter needs SWP_NOZORDER. These are inline const rather than constexpr because HandleFromId
// uses reinterpret_cast, which a constant expression does not allow.
inline const HWND HWND_TOP = HandleFromId<HWND>(0);
inline const HWND HWND_BOTTOM = HandleFromId<HWND>(1);
inline const HWND HWND_TOPMOST = HandleFromId<HWND>(static_cast<std::uintptr_t>(-1));
inline const HWND HWND_NOTOPMOST = HandleFromId<HWND>(static_cast<std::uintptr_t>(-2));
// A parent value for window creation, not a place in the z-order: the platform makes a
// message-only window, which is never shown and is skipped by enumeration.
inline const HWND HWND_MESSAGE = HandleFromId<HWND>(static_cast<std::uintptr_t>(-3));
// The SW_ show commands are plain numbers, not flags, and must not be combined with |. Show plus
// minimize, 5 | 6, would give 7, which is another command.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;
// CX and CY are a width and a height, not a right and bottom edge. X and Y are relative to the
// parent's client area for a child and to the screen for a top-level window, so GetWindowRect
// values need converting before they are used on a child.
BOOL SetWindowPos(HWND Wnd, HWND InsertAfter, int X, int Y, int CX, int CY, UINT Flags);
BOOL MoveWindow(HWND Wnd, int X, int Y, int Width, int Height, BOOL Repaint);
// Returns whether the window was visible before the call, not whether the call succeeded.
BOOL ShowWindow(HWND Wnd, int CmdShow);
BOOL BringWindowToTop(HWND Wnd);
// Window rectangle in screen coordinates; client rectangle from (0, 0).
BOOL GetWindowRect(HWND Wnd, TRect* R);
BOOL GetClientRect(HWND Wnd, TRect* R);
// The value forms have no way to report failure. Use the pointer forms above, and check their
// result, when the handle may be stale.
TRect GetWindowRect(HWND Wnd);
TRect GetClientRect(HWND Wnd);
// Works in place: R goes in as the wanted client area and comes out as the window rectangle around
// it. With a 4-pixel frame and a 20-pixel caption, (0, 0, 100, 100) becomes (-4, -24, 104, 104),
// so size the window by the differences, 108 by 128. The platform leaves no room for scroll bars.
BOOL AdjustWindowRectEx(TRect* R, DWORD Style, BOOL Menu, DWORD ExStyle);
struct WINDOWPLACEMENT {
  // The default fills the size in, so callers don't have to; sizeof of the enclosing struct is
  // allowed here because member initializers are compiled once the type is complete. The cbSize
  // fields of TRACKMOUSEEVENT and SCROLLINFO work the same way.
  UINT length = sizeof(WINDOWPLACEMENT);
  UINT flags = 0;
  UINT showCmd = 0;
  TPoint ptMinPosition, ptMaxPosition;
  // The rectangle the window returns to when restored, kept while it is minimized or maximized.
  // For top-level windows the platform gives it in work-area coordinates, so don't mix it with
  // GetWindowRect values.
  TRect rcNormalPosition;
};
BOOL GetWindowPlacement(HWND Wnd, WINDOWPLACEMENT* Placement);
BOOL SetWindowPlacement(HWND Wnd, const WINDOWPLACEMENT* Placement);
// Window region: the window's shape (window coordinates); the window owns the region.
int SetWindowRgn(HWND Wnd, HRGN Rgn, BOOL Redraw);
// Copies the shape into a region the caller has already created and still owns. The result is a
// region kind or an error code, not a BOOL.
int GetWindowRgn(HWND Wnd, HRGN Rgn);

// ---- Coordinates -------------------------------------------------------------------
BOOL ClientToScreen(HWND Wnd, TPoint* P);
BOOL ScreenToClient(HWND Wnd, TPoint* P);
TPoint ClientToScreen(HWND Wnd, TPoint P);
TPoint ScreenToClient(HWND Wnd, TPoint P);
// Null for From or To stands for the screen. The result packs the applied shift as two signed
// 16-bit halves, x in the low one: a shift of (-4, 20) comes back as 0x0014FFFC, so unpack it with
// GET_X_LPARAM and GET_Y_LPARAM.
int MapWindowPoints(HWND From, HWND To, TPoint* Points, UINT Count);
int MapWindowPoints(HWND From, HWND To, TRect* R);
HWND WindowFromPoint(TPoint P);
constexpr UINT CWP_ALL = 0;
constexpr UINT CWP_SKIPINVISIBLE = 1;
constexpr UINT CWP_SKIPDISABLED = 2;
constexpr UINT CWP_SKIPTRANSPARENT = 4;
HWND ChildWindowFromPoint(HWND Parent, TPoint P);
// P is in Parent's client coordinates, whereas WindowFromPoint takes screen coordinates. Only
// direct children are searched, and Parent itself is returned when the point lies inside it but on
// none of them.
HWND ChildWindowFromPointEx(HWND Parent, TPoint P, UINT Flags);
BOOL GetCursorPos(TPoint* P);
TPoint GetCursorPos();
BOOL SetCursorPos(int X, int Y);
// Null removes the limit. The cursor is shared by the whole screen, so whoever confines it has to
// release it again.
BOOL ClipCursor(const TRect* R);
BOOL GetClipCursor(TRect* R);
// WM_MOUSELEAVE once the mouse leaves the window (or its client area's owner
// changes); WM_MOUSEHOVER after HoverTime ms without moving. One tracked window.
constexpr DWORD TME_HOVER = 0x1;
constexpr DWORD TME_LEAVE = 0x2;
constexpr DWORD TME_NONCLIENT = 0x10;
// With this flag the call fills Event with the current tracking request instead of starting one,
// which is why TrackMouseEvent takes a non-const pointer.
constexpr DWORD TME_QUERY = 0x40000000;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;
struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = HOVER_DEFAULT;
};
// A request is used up when its message is delivered. To be told about the next leave or hover,
// call it again, usually from the mouse-move handler.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* Event);
// Packed like an LPARAM position in screen coordinates. The halves are signed, so use GET_X_LPARAM
// and GET_Y_LPARAM or points left of or above the origin turn into large positive numbers.
DWORD GetMessagePos();
// A millisecond tick that wraps and can turn negative. Measure intervals by subtracting in
// unsigned arithmetic; comparing two times with < goes wrong around the wrap.
LONG GetMessageTime();

// ---- Messages ----------------------------------------------------------------------
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;
constexpr UINT QS_KEY = 0x1;
constexpr UINT QS_MOUSEMOVE = 0x2;
constexpr UINT QS_MOUSEBUTTON = 0x4;
constexpr UINT QS_POSTMESSAGE = 0x8;
constexpr UINT QS_TIMER = 0x10;
constexpr UINT QS_PAINT = 0x20;
constexpr UINT QS_SENDMESSAGE = 0x40;
constexpr UINT QS_HOTKEY = 0x80;
// Outside QS_ALLINPUT, which is 0xFF, so a caller that wants this bit must add it by name.
constexpr UINT QS_ALLPOSTMESSAGE = 0x100;
constexpr UINT QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr UINT QS_INPUT = QS_MOUSE | QS_KEY;
// Works out to 0xBF: everything in QS_ALLINPUT except QS_SENDMESSAGE, 0x40.
constexpr UINT QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
constexpr UINT QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;
LRESULT SendMessageW(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
inline LRESULT SendMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  return SendMessageW(Wnd, Msg, WParam, LParam);
}
// Returns before the message is handled, so a pointer in WParam or LParam must not refer to a
// local variable of the poster. SendMessage waits for the result and has no such limit.
BOOL PostMessageW(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
inline BOOL PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  return PostMessageW(Wnd, Msg, WParam, LParam);
}
// Such a message carries a null window handle, so DispatchMessage has no window procedure to give
// it to. The receiving loop has to recognise it before dispatching.
BOOL PostThreadMessageW(DWORD ThreadId, UINT Msg, WPARAM WParam, LPARAM LParam);
inline BOOL PostThreadMessage(DWORD ThreadId, UINT Msg, WPARAM WParam, LPARAM LParam) {
  return PostThreadMessageW(ThreadId, Msg, WParam, LParam);
}
// Only asks the loop to stop: GetMessage later returns 0 for the WM_QUIT message, whose wParam
// holds ExitCode. Code after this call still runs.
void PostQuitMessage(int ExitCode);
// A filter of 0 to 0 lets all messages through. The result says whether a message was found, so
// WM_QUIT also gives non-zero here and must be checked by its number, unlike with GetMessage.
BOOL PeekMessageW(MSG* Msg, HWND Wnd, UINT FilterMin, UINT FilterMax, UINT RemoveMsg);
inline BOOL PeekMessage(MSG* Msg, HWND Wnd, UINT FilterMin, UINT FilterMax, UINT RemoveMsg) {
  return PeekMessageW(Msg, Wnd, FilterMin, FilterMax, RemoveMsg);
}
// Waits for a message. Returns 0 for WM_QUIT, else non-zero. In headless mode a wait
// that no input can end passes virtual time to the next timer; with no timer (and
// no other thread posting within two seconds) it raises EInvalidOperation rather
// than hang.
BOOL GetMessageW(MSG* Msg, HWND Wnd, UINT FilterMin, UINT FilterMax);
inline BOOL GetMessage(MSG* Msg, HWND Wnd, UINT FilterMin, UINT FilterMax) {
  return GetMessageW(Msg, Wnd, FilterMin, FilterMax);
}
BOOL WaitMessage();
// Call it after TranslateMessage for the same message, so that the character message is already
// queued while the key is being handled.
LRESULT DispatchMessageW(const MSG* Msg);
inline LRESULT DispatchMessage(const MSG* Msg) { return DispatchMessageW(Msg); }
// WM_KEYDOWN/WM_SYSKEYDOWN that produce a character post WM_CHAR/WM_SYSCHAR.
BOOL TranslateMessage(const MSG* Msg);
LRESULT DefWindowProcW(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
inline LRESULT DefWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}
// Use this for a procedure obtained from GetWindowLong or SetWindowLong instead of calling the
// pointer directly; the platform may return a value there that only this function can interpret.
LRESULT CallWindowProcW(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
inline LRESULT CallWindowProc(WNDPROC Proc, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  return CallWindowProcW(Proc, Wnd, Msg, WParam, LParam);
}
// The high half tells which kinds are in the queue now, the low half which arrived since the last
// call. Test HIWORD of the result to learn whether something is waiting.
DWORD GetQueueStatus(UINT Flags);
BOOL InSendMessage();
// The same name gives the same number each time. It is known only at run time, so it can't be a
// case label and needs an if in the window procedure.
UINT RegisterWindowMessageW(const String& Name);
inline UINT RegisterWindowMessage(const String& Name) { return RegisterWindowMessageW(Name); }
// Dialog navigation used by modeless dialogs: handles Tab/arrows/Enter/Esc for Dlg.
BOOL IsDialogMessageW(HWND Dlg, MSG* Msg);
// Call it before TranslateMessage and DispatchMessage. A non-zero result means the message has
// been dealt with, and passing it on would handle the key twice.
inline BOOL IsDialogMessage(HWND Dlg, MSG* Msg) { return IsDialogMessageW(Dlg, Msg); }

// What RunPending (virtual time, injected input) and modal helpers use to run the
// pending messages. The gui layer installs TApplication's loop step here so its
// message hooks see every message; the default peeks, translates and dispatches.
// The step returns false when no message was handled.
using TMessagePumpStep = std::function<bool()>;
// Being a std::function, the step can carry captured state, unlike the plain-pointer callbacks
// elsewhere here. Anything it captures by reference must outlive its installation.
void SetMessagePumpStep(TMessagePumpStep Step);
// Runs pending messages (and paints) until none are left.
void ProcessPendingMessages();
// Headless modal windows: the gui layer calls this when a modal window opens so the
// backend's hook can answer it.
void NotifyModalWindowOpening(HWND Wnd);

// ---- Timers ------------------------------------------------------------------------
constexpr UINT USER_TIMER_MINIMUM = 10;
// The largest positive 32-bit int, in milliseconds a little under 25 days.
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;
// Interval 0 is raised to USER_TIMER_MINIMUM, as the platform does: a timer never
// fires at every pass of the loop.
UINT_PTR SetTimer(HWND Wnd, UINT_PTR IDEvent, UINT Elapse, TIMERPROC TimerFunc);
// Wnd and IDEvent together name the timer. For a timer set without a window, pass the id that
// SetTimer returned, not the one given to it. On the platform a WM_TIMER already queued may still
// arrive afterwards.
BOOL KillTimer(HWND Wnd, UINT_PTR IDEvent);
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT Ms);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT Ms);

// ---- Focus, activation, capture ---------------------------------------------------
HWND SetFocus(HWND Wnd);
HWND GetFocus();
HWND SetActiveWindow(HWND Wnd);
// The active window is that of the calling thread and is null when another thread's window is
// active. GetForegroundWindow is not tied to the caller's thread.
HWND GetActiveWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND Wnd);
// Returns the window that had the capture before, if there was one. Only one window holds it at a
// time, so pair this with ReleaseCapture and be ready to lose it earlier to another caller.
HWND SetCapture(HWND Wnd);
BOOL ReleaseCapture();
HWND GetCapture();

// ---- Painting ----------------------------------------------------------------------
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  // Non-zero means the background has not been erased yet and the painting code must do it.
  BOOL fErase = FALSE;
  TRect rcPaint;
  BOOL fRestore = FALSE;
  BOOL fIncUpdate = FALSE;
  BYTE rgbReserved[32] = {};
};
using TPaintStruct = PAINTSTRUCT;
// Taking the DC also marks the update region as valid. A WM_PAINT handler that skips this call and
// does not validate by other means gets WM_PAINT again and again. Each call needs an EndPaint with
// the same struct.
HDC BeginPaint(HWND Wnd, PAINTSTRUCT* Paint);
BOOL EndPaint(HWND Wnd, const PAINTSTRUCT* Paint);
// Draws nothing: it adds to the update region, and painting comes later in one WM_PAINT, so
// several calls in a row cost one repaint. A null R means the whole client area.
BOOL InvalidateRect(HWND Wnd, const TRect* R, BOOL Erase);
BOOL InvalidateRgn(HWND Wnd, HRGN Rgn, BOOL Erase);
BOOL ValidateRect(HWND Wnd, const TRect* R);
BOOL ValidateRgn(HWND Wnd, HRGN Rgn);
// Ask before BeginPaint, which empties the update region; afterwards use rcPaint.
BOOL GetUpdateRect(HWND Wnd, TRect* R, BOOL Erase);
int GetUpdateRgn(HWND Wnd, HRGN Rgn, BOOL Erase);
// Sends WM_PAINT straight to the window procedure, ahead of queued messages, and does nothing when
// there is nothing to update. Invalidate first if a repaint is wanted.
BOOL UpdateWindow(HWND Wnd);
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;
// Invalidates and repaints in one call when the flags ask for both: 0x0001 | 0x0080 | 0x0100 =
// 0x0181 covers the window and its children at once. With Update and UpdateRgn both null the whole
// client area is meant.
BOOL RedrawWindow(HWND Wnd, const TRect* Update, HRGN UpdateRgn, UINT Flags);
constexpr UINT SW_SCROLLCHILDREN = 0x0001;
// The scroll flags share the SW_ prefix with the show commands but not their meaning: this is 2,
// as is SW_SHOWMINIMIZED. Pass them to ScrollWindowEx only.
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
constexpr UINT SW_SMOOTHSCROLL = 0x0010;
// Moves the pixels of the client area (or of Scroll) by (DX, DY), invalidates what
// is uncovered, and moves child windows with them.
BOOL ScrollWindow(HWND Wnd, int DX, int DY, const TRect* Scroll, const TRect* Clip);
// Unlike ScrollWindow, it moves children only with SW_SCROLLCHILDREN and invalidates the uncovered
// part only with SW_INVALIDATE. Update and UpdateRect are outputs for that part, and either may be
// null.
int ScrollWindowEx(HWND Wnd, int DX, int DY, const TRect* Scroll, const TRect* Clip, HRGN Update,
                   TRect* UpdateRect, UINT Flags);
BOOL ScrollDC(HDC DC, int DX, int DY, const TRect* Scroll, const TRect* Clip, HRGN Update, TRect* UpdateRect);
// While a window is locked, drawing into it (except through GetDCEx with
// DCX_LOCKWINDOWUPDATE) is discarded and it gets no WM_PAINT; unlocking repaints it.
// One window at a time; locking another while one is locked fails.
BOOL LockWindowUpdate(HWND Wnd);
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_NORESETATTRS = 0x00000004;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
constexpr DWORD DCX_EXCLUDEUPDATE = 0x00000100;
constexpr DWORD DCX_INTERSECTUPDATE = 0x00000200;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
constexpr DWORD DCX_VALIDATE = 0x00200000;
HDC GetDC(HWND Wnd);
HDC GetWindowDC(HWND Wnd);
// Clip is used only with DCX_INTERSECTRGN or DCX_EXCLUDERGN, which decide whether drawing is kept
// inside the region or out of it.
HDC GetDCEx(HWND Wnd, HRGN Clip, DWORD Flags);
// Ends a GetDC, GetWindowDC or GetDCEx and takes the same window. These DCs are returned here, not
// deleted, and the handle must not be used afterwards.
int ReleaseDC(HWND Wnd, HDC DC);
HWND WindowFromDC(HDC DC);
// Test helper: paints any pending updates of Wnd's top-level window and writes the
// window (frame included) as a PNG file. False if the window or the file fails.
BOOL SaveWindowToPng(HWND Wnd, const String& FileName);
// The part of the screen in Area as the user would see it (all windows, popups on top).
BOOL SaveScreenToPng(const TRect& Area, const String& FileName);

// ---- Caret -------------------------------------------------------------------------
// One caret per thread; shown only while its window has the focus... as the
// platform: it belongs to the window that created it and blinks at the caret blink
// time (virtual time headless).
BOOL CreateCaret(HWND Wnd, HBITMAP Bitmap, int Width, int Height);
BOOL DestroyCaret();
// Hiding adds up: two HideCaret calls need two ShowCaret calls. A newly created caret starts
// hidden, so it needs one ShowCaret first.
BOOL ShowCaret(HWND Wnd);
BOOL HideCaret(HWND Wnd);
BOOL SetCaretPos(int X, int Y);
BOOL GetCaretPos(TPoint* P);
// Test view of the caret: its window, position, size, show count (visible at > 0),
// and whether it is drawn right now (blink phase).
struct TCaretState {
  HWND Wnd = nullptr;
  TPoint Pos;
  int Width = 0, Height = 0;
  int ShowCount = 0;
  // Changes with each blink, so it can be false while the caret is enabled. A check that should
  // not depend on timing reads ShowCount instead.
  bool Drawn = false;
};
TCaretState GetCaretState();

// ---- Cursors and icons --------------------------------------------------------------
// Predefined cursors by the platform's ids (MAKEINTRESOURCE values).
constexpr std::uintptr_t IDC_ARROW = 32512;
constexpr std::uintptr_t IDC_IBEAM = 32513;
constexpr std::uintptr_t IDC_WAIT = 32514;
constexpr std::uintptr_t IDC_CROSS = 32515;
constexpr std::uintptr_t IDC_UPARROW = 32516;
constexpr std::uintptr_t IDC_SIZE = 32640;
constexpr std::uintptr_t IDC_ICON = 32641;
constexpr std::uintptr_t IDC_SIZENWSE = 32642;
constexpr std::uintptr_t IDC_SIZENESW = 32643;
constexpr std::uintptr_t IDC_SIZEWE = 32644;
constexpr std::uintptr_t IDC_SIZENS = 32645;
constexpr std::uintptr_t IDC_SIZEALL = 32646;
constexpr std::uintptr_t IDC_NO = 32648;
constexpr std::uintptr_t IDC_HAND = 32649;
constexpr std::uintptr_t IDC_APPSTARTING = 32650;
constexpr std::uintptr_t IDC_HELP = 32651;
// Icon ids overlap cursor ids: 32512 is both this and IDC_ARROW. The number alone does not tell
// the kind; LoadIcon or LoadCursor does.
constexpr std::uintptr_t IDI_APPLICATION = 32512;
constexpr std::uintptr_t IDI_HAND = 32513;
constexpr std::uintptr_t IDI_QUESTION = 32514;
constexpr std::uintptr_t IDI_EXCLAMATION = 32515;
constexpr std::uintptr_t IDI_ASTERISK = 32516;
constexpr std::uintptr_t IDI_WINLOGO = 32517;
constexpr std::uintptr_t IDI_WARNING = IDI_EXCLAMATION;
constexpr std::uintptr_t IDI_ERROR = IDI_HAND;
constexpr std::uintptr_t IDI_INFORMATION = IDI_ASTERISK;
HCURSOR LoadCursorW(HINSTANCE Instance, std::uintptr_t Id);
inline HCURSOR LoadCursor(HINSTANCE Instance, std::uintptr_t Id) { return LoadCursorW(Instance, Id); }
HICON LoadIconW(HINSTANCE Instance, std::uintptr_t Id);
inline HICON LoadIcon(HINSTANCE Instance, std::uintptr_t Id) { return LoadIconW(Instance, Id); }
// A cursor from a bitmap's pixels (hot spot given); the gui layer's custom cursors.
HCURSOR CreateCursorFromBitmap(HBITMAP Color, int HotX, int HotY);
HICON CreateIconFromBitmaps(HBITMAP Color, HBITMAP Mask);
// Meant for cursors the program made. The predefined ones from LoadCursor are shared and should
// not be destroyed.
BOOL DestroyCursor(HCURSOR Cursor);
BOOL DestroyIcon(HICON Icon);
HCURSOR CopyCursor(HCURSOR Cursor);
HICON CopyIcon(HICON Icon);
BOOL DrawIcon(HDC DC, int X, int Y, HICON Icon);
constexpr UINT DI_MASK = 1;
constexpr UINT DI_IMAGE = 2;
// The sum of DI_MASK and DI_IMAGE, which gives the usual transparent drawing; either one alone
// draws half of the icon.
constexpr UINT DI_NORMAL = 3;
constexpr UINT DI_COMPAT = 4;
constexpr UINT DI_DEFAULTSIZE = 8;
// A CX or CY of 0 means the system icon size when DI_DEFAULTSIZE is set and the icon's own size
// when it is not.
BOOL DrawIconEx(HDC DC, int X, int Y, HICON Icon, int CX, int CY, UINT StepIfAniCur, HBRUSH FlickerFree, UINT Flags);
struct ICONINFO {
  // FALSE marks a cursor; only then do the two hot spot fields count, since an icon's hot spot is
  // its centre.
  BOOL fIcon = TRUE;
  DWORD xHotspot = 0, yHotspot = 0;
  HBITMAP hbmMask = nullptr;
  HBITMAP hbmColor = nullptr;
};
// The caller owns the bitmaps it gets, as on the platform.
BOOL GetIconInfo(HICON Icon, ICONINFO* Info);
// Lasts only until the next mouse move over a window that sets its own cursor. For a lasting
// change, answer WM_SETCURSOR. The result is the previous cursor.
HCURSOR SetCursor(HCURSOR Cursor);
HCURSOR GetCursor();
// Show count: the cursor is shown while it is >= 0.
int ShowCursor(BOOL Show);

// ---- Keyboard ---------------------------------------------------------------------
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_CANCEL = 0x03;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
// The Alt key. Keys held with it normally arrive as WM_SYSKEYDOWN rather than WM_KEYDOWN.
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_KANA = 0x15;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_CONVERT = 0x1C;
constexpr UINT VK_NONCONVERT = 0x1D;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SELECT = 0x29;
constexpr UINT VK_PRINT = 0x2A;
constexpr UINT VK_EXECUTE = 0x2B;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_HELP = 0x2F;
// Letters and the top-row digits have no constants: their codes are the characters themselves, 'A'
// to 'Z' and '0' to '9'.
constexpr UINT VK_LWIN = 0x5B;
constexpr UINT VK_RWIN = 0x5C;
constexpr UINT VK_APPS = 0x5D;
// The ten codes run without a gap, so Key - VK_NUMPAD0 is the digit: 0x67 - 0x60 = 7. The platform
// sends them only while Num Lock is on; otherwise the same keys arrive as arrows, Home, End and so
// on.
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_NUMPAD1 = 0x61;
constexpr UINT VK_NUMPAD2 = 0x62;
constexpr UINT VK_NUMPAD3 = 0x63;
constexpr UINT VK_NUMPAD4 = 0x64;
constexpr UINT VK_NUMPAD5 = 0x65;
constexpr UINT VK_NUMPAD6 = 0x66;
constexpr UINT VK_NUMPAD7 = 0x67;
constexpr UINT VK_NUMPAD8 = 0x68;
constexpr UINT VK_NUMPAD9 = 0x69;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SEPARATOR = 0x6C;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F3 = 0x72;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F6 = 0x75;
constexpr UINT VK_F7 = 0x76;
constexpr UINT VK_F8 = 0x77;
constexpr UINT VK_F9 = 0x78;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F11 = 0x7A;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
// The left and right codes are for the key state functions. Key messages carry the plain VK_SHIFT,
// VK_CONTROL or VK_MENU.
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
// The numbered OEM codes depend on the keyboard layout; on a US keyboard this is the ;: key. The
// plus, comma, minus and period codes below mean those characters on any layout.
constexpr UINT VK_OEM_1 = 0xBA;
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_OEM_2 = 0xBF;
constexpr UINT VK_OEM_3 = 0xC0;
constexpr UINT VK_OEM_4 = 0xDB;
constexpr UINT VK_OEM_5 = 0xDC;
constexpr UINT VK_OEM_6 = 0xDD;
constexpr UINT VK_OEM_7 = 0xDE;
constexpr UINT VK_PROCESSKEY = 0xE5;
// High bit set (negative) while down; low bit toggles (Caps Lock, Num Lock).
SHORT GetKeyState(int VirtualKey);
// Reads the key as it is at this moment, while GetKeyState matches the message being handled.
// Inside a message handler prefer GetKeyState, or a quick release may be seen too early.
SHORT GetAsyncKeyState(int VirtualKey);
BOOL GetKeyboardState(BYTE* KeyState);  // 256 bytes
BOOL SetKeyboardState(const BYTE* KeyState);
// Character of a key with the given state on the US layout (0 if none); Result as ToUnicode.
int ToUnicode(UINT VirtualKey, UINT ScanCode, const BYTE* KeyState, Char* Buffer, int BufferSize, UINT Flags);
// The low byte is the key and the high byte the modifiers: 1 Shift, 2 Ctrl, 4 Alt. 'A' gives
// 0x0141, Shift plus key 0x41. A character no key produces gives -1, so check for that before
// splitting the value.
SHORT VkKeyScanW(Char Ch);
inline SHORT VkKeyScan(Char Ch) { return VkKeyScanW(Ch); }
constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VK_TO_CHAR = 2;
UINT MapVirtualKeyW(UINT Code, UINT MapType);
inline UINT MapVirtualKey(UINT Code, UINT MapType) { return MapVirtualKeyW(Code, MapType); }
// LParam is that of a key message, not a virtual key: the scan code sits in bits 16 to 23 and the
// extended-key flag in bit 24. A bare scan code must be shifted left by 16 first.
int GetKeyNameTextW(LONG LParam, Char* Buffer, int Size);
HKL GetKeyboardLayout(DWORD ThreadId);
BOOL MessageBeep(UINT Type);

// ---- Scroll bars --------------------------------------------------------------------
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
// Works out to 0x17 and leaves out SIF_DISABLENOSCROLL, 0x08, which is a behaviour option rather
// than a field to read or write.
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr UINT ESB_ENABLE_BOTH = 0;
constexpr UINT ESB_DISABLE_BOTH = 3;
// Left and up share the value 1, right and down the value 2. The bar named in the call decides
// which arrow is meant.
constexpr UINT ESB_DISABLE_LEFT = 1;
constexpr UINT ESB_DISABLE_RIGHT = 2;
constexpr UINT ESB_DISABLE_UP = 1;
constexpr UINT ESB_DISABLE_DOWN = 2;
struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  // Selects the fields that take part, for reading as well as writing. Left at 0, none are
  // transferred, so set it before each call.
  UINT fMask = 0;
  int nMin = 0;
  // Inclusive, and the page shortens the reach: the last position is nMax - nPage + 1. For 100
  // lines with 10 in view, use nMin 0, nMax 99, nPage 10, and nPos goes up to 90.
  int nMax = 0;
  // Unsigned, unlike its neighbours: an expression that mixes it with them is computed unsigned,
  // and a negative result turns into a huge number. Cast it to int first.
  UINT nPage = 0;
  int nPos = 0;
  // The thumb position during a drag, for reading only. It has the full 32 bits, while the scroll
  // message itself carries just 16, so long ranges need this field.
  int nTrackPos = 0;
};
using TScrollInfo = SCROLLINFO;
// Returns the position after it has been limited to the range, which may differ from the nPos
// passed in. SetScrollPos returns the previous position instead.
int SetScrollInfo(HWND Wnd, int Bar, const SCROLLINFO* Info, BOOL Redraw);
BOOL GetScrollInfo(HWND Wnd, int Bar, SCROLLINFO* Info);
int SetScrollPos(HWND Wnd, int Bar, int Pos, BOOL Redraw);
int GetScrollPos(HWND Wnd, int Bar);
BOOL SetScrollRange(HWND Wnd, int Bar, int Min, int Max, BOOL Redraw);
BOOL GetScrollRange(HWND Wnd, int Bar, int* Min, int* Max);
BOOL ShowScrollBar(HWND Wnd, int Bar, BOOL Show);
BOOL EnableScrollBar(HWND Wnd, UINT Bar, UINT Arrows);

// Flat scroll bars (the common controls' routines): the same bars, drawn flat.
BOOL InitializeFlatSB(HWND Wnd);
BOOL UninitializeFlatSB(HWND Wnd);
int FlatSB_SetScrollInfo(HWND Wnd, int Bar, const SCROLLINFO* Info, BOOL Redraw);
BOOL FlatSB_GetScrollInfo(HWND Wnd, int Bar, SCROLLINFO* Info);
int FlatSB_SetScrollPos(HWND Wnd, int Bar, int Pos, BOOL Redraw);
int FlatSB_GetScrollPos(HWND Wnd, int Bar);
BOOL FlatSB_SetScrollRange(HWND Wnd, int Bar, int Min, int Max, BOOL Redraw);
BOOL FlatSB_ShowScrollBar(HWND Wnd, int Bar, BOOL Show);
BOOL FlatSB_EnableScrollBar(HWND Wnd, UINT Bar, UINT Arrows);

// ---- System metrics, colours, parameters ------------------------------------------
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYVTHUMB = 9;
constexpr int SM_CXHTHUMB = 10;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYKANJIWINDOW = 18;
constexpr int SM_MOUSEPRESENT = 19;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_DEBUG = 22;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
// The size of the area in which the second click must fall to count as a double click;
// GetDoubleClickTime gives the matching time limit.
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXICONSPACING = 38;
constexpr int SM_CYICONSPACING = 39;
constexpr int SM_MENUDROPALIGNMENT = 40;
constexpr int SM_DBCSENABLED = 42;
constexpr int SM_CMOUSEBUTTONS = 43;
// Another name for SM_CXDLGFRAME, as the next three are for the height and the sizing frame. Two
// names for one number can't both be case labels in a switch.
constexpr int SM_CXFIXEDFRAME = 7;
constexpr int SM_CYFIXEDFRAME = 8;
constexpr int SM_CXSIZEFRAME = 32;
constexpr int SM_CYSIZEFRAME = 33;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CYSMCAPTION = 51;
constexpr int SM_CXSMSIZE = 52;
constexpr int SM_CYSMSIZE = 53;
constexpr int SM_CXMENUSIZE = 54;
constexpr int SM_CYMENUSIZE = 55;
constexpr int SM_CXMAXTRACK = 59;
constexpr int SM_CYMAXTRACK = 60;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;
constexpr int SM_MOUSEWHEELPRESENT = 75;
// The origin of the area spanned by all monitors, negative when one stands to the left of or above
// the primary. Don't take 0 as the smallest screen coordinate.
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_CMONITORS = 80;
constexpr int SM_CXFOCUSBORDER = 83;
constexpr int SM_CYFOCUSBORDER = 84;
int GetSystemMetrics(int Index);
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_DESKTOP = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHIGHLIGHT = 20;
constexpr int COLOR_3DHILIGHT = 20;
constexpr int COLOR_BTNHILIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;
// The last valid index, not a count: it equals COLOR_MENUBAR, so a table of all system colours
// needs 31 entries.
constexpr int COLOR_ENDCOLORS = 30;
// An index out of range gives 0 on the platform, which is also black, so the result can't be used
// to detect a bad index.
COLORREF GetSysColor(int Index);
// A stock solid brush of the system colour (never deleted).
HBRUSH GetSysColorBrush(int Index);
// Elements and Values run in parallel and must each hold Count entries: Values[I] is the new
// colour for index Elements[I].
BOOL SetSysColors(int Count, const int* Elements, const COLORREF* Values);
constexpr UINT SPI_GETBORDER = 0x0005;
constexpr UINT SPI_GETKEYBOARDSPEED = 0x000A;
constexpr UINT SPI_ICONHORIZONTALSPACING = 0x000D;
constexpr UINT SPI_GETSCREENSAVETIMEOUT = 0x000E;
constexpr UINT SPI_GETKEYBOARDDELAY = 0x0016;
constexpr UINT SPI_GETICONTITLEWRAP = 0x0019;
constexpr UINT SPI_GETMENUDROPALIGNMENT = 0x001B;
constexpr UINT SPI_GETDRAGFULLWINDOWS = 0x0026;
constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;
constexpr UINT SPI_GETWORKAREA = 0x0030;
constexpr UINT SPI_GETICONTITLELOGFONT = 0x001F;
constexpr UINT SPI_GETWHEELSCROLLLINES = 0x0068;
constexpr UINT SPI_GETMENUANIMATION = 0x1002;
constexpr UINT SPI_GETCOMBOBOXANIMATION = 0x1004;
constexpr UINT SPI_GETLISTBOXSMOOTHSCROLLING = 0x1006;
constexpr UINT SPI_GETGRADIENTCAPTIONS = 0x1008;
constexpr UINT SPI_GETKEYBOARDCUES = 0x100A;
constexpr UINT SPI_GETHOTTRACKING = 0x100E;
constexpr UINT SPI_GETMENUFADE = 0x1012;
constexpr UINT SPI_GETSELECTIONFADE = 0x1014;
constexpr UINT SPI_GETTOOLTIPANIMATION = 0x1016;
constexpr UINT SPI_GETTOOLTIPFADE = 0x1018;
constexpr UINT SPI_GETFLATMENU = 0x1022;
constexpr UINT SPI_GETDROPSHADOW = 0x1024;
constexpr UINT SPI_GETFOCUSBORDERWIDTH = 0x200E;
constexpr UINT SPI_GETFOCUSBORDERHEIGHT = 0x2010;
// SPI_GETWORKAREA fills a TRect; SPI_GETWHEELSCROLLLINES and the other GET values
// an UINT (or a BOOL); SPI_GETNONCLIENTMETRICS and SPI_GETICONTITLELOGFONT fill the
// structs of Gdi.h (NONCLIENTMETRICSW, LOGFONTW).
BOOL SystemParametersInfoW(UINT Action, UINT Param, void* Value, UINT WinIni);
// Value is untyped, so nothing checks that the variable fits the action; one that is too small is
// written past its end. For structs that carry a size field, set that field before the call.
inline BOOL SystemParametersInfo(UINT Action, UINT Param, void* Value, UINT WinIni) {
  return SystemParametersInfoW(Action, Param, Value, WinIni);
}

// ---- Rectangles, the platform's pointer forms ----------------------------------------
BOOL SetRect(TRect* R, int Left, int Top, int Right, int Bottom);
BOOL SetRectEmpty(TRect* R);
BOOL CopyRect(TRect* Dst, const TRect* Src);
// Returns FALSE and empties Dst when there is no common area. Rectangles that merely touch don't
// overlap: 0 to 10 and 10 to 20 share nothing.
BOOL IntersectRect(TRect* Dst, const TRect* R1, const TRect* R2);
// The smallest rectangle around both, which can cover area in neither. An empty rectangle is
// ignored, so it does not stretch the result to its corner.
BOOL UnionRect(TRect* Dst, const TRect* R1, const TRect* R2);
// The result must be a rectangle, so R2 is taken off only if it spans R1 fully in one direction.
// (0, 0, 100, 100) less (50, 0, 100, 100) leaves (0, 0, 50, 100); less (50, 50, 100, 100) it stays
// whole.
BOOL SubtractRect(TRect* Dst, const TRect* R1, const TRect* R2);
BOOL OffsetRect(TRect* R, int DX, int DY);
// Moves each side, so the width grows by twice DX. Negative values shrink, and shrinking by more
// than half the size leaves the edges crossed, which counts as empty.
BOOL InflateRect(TRect* R, int DX, int DY);
// The left and top edges are inside, the right and bottom ones outside: (0, 0, 10, 10) contains
// (9, 9) but not (10, 10). Adjacent rectangles therefore never both claim a point.
BOOL PtInRect(const TRect* R, TPoint P);
BOOL IsRectEmpty(const TRect* R);
// Compares the four coordinates, so two empty rectangles at different places are not equal. Use
// IsRectEmpty to ask about emptiness.
BOOL EqualRect(const TRect* R1, const TRect* R2);
