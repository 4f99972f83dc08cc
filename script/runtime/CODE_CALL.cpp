#include "script/runtime/CODE_CALL.h"

#include <cstring>

#include "script/host/ZEL_ARRAYS.h"
#include "script/runtime/CODE_FRAMES.h"
#include "script/runtime/CODE_ITEMS.h"
#include "script/runtime/CODE_REGISTERS.h"
#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

[[noreturn]] void FunctionNotFound(TZELCode& C, Integer Callee) {
  RaiseScriptFailure(errFunctionNotFound, {C.Symbols()->NameText(Callee)});
}

// Binds a script object given to a value parameter: an array of the running
// scripter's heap gives the routine its own elements, a record (a script
// record, a host record or a static array) its own copy; a record over the
// host's own bytes, which host code hands to a script routine by address, and
// every other object are passed as they stand. False when V is none of these.
bool BindAggregateCopy(TZELCode& C, const Variant& V, Variant& Slot) {
  TZelScripter* S = AsZelScripter(C.Scripter());
  TZELScriptObject* o = ValueToObject(V);
  if (!S || !o || !S->ScriptObjects().IsAlive(o)) return false;
  if (IsScriptArrayValue(V)) {
    CopyArrayValue(V, Slot);
    return true;
  }
  if (o->ClassRec && o->ClassRec->Kind == 2 && !o->IsClassObject && !o->ExternalData) {
    S->CopyValue(V, Slot);
    return true;
  }
  return false;
}

// Binds the ArgCount arguments on the operand stack to S's parameters, the
// last one first. With Record, each value bound goes to the call-information
// stack as it is bound (binding runs no script code).
void BindArguments(TZELCode& C, Integer S, Integer ArgCount, bool Record) {
  TZELSymbolTable& T = *C.Symbols();
  const Integer mask = C.Current().ByRefMask;
  Integer pairs = 0;
  C.RefStack.Reserve(2 * ArgCount + 1);
  for (Integer i = 0; i < ArgCount; ++i) {
    auto* p = reinterpret_cast<Variant*>(C.Stack.Pop());
    const Integer d = TZELSymbolTable::ParamId(S, ArgCount - i);
    if (!T.IsOwnId(d)) RaiseScriptFailure(errInternalError);
    TZelSymbolRec& r = T.Rec(d);
    const Integer misc = r.Misc;
    const bool plainDouble = r.Type == typeDOUBLE && r.Rn == 0;
    // A value parameter is always a copy (also one the routine never assigns):
    // element stores inside the routine, and assignments to the caller's
    // variable while it runs, leave the other side alone.
    if (misc != 1) {
      Variant* slot = r.Addr && r.Addr != &Undefined ? r.Addr : T.OwnSlot(d);
      const Variant* src = Dereference(p);
      if (plainDouble && src->VType != varScriptObject)
        slot->SetDouble(VarToDouble(*src));
      else if (src->VType != varScriptObject || !BindAggregateCopy(C, *src, *slot))
        CopyPlainValue(*slot, *src);
      if (Record) C.DebugInfo.PushValue(*src);
      continue;
    }
    if ((((std::uint32_t(mask) >> unsigned(ArgCount - i)) & 1u) == 0 || p == &Undefined))
      RaiseScriptFailure(String(errIncorrectUsageOfReferenceParameter) + u" " + T.NameText(d) + u" of method " +
                         T.NameText(S));
    C.RefStack.PushReserved(TZELPointerInt(r.Addr));
    C.RefStack.PushReserved(d);
    ++pairs;
    r.Addr = p;
    if (plainDouble) {
      Variant* v = Dereference(p);
      if (v->VType != varScriptObject && v != &Undefined) v->SetDouble(VarToDouble(*v));
    }
    if (Record) C.DebugInfo.PushValue(*Dereference(p));
  }
  C.RefStack.PushReserved(pairs);
}

