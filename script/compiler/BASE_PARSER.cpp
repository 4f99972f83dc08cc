/*
 * Common base of the script parsers: it turns tokens into symbol ids and emits instructions while
 * it reads, without building a syntax tree. BindScripter ties the parser to a context's tables and
 * opens the outermost scopes; CompileModuleText then takes one module through ParseProgram.
 * ReadToken gives names and constants their symbols, searching the open levels, and the parsing
 * methods hand these ids to Gen. Jumps aim at labels, which are resolved after the whole module is
 * parsed. Some steps leave notes for the next one, such as the write-backs of an argument list,
 * and these count only if the call follows at once.
 */
#include "script/compiler/BASE_PARSER.h"

#include "script/host/ZEL_DEFINITIONS.h"

#include <algorithm>

ZEL_IMPLEMENT_CLASS(TZELLevelStack, u"BASE_PARSER")
ZEL_IMPLEMENT_CLASS(TZELParser, u"BASE_PARSER")
ZEL_IMPLEMENT_CLASS(TZELParserList, u"BASE_PARSER")

// ---- level stack -------------------------------------------------------------

Integer TZELLevelStack::TopKind() const {
  return Count() ? Parser->GetKind(Top()) : KindNONE;
}

// The level is pushed in every case, but a member is added only when AddMember names a known class
// and the push does not happen directly inside a routine. Otherwise the answer is null, which
// callers must expect. The kind of the top is read before the push, because afterwards Id itself
// is the top.
TZELMemberRec* TZELLevelStack::PushMember(Integer Id, Integer AddMember, Integer Flags) {
  const bool inRoutine = TopKind() == KindSUB;
  Push(Id);
  if (AddMember == 0 || inRoutine) return nullptr;
  TZELClassRec* cls = Parser->ClassList->FindById(AddMember);
  if (!cls) return nullptr;
  const String name = Parser->GetName(Id);
  // Members of a static class become static themselves: flags 2 in a class whose flags hold 8 give
  // 10.
  TZELMemberRec& m = cls->AddMember(Id, name, Flags | (cls->Flags & 8));
  const bool isInit = Parser->UpCase ? SameText(name, u"Initialize") : name == u"Initialize";
  if (isInit) cls->Initializer = Integer(cls->Members.size()) - 1;
  return &m;
}

// Opens a class scope and enters the class as a member of the class around it. The outer class has
// to be found before Id is pushed, or the search could answer Id itself. Directly above level 0
// there is no owner. A record that already exists for Id is reused: its members stay, while its
// name, ancestor, owner, kind and flags are overwritten.
TZELClassRec* TZELLevelStack::PushClass(Integer Id, Integer AncestorId, bool IsClass, Integer Kind,
                                        Integer Flags) {
  String owner;
  if (Count() && Top() != 0) {
    Integer outer = Parser->InnermostClass();
    if (TZELClassRec* o = Parser->ClassList->FindById(outer)) {
      o->AddMember(Id, Parser->GetName(Id), Flags);
      owner = o->Name;
    }
  }
  Push(Id);
  TZELClassRec* rec = Parser->ClassList->FindById(Id);
  if (!rec) rec = Parser->ClassList->Add(Id);
  rec->Name = Parser->GetName(Id);
  rec->AncestorName = AncestorId ? Parser->GetName(AncestorId) : String();
  rec->OwnerName = owner;
  rec->IsClass = IsClass;
  rec->Kind = Kind;
  rec->Flags = Flags;
  return rec;
}

// ---- parser ------------------------------------------------------------------

TZELParser::TNesting::TNesting(TZELParser& P) : FParser(P) {
  if (++FParser.FNesting > MaxNesting) {
    // A constructor that throws gets no destructor call, so the count is taken back here before
    // the failure is raised.
    --FParser.FNesting;
    RaiseScriptFailure(u"Nesting too deep");
  }
}

TZELParser::TZELParser() {
  Levels.Parser = this;
  ShortCircuit = true;
  InitArrays = true;
  Backslash = true;
}

TZELParser::~TZELParser() {
  delete Scanner;
}

// Clears the parse state but not the name indexes or the constant cache, which BindScripter
// empties. The level stack is left without its two base entries, so BindScripter has to push them
// again before anything is parsed.
void TZELParser::Reset() {
  FNesting = 0;
  PendingLabelName.clear();
  DeclMode = false;
  NewName = false;
  ByName = false;
  TempCount = 0;
  Levels.Clear();
  WithStack.Clear();
  while (LoopStack.Count()) LoopStack.Pop();
  UsingStack.Clear();
  ArgTemps.clear();
  LocalVars.clear();
  BlockDepth = 0;
  InUnitDeclarations = false;
  StopPoint = 0;
}

// Scanner must be set and the context bound to its tables before this is called. The name indexes
// and the constant cache hold ids of the previous symbol table, so they are emptied here. Level 0
// then takes position 1 of the level stack and the nameless namespace position 2, which is why the
// searches through the levels stop at 2. The namespace is static (flag 8), and so are the members
// that PushMember adds to it.
void TZELParser::BindScripter(TZELCompileContext* AScripter) {
  Reset();
  Scripter = AScripter;
  SymbolTable = AScripter->Symbols;
  Code = AScripter->Code;
  ClassList = &AScripter->ClassList;
  Scripter->LongStrLiterals = LongStrLiterals;
  Scanner->SetScripter(AScripter);
  Scanner->Reset();
  FNameIndex.clear();
  FLevelIndex.clear();
  FIndexed = 0;
  FConstCache.clear();
  Levels.Clear();
  Levels.Push(0);
  Levels.PushClass(TZELSymbolTable::NonameNamespaceId, 0, true, 1, 8);
  UsingStack.Clear();
}

// Compiles one module behind the code already present and answers false on failure, with the
// message and position in the LastError fields. A HALT is emitted in both cases, so the module's
// code ends with one even after an error.
bool TZELParser::CompileModuleText(const String& Text, Integer AModuleIndex, bool ACheckOnly) {
  LastErrorMessage.clear();
  LastErrorLine = LastErrorColumn = -1;
  const Integer p1 = Code->Card + 1;
  ModuleIndex = AModuleIndex;
  FUnknownNames.clear();
  Scanner->SetSource(Text);
  CheckOnly = ACheckOnly;
  bool ok = true;
  try {
    Gen(OP_BEGIN_WITH, TZELSymbolTable::NonameNamespaceId, 0, 0);
    WithStack.Push(TZELSymbolTable::NonameNamespaceId);
    // The language's own namespace is looked up by name, the language name followed by Namespace.
    // If no such record exists, the module is compiled without it.
    if (TZELClassRec* ns = ClassList->FindByName(LanguageName + u"Namespace")) {
      Gen(OP_USE_NAMESPACE, ns->Id, 0, 0);
      Gen(OP_USE_LANG, ns->Id, 0, 0);
    }
    Code->Emit(OP_SEPARATOR, ModuleIndex, 0, 0);
    ReadToken();
    ParseProgram();
    // Tested only after the whole text is read, since a conditional block may run up to the last
    // line.
    if (Scanner->DefStack.Count() != 0) Fail(u"Missing ENDIF directive");
  } catch (const Exception& E) {
    ok = false;
    Code->N = Code->Card;
    LastErrorMessage = E.Message;
    LastErrorLine = Scanner->Line;
    LastErrorColumn = Scanner->Column;
    if (Scripter->Scripter) Scripter->Scripter->SetError(E.Message, Scanner->Column);
  }
  Code->Emit(OP_HALT, 0, 0, 0);
  if (ok) {
    try {
      // Only this module's instructions, from p1 on, are resolved and optimized. A failure here
      // leaves LastErrorColumn at -1 and is not passed on to the scripter.
      Code->ResolveLabels(p1, Code->Card);
      if (RunPeephole) Code->Peephole(p1, Code->Card);
    } catch (const Exception& E) {
      ok = false;
      LastErrorMessage = E.Message;
      LastErrorLine = Scanner->Line;
    }
  }
  return ok;
}

// ---- tokens ------------------------------------------------------------------

