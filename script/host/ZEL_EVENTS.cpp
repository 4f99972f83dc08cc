/*
 * Carries calls from the host into script routines and the results back. Binding checks a routine
 * against the event's method type, hands a new handler to the scripter's list and stores a method
 * value whose entry point is EventEntry. When the event fires, the arguments become Variants, the
 * routine runs on their addresses, and by-reference values and the result are converted back to
 * host types. Direct calls from host code convert their own argument form but share
 * RunScriptRoutine, which saves and restores symbol state, reports script errors and collects
 * objects the run left behind.
 */
#include "script/host/ZEL_EVENTS.h"

#include "platform/rtl/Variants.h"

ZEL_IMPLEMENT_CLASS(TZELEventHandler, u"ZEL_EVENTS")
ZEL_IMPLEMENT_CLASS(TZELEventHandlerList, u"ZEL_EVENTS")

namespace {

constexpr const Char* errTooManyEventParameters = u"Too many parameters in event call - scripter limitation";

// A class given as a routine stands for its first method.
Integer RoutineOf(TZELSymbolTable& T, Integer SubId) {
  // Relies on symbol order: the scan goes upward from the class to the next SUB symbol. Other ids,
  // zero and negative ones included, come back unchanged, as does a class with no SUB after it, so
  // callers still have to check the kind.
  if (SubId > 0 && T.Kind(SubId) == KindTYPE)
    for (Integer id = SubId; id <= T.Count(); ++id)
      if (T.Kind(id) == KindSUB) return id;
  return SubId;
}

bool IsBooleanEnum(PTypeInfo T) {
  PTypeData d = GetTypeData(T);
  // Going through the base type lets a subrange of Boolean count as Boolean too.
  PTypeInfo base = d && d->BaseType ? d->BaseType : T;
  return base && SameText(base->Name, u"Boolean");
}

// The registered record type of an event parameter's record type (same name
// and size), nullptr for none.
TZELClassDefinition* RecordTypeOf(PTypeInfo T) {
  TZELClassDefinition* d = T && GlobalDefinitions ? GlobalDefinitions->FindClass(T->Name) : nullptr;
  PTypeData td = T ? GetTypeData(T) : nullptr;
  // The sizes have to agree because whole records are moved as raw bytes between host memory and
  // the script's record.
  if (!d || d->ClassKind != 2 || d->RecordSize < 0 || (td && td->RecSize != size_t(d->RecordSize))) return nullptr;
  return d;
}

// The argument as the script sees it.
Variant ArgToValue(TZelScripter& S, const TEventArg& A) {
  switch (A.Kind) {
    case tkRecord: {
      // A record object of its own with the host's bytes (a var parameter's
      // changes are written back after the routine).
      TZELClassDefinition* d = RecordTypeOf(A.Type);
      return d && A.Ptr ? NewHostRecord(S, *d, A.Ptr)->ToValue() : Variant();
    }
    case tkClass: {
      TObject* o = GetObjectArg(A);
      TZELScriptObject* w = o ? S.WrapHostObject(o) : nullptr;
      return w ? w->ToValue() : Variant();
    }
    case tkEnumeration:
      // A Boolean reaches the script as a real truth value. Other enumerations travel by name, a
      // form ValueToArg accepts on the way back.
      if (IsBooleanEnum(A.Type)) return Variant(GetOrdArg(A) != 0);
      return Variant(GetEnumName(A.Type, Integer(GetOrdArg(A))));
    case tkSet: {
      // The whole set, as the names of its elements.
      PTypeInfo comp = GetTypeData(A.Type)->CompType;
      PTypeData cd = GetTypeData(comp);
      const Int64 bits = GetOrdArg(A);
      std::vector<Variant> names;
      // Tests one bit per element: bits of 5 (binary 101) with a minimum of 0 yield the names of
      // elements 0 and 2. The limit of 64 keeps the shift within an Int64, and missing type data
      // gives an empty array.
      for (Integer v = cd ? cd->MinValue : 0; cd && v <= cd->MaxValue && v < 64; ++v)
        if ((bits >> v) & 1) names.emplace_back(GetEnumName(comp, v));
      return VarArrayOf(names.data(), Integer(names.size()));
    }
    case tkInteger:
    case tkChar:
    // Characters arrive as their ordinal, so 'A' is 65 in the script. ValueToArg takes either a
    // number or a string back.
    case tkWChar: return Variant(Integer(GetOrdArg(A)));
    case tkInt64: return Variant(static_cast<long long>(GetOrdArg(A)));
    case tkFloat: return Variant(double(GetFloatArg(A)));
    case tkString:
    case tkLString:
    case tkWString: return Variant(GetStrArg(A));
    case tkVariant: return *static_cast<const Variant*>(A.Ptr);
    default: return Variant();
  }
}

// The reverse of the tkSet case in ArgToValue. It takes an array of names or ordinals, a string in
// set notation, an empty value for the empty set, or a number used directly as the bit mask.
Int64 SetBitsOf(PTypeInfo SetType, const Variant& V) {
  PTypeInfo comp = GetTypeData(SetType)->CompType;
  if (VarIsArray(V)) {
    Int64 bits = 0;
    for (Integer i = VarArrayLowBound(V, 1); i <= VarArrayHighBound(V, 1); ++i) {
      const Variant e = VarArrayGet(V, {i});
      const Integer k = (e.VType == varString || e.VType == varOleStr) ? GetEnumValue(comp, VarToStr(e)) : VarToInt(e);
      // An unknown name comes back from GetEnumValue as -1 and is refused here, as is an ordinal
      // above 63, since shifting by either would be undefined. A repeated element just sets the
      // same bit again.
      if (k < 0 || k >= 64) RaiseScriptFailure(u"Invalid set element " + VarToStr(e));
      bits |= Int64(1) << k;
    }
    return bits;
  }
  if (V.VType == varString || V.VType == varOleStr) return StringToSet(SetType, VarToStr(V));
  if (V.VType == varEmpty) return 0;
  return Int64(VarToInt(V));
}

// Writes the script's value back into the host's variable, whole, by the
// variable's own type.
void ValueToArg(TZelScripter& S, const Variant& V0, const TEventArg& A) {
  // The script may leave a reference in the Variant, so the type checks below must look at the
  // value behind it.
  const Variant& V = *Dereference(&V0);
  switch (A.Kind) {
    case tkRecord:
      // With no matching registered type the host's record keeps its bytes.
      if (TZELClassDefinition* d = RecordTypeOf(A.Type); d && A.Ptr) HostRecordBytes(S, *d, V, A.Ptr);
      return;
    case tkClass: {
      TZELScriptObject* o = ValueToObject(V);
      *static_cast<TObject**>(A.Ptr) = o ? o->Instance : nullptr;
      return;
    }
    case tkEnumeration:
      if (IsBooleanEnum(A.Type)) return SetOrdArg(A, VarToBool(V) ? 1 : 0);
      if (V.VType == varString || V.VType == varOleStr) {
        const Integer k = GetEnumValue(A.Type, VarToStr(V));
        // Refusing an unknown name here keeps -1 from being stored as the enumeration's ordinal.
        if (k < 0) RaiseScriptFailure(u"Invalid value " + VarToStr(V) + u" for " + A.Type->Name);
        return SetOrdArg(A, k);
      }
      return SetOrdArg(A, VarToInt(V));
    case tkSet: return SetOrdArg(A, SetBitsOf(A.Type, V));
    case tkChar:
    case tkWChar:
      if (V.VType == varString || V.VType == varOleStr) {
        const String s = VarToStr(V);
        // The first character is what counts; an empty string stores 0.
        return SetOrdArg(A, s.empty() ? 0 : Int64(s[0]));
      }
      return SetOrdArg(A, VarToInt(V));
    case tkInteger: return SetOrdArg(A, VarToInt(V));
    // An Int64 is copied directly because a double is exact for integers only up to 2^53:
    // 9007199254740993 would come back as 9007199254740992.
    case tkInt64: return SetOrdArg(A, V.VType == varInt64 ? V.VInt64 : Int64(VarToDouble(V)));
    case tkFloat: return SetFloatArg(A, VarToDouble(V));
    case tkString:
    case tkLString:
    case tkWString: return SetStrArg(A, VarToStr(V));
    case tkVariant: *static_cast<Variant*>(A.Ptr) = V; return;
    default: return;
  }
}

// Runs the routine with the given argument Variants (each one addressable, so a
// var parameter works on it in place).
void RunScriptRoutine(TZelScripter& S, Integer Sub, const Variant& SelfValue, Variant& Result, Variant* const* Args,
                      Integer ArgCount) {
  TZELCode& C = *S.Code();
  TZELSymbolTable& T = *S.SymbolTable();
  Sub = RoutineOf(T, Sub);
  // Raised before anything is pushed or saved, so a bad id leaves the stack and the symbol state
  // as they were.
  if (Sub <= 0 || T.Kind(Sub) != KindSUB) RaiseScriptFailure(errFunctionNotFound, {IntToStr(Sub)});
  // Taken after the callers have wrapped their arguments, so those objects are already in the
  // count and growth means the run itself added some.
  const Integer heapBefore = S.ScriptObjects().Count();
  const bool wasOptimizing = C.Optimization;
  C.Stack.Reserve(ArgCount);
  // Addresses are pushed, not values, which is how a var parameter changes the caller's Variant.
  // The Variants must therefore stay in place until the run is over.
  for (Integer i = 0; i < ArgCount; ++i) C.Stack.Push(TZELPointerInt(Args[i]));
  // Bit i stands for parameter i and bit 0 stays clear: two arguments give (8 - 1) & ~1 = 6, bits
  // 1 and 2. From 31 arguments on, the shift would reach the full width of the integer, so all
  // bits are set instead.
  const Integer mask = ArgCount >= 31 ? -1 : Integer(((1u << unsigned(ArgCount + 1)) - 1u) & ~1u);
  T.SaveState();
  try {
    const Integer r = C.RunRoutineOn(Sub, ArgCount, SelfValue, mask);
    // The result must be read before RestoreState puts back the state saved above.
    T.GetValue(r, Result);
  } catch (const Exception& E) {
    // An error the scripter has already recorded is kept in preference to this exception's
    // message. The exception ends here, so the restoring steps below still run.
    if (!S.IsError()) S.SetError(E.Message, C.N);
  }
  T.RestoreState();
  C.Optimization = wasOptimizing;
  S.LastHostCallResult = Result;
  if (S.IsError()) {
    // Shown first and then cleared, so that an error in this call does not count against the next
    // one.
    S.ShowPendingError();
    S.ClearError();
  }
  // What the host holds (the arguments, a var parameter's record among them,
  // and the result) is not the script's to free.
  if (S.ScriptObjects().Count() > heapBefore) {
    // These Variants live in host code, so the collector has to be given them explicitly as
    // references that keep objects alive.
    std::vector<const Variant*> held(Args, Args + std::max<Integer>(ArgCount, 0));
    held.push_back(&Result);
    S.CollectUnreferenced(held.data(), Integer(held.size()));
  }
}

// Data is the handler, as AsMethod stored it. Conversion, run, write-back and the replaced
// handler's turn all happen here, in an order that decides who sees whose changes.
void EventEntry(const TMethodCode* Code, void* Data, TEventArg* Args, int ArgCount, TEventArg* Result) {
  (void)Code;
  auto* H = static_cast<TZELEventHandler*>(Data);
  TZelScripter& S = *H->Scripter;
  // While RunFlag is off the event does nothing at all: the replaced handler is not called either.
  if (!S.RunFlag) return;
  if (ArgCount > 8) throw Exception(errTooManyEventParameters);
  // Runs before the arguments are converted, so the script sees what the old handler wrote into
  // by-reference parameters.
  if (H->Mode == ZelOHM::Before && H->OldHandler) InvokeMethod(H->OldHandler, Args, ArgCount, Result);
  // Sized once and not grown afterwards, since addrs keeps pointers to the elements.
  std::vector<Variant> values(static_cast<size_t>(ArgCount));
  std::vector<Variant*> addrs(static_cast<size_t>(ArgCount));
  for (int i = 0; i < ArgCount; ++i) {
    values[size_t(i)] = ArgToValue(S, Args[i]);
    addrs[size_t(i)] = &values[size_t(i)];
  }
  TZELSymbolTable& T = *S.SymbolTable();
  const Integer sub = RoutineOf(T, H->SubId);
  // A routine may declare fewer parameters than the event passes: with three arguments and one
  // parameter, n is 1 and the other two are not handed over.
  const Integer n = std::min<Integer>(T.Cnt(sub), ArgCount);
  Variant result;
  RunScriptRoutine(S, sub, H->SelfValue, result, addrs.data(), n);
  // Written back only when the event passes the parameter by reference and the routine declares it
  // var. ParamByRef counts from 0, ParamId from 1.
  for (Integer i = 0; i < n; ++i)
    if (H->ParamByRef[size_t(i)] && T.Misc(TZELSymbolTable::ParamId(sub, i + 1)) == 1)
      ValueToArg(S, values[size_t(i)], Args[i]);
  // A routine that leaves its result empty does not disturb the value the host already has there.
  if (Result && result.VType != varEmpty) ValueToArg(S, result, *Result);
  // Comes after the write-back, so the old handler receives the script's changes.
  if (H->Mode == ZelOHM::After && H->OldHandler) InvokeMethod(H->OldHandler, Args, ArgCount, Result);
  if (S.Code()->HaltGlobal && S.FOnHalt) S.FOnHalt(&S);
}

}  // namespace

