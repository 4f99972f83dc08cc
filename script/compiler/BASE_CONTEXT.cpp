/*
 * Answers what the parser asks while it compiles: whether a directive is defined, which path a
 * file has, which symbol stands for nil, and which class record belongs to an id or a name.
 * Members and class records are stored by position, and maps lead from ids and upper-cased names
 * to those positions.
 */
#include "script/compiler/BASE_CONTEXT.h"

#include <algorithm>

bool TZELCompileContext::IsDefined(const String& UpperName) const {
  return std::find(CompilerDirectives.begin(), CompilerDirectives.end(), UpperName) !=
         CompilerDirectives.end();
}

// Takes out one entry. A name listed twice is still defined afterwards.
void TZELCompileContext::Undefine(const String& UpperName) {
  auto it = std::find(CompilerDirectives.begin(), CompilerDirectives.end(), UpperName);
  if (it != CompilerDirectives.end()) CompilerDirectives.erase(it);
}

String TZELCompileContext::ResolveFile(const String& FileName) const {
  if (FindFile) return FindFile(FileName);
  return FileExists(FileName) ? FileName : String();
}

// Reuses the constant only while its id still names a constant called nil; otherwise a new one is
// added.
Integer TZELCompileContext::NilId() {
  // The symbol table may have been reset since the constant was made.
  if (FNilId > 0 && FNilId <= Symbols->Count() && Symbols->Kind(FNilId) == KindCONST &&
      Symbols->NameText(FNilId) == u"nil")
    return FNilId;
  FNilId = Symbols->AddValue(Null(), true);
  Symbols->SetKind(FNilId, KindCONST);
  Symbols->SetName(FNilId, u"nil");
  Symbols->SetType(FNilId, typeVARIANT);
  return FNilId;
}

TZELMemberRec* TZELClassRec::FindMember(const String& Name) {
  auto it = FIndex.find(UpperCase(Name));
  return it == FIndex.end() ? nullptr : &Members[it->second];
}

// A second member of the same name takes over the index entry, while the earlier one stays in
// Members. Nameless members are reachable by position only.
TZELMemberRec& TZELClassRec::AddMember(Integer Id, const String& Name, Integer Flags) {
  Members.push_back({Id, Flags, 0, 0, false});
  LookupsChanged();
  if (!Name.empty()) FIndex[UpperCase(Name)] = Members.size() - 1;
  return Members.back();
}

TZELClassRec* TZELClassList::Add(Integer Id) {
  FItems.push_back(std::make_unique<TZELClassRec>());
  LookupsChanged();
  FItems.back()->Id = Id;
  FById[Id] = FItems.size() - 1;
  return FItems.back().get();
}

TZELClassRec* TZELClassList::FindById(Integer Id) const {
  auto it = FById.find(Id);
  return it == FById.end() ? nullptr : FItems[it->second].get();
}

TZELClassRec* TZELClassList::FindByName(const String& Name) const {
  const String key = UpperCase(Name);
  auto it = FByName.find(key);
  // Records are only appended, so the first record found for a name stays the
  // first one; a record renamed since is caught by the check.
  if (it != FByName.end() && it->second < FItems.size() && SameText(FItems[it->second]->Name, Name))
    return FItems[it->second].get();
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i]->Name, Name)) {
      FByName[key] = i;
      return FItems[i].get();
    }
  return nullptr;
}
