#include "script/runtime/CODE_OBJECTS.h"

#include "script/host/ZEL_ARRAYS.h"
#include "script/host/ZEL_DEFINITIONS.h"
#include "script/objects/ZEL_PROPS.h"
#include "script/runtime/CODE_HOST.h"
#include "script/runtime/CODE_ITEMS.h"
#include "script/scripter/ZEL_SCRIPTER.h"

bool CallRoutineById(TZELCode& C, Integer Callee, Integer ArgCount, bool Whole, Integer ResultId, Variant* SelfValue);

namespace {

TZelScripter& ScripterOf(TZELCode& C) { return ZelScripterOf(C.Scripter()); }

// Runs the instruction now at N in the same dispatch when it is an Op, where
// the run loop would do nothing between the two: no per-instruction hook, no
// host synchronisation (neither opcode is a line mark, where stops are made).
inline void RunNextInSameDispatch(TZELCode& C, TZelOpcode Op) {
  if (C.N <= C.Card && C.Current().Op == Op && !C.OnRunningUpdateActive && !C.OnRunningSync) C.OpcodeHandlers[-Op](C);
}

// The length of the run of Op instructions that starts at N (at least 1).
inline Integer RunLength(const TZELCode& C, TZelOpcode Op) {
  const TZelInstruction* run = &C.Item(C.N);
  const Integer room = C.Card - C.N;  // the instructions after N
  Integer k = 1;
  while (k <= room && run[k].Op == Op) ++k;
  return k;
}

// A routine opens its scopes in a run of BEGIN WITHs, most often followed by a
// NOP; the run of END WITHs that closes them is followed by its RET. A run
// pushes or pops its scopes at once.
void HandleBeginWith(TZELCode& C) {
  const Integer k = RunLength(C, OP_BEGIN_WITH);
  Integer* scopes = C.WithStack.PushSlots(k);
  const TZelInstruction* run = &C.Current();
  for (Integer i = 0; i < k; ++i) scopes[i] = run[i].Arg1;
  C.N += k;
  RunNextInSameDispatch(C, OP_NOP);
}

void HandleEndWith(TZELCode& C) {
  const Integer k = RunLength(C, OP_END_WITH);
  C.WithStack.PopUpTo(k);
  C.N += k;
  RunNextInSameDispatch(C, OP_RET);
}

void HandleUseNamespace(TZELCode& C) {
  C.NamespaceStack.PushUnique(C.Current().Arg1);
  ++C.N;
}

void HandleEndOfNamespace(TZELCode& C) {
  C.NamespaceStack.Remove(C.Current().Arg1);
  ++C.N;
}

void HandleCreateObject(TZELCode& C) {
  TZelScripter& S = ScripterOf(C);
  TZELSymbolTable& T = *C.Symbols();
  TZelInstruction& I = C.Current();
  Integer cls = I.Arg1;
  if (cls > 0 && T.Kind(cls) == KindSUB) cls = T.Level(cls);
  TZELClassRec* rec = S.ClassRecOf(cls);
  // A host type is found by its name: an interface variable gets its (empty)
  // interface object; for a host class, T.Create calls the constructor on the
  // class, and a class-typed variable starts as nil.
  if (!rec && cls >= EngineTypeCount && T.NameId(cls) != 0) {
    rec = S.FindClassByName(T.NameText(cls));
    if (rec && (rec->Kind == 1 || rec->Kind == 5)) {  // a class, or the array class
      const bool constructs = C.N < C.Card && C.Item(C.N + 1).Op == OP_CREATE_REF && C.Item(C.N + 1).Arg1 == I.Res;
      if (!constructs) {
        I.Op = OP_NOP;
        return;
      }
      if (I.Res > 0) {
        T.SetKind(I.Res, KindVAR);
        T.PutValue(I.Res, S.ClassObjectValue(rec));
      }
      ++C.N;
      return;
    }
  }
  if (!rec) {
    if (I.Arg1 >= 0 && I.Arg1 <= EngineTypeCount) {
      // A value of a base type needs no object.
      I.Op = OP_NOP;
      return;
    }
    RaiseScriptFailure(errClassNotFound, {T.NameText(cls)});
  }
  if (rec->Kind == 3) {  // an enumeration: its values are constants
    I.Op = OP_NOP;
    return;
  }
  // A function object (its class descends from "Function") is a bare object:
  // its class's members are the routine's, not fields of an instance.
  const bool function = SameText(rec->AncestorName, u"Function");
  C.WithStack.Push(rec->Id);
  // A host class itself gets its instance from the host constructor called
  // next, and a function object is bare; only a script class (descending from
  // a host class or not) is built here with its fields.
  TZELScriptObject* o = rec->Id < 0 || function ? S.ScriptObjects().NewObject(rec, 1) : S.NewInstance(rec);
  C.WithStack.Pop();
  o->Collectable = 1;
  // A registered record type's value holds its bytes.
  if (rec->Id < 0) InitHostRecord(*o);
  if (I.Res > 0) {
    T.SetKind(I.Res, KindVAR);
    T.PutValue(I.Res, o->ToValue());
  }
  // A record with an Initialize method (a static array's storage) runs it on
  // the new instance.
  if (!function && rec->Kind == 2 && rec->Initializer >= 0 && size_t(rec->Initializer) < rec->Members.size()) {
    const Integer init = rec->Members[size_t(rec->Initializer)].Id;
    if (init > 0 && T.Kind(init) == KindSUB && T.Cnt(init) == 0) {
      T.SaveState();
      try {
        C.RunRoutineOn(init, 0, o->ToValue());
      } catch (...) {
        T.RestoreState();
        throw;
      }
      T.RestoreState();
    }
  }
  ++C.N;
}

// The slot a DESTROY or RELEASE works on: for a member reference, the object's
// property; otherwise the variable's own slot.
Variant* TargetSlot(TZELCode& C, Integer Id, bool FollowRefs) {
  TZELSymbolTable& T = *C.Symbols();
  if (Id <= 0) return nullptr;
  if (T.Kind(Id) == KindREF) {
    Variant obj = *Dereference(T.ValueSlot(Id));
    return C.Scripter()->MemberSlot(obj, T.NameId(Id));
  }
  Variant* v = T.ValueSlot(Id);
  if (v == &Undefined) return nullptr;
  return FollowRefs ? Dereference(v) : v;
}

void FreeHeld(TZELCode& C, Variant* Slot) {
  if (!Slot) return;
  TZelScripter& S = ScripterOf(C);
  TZELScriptObject* o = ValueToObject(*Slot);
  Slot->Clear();
  if (o && o != ValueToObject(S.ErrorObjectValue()) && S.ScriptObjects().IsAlive(o) && !o->IsClassObject)
    S.ScriptObjects().FreeObject(o);
}

void HandleDestroyObject(TZELCode& C) {
  FreeHeld(C, TargetSlot(C, C.Current().Arg1, true));
  ++C.N;
}

void HandleRelease(TZELCode& C) {
  FreeHeld(C, TargetSlot(C, C.Current().Arg1, false));
  ++C.N;
}

void HandleDestroyLocalVar(TZELCode& C) {
  TZelScripter& S = ScripterOf(C);
  if (Variant* v = TargetSlot(C, C.Current().Arg1, true)) {
    TZELScriptObject* o = ValueToObject(*v);
    if (o && S.ScriptObjects().IsAlive(o) && o->ClassRec) {
      if (o->ClassRec->Kind == 4) o->SetIntf(nullptr);
      if (o->ClassRec->Kind == 2 || o->ClassRec->Kind == 4) {
        v->Clear();
        S.ScriptObjects().FreeObject(o);
      }
    }
  }
  ++C.N;
}

void HandleDestroyIntf(TZELCode& C) {
  TZelScripter& S = ScripterOf(C);
  const TZelInstruction& I = C.Current();
  if (Variant* v = TargetSlot(C, I.Arg1, true)) {
    TZELScriptObject* o = ValueToObject(*v);
    if (o && S.ScriptObjects().IsAlive(o) && o->ClassRec && o->ClassRec->Kind == 4) {
      o->SetIntf(nullptr);
      if (I.Res == 0) {
        v->Clear();
        S.ScriptObjects().FreeObject(o);
      }
    }
  }
  ++C.N;
}

void HandleDestroyHost(TZELCode& C) {
  TZelScripter& S = ScripterOf(C);
  if (Variant* v = TargetSlot(C, C.Current().Arg1, true)) {
    TZELScriptObject* o = ValueToObject(*v);
    if (o && S.ScriptObjects().IsAlive(o) && o->Instance && o->Instance != o && o->OwnsInstance) {
      delete o->Instance;
      o->Instance = nullptr;
      o->OwnsInstance = false;
    }
  }
  ++C.N;
}

void HandleDoNotDestroy(TZELCode& C) {
  ScripterOf(C).ProtectedIds.Add(C.Current().Arg1);
  ++C.N;
}

}  // namespace

