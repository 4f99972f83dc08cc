// OLE drag and drop, in-process: data objects, format enumerators, drop sources
// and targets with FORMATETC/STGMEDIUM and the result codes. Interfaces are the
// platform's abstract classes over IInterface (reference counts through
// _AddRef/_Release where objects live by them; RegisterDragDrop holds one).
#pragma once

#include "platform/win/WinTypes.h"

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069);
constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006B);
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102);
constexpr HRESULT OLE_E_WRONGCOMPOBJ = static_cast<HRESULT>(0x8004000E);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
inline bool SUCCEEDED(HRESULT H) { return H >= 0; }
inline bool FAILED(HRESULT H) { return H < 0; }

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;
constexpr DWORD DROPEFFECT_SCROLL = 0x80000000;
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_FILE = 2;
constexpr DWORD TYMED_ISTREAM = 4;
constexpr DWORD TYMED_ISTORAGE = 8;
constexpr DWORD TYMED_GDI = 16;
constexpr DWORD TYMED_MFPICT = 32;
constexpr DWORD TYMED_ENHMF = 64;
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD DVASPECT_THUMBNAIL = 2;
constexpr DWORD DVASPECT_ICON = 4;
constexpr DWORD DVASPECT_DOCPRINT = 8;
constexpr DWORD DATADIR_GET = 1;
constexpr DWORD DATADIR_SET = 2;

using CLIPFORMAT = WORD;
using POINTL = TPoint;

struct FORMATETC {
  CLIPFORMAT cfFormat = 0;
  void* ptd = nullptr;
  DWORD dwAspect = DVASPECT_CONTENT;
  LONG lindex = -1;
  DWORD tymed = TYMED_HGLOBAL;
};
using TFormatEtc = FORMATETC;

class IInterface;
struct STGMEDIUM {
  DWORD tymed = TYMED_NULL;
  HGLOBAL hGlobal = nullptr;       // TYMED_HGLOBAL
  HBITMAP hBitmap = nullptr;       // TYMED_GDI
  const Char* lpszFileName = nullptr;
  IInterface* pUnkForRelease = nullptr;
};
using TStgMedium = STGMEDIUM;
// Frees the medium's data (or releases pUnkForRelease, which then owns it).
void ReleaseStgMedium(STGMEDIUM* Medium);

class IEnumFORMATETC : public virtual IInterface {
 public:
  // Fetched may be null when Count is 1.
  virtual HRESULT Next(ULONG Count, FORMATETC* Out, ULONG* Fetched) = 0;
  virtual HRESULT Skip(ULONG Count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFORMATETC** Out) = 0;
};

class IDataObject : public virtual IInterface {
 public:
  virtual HRESULT GetData(const FORMATETC* Format, STGMEDIUM* Medium) = 0;
  virtual HRESULT GetDataHere(const FORMATETC* Format, STGMEDIUM* Medium) = 0;
  virtual HRESULT QueryGetData(const FORMATETC* Format) = 0;
  virtual HRESULT GetCanonicalFormatEtc(const FORMATETC* In, FORMATETC* Out) = 0;
  virtual HRESULT SetData(const FORMATETC* Format, STGMEDIUM* Medium, BOOL Release) = 0;
  virtual HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Out) = 0;
  virtual HRESULT DAdvise(const FORMATETC*, DWORD, IInterface*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
  virtual HRESULT DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
  virtual HRESULT EnumDAdvise(void**) { return OLE_E_ADVISENOTSUPPORTED; }
};

class IDropSource : public virtual IInterface {
 public:
  // S_OK to go on, DRAGDROP_S_DROP to drop, DRAGDROP_S_CANCEL to cancel.
  virtual HRESULT QueryContinueDrag(BOOL EscapePressed, DWORD KeyState) = 0;
  virtual HRESULT GiveFeedback(DWORD Effect) = 0;
};

class IDropTarget : public virtual IInterface {
 public:
  virtual HRESULT DragEnter(IDataObject* Data, DWORD KeyState, POINTL Pt, DWORD* Effect) = 0;
  virtual HRESULT DragOver(DWORD KeyState, POINTL Pt, DWORD* Effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* Data, DWORD KeyState, POINTL Pt, DWORD* Effect) = 0;
};

HRESULT OleInitialize(void* Reserved);
void OleUninitialize();
HRESULT RegisterDragDrop(HWND Wnd, IDropTarget* Target);
HRESULT RevokeDragDrop(HWND Wnd);
// Runs the drag loop until the source drops or cancels. The mouse goes to the loop
// (not to windows) while it runs; Escape cancels. Headless, the backend's modal hook
// is called once (TModalRequest kind 2) to inject the moves and the release; a drag
// that input can no longer end is cancelled instead of waiting forever.
HRESULT DoDragDrop(IDataObject* Data, IDropSource* Source, DWORD OkEffects, DWORD* Effect);
// A FORMATETC enumerator over a fixed list (for data objects to hand out).
IEnumFORMATETC* CreateFormatEnumerator(const FORMATETC* Formats, ULONG Count);