TZELEventHandler::TZELEventHandler(TZelScripter* AScripter, const Variant& ASelfValue, Integer ASubId,
                                   PTypeInfo AMethodType)
    : Scripter(AScripter), SubId(RoutineOf(*AScripter->SymbolTable(), ASubId)), SelfValue(ASelfValue),
      MethodType(AMethodType) {
  if (PTypeData d = GetTypeData(AMethodType)) {
    ParamCount = Integer(d->ParamList.size());
    for (const TParamData& p : d->ParamList) {
      ParamTypeNames.push_back(p.TypeName);
      // Kept at the same index as ParamTypeNames; EventEntry reads it by the argument's position.
      ParamByRef.push_back(p.Flags.Contains(pfVar) || p.Flags.Contains(pfOut));
    }
  }
  // This address is also the mark by which BoundEventHandler recognises a script binding.
  Code.Invoke = &EventEntry;
  Code.Name = String();
  Code.MethodType = AMethodType;
}

TZELEventHandlerList::~TZELEventHandlerList() { Clear(); }

void TZELEventHandlerList::Clear() {
  std::vector<TZELEventHandler*> items;
  // The list is emptied before the walk, so a change to it while properties are being reset cannot
  // upset the loop.
  items.swap(FItems);
  for (TZELEventHandler* h : items) {
    if (h->Instance && h->PropInfo && IsLiveObject(h->Instance)) {
      // Only where the property still holds this handler: the host may have
      // bound something else since.
      const TMethod cur = GetMethodProp(h->Instance, h->PropInfo);
      if (cur.Data == h) SetMethodProp(h->Instance, h->PropInfo, TMethod());
    }
    // Freed only after the property check, because a bound method value points at both the handler
    // and the Code inside it.
    delete h;
  }
}

