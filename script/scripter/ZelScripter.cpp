/*
 * Pairs language components with scripters and carries the scripter's component side: values
 * reached by name, search paths, call stack, external routines, dumps and published events. A
 * pairing is recorded twice, as a parser in the scripter's list that points to its language and as
 * the scripter in the language's Scripters, so attaching and detaching edit both. Either component
 * can start the pairing by searching its owner's components, and language settings reach the
 * parser later through ApplyLanguageSettings. For routines from a library, MakeRoutineDelegate
 * fills FExternals, which BindExternalCalls and ExternalRoutine then read, so the delegates must
 * be made first.
 */
#include "script/scripter/ZelScripter.h"

#include <memory>

#include "platform/rtl/SysUtils.h"
#include "script/host/ZEL_EVENTS.h"
#include "script/scripter/ZelPascal.h"
#include "script/objects/ZEL_METHODVALUES.h"

ZEL_IMPLEMENT_CLASS(EZelLanguageError, u"ZelScripter")
ZEL_IMPLEMENT_CLASS(TZelBaseLanguage, u"ZelScripter")
ZEL_IMPLEMENT_CLASS(TZelLanguage, u"ZelScripter")

Integer ZelOpCall = OP_CALL, ZelOpPrint = OP_PRINT, ZelOpGetPublishedProperty = OP_GET_PUBLISHED_PROPERTY,
        ZelOpPutPublishedProperty = OP_PUT_PUBLISHED_PROPERTY, ZelOpPutProperty = OP_PUT_PROPERTY,
        ZelOpAssign = OP_ASSIGN, ZelOpNop = OP_NOP;

// ---- language pairing -----------------------------------------------------------

TZelLanguage* FindLanguage(TZelScripter& Scripter, const String& LanguageName) {
  // Parsers without a Language are passed over, so a scripter that has just its own default parser
  // for this name yields nullptr and is still free to be paired. Names are compared without regard
  // to case.
  TZELParserList& ps = Scripter.Parsers();
  for (Integer i = 0; i < ps.Count(); ++i)
    if (ps.Items(i)->Language && SameText(ps.LanguageName(i), LanguageName))
      return static_cast<TZelLanguage*>(ps.Items(i)->Language);
  return nullptr;
}

void AttachLanguage(TZelScripter& Scripter, TZelLanguage& Language) {
  // Checked before the parser list is touched: a refused language leaves the scripter's default
  // parser in place.
  TZELParserClass make = Language.GetParserClass();
  if (!make)
    throw EZelLanguageError(u"Language component " + Language.Name() + u" (" + Language.ClassName() +
                            u") supplies no parser");
  const String name = Language.GetLanguageName();
  TZELParserList& ps = Scripter.Parsers();
  // The scripter's own default parser of that language makes way.
  for (Integer i = ps.Count() - 1; i >= 0; --i)
    if (!ps.Items(i)->Language && SameText(ps.LanguageName(i), name)) ps.Delete(i);
  // The parser is filled in completely before it joins the list. The extension is stored with its
  // dot, so a component's "pp" becomes ".pp" in the parser.
  TZELParser* p = make();
  p->LanguageName = name;
  p->FileExtension = u"." + Language.GetFileExt();
  p->DefaultCallConv = Language.CallConvention;
  p->Language = &Language;
  ps.Add(p);
  // A scripter is listed once however often it is attached, since the language walks this list to
  // update or remove its parsers.
  for (TZelScripter* s : Language.Scripters)
    if (s == &Scripter) return;
  Language.Scripters.push_back(&Scripter);
}

void DetachLanguage(TZelScripter& Scripter, const String& LanguageName) {
  TZELParserList& ps = Scripter.Parsers();
  // Removes at most one parser, the last one that matches, and takes the scripter off the
  // language's list before the parser that leads to that language is deleted. A default parser
  // that gave way in AttachLanguage is not put back here.
  for (Integer i = ps.Count() - 1; i >= 0; --i) {
    TZELParser* p = ps.Items(i);
    if (!p->Language || !SameText(ps.LanguageName(i), LanguageName)) continue;
    auto& list = static_cast<TZelLanguage*>(p->Language)->Scripters;
    std::erase(list, &Scripter);
    ps.Delete(i);
    return;
  }
}

