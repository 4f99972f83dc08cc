/*
 * Reads and writes WideString and WideChar properties as wide text. The string editor goes
 * straight to the wide property of each selected component; the character editor works on the
 * ordinal value and turns it into a character or "#n" and back. Its ANSI and wide setters share
 * one parser and range check.
 */
#include "designer/editors/vfsUnicode.h"

#include "platform/rtl/SysUtils.h"

namespace vfsUnicode {

ZEL_IMPLEMENT_CLASS(TWideStringProperty, u"vfsUnicode")
ZEL_IMPLEMENT_CLASS(TWideCharProperty, u"vfsUnicode")

Boolean TWideStringProperty::AllEqual() {
  // A single component always agrees with itself. Comparing wide strings also catches differences
  // that ANSI text could lose.
  if (PropCount() < 2) return true;
  const WideString V = GetWideStrProp(GetComponent(0), PropInfoAt(0));
  for (Integer I = 1; I < PropCount(); ++I)
    if (GetWideStrProp(GetComponent(I), PropInfoAt(I)) != V) return false;
  return true;
}

void TWideStringProperty::GetValueW(String& Value) { Value = GetWideStrProp(GetComponent(0), GetPropInfo()); }

Boolean TWideStringProperty::GetEditValueW(String& Value) {
  GetValueW(Value);
  return true;
}

void TWideStringProperty::SetValueW(const String& Value) {
  // Read-only properties are skipped, and Modified runs once after the loop, not per component.
  for (Integer I = 0; I < PropCount(); ++I)
    if (PPropInfo P = PropInfoAt(I); P && P->IsWritable()) SetWideStrProp(GetComponent(I), P, Value);
  Modified();
}

namespace {
// Below this code a character is shown as "#n" in both modes; above the upper
// one only as ANSI text.
constexpr Int64 kFirstShown = 33;
constexpr Int64 kLastAnsiShown = 127;

String CodeText(Int64 C) { return Format(u"#%d", {C}); }

// "" is 0, one character its code, "#n" the number n (a bad number raises the
// conversion error); anything else is refused.
Int64 CodeFromText(const String& S) {
  if (S.empty()) return 0;
  // Length is tested before the "#" sign, so a lone "#" is the character with code 35. Likewise
  // "5" gives 53, while "#5" gives 5.
  if (S.size() == 1) return S[0];
  if (S[0] != u'#') throw EPropertyError(u"Invalid property value");
  return StrToInt64(S.substr(1));
}
}  // namespace

String TWideCharProperty::GetValue() {
  const Int64 C = GetOrdValue();
  // Code 32 gives "#32", 65 gives "A" and 233 gives "#233"; GetValueW returns the character itself
  // for 233.
  if (C < kFirstShown || C > kLastAnsiShown) return CodeText(C);
  return String(1, Char(C));
}

void TWideCharProperty::GetValueW(String& Value) {
  const Int64 C = GetOrdValue();
  Value = C < kFirstShown ? CodeText(C) : String(1, Char(C));
}

Boolean TWideCharProperty::GetEditValueW(String& Value) {
  GetValueW(Value);
  return true;
}

void TWideCharProperty::SetValueW(const String& Value) {
  const Int64 V = CodeFromText(Value);
  PTypeData D = GetTypeData(GetPropType());
  // The check comes before SetOrdValue, so a refused value leaves the property unchanged.
  if (V < D->MinValue || V > D->MaxValue)
    throw EPropertyError(Format(u"Value must be between %d and %d", {Int64(D->MinValue), Int64(D->MaxValue)}));
  SetOrdValue(V);
}

void TWideCharProperty::SetValue(const String& Value) { SetValueW(Value); }

}  // namespace vfsUnicode

void RegisterUnicodePropertyEditors() {
  RegisterPropertyEditor(TypeInfoOf(u"WideChar"), nullptr, u"", vfsUnicode::TWideCharProperty::StaticClass());
  RegisterPropertyEditor(TypeInfoOf(u"WideString"), nullptr, u"", vfsUnicode::TWideStringProperty::StaticClass());
}
