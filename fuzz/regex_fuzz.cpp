// Fuzzes the regular-expression compiler and matcher: bad patterns must end in
// ERegExprError (or EConvertError for a bad \x value), never a crash or a hang.
//
// Input: one flags byte (bit 0 backward; bits 1..6 clear the modifiers i, r, s,
// g, m, x), then the pattern up to the first zero byte, then the text; both as
// UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"
#include "syntax/analysis/vqZRegExpr.h"

void InitSyntaxUnits();

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitSyntaxUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1 || Size > 4096) return 0;
  const uint8_t flags = Data[0];
  const std::string rest(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const size_t zero = rest.find('\0');
  const String pattern = Utf8ToString(rest.substr(0, zero));
  const String text = zero == std::string::npos ? String() : Utf8ToString(rest.substr(zero + 1));
  const bool backward = flags & 1;

  TvqRegExpr re;
  static const Word bits[] = {MaskModI, MaskModR, MaskModS, MaskModG, MaskModM, MaskModX};
  for (int k = 0; k < 6; ++k)
    if (flags & (2 << k)) re.SetModifier(bits[k], false);
  re.SetStepLimit(200000);
  re.SetExpression(pattern);
  if (re.IsInvalid()) return 0;
  const Integer len = static_cast<Integer>(text.size());
  for (Integer pos = 0; pos <= len + 1; pos += 1 + len / 16) {
    try {
      Integer p = pos;
      if (re.Match(text, p, backward)) {
        if (p < 1 || p > len + 1) __builtin_trap();
        (void)re.Substitute(text, u"<\\0|\\1|\\9\\n>");
      }
    } catch (const ERegExprError&) {
      // the step budget ran out: the reported outcome for a pathological pattern
    }
  }
  return 0;
}