void ApplyLanguageSettings(TZelScripter& Scripter, TZELParser& P) {
  // Cleared before the test for a language, so a parser without a component does not inherit the
  // directives of the language applied before it. Its other settings stay as they are.
  Scripter.Context().CompilerDirectives.clear();
  auto* L = static_cast<TZelLanguage*>(P.Language);
  if (!L) return;
  TStrings* d = L->GetCompilerDirectives();
  for (Integer i = 0; i < d->Count(); ++i) Scripter.Context().CompilerDirectives.push_back(d->Strings(i));
  P.NamespaceAsModule = L->NamespaceAsModule;
  P.IncludeFileExt = L->IncludeFileExt;
  // A dot anywhere in the value counts as given: "inc" becomes ".inc", ".inc" stays as it is, and
  // an empty value stays empty.
  if (!P.IncludeFileExt.empty() && P.IncludeFileExt.find(u'.') == String::npos)
    P.IncludeFileExt = u"." + P.IncludeFileExt;
  P.JavaScriptOperators = L->JavaScriptOperators;
  P.ZeroBasedStrings = L->ZeroBasedStrings;
  P.DeclareVariables = L->DeclareVariables;
  P.VBArrays = L->VBArrays;
  P.InitArrays = L->InitArrays;
  P.Backslash = L->Backslash;
  P.LongStrLiterals = L->LongStrLiterals;
}

// ---- TZelLanguage ---------------------------------------------------------------

TZelLanguage::TZelLanguage(TComponent* AOwner) : TZelBaseLanguage(AOwner), FCompilerDirectives(new TStringList()) {
  // A starting entry in the component's own list; ApplyLanguageSettings copies the list into the
  // scripter's context.
  FCompilerDirectives->Add(u"WIN32");
}

void TZelLanguage::AttachToOwnerScripters() {
  // Relies on the virtual GetParserClass, so it belongs in the constructor of the concrete
  // language, as in TZelPascal: during the base constructor the override would not be reached yet.
  // A scripter that already has a component for this language name keeps it.
  if (!Owner() || !GetParserClass()) return;
  for (Integer i = 0; i < Owner()->ComponentCount(); ++i)
    if (auto* s = dynamic_cast<TZelScripter*>(Owner()->Components(i)))
      if (!FindLanguage(*s, GetLanguageName())) AttachLanguage(*s, *this);
}

void TZelLanguage::BeforeDestruction() {
  // Detached from the scripters it is attached to (a copy: detaching edits it).
  const std::vector<TZelScripter*> list = Scripters;
  // Works by name, which needs GetLanguageName of the concrete class, still intact at this point.
  // The comparison with this spares a different component that serves the same language name.
  for (TZelScripter* s : list)
    if (FindLanguage(*s, GetLanguageName()) == this) DetachLanguage(*s, GetLanguageName());
  // Leaves the destructor nothing to walk when this method has run first.
  Scripters.clear();
  TZelBaseLanguage::BeforeDestruction();
}

TZelLanguage::~TZelLanguage() {
  // A language deleted without Free still lets go of its parsers.
  const std::vector<TZelScripter*> list = Scripters;
  // Parsers are matched by pointer and not by name, because the derived part that holds the name
  // is already destroyed when this destructor runs.
  for (TZelScripter* s : list) {
    TZELParserList& ps = s->Parsers();
    for (Integer i = ps.Count() - 1; i >= 0; --i)
      if (ps.Items(i)->Language == this) ps.Delete(i);
  }
  delete FCompilerDirectives;
}

void TZelLanguage::SetFileExt(const String& Value) {
  // Updates just the parsers already made; storing the value is left to the derived class. The
  // test on Language keeps a parser that belongs to another component from taking this extension.
  for (TZelScripter* s : Scripters)
    if (TZELParser* p = s->Parsers().FindByLanguage(GetLanguageName()); p && p->Language == this)
      p->FileExtension = u"." + Value;
}

void TZelLanguage::SetLanguageName(const String& Value) {
  // Called with the previous name still in place.
  for (TZelScripter* s : Scripters) {
    // Matching by pointer renames this component's parsers alone, even where another parser
    // carries the same name.
    TZELParserList& ps = s->Parsers();
    for (Integer i = 0; i < ps.Count(); ++i)
      if (ps.Items(i)->Language == this) ps.Items(i)->LanguageName = Value;
  }
}

