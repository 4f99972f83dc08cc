#include "script/objects/ZEL_EVENTS.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "script/scripter/ZEL_SCRIPTER.h"

Variant MakeMethodValue(TZelScripter& S, Integer SubId, const Variant& Self) {
  TZELScriptObject* o = S.ScriptObjects().NewObject(nullptr, 1);
  auto* d = new TZELDelegate;
  d->SubId = SubId;
  d->Self = *Dereference(const_cast<Variant*>(&Self));
  o->Instance = d;
  o->OwnsInstance = true;
  return o->ToValue();
}

namespace {

bool IsBooleanEnum(PTypeInfo T) {
  PTypeData td = GetTypeData(T);
  PTypeInfo base = td && td->BaseType ? td->BaseType : T;
  return base && SameText(base->Name, u"Boolean");
}

Int64 ReadOrd(const TEventArg& A) {
  if (A.Kind == tkInt64) return *static_cast<const Int64*>(A.Ptr);
  return GetOrdArg(A);
}

// The script value of one event argument.
Variant ArgToValue(TZelScripter& S, const TEventArg& A) {
  if (!A.Ptr || !A.Type) return Variant();
  switch (A.Kind) {
    case tkClass: {
      TObject* o = *static_cast<TObject* const*>(A.Ptr);
      if (!o) return Variant();
      if (auto* so = dynamic_cast<TZELScriptObject*>(o)) return so->ToValue();
      return S.WrapHostObject(o)->ToValue();
    }
    case tkInteger: return Integer(ReadOrd(A));
    case tkInt64: return ReadOrd(A);
    case tkChar:
    case tkWChar: return String(1, Char(ReadOrd(A)));
    case tkEnumeration:
      if (IsBooleanEnum(A.Type)) return Variant(ReadOrd(A) != 0);
      return GetEnumName(A.Type, Integer(ReadOrd(A)));
    case tkSet: {
      // A set arrives as the names of its members.
      PTypeData td = GetTypeData(A.Type);
      const Int64 mask = ReadOrd(A);
      std::vector<Variant> names;
      for (Integer b = 0; b < 32; ++b)
        if (mask & (Int64(1) << b)) names.emplace_back(td && td->CompType ? GetEnumName(td->CompType, b) : IntToStr(b));
      if (names.empty()) return VarArrayCreate({0, -1}, varVariant);
      return VarArrayOf(names.data(), Integer(names.size()));
    }
    case tkFloat: return Double(GetFloatArg(A));
    case tkString:
    case tkLString:
    case tkWString: return GetStrArg(A);
    case tkVariant: return *static_cast<const Variant*>(A.Ptr);
    default: return Variant();
  }
}

// Writes a var parameter's final value back into the host's variable.
void ValueToArg(TZelScripter& S, const TEventArg& A, const Variant& V) {
  if (!A.Ptr || !A.Type) return;
  const Variant& v = *Dereference(const_cast<Variant*>(&V));
  switch (A.Kind) {
    case tkClass: {
      TZELScriptObject* o = ValueToObject(v);
      TObject* inst = o && S.ScriptObjects().IsAlive(o) ? (o->Instance ? o->Instance : o) : nullptr;
      *static_cast<TObject**>(A.Ptr) = inst;
      return;
    }
    case tkInt64: *static_cast<Int64*>(A.Ptr) = VarToInt64(v); return;
    case tkChar:
    case tkWChar: {
      const String s = VarIsStr(v) ? VarToStr(v) : String();
      SetOrdArg(A, VarIsStr(v) ? (s.empty() ? 0 : Int64(s[0])) : VarToInt64(v));
      return;
    }
    case tkEnumeration:
      if (v.VType == varBoolean) return SetOrdArg(A, v.VBoolean ? 1 : 0);
      if (VarIsStr(v)) {
        const Integer ord = GetEnumValue(A.Type, VarToStr(v));
        if (ord < 0) RaiseScriptFailure(u"'" + VarToStr(v) + u"' is not a value of " + A.Type->Name);
        return SetOrdArg(A, ord);
      }
      return SetOrdArg(A, VarToInt64(v));
    case tkInteger:
    case tkSet: return SetOrdArg(A, v.VType == varBoolean ? (v.VBoolean ? 1 : 0) : VarToInt64(v));
    case tkFloat: return SetFloatArg(A, VarToDouble(v));
    case tkString:
    case tkLString:
    case tkWString: return SetStrArg(A, S.ValueToText(v));
    case tkVariant: *static_cast<Variant*>(A.Ptr) = v; return;
    default: return;
  }
}

// The entry the host calls: runs the script routine with the event's arguments.
void FireHostEvent(const TMethodCode*, void* Data, TEventArg* Args, int ArgCount, TEventArg* Result) {
  auto* H = static_cast<TZELEventHandler*>(Data);
  TZelScripter& S = H->Scripter;
  TZELCode& C = *S.Code();
  TZELSymbolTable& T = *S.SymbolTable();
  if (H->SubId <= 0 || H->SubId > T.Count() || T.Kind(H->SubId) != KindSUB) return;
  const Integer params = T.Cnt(H->SubId);
  const Integer n = std::min<Integer>(params, ArgCount);
  // Stable addresses for the arguments for as long as the routine runs.
  std::vector<Variant> values(size_t(n > 0 ? n : 0));
  for (Integer i = 0; i < n; ++i) values[size_t(i)] = ArgToValue(S, Args[i]);
  const bool running = S.State == ssRunning;
  // The handler the binding replaced runs before or after the script when the
  // mode says so (never when it is a binding of this very handler).
  const bool callOld = H->OldHandler.Code && H->OldHandler.Data != H;
  if (callOld && H->Mode == 1) InvokeMethod(H->OldHandler, Args, ArgCount, Result);
  T.SaveState();
  try {
    for (Integer i = 0; i < n; ++i) C.Stack.Push(TZELPointerInt(&values[size_t(i)]));
    // Every argument is addressable, so var parameters take the host's values.
    const Integer e = IsUndefined(H->SelfValue) ? C.RunRoutine(H->SubId, n, -1)
                                                : C.RunRoutineOn(H->SubId, n, H->SelfValue, -1);
    for (Integer i = 0; i < n; ++i)
      if (T.Misc(TZELSymbolTable::ParamId(H->SubId, i + 1)) == 1) ValueToArg(S, Args[i], values[size_t(i)]);
    if (Result && Result->Ptr) {
      Variant r;
      T.GetValue(e, r);
      ValueToArg(S, *Result, r);
    }
  } catch (const Exception& E) {
    T.RestoreState();
    // Inside a run the error belongs to the run; an event fired later (a click
    // on the running form) records it and shows it like any run error.
    if (running) throw;
    S.SetError(E.Message, C.N);
    S.ReportError();
    return;
  }
  T.RestoreState();
  if (!running && S.IsError()) {
    // The routine's run recorded its error: it is shown like a run's.
    S.ReportError();
    return;
  }
  if (callOld && H->Mode == 2) InvokeMethod(H->OldHandler, Args, ArgCount, Result);
}

}  // namespace

