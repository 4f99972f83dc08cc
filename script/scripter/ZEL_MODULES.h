// The modules of a script: each holds the source text of one program or unit in
// one language (or, read from a compiled file, its image), found by name without
// regard to case. S1..S2, P1..P2 and C1..C2 are the module's symbols, code and
// class records once it is compiled (S1, P1, C1 = the counts + 1 before, S2, P2,
// C2 = the counts after).
#pragma once

#include <memory>
#include <vector>

#include "platform/classes/Classes.h"
#include "script/core/BASE_SYS.h"

class TZELModule : public TObject {
  ZEL_DECLARE_CLASS(TZELModule, TObject)
  String Name;
  String FileName;
  String LanguageName;
  String Text;  // the source; lines end in CR LF or LF
  TZELIds Ids{true};
  Integer S1 = 0, P1 = 0, C1 = 0, S2 = 0, P2 = 0, C2 = 0;
  bool IsSource = true;
  std::unique_ptr<TMemoryStream> Image;

  Integer LineCount() const;
  // Line I (from 0) without its line break; empty beyond the text.
  String LineText(Integer I) const;
  // The 1-based character index in Text of the first character of line LineNumber
  // (from 1) plus Position; 0 when the text has fewer lines. An empty line
  // resolves to the next non-empty one.
  Integer TextPositionOf(Integer LineNumber, Integer Position) const;
};

class TZELModules : public TObject {
  ZEL_DECLARE_CLASS(TZELModules, TObject)
  Integer Count() const { return Integer(FItems.size()); }
  TZELModule* Items(Integer I) const;  // nullptr outside the range
  Integer IndexOf(const String& Name) const;
  TZELModule* Find(const String& Name) const { return Items(IndexOf(Name)); }
  Integer AddModule(const String& Name, const String& LanguageName);
  void Delete(Integer I);
  void Clear();
  void Dump(const String& FileName) const;

 private:
  std::vector<std::unique_ptr<TZELModule>> FItems;
};