void TZelLanguage::RegisterMembers() {
  // InitArrays is not among these; TZelPascal publishes it itself, although ApplyLanguageSettings
  // copies it for whichever language is attached.
  Published<TZelLanguage>()
      .Property(u"InformalName", &TZelLanguage::InformalName, &TZelLanguage::InformalName)
      .Property(u"LongStrLiterals", &TZelLanguage::LongStrLiterals, &TZelLanguage::LongStrLiterals)
      .Property(u"NamespaceAsModule", &TZelLanguage::NamespaceAsModule, &TZelLanguage::NamespaceAsModule)
      .Property(u"CallConvention", &TZelLanguage::CallConvention, &TZelLanguage::CallConvention)
      .Property(u"CompilerDirectives", &TZelLanguage::GetCompilerDirectives, &TZelLanguage::SetCompilerDirectives)
      .Property(u"IncludeFileExt", &TZelLanguage::IncludeFileExt, &TZelLanguage::IncludeFileExt)
      .Property(u"JavaScriptOperators", &TZelLanguage::JavaScriptOperators, &TZelLanguage::JavaScriptOperators)
      .Property(u"DeclareVariables", &TZelLanguage::DeclareVariables, &TZelLanguage::DeclareVariables)
      .Property(u"ZeroBasedStrings", &TZelLanguage::ZeroBasedStrings, &TZelLanguage::ZeroBasedStrings)
      .Property(u"Backslash", &TZelLanguage::Backslash, &TZelLanguage::Backslash);
}

// ---- TZelPascal -----------------------------------------------------------------

ZEL_IMPLEMENT_CLASS(TZelPascal, u"ZelPascal")

TZelPascal::TZelPascal(TComponent* AOwner) : TZelLanguage(AOwner) {
  // Must be set before the attach at the end, because AttachLanguage copies CallConvention into
  // the new parser at once. The other settings are read later, by ApplyLanguageSettings.
  CallConvention = ZelCC::ccRegister;
  NamespaceAsModule = true;
  JavaScriptOperators = false;
  DeclareVariables = true;
  InitArrays = true;
  AttachToOwnerScripters();
}

void TZelPascal::SetFileExt(const String& Value) {
  FileExt = Value;
  TZelLanguage::SetFileExt(Value);
}

void TZelPascal::SetLanguageName(const String& Value) {
  // An exact comparison, so a change of case alone still goes through to the parsers.
  if (Value == LanguageName) return;
  // The parsers are renamed first and the field after them, which keeps GetLanguageName answering
  // with the old name during the base call.
  TZelLanguage::SetLanguageName(Value);
  LanguageName = Value;
}

TZELParserClass TZelPascal::GetParserClass() const {
  // A factory and not a shared parser: AttachLanguage calls it once per pairing, so two scripters
  // using this component hold separate parsers with their own settings.
  return []() -> TZELParser* { return new TZELPascalParser(); };
}

void TZelPascal::RegisterMembers() {
  Published<TZelPascal>()
      .Property(u"FileExt", &TZelPascal::GetFileExtProp, &TZelPascal::SetFileExt)
      .Property(u"LanguageName", &TZelPascal::GetLanguageNameProp, &TZelPascal::SetLanguageName)
      .Property(u"InitArrays", &TZelPascal::InitArrays, &TZelPascal::InitArrays);
}

// ---- the scripter's component side ------------------------------------------------

void TZelScripter::AttachLanguages() {
  // The counterpart of TZelLanguage::AttachToOwnerScripters, seen from the scripter. FindLanguage
  // keeps a pair made from one side from being made again from the other, and of two components
  // with the same language name the first in the owner's order is taken.
  if (!Owner()) return;
  for (Integer i = 0; i < Owner()->ComponentCount(); ++i)
    if (auto* l = dynamic_cast<TZelLanguage*>(Owner()->Components(i)))
      // A language that supplies no parser can compile nothing: it is left out
      // of the automatic pairing (AttachLanguage refuses it).
      if (l->GetParserClass() && !FindLanguage(*this, l->GetLanguageName())) AttachLanguage(*this, *l);
}

void TZelScripter::DetachLanguages() {
  // Runs downwards because DetachLanguage deletes from the list being walked; the indexes still to
  // come stay valid. Parsers without a language component remain.
  for (Integer i = FParsers.Count() - 1; i >= 0; --i)
    if (i < FParsers.Count() && FParsers.Items(i)->Language) DetachLanguage(*this, FParsers.LanguageName(i));
}

bool TZelScripter::GetOptimization() const { return FCode->Optimization; }
void TZelScripter::SetOptimization(bool Value) { FCode->Optimization = Value; }
bool TZelScripter::GetOnRunningUpdateActive() const { return FCode->OnRunningUpdateActive; }
void TZelScripter::SetOnRunningUpdateActive(bool Value) { FCode->OnRunningUpdateActive = Value; }

// Copies the strings into the component's own list; the list passed in stays the caller's.
void TZelScripter::SetSearchPathes(TStrings* Value) { FSearchPathesList->Assign(Value); }

