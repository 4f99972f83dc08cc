// The link of a compiled script: after every module is compiled, one walk over
// the whole code buffer checks the forward type references, drops the object
// creation of plain values and class-typed variables, checks that every name the
// parser left for run-time binding exists in some scope, chooses among routines
// of one name by their argument counts, and checks assignments. The first error
// is recorded at the instruction's position and ends the link.
#include "script/scripter/ZEL_SCRIPTER.h"
#include "script/host/ZEL_STDNAMESPACE.h"

namespace {

struct TLinkError {
  String Message;
  Integer CodePos;
  Integer SourcePos;
};

class TLinker {
 public:
  explicit TLinker(TZelScripter& S) : FS(S), FT(*S.SymbolTable()), FC(*S.Code()) {}
  void Run();

 private:
  [[noreturn]] void Fail(const String& Message, Integer CodePos, Integer SourcePos) {
    throw TLinkError{Message, CodePos, SourcePos};
  }
  // The member of that name in the scopes open at the instruction, nullptr when
  // none; Dynamic is set when a scope may have members known only at run time.
  TZELMemberRec* FindMemberInScope(Integer Id, bool& Dynamic);
  void BindEvalWith(Integer I);
  void BindCall(Integer I, TZelCallRec* Rec);
  void CheckAssignment(Integer I);
  // Without an operator routine: the operands' types must combine, and the
  // result takes the combined type (Boolean for a comparison).
  void TypeBinary(Integer I, bool Comparison);
  // A result the compiler made for the instruction (the peephole may have put
  // the assignment's target in its place, whose type stays as declared).
  bool IsTemporary(Integer Id) const {
    if (Id <= 0 || FT.Kind(Id) != KindVAR || FDeclared.count(Id)) return false;
    const String name = FT.NameText(Id);
    return name.empty() || name.rfind(u"$$", 0) == 0;
  }
  // An undeclared variable takes the type of the first value assigned to it.
  void InferVariableType(Integer I);
  // The operator routine of class ClassId named Text taking the argument types
  // (one for a unary operator), 0 when the class has none.
  Integer OperatorRoutine(Integer ClassId, const String& Text, const std::vector<Integer>& Types);
  bool BindOperator(Integer I, const String& Text, bool Unary);
  void BindMemberRef(Integer I);
  // X := C.Create: an undeclared X takes the class C.
  void TypeConstructedVariable(Integer I);

