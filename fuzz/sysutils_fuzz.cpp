// Text that scripts and form files hand to SysUtils: format strings, float and
// date pictures, numbers, dates and times to parse, and code-page bytes. Only
// EConvertError (or another platform exception) may come out, nothing may hang,
// and what parses must survive printing and parsing again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Units.h"

// Runs one group of text conversions per input. The first byte is a mode whose remainder by 8
// picks the group, and the bytes after it are decoded as UTF-8 into the text the group works on.
// Platform units are initialised once, before the first input, because the conversions depend on
// them. A platform exception ends the input quietly, while a failed round-trip check calls abort,
// which no catch can intercept.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitPlatformUnits();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  // The mode byte must exist before Data[0] is read; the upper bound leaves at most 4095 bytes of
  // text, which keeps each run short.
  if (Size < 1 || Size > 4096) return 0;
  const Byte mode = Data[0];
  std::string_view bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const String text = Utf8ToString(bytes);
  try {
    switch (mode % 8) {
      case 0: {
        String s = u"s";
        Format(text, {Integer(7), Int64(-8), 2.5, s, u'c', u"w", nullptr, true, Integer(3)});
        break;
      }
      case 1:
        // The value changes sign with the input length: Size 4 gives about -61.73 and Size 5 about
        // 1172.84, so negative and positive sections of a picture are both reached. Zero follows
        // as its own call.
        FormatFloat(text, Extended(Size) * 1234.5678L - 5000);
        FormatFloat(text, 0);
        break;
      case 2:
        FormatDateTime(text, 45000.75);
        FormatDateTime(text, -1.25);
        break;
      case 3: {
        Extended f;
        if (TryStrToFloat(text, f) && std::isfinite(f)) {
          Extended g;
          // Only the ability to parse again is checked here, not equality of g and f, since
          // printing may round.
          if (!TryStrToFloat(FloatToStr(f), g)) std::abort();
          if (!TryStrToFloat(FloatToStrF(f, ffExponent, 18, 0), g)) std::abort();
        }
        Int64 i;
        if (TryStrToInt64(text, i) && StrToInt64(IntToStr(i)) != i) std::abort();
        break;
      }
      case 4: {
        TDateTime d;
        if (TryStrToDateTime(text, d)) {
          TDateTime e;
          if (!TryStrToDateTime(DateTimeToStr(d), e)) std::abort();
        }
        TryStrToDate(text, d);
        TryStrToTime(text, d);
        break;
      }
      case 5: {
        static const Cardinal pages[] = {1252, 932, 936, 949, 950, 1361, 1251, CP_UTF8};
        // In this case mode is 8n + 5, so the quotient selects the page: mode 5 gives 1252, mode
        // 13 gives 932 and mode 61 gives CP_UTF8.
        Cardinal cp = pages[(mode / 8) % 8];
        String u = AnsiToString(AnsiString(bytes), cp);
        bool lossy = false;
        AnsiString back = StringToAnsi(u, cp, &lossy);
        if (cp == 1252 && back != bytes) std::abort();  // every 1252 byte round-trips
        break;
      }
      case 6:
        // The width runs from 0 to 19: mode 6 gives 0, mode 14 gives 1, and mode 166 wraps back to
        // 0.
        WrapText(text, Integer(mode / 8 % 20));
        AdjustLineBreaks(text);
        StringReplace(text, u"a", u"bb", {rfReplaceAll, rfIgnoreCase});
        break;
      default: {
        String rest = text;
        AnsiExtractQuotedStr(rest, u'\'');
        AnsiDequotedStr(text, u'"');
        ExpandFileName(u"/" + text);
        ExtractRelativePath(u"/a/b/", u"/" + text);
        break;
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
