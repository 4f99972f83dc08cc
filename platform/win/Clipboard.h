// Clipboard and global memory. Global memory handles are ids into a table (a
// stale or foreign handle is refused, never dereferenced). The clipboard owns the
// handles set on it; GetClipboardData hands out the clipboard's own handle, which
// the caller must not free. CF_TEXT holds Windows-1252 bytes with a terminating
// zero, CF_UNICODETEXT UTF-16 with a terminating zero; each is synthesised from the
// other when only one was set.
#pragma once

#include <vector>

#include "platform/win/WinTypes.h"

enum : UINT {
  GMEM_FIXED = 0x0000, GMEM_MOVEABLE = 0x0002, GMEM_ZEROINIT = 0x0040, GMEM_SHARE = 0x2000,
  GMEM_DDESHARE = 0x2000, GHND = GMEM_MOVEABLE | GMEM_ZEROINIT, GPTR = GMEM_FIXED | GMEM_ZEROINIT,
};
HGLOBAL GlobalAlloc(UINT Flags, SIZE_T Bytes);
HGLOBAL GlobalReAlloc(HGLOBAL Mem, SIZE_T Bytes, UINT Flags);
void* GlobalLock(HGLOBAL Mem);
BOOL GlobalUnlock(HGLOBAL Mem);
SIZE_T GlobalSize(HGLOBAL Mem);
// Returns nullptr on success, the handle when it could not be freed.
HGLOBAL GlobalFree(HGLOBAL Mem);

enum : UINT {
  CF_TEXT = 1, CF_BITMAP = 2, CF_METAFILEPICT = 3, CF_SYLK = 4, CF_DIF = 5, CF_TIFF = 6, CF_OEMTEXT = 7,
  CF_DIB = 8, CF_PALETTE = 9, CF_RIFF = 11, CF_WAVE = 12, CF_UNICODETEXT = 13, CF_ENHMETAFILE = 14,
  CF_HDROP = 15, CF_LOCALE = 16, CF_DIBV5 = 17,
};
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
