// The platform's Windows unit: the OS API the rest of the system is written
// against, emulated over our own window manager, GDI and a backend (headless or X11).
// The declarations live in smaller headers by area; this header gathers them.
#pragma once

#include <functional>

#include "platform/win/ActiveX.h"
#include "platform/win/Clipboard.h"
#include "platform/win/Gdi.h"
#include "platform/win/Imm.h"
#include "platform/win/Messages.h"
#include "platform/win/WinTypes.h"
#include "platform/win/ShellAPI.h"
#include "platform/win/WinUser.h"

// Unit start-up: connects the window manager to the backend, so input injected or
// received before the first window is not lost.
void Windows_Initialize();

// ---- Kernel: time, threads -------------------------------------------------------

// Milliseconds since an arbitrary origin, wrapping at 2^32. Virtual in headless mode:
// it moves only when a test advances the clock (or code calls Sleep).
DWORD GetTickCount();
UInt64 GetTickCount64();
// Headless: advances the virtual clock by Milliseconds.
void Sleep(DWORD Milliseconds);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// The thread that first started the window manager (the user-interface thread).
DWORD MainThreadId();
DWORD GetLastError();
void SetLastError(DWORD Code);

// ---- Message boxes ---------------------------------------------------------------

enum : UINT {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_CANCELTRYCONTINUE = 0x6,
  MB_TYPEMASK = 0xF,
  MB_ICONHAND = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
  MB_ICONMASK = 0xF0,
  MB_DEFBUTTON1 = 0x0,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_DEFBUTTON4 = 0x300,
  MB_DEFMASK = 0xF00,
  MB_APPLMODAL = 0x0,
  MB_SYSTEMMODAL = 0x1000,
  MB_TASKMODAL = 0x2000,
  MB_HELP = 0x4000,
  MB_NOFOCUS = 0x8000,
  MB_SETFOREGROUND = 0x10000,
  MB_DEFAULT_DESKTOP_ONLY = 0x20000,
  MB_TOPMOST = 0x40000,
  MB_RIGHT = 0x80000,
  MB_RTLREADING = 0x100000,
};

enum : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
  IDCLOSE = 8,
  IDHELP = 9,
  IDTRYAGAIN = 10,
  IDCONTINUE = 11,
};

// Shows a message box and returns the id of the button chosen. Headless, the
// backend records the box and its modal hook answers (0 from the hook means the
// default button, MB_DEFBUTTONn of the button set: IDOK for MB_OK).
int MessageBoxW(HWND Wnd, const String& Text, const String& Caption, UINT Type);
int MessageBoxA(HWND Wnd, const AnsiString& Text, const AnsiString& Caption, UINT Type);
inline int MessageBox(HWND Wnd, const String& Text, const String& Caption, UINT Type) {
  return MessageBoxW(Wnd, Text, Caption, Type);
}
// The handler behind MessageBoxW. The gui layer installs one that shows a real
// dialog; passing an empty handler restores the default (the backend's modal hook
// headless, a line on standard error otherwise).
using TMessageBoxHandler = std::function<int(HWND Wnd, const String& Text, const String& Caption, UINT Type)>;
void SetMessageBoxHandler(TMessageBoxHandler Handler);
int DefaultMessageBoxHandler(HWND Wnd, const String& Text, const String& Caption, UINT Type);
// The button a message box of this type answers when nothing chooses one.
int MessageBoxDefaultButton(UINT Type);

// ---- Dynamic libraries -----------------------------------------------------------

// Executable image signatures ("MZ", "PE\0\0"), for code that inspects image files.
constexpr WORD IMAGE_DOS_SIGNATURE = 0x5A4D;
constexpr DWORD IMAGE_NT_SIGNATURE = 0x00004550;

// Over dlopen: a name without a path is searched as the system's loader does;
// "name.dll" is also tried as "libname.so" when the name itself is not found.
HMODULE LoadLibraryW(const String& FileName);
inline HMODULE LoadLibrary(const String& FileName) { return LoadLibraryW(FileName); }
FARPROC GetProcAddress(HMODULE Module, const AnsiString& ProcName);
BOOL FreeLibrary(HMODULE Module);
// The loader's last error text after a failed LoadLibrary/GetProcAddress.
String LastLibraryError();