TZELEventHandler::TZELEventHandler(TZelScripter& S, Integer ASubId, const Variant& Self, TObject* AInstance,
                                   PPropInfo Prop)
    : Scripter(S), SubId(ASubId), SelfValue(Self), Instance(AInstance), PropInfo(Prop) {
  Code.Invoke = &FireHostEvent;
  Code.MethodType = Prop ? Prop->PropType : nullptr;
}

TZELEventHandler* TZELEventHandlerList::Add(std::unique_ptr<TZELEventHandler> H) {
  FItems.push_back(std::move(H));
  return FItems.back().get();
}

void TZELEventHandlerList::Forget(const TObject* Instance) {
  for (auto& h : FItems)
    if (h->Instance == Instance) h->Instance = nullptr;
}

void TZELEventHandlerList::Clear() {
  for (auto& h : FItems)
    if (h->Instance && h->PropInfo && IsLiveObject(h->Instance)) {
      // Only an event that still holds this handler is emptied.
      const TMethod m = GetMethodProp(h->Instance, h->PropInfo);
      if (m.Data == h.get()) SetMethodProp(h->Instance, h->PropInfo, TMethod{});
    }
  FItems.clear();
}

Variant EventMethodValue(TZelScripter& S, const TMethod& M) {
  auto* code = static_cast<const TMethodCode*>(M.Code);
  if (!code || code->Invoke != &FireHostEvent || !M.Data) return Variant();
  auto* h = static_cast<TZELEventHandler*>(M.Data);
  if (&h->Scripter != &S) return Variant();
  return MakeMethodValue(S, h->SubId, h->SelfValue);
}

void BindHostEvent(TZelScripter& S, TZELScriptObject* Obj, PPropInfo Prop, const Variant& V) {
  TObject* I = Obj->Instance;
  const Variant& v = *Dereference(const_cast<Variant*>(&V));
  if (IsUndefined(v)) return SetMethodProp(I, Prop, TMethod{});
  TZELDelegate* d = ValueToDelegate(v);
  // Only a method value of a script routine can stand behind a host event.
  if (!d || d->SubId <= 0 || d->SubId > S.SymbolTable()->Count() || S.SymbolTable()->Kind(d->SubId) != KindSUB)
    RaiseScriptFailure(String(errIncompatibleTypes) + u": event " + Prop->Name + u" takes a script routine");
  auto h = std::make_unique<TZELEventHandler>(S, d->SubId, d->Self, I, Prop);
  h->OldHandler = GetMethodProp(I, Prop);
  h->Mode = S.OverrideHandlerMode;
  TZELEventHandler* H = S.EventHandlers().Add(std::move(h));
  SetMethodProp(I, Prop, H->AsMethod());
}
