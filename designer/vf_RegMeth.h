// The register of compiled methods a host program declares acceptable for events
// (the designer otherwise binds events to script procedures by name). Nothing in
// this program adds entries, so it accepts no method unless a host adds one.
#pragma once

#include <vector>

#include "platform/rtl/TypInfo.h"

class TDefaultMethodRegister : public TObject {
  ZEL_DECLARE_CLASS(TDefaultMethodRegister, TObject)
  TDefaultMethodRegister() = default;
  void Add(PTypeData TypeData, const TMethod& Method);
  Boolean IsDefaultMethod(PTypeData TypeData, const TMethod& Method) const;
  // Equal parameter counts and, one by one, equal normalised type names.
  static Boolean SignaturesMatch(PTypeData A, PTypeData B);
  static String NormalizeTypeName(const String& Name);

 private:
  struct TEntry {
    PTypeData TypeData;
    Pointer Data, Code;
  };
  std::vector<TEntry> FEntries;
};

extern TDefaultMethodRegister* DefaultMethodRegister;

void vf_RegMeth_Initialize();
void vf_RegMeth_Finalize();