// The handlers stay in the list and are still freed by Clear, which skips the property when
// Instance is null.
void TZELEventHandlerList::InstanceRemoved(TObject* Instance) {
  for (TZELEventHandler* h : FItems)
    if (h->Instance == Instance) h->Instance = nullptr;
}

TZELEventHandler* BindScriptEvent(TZelScripter& Scripter, TObject* Instance, PPropInfo PropInfo, Integer SubId,
                                  const Variant& SelfValue) {
  if (!Instance || !PropInfo || !PropInfo->PropType || PropInfo->PropType->Kind != tkMethod)
    RaiseScriptFailure(u"Not an event property");
  TZELSymbolTable& T = *Scripter.SymbolTable();
  const Integer sub = RoutineOf(T, SubId);
  if (sub <= 0 || T.Kind(sub) != KindSUB) RaiseScriptFailure(u"Not a routine to bind to event " + PropInfo->Name);
  PTypeData d = GetTypeData(PropInfo->PropType);
  const Integer params = Integer(d->ParamList.size());
  if (params > 8) throw Exception(errTooManyEventParameters);
  // Fewer parameters are fine, as EventEntry passes just as many as the routine declares.
  if (T.Cnt(sub) > params)
    RaiseScriptFailure(u"Routine " + T.NameText(sub) + u" has more parameters than event " + PropInfo->Name);
  for (Integer i = 0; i < T.Cnt(sub); ++i) {
    const TParamData& p = d->ParamList[size_t(i)];
    const bool eventByRef = p.Flags.Contains(pfVar) || p.Flags.Contains(pfOut);
    // Such a parameter has no host variable to write back to, so the routine's change would be
    // lost. The opposite case is allowed: a by-value parameter simply leaves the event's variable
    // alone.
    if (T.Misc(TZELSymbolTable::ParamId(sub, i + 1)) == 1 && !eventByRef)
      RaiseScriptFailure(u"Parameter " + T.NameText(TZELSymbolTable::ParamId(sub, i + 1)) + u" of " +
                         T.NameText(sub) + u" is var, but event " + PropInfo->Name + u" passes " + p.ParamName +
                         u" by value");
  }
  Variant self = SelfValue;
  // The overload that binds by name passes an empty Self and so depends on this fallback.
  if (self.VType == varEmpty || self.VType == varNull) self = Scripter.Code()->LastAddressOf;
  auto* h = new TZELEventHandler(&Scripter, self, sub, PropInfo->PropType);
  h->Instance = Instance;
  h->PropInfo = PropInfo;
  // Must be read before SetMethodProp below; afterwards the property would return this new
  // handler, which would then call itself in Before or After mode.
  h->OldHandler = GetMethodProp(Instance, PropInfo);
  h->Mode = Scripter.OverrideHandlerMode;
  // From here on the scripter's list owns the handler, so it is not leaked if a later step raises.
  Scripter.EventHandlers().Add(h);
  if (auto* c = dynamic_cast<TComponent*>(Instance)) c->FreeNotification(&Scripter);
  SetMethodProp(Instance, PropInfo, h->AsMethod());
  return h;
}