// Fits ArgCount arguments to a routine of E parameters: each missing parameter
// takes its default, in order: the first default recorded for it (a method's
// header and its implementation may both give one); the first one without a
// default ends the defaults. Surplus arguments are dropped. The new count.
Integer FitArguments(TZELCode& C, Integer s, Integer ArgCount, Integer e) {
  C.LastArgCount = ArgCount;
  if (ArgCount < e) {
    TDefaultParameterList& defs = *C.Scripter()->DefaultParams();
    for (Integer k = ArgCount + 1; k <= e; ++k) {
      const Integer param = TZELSymbolTable::ParamId(s, k);
      const Variant* value = nullptr;
      for (Integer d = defs.FirstDefault(s); d >= 0 && !value; d = defs.NextDefault(d, s))
        if (defs.Items(d)->ParamId == param) value = &defs.Items(d)->Value;
      if (!value) break;
      C.Stack.Push(TZELPointerInt(value));
      ++ArgCount;
    }
    if (ArgCount < e && C.DeclareOn) RaiseScriptFailure(errNotEnoughParameters);
  }
  if (ArgCount > e) {
    if (C.DeclareOn) RaiseScriptFailure(errTooManyParameters);
    for (; ArgCount > e; --ArgCount) C.Stack.Pop();  // surplus arguments are dropped
  }
  return ArgCount;
}

}  // namespace

bool CallRoutineById(TZELCode& C, Integer Callee, Integer ArgCount, bool Whole, Integer ResultId, Variant* SelfValue) {
  TZELSymbolTable& T = *C.Symbols();
  TZelInstruction& I = C.Current();
  Integer s, entry;
  if (I.CallEntry != 0 && C.Optimization) {
    s = I.CallSubId;
    entry = I.CallEntry;
  } else {
    if (Callee <= 0 || T.Kind(Callee) != KindSUB) FunctionNotFound(C, Callee);
    const Variant* v = Dereference(T.ValueSlot(Callee));
    if (v->VType != varInteger || v->VInteger <= 0) FunctionNotFound(C, Callee);
    s = Callee;
    entry = v->VInteger;
    I.CallEntry = entry;
    I.CallSubId = s;
  }
  const Integer e = T.Cnt(s);
  if (ArgCount != e) ArgCount = FitArguments(C, s, ArgCount, e);
  C.LastArgCount = ArgCount;
  if (C.RoutineStack.Count() > C.MaxCallDepth) RaiseScriptFailure(errStackOverflow);
  // A site whose routine cannot run in registers is not offered again.
  if (Whole && I.RegistersRefused == 0 && RegistersAllowed(C)) {
    const TRegisterRun run = RunInRegisters(C, s, ArgCount, ResultId, SelfValue);
    if (run == rrMade) return true;
    if (run == rrNever) I.RegistersRefused = 1;
  }
  C.Stack.Reserve(3);
  C.RoutineStack.Reserve(1);
  T.AllocateFrame(s, LeanFrames(C));
  const Integer refMark = C.RefStack.Count();
  const Integer infoItems = C.DebugInfo.Count(), infoValues = C.DebugInfo.ValueCount();
  try {
    BindArguments(C, s, ArgCount, C.CallInfoOn);
  } catch (...) {
    // Parameters bound so far stop aliasing the caller's variables.
    while (C.RefStack.Count() >= refMark + 2) {
      Integer id = Integer(C.RefStack.Pop());
      auto* addr = reinterpret_cast<Variant*>(C.RefStack.Pop());
      if (T.IsOwnId(id)) T.Rec(id).Addr = addr;
    }
    C.RefStack.Truncate(refMark);
    C.DebugInfo.Truncate(infoItems, infoValues);
    T.ReleaseFrame(s);
    throw;
  }
  if (C.CallInfoOn) {
    C.DebugInfo.PushFrame(ArgCount, C.N, s);
  }
  if (SelfValue) {
    const Integer self = TZELSymbolTable::SelfId(s);
    TZelSymbolRec* selfRec = T.IsOwnId(self) ? &T.Rec(self) : nullptr;
    if (selfRec && selfRec->Next != 0) {
      Variant* slot = selfRec->Addr && selfRec->Addr != &Undefined ? selfRec->Addr : T.OwnSlot(self);
      CopyPlainValue(*slot, *Dereference(SelfValue));
    } else if (SelfValue != &Undefined) {
      const size_t depth = size_t(C.RoutineStack.Count());
      while (C.SelfCopies.size() <= depth) C.SelfCopies.emplace_back();
      C.SelfCopies[depth] = *Dereference(SelfValue);
      T.Rec(self).Addr = &C.SelfCopies[depth];
    }
  }
  C.Stack.PushGroupReserved(C.N, s, ResultId);
  C.RoutineStack.PushReserved(s);
  C.N = entry;
  return false;
}