void TZELParser::Match(const String& Text) {
  if (!IsToken(Text)) RaiseScriptFailure(u"\"%s\" expected, but \"%s\" found", {Text, CurrToken.Text});
}

// A string literal is refused first, so that the text 'begin' in quotes is not taken for the word
// begin.
bool TZELParser::IsToken(const String& Text) const {
  if (CurrToken.TokenClass == tcString) return false;
  return UpCase ? SameText(CurrToken.Text, Text) : CurrToken.Text == Text;
}

static bool SameToken(const TZELToken& T, const String& Text, bool UpCase) {
  if (T.TokenClass == tcString) return false;
  return UpCase ? SameText(T.Text, Text) : T.Text == Text;
}

bool TZELParser::PeekTokenIs(const String& Text) {
  TZELToken t;
  Scanner->PeekToken(t);
  return SameToken(t, Text, UpCase);
}

bool TZELParser::PeekSecondTokenIs(const String& Text) {
  TZELToken t;
  Scanner->PeekSecondToken(t);
  return SameToken(t, Text, UpCase);
}

// Keywords are recognized by the parser, not by the scanner, so a plain peek shows them as
// identifiers. This variant corrects the class in the caller's copy alone.
void TZELParser::PeekTokenEx(TZELToken& Token) {
  Scanner->PeekToken(Token);
  if (Token.TokenClass == tcIdentifier && IsKeyword(Token.Text)) Token.TokenClass = tcKeyword;
}

bool TZELParser::IsKeyword(const String& Text) const {
  return Keywords.count(UpCase ? UpperCase(Text) : Text) != 0;
}

bool TZELParser::IsLabelStart() {
  return CurrToken.TokenClass == tcIdentifier && PeekTokenIs(u":");
}

Integer TZELParser::Identifier() {
  if (CurrToken.TokenClass != tcIdentifier) Fail(u"Identifier expected");
  return TakeId();
}

Integer TZELParser::TakeId() {
  // The id is saved first because ReadToken replaces CurrToken.
  Integer id = CurrToken.Id;
  ReadToken();
  return id;
}

bool TZELParser::IsConstToken() const {
  return CurrToken.TokenClass == tcInteger || CurrToken.TokenClass == tcFloat ||
         CurrToken.TokenClass == tcString;
}

// Reads up to the next token the grammar has to see. Template text and line separators are turned
// into code on the way and never returned, so one call may emit instructions. The id given to an
// identifier depends on the flags NewName, ByName and DeclMode, tested in that order.
void TZELParser::ReadToken() {
  for (;;) {
    NewIdentCreated = false;
    Scanner->ReadToken();
    CurrToken = Scanner->CurrToken;
    const Byte cls = CurrToken.TokenClass;
    if (cls == tcTemplate) {
      EmitTemplateText();
      continue;
    }
    if (cls == tcSeparator && CurrToken.Id != pcEndOfText) {
      Code->Emit(OP_SEPARATOR, ModuleIndex, CurrToken.Id, CurrentLevel());
      continue;
    }
    if (cls == tcIdentifier && IsKeyword(CurrToken.Text)) {
      CurrToken.TokenClass = tcKeyword;
      CurrToken.Id = 0;
      NewName = false;
      return;
    }
    if (cls == tcIdentifier) {
      // NewName holds for one token. The name gets a fresh symbol without any lookup, as needed
      // after a dot, where the same word may also be a variable in scope.
      if (NewName) {
        NewName = false;
        CurrToken.Id = NewNameSymbol(CurrToken.Text);
        SymbolTable->SetPos(CurrToken.Id, CurrToken.Position - 1);
        return;
      }
      // ByName also holds for one identifier and finds the newest symbol of that name, whatever
      // its level. Index entries may be out of date after a rename, so the present name is
      // compared again. Id 0 means that nothing was found.
      if (ByName) {
        ByName = false;
        IndexNewSymbols();
        CurrToken.Id = 0;
        auto it = FNameIndex.find(UpCase ? UpperCase(CurrToken.Text) : CurrToken.Text);
        if (it != FNameIndex.end())
          for (auto r = it->second.rbegin(); r != it->second.rend(); ++r)
            if (*r <= SymbolTable->Count() &&
                (UpCase ? SameText(GetName(*r), CurrToken.Text) : GetName(*r) == CurrToken.Text)) {
              CurrToken.Id = *r;
              break;
            }
        return;
      }
      // While declarations are read the lookup is skipped, so that a local x gets its own symbol
      // instead of that of an outer x.
      if (!DeclMode) {
        Integer id = Lookup(CurrToken.Text);
        if (id != 0) {
          CurrToken.Id = id;
          return;
        }
      }
      Integer id = NewSymbol(CurrToken.Text, CurrentLevel());
      SymbolTable->SetPos(id, CurrToken.Position - 1);
      CurrToken.Id = id;
      NewIdentCreated = true;
      // The name's id is kept beside the symbol's id, so that IsUnknownName can tell when the
      // symbol was renamed or its id was reused.
      if (!DeclMode) FUnknownNames[id] = SymbolTable->NameId(id);
      return;
    }
    NewName = false;
    if (cls == tcInteger || cls == tcFloat) {
      CurrToken.Id = ConstId(CurrToken.Value);
      if (cls == tcFloat) SetType(CurrToken.Id, typeDOUBLE);
      if (JavaScriptOperators) SetType(CurrToken.Id, typeVARIANT);
    } else if (cls == tcString) {
      CurrToken.Id = StringConstId(CurrToken.Text);
      if (JavaScriptOperators) SetType(CurrToken.Id, typeVARIANT);
    }
    return;
  }
}

// ---- emission ----------------------------------------------------------------

bool TZELParser::IsArithmeticOp(TZelOpcode Op) const {
  // Gen relies on this set: the result of such an instruction may be redirected straight into the
  // variable it is assigned to. An opcode may be added only if its Res is purely an output.
  switch (Op) {
    case OP_PLUS:
    case OP_MINUS:
    case OP_MULT:
    case OP_DIVIDE:
    case OP_DIV:
    case OP_MOD:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_NOT:
    case OP_LEFT_SHIFT:
    case OP_RIGHT_SHIFT:
    case OP_UNSIGNED_RIGHT_SHIFT:
    case OP_MINUS_UNARY:
    case OP_PLUS_EX:
    case OP_MINUS_EX:
    case OP_MULT_EX:
    case OP_DIVIDE_EX:
    case OP_MOD_EX:
    case OP_LEFT_SHIFT_EX:
    case OP_RIGHT_SHIFT_EX:
    case OP_UNSIGNED_RIGHT_SHIFT_EX:
    case OP_MINUS_UNARY_EX:
      return true;
    default:
      return false;
  }
}

// Opcodes without a twin, such as OP_DIV or OP_AND, come back unchanged, and so do the twins
// themselves, so applying this twice does no harm.
static TZelOpcode ExTwin(TZelOpcode Op) {
  switch (Op) {
    case OP_PLUS:
      return OP_PLUS_EX;
    case OP_MINUS:
      return OP_MINUS_EX;
    case OP_MINUS_UNARY:
      return OP_MINUS_UNARY_EX;
    case OP_MULT:
      return OP_MULT_EX;
    case OP_DIVIDE:
      return OP_DIVIDE_EX;
    case OP_MOD:
      return OP_MOD_EX;
    case OP_LEFT_SHIFT:
      return OP_LEFT_SHIFT_EX;
    case OP_RIGHT_SHIFT:
      return OP_RIGHT_SHIFT_EX;
    case OP_UNSIGNED_RIGHT_SHIFT:
      return OP_UNSIGNED_RIGHT_SHIFT_EX;
    case OP_EQ:
      return OP_EQ_EX;
    case OP_NE:
      return OP_NE_EX;
    case OP_ID:
      return OP_ID_EX;
    case OP_NID:
      return OP_NID_EX;
    case OP_LT:
      return OP_LT_EX;
    case OP_LE:
      return OP_LE_EX;
    case OP_GT:
      return OP_GT_EX;
    case OP_GE:
      return OP_GE_EX;
    case OP_GO_FALSE:
      return OP_GO_FALSE_EX;
    case OP_GO_TRUE:
      return OP_GO_TRUE_EX;
    default:
      return Op;
  }
}

