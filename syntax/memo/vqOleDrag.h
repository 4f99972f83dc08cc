// The data object the memo hands to the platform's drag and drop when the
// user drags selected text: an in-memory store of clipboard formats that a drop
// target reads by number as copies in global memory. It renders nothing on
// demand, accepts no data and has no advise connections. It is its own format
// enumerator, so every enumerator handed out shares one position.
#pragma once

#include <vector>

#include "platform/win/ActiveX.h"
#include "platform/win/Clipboard.h"
#include "platform/rtl/System.h"

class TvqDataObject : public IEnumFORMATETC, public IDataObject {
 public:
  TvqDataObject() = default;
  TvqDataObject(const TvqDataObject&) = delete;
  TvqDataObject& operator=(const TvqDataObject&) = delete;
  // Lives by its references: created with one, freed at the last release.
  Integer _AddRef() override { return ++FRefs; }
  Integer _Release() override;

  void AddData(WORD Format, const void* Data, Integer Size);
  Integer FormatCount() const { return static_cast<Integer>(FHolders.size()); }

  // IDataObject
  HRESULT GetData(const FORMATETC* Format, STGMEDIUM* Medium) override;
  HRESULT GetDataHere(const FORMATETC* Format, STGMEDIUM* Medium) override;
  HRESULT QueryGetData(const FORMATETC* Format) override;
  HRESULT GetCanonicalFormatEtc(const FORMATETC* In, FORMATETC* Out) override;
  HRESULT SetData(const FORMATETC* Format, STGMEDIUM* Medium, BOOL Release) override;
  HRESULT EnumFormatEtc(DWORD Direction, IEnumFORMATETC** Out) override;
  HRESULT EnumDAdvise(void** Out) override;
  // IEnumFORMATETC
  HRESULT Next(ULONG Count, FORMATETC* Out, ULONG* Fetched) override;
  HRESULT Skip(ULONG Count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumFORMATETC** Out) override;

 private:
  ~TvqDataObject() override = default;
  struct THolder {
    WORD Format;
    std::vector<Byte> Data;
  };
  std::vector<THolder> FHolders;
  Integer FPos = 0;
  Integer FRefs = 1;
};

// Whether the object offers Format; FormatEtc then holds its entry.
bool HasFormat(IDataObject* DataObject, WORD Format, FORMATETC& FormatEtc);
// The text the object offers: its wide text, else its ANSI text read with Charset.
void GetDataObjectText(IDataObject* DataObject, Byte Charset, String& S);