// Marks the list as edited and nothing more; UpdateSearchPathes does the rebuilding when it is
// next called.
void TZelScripter::SearchPathesChanged(TObject*) { FSearchPathesEdited = true; }

void TZelScripter::UpdateSearchPathes() {
  // Until the host edits the component's list, the search list is whatever the
  // host put into SearchPathes directly.
  if (!FSearchPathesEdited) return;
  // Rebuilt from scratch, so directories the host added to SearchPathes directly are dropped once
  // the component's list has been edited.
  SearchPathes.clear();
  for (Integer i = 0; i < FSearchPathesList->Count(); ++i) {
    String dir = FSearchPathesList->Strings(i);
    // Skipping empty entries also guards the call to back() below, which needs at least one
    // character.
    if (dir.empty()) continue;
    if (dir.back() != PathDelim) dir += PathDelim;
    SearchPathes.push_back(dir);
  }
}

Integer TZelScripter::GetMemberId(const String& Name) {
  // Resolves a dotted name part by part, starting in the nameless namespace. For "A.B", A is
  // looked up there and B among the members of A. The result is the id of the last part, 0 if just
  // that part is missing, or -1 if an earlier part is missing or has no class record to search.
  TZELClassRec* c = ClassRecOf(TZELSymbolTable::NonameNamespaceId);
  String rest = Name;
  for (;;) {
    const size_t dot = rest.find(u'.');
    // Without a dot, find gives npos and substr returns the whole rest, so the last part needs no
    // case of its own.
    const String part = rest.substr(0, dot);
    Integer found = 0;
    if (c)
      for (TZELClassRec* k = c; k && !found; k = AncestorOf(k))
        for (const TZELMemberRec& m : k->Members)
          if (m.Id > 0 && SameText(FSymbols->NameText(m.Id), part)) {
            // The search goes from the class up through its ancestors and stops at the first hit,
            // so a member declared nearer hides an inherited one of the same name. Members with
            // negative ids are not considered.
            found = m.Id;
            break;
          }
    if (dot == String::npos) return found;
    if (!found) return -1;
    c = ClassRecOf(found);
    if (!c) return -1;
    rest = rest.substr(dot + 1);
  }
}

// Returns Id unchanged whether or not a value was read; an id that fits no case leaves Value as it
// was.
Integer TZelScripter::GetValueById(Integer Id, Variant& Value) {
  // A routine reads as its delegate, a method value the host can call.
  if (Id >= 1 && Id <= FSymbols->Count() && FSymbols->Kind(Id) == KindSUB &&
      FSymbols->RoutineDelegate(Id).VType != varEmpty) {
    Value = FSymbols->RoutineDelegate(Id);
    return Id;
  }
  // A negative id stands for a host definition numbered -Id, so -5 is read only if definition 5
  // exists.
  if ((Id >= 1 && Id <= FSymbols->Count()) || (Id < 0 && HasDefinition(-Id))) FSymbols->GetValue(Id, Value);
  return Id;
}

void TZelScripter::SetValueById(Integer Id, const Variant& Value) {
  // Ids outside the symbol table are ignored without an error. SetValue relies on this: an
  // unresolved name arrives as 0 or -1 and nothing is written.
  if (Id >= 1 && Id <= FSymbols->Count()) FSymbols->PutValue(Id, Value);
}

void TZelScripter::GetValue(const String& Name, Variant& Value) {
  // -1 (a part is missing) and 0 (no member) leave Value as it is.
  const Integer id = GetMemberId(Name);
  if (id > 0) GetValueById(id, Value);
}

void TZelScripter::SetValue(const String& Name, const Variant& Value) { SetValueById(GetMemberId(Name), Value); }

void TZelScripter::GetParam(const String& Name, Variant& Value) { Params()->Get(Name, Value); }
void TZelScripter::SetParam(const String& Name, const Variant& Value) { Params()->Put(Name, Value); }

void TZelScripter::AssignScript() {
  // Without a handler, or when a script is already in place, the state is left untouched.
  if (!FOnAssignScript || State == ssReadyToCompile) return;
  SwitchState(ssNone);
  // Runs between the two state changes. If the handler throws, the switch to ssReadyToCompile is
  // not reached.
  FOnAssignScript(this);
  SwitchState(ssReadyToCompile);
}

