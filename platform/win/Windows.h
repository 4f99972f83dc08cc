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

constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFBUTTON4 = 0x300;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_APPLMODAL = 0x0;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_HELP = 0x4000;
constexpr UINT MB_NOFOCUS = 0x8000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_DEFAULT_DESKTOP_ONLY = 0x20000;
constexpr UINT MB_TOPMOST = 0x40000;
constexpr UINT MB_RIGHT = 0x80000;
constexpr UINT MB_RTLREADING = 0x100000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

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
