// Arbitrary bytes through the engine's readers of the compiled-module stream (id
// lists, default-parameter lists, Variant values, stream strings): each must end
// in success or one of the platform's exceptions, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/core/BASE_SYS.h"
#include "tests/support/ComponentUnits.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitScriptUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, size_t Size) {
  std::string bytes(reinterpret_cast<const char*>(Data), Size);
  for (int reader = 0; reader < 3; ++reader) {
    TStringStream s(bytes);
    try {
      if (reader == 0) {
        TZELIds ids;
        ids.LoadFromStream(&s);
      } else if (reader == 1) {
        TDefaultParameterList defs;
        defs.LoadFromStream(&s);
      } else {
        while (s.GetPosition() < s.GetSize()) {
          Variant v;
          ReadVariantValue(&s, v);
          (void)VarToStrDef(v, String());
        }
      }
    } catch (const Exception&) {
    }
  }
  return 0;
}
