// Script text reaches variants as strings: converts and combines arbitrary text
// with the operators and casts. Only the platform's exceptions may come out, and
// text that parses must print and parse back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/rtl/Currency.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"
#include "platform/rtl/Variants.h"

// Builds two variant operands from one input and drives them through casts, binary operators,
// comparisons and unary operators, then checks that currency and integer text survives a round
// trip. The first byte selects the operand kinds, and the first zero byte after it splits the rest
// into left and right text. Exceptions are caught close to each operation, so a refused
// combination does not stop the later ones.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitPlatformUnits();
  return 0;
}

namespace {

// Kinds other than 0 use only the length of the text, so short inputs reach edge values: an empty
// text gives Integer -3, and three characters give Integer 0, a zero divisor when it is the right
// operand.
Variant Operand(Byte Kind, const String& Text) {
  switch (Kind % 8) {
    case 0: return Variant(Text);
    case 1: return Variant(Integer(Text.size()) - 3);
    case 2: return Variant(double(Text.size()) / 4);
    case 3: return Variant(Text.size() % 2 == 0);
    case 4: return Null();
    case 5: return Variant();
    case 6: return Variant(Currency::FromRaw(Int64(Text.size()) * 12345));
    default: return VarFromDateTime(double(Text.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < 2) return 0;
  Byte kinds = Data[0];
  std::string_view bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  std::size_t cut = bytes.find('\0');
  String left = Utf8ToString(bytes.substr(0, cut));
  String right = cut == std::string_view::npos ? String() : Utf8ToString(bytes.substr(cut + 1));
  // Bits 0 to 2 choose the left kind and bits 3 to 5 the right; the top two bits drop out in
  // Operand's remainder. For example, kinds 10 makes the left a double and the right an Integer.
  Variant a = Operand(kinds & 7, left), b = Operand(kinds >> 3, right);

  for (TVarType t : {varInteger, varInt64, varDouble, varSingle, varCurrency, varDate, varBoolean, varByte,
                     varString}) {
    try {
      Variant c = VarAsType(a, t);
      (void)VarToStr(c);
    } catch (const Exception&) {
    }
  }
  // The loop relies on the operators from opAdd to opXor having consecutive values. The try sits
  // inside it so that one operator's exception still lets the next run.
  for (Byte op = opAdd; op <= opXor; ++op) {
    try {
      Variant r;
      VarOp(r, a, b, TVarOp(op));
      (void)VarToStr(r);
    } catch (const Exception&) {
    }
  }
  for (Byte op = vcoEq; op <= vcoGe; ++op) {
    try {
      (void)VarCompare(a, b, TVarCompareOp(op));
    } catch (const Exception&) {
    }
  }
  try {
    Variant r;
    VarNeg(r, a);
    VarNot(r, b);
  } catch (const Exception&) {
  }

  Currency c{};
  // These last checks stand outside any try, so text that parses must also print and convert
  // without throwing.
  if (Currency::TryParse(left, c)) {
    Currency back{};
    if (!Currency::TryParse(c.ToString(), back) || back != c) std::abort();
  }
  Int64 i;
  if (TryStrToInt64(left, i)) {
    if (VarToInt64(Variant(left)) != i || VarToStr(Variant(i)) != IntToStr(i)) std::abort();
  }
  return 0;
}