static bool IsComparison(TZelOpcode Op) {
  // Comparisons make Gen trim trailing NOPs, as arithmetic does, but their results are not
  // redirected by a following assignment.
  switch (Op) {
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE:
    case OP_EQ:
    case OP_NE:
    case OP_LT_EX:
    case OP_LE_EX:
    case OP_GT_EX:
    case OP_GE_EX:
    case OP_EQ_EX:
    case OP_NE_EX:
      return true;
    default:
      return false;
  }
}

// Emits one instruction and answers its index, but it may also emit nothing and answer the current
// last index. Callers that patch the result later must therefore use an opcode that is always
// emitted, as ParseIndexList does with OP_PUSH.
Integer TZELParser::Gen(TZelOpcode Op, Integer Arg1, Integer Arg2, Integer Res) {
  if (JavaScriptOperators) Op = ExTwin(Op);
  // Arg2 is a name id here, not a symbol id. A base type needs no SET TYPE instruction, and
  // neither does a missing name.
  if (Op == OP_SET_TYPE && (Arg2 == 0 || IsBaseTypeName(SymbolTable->Names()->Strings(Arg2))))
    return Code->Card;
  if (Op == OP_GO || IsArithmeticOp(Op) || IsComparison(Op)) Code->TrimTrailingNops();
  if (Op == OP_ASSIGN && Code->Card > 0) {
    TZelInstruction& last = Code->Item(Code->Card);
    // A short string (declared string[N]) is cut by the assignment itself.
    const bool shortString = Arg1 > 0 && GetType(Arg1) == typeSTRING && GetCount(Arg1) > 0;
    // Folds an assignment into the instruction before it. For x := a + b, PLUS a, b, $$1 followed
    // by ASSIGN x, $$1, x becomes the single PLUS a, b, x. The temporary $$1 then never receives a
    // value, so nothing may read it after the assignment.
    if (last.Res == Arg2 && Arg2 != 0 && !shortString && (IsArithmeticOp(last.Op) || last.Op == OP_ASSIGN_ADDRESS)) {
      last.Res = Arg1;
      return Code->Card;
    }
  }
  Integer i = Code->Emit(Op, Arg1, Arg2, Res, StopPoint);
  Code->Item(i).TextPos = Scanner->Column > 0 ? Scanner->Column - 1 : 0;
  // The result type is known at once only when the callee is a routine's own symbol; a call
  // through a reference leaves Res as it was.
  if (Op == OP_CALL && Res != 0 && Arg1 > 0 && GetKind(Arg1) == KindSUB) SetType(Res, GetType(Arg1));
  if (Op == OP_CREATE_OBJECT) SetType(Res, Arg1);
  return i;
}

// Op is written and the token consumed only on a match, so the caller's Op survives a false
// answer.
bool TZELParser::MatchOperator(std::initializer_list<Integer> Set, Integer& Op) {
  if (CurrToken.TokenClass != tcSpecial) return false;
  for (Integer s : Set)
    if (s == CurrToken.Id) {
      Op = s;
      ReadToken();
      return true;
    }
  return false;
}

Variant TZELParser::GetValue(Integer Id) const {
  Variant v;
  SymbolTable->GetSlotValue(Id, v);
  return v;
}

// ---- symbols -----------------------------------------------------------------

String TZELParser::LevelKey(Integer Level, const String& Name) const {
  // Joins name, a zero character and the level as two 16-bit halves. Level 65537 (0x10001) gives
  // the halves 1 and 1; the conversion to unsigned makes level -1 give 0xFFFF twice.
  String k = UpCase ? UpperCase(Name) : Name;
  k += Char(0);
  k += Char(std::uint32_t(Level) & 0xFFFF);
  k += Char(std::uint32_t(Level) >> 16);
  return k;
}

void TZELParser::IndexName(Integer Id, const String& Name) {
  if (Name.empty()) return;
  FNameIndex[UpCase ? UpperCase(Name) : Name].push_back(Id);
  FLevelIndex[LevelKey(GetLevel(Id), Name)].push_back(Id);
}

// An indexed symbol gets a further entry under its new level. The old entry stays behind, and
// LookupAt rejects it by comparing the level. Symbols not indexed yet are left to IndexNewSymbols,
// which will see the new level. Changing the level directly in the table would hide an indexed
// symbol from lookups.
void TZELParser::SetLevel(Integer Id, Integer L) {
  SymbolTable->SetLevel(Id, L);
  if (Id <= FIndexed) {
    const String name = GetName(Id);
    if (!name.empty()) FLevelIndex[LevelKey(L, name)].push_back(Id);
  }
}

// Indexes what was added since the last call, so each lookup pays only for new symbols. If the
// table has become shorter than the indexed part, the mark moves back with it; ids left in the
// lists beyond the end are skipped by the readers.
void TZELParser::IndexNewSymbols() {
  const Integer n = SymbolTable->Count();
  if (FIndexed > n) FIndexed = n;
  for (Integer id = FIndexed + 1; id <= n; ++id) IndexName(id, GetName(id));
  FIndexed = n;
}

void TZELParser::SetName(Integer Id, const String& Name) {
  SymbolTable->SetName(Id, Name);
  // As with levels, the entry under the old name is kept and is weeded out when a lookup compares
  // names.
  if (Id <= FIndexed) IndexName(Id, Name);
}

Integer TZELParser::NewSymbol(const String& Name, Integer Level, Integer Kind) {
  Integer id = SymbolTable->AddValue(Variant(), true);
  if (!Name.empty()) SymbolTable->SetName(id, Name);
  SymbolTable->SetLevel(id, Level);
  SymbolTable->SetMd(id, ModuleIndex);
  SymbolTable->SetKind(id, Kind);
  return id;
}

Integer TZELParser::NewTemp() {
  return NewSymbol(u"$$" + IntToStr(++TempCount), CurrentLevel());
}

Integer TZELParser::NewRefTemp() {
  return NewSymbol(u"$$" + IntToStr(++TempCount), CurrentLevel(), KindREF);
}

// Level -1 is not one that Lookup searches, so such a symbol is never found as a variable. It only
// carries a name, for a member reference or for binding at run time.
Integer TZELParser::NewNameSymbol(const String& Name) {
  Integer id = NewSymbol(Name, -1);
  SymbolTable->SetMd(id, -1);
  return id;
}

Integer TZELParser::NewConstTemp(const Variant& V) {
  Integer id = SymbolTable->AddValue(V, true);
  SymbolTable->SetLevel(id, CurrentLevel());
  SymbolTable->SetMd(id, ModuleIndex);
  SymbolTable->SetName(id, u"$$" + IntToStr(id));
  ++TempCount;
  return id;
}

String TZELParser::ConstKey(const Variant& V) const {
  // The type number in front keeps the integer 1 and the string '1' apart, although both have the
  // text 1.
  String k = IntToStr(Integer(V.VType)) + u":";
  if (V.VType == varDouble) {
    // Bits, not text: equal texts of different doubles must not share.
    std::uint64_t bits;
    static_assert(sizeof(bits) == sizeof(V.VDouble));
    std::memcpy(&bits, &V.VDouble, sizeof bits);
    return k + IntToStr(Int64(bits));
  }
  return k + VarToStr(V);
}

Integer TZELParser::ConstId(const Variant& V) {
  Variant v = V;
  // A byte is widened so that it shares the constant of the equal integer.
  if (v.VType == varByte) v = Variant(Integer(V.VByte));
  // The table's own search scans every symbol; the cache keeps compiling linear.
  String key = ConstKey(v);
  auto it = FConstCache.find(key);
  // A cached id is trusted only after a check, since the table may have been cut back and the id
  // given to another symbol. The slot must still hold a constant of the same type and value.
  if (it != FConstCache.end() && it->second <= SymbolTable->Count() && GetKind(it->second) == KindCONST) {
    const Variant* slot = SymbolTable->ValueSlot(it->second);
    if (slot->VType == v.VType && ConstKey(*slot) == key) return it->second;
  }
  Integer id = SymbolTable->AddConstant(v, true);
  SymbolTable->SetNameId(id, SymbolTable->Names()->Add(SymbolTable->ValueText(id)));
  FConstCache[key] = id;
  return id;
}

