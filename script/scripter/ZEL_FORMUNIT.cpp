// Used units given as a form file and its unit file.
#include <memory>

#include "platform/rtl/SysUtils.h"
#include "script/core/BASE_SYNC.h"
#include "script/host/ZEL_DEFINITIONS.h"
#include "script/imports/BASE_DFM.h"
#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

// The unit names of the first uses clause in Lines ("in '...'" parts dropped).
std::vector<String> UsesClauseNames(TStrings& Lines) {
  std::vector<String> names;
  Integer first = -1;
  for (Integer i = 0; i < Lines.Count() && first < 0; ++i) {
    const String l = UpperCase(TrimLeft(Lines.Strings(i)));
    // The character after USES must be a blank or control character, so "uses Forms" matches and
    // "UsesCount := 1" does not.
    if (l.size() >= 4 && l.compare(0, 4, u"USES") == 0 && (l.size() == 4 || l[4] <= u' ')) first = i;
  }
  if (first < 0) return names;
  String text;
  for (Integer i = first; i < Lines.Count(); ++i) text += Lines.Strings(i) + u" ";
  // Skips the four letters of USES; without a semicolon the next line keeps the whole remaining
  // text.
  text = TrimLeft(text).substr(4);
  text = text.substr(0, text.find(u';'));
  size_t p = 0;
  while (p <= text.size()) {
    size_t e = text.find(u',', p);
    if (e == String::npos) e = text.size();
    String name = Trim(text.substr(p, e - p));
    // Cutting at the first blank turns "Main in 'main.pas'" into "Main".
    if (size_t blank = name.find_first_of(u" \t\r\n"); blank != String::npos) name = name.substr(0, blank);
    if (!name.empty()) names.push_back(name);
    // After the last name e is text.size(), so p passes the end and the loop stops.
    p = e + 1;
  }
  return names;
}

}  // namespace

String TZelScripter::ConvertFormUnit(const String& FormFile, const String& UnitFile, const String& LanguageName) {
  std::unique_ptr<TStringList> unitLines;
  auto units = std::make_unique<TStringList>();
  if (!UnitFile.empty()) {
    unitLines = std::make_unique<TStringList>();
    unitLines->LoadFromFile(UnitFile);
    BeginReadEngineLock();
    // Only names that the global definitions know as a class are passed on, looked up under the
    // engine's read lock.
    for (const String& n : UsesClauseNames(*unitLines))
      if (GlobalDefinitions && GlobalDefinitions->FindClass(n)) units->Add(n);
    EndReadEngineLock();
  }
  auto out = std::make_unique<TStringList>();
  // Without a unit file, units is empty and the unit lines are passed as null.
  ConvertFormFile(FormFile, units.get(), out.get(), LanguageName, unitLines.get(), true);
  return out->Text();
}
