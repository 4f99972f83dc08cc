// Clipboard and global memory. Global memory handles are ids into a table (a
// stale or foreign handle is refused, never dereferenced). The clipboard owns the
// handles set on it; GetClipboardData hands out the clipboard's own handle, which
// the caller must not free. CF_TEXT holds Windows-1252 bytes with a terminating
// zero, CF_UNICODETEXT UTF-16 with a terminating zero; each is synthesised from the
// other when only one was set.
#pragma once

#include <vector>

#include "platform/win/WinTypes.h"

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
HGLOBAL GlobalAlloc(UINT Flags, SIZE_T Bytes);
HGLOBAL GlobalReAlloc(HGLOBAL Mem, SIZE_T Bytes, UINT Flags);
void* GlobalLock(HGLOBAL Mem);
BOOL GlobalUnlock(HGLOBAL Mem);
SIZE_T GlobalSize(HGLOBAL Mem);
// Returns nullptr on success, the handle when it could not be freed.
HGLOBAL GlobalFree(HGLOBAL Mem);

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_SYLK = 4;
constexpr UINT CF_DIF = 5;
constexpr UINT CF_TIFF = 6;
constexpr UINT CF_OEMTEXT = 7;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_PALETTE = 9;
constexpr UINT CF_RIFF = 11;
constexpr UINT CF_WAVE = 12;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_ENHMETAFILE = 14;
constexpr UINT CF_HDROP = 15;
constexpr UINT CF_LOCALE = 16;
constexpr UINT CF_DIBV5 = 17;
// A stable id (0xC000 and up) for a format name; the same name gives the same id.
UINT RegisterClipboardFormatW(const String& Name);
inline UINT RegisterClipboardFormat(const String& Name) { return RegisterClipboardFormatW(Name); }
int GetClipboardFormatNameW(UINT Format, Char* Buffer, int MaxCount);
String GetClipboardFormatName(UINT Format);
BOOL OpenClipboard(HWND NewOwner);
BOOL CloseClipboard();
BOOL EmptyClipboard();
// The clipboard must be open. Data is a global memory handle (CF_BITMAP: an HBITMAP,
// copied). Ownership passes to the clipboard.
HANDLE SetClipboardData(UINT Format, HANDLE Data);
HANDLE GetClipboardData(UINT Format);
BOOL IsClipboardFormatAvailable(UINT Format);
// 0 starts the enumeration; returns 0 after the last format.
UINT EnumClipboardFormats(UINT Format);
int CountClipboardFormats();
HWND GetClipboardOwner();
HWND GetOpenClipboardWindow();
DWORD GetClipboardSequenceNumber();