void TZelScripter::BindHostObject(const String& Name, TObject* Instance, Integer OwnerIndex) {
  TZELClassDefinition* owner = nullptr;
  // A negative index means the object has no owner. Otherwise the record must exist and be a class
  // definition, and both checks raise before anything is added to FDefinitions.
  if (OwnerIndex >= 0) {
    if (!GlobalDefinitions) RaiseScriptFailure(errErrorInGetRecordByIndex);
    owner = dynamic_cast<TZELClassDefinition*>(GlobalDefinitions->GetRecordByIndex(OwnerIndex));
    if (!owner) RaiseScriptFailure(errIncompatibleTypes);
  }
  FDefinitions.AddObject(Name, Instance, owner, this);
  // A bound component that is freed must not be reached through its name.
  if (auto* c = dynamic_cast<TComponent*>(Instance)) c->FreeNotification(this);
}

String TZelScripter::CurrentModuleName() const {
  // A negative line means there is no current position, and the answer is an empty name, as it is
  // when the module cannot be found.
  if (FCode->CurrentLine() < 0) return String();
  TZELModule* m = const_cast<TZELModules&>(FModules).Items(FCode->CurrentModuleIndex());
  return m ? m->Name : String();
}

Integer TZelScripter::CurrentLineNumber() const { return FCode->CurrentLine(); }

void TZelScripter::BuildCallStack() {
  FCallStack.Clear();
  FCallStack.Scripter = this;
  const TZELDebugInfo& info = FCode->DebugInfo;
  Integer top = info.Count();
  // Each frame, from the top: the routine, the index of its CALL, the argument
  // count k, then the k argument values (the first argument nearest the top).
  while (top >= 3) {
    const Integer sub = Integer(info.Items(top));
    const Integer callN = Integer(info.Items(top - 1));
    const Integer k = Integer(info.Items(top - 2));
    // Stops at a frame whose argument count is negative or would reach below the first entry. With
    // top = 5 and k = 2 the routine is at 5, the call at 4, the count at 3 and the arguments at 2
    // and 1; 5 - 3 - 2 = 0 is accepted and the walk ends there.
    if (k < 0 || top - 3 - k < 0) break;
    TCallStackRecord& r = FCallStack.Add();
    // The entries are addresses of Variants, not values. They are turned into text now, so the
    // record does not depend on the arguments later.
    for (Integer i = 1; i <= k; ++i)
      r.Parameters.push_back(ValueToText(*reinterpret_cast<const Variant*>(info.Items(top - 2 - i))));
    r.ProcName = FSymbols->NameText(sub);
    // Line and module are worked out from the code's current position, so N is moved to the
    // frame's CALL for the two lookups and then put back; execution would otherwise go on from the
    // wrong instruction.
    const Integer savedN = FCode->N;
    FCode->N = callN;
    r.LineNumber = CurrentLineNumber();
    r.ModuleName = CurrentModuleName();
    FCode->N = savedN;
    top -= k + 3;
  }
}

// Off by default; DumpAll does nothing until the host turns it on.
bool ZelDiagnosticDumps = false;