static void HandleCall(TZELCode& C) {
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction& I = C.Current();
  Integer callee = I.Arg1;
  if (callee == 0) {
    ++C.N;
    return;
  }
  if (I.Alt != 0) callee = I.Alt;
  if (callee > 0 && T.Kind(callee) != KindSUB && T.Kind(callee) != KindREF) {
    // A value called with arguments: a string or an array indexed.
    Variant v;
    T.GetValue(callee, v);
    auto& S = *static_cast<TZelScripter*>(C.Scripter());
    // A method value: the variable may hold another routine than when this
    // call site was bound, so nothing stays bound to it.
    if (TZELDelegate* d = ValueToDelegate(*Dereference(&v)); d && S.CallDelegate(C, *d, I.Arg2, I.Res)) return;
    if (IndexValue(C, v, I.Arg2, I.Res)) return;
    if (I.Arg2 > 0 && S.CallDefaultProperty(C, v, I.Arg2, I.Res, false)) return;
  }
  if (callee < 0 || T.Kind(callee) != KindSUB) {
    if (C.Scripter()->CallOther(C, callee, I.Arg2, I.Res)) return;
    FunctionNotFound(C, callee);
  }
  if (C.HasPendingSelf) {
    Variant* self = C.PendingSelf;
    C.HasPendingSelf = false;
    C.PendingSelf = nullptr;
    CallRoutineById(C, callee, I.Arg2, true, I.Res, self);
    return;
  }
  const Integer running = Integer(C.RoutineStack.Count() > 0 ? C.RoutineStack.Top() : 0);
  if (running > 0 && T.Level(running) == T.Level(I.Arg1) && T.Level(running) > 0) {
    // A call between routines of one class or namespace passes the running
    // routine's Self on; the routine is looked up again in Self's own class, so
    // a sibling call reaches the override of a descendant.
    Variant* selfSlot = T.ValueSlot(TZELSymbolTable::SelfId(running));
    if (!IsObjectValue(*Dereference(selfSlot))) {
      // No object: the callee is the one the code names, and the site is
      // bound to it as any other.
      Variant self = *Dereference(selfSlot);
      const Integer at = C.N;
      CallRoutineById(C, callee, I.Arg2, true, I.Res, &self);
      TZelInstruction& site = C.Item(at);
      if (C.Optimization && site.CallEntry != 0 && site.CallSubId == callee && site.Op == OP_CALL)
        site.Op = OP_CALL_FOP;
      return;
    }
    if (I.Alt == 0) {
      Integer found = C.Scripter()->VirtualMethodOf(*Dereference(selfSlot), T.NameId(I.Arg1));
      if (found > 0 && T.Kind(found) == KindSUB) callee = found;
    }
    Variant self = *Dereference(selfSlot);
    // The routine depends on Self's class: nothing is cached on the instruction.
    const Integer at = C.N;
    C.Item(at).CallEntry = 0;
    CallRoutineById(C, callee, I.Arg2, true, I.Res, &self);
    C.Item(at).CallEntry = 0;
    return;
  }
  Integer owner = T.Level(callee);
  // A call site whose callee is fixed by the code itself: from its next
  // execution on it runs as CALL(FOP), which skips the look-up above.
  const Integer at = C.N;
  CallRoutineById(C, callee, I.Arg2, true, I.Res, owner > 0 ? T.OwnSlot(owner) : nullptr);
  TZelInstruction& site = C.Item(at);
  if (C.Optimization && site.CallEntry != 0 && site.CallSubId == callee && site.Op == OP_CALL) site.Op = OP_CALL_FOP;
}