  TZelScripter& FS;
  TZELSymbolTable& FT;
  TZELCode& FC;
  std::vector<Integer> FWith;
  std::vector<Integer> FNamespaces;
  bool FDeclareOn = true;
  bool FJsOperators = false;
  std::unordered_map<Integer, TZelCallRec*> FCalls;
  std::unordered_set<Integer> FDeclared;
};


TZELMemberRec* TLinker::FindMemberInScope(Integer Id, bool& Dynamic) {
  Dynamic = false;
  const Integer nameId = FT.NameId(Id);
  auto inClass = [&](Integer ClassId) -> TZELMemberRec* {
    TZELClassRec* c = FS.ClassRecOf(ClassId);
    return c ? FS.FindMember(c, nameId) : nullptr;
  };
  for (auto it = FWith.rbegin(); it != FWith.rend(); ++it) {
    const Integer c = *it;
    if (c <= 0) {
      Dynamic = true;  // host scopes answer at run time
      continue;
    }
    const Integer k = FT.Kind(c);
    if (k == KindTYPE) {
      if (TZELMemberRec* m = inClass(c)) return m;
    } else if (k == KindVAR || k == KindREF) {
      const Integer t = FT.TypeOf(c);
      if (t == typeVARIANT || t == 0 || !FS.ClassRecOf(t)) {
        Dynamic = true;
        continue;
      }
      if (TZELMemberRec* m = inClass(t)) return m;
    } else {
      Dynamic = true;
    }
  }
  for (auto it = FNamespaces.rbegin(); it != FNamespaces.rend(); ++it) {
    // A host namespace (a negative id) answers for its registered members.
    if (*it < 0 && FS.ClassRecOf(*it)) {
      if (TZELMemberRec* m = inClass(*it)) return m;
      continue;
    }
    if (*it <= 0) {
      Dynamic = true;
      continue;
    }
    if (TZELMemberRec* m = inClass(*it)) return m;
  }
  return nullptr;
}

void TLinker::BindEvalWith(Integer I) {
  TZelInstruction& ins = FC.Item(I);
  const Integer r = ins.Res;
  if (r <= 0 || FT.NameId(r) == 0 || (r < EngineTypeCount - 1)) {
    ins.Op = OP_NOP;
    ins.Res = 0;
    return;
  }
  bool dynamic = false;
  TZELMemberRec* m = FindMemberInScope(r, dynamic);
  if (!m && FDeclareOn && !dynamic) {
    // A class declared anywhere counts (the global namespace knows it).
    if (FS.FindClassByName(FT.NameText(r))) return;
    // A host definition without owner is found when the instruction runs.
    if (GlobalDefinitions && GlobalDefinitions->FindDefinition(FT.NameText(r), dkAny, nullptr)) return;
    if (FS.Definitions().FindDefinition(FT.NameText(r), dkAny, nullptr)) return;
    FS.DumpAll();
    Fail(Format(errPropertyNotFound, {FT.NameText(r)}), I, ins.TextPos);
  }
  if (m && m->UnitLevel && m->Id > 0 && FT.Md(m->Id) != FC.ModuleOfIndex(I))
    Fail(Format(errMemberNotAccessible, {FT.NameText(m->Id)}), I, ins.TextPos);
}

void TLinker::BindCall(Integer I, TZelCallRec* Rec) {
  TZelInstruction& ins = FC.Item(I);
  Integer r = ins.Arg1;
  if (r > 0 && FT.Kind(r) == KindTYPE && ins.Arg2 == 1) {
    // A type called like a function with one argument is a cast: an engine
    // type converts, a class gives a view of the same object.
    TZELClassRec* k = r >= EngineTypeCount ? FS.ClassRecOf(r) : nullptr;
    if (r < EngineTypeCount || (k && !k->IsStatic())) {
      if (ins.Op == OP_CALL_CONSTRUCTOR)
        ins.Op = OP_CALL;
      else
        ins.Op = OP_TYPE_CAST;
      if (ins.Res > 0 && (FT.TypeOf(ins.Res) == typeVARIANT || FT.TypeOf(ins.Res) == 0)) FT.SetType(ins.Res, r);
      return;
    }
  }
  if (r <= 0 || FT.Kind(r) != KindSUB) return;  // members and host routines bind at run time
  const Integer argc = ins.Arg2;
  const Integer level = FT.Level(r);
  TZELClassRec* k = FS.ClassRecOf(level);
  if (!k) return;  // a nested routine: the only one of its name in its scope
  // Candidates: every routine of that name in the class and its ancestors.
  std::vector<Integer> candidates;
  const Integer nameId = FT.NameId(r);
  const String name = FT.NameText(r);
  for (TZELClassRec* c = k; c; c = FS.AncestorOf(c))
    for (const TZELMemberRec& m : c->Members)
      if (m.Id > 0 && FT.Kind(m.Id) == KindSUB && SameText(FT.NameText(m.Id), name) &&
          std::find(candidates.begin(), candidates.end(), m.Id) == candidates.end())
        candidates.push_back(m.Id);
  (void)nameId;
  if (candidates.empty()) candidates.push_back(r);
  const Integer n0 = Integer(candidates.size());
  std::vector<Integer> left;
  TDefaultParameterList& defs = *FS.DefaultParams();
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    const Integer f = *it;
    const Integer cnt = FT.Cnt(f);
    bool ok = argc == cnt;
    if (!ok && argc < cnt) {
      Integer extra = 0;
      for (Integer d = defs.FirstDefault(f); d >= 0; d = defs.NextDefault(d, f))
        if (defs.Items(d)->ParamId > TZELSymbolTable::ParamId(f, argc)) ++extra;
      ok = argc + extra == cnt;
    }
    if (!ok) continue;
    // Argument types against the formal ones, where both are known engine types.
    for (Integer j = 0; ok && Rec && j < Rec->ArgPushes.Count() && j < argc; ++j) {
      const Integer push = Rec->ArgPushes.Items(j);
      if (push < 1 || push > FC.Card) continue;
      const Integer actual = FT.TypeOf(FC.Item(push).Arg1);
      const Integer formal = FT.TypeOf(TZELSymbolTable::ParamId(f, j + 1));
      if (actual > 0 && actual < EngineTypeCount && formal > 0 && formal < EngineTypeCount &&
          !TypesCompatible(formal, actual))
        ok = false;
    }
    if (ok) left.insert(left.begin(), f);
  }
  const Integer src = Rec ? Rec->SourcePos : ins.TextPos;
  if (left.empty()) {
    // Without declarations a single routine takes any number of arguments: the
    // call binds missing parameters empty and drops surplus ones when it runs.
    if (n0 == 1 && !FDeclareOn) return;
    if (n0 == 1) {
      if (argc < FT.Cnt(r)) Fail(errNotEnoughParameters, I, src);
      if (argc > FT.Cnt(r)) Fail(errTooManyParameters, I, src);
      Fail(errIncompatibleTypes, I, src);
    }
    Fail(errOverloadedMethodNotFound, I, src);
  }
  if (n0 > 1) ins.Alt = left.front();
}