TZELEventHandler* BoundEventHandler(TZelScripter& Scripter, const TMethod& M) {
  auto* code = static_cast<const TMethodCode*>(M.Code);
  // Data may be cast to a handler only once the entry point matches, since other method values
  // carry different data there.
  if (!code || code->Invoke != &EventEntry || !M.Data) return nullptr;
  auto* h = static_cast<TZELEventHandler*>(M.Data);
  return h->Scripter == &Scripter ? h : nullptr;
}

Integer FindScriptRoutine(TZelScripter& Scripter, const String& Name) {
  TZELSymbolTable& T = *Scripter.SymbolTable();
  // Names compare without regard to case and the lowest matching id wins. A routine whose Level is
  // itself a routine is nested and is passed over.
  for (Integer id = 1; id <= T.Count(); ++id)
    if (T.Kind(id) == KindSUB && SameText(T.NameText(id), Name) && T.Kind(T.Level(id)) != KindSUB) return id;
  return 0;
}

TZELEventHandler* BindScriptEvent(TZelScripter& Scripter, TObject* Instance, const String& PropName,
                                  const String& RoutineName) {
  // A null Instance ends in the same property-not-found error as an unknown name.
  PPropInfo p = Instance ? GetPropInfo(Instance, PropName) : nullptr;
  if (!p) RaiseScriptFailure(errPropertyNotFound, {PropName});
  const Integer sub = FindScriptRoutine(Scripter, RoutineName);
  if (!sub) RaiseScriptFailure(errFunctionNotFound, {RoutineName});
  return BindScriptEvent(Scripter, Instance, p, sub, Variant());
}