Integer TZELParser::StringConstId(const String& S) {
  // The text is cut at the first zero character; without one, find answers npos and substr keeps
  // it whole. The prefix S: cannot collide with the keys of ConstKey, which start with a number.
  String s = S.substr(0, S.find(Char(0)));
  String key = u"S:" + s;
  auto it = FConstCache.find(key);
  if (it != FConstCache.end() && it->second <= SymbolTable->Count() && GetKind(it->second) == KindCONST) {
    const Variant* slot = SymbolTable->ValueSlot(it->second);
    if (slot->VType == varString && slot->VString->Value == s && GetType(it->second) > 0) return it->second;
  }
  Integer id = SymbolTable->AddValue(Variant(s), true);
  SymbolTable->SetKind(id, KindCONST);
  SymbolTable->SetType(id, typeSTRING);
  FConstCache[key] = id;
  return id;
}

Integer TZELParser::NewLabel() {
  Integer id = SymbolTable->AddLabel();
  SymbolTable->SetLevel(id, CurrentLevel());
  SymbolTable->SetMd(id, ModuleIndex);
  return id;
}

// A label's value is the index of the instruction to be emitted next: with 40 instructions present
// it is 41. Template text is the exception. ReadToken has emitted it while moving to the next
// token, before the caller could set the label, so the label goes back to the start of that text's
// code, which the print instruction keeps in Res.
void TZELParser::SetLabel(Integer L) {
  if (Code->Card > 0 && Code->Item(Code->Card).Op == OP_PRINT_HTML)
    PutValue(L, Variant(Code->Item(Code->Card).Res));
  else
    PutValue(L, Variant(Code->Card + 1));
}

Integer TZELParser::GenTemp(TZelOpcode Op, Integer A, Integer B) {
  Integer t = NewTemp();
  Gen(Op, A, B, t);
  return t;
}

// Turns Member itself into the reference and answers it. Member should therefore be a symbol made
// for this use, such as one from NewNameSymbol, and not a variable that is read elsewhere.
Integer TZELParser::CreateRef(Integer Obj, Integer Arg2, Integer Member) {
  Code->TrimTrailingNops();
  Gen(OP_CREATE_REF, Obj, Arg2, Member);
  SetKind(Member, KindREF);
  return Member;
}

// ---- code inspection -----------------------------------------------------------

Integer TZELParser::LastInstructionIndex() const {
  // Separators are skipped, and instruction 1 is never considered, so 0 means there is none. The
  // opcodes at both ends of a recorded tail are checked again, because the code may have been cut
  // back and refilled since.
  for (Integer i = Code->Card; i >= 2; --i) {
    if (Code->Item(i).Op == OP_SEPARATOR) continue;
    // A call's write-backs belong to the call: the call is the last instruction.
    auto t = WriteBackTails.find(i);
    if (t != WriteBackTails.end() && Code->Item(i).Op == OP_PUT_PROPERTY && Code->Item(t->second).Op == OP_CALL)
      return t->second;
    return i;
  }
  return 0;
}

bool TZELParser::LastIsCall() const {
  Integer i = LastInstructionIndex();
  return i > 0 && Code->Item(i).Op == OP_CALL;
}

bool TZELParser::LastCallOperands(Integer& Arg1, Integer& Arg2, Integer& Res) const {
  Integer i = LastInstructionIndex();
  if (i == 0 || Code->Item(i).Op != OP_CALL) return false;
  Arg1 = Code->Item(i).Arg1;
  Arg2 = Code->Item(i).Arg2;
  Res = Code->Item(i).Res;
  return true;
}

// Separators behind the dropped instruction go too, and so do a call's write-backs: with the call
// at 50 and its tail ending at 60, 49 instructions remain.
void TZELParser::DropLastInstruction() {
  Integer i = LastInstructionIndex();
  if (i > 0) Code->SetCard(i - 1);
}

// Marks the last instruction emitted, so it must run right after the OP_CALL, before
// GenArgWriteBacks appends code of its own.
void TZELParser::SetByRefMask(Integer Mask) {
  if (Code->Card > 0) Code->Item(Code->Card).ByRefMask = Mask;
}

void TZELParser::GenArgWriteBacks() {
  std::vector<TArgWriteBack> backs;
  // The list is swapped out before any test, so that write-backs which do not fit this call are
  // dropped and cannot attach themselves to a later one.
  backs.swap(ArgWriteBacks);
  const Integer call = Code->Card;
  // The notes hold only if the call is the very next instruction after the argument list.
  if (backs.empty() || ArgWriteBacksAt + 1 != call || Code->Item(call).Op != OP_CALL) return;
  // VALUE CHANGED compares the value after the call with the one kept before
  // it: a value parameter leaves it alone, so only a var parameter (or a host
  // routine's var argument) that changed it stores the value back.
  for (const TArgWriteBack& b : backs) {
    const Integer changed = NewTemp();
    Gen(OP_VALUE_CHANGED, b.Value, b.Kept, changed);
    const Integer skip = NewLabel();
    Gen(OP_GO_FALSE, skip, changed, 0);
    Integer k = 0;
    // For P(a[i]) this pushes the saved index with position 1, then the value, and stores with k +
    // 1 = 2 operands. A property without indexes has k = 0 and stores with one.
    for (Integer x : b.Indexes) Gen(OP_PUSH, x, ++k, b.Target);
    if (b.Base != 0) Gen(OP_CREATE_REF, b.Base, 0, b.Target);
    Gen(OP_PUSH, b.Value, 0, 0);
    Gen(OP_PUT_PROPERTY, b.Target, k + 1, 0);
    SetLabel(skip);
  }
  // Lets LastInstructionIndex answer the call when it meets the end of its write-backs.
  WriteBackTails[Code->Card] = call;
}

// Brings the latest separator to the end of the code. Its old place is filled with a NOP rather
// than closed up, because labels and records already hold instruction numbers. If it is the last
// instruction already, or if there is none, nothing changes.
void TZELParser::MoveLastSeparator() {
  for (Integer i = Code->Card; i >= 1; --i) {
    if (Code->Item(i).Op != OP_SEPARATOR) continue;
    if (i == Code->Card) return;
    TZelInstruction sep = Code->Item(i);
    Code->Item(i) = TZelInstruction();
    Code->Item(i).Op = OP_NOP;
    Integer j = Code->Emit(OP_SEPARATOR, sep.Arg1, sep.Arg2, sep.Res, sep.StopPoint);
    Code->Item(j).TextPos = sep.TextPos;
    return;
  }
}

// ---- scopes --------------------------------------------------------------------

Integer TZELParser::InnermostClass() const {
  for (Integer i = Levels.Count(); i >= 2; --i)
    if (GetKind(Levels.Items(i)) == KindTYPE) return Levels.Items(i);
  return 0;
}

Integer TZELParser::InnermostRoutine() const {
  for (Integer i = Levels.Count(); i >= 2; --i)
    if (GetKind(Levels.Items(i)) == KindSUB) return Levels.Items(i);
  return 0;
}

// Answers the routine directly above the innermost class, not the innermost routine. With class C,
// method M and a local routine L open, it is M, so code in L still works on M's Self.
Integer TZELParser::CurrentMethod() const {
  for (Integer i = Levels.Count(); i >= 2; --i) {
    if (GetKind(Levels.Items(i)) != KindTYPE) continue;
    if (i < Levels.Count() && GetKind(Levels.Items(i + 1)) == KindSUB) return Levels.Items(i + 1);
    return 0;
  }
  return 0;
}

// Answers -1, not 0, when there is no enclosing routine; an Id that is not on the stack gives -1
// as well.
Integer TZELParser::EnclosingRoutine(Integer Id) const {
  Integer k = Levels.Count();
  while (k >= 1 && Levels.Items(k) != Id) --k;
  for (Integer i = k - 1; i >= 1; --i) {
    Integer v = Levels.Items(i);
    if (v <= 0) return -1;
    if (GetKind(v) == KindSUB) return v;
  }
  return -1;
}