void TLinker::CheckAssignment(Integer I) {
  const TZelInstruction& ins = FC.Item(I);
  const Integer d = ins.Arg1, s = ins.Arg2;
  if (d != 0 && FT.Kind(d) == KindHCONST) {
    FS.DumpAll();
    Fail(errLeftSideCannotBeAssigned, I, ins.TextPos);
  }
  if (d <= 0 || s <= 0) return;
  const Integer dt = FT.TypeOf(d), st = FT.TypeOf(s);
  if (dt > 0 && dt < EngineTypeCount && st > 0 && st < EngineTypeCount && !TypesCompatible(dt, st))
    Fail(errIncompatibleTypes, I, ins.TextPos);
}

Integer TLinker::OperatorRoutine(Integer ClassId, const String& Text, const std::vector<Integer>& Types) {
  TZELClassRec* c = ClassId >= EngineTypeCount ? FS.ClassRecOf(ClassId) : nullptr;
  if (!c) return 0;
  // Class-typed parameters match only their own class; engine types by the
  // compatibility table.
  auto strictly = [](Integer Formal, Integer Actual) {
    if (Formal == Actual) return true;
    if (Formal >= EngineTypeCount || Actual >= EngineTypeCount || Formal <= 0 || Actual <= 0) return false;
    return TypesCompatible(Formal, Actual);
  };
  Integer compatible = 0;
  for (auto it = c->Members.rbegin(); it != c->Members.rend(); ++it) {
    const Integer f = it->Id;
    if (f <= 0 || FT.Kind(f) != KindSUB || FT.Cnt(f) != Integer(Types.size()) || FT.NameText(f) != Text) continue;
    bool exact = true, ok = true;
    for (size_t j = 0; j < Types.size() && ok; ++j) {
      const Integer p = FT.TypeOf(TZELSymbolTable::ParamId(f, Integer(j) + 1));
      exact = exact && p == Types[j];
      ok = strictly(p, Types[j]);
    }
    if (exact) return f;
    if (ok) compatible = f;  // the last met in the scan: the one listed first
  }
  return compatible;
}