void DumpClassList(TZELClassList& Classes, TZELSymbolTable& Symbols, const String& FileName) {
  auto out = std::make_unique<TStringList>();
  auto num = [](Integer V) { return Format(u"%4d", {V}); };
  // A host member's name comes from its definition; a dump never fails on one.
  auto nameOf = [&](Integer Id) {
    try {
      return Id != 0 ? Symbols.NameText(Id) : String();
    } catch (const Exception&) {
      return String();
    }
  };
  for (Integer i = 0; i < Classes.Count(); ++i) {
    TZELClassRec& c = *Classes.Items(i);
    out->Add(String());
    out->Add(c.Name + u"[" + num(c.Id) + u"]" + String(35, u'*'));
    if (!c.AncestorName.empty()) {
      // An ancestor named but not found in the list is still printed, with id 0.
      TZELClassRec* a = Classes.FindByName(c.AncestorName);
      out->Add(u"Ancestor: " + c.AncestorName + u"[" + num(a ? a->Id : 0) + u"]");
    }
    if (!c.OwnerName.empty()) {
      TZELClassRec* o = Classes.FindByName(c.OwnerName);
      out->Add(u"Owner: " + c.OwnerName + u"[" + num(o ? o->Id : 0) + u"]");
    }
    auto marks = [&](const TZELMemberRec& M) {
      String s;
      if (M.Flags & 8) s += u" static";
      // Marks a member with a positive id that is not bound to the host, that is, one declared in
      // script source.
      if (M.Id > 0 && !Symbols.HostBound(M.Id)) s += u" [SOURCE]";
      return s;
    };
    // Negative ids are not looked up in the symbol table and count as KindNONE. Host members
    // therefore miss the field and method lists and appear under Properties, marked as imported.
    auto kindOf = [&](const TZELMemberRec& M) { return M.Id > 0 ? Symbols.Kind(M.Id) : KindNONE; };
    auto isNested = [&](const TZELMemberRec& M) {
      // Being a type is not enough: the member must also have a class record of its own to be
      // listed as nested.
      return kindOf(M) == KindTYPE && Classes.FindById(M.Id) != nullptr;
    };
    out->Add(u"Fields:");
    for (const TZELMemberRec& m : c.Members)
      if (kindOf(m) == KindVAR || kindOf(m) == KindCONST)
        out->Add(u"[" + num(m.Id) + u"]" + nameOf(m.Id) + u" Init: " + IntToStr(m.InitN) + marks(m));
    out->Add(u"Methods:");
    for (const TZELMemberRec& m : c.Members)
      if (kindOf(m) == KindSUB) out->Add(u"[" + num(m.Id) + u"]" + nameOf(m.Id) + marks(m));
    out->Add(u"Properties:");
    for (const TZELMemberRec& m : c.Members)
      if (kindOf(m) == KindPROP || m.Id < 0)
        out->Add(u"[" + num(m.Id) + u"]" + FitRight(nameOf(m.Id), 10) + u" ReadID = [" +
                 num(m.ReadId) + u"]" + FitRight(nameOf(m.ReadId), 10) + u" WriteID = [" + num(m.WriteId) + u"]" +
                 FitRight(nameOf(m.WriteId), 10) + ((m.Flags & 8) ? u" static" : u"") +
                 (m.Id < 0 ? u" imported" : u"") + (m.Id > 0 && !Symbols.HostBound(m.Id) ? u" [SOURCE]" : u""));
    out->Add(u"Nested classes:");
    for (const TZELMemberRec& m : c.Members)
      if (isNested(m)) out->Add(u"[" + num(m.Id) + u"]" + nameOf(m.Id) + ((m.Flags & 8) ? u" static" : u""));
  }
  out->SaveToFile(FileName);
}

void TZelScripter::DumpAll() {
  if (!ZelDiagnosticDumps) return;
  // Diagnostics never break the work they describe.
  try {
    // One try covers the whole series, so a dump that fails skips those after it but does not
    // disturb the caller. The names carry no directory, so the files land in the current one.
    FSymbols->Dump(u"SymbolTable.dmp");
    FCode->Dump(u"Code.dmp");
    DumpClassList(FContext.ClassList, *FSymbols, u"ClassList.dmp");
    FModules.Dump(u"modules.dmp");
    if (GlobalDefinitions) GlobalDefinitions->DumpToFile(u"DefinitionList.dmp");
    // The names left to the run: each EVAL WITH still in the code.
    auto unresolved = std::make_unique<TStringList>();
    // Instructions are numbered from 1 to Card, both included.
    for (Integer i = 1; i <= FCode->Card; ++i)
      if (FCode->Item(i).Op == OP_EVAL_WITH)
        unresolved->Add(Format(u"%5d ", {i}) + FSymbols->NameText(FCode->Item(i).Res));
    unresolved->SaveToFile(u"unresolved.dmp");
  } catch (const Exception&) {
  }
}

TZELMethodDefinition* TZelScripter::ExternalRoutine(Integer SubId) {
  // Three outcomes: nullptr for a routine that is not external, the failure kept by
  // MakeRoutineDelegate if binding did not succeed, or the definition, which stays owned by
  // FExternals.
  auto it = FExternals.find(SubId);
  if (it == FExternals.end()) return nullptr;
  if (!it->second.Definition) RaiseScriptFailure(it->second.Failure);
  return it->second.Definition.get();
}

void TZelScripter::BindExternalCalls() {
  TZELSymbolTable& T = *FSymbols;
  std::unordered_map<Integer, Integer> holders;  // routine -> variable holding its delegate
  for (Integer i = 1; i <= FCode->Card; ++i) {
    TZelInstruction& I = FCode->Item(i);
    if (I.Op != OP_CALL || I.Arg1 <= 0 || !FExternals.count(I.Arg1)) continue;
    // A new map entry starts at 0, which means no holder yet. The first call to a routine creates
    // the variable and later calls reuse it: three calls to one routine share one holder.
    Integer& h = holders[I.Arg1];
    if (!h) {
      h = T.AddValue(T.RoutineDelegate(I.Arg1), true);
      T.SetName(h, u"$$" + T.NameText(I.Arg1));
      T.SetDeclaredGlobal(h, 1);
    }
    // Arg1 keeps the routine's id; the holder is recorded beside it in Alt.
    I.Alt = h;
  }
}