// Answers 0 outside a method and in a static one, so 0 means that there is no instance. The method
// must already be a member of the current class under its present name, or this raises a failure.
Integer TZELParser::SelfId() const {
  Integer m = CurrentMethod();
  if (m == 0) return 0;
  TZELClassRec* cls = CurrentClassRec();
  TZELMemberRec* mem = cls ? cls->FindMember(GetName(m)) : nullptr;
  if (!mem) RaiseScriptFailure(u"Property \"%s\" not found", {GetName(m)});
  if (mem->Flags & 8) return 0;
  return TZELSymbolTable::SelfId(m);
}

Integer TZELParser::ResultOwnerId() const {
  Integer r = InnermostRoutine();
  return r ? TZELSymbolTable::ResultId(r) : 0;
}

// ---- lookup --------------------------------------------------------------------

Integer TZELParser::LookupAt(const String& Name, Integer Level) {
  IndexNewSymbols();
  auto it = FLevelIndex.find(LevelKey(Level, Name));
  if (it == FLevelIndex.end()) return 0;
  const Integer n = SymbolTable->Count();
  // The newest entry is tried first, so a later declaration at the same level wins. Entries can be
  // out of date, hence the tests of the table's end, level and name. Only the kinds listed can be
  // found by name; constants and references are passed over.
  for (auto r = it->second.rbegin(); r != it->second.rend(); ++r) {
    Integer id = *r;
    if (id > n) continue;
    const TZelSymbolRec& rec = SymbolTable->Rec(id);
    if (rec.Level != Level) continue;
    switch (rec.Knd) {
      case KindVAR:
      case KindTYPE:
      case KindSUB:
      case KindLABEL:
      case KindHVAR:
      case KindHCONST:
      case KindHOBJECT:
      case KindHINTF:
        break;
      default:
        continue;
    }
    if (UpCase ? SameText(GetName(id), Name) : GetName(id) == Name) return id;
  }
  return 0;
}

// Goes from the innermost level outwards, then through the used namespaces, and takes level 0
// last. A name declared in the script thus hides the same name at level 0.
Integer TZELParser::Lookup(const String& Name) {
  for (Integer i = Levels.Count(); i >= 2; --i)
    if (Integer id = LookupAt(Name, Levels.Items(i))) return id;
  if (Integer id = LookupInUsing(Name)) return id;
  return LookupAt(Name, 0);
}

Integer TZELParser::LookupInUsing(const String& Name) {
  // Of the current class only static members are answered, since an instance member needs an
  // object. The namespaces follow, the last one used first.
  if (TZELClassRec* cls = CurrentClassRec())
    if (TZELMemberRec* m = cls->FindMember(Name))
      if (m->Flags & 8) return m->Id;
  for (Integer i = UsingStack.Count(); i >= 1; --i)
    if (TZELClassRec* ns = ClassList->FindById(UsingStack.Items(i)))
      if (TZELMemberRec* m = ns->FindMember(Name)) return m->Id;
  return 0;
}

// Decides how a name that was just read is reached: directly, by a call without parameters, or by
// binding at run time through OP_EVAL_WITH. It must run when the token after the name is current,
// because that token tells a plain read from a call or an assignment. The symbol answered may
// differ from Id, and callers have to go on with the answer.
Integer TZELParser::ResolveIdent(Integer Id) {
  auto parameterlessCall = [this](Integer R) {
    Integer t = NewTemp();
    Gen(OP_CALL, R, 0, t);
    return t;
  };
  auto isOwnOfRoutineOnStack = [this](Integer X) {
    Integer l = GetLevel(X);
    if (l <= 0 || GetKind(l) != KindSUB || Levels.IndexOf(l) < 0) return false;
    // Ids close behind a routine's own belong to it: two, plus one for each counted parameter. For
    // routine 200 with three parameters these are 201 to 205.
    return SymbolTable->IsLocal(X) || (X > l && X <= l + 2 + GetCount(l));
  };
  const bool isRoutine = GetKind(Id) == KindSUB;
  if (Id > 0 && GetLevel(Id) != 0 && !isRoutine && !isOwnOfRoutineOnStack(Id) && Id != SelfId() &&
      Id != ResultOwnerId()) {
    Integer m = LookupInUsing(GetName(Id));
    if (m > 0 && GetKind(m) == KindSUB && GetCount(m) == 0 && !IsToken(u"(")) return parameterlessCall(m);
    // A negative id cannot be used as an operand's symbol here, so a fresh symbol with the same
    // name is bound at run time.
    if (m != 0 && m < 1) {
      Integer s = NewNameSymbol(GetName(Id));
      Gen(OP_EVAL_WITH, 0, 0, s);
      return s;
    }
    if (m != 0) return Id;
    // Each read of a name bound at run time gets a symbol of its own: a
    // parameterless routine is called at every EVAL WITH and leaves its result
    // there, so `F + F` adds two calls' results. A name written, called or
    // used as a base keeps the name's own symbol, and so does every use of a
    // name the host does not define while declarations are off, when an
    // unknown name may be a variable.
    if (FTypeDepth == 0 && IsUnknownName(Id) && (!DeclarationsOff() || IsHostName(GetName(Id))) &&
        !(CurrToken.TokenClass == tcSpecial && (IsToken(u":=") || IsToken(u"(") || IsToken(u".") ||
                                                IsToken(u"[") || CurrToken.Id == OP_GET_TERMINAL))) {
      const Integer s = NewUseSymbol(Id);
      Gen(OP_EVAL_WITH, 0, 0, s);
      return s;
    }
    Gen(OP_EVAL_WITH, 0, 0, Id);
    return Id;
  }
  // A routine without parameters is called by its bare name: x := F emits a call of F. Before an
  // opening parenthesis or := the symbol itself is answered, so that the caller can handle the
  // argument list or the assignment.
  if (isRoutine && GetCount(Id) == 0 && !IsToken(u"(") && !IsToken(u":=")) {
    bool instanceScope = false;
    for (Integer i = 2; i <= Levels.Count(); ++i) {
      Integer s = Levels.Items(i);
      if (GetKind(s) != KindTYPE) continue;
      TZELClassRec* c = ClassList->FindById(s);
      if (c && !c->IsStatic()) instanceScope = true;
    }
    // Inside a routine with a non-static class open, the call goes through a reference on Self
    // instead of the routine's symbol.
    if (Levels.TopKind() == KindSUB && instanceScope) {
      Integer n = NewNameSymbol(GetName(Id));
      CreateRef(SelfId(), 0, n);
      return parameterlessCall(n);
    }
    return parameterlessCall(Id);
  }
  return Id;
}

// The symbol must still carry the name it was created for and still be a plain variable; one that
// has since become a label or a routine no longer counts as unknown.
bool TZELParser::IsUnknownName(Integer Id) const {
  auto it = FUnknownNames.find(Id);
  return it != FUnknownNames.end() && Id <= SymbolTable->Count() && SymbolTable->NameId(Id) == it->second &&
         GetKind(Id) == KindVAR;
}

Integer TZELParser::NewUseSymbol(Integer Id) {
  // Indexed while nameless, so that no lookup by name answers it.
  const Integer s = NewSymbol(String(), CurrentLevel());
  IndexNewSymbols();
  // The name id is set in the table directly. The parser's own SetName would add the symbol to the
  // index.
  SymbolTable->SetNameId(s, SymbolTable->NameId(Id));
  SymbolTable->SetPos(s, SymbolTable->Pos(Id));
  return s;
}

bool TZELParser::IsHostName(const String& Name) const {
  return GlobalDefinitions && GlobalDefinitions->FindDefinition(Name, dkAny, nullptr);
}

bool TZELParser::DeclarationsOff() const {
  const std::vector<String>& d = Scripter->CompilerDirectives;
  // Read from the end, so the latest setting wins: DECLARE_OFF followed by DECLARE_ON means
  // declarations are on. They are also on when neither is listed.
  for (auto it = d.rbegin(); it != d.rend(); ++it) {
    if (*it == u"DECLARE_OFF") return true;
    if (*it == u"DECLARE_ON") return false;
  }
  return false;
}

// ---- with scopes, temporaries, locals -------------------------------------------