namespace {
Variant VarRecToValue(TZelScripter& S, const TVarRec& R) {
  switch (R.VType) {
    case vtInteger: return Variant(R.VInteger);
    case vtBoolean: return Variant(bool(R.VBoolean));
    // Going through Byte prevents sign extension: where char is signed, 0xE9 is -23 and would
    // otherwise widen to 0xFFE9 instead of 0x00E9.
    case vtChar: return Variant(String(1, Char(Byte(R.VChar))));
    case vtWideChar: return Variant(String(1, R.VWideChar));
    case vtExtended: return Variant(double(R.VExtended));
    case vtString:
    case vtAnsiString:
    case vtWideString: return Variant(R.VText);
    case vtPChar: return Variant(Utf8ToString(R.VPChar ? R.VPChar : ""));
    case vtPWideChar: return Variant(String(R.VPWideChar ? R.VPWideChar : u""));
    case vtInt64: return Variant(static_cast<long long>(R.VInt64));
    // Currency is an integer scaled by 10000, so 125000 becomes 12.5.
    case vtCurrency: return Variant(double(R.VCurrency) / 10000.0);
    case vtObject: {
      TZELScriptObject* w = R.VObject ? S.WrapHostObject(R.VObject) : nullptr;
      return w ? w->ToValue() : Variant();
    }
    default: return Variant();
  }
}
}  // namespace