// CALL(FOP): the call of a script routine already found at this site, as the
// full call makes it (defaults, count checks, by-reference checks, Self) but
// without resolving the callee again. With optimisation off, or with a Self
// handed over for the next call, the site runs as a plain CALL.
static void HandleCallFast(TZELCode& C) {
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction& I = C.Current();
  const Integer s = I.CallSubId;
  if (!C.Optimization || C.HasPendingSelf || I.CallEntry == 0 || !T.IsOwnId(s) || T.Rec(s).Knd != KindSUB) {
    C.Item(C.N).Op = OP_CALL;
    return HandleCall(C);
  }
  // Between routines of one namespace the running routine's Self is passed
  // on; an object there means a method, whose callee depends on its class.
  const Integer running = Integer(C.RoutineStack.Top());
  const Integer runningLevel = T.IsOwnId(running) ? T.Rec(running).Level : 0;
  if (runningLevel > 0 && runningLevel == T.Level(I.Arg1)) {
    Variant* selfSlot = Dereference(T.ValueSlot(TZELSymbolTable::SelfId(running)));
    if (IsObjectValue(*selfSlot)) {
      C.Item(C.N).Op = OP_CALL;
      return HandleCall(C);
    }
    // The running routine's Self slot stays where it is while the call is
    // made (a frame of the same routine takes fresh slots), so it is read in
    // place; the callee's Self is its own copy.
    if (selfSlot == &Undefined) {
      Variant self;
      CallRoutineById(C, s, I.Arg2, true, I.Res, &self);
    return;
    }
    CallRoutineById(C, s, I.Arg2, true, I.Res, selfSlot);
    return;
  }
  const Integer owner = T.Rec(s).Level;
  CallRoutineById(C, s, I.Arg2, true, I.Res, owner > 0 ? T.OwnSlot(owner) : nullptr);
}

// KEEP VALUE: Res keeps the value of Arg1 as it is before a call (a copy of
// the value itself: an array or object is the same one, not a copy of it).
static void HandleKeepValue(TZELCode& C) {
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction& I = C.Current();
  *T.OwnSlot(I.Res) = *Dereference(T.ValueSlot(I.Arg1));
  ++C.N;
}

// Whether two values are the same: the same type and number, text, script
// array or object, or Variant arrays of the same bounds and elements.
static bool SameKeptValue(const Variant& A, const Variant& B) {
  if (A.VType != B.VType) return false;
  if (VarIsStr(A)) return VarToStr(A) == VarToStr(B);
  if ((A.VType & varArray) == 0) return A.VInt64 == B.VInt64;
  const TVarArray* a = A.VArray;
  const TVarArray* b = B.VArray;
  if (a == b) return true;
  if (!a || !b || a->DimCount != b->DimCount || a->ElementType != b->ElementType ||
      a->ElementSize != b->ElementSize || a->ElementTotal != b->ElementTotal)
    return false;
  for (Word d = 0; d < a->DimCount; ++d)
    if (a->Bounds[d].ElementCount != b->Bounds[d].ElementCount || a->Bounds[d].LowBound != b->Bounds[d].LowBound)
      return false;
  const auto* da = static_cast<const unsigned char*>(a->Data);
  const auto* db = static_cast<const unsigned char*>(b->Data);
  for (Integer k = 0; k < a->ElementTotal; ++k) {
    const size_t at = size_t(k) * size_t(a->ElementSize);
    if (a->ElementType == varVariant) {
      if (!SameKeptValue(*reinterpret_cast<const Variant*>(da + at), *reinterpret_cast<const Variant*>(db + at)))
        return false;
    } else if (a->ElementType == varOleStr || a->ElementType == varString ||
               a->ElementType == varUnknown || a->ElementType == varDispatch) {
      return false;  // counted elements: taken as changed
    } else if (std::memcmp(da + at, db + at, size_t(a->ElementSize)) != 0) {
      return false;
    }
  }
  return true;
}

// VALUE CHANGED: whether Arg1 is no longer the value Arg2 kept.
static void HandleValueChanged(TZELCode& C) {
  TZELSymbolTable& T = *C.Symbols();
  const TZelInstruction& I = C.Current();
  const bool changed = !SameKeptValue(*Dereference(T.ValueSlot(I.Arg1)), *Dereference(T.ValueSlot(I.Arg2)));
  Variant r(changed);
  T.PutValue(I.Res, r);
  ++C.N;
}

void RegisterCallHandlers() {
  RegisterOpcodeHandler(OP_KEEP_VALUE, &HandleKeepValue);
  RegisterOpcodeHandler(OP_VALUE_CHANGED, &HandleValueChanged);
  RegisterOpcodeHandler(OP_CALL, &HandleCall);
  RegisterOpcodeHandler(OP_CALL_CONSTRUCTOR, &HandleCall);
  RegisterOpcodeHandler(OP_CALL_FOP, &HandleCallFast);
}