Integer TZELParser::OpenClassScopes(Integer ClassId) {
  // Opens the classes on the level stack from the outside in, and ClassId last, so that its
  // members are found first. With A and B open and ClassId B, the scopes are A, then B, and the
  // answer is 2. The caller passes that number to CloseWithScopes, which closes them in reverse.
  Integer n = 0;
  for (Integer i = 2; i <= Levels.Count(); ++i) {
    Integer s = Levels.Items(i);
    if (s == ClassId || GetKind(s) != KindTYPE) continue;
    Gen(OP_BEGIN_WITH, s, 0, 0);
    WithStack.Push(s);
    ++n;
  }
  if (ClassId != 0) {
    Gen(OP_BEGIN_WITH, ClassId, 0, 0);
    WithStack.Push(ClassId);
    ++n;
  }
  return n;
}

void TZELParser::CloseWithScopes(Integer N) {
  for (Integer i = 0; i < N && WithStack.Count(); ++i) Gen(OP_END_WITH, WithStack.Pop(), 0, 0);
}

void TZELParser::DestroyArgTemps() {
  // The arrays made for the argument list are released newest first. This belongs after the call,
  // which still needs them.
  for (auto it = ArgTemps.rbegin(); it != ArgTemps.rend(); ++it) Gen(OP_DESTROY_OBJECT, *it, 0, 0);
  ArgTemps.clear();
}

void TZELParser::DestroyLocals() {
  const Integer level = CurrentLevel();
  // Walks backwards so that erasing an entry does not shift those still to be visited. Only
  // variables of the current level are released, so the routine's level must still be on top of
  // the stack.
  for (size_t i = LocalVars.size(); i-- > 0;) {
    if (GetLevel(LocalVars[i]) != level) continue;
    Gen(OP_DESTROY_LOCAL_VAR, LocalVars[i], 0, 0);
    LocalVars.erase(LocalVars.begin() + Integer(i));
  }
}

void TZELParser::CheckRedeclaredLocal(Integer Id) {
  const String name = GetName(Id);
  // Only names at the same level clash, so a nested routine may reuse a name of the outer one.
  for (Integer v : LocalVars)
    if (v != Id && GetLevel(v) == GetLevel(Id) && (UpCase ? SameText(GetName(v), name) : GetName(v) == name))
      RaiseScriptFailure(u"Redeclared identifier %s", {name});
}

// ---- labels and small declarations -------------------------------------------------

void TZELParser::DefineLabel() {
  Integer l = Identifier();
  Gen(OP_SET_LABEL, l, 0, 0);
  // A value in the slot means that the label was given a position before. The value stored below
  // is the index of the SET LABEL instruction just emitted.
  if (!IsUndefined(*SymbolTable->ValueSlot(l)) && SymbolTable->ValueSlot(l)->VType != varEmpty)
    Fail(u"Label already defined");
  SetKind(l, KindLABEL);
  PutValue(l, Variant(LastInstructionIndex()));
}

// A goto may come before its label: the kind is set here, but the value stays unset, which
// DefineLabel reads as not yet defined.
Integer TZELParser::LabelIdent() {
  Integer l = Identifier();
  SetKind(l, KindLABEL);
  return l;
}

void TZELParser::ParseGoto() {
  ReadToken();
  Gen(OP_EXIT, LabelIdent(), 0, 0);
}

Integer TZELParser::ParseVarParam() {
  Match(u"var");
  ReadToken();
  Integer id = Identifier();
  SetMisc(id, 1);
  return id;
}

// Counts the dimensions and passes over everything else between the brackets: [] gives 1 and [,,]
// gives 3. At the end of the text the loop stops and Match reports the missing bracket.
Integer TZELParser::ParseRankList() {
  Match(u"[");
  ReadToken();
  Integer commas = 0;
  while (!IsToken(u"]") && !IsEOF()) {
    if (IsToken(u",")) ++commas;
    ReadToken();
  }
  Match(u"]");
  ReadToken();
  return 1 + commas;
}

// Looks one token ahead and moves only if a convention stands there. The first read makes it
// current, the second goes past it, and the symbols created by both reads are dropped again. The
// answer is the position in the list, for example 2 for cdecl, or 255 for none.
Integer TZELParser::ParseCallingConvention() {
  TZELToken t;
  Scanner->PeekToken(t);
  static const Char* names[] = {u"register", u"pascal", u"cdecl", u"stdcall", u"safecall"};
  for (Integer i = 0; i < 5; ++i)
    if (t.TokenClass != tcString && SameText(t.Text, names[i])) {
      const Integer n = SymbolTable->Count();
      ReadToken();
      ReadToken();
      DropSymbolsTo(n);
      return i;
    }
  return 255;
}

Integer TZELParser::ParseOverloadableOperator() {
  if (CurrToken.TokenClass != tcSpecial || OverloadableOperators->IndexOf(CurrToken.Text) < 0)
    Fail(u"Overloadable operator expected");
  // The operator's text becomes the name of a temporary, so that an operator such as + can be
  // declared like a named routine.
  Integer t = NewTemp();
  SetName(t, CurrToken.Text);
  ReadToken();
  return t;
}

bool TZELParser::IsBaseTypeName(const String& Name) const {
  return TypeIdOf(Name) >= 0;
}

// ---- shared constructs ---------------------------------------------------------

void TZELParser::AddCallRecord(Integer CallPos, TZelCallRec* Rec) {
  // Without a record from the argument list, a bare one is made that knows only the present
  // column.
  if (!Rec) {
    Rec = new TZelCallRec();
    Rec->SourcePos = Scanner->Column;
  }
  Rec->CallPos = CallPos;
  Scripter->CallRecs.AddUnique(CallPos, Rec);
}

void TZELParser::ParseUsesClause() {
  if (TZELClassRec* cls = CurrentClassRec()) cls->InitEntries.Add(LastInstructionIndex());
  do {
    Gen(OP_SKIP, 0, 0, 0);
    if (!UpCase) Gen(OP_UPCASE_ON, 0, 0, 0);
    ReadToken();
    // Taken before Identifier moves on, so for a dotted name only the first part makes up the file
    // name.
    const String name = CurrToken.Text + FileExtension;
    Integer p = ResolveIdent(Identifier());
    while (IsToken(u".")) {
      NewName = true;
      ReadToken();
      Integer q = Identifier();
      CreateRef(p, 0, q);
      p = q;
    }
    UsingStack.Push(p);
    Gen(OP_USE_NAMESPACE, p, 0, 0);
    if (IsToken(u"in")) {
      ReadToken();
      if (CurrToken.TokenClass != tcString) Fail(u"Constant expected");
      const String f = CurrToken.Text;
      String full = Scripter->ResolveFile(f);
      if (full.empty()) full = f;
      Gen(OP_ON_USES, NewConstTemp(Variant(f)), NewConstTemp(Variant(full)), 0);
      String source = Scripter->ModuleSource ? Scripter->ModuleSource(f) : String();
      // The handler gets the source by reference and may replace it, so the module is recorded
      // only afterwards. The name passed on ends before the first dot: Utils.pas is announced as
      // Utils.
      if (Scripter->OnUsedModule) Scripter->OnUsedModule(f.substr(0, f.find(u'.')), full, source);
      ReadToken();
      Scripter->UsedModules.push_back({f, source, LanguageName, CheckOnly});
    } else if (NamespaceAsModule) {
      String source = Scripter->ModuleSource ? Scripter->ModuleSource(name) : String();
      if (Scripter->OnUsedModule) Scripter->OnUsedModule(name.substr(0, name.find(u'.')), String(), source);
      Scripter->UsedModules.push_back({name, source, LanguageName, CheckOnly});
    }
  } while (IsToken(u","));
  if (!UpCase) Gen(OP_UPCASE_OFF, 0, 0, 0);
  Gen(OP_HALT_OR_NOP, 0, 0, 0);
}

