// The memo's drag-and-drop data object and the routines that read text from a
// dropped one.
#include "syntax/memo/vqOleDrag.h"

#include <algorithm>
#include <cstring>

#include "syntax/analysis/vqStrUtils.h"

Integer TvqDataObject::_Release() {
  // The new count is kept in a local because FRefs must not be read once the object has deleted
  // itself.
  const Integer r = --FRefs;
  if (r == 0) delete this;
  return r;
}

// Copies the bytes, so the caller keeps its buffer. With a null Data or a Size of 0 or less the
// format is still listed and passes QueryGetData, but GetData has nothing to deliver for it.
void TvqDataObject::AddData(WORD Format, const void* Data, Integer Size) {
  THolder h{Format, {}};
  if (Size > 0 && Data) h.Data.assign(static_cast<const Byte*>(Data), static_cast<const Byte*>(Data) + Size);
  FHolders.push_back(std::move(h));
}

HRESULT TvqDataObject::QueryGetData(const FORMATETC* Format) {
  if (!Format || Format->dwAspect != DVASPECT_CONTENT || Format->tymed != TYMED_HGLOBAL) return DV_E_FORMATETC;
  for (const THolder& h : FHolders)
    if (h.Format == Format->cfFormat) return S_OK;
  return DV_E_FORMATETC;
}

HRESULT TvqDataObject::GetData(const FORMATETC* Format, STGMEDIUM* Medium) {
  if (!Medium) return E_POINTER;
  *Medium = STGMEDIUM{};
  if (QueryGetData(Format) != S_OK) return DV_E_FORMATETC;
  Medium->tymed = TYMED_HGLOBAL;
  for (const THolder& h : FHolders) {
    // An empty holder is passed over, so a later one of the same format that has bytes can still
    // answer.
    if (h.Format != Format->cfFormat || h.Data.empty()) continue;
    // Each call hands out a fresh block that belongs to the receiver. The cleared medium names no
    // other owner, so ReleaseStgMedium frees the block itself.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, h.Data.size());
    if (!g) return DV_E_FORMATETC;
    void* p = GlobalLock(g);
    if (!p) {
      GlobalFree(g);
      return DV_E_FORMATETC;
    }
    std::memcpy(p, h.Data.data(), h.Data.size());
    GlobalUnlock(g);
    Medium->hGlobal = g;
    return S_OK;
  }
  Medium->tymed = TYMED_NULL;
  return DV_E_FORMATETC;
}

HRESULT TvqDataObject::GetDataHere(const FORMATETC*, STGMEDIUM*) { return DV_E_FORMATETC; }

HRESULT TvqDataObject::GetCanonicalFormatEtc(const FORMATETC*, FORMATETC* Out) {
  if (Out) Out->ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT TvqDataObject::SetData(const FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT TvqDataObject::EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Out) {
  if (!Out) return E_POINTER;
  if (Direction != DATADIR_GET) {
    *Out = nullptr;
    return E_NOTIMPL;
  }
  // The object is its own enumerator, and the caller gives this reference back with _Release. FPos
  // is shared by everyone enumerating and is not rewound here.
  _AddRef();
  *Out = this;
  return S_OK;
}

HRESULT TvqDataObject::EnumDAdvise(void** Out) {
  if (Out) *Out = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

// Copies up to Count formats from FPos on and moves FPos past them. With two formats and FPos 0,
// Next(3) fills two entries, sets Fetched to 2 and returns S_FALSE.
HRESULT TvqDataObject::Next(ULONG Count, FORMATETC* Out, ULONG* Fetched) {
  ULONG n = 0;
  while (n < Count && FPos < FormatCount()) {
    FORMATETC f;
    f.cfFormat = FHolders[static_cast<size_t>(FPos)].Format;
    f.ptd = nullptr;
    f.dwAspect = DVASPECT_CONTENT;
    f.lindex = -1;
    f.tymed = TYMED_HGLOBAL;
    if (Out) Out[n] = f;
    ++n;
    ++FPos;
  }
  if (Fetched) *Fetched = n;
  return n == Count ? S_OK : S_FALSE;
}

HRESULT TvqDataObject::Skip(ULONG Count) {
  // Summed in 64 bits so that a large unsigned Count cannot wrap.
  const long long p = static_cast<long long>(FPos) + Count;
  if (p >= 0 && p < FormatCount()) {
    FPos = static_cast<Integer>(p);
    return S_OK;
  }
  FPos = p < 0 ? 0 : std::max(FormatCount() - 1, 0);
  return S_FALSE;
}

HRESULT TvqDataObject::Reset() {
  FPos = 0;
  return S_OK;
}

HRESULT TvqDataObject::Clone(IEnumFORMATETC** Out) {
  if (Out) *Out = nullptr;
  return S_FALSE;
}

bool HasFormat(IDataObject* DataObject, WORD Format, FORMATETC& FormatEtc) {
  if (!DataObject) return false;
  IEnumFORMATETC* e = nullptr;
  if (DataObject->EnumFormatEtc(DATADIR_GET, &e) != S_OK || !e) return false;
  // Needed because the enumerator may still stand where an earlier search stopped, as
  // TvqDataObject's does.
  e->Reset();
  bool found = false;
  FORMATETC f;
  ULONG got = 0;
  while (e->Next(1, &f, &got) == S_OK && got == 1) {
    if (f.cfFormat == Format) {
      // Written only on a match, and with the source's own entry, so GetData can be asked for
      // exactly what was offered.
      FormatEtc = f;
      found = true;
      break;
    }
  }
  e->_Release();
  return found;
}

// S ends up empty when neither format can be fetched. A format that is absent or whose GetData
// fails leads on to the next; the first successful GetData ends the search.
void GetDataObjectText(IDataObject* DataObject, Byte Charset, String& S) {
  S.clear();
  // The wide text first: the ANSI form may have lost characters.
  for (WORD fmt : {static_cast<WORD>(CF_UNICODETEXT), static_cast<WORD>(CF_TEXT)}) {
    FORMATETC f;
    if (!HasFormat(DataObject, fmt, f)) continue;
    STGMEDIUM m;
    if (DataObject->GetData(&f, &m) != S_OK) continue;
    if (m.tymed == TYMED_HGLOBAL && m.hGlobal) ClipboardHandleText(m.hGlobal, fmt, Charset, S);
    // Must follow the text conversion, since it frees the memory being read.
    ReleaseStgMedium(&m);
    return;
  }
}
