// Basic types of the platform's OS API: scalar aliases, handles, MSG and TMessage.
//
// Handles are distinct pointer types so overloads and mix-ups are caught by the
// compiler, but they are never dereferenced: their value is an id issued by the
// window manager or the GDI object table, so a stale handle is detected by lookup
// (IsWindow, GetObjectType) instead of touching freed memory. GDI handles derive
// from HGDIOBJ so they pass to SelectObject/DeleteObject without a cast; going back
// (`(HBRUSH)SelectObject(...)`) needs the usual cast.
#pragma once

#include <cstdint>

#include "platform/rtl/System.h"
#include "platform/rtl/Types.h"

using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using ATOM = std::uint16_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = std::int32_t;
using COLORREF = DWORD;
using LPVOID = void*;
using LPCVOID = const void*;
using HANDLE = void*;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

#define ZEL_DECLARE_HANDLE(Name) \
  struct Name##__ {};            \
  using Name = Name##__*;
#define ZEL_DECLARE_GDI_HANDLE(Name)  \
  struct Name##__ : HGDIOBJ__ {};     \
  using Name = Name##__*;

ZEL_DECLARE_HANDLE(HWND)
ZEL_DECLARE_HANDLE(HDC)
ZEL_DECLARE_HANDLE(HGDIOBJ)
ZEL_DECLARE_GDI_HANDLE(HBRUSH)
ZEL_DECLARE_GDI_HANDLE(HPEN)
ZEL_DECLARE_GDI_HANDLE(HFONT)
ZEL_DECLARE_GDI_HANDLE(HBITMAP)
ZEL_DECLARE_GDI_HANDLE(HRGN)
ZEL_DECLARE_GDI_HANDLE(HPALETTE)
ZEL_DECLARE_HANDLE(HMENU)
ZEL_DECLARE_HANDLE(HICON)
ZEL_DECLARE_HANDLE(HINSTANCE)
ZEL_DECLARE_HANDLE(HIMC)
ZEL_DECLARE_HANDLE(HKL)
using HCURSOR = HICON;
using HMODULE = HINSTANCE;

#undef ZEL_DECLARE_HANDLE
#undef ZEL_DECLARE_GDI_HANDLE

// Handle <-> id. Ids are small integers; 0 is the null handle.
template <class H>
inline H HandleFromId(std::uintptr_t Id) {
  return reinterpret_cast<H>(Id);
}
template <class H>
inline std::uintptr_t HandleId(H Handle) {
  return reinterpret_cast<std::uintptr_t>(Handle);
}

using RECT = TRect;
using POINT = TPoint;
using SIZE = TSize;
using LPRECT = TRect*;
using LPPOINT = TPoint*;
using LPSIZE = TSize*;
using POINTS = TSmallPoint;

// Word and long packing as the platform defines it; LPARAM coordinates are signed
// 16-bit halves (use GET_X_LPARAM, not LOWORD, for positions left/above the origin).
constexpr WORD LOWORD(std::uintptr_t L) { return static_cast<WORD>(L & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t L) { return static_cast<WORD>((L >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(std::uintptr_t W) { return static_cast<BYTE>(W & 0xFF); }
constexpr BYTE HIBYTE(std::uintptr_t W) { return static_cast<BYTE>((W >> 8) & 0xFF); }
constexpr DWORD MAKELONG(WORD Lo, WORD Hi) { return static_cast<DWORD>(Lo) | (static_cast<DWORD>(Hi) << 16); }
constexpr WORD MAKEWORD(BYTE Lo, BYTE Hi) { return static_cast<WORD>(Lo | (Hi << 8)); }
constexpr WPARAM MAKEWPARAM(WORD Lo, WORD Hi) { return MAKELONG(Lo, Hi); }
constexpr LPARAM MAKELPARAM(WORD Lo, WORD Hi) { return static_cast<LPARAM>(MAKELONG(Lo, Hi)); }
constexpr LRESULT MAKELRESULT(WORD Lo, WORD Hi) { return static_cast<LRESULT>(MAKELONG(Lo, Hi)); }
constexpr int GET_X_LPARAM(LPARAM L) { return static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(L))); }
constexpr int GET_Y_LPARAM(LPARAM L) { return static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(L))); }
constexpr LPARAM PointToLParam(int X, int Y) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(X)), static_cast<WORD>(static_cast<SHORT>(Y)));
}

// Colours: 0x00BBGGRR. The high byte is a flag byte (palette/system colour
// encodings of the upper layers use it); GDI ignores it.
constexpr COLORREF RGB(BYTE R, BYTE G, BYTE B) {
  return static_cast<COLORREF>(R) | (static_cast<COLORREF>(G) << 8) | (static_cast<COLORREF>(B) << 16);
}
constexpr BYTE GetRValue(COLORREF C) { return static_cast<BYTE>(C & 0xFF); }
constexpr BYTE GetGValue(COLORREF C) { return static_cast<BYTE>((C >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF C) { return static_cast<BYTE>((C >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// A queued message.
struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  TPoint pt;
};
using TMsg = MSG;
using LPMSG = MSG*;

// A message as window procedures of controls see it. The Lo/Hi accessors are the
// 16-bit halves of the low 32 bits, as the platform's variant record lays them out.
struct TMessage {
  Cardinal Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;

  Word WParamLo() const { return LOWORD(WParam); }
  Word WParamHi() const { return HIWORD(WParam); }
  Word LParamLo() const { return LOWORD(static_cast<std::uintptr_t>(LParam)); }
  Word LParamHi() const { return HIWORD(static_cast<std::uintptr_t>(LParam)); }
  Word ResultLo() const { return LOWORD(static_cast<std::uintptr_t>(Result)); }
  Word ResultHi() const { return HIWORD(static_cast<std::uintptr_t>(Result)); }
  void SetResultLo(Word V) { Result = static_cast<LRESULT>((static_cast<std::uintptr_t>(Result) & ~std::uintptr_t(0xFFFF)) | V); }
  void SetResultHi(Word V) {
    Result = static_cast<LRESULT>((static_cast<std::uintptr_t>(Result) & ~std::uintptr_t(0xFFFF0000)) | (std::uintptr_t(V) << 16));
  }
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TFNWndProc = WNDPROC;
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using FARPROC = void (*)();