bool TLinker::BindOperator(Integer I, const String& Text, bool Unary) {
  TZelInstruction& ins = FC.Item(I);
  if (Unary && FJsOperators) return false;
  const Integer a = ins.Arg1 > 0 ? FT.TypeOf(ins.Arg1) : 0;
  const Integer b = !Unary && ins.Arg2 > 0 ? FT.TypeOf(ins.Arg2) : 0;
  std::vector<Integer> types{a};
  if (!Unary) types.push_back(b);
  Integer f = 0;
  if (a >= EngineTypeCount && FS.ClassRecOf(a))
    f = OperatorRoutine(a, Text, types);
  else if (!Unary && b >= EngineTypeCount && FS.ClassRecOf(b))
    f = OperatorRoutine(b, Text, types);
  if (f == 0) {
    // A sign over a value keeps the value's type.
    if (Unary && !FJsOperators && IsTemporary(ins.Res) && ins.Arg1 > 0 && a > 0) FT.SetType(ins.Res, a);
    return false;
  }
  ins.Alt = f;
  if (ins.Res > 0) FT.SetType(ins.Res, FT.TypeOf(TZELSymbolTable::ResultId(f)));
  return true;
}

void TLinker::TypeBinary(Integer I, bool Comparison) {
  if (FJsOperators) return;  // script operators: the operands decide at run time
  TZelInstruction& ins = FC.Item(I);
  if (ins.Arg1 <= 0 || ins.Arg2 <= 0) return;
  const Integer a = FT.TypeOf(ins.Arg1), b = FT.TypeOf(ins.Arg2);
  const bool engineTypes = a > typeVARIANT && b > typeVARIANT && a < EngineTypeCount && b < EngineTypeCount;
  const Integer d = ResultTypeOf(a, b);
  // Objects of related classes compare without a routine: only engine types
  // that do not combine are an error.
  if (engineTypes && d <= 0) {
    FS.DumpAll();
    Fail(Format(errIncompatibleTypesNamed, {TypeTable->Strings(a), TypeTable->Strings(b)}), I, ins.TextPos);
  }
  if (!IsTemporary(ins.Res) || d <= 0) return;
  if (Comparison)
    FT.SetType(ins.Res, typeBOOLEAN);
  else if (engineTypes || d == typeVARIANT)
    FT.SetType(ins.Res, d);
}

void TLinker::InferVariableType(Integer I) {
  const TZelInstruction& ins = FC.Item(I);
  const Integer d = ins.Arg1, s = ins.Arg2;
  if (d <= 0 || s <= 0 || FT.Kind(d) != KindVAR) return;
  const Integer st = FT.TypeOf(s), dt = FT.TypeOf(d);
  if (st == typeVARIANT || st <= 0 || st >= EngineTypeCount || (dt != typeVARIANT && dt != 0)) return;
  // Temporaries of the compiler hold a value of any kind; parameters take
  // what the caller passes.
  const String name = FT.NameText(d);
  if (name.empty() || name.find(u"$$") != String::npos || FT.IsParamOfOwner(d) || FDeclared.count(d)) return;
  FT.SetType(d, st);
}

void TLinker::TypeConstructedVariable(Integer I) {
  const TZelInstruction& ins = FC.Item(I);
  if (I >= FC.Card || ins.Arg1 <= 0 || ins.Res <= 0 || !SameText(FT.NameText(ins.Arg1), u"Create")) return;
  const TZelInstruction& next = FC.Item(I + 1);
  const Integer cls = FT.TypeOf(ins.Arg1);
  if (next.Op != OP_ASSIGN || next.Arg2 != ins.Res || cls < EngineTypeCount || !FS.ClassRecOf(cls)) return;
  const Integer d = next.Arg1;
  if (d <= 0 || FT.Kind(d) != KindVAR || FDeclared.count(d) || IsTemporary(d) || FT.IsParamOfOwner(d)) return;
  if (FT.TypeOf(d) == typeVARIANT || FT.TypeOf(d) == 0) FT.SetType(d, cls);
}