// Starts on the first token of the first argument and parses at least one, so callers must deal
// with an empty list themselves. Each value is pushed with its position, counted from 1, and the
// callee; the answer is the number of arguments. The list of write-backs is left in ArgWriteBacks
// for GenArgWriteBacks.
Integer TZELParser::ParseArgumentList(Integer Callee, Integer& ByRefMask, bool WithCallRec, bool ClearTemps) {
  ByRefMask = 0;
  Integer count = 0;
  InArgList = true;
  // NextListIndexes is used up by this list. It marks indexes rather than call arguments, and for
  // those no write-backs are noted.
  const bool forCall = !NextListIndexes;
  NextListIndexes = false;
  std::vector<TArgWriteBack> backs;
  std::vector<Integer> operands;
  TZelCallRec* rec = nullptr;
  if (WithCallRec) {
    rec = new TZelCallRec();
    rec->SourcePos = Scanner->Column;
  }
  try {
    for (;;) {
      ++count;
      const Integer column = Scanner->Column;
      Integer e = ParseArgumentExpression();
      Integer v = e;
      if (GetKind(e) == KindCONST) {
        // Constants are shared through the cache. A copy is passed, so that a routine writing to
        // its parameter cannot change the constant for the rest of the script.
        v = NewTemp();
        Gen(OP_ASSIGN, v, e, v);
        SetType(v, GetType(e));
      } else if (count <= 31) {
        // Bit n stands for argument n and bit 0 stays unused: when arguments 1 and 3 are not
        // constants the mask is 2 + 8 = 10. Arguments beyond 31 get no bit.
        ByRefMask |= 1 << count;
        const Integer read = Code->Card;
        auto w = WritableReads.find(read);
        if (forCall && read > 0 && w != WritableReads.end() && Code->Item(read).Op == OP_CALL && Code->Item(read).Res == e) {
          // An element or a member: its indexes as they are now, and its value.
          TArgWriteBack b;
          b.Value = e;
          b.Target = Code->Item(read).Arg1;
          b.Base = w->second.Base;
          if (b.Base != 0) {
            // The member's reference is set up again for the write: the routine
            // works on a copy of the value.
            v = b.Value = NewTemp();
            Gen(OP_ASSIGN, v, e, v);
          }
          // Variable indexes are copied before the call. In P(a[i]) with i = 2, the routine may
          // set i to 5, yet the result still has to go back to a[2].
          for (Integer x : w->second.Indexes) {
            if (GetKind(x) == KindCONST) {
              b.Indexes.push_back(x);
            } else {
              const Integer k = NewTemp();
              Gen(OP_ASSIGN, k, x, k);
              b.Indexes.push_back(k);
            }
          }
          b.Kept = NewTemp();
          Gen(OP_KEEP_VALUE, b.Value, 0, b.Kept);
          backs.push_back(std::move(b));
        }
      }
      operands.push_back(v);
      Integer push = Gen(OP_PUSH, v, count, Callee);
      if (rec) {
        rec->ArgPushes.Add(push);
        rec->ArgPositions.Add(column);
      }
      if (!IsToken(u",")) break;
      ReadToken();
    }
  } catch (...) {
    // The record has not been handed to the context yet, so it must be freed here.
    delete rec;
    InArgList = false;
    throw;
  }
  // The record is filed under the index after the last push. The caller therefore has to emit the
  // call as the very next instruction.
  if (rec) AddCallRecord(Code->Card + 1, rec);
  InArgList = false;
  ArgWriteBacks = std::move(backs);
  ArgWriteBacksAt = Code->Card;
  LastArgOperands = std::move(operands);
  // Array temporaries are kept for DestroyArgTemps only when the callee is listed as taking an
  // open array. For other routines they are forgotten, and no release is emitted for them.
  if (ClearTemps) {
    const String name = GetName(Callee);
    bool openArray = false;
    for (const String& r : Scripter->OpenArrayRoutines)
      if (SameText(r, name)) openArray = true;
    if (!openArray) ArgTemps.clear();
  }
  return count;
}

// Builds an array from a bracketed list and answers its temporary; the opening bracket is the
// current token. The upper bound is pushed before the elements are known, so a placeholder is
// emitted and patched at the end. Each element is stored by pushing its index and value. For [4,
// 7..9] the indexes run from 0 to 3 and the bound is 3; an empty list has the bound -1.
Integer TZELParser::ParseIndexList() {
  ReadToken();
  Integer a = NewTemp();
  if (InArgList) ArgTemps.push_back(a);
  Integer push = Gen(OP_PUSH, 0, 0, 0);
  Gen(OP_CREATE_ARRAY, a, 1, 0);
  Integer n = -1;
  if (!IsToken(u"]")) {
    for (;;) {
      TZELToken next;
      Scanner->PeekToken(next);
      if (next.TokenClass == tcSpecial && next.Id == pcRange) {
        // Reads a bound without moving on: an integer, or the first character of a string. Named
        // constants are not accepted.
        auto bound = [this]() -> Integer {
          if (CurrToken.TokenClass == tcInteger) return CurrToken.Value.AsInteger();
          if (CurrToken.TokenClass == tcString && !CurrToken.Text.empty()) return Integer(CurrToken.Text[0]);
          Fail(u"Constant expected");
        };
        const bool chars = CurrToken.TokenClass == tcString;
        Integer lo = bound();
        ReadToken();  // ".."
        ReadToken();
        Integer hi = bound();
        ReadToken();
        // Each element is emitted: a range is bounded so that the code stays
        // within memory.
        if (Int64(hi) - Int64(lo) >= MaxRangeElements) Fail(u"Range too large");
        // A range is written out element by element, so 'a'..'e' makes five one-character strings.
        // If the upper bound is below the lower one, nothing is added.
        for (Integer v = lo; v <= hi; ++v) {
          ++n;
          Gen(OP_PUSH, ConstId(Variant(n)), 0, 0);
          Gen(OP_PUSH, chars ? StringConstId(String(1, Char(v))) : ConstId(Variant(v)), 0, 0);
          Gen(OP_PUT_PROPERTY, a, 2, 0);
        }
      } else {
        ++n;
        Gen(OP_PUSH, ConstId(Variant(n)), 0, 0);
        Integer e = ParseArgumentExpression();
        Gen(OP_PUSH, e, 0, 0);
        Gen(OP_PUT_PROPERTY, a, 2, 0);
      }
      if (!IsToken(u",")) break;
      ReadToken();
    }
  }
  Code->Item(push).Arg1 = ConstId(Variant(n));
  Match(u"]");
  ReadToken();
  return a;
}

// Fills the fields of Target by position from a list in parentheses. For (1, (2, 3)) field 0 gets
// 1, and field 1 is fetched into a temporary that the nested call fills in turn. The nesting guard
// turns endless depth into a script error instead of a stack overflow.
void TZELParser::ParseInitList(Integer Target) {
  TNesting nesting(*this);
  ReadToken();
  if (!IsToken(u")")) {
    for (Integer i = 0;; ++i) {
      Integer s = NewTemp();
      Gen(OP_GET_FIELD, Target, i, s);
      if (IsToken(u"(")) {
        ParseInitList(s);
      } else {
        Integer e = ParseArgumentExpression();
        Gen(OP_ASSIGN, s, e, s);
      }
      if (!IsToken(u",")) break;
      ReadToken();
    }
  }
  Match(u")");
  ReadToken();
}

// When the scanner has collected names from the text, Value is passed to Format with an array of
// what those names hold at run time. Two names give an array with bound 1 and the indexes 0 and 1.
// Without names Value comes back unchanged and nothing is emitted. The list of names is left for
// the caller to clear.
Integer TZELParser::FormatCall(Integer Value) {
  const std::vector<String>& names = Scanner->FormatNames;
  if (names.empty()) return Value;
  Integer f = Lookup(u"Format");
  if (f == 0) {
    f = NewNameSymbol(u"Format");
    Gen(OP_EVAL_WITH, 0, 0, f);
  }
  Integer a = NewTemp(), r = NewTemp();
  Gen(OP_PUSH, ConstId(Variant(Integer(names.size()) - 1)), 0, 0);
  Gen(OP_CREATE_ARRAY, a, 1, 0);
  for (size_t i = 0; i < names.size(); ++i) {
    Gen(OP_PUSH, ConstId(Variant(Integer(i))), 0, 0);
    Integer v = NewTemp();
    SetName(v, names[i]);
    Gen(OP_EVAL_WITH, 0, 0, v);
    Gen(OP_PUSH, v, 0, 0);
    Gen(OP_PUT_PROPERTY, a, 2, 0);
  }
  Gen(OP_PUSH, Value, 0, 0);
  Gen(OP_PUSH, a, 0, 0);
  Gen(OP_CALL, f, 2, r);
  Gen(OP_DESTROY_OBJECT, a, 0, 0);
  return r;
}

