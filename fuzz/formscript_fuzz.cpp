// Arbitrary bytes as a form file: the converter turns each into script for every
// language or refuses it with the platform's stream errors, never crashing or
// hanging. The first byte chooses whether unit lines are given (they are the
// form bytes themselves, so handler lookups meet odd lines too).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "script/imports/BASE_DFM.h"
#include "tests/support/ComponentUnits.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitScriptUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, size_t Size) {
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  const bool withUnit = Size > 0 && (Data[0] & 1);
  for (const char16_t* lang : {u"zelPascal", u"zelC", u"zelBasic", u"zelJavaScript"}) {
    try {
      TStringStream in(bytes);
      auto units = std::make_unique<TStringList>();
      units->Add(u"StdCtrls");
      std::unique_ptr<TStringList> unitLines;
      if (withUnit) {
        unitLines = std::make_unique<TStringList>();
        TStringStream again(bytes);
        unitLines->LoadFromStream(&again);
      }
      auto out = std::make_unique<TStringList>();
      ConvertFormStream(u"Fuzz.dfm", &in, units.get(), out.get(), lang, unitLines.get(), true);
    } catch (const Exception&) {
    }
  }
  return 0;
}
