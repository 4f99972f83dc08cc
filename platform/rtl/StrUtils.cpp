/*
 * Prefix, suffix, containment, slicing and replacement helpers built on String and the routines of
 * SysUtils. The exact tests compare UTF-16 units; those without regard to case go through
 * AnsiSameText or search upper-cased copies. LeftStr and MidStr take their clipping from Copy, and
 * the two replacing forms differ only in the flags they give StringReplace.
 */
#include "platform/rtl/StrUtils.h"

#include "platform/rtl/CodePages.h"

bool AnsiStartsStr(const String& SubText, const String& Text) {
  return Text.size() >= SubText.size() && Text.compare(0, SubText.size(), SubText) == 0;
}

bool AnsiEndsStr(const String& SubText, const String& Text) {
  // The size test has to come first: with a longer SubText the unsigned subtraction would wrap to
  // a huge offset. An empty SubText ends every Text.
  return Text.size() >= SubText.size() && Text.compare(Text.size() - SubText.size(), SubText.size(), SubText) == 0;
}

bool AnsiStartsText(const String& SubText, const String& Text) {
  return Text.size() >= SubText.size() && AnsiSameText(Text.substr(0, SubText.size()), SubText);
}

bool AnsiEndsText(const String& SubText, const String& Text) {
  return Text.size() >= SubText.size() && AnsiSameText(Text.substr(Text.size() - SubText.size()), SubText);
}

bool AnsiContainsStr(const String& Text, const String& SubText) { return Text.find(SubText) != String::npos; }

bool AnsiContainsText(const String& Text, const String& SubText) {
  return CharUpper(Text).find(CharUpper(SubText)) != String::npos;
}

String DupeString(const String& Text, Integer Count) {
  String r;
  if (Count <= 0) return r;
  r.reserve(Text.size() * size_t(Count));
  for (Integer i = 0; i < Count; ++i) r += Text;
  return r;
}

String ReverseString(const String& Text) {
  String r(Text.rbegin(), Text.rend());
  // Put each surrogate pair back in order (high half first).
  for (size_t i = 0; i + 1 < r.size(); ++i) {
    // The pair D83D DE00 comes out of the plain reversal as DE00 D83D and is swapped back here.
    // Both units are then skipped, so neither is looked at again as part of another pair.
    if (r[i] >= 0xDC00 && r[i] < 0xE000 && r[i + 1] >= 0xD800 && r[i + 1] < 0xDC00) {
      std::swap(r[i], r[i + 1]);
      ++i;
    }
  }
  return r;
}

String LeftStr(const String& Text, Integer Count) { return Copy(Text, 1, Count); }

String RightStr(const String& Text, Integer Count) {
  if (Count <= 0) return String();
  if (size_t(Count) >= Text.size()) return Text;
  return Text.substr(Text.size() - size_t(Count));
}

String MidStr(const String& Text, Integer Start, Integer Count) { return Copy(Text, Start, Count); }

String AnsiReplaceStr(const String& Text, const String& FromText, const String& ToText) {
  return StringReplace(Text, FromText, ToText, {rfReplaceAll});
}

String AnsiReplaceText(const String& Text, const String& FromText, const String& ToText) {
  return StringReplace(Text, FromText, ToText, {rfReplaceAll, rfIgnoreCase});
}