Integer TZELParser::ParseStringLiteral() {
  Integer value = FormatCall(CurrToken.Id);
  // Cleared before the next token is read, because that token may be a literal whose names the
  // scanner collects in the same list.
  Scanner->FormatNames.clear();
  ReadToken();
  if (IsToken(u"with")) {
    ReadToken();
    Gen(OP_PUSH, value, 0, 0);
    if (!IsToken(u"[")) Match(u"[");
    Integer p = ParseIndexList();
    Gen(OP_PUSH, p, 0, 0);
    Integer r = NewTemp();
    Integer f = Lookup(u"Format");
    if (f == 0) {
      f = NewNameSymbol(u"Format");
      Gen(OP_EVAL_WITH, 0, 0, f);
    }
    Gen(OP_CALL, f, 2, r);
    value = r;
  }
  return value;
}

void TZELParser::EmitTemplateText() {
  Integer s = StringConstId(CurrToken.Text);
  const Integer start = Code->Card;
  Integer value = FormatCall(s);
  // Res keeps the index of the first instruction made for this text, including any Format call, so
  // that SetLabel can send a jump there.
  Gen(OP_PRINT_HTML, value, 0, start + 1);
  Scanner->FormatNames.clear();
}

// Builds a RegExp object at run time: it creates the object, calls the constructor named
// CreateName and stores the pattern in source. The scanner takes the body as raw text, since its
// characters would not form proper tokens.
Integer TZELParser::ParseRegExpLiteral(const String& CreateName) {
  String body;
  Scanner->ScanRegExpBody(body);
  Integer r = NewTemp();
  SetName(r, u"RegExp");
  Integer c = NewTemp();
  SetName(c, CreateName);
  Integer src = NewTemp();
  SetName(src, u"source");
  Integer o = NewTemp();
  Gen(OP_EVAL_WITH, 0, 0, r);
  Gen(OP_CREATE_OBJECT, r, 0, o);
  CreateRef(o, 0, c);
  Gen(OP_CALL, c, 0, o);
  CreateRef(o, 0, src);
  Gen(OP_PUSH, StringConstId(body), 0, 0);
  Gen(OP_PUT_PROPERTY, src, 1, 0);
  ReadToken();
  Match(u"/");
  // Flags are read only when the next character is g, i or m in either case, so /ab/gi sets global
  // and ignoreCase. Other letters in the same token are ignored.
  Char f = PeekChar(1);
  if (f == u'g' || f == u'G' || f == u'i' || f == u'I' || f == u'm' || f == u'M') {
    ReadToken();
    for (Char ch : CurrToken.Text) {
      const Char* prop = nullptr;
      switch (ch) {
        case u'g':
        case u'G':
          prop = u"global";
          break;
        case u'i':
        case u'I':
          prop = u"ignoreCase";
          break;
        case u'm':
        case u'M':
          prop = u"multiline";
          break;
        default:
          break;
      }
      if (!prop) continue;
      Integer p = NewTemp();
      SetName(p, prop);
      CreateRef(o, 0, p);
      Gen(OP_PUSH, StringConstId(u"true"), 0, 0);
      Gen(OP_PUT_PROPERTY, p, 1, 0);
    }
  }
  ReadToken();
  return o;
}

void TZELParser::ParsePrint() {
  // Each round first steps over the print word or the comma, so the expression starts at the token
  // after it.
  do {
    ReadToken();
    Gen(OP_PRINT, ParseExpression(), 0, 0);
  } while (IsToken(u","));
}

void TZELParser::ParsePrintLn() {
  ParsePrint();
  Gen(OP_PRINT, StringConstId(u"\\r\\n"), 0, 0);
}

// The right operand comes as a function because its code has to be emitted after the jump. For A
// and B, x takes A, and OP_GO_FALSE skips B when x is false, so x keeps A's value; otherwise x
// takes B. The or form differs only in the jump.
Integer TZELParser::GenShortCircuit(Integer Left, const std::function<Integer()>& ParseRight,
                                    TZelOpcode Jump) {
  if (!ParseRight) throw Exception(u"Internal error");
  Integer l = NewLabel();
  Integer x = NewTemp();
  Gen(OP_ASSIGN, x, Left, x);
  Gen(Jump, l, x, 0);
  Integer r = ParseRight();
  Gen(OP_ASSIGN, x, r, x);
  SetLabel(l);
  return x;
}

Integer TZELParser::GenShortCircuitAnd(Integer Left, const std::function<Integer()>& ParseRight) {
  return GenShortCircuit(Left, ParseRight, OP_GO_FALSE);
}

Integer TZELParser::GenShortCircuitOr(Integer Left, const std::function<Integer()>& ParseRight) {
  return GenShortCircuit(Left, ParseRight, OP_GO_TRUE);
}

void TZELParser::ParseReducedAssignment(Integer Target) {
  const Integer start = Code->Card;
  Integer e = ParseExpression();
  bool hadSep = false;
  TZelInstruction sep;
  // A separator read behind the expression is lifted off and put back after all the code added
  // here.
  if (Code->Card > start && Code->Item(Code->Card).Op == OP_SEPARATOR) {
    sep = Code->Item(Code->Card);
    Code->SetCard(Code->Card - 1);
    hadSep = true;
  }
  Integer a1, a2, res;
  if (LastCallOperands(a1, a2, res)) {
    const Integer callIndex = LastInstructionIndex();
    Integer x = NewTemp();
    Gen(OP_ASSIGN, x, res, x);
    for (Integer i = start + 1; i < callIndex; ++i) {
      TZelInstruction copy = Code->Item(i);
      if (copy.Op == OP_SEPARATOR) {
        if (!hadSep) {
          sep = copy;
          hadSep = true;
        }
        copy = TZelInstruction();
        copy.Op = OP_NOP;
      }
      Integer k = Code->Emit(copy.Op, copy.Arg1, copy.Arg2, copy.Res, copy.StopPoint);
      Code->Item(k).ByRefMask = copy.ByRefMask;
    }
    Gen(OP_PUSH, NilId(), 0, 0);
    Gen(OP_PUT_PROPERTY, Target, a2 + 1, 0);
    Gen(OP_DESTROY_OBJECT, Target, 0, 0);
    Gen(OP_ASSIGN, Target, x, Target);
  } else {
    // The expression is evaluated before the old object is destroyed, so it may still refer to
    // Target.
    Gen(OP_DESTROY_OBJECT, Target, 0, 0);
    Gen(OP_ASSIGN, Target, e, Target);
  }
  if (hadSep) Code->Emit(OP_SEPARATOR, sep.Arg1, sep.Arg2, sep.Res, sep.StopPoint);
}

// ---- parser list ---------------------------------------------------------------

TZELParserList::~TZELParserList() {
  // The list owns its parsers: whatever is passed to Add is deleted here or by Delete, and must
  // not be freed elsewhere.
  for (TZELParser* p : FItems) delete p;
}

Integer TZELParserList::IndexOf(const TZELParser* Parser) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == Parser) return Integer(i);
  return -1;
}

Integer TZELParserList::Add(TZELParser* Parser) {
  FItems.push_back(Parser);
  return Integer(FItems.size()) - 1;
}

void TZELParserList::Delete(Integer I) {
  delete FItems[size_t(I)];
  FItems.erase(FItems.begin() + I);
}

// Language names are compared without regard to case, and the first match wins; -1 means unknown,
// which FindByLanguage turns into null.
Integer TZELParserList::IndexOfLanguage(const String& Name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameText(FItems[i]->LanguageName, Name)) return Integer(i);
  return -1;
}

TZELParser* TZELParserList::FindByLanguage(const String& Name) const {
  Integer i = IndexOfLanguage(Name);
  return i < 0 ? nullptr : FItems[size_t(i)];
}
