// Text files reach string lists and settings files from disk: loads arbitrary
// bytes in every coding, and checks that saving and loading again, CommaText and
// strict DelimitedText all give back the same lines. Only the platform's
// exceptions may come out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/classes/IniFiles.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/rtl/Units.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitPlatformUnits();
  return 0;
}

namespace {
void Check(bool Ok) {
  if (!Ok) std::abort();
}

bool SameLines(TStrings& A, TStrings& B) { return A.Equals(&B); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  try {
    TStringStream In(AnsiString(reinterpret_cast<const char*>(Data), Size));
    TStringList L;
    L.LoadFromStream(&In);

    TStringStream Out{AnsiString()};
    L.SaveToStream(&Out);
    Out.SetPosition(0);
    TStringList Back;
    Back.LoadFromStream(&Out);
    Check(Back.Encoding() == L.Encoding());
    Check(SameLines(L, Back));

    TStringList Comma;
    Comma.SetCommaText(L.CommaText());
    Check(SameLines(L, Comma));

    TStringList Strict;
    Strict.SetDelimiter(u';');
    Strict.SetQuoteChar(u'\'');
    Strict.SetStrictDelimiter(true);
    Strict.AddStrings(&L);
    String Text = Strict.DelimitedText();
    TStringList StrictBack;
    StrictBack.SetDelimiter(u';');
    StrictBack.SetQuoteChar(u'\'');
    StrictBack.SetStrictDelimiter(true);
    StrictBack.SetDelimitedText(Text);
    Check(SameLines(L, StrictBack));

    TMemIniFile Ini(u"");
    Ini.SetStrings(&L);
    TStringList Sections, Lines;
    Ini.ReadSections(&Sections);
    for (Integer I = 0; I < Sections.Count(); ++I) Ini.ReadSectionValues(Sections.Strings(I), &Lines);
    Ini.GetStrings(&Lines);
  } catch (const Exception&) {
  }
  return 0;
}