void BindMemberReference(TZELCode& C, Integer Holder, Integer Ref, const Variant& Object, Integer Flags) {
  TZELSymbolTable& T = *C.Symbols();
  if (MemberReferenceBound(T.Rec(Ref), Object, Flags)) return;
  // The reference is bound as BindObjectSymbol binds an object value, without
  // the copy (a site whose result goes to the reference's own symbol binds it
  // again at every pass).
  if (Holder == Ref) {
    C.BindObjectSymbol(Ref, Object, Flags);
    return;
  }
  TZelSymbolRec& bound = T.Rec(Ref);
  if (bound.Addr && bound.Addr != &Undefined) {
    bound.Addr->SetRawPointer(varScriptObject, Object.VPointer);
    bound.Knd = KindREF;
    bound.Misc = Flags;
  } else {
    T.MakeObjectRef(Ref, Object, Flags);
  }
  if (const Integer cls = C.Scripter()->RttiClassIdOf(Object)) T.SetType(Ref, cls);
}

namespace {

void HandleCreateRef(TZELCode& C) {
  TZELSymbolTable& T = *C.Symbols();
  TZelInstruction& I = C.Current();
  const Integer a = I.Arg1;
  // A variable holding an object: the member reference is bound to it, and
  // left as it is when bound to it already (the same call made again).
  if (T.IsOwnId(a) && T.IsOwnId(I.Res) && T.Rec(a).Knd == KindVAR) {
    const TZelSymbolRec& holder = T.Rec(a);
    const Variant& ov = *Dereference(holder.Addr ? holder.Addr : &Undefined);
    if (ov.VType == varScriptObject) {
      BindMemberReference(C, a, I.Res, ov, I.Arg2 & 0xFF);
      ++C.N;
      // A call of the member with no arguments pushed (b.Width, o.Next) is
      // made in the same dispatch; CALL hands such a member straight to the
      // scripter, and so does this.
      if (C.N > C.Card) return;
      const TZelInstruction& call = C.Current();
      if (call.Op == OP_CALL && call.Arg1 == I.Res && call.Alt == 0 && !C.OnRunningUpdateActive && !C.OnRunningSync &&
          !C.Scripter()->CallOther(C, call.Arg1, call.Arg2, call.Res))
        C.OpcodeHandlers[-OP_CALL](C);
      return;
    }
  }
  Variant v;
  // A class: a script one, or a host class (a negative id) imported by name.
  const TZELDefinition* host = a < 0 ? HostDefinitionOfId(C, a) : nullptr;
  if ((a != 0 && T.Kind(a) == KindTYPE) || (host && host->Kind == dkClass)) {
    TZELClassRec* rec = ScripterOf(C).ClassRecOf(a);
    if (!rec) RaiseScriptFailure(errClassNotFound, {T.NameText(a)});
    v = ScripterOf(C).ClassObjectValue(rec);
  } else {
    T.GetValue(a, v);
  }
  if (IsUndefined(v)) RaiseScriptFailure(errVariantToScriptObjectConversion);
  C.BindObjectSymbol(I.Res, v, I.Arg2 & 0xFF);
  ++C.N;
}

// The object a with-scope entry stands for: an instance, or a class object for a
// class scope; empty when the entry holds no object.
Variant ScopeObject(TZELCode& C, Integer A) {
  TZELSymbolTable& T = *C.Symbols();
  if (A > 0 && T.Kind(A) == KindTYPE) {
    if (TZELClassRec* rec = ScripterOf(C).ClassRecOf(A)) return ScripterOf(C).ClassObjectValue(rec);
    return Variant();
  }
  Variant v;
  T.GetValue(A, v);
  return *Dereference(&v);
}

bool NextIsCall(TZELCode& C) {
  Integer p = C.N;
  TZelOpcode op = C.NextOpSkippingSeparators(p);
  if (op == OP_CALL || op == OP_CALL_FOP || op == OP_ASSIGN_ADDRESS) return true;
  // The name's own call after its arguments (each argument is pushed with the
  // callee in Res), within the statement.
  const Integer r = C.Current().Res;
  for (; r != 0 && p <= C.Card && C.Item(p).Op != OP_SEPARATOR; ++p) {
    const TZelInstruction& I = C.Item(p);
    // The same name evaluated again: what follows is that use's own.
    if (I.Op == OP_EVAL_WITH && I.Res == r) break;
    if (((I.Op == OP_PUSH || I.Op == OP_PUSH_FOP) && I.Res == r) || ((I.Op == OP_CALL || I.Op == OP_CALL_FOP) && I.Arg1 == r))
      return true;
  }
  return false;
}

// Runs a parameterless routine used as a value and stores its result in R.
void CallNow(TZELCode& C, Integer Routine, Integer R, const Variant& Self) {
  TZELSymbolTable& T = *C.Symbols();
  T.SaveState();
  Integer e;
  try {
    if (!IsUndefined(Self)) *T.OwnSlot(TZELSymbolTable::SelfId(Routine)) = Self;
    e = C.RunRoutine(Routine, 0);
  } catch (...) {
    T.RestoreState();
    throw;
  }
  Variant v;
  T.GetValue(e, v);
  T.RestoreState();
  T.SetKind(R, KindVAR);
  T.PutSlotValue(R, v);
}

// The name R stands for the symbol Id from now on: the instructions that name
// R are rewritten, and R itself reads and writes what Id does, for the
// instructions the rewrite leaves naming R.
void StandFor(TZELCode& C, Integer R, Integer Id) {
  TZELSymbolTable& T = *C.Symbols();
  C.ReplaceOperandId(R, Id);
  if (R <= 0 || R == Id) return;
  if (Id < 0) {
    // Only host constants, variables and objects stand for themselves here.
    TZelScripter& S = ScripterOf(C);
    TZELDefinition* d = S.DefinitionAt(-Id);
    if (!d || (d->Kind != dkConstant && d->Kind != dkVariable && d->Kind != dkObject)) return;
    const Integer kind = S.DefinitionKind(-Id);
    T.SetKind(R, kind);
    *T.OwnSlot(R) = Variant(-Id);
    return;
  }
  const Integer kind = T.Kind(Id);
  if (kind == KindHVAR || kind == KindHCONST || kind == KindHOBJECT) {
    T.SetKind(R, kind);
    *T.OwnSlot(R) = *T.OwnSlot(Id);
  }
}

// A host routine that takes no parameters, named as a value without a call
// after it: Pascal calls it. Its result goes to R each time the name is
// evaluated; false when Id is no such routine.
bool CallHostRoutineNow(TZELCode& C, Integer Id, Integer R) {
  if (Id >= 0 || C.Symbols()->Kind(Id) != KindSUB || NextIsCall(C)) return false;
  auto* def = dynamic_cast<TZELMethodDefinition*>(HostDefinitionOfId(C, Id));
  if (!def || def->ParamCount != 0 || def->MethodKind == 2 || def->MethodKind == 3) return false;
  Variant v;
  InvokeHostMethod(C, *def, Variant(), nullptr, 0, v);
  TZELSymbolTable& T = *C.Symbols();
  T.SetKind(R, KindVAR);
  T.PutSlotValue(R, v);
  ++C.N;
  return true;
}

// A registered host class named as a value (a class reference argument such
// as CreateForm's, or a unit named before a dot): R holds its class object
// each time the name is evaluated; false when Id is no host class.
bool HostClassValueNow(TZELCode& C, Integer Id, Integer R) {
  TZELSymbolTable& T = *C.Symbols();
  if (Id >= 0 || T.Kind(Id) != KindTYPE || NextIsCall(C)) return false;
  TZELClassRec* rec = ScripterOf(C).ClassRecOf(Id);
  if (!rec) return false;
  T.SetKind(R, KindVAR);
  T.PutSlotValue(R, ScripterOf(C).ClassObjectValue(rec));
  ++C.N;
  return true;
}

// EVAL WITH's full lookup, for a site with nothing remembered that fits.
[[gnu::noinline]] void EvalWithLookup(TZELCode& C) {
  TZelScripter& S = ScripterOf(C);
  TZELSymbolTable& T = *C.Symbols();
  TZelInstruction& I = C.Current();
  const Integer r = I.Res;
  const Integer depth = C.WithStack.Count();
  const Integer k = T.NameId(r);
  // What the innermost scope's class answered: the same answer for the next
  // object of that class at this site.
  const auto remember = [&](Integer w, Integer a, const TZELScriptObject* o, bool checkKind) {
    if (C.Optimization && w == depth && T.Kind(a) == KindVAR && !o->IsClassObject)
      S.RememberWithSite(C.N, a, o->ClassRec, r, k, checkKind);
  };
  // Phase 1: the with scopes, innermost first.
  for (Integer w = C.WithStack.Count(); w >= 1; --w) {
    const Integer a = Integer(C.WithStack.Items(w));
    if (a == 0) continue;
    Variant ov = ScopeObject(C, a);
    TZELScriptObject* o = ValueToObject(ov);
    if (!o || !S.ScriptObjects().IsAlive(o)) continue;
    TZELMemberRec* m = o->ClassRec ? S.FindMember(o->ClassRec, k) : nullptr;
    if (!m) {
      // A property added to the object, or a published property or owned
      // component of the host object it stands for (`with Form1 do
      // Button1.Caption := ...`).
      if (!o->IsClassObject && (o->HasProperty(k) || HasPublishedMember(o, T.NameText(r)) ||
                                OwnedComponentNamed(o, T.NameText(r)))) {
        C.BindObjectSymbol(r, ov, 0);
        ++C.N;
        return;
      }
      continue;
    }
    const bool isStatic = (m->Flags & 8) != 0 || o->IsClassObject;
    if (m->Id == r) {
      if (isStatic) {
        I.Op = OP_NOP;
        return;
      }
      if (T.Kind(r) == KindVAR || T.Kind(r) == KindREF) C.BindObjectSymbol(r, ov, 0);
      remember(w, a, o, true);
      ++C.N;
      return;
    }
    if (m->Id > 0 && T.Kind(m->Id) == KindSUB && T.Cnt(m->Id) == 0 && !NextIsCall(C)) {
      CallNow(C, m->Id, r, o->IsClassObject ? Variant() : ov);
      ++C.N;
      return;
    }
    if (isStatic && (CallHostRoutineNow(C, m->Id, r) || HostClassValueNow(C, m->Id, r))) return;
    if (isStatic && m->Id != 0) {
      // A unit-level or class-level member, or an imported host definition: the
      // name stands for that symbol.
      StandFor(C, r, m->Id);
      return;
    }
    C.BindObjectSymbol(r, ov, 0);
    remember(w, a, o, false);
    ++C.N;
    return;
  }
  // Phase 2: the namespaces in use, innermost first.
  for (Integer w = C.NamespaceStack.Count(); w >= 1; --w) {
    const Integer a = Integer(C.NamespaceStack.Items(w));
    // A host namespace (a negative id) gives its definitions as members.
    TZELClassRec* rec = a != 0 ? S.ClassRecOf(a) : nullptr;
    if (!rec) continue;
    TZELMemberRec* m = S.FindMember(rec, k);
    if (!m) continue;
    if (m->Id == r) {
      ++C.N;
      return;
    }
    if (m->Id > 0 && T.Kind(m->Id) == KindSUB && T.Cnt(m->Id) == 0 && !NextIsCall(C)) {
      CallNow(C, m->Id, r, Variant());
      ++C.N;
      return;
    }
    if (CallHostRoutineNow(C, m->Id, r) || HostClassValueNow(C, m->Id, r)) return;
    if (m->Id != 0) {
      StandFor(C, r, m->Id);
      return;
    }
  }
  // Phase 3: a host definition not imported yet. One of a host namespace in
  // use becomes a member of that namespace's class record, and the instruction
  // runs again to bind it through phase 2.
  const String name = T.NameText(r);
  if (GlobalDefinitions && !name.empty()) {
    for (Integer w = C.NamespaceStack.Count(); w >= 1; --w) {
      const Integer a = Integer(C.NamespaceStack.Items(w));
      if (a >= 0) continue;
      auto* ns = dynamic_cast<TZELClassDefinition*>(S.DefinitionAt(-a));
      if (!ns) continue;
      TZELDefinition* d = GlobalDefinitions->FindDefinition(name, dkAny, ns);
      if (!d || d->Kind == dkClass) continue;
      d->Import(S);
      TZELClassRec* rec = S.ClassRecOf(a);
      if (!rec) rec = S.ClassList().FindByName(ns->Name);
      // Only a member phase 2 finds again is worth a second pass.
      if (rec && S.FindMember(rec, k) && S.ClassRecOf(a)) return;
    }
  }
  // A host definition without owner, imported into the global namespace.
  if (const Integer host = S.ImportHostName(k)) {
    if (CallHostRoutineNow(C, host, r)) return;
    StandFor(C, r, host);
    return;
  }
  // A registered host class named as a value (a class reference argument such
  // as CreateForm's): its class object.
  if (TZELClassRec* cls = S.FindClassByName(name); cls && HostClassValueNow(C, cls->Id, r)) return;
  // Phase 4: nothing found. A virtual object a with statement opens answers
  // for the name: the host is asked when it is read, called or written.
  for (Integer w = C.WithStack.Count(); w >= 1; --w) {
    const Integer a = Integer(C.WithStack.Items(w));
    if (a == 0) continue;
    Variant ov = ScopeObject(C, a);
    TZELScriptObject* o = ValueToObject(ov);
    if (o && S.ScriptObjects().IsAlive(o) && !o->ClassRec &&
        dynamic_cast<TZELVirtualObjectDefinition*>(o->Instance)) {
      T.MakeObjectRef(r, ov, 0);
      ++C.N;
      return;
    }
  }
  const TZELClassRec* language = C.CurrentLanguage() != 0 ? S.ClassRecOf(C.CurrentLanguage()) : nullptr;
  if (C.WithStack.Count() > 0 && language && SameText(language->Name, u"zelJavaScriptNamespace")) {
    const Integer a = Integer(C.WithStack.Top());
    const Integer kind = a > 0 ? T.Kind(a) : 0;
    if (kind == KindVAR || kind == KindREF || kind == KindHVAR) {
      Variant v;
      T.GetValue(a, v);
      C.BindObjectSymbol(r, v, 0);
      ++C.N;
      return;
    }
  }
  if (S.FOnUndeclaredIdentifier) {
    // A routine's "arguments" is answered by its parameter count, not reported.
    bool arguments = false;
    if (name == u"arguments" && T.Level(r) > 0 && T.Kind(T.Level(r)) == KindSUB)
      for (Integer p = C.N - 1; p >= 1 && !arguments; --p) arguments = C.Item(p).Op == OP_GET_PARAM_COUNT;
    if (!arguments) S.FOnUndeclaredIdentifier(&S, r);
  } else if (C.DeclareOn) {
    RaiseScriptFailure(errUndeclaredIdentifier, {name});
  }
  ++C.N;
}

// EVAL WITH: the name Res as a member of the innermost with scope that has it,
// else of a namespace in use, else a host definition. A site where the
// innermost scope (a method's Self) bound the name to its object before, for
// an object of the same class, binds the next object of that class without
// the lookup (only a plain variable's object is taken this way).
void HandleEvalWith(TZELCode& C) {
  TZELSymbolTable& T = *C.Symbols();
  const Integer depth = C.WithStack.Count();
  const Integer top = depth > 0 ? C.WithStack.Items(depth) : 0;
  if (C.Optimization && T.IsOwnId(top) && T.Rec(top).Knd == KindVAR) {
    const TZelSymbolRec& scope = T.Rec(top);
    const Variant& ov = *Dereference(scope.Addr ? scope.Addr : &Undefined);
    auto* o = ov.VType == varScriptObject ? static_cast<TZELScriptObject*>(ov.VPointer) : nullptr;
    TZelScripter& S = ScripterOf(C);
    if (o && S.ScriptObjects().IsAlive(o) && !o->IsClassObject) {
      // A run of EVAL WITHs (the names a method's statement uses) is answered
      // in one dispatch while each site's memory holds: the scope and its
      // object stay the same across the run, so they are checked once. The run
      // stops at the first name that is the scope itself or that its site does
      // not know, which gets the full lookup.
      const bool run = !C.OnRunningUpdateActive && !C.OnRunningSync;
      const TZelScripter::TWithSiteCheck check = S.WithSiteCheck(top, o->ClassRec);
      for (;;) {
        const Integer r = C.Current().Res;
        if (!T.IsOwnId(r) || r == top) break;
        TZelSymbolRec& name = T.Rec(r);
        bool checkKind = false;
        if (!S.WithSiteBinds(check, C.N, r, name.Name, checkKind)) break;
        // Bound to this object already (the same field named again): nothing
        // changes.
        const bool bound = name.Knd == KindREF && name.Misc == 0 && name.Addr &&
                           name.Addr->VType == varScriptObject && name.Addr->VPointer == o;
        if (!bound && (!checkKind || name.Knd == KindVAR || name.Knd == KindREF)) C.BindObjectSymbol(r, ov, 0);
        ++C.N;
        if (!run || C.N > C.Card || C.Current().Op != OP_EVAL_WITH) return;
      }
    }
  }
  EvalWithLookup(C);
}

// A value as a script object: objects stay as they are; a primitive value
// would need a boxing class, and none is set.
TZELScriptObject* ToObjectValue(TZELCode& C, const Variant& Value) {
  TZelScripter& S = ScripterOf(C);
  const Variant& v = *Dereference(const_cast<Variant*>(&Value));
  if (TZELScriptObject* o = ValueToObject(v)) {
    if (!S.ScriptObjects().IsAlive(o)) RaiseScriptFailure(errVariantToScriptObjectConversion);
    return o;
  }
  const Char* box = nullptr;
  switch (v.VType) {
    case varString: box = u"String"; break;
    case varBoolean: box = u"Boolean"; break;
    case varDate: box = u"Date"; break;
    case varEmpty:
    case varNull: break;
    default:
      if (VarIsNumeric(v)) box = u"Number";
  }
  if (!box) RaiseScriptFailure(errVariantToScriptObjectConversion);
  RaiseScriptFailure(errClassNotFound, {String(box)});
}

bool IsArrayObject(TZELScriptObject* O) { return IsScriptArrayValue(O->ToValue()); }

// The values of two operands of the current instruction.
void ReadOperands(TZELCode& C, Integer A, Integer B, Variant& VA, Variant& VB) {
  C.Symbols()->GetValue(A, VA);
  C.Symbols()->GetValue(B, VB);
}

// IN: a key of an object's properties, or (for an array) a member of the array.
void HandleIn(TZELCode& C) {
  TZelScripter& S = ScripterOf(C);
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction& I = C.Current();
  Variant key, container;
  ReadOperands(C, I.Arg1, I.Arg2, key, container);
  const Variant& c = *Dereference(&container);
  const Variant& e = *Dereference(&key);
  bool found = false;
  if (IsScriptArrayValue(c)) {
    found = SetContains(e, c);
  } else if (VarIsArray(c)) {
    for (Integer i = VarArrayLowBound(c, 1); i <= VarArrayHighBound(c, 1) && !found; ++i)
      found = VarCompare(VarArrayGet(c, {i}), e, vcoEq);
  } else {
    TZELScriptObject* o = ToObjectValue(C, c);
    const Integer k = S.Names()->Lookup(S.ToStringValue(e));
    found = k > 0 && (o->HasProperty(k) || (o->ClassRec && S.FindMember(o->ClassRec, k)));
  }
  T.SetKind(I.Res, KindVAR);
  T.PutValue(I.Res, Variant(found));
  ++C.N;
}

void HandleInstanceOf(TZELCode& C) {
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction& I = C.Current();
  Variant a, b;
  ReadOperands(C, I.Arg1, I.Arg2, a, b);
  const bool same = ToObjectValue(C, a)->ClassRec == ToObjectValue(C, b)->ClassRec;
  T.PutValue(I.Res, Variant(same));
  ++C.N;
}

String TypeNameOf(TZELCode& C, Integer Id) {
  TZelScripter& S = ScripterOf(C);
  TZELSymbolTable& T = *C.Symbols();
  // A routine named as a value is a function object.
  if (Id > 0 && T.Kind(Id) == KindSUB) return u"function";
  Variant value;
  T.GetValue(Id, value);
  const Variant& v = *Dereference(&value);
  if (TZELScriptObject* o = ValueToObject(v)) {
    if (!S.ScriptObjects().IsAlive(o)) return u"undefined";
    if (ValueToDelegate(v)) return u"function";
    const TZELClassRec* c = o->ClassRec;
    if (c && (SameText(c->AncestorName, u"Function") || SameText(c->Name, u"TZELDelegate"))) return u"function";
    if (IsArrayObject(o)) return u"array";
    if (c && (SameText(c->Name, u"String"))) return u"string";
    if (c && (SameText(c->Name, u"Boolean"))) return u"boolean";
    if (c && (SameText(c->Name, u"Number"))) return u"number";
    return u"object";
  }
  switch (v.VType) {
    case varString: return u"string";
    case varBoolean: return u"boolean";
    case varDate: case varEmpty: case varNull: return u"undefined";
    default: return VarIsNumeric(v) ? u"number" : u"undefined";
  }
}

void HandleTypeOf(TZELCode& C) {
  const TZelInstruction& I = C.Current();
  C.Symbols()->SetKind(I.Res, KindVAR);
  C.Symbols()->PutValue(I.Res, Variant(TypeNameOf(C, I.Arg1)));
  ++C.N;
}

// GET NEXT PROP: one step of a loop over an object's properties. The counter
// (0 before the first step) counts the names handed out; it is 0 again after
// the last, which ends the loop.
void HandleGetNextProp(TZELCode& C) {
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction& I = C.Current();
  Variant obj, counter;
  ReadOperands(C, I.Arg2, I.Res, obj, counter);
  TZELScriptObject* o = ToObjectValue(C, obj);
  const Integer c = IsUndefined(*Dereference(&counter)) ? 0 : VarToInt(*Dereference(&counter));
  // The first step names the first property (index 0).
  String name;
  if (c >= 0 && c < o->PropertyCount()) name = C.Scripter()->Names()->Strings(o->PropertyNameId(c));
  if (!name.empty()) {
    T.PutValue(I.Arg1, Variant(name));
    T.PutValue(I.Res, Variant(c + 1));
  } else {
    T.PutValue(I.Res, Variant(0));
  }
  ++C.N;
}

void HandleGetAncestorName(TZELCode& C) {
  TZelScripter& S = ScripterOf(C);
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction& I = C.Current();
  TZELClassRec* rec = S.ClassRecOf(I.Arg1);
  if (!rec) RaiseScriptFailure(errClassNotFound, {T.NameText(I.Arg1)});
  T.SetName(I.Res, rec->AncestorName);
  ++C.N;
}

void HandleSaveResult(TZELCode& C) {
  if (C.RunDepth > 1) C.SavedResult = *C.Symbols()->OwnSlot(C.Current().Arg1);
  ++C.N;
}

// GET FIELD: Res stands for the object's property number Arg2 (an initializer
// list fills fields in declaration order).
void HandleGetField(TZELCode& C) {
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction& I = C.Current();
  Variant v;
  T.GetValue(I.Arg1, v);
  TZELScriptObject* o = ValueToObject(*Dereference(&v));
  if (!o || !ScripterOf(C).ScriptObjects().IsAlive(o)) RaiseScriptFailure(errIncompatibleTypes);
  if (I.Arg2 >= 0 && I.Arg2 < o->PropertyCount()) {
    T.SetNameId(I.Res, o->PropertyNameId(I.Arg2));
    T.MakeObjectRef(I.Res, o->ToValue(), 0);
  }
  ++C.N;
}

// GET PUBLISHED PROPERTY and PUT PUBLISHED PROPERTY: a member reference Arg1
// names the property of the object its slot holds.
TZELScriptObject* PublishedTarget(TZELCode& C, Integer Ref, Variant& Obj) {
  TZELSymbolTable& T = *C.Symbols();
  if (Ref <= 0 || T.Kind(Ref) != KindREF) RaiseScriptFailure(errPropertyNotFound, {T.NameText(Ref)});
  Obj = *Dereference(T.ValueSlot(Ref));
  TZELScriptObject* o = ValueToObject(Obj);
  if (!o || !ScripterOf(C).ScriptObjects().IsAlive(o)) RaiseScriptFailure(errVariantToScriptObjectConversion);
  return o;
}

// Reads the property into Res's own slot (Res becomes a VAR); Arg2 index values
// on the operand stack index the value read.
void HandleGetPublishedProperty(TZELCode& C) {
  TZelScripter& S = ScripterOf(C);
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction I = C.Current();
  if (I.Res <= 0) {
    for (Integer i = 0; i < I.Arg2; ++i) C.Stack.Pop();
    ++C.N;
    return;
  }
  Variant obj, v;
  PublishedTarget(C, I.Arg1, obj);
  S.GetMember(obj, T.NameId(I.Arg1), v);
  if (I.Arg2 > 0) return S.ReadIndexed(C, v, I.Arg2, I.Res);
  T.SetKind(I.Res, KindVAR);
  *T.OwnSlot(I.Res) = v;
  ++C.N;
}

// Pops the value and writes it into the property.
void HandlePutPublishedProperty(TZELCode& C) {
  TZelScripter& S = ScripterOf(C);
  const Integer ref = C.Current().Arg1;
  Variant obj, v;
  PublishedTarget(C, ref, obj);
  C.PopValue(v);
  S.PutMember(obj, C.Symbols()->NameId(ref), v);
  ++C.N;
}

// PUT PROPERTY on a script object: pops the Arg2 values (the last is the value)
// and stores the value through the property's write method, or into the field.
void HandlePutProperty(TZELCode& C) {
  TZelScripter& S = ScripterOf(C);
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction& I = C.Current();
  const Integer ref = I.Arg1;
  const Integer argc = I.Arg2;
  if (ref <= 0 || T.Kind(ref) != KindREF) {
    if (argc > 1 && ref != 0) {
      // An element of a variable (a string or an array), or through the
      // default property of the object a variable or host name holds.
      if (HostDefinitionOfId(C, ref)) {
        Variant holder;
        T.GetValue(ref, holder);
        if (IsObjectValue(*Dereference(&holder))) return S.WriteIndexed(C, holder, argc);
      } else if (T.Kind(ref) == KindVAR) {
        return S.WriteIndexed(C, *T.ValueSlot(ref), argc);
      } else if (PutIndexedValue(C, ref, argc)) {
        return;
      } else if (ref > 0) {
        Variant target;
        T.GetValue(ref, target);
        if (S.CallDefaultProperty(C, target, argc, 0, true)) return;
      }
    }
    RaiseScriptFailure(errPropertyNotFound, {T.NameText(ref)});
  }
  Variant obj = *Dereference(T.ValueSlot(ref));
  TZELScriptObject* o = ValueToObject(obj);
  if (!o || !S.ScriptObjects().IsAlive(o)) RaiseScriptFailure(errVariantToScriptObjectConversion);
  const Integer k = T.NameId(ref);
  if (PutVirtualObjectProperty(C, o, k, argc)) return;
  TZELMemberRec* m = o->ClassRec ? S.FindMember(o->ClassRec, k) : nullptr;
  if (m && (m->Id < 0 || T.Kind(m->Id) == KindPROP))
    if (auto* prop = dynamic_cast<TZELPropertyDefinition*>(HostDefinitionOfId(C, m->Id));
        prop && !(argc == 1 && PublishedOverWrapper(o, prop))) {
      // A host property: its write method takes the index arguments and the
      // value, as pushed.
      TZELMethodDefinition* w = prop->WriteMethod;
      // A read-only property given no more indexes than its own is written itself.
      if (!w && prop->ReadMethod && prop->ReadMethod->ParamCount >= 0 && argc - 1 <= prop->ReadMethod->ParamCount)
        RaiseScriptFailure(errCannotWriteReadOnlyProperty, {prop->Name});
      if (argc > 1 && prop->ReadMethod && (!w || (w->ParamCount >= 0 && argc > w->ParamCount))) {
        // More indexes than the property takes: they index the property's
        // value (Items[1] := 'x' writes the list's element); a value that is
        // no object goes back through the write method.
        Variant holder;
        InvokeHostMethod(C, *prop->ReadMethod, obj, nullptr, 0, holder);
        const bool byReference = IsObjectValue(*Dereference(&holder));
        S.WriteIndexed(C, holder, argc);
        if (!byReference) {
          if (!w) RaiseScriptFailure(errCannotWriteReadOnlyProperty, {prop->Name});
          Variant* args[] = {&holder};
          Variant ignored;
          InvokeHostMethod(C, *w, obj, args, 1, ignored);
        }
        return;
      }
      if (!w) RaiseScriptFailure(errCannotWriteReadOnlyProperty, {prop->Name});
      return CallHostMethod(C, *w, &obj, argc, 0);
    }
  // An element of a string or array field (no write method): o.Items[i] := v.
  if (argc > 1 && !(m && m->WriteId > 0 && T.Kind(m->WriteId) == KindSUB)) {
    const Integer field = m && m->WriteId > 0 ? T.NameId(m->WriteId) : k;
    if (Variant* slot = S.MemberSlot(obj, field); slot && PutIndexedSlot(C, Dereference(slot), argc)) return;
  }
  if (m && m->WriteId > 0 && T.Kind(m->WriteId) == KindSUB) {
    // The write method takes the index arguments and the value, as pushed.
    const Integer at = C.N;
    C.Item(at).CallEntry = 0;
    CallRoutineById(C, m->WriteId, argc, false, 0, nullptr);
    C.Item(at).CallEntry = 0;
    *T.OwnSlot(TZELSymbolTable::SelfId(m->WriteId)) = obj;
    return;
  }
  if (m && m->WriteId > 0) {
    Variant v;
    C.PopValue(v);
    for (Integer i = 1; i < argc; ++i) C.Stack.Pop();
    S.PutMember(obj, T.NameId(m->WriteId), v);
    ++C.N;
    return;
  }
  if (argc > 1 && (!m || m->Id > 0)) {
    // An element of the member's value: stored into the value, which goes back
    // into the member (a list object's default property is written directly).
    Variant holder;
    S.GetMember(obj, k, holder);
    const bool byReference = IsObjectValue(holder);
    S.WriteIndexed(C, holder, argc);
    if (!byReference) S.PutMember(obj, k, holder);
    return;
  }
  Variant v;
  C.PopValue(v);
  // A property the object does not have yet is created with the value.
  S.PutMember(obj, k, v);
  ++C.N;
}

// ASSIGN ADDRESS: the address operator. A routine gives a method value (with
// the object it was taken from, or the running routine's Self, as its Self); a
// variable or field gives a reference to its slot.
void HandleAssignAddress(TZELCode& C) {
  TZelScripter& S = ScripterOf(C);
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction I = C.Current();
  const Integer a = I.Arg2;
  const Integer kind = a > 0 ? T.Kind(a) : 0;
  Variant v;
  if (kind == KindREF) {
    Variant obj = *Dereference(T.ValueSlot(a));
    TZELScriptObject* o = ValueToObject(obj);
    if (!o || !S.ScriptObjects().IsAlive(o)) RaiseScriptFailure(errVariantToScriptObjectConversion);
    const Integer k = T.NameId(a);
    TZELMemberRec* m = o->ClassRec ? S.FindMember(o->ClassRec, k) : nullptr;
    const bool routine = m && ((m->Id > 0 && T.Kind(m->Id) == KindSUB) ||
                               (m->Id < 0 && dynamic_cast<TZELMethodDefinition*>(HostDefinitionOfId(C, m->Id))));
    if (routine) {
      v = MakeMethodValue(S, m->Id, obj);
    } else {
      Variant* slot = S.MemberSlot(obj, k);
      if (!slot) RaiseScriptFailure(errFunctionNotFound, {T.NameText(a)});
      MakeReference(slot, v);
    }
    C.LastAddressOf = obj;
  } else {
    Variant self;
    const Integer running = Integer(C.RoutineStack.Count() > 0 ? C.RoutineStack.Top() : 0);
    if (running > 0) self = *Dereference(T.ValueSlot(TZELSymbolTable::SelfId(running)));
    C.LastAddressOf = self;
    if (kind == KindSUB) {
      // A method of the running routine's class runs on its Self; any other
      // routine on none.
      const bool sibling = running > 0 && T.Level(running) > 0 && T.Level(running) == T.Level(a);
      v = MakeMethodValue(S, a, sibling && IsObjectValue(self) ? self : Variant());
    } else if (a < 0 && dynamic_cast<TZELMethodDefinition*>(HostDefinitionOfId(C, a))) {
      v = MakeMethodValue(S, a, Variant());
    } else if (a > 0 && T.NameText(a).rfind(u"$$", 0) == 0) {
      // A temporary (an element just read) lives no longer than this
      // statement: its value is taken.
      v = *Dereference(T.ValueSlot(a));
    } else if (a > 0) {
      MakeReference(Dereference(T.ValueSlot(a)), v);
    } else {
      RaiseScriptFailure(errFunctionNotFound, {T.NameText(a)});
    }
  }
  // A pointer variable that already refers somewhere is pointed elsewhere, not
  // written through.
  if (IsReference(v) && T.Kind(I.Res) != KindREF) T.ClearValue(I.Res);
  T.PutValue(I.Res, v);
  ++C.N;
}

}  // namespace