void TLinker::BindMemberRef(Integer I) {
  const TZelInstruction& ins = FC.Item(I);
  const Integer c = ins.Arg1;
  if (c <= 0 || ins.Res <= 0) return;  // host objects answer at run time
  TZELClassRec* k = nullptr;
  if (FT.Kind(c) == KindTYPE)
    k = FS.ClassRecOf(c);
  else if (FT.Kind(c) == KindVAR || FT.Kind(c) == KindREF)
    k = FS.ClassRecOf(FT.TypeOf(c));
  if (k && (ins.Arg2 & 1)) k = FS.AncestorOf(k);
  if (!k || k->Kind != 1 || k->IsStatic()) return;
  const String name = FT.NameText(ins.Res);
  // A constructor's reference has the type of the class it makes.
  if (SameText(name, u"Create")) FT.SetType(ins.Res, k->Id);
  if (FS.FindMember(k, FT.NameId(ins.Res))) return;
  // What every class has from the root class, and names made by the compiler.
  if (SameText(name, u"Create") || SameText(name, u"Free") || SameText(name, u"Destroy") || SameText(name, u"New") ||
      SameText(name, u"ClassName") || IsRootMethodName(name) || SameText(name, k->Name) ||
      name.find(u"$$") != String::npos)
    return;
  if (FDeclareOn) {
    FS.DumpAll();
    Fail(Format(errPropertyNotFound, {name}), I, ins.TextPos);
  }
}

