// Form files and the inspector hand RTTI arbitrary text: set and enumeration
// values, and method type declarations. Only the platform's exceptions may come
// out, and a set that parses must print and parse back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/rtl/Units.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitPlatformUnits();
  return 0;
}

namespace {
enum TFuzzElement : Byte { feOne, feTwo, feThree, feFour, feFive };
PTypeInfo FuzzSet() {
  static PTypeInfo t = DeclareSetType(
      u"TFuzzElements",
      DeclareEnumType<TFuzzElement>(u"TFuzzElement", {u"feOne", u"feTwo", u"feThree", u"feFour", u"feFive"}));
  return t;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  String text = Utf8ToString(std::string_view(reinterpret_cast<const char*>(Data) + 1, Size - 1));
  try {
    switch (Data[0] % 3) {
      case 0: {
        TTypeData d = ParseMethodType(text);
        if (d.ParamCount != d.ParamList.size()) std::abort();
        break;
      }
      case 1: {
        Integer mask = StringToSet(FuzzSet(), text);
        if (StringToSet(FuzzSet(), SetToString(FuzzSet(), mask, Data[0] & 4)) != mask) std::abort();
        break;
      }
      default: {
        Integer v = GetEnumValue(FuzzSet()->Data.CompType, text);
        if (v >= 0 && GetEnumValue(FuzzSet()->Data.CompType, GetEnumName(FuzzSet()->Data.CompType, v)) != v)
          std::abort();
        break;
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