void TZelScripter::MakeRoutineDelegate(Integer SubId, Variant& V) {
  const Variant& entryValue = *Dereference(FSymbols->ValueSlot(SubId));
  // An entry of 0 means the routine has no script code to start at. Together with the lookup in
  // FExternals this keeps a routine from being bound to its library twice.
  const Integer entry = entryValue.VType == varInteger ? entryValue.VInteger : 0;
  if (entry == 0 && !FExternals.count(SubId)) {
    // An external routine: bound to its library now; a failure is kept for
    // the first call, so a script that never calls it still runs.
    const Integer lib = FSymbols->LibraryNameId(SubId);
    // A routine with no entry and no library name is not treated as external; it gets a delegate
    // with entry 0 and no record in FExternals.
    if (lib <= FSymbols->Count() && !FSymbols->NameText(lib).empty()) {
      TExternalRoutine& x = FExternals[SubId];
      x.Definition = std::make_unique<TZELMethodDefinition>();
      x.Definition->Name = FSymbols->NameText(SubId);
      try {
        // The callback lets the host's OnLoadDll handler supply the address; without a handler
        // Address is left unchanged.
        BindToDll(*x.Definition, *this, SubId, [this](const String& Dll, const String& Proc, void*& Address) {
          if (FOnLoadDll) FOnLoadDll(this, Dll, Proc, Address);
        });
      } catch (const Exception& E) {
        // The empty definition is the sign of failure that ExternalRoutine tests, so it must be
        // reset and the record kept with its message.
        x.Definition.reset();
        x.Failure = E.Message;
      }
    }
  }
  // A method value without Self, living as long as the compiled script, named
  // like the routine; it remembers the routine's entry.
  V = MakeMethodValue(*this, SubId, Variant());
  TZELScriptObject* o = ValueToObject(V);
  o->Collectable = 0;
  if (auto* d = dynamic_cast<TZELDelegate*>(o->Instance)) d->CodeEntry = entry;
  o->PutProperty(Names()->Add(u"Name"), Variant(FSymbols->NameText(SubId)));
}

void TZelScripter::DoDefine(const String& Name) {
  if (FOnDefine) FOnDefine(this, Name);
}

void TZelScripter::Notification(TComponent* AComponent, TOperation Operation) {
  TZELBaseScripter::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  FEventHandlers->InstanceRemoved(AComponent);
  // The definition itself stays, so its name remains known but no longer leads to the freed
  // component. This completes the FreeNotification requested in BindHostObject.
  for (Integer i = 1; i < FDefinitions.Count(); ++i)
    if (auto* o = dynamic_cast<TZELObjectDefinition*>(FDefinitions.Records(i)); o && o->Instance == AComponent)
      o->Instance = nullptr;
  // Its wrapper no longer stands for it: a later object at the same address
  // gets a wrapper of its own.
  auto it = FHostWrappers.find(AComponent);
  if (it != FHostWrappers.end()) {
    // The map does not prove that the wrapper still exists, so the heap is asked before the
    // pointer is followed. A wrapper that has come to stand for another instance is left alone.
    if (FHeap.IsAlive(it->second) && it->second->Instance == AComponent) it->second->Instance = nullptr;
    FHostWrappers.erase(it);
  }
}

