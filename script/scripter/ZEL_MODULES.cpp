/*
 * Keeps a script's modules in the order they were added and converts line numbers to character
 * positions in their source. The line methods rebuild the table of line starts from Text on each
 * call, so they stay right while source is still being appended. The list owns its modules: a
 * pointer it hands out dies with its module.
 */
#include "script/scripter/ZEL_MODULES.h"

ZEL_IMPLEMENT_CLASS(TZELModule, u"ZEL_MODULES")
ZEL_IMPLEMENT_CLASS(TZELModules, u"ZEL_MODULES")

namespace {
// Start offsets (0-based) of every line of T; a CR LF pair or a lone LF ends one.
std::vector<size_t> LineStarts(const String& T) {
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < T.size(); ++i)
    if (T[i] == u'\n') starts.push_back(i + 1);
  // A final line break opens no further line: "a\n" gives starts 0 and 2, and 2 equals the size,
  // so one line remains.
  if (!T.empty() && starts.back() == T.size()) starts.pop_back();
  if (T.empty()) starts.clear();
  return starts;
}
}  // namespace

Integer TZELModule::LineCount() const { return Integer(LineStarts(Text).size()); }

String TZELModule::LineText(Integer I) const {
  auto starts = LineStarts(Text);
  if (I < 0 || I >= Integer(starts.size())) return String();
  size_t b = starts[size_t(I)];
  size_t e = Text.find(u'\n', b);
  if (e == String::npos) e = Text.size();
  if (e > b && Text[e - 1] == u'\r') --e;
  return Text.substr(b, e - b);
}

Integer TZELModule::TextPositionOf(Integer LineNumber, Integer Position) const {
  auto starts = LineStarts(Text);
  if (LineNumber < 1 || LineNumber > Integer(starts.size())) return 0;
  size_t p = starts[size_t(LineNumber - 1)];
  while (p < Text.size() && (Text[p] == u'\r' || Text[p] == u'\n')) ++p;
  return Integer(p) + 1 + Position;
}

TZELModule* TZELModules::Items(Integer I) const {
  return I >= 0 && I < Count() ? FItems[size_t(I)].get() : nullptr;
}

Integer TZELModules::IndexOf(const String& Name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (SameText(FItems[size_t(i)]->Name, Name)) return i;
  return -1;
}

Integer TZELModules::AddModule(const String& Name, const String& LanguageName) {
  Integer i = IndexOf(Name);
  // A name already present keeps its module's text and language; LanguageName is then ignored.
  if (i >= 0) return i;
  auto m = std::make_unique<TZELModule>();
  m->Name = Name;
  m->LanguageName = LanguageName;
  FItems.push_back(std::move(m));
  return Count() - 1;
}

void TZELModules::Delete(Integer I) {
  // Later modules move down one index, so indexes taken earlier may no longer match.
  if (I >= 0 && I < Count()) FItems.erase(FItems.begin() + I);
}

void TZELModules::Clear() {
  while (!FItems.empty()) FItems.pop_back();
}

void TZELModules::Dump(const String& FileName) const {
  auto* lines = new TStringList();
  for (const auto& m : FItems) {
    lines->Add(m->Name);
    lines->Add(u"S1 =" + IntToStr(m->S1));
    lines->Add(u"S2 =" + IntToStr(m->S2));
    lines->Add(u"P1 =" + IntToStr(m->P1));
    lines->Add(u"P2 =" + IntToStr(m->P2));
    lines->Add(u"C1 =" + IntToStr(m->C1));
    lines->Add(u"C2 =" + IntToStr(m->C2));
    lines->Add(String(38, u'*'));
    lines->Add(m->Text);
    lines->Add(String(38, u'*'));
  }
  lines->SaveToFile(FileName);
  delete lines;
}