void TLinker::Run() {
  TZelIDRecList& ids = FS.Context().IDRecs;
  for (Integer i = 0; i < ids.Count(); ++i) {
    auto* rec = static_cast<TZelIDRec*>(ids.Objects(i));
    const Integer t = rec->TypeId;
    if (t >= 0 && t < EngineTypeCount) continue;
    if (t > 0 && !FS.FindClassByName(FT.NameText(t)))
      Fail(Format(errUndeclaredIdentifier, {FT.NameText(t)}), rec->CodePos, rec->SourcePos);
  }
  TZelCallRecList& calls = FS.Context().CallRecs;
  for (Integer i = 0; i < calls.Count(); ++i) {
    auto* rec = static_cast<TZelCallRec*>(calls.Objects(i));
    FCalls[rec->CallPos] = rec;
  }
  // Declarations count wherever they stand: a program's globals are declared
  // in code placed apart from the statements that assign them.
  for (Integer i = 1; i <= FC.Card; ++i)
    if (FC.Item(i).Op == OP_DECLARE) FDeclared.insert(FC.Item(i).Arg1);
  for (Integer i = 1; i <= FC.Card; ++i) {
    TZelInstruction& ins = FC.Item(i);
    switch (ins.Op) {
      case OP_DECLARE: break;
      case OP_DECLARE_ON: FDeclareOn = true; break;
      case OP_DECLARE_OFF: FDeclareOn = false; break;
      case OP_BEGIN_WITH: FWith.push_back(ins.Arg1); break;
      case OP_END_WITH:
        if (!FWith.empty()) FWith.pop_back();
        break;
      case OP_USE_NAMESPACE:
        // A uses clause naming a namespace the host registered: the namespace's
        // class record (imported now) stands in for the name.
        if (ins.Arg1 > 0 && !FS.ClassRecOf(ins.Arg1) && FT.NameId(ins.Arg1) != 0)
          if (TZELClassRec* ns = FS.ImportHostClass(FT.NameText(ins.Arg1))) ins.Arg1 = ns->Id;
        if (std::find(FNamespaces.begin(), FNamespaces.end(), ins.Arg1) == FNamespaces.end())
          FNamespaces.push_back(ins.Arg1);
        break;
      case OP_END_OF_NAMESPACE: std::erase(FNamespaces, ins.Arg1); break;
      case OP_CHECK_CLASS:
        if (i < FC.Card && FC.Item(i + 1).Op == OP_CREATE_OBJECT) {
          ins.Op = OP_NOP;
          TZelInstruction& next = FC.Item(i + 1);
          TZELClassRec* c = FS.ClassRecOf(next.Arg1);
          // A class-typed variable starts as nil; records get their object.
          if (c && c->Kind == 1) {
            next.Op = OP_NOP;
            next.Arg1 = next.Res = 0;
          }
        }
        break;
      case OP_CREATE_RESULT:
      case OP_CREATE_OBJECT:
        if (ins.Arg1 >= 0 && ins.Arg1 < EngineTypeCount - 1) {
          ins.Op = OP_NOP;
          ins.Arg1 = ins.Res = 0;
        }
        break;
      case OP_JS_OPERS_ON: FJsOperators = true; break;
      case OP_JS_OPERS_OFF: FJsOperators = false; break;
      case OP_ASSIGN:
        CheckAssignment(i);
        InferVariableType(i);
        break;
      case OP_PLUS: case OP_MINUS: case OP_MULT: case OP_DIVIDE: case OP_MOD:
      case OP_LT: case OP_LE: case OP_GT: case OP_GE: case OP_EQ: case OP_NE:
      case OP_LEFT_SHIFT: case OP_RIGHT_SHIFT:
      case OP_PLUS_EX: case OP_MINUS_EX: case OP_MULT_EX: case OP_DIVIDE_EX: case OP_MOD_EX:
      case OP_LT_EX: case OP_LE_EX: case OP_GT_EX: case OP_GE_EX: case OP_EQ_EX: case OP_NE_EX:
      case OP_LEFT_SHIFT_EX: case OP_RIGHT_SHIFT_EX: {
        // Operands of a class with an operator routine call it; the others
        // combine by the type tables.
        static const std::unordered_map<TZelOpcode, std::pair<const Char*, bool>> texts = {
            {OP_PLUS, {u"+", false}},        {OP_MINUS, {u"-", false}},       {OP_MULT, {u"*", false}},
            {OP_DIVIDE, {u"/", false}},      {OP_MOD, {u"%", false}},         {OP_LT, {u"<", true}},
            {OP_LE, {u"<=", true}},          {OP_GT, {u">", true}},           {OP_GE, {u">=", true}},
            {OP_EQ, {u"==", true}},          {OP_NE, {u"!=", true}},          {OP_LEFT_SHIFT, {u"<<", false}},
            {OP_RIGHT_SHIFT, {u">>", false}}, {OP_PLUS_EX, {u"+", false}},    {OP_MINUS_EX, {u"-", false}},
            {OP_MULT_EX, {u"*", false}},     {OP_DIVIDE_EX, {u"/", false}},   {OP_MOD_EX, {u"%", false}},
            {OP_LT_EX, {u"<", true}},        {OP_LE_EX, {u"<=", true}},       {OP_GT_EX, {u">", true}},
            {OP_GE_EX, {u">=", true}},       {OP_EQ_EX, {u"==", true}},       {OP_NE_EX, {u"!=", true}},
            {OP_LEFT_SHIFT_EX, {u"<<", false}}, {OP_RIGHT_SHIFT_EX, {u">>", false}}};
        const auto& t = texts.at(ins.Op);
        if (!BindOperator(i, t.first, false)) TypeBinary(i, t.second);
        break;
      }
      case OP_PLUS_UNARY: BindOperator(i, u"+", true); break;
      case OP_MINUS_UNARY:
      case OP_MINUS_UNARY_EX: BindOperator(i, u"-", true); break;
      case OP_EVAL_WITH: BindEvalWith(i); break;
      case OP_CREATE_REF: BindMemberRef(i); break;
      case OP_CALL:
      case OP_CALL_CONSTRUCTOR: {
        TypeConstructedVariable(i);
        auto it = FCalls.find(i);
        if (it != FCalls.end()) BindCall(i, it->second);
        break;
      }
      default: break;
    }
  }
}

}  // namespace

void TZelScripter::Link() {
  DumpAll();
  try {
    TLinker(*this).Run();
  } catch (const TLinkError& E) {
    Code()->N = E.CodePos;
    SetError(E.Message, E.SourcePos);
  }
  DumpAll();
}