void TZelScripter::RegisterMembers() {
  // Optimization and OnRunningUpdateActive have no storage in the scripter; their accessors pass
  // straight through to FCode.
  Published<TZelScripter>()
      .Property(u"OverrideHandlerMode", &TZelScripter::GetOverrideHandlerMode, &TZelScripter::SetOverrideHandlerMode,
                NoDefault())
      .Property(u"SearchPathes", &TZelScripter::GetSearchPathes, &TZelScripter::SetSearchPathes)
      .Property(u"StackSize", &TZelScripter::GetStackSize, &TZelScripter::SetStackSize, NoDefault())
      .Property(u"Optimization", &TZelScripter::GetOptimization, &TZelScripter::SetOptimization, NoDefault())
      .Property(u"OnRunningUpdateActive", &TZelScripter::GetOnRunningUpdateActive,
                &TZelScripter::SetOnRunningUpdateActive, NoDefault())
      .Event(u"OnAfterCompileStage", &TZelScripter::FOnAfterCompileStage)
      .Event(u"OnAfterRunStage", &TZelScripter::FOnAfterRunStage)
      .Event(u"OnAssignScript", &TZelScripter::FOnAssignScript)
      .Event(u"OnBeforeCompileStage", &TZelScripter::FOnBeforeCompileStage)
      .Event(u"OnBeforeRunStage", &TZelScripter::FOnBeforeRunStage)
      .Event(u"OnCompilerProgress", &TZelScripter::FOnCompilerProgress)
      .Event(u"OnPrint", &TZelScripter::FOnPrint)
      .Event(u"OnDefine", &TZelScripter::FOnDefine)
      .Event(u"OnRunning", &TZelScripter::FOnRunning)
      .Event(u"OnRunningUpdate", &TZelScripter::FOnRunningUpdate)
      .Event(u"OnRunningSync", &TZelScripter::FOnRunningSync)
      .Event(u"OnShowError", &TZelScripter::FOnShowError)
      .Event(u"OnUndeclaredIdentifier", &TZelScripter::FOnUndeclaredIdentifier)
      .Event(u"OnChangedVariable", &TZelScripter::FOnChangedVariable)
      .Event(u"OnReadExtraData", &TZelScripter::FOnReadExtraData)
      .Event(u"OnWriteExtraData", &TZelScripter::FOnWriteExtraData)
      .Event(u"OnUsedModule", &TZelScripter::FOnUsedModule)
      .Event(u"OnLoadSourceCode", &TZelScripter::FOnLoadSourceCode)
      .Event(u"OnChangeState", &TZelScripter::FOnChangeState)
      .Event(u"OnInclude", &TZelScripter::FOnInclude)
      .Event(u"OnHalt", &TZelScripter::FOnHalt)
      .Event(u"OnDelphiInstanceCreate", &TZelScripter::FOnDelphiInstanceCreate)
      .Event(u"OnDelphiInstanceDestroy", &TZelScripter::FOnDelphiInstanceDestroy)
      .Event(u"OnLoadDll", &TZelScripter::FOnLoadDll)
      .Event(u"OnVirtualObjectMethodCallEvent", &TZelScripter::FOnVirtualObjectMethodCallEvent)
      .Event(u"OnVirtualObjectPutPropertyEvent", &TZelScripter::FOnVirtualObjectPutPropertyEvent);
}

namespace {
Variant ParamsArray(const std::vector<Variant>& Params) {
  // The bounds 0 to -1 make an array with no elements, so a handler gets an array even for a
  // member used without arguments. Three arguments give the bounds 0 to 2.
  if (Params.empty()) return VarArrayCreate({0, -1}, varVariant);
  return VarArrayOf(Params.data(), Integer(Params.size()));
}
}  // namespace

Variant TZelScripter::CallVirtualObjectMethod(const String& ObjectName, const String& PropName,
                                              const std::vector<Variant>& Params) {
  // The directly assigned callback takes precedence and receives the vector as it is; the
  // published event is tried only without one and gets a Variant array. With neither, the script
  // fails, since there is no value to answer with.
  if (OnVirtualObjectMethodCall) return OnVirtualObjectMethodCall(*this, ObjectName, PropName, Params);
  if (!FOnVirtualObjectMethodCallEvent) RaiseScriptFailure(errNoVirtualObjectMethodCallHandler);
  return FOnVirtualObjectMethodCallEvent(this, ObjectName, PropName, ParamsArray(Params));
}

void TZelScripter::PutVirtualObjectProperty(const String& ObjectName, const String& PropName,
                                            const std::vector<Variant>& Params, const Variant& Value) {
  // The same precedence as for calls. The return ends the method, so a write is handled by one of
  // the two handlers and not by both.
  if (OnVirtualObjectPutProperty) return OnVirtualObjectPutProperty(*this, ObjectName, PropName, Params, Value);
  if (!FOnVirtualObjectPutPropertyEvent) RaiseScriptFailure(errNoVirtualObjectPutPropertyHandler);
  FOnVirtualObjectPutPropertyEvent(this, ObjectName, PropName, ParamsArray(Params), Value);
}

void ZelScripter_Initialize() {
  // The names must follow the order of the enum's values, so that Before stands for 1 and After
  // for 2.
  DeclareEnumType<TZelOverrideHandlerMode>(u"TZelOverrideHandlerMode", {u"Replace", u"Before", u"After"},
                                           u"ZelScripter");
  DeclareEnumType<TZELCallConv>(u"TZELCallConv", {u"ccRegister", u"ccPascal", u"ccCDecl", u"ccStdCall", u"ccSafeCall"},
                                u"ZelScripter");
  RegisterClasses({TZelScripter::StaticClass(), TZelPascal::StaticClass()});
}