void RegisterObjectHandlers() {
  RegisterOpcodeHandler(OP_BEGIN_WITH, &HandleBeginWith);
  RegisterOpcodeHandler(OP_END_WITH, &HandleEndWith);
  RegisterOpcodeHandler(OP_USE_NAMESPACE, &HandleUseNamespace);
  RegisterOpcodeHandler(OP_END_OF_NAMESPACE, &HandleEndOfNamespace);
  RegisterOpcodeHandler(OP_CREATE_OBJECT, &HandleCreateObject);
  RegisterOpcodeHandler(OP_CREATE_RESULT, &HandleCreateObject);
  RegisterOpcodeHandler(OP_DESTROY_OBJECT, &HandleDestroyObject);
  RegisterOpcodeHandler(OP_DESTROY_LOCAL_VAR, &HandleDestroyLocalVar);
  RegisterOpcodeHandler(OP_DESTROY_INTF, &HandleDestroyIntf);
  RegisterOpcodeHandler(OP_DESTROY_HOST, &HandleDestroyHost);
  RegisterOpcodeHandler(OP_RELEASE, &HandleRelease);
  RegisterOpcodeHandler(OP_DO_NOT_DESTROY, &HandleDoNotDestroy);
  RegisterOpcodeHandler(OP_CREATE_REF, &HandleCreateRef);
  RegisterOpcodeHandler(OP_EVAL_WITH, &HandleEvalWith);
  RegisterOpcodeHandler(OP_PUT_PROPERTY, &HandlePutProperty);
  RegisterOpcodeHandler(OP_ASSIGN_ADDRESS, &HandleAssignAddress);
  RegisterOpcodeHandler(OP_IN, &HandleIn);
  RegisterOpcodeHandler(OP_INSTANCEOF, &HandleInstanceOf);
  RegisterOpcodeHandler(OP_TYPEOF, &HandleTypeOf);
  RegisterOpcodeHandler(OP_GET_NEXT_PROP, &HandleGetNextProp);
  RegisterOpcodeHandler(OP_GET_ANCESTOR_NAME, &HandleGetAncestorName);
  RegisterOpcodeHandler(OP_SAVE_RESULT, &HandleSaveResult);
  RegisterOpcodeHandler(OP_GET_FIELD, &HandleGetField);
  RegisterOpcodeHandler(OP_GET_PUBLISHED_PROPERTY, &HandleGetPublishedProperty);
  RegisterOpcodeHandler(OP_PUT_PUBLISHED_PROPERTY, &HandlePutPublishedProperty);
}