void CallScriptRoutine(TZelScripter& Scripter, Integer SubId, const Variant& SelfValue, Variant& Result,
                       bool IsEvent, const TVarRec* Args, Integer ArgCount) {
  (void)IsEvent;
  std::vector<Variant> values(size_t(std::max<Integer>(ArgCount, 0)));
  std::vector<Variant*> addrs(values.size());
  // The serial tells a view that is still alive from another object that has since taken the same
  // address.
  std::vector<std::pair<TZELScriptObject*, Int64>> views;  // with their serials
  const Integer sub = RoutineOf(*Scripter.SymbolTable(), SubId);
  for (Integer i = 0; i < ArgCount; ++i) {
    // An address is accepted only for a parameter declared as a host record. A pointer given for
    // another parameter reaches VarRecToValue and becomes an empty Variant.
    TZELClassDefinition* record = Args[i].VType == vtPointer && Args[i].VPointer && sub > 0
                                      ? DeclaredHostRecord(Scripter, TZELSymbolTable::ParamId(sub, i + 1))
                                      : nullptr;
    // A null VVariant falls through to the last branch and is passed as an empty value.
    if (Args[i].VType == vtVariant && Args[i].VVariant) {
      // The parameter works on the host's own Variant.
      addrs[size_t(i)] = const_cast<Variant*>(Args[i].VVariant);
    } else if (record) {
      // A record parameter given by address works on the host's bytes.
      TZELScriptObject* view = NewHostRecordView(Scripter, *record, Args[i].VPointer, nullptr);
      views.emplace_back(view, view->Serial());
      values[size_t(i)] = view->ToValue();
      addrs[size_t(i)] = &values[size_t(i)];
    } else {
      values[size_t(i)] = VarRecToValue(Scripter, Args[i]);
      addrs[size_t(i)] = &values[size_t(i)];
    }
  }
  RunScriptRoutine(Scripter, SubId, SelfValue, Result, addrs.data(), ArgCount);
  // The host's bytes are its own again: what still refers to them keeps a copy.
  for (auto [v, serial] : views)
    if (Scripter.ScriptObjects().IsAlive(v) && v->Serial() == serial) DetachHostRecord(Scripter, *v);
}

Variant CallScriptRoutine(TZelScripter& Scripter, const String& RoutineName, std::initializer_list<Variant> Args) {
  const Integer sub = FindScriptRoutine(Scripter, RoutineName);
  if (!sub) RaiseScriptFailure(errFunctionNotFound, {RoutineName});
  // The arguments are copied, so what a var parameter changes stays in these copies and does not
  // reach the caller.
  std::vector<Variant> values(Args);
  std::vector<Variant*> addrs;
  // Addresses are taken once the vector is complete, as later growth could move its elements.
  for (Variant& v : values) addrs.push_back(&v);
  Variant result;
  RunScriptRoutine(Scripter, sub, Variant(), result, addrs.data(), Integer(addrs.size()));
  return result;
}

bool IsLiveScriptObject(TZelScripter& Scripter, const Variant& Obj) {
  return Scripter.ScriptObjects().IsAliveValue(Obj);
}
