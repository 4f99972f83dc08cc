#include "script/host/ZEL_STDNAMESPACE.h"

#include "platform/win/Windows.h"
#include "script/host/ZEL_ARRAYS.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

TZelScripter* ScripterOf(TZELMethodBody& B) { return dynamic_cast<TZelScripter*>(B.Scripter); }

const Variant& Arg(TZELMethodBody& B, Integer I = 0) {
  static const Variant empty{};
  TZELParameter& p = B.Param(I);
  return p.Value ? *Dereference(p.Value) : empty;
}

void Return(TZELMethodBody& B, const Variant& V) { B.Result.SetAsVariant(V); }

TZELScriptObject* LiveObject(TZELMethodBody& B, const Variant& V) {
  TZELScriptObject* o = ValueToObject(V);
  TZelScripter* s = ScripterOf(B);
  return o && s && s->ScriptObjects().IsAlive(o) ? o : nullptr;
}

TZELScriptObject* NeedObject(TZELMethodBody& B, const Variant& V) {
  TZELScriptObject* o = LiveObject(B, V);
  if (!o) RaiseScriptFailure(errVariantToScriptObjectConversion);
  return o;
}

bool ClassNamed(TZELMethodBody& B, const Variant& V, const Char* Name) {
  TZELScriptObject* o = LiveObject(B, V);
  return o && o->ClassRec && SameText(o->ClassRec->Name, Name);
}

void StdDump(TZELMethodBody& B) {
  if (B.Scripter) B.Scripter->DumpAll();
}
void StdIOResult(TZELMethodBody& B) { Return(B, Variant(Integer(0))); }
void StdScriptObjectListCount(TZELMethodBody& B) {
  TZelScripter* s = ScripterOf(B);
  Return(B, Variant(s ? s->ScriptObjects().Count() : 0));
}
void StdDestroy(TZELMethodBody& B) {
  if (TZELScriptObject* o = LiveObject(B, Arg(B))) ScripterOf(B)->ScriptObjects().FreeObject(o);
  if (TZELParameter& p = B.Param(0); p.Value) Dereference(p.Value)->Clear();
}
void StdGetTickCount(TZELMethodBody& B) { Return(B, Variant(Integer(GetTickCount()))); }
void StdGetTotalAllocated(TZELMethodBody& B) { Return(B, Variant(0.0)); }
void StdSleep(TZELMethodBody& B) { Sleep(DWORD(std::max<Integer>(0, VarToInt(Arg(B))))); }
void StdDoNotDestroy(TZELMethodBody& B) { NeedObject(B, Arg(B))->Collectable = 0; }
void StdAssigned(TZELMethodBody& B) { Return(B, Variant(LiveObject(B, Arg(B)) != nullptr)); }
void StdCreateArray(TZELMethodBody& B) {
  Return(B, VarArrayCreate({0, std::max<Integer>(0, VarToInt(Arg(B)))}, varVariant));
}

TZELArray* ArrayOf(TZELMethodBody& B, const Variant& V) {
  return LiveObject(B, V) ? ValueToArray(V) : nullptr;
}

void StdPropExists(TZELMethodBody& B) {
  TZELScriptObject* o = NeedObject(B, Arg(B));
  const Integer id = B.Scripter->Names()->Lookup(VarToStr(Arg(B, 1)));
  Return(B, Variant(id >= 0 && o->HasProperty(id)));
}

void StdToInteger(TZELMethodBody& B) {
  const Variant& a = Arg(B);
  if (IsUndefined(a)) return Return(B, Variant(0));
  if (VarIsStr(a)) {
    double d = 0;
    return Return(B, Variant(TryStrToFloat(VarToStr(a), d) ? Integer(d) : 0));
  }
  Return(B, Variant(Integer(VarToDouble(a))));
}
void StdToString(TZELMethodBody& B) {
  const Variant& a = Arg(B);
  Return(B, Variant(IsUndefined(a) ? String(u"undefined") : B.Scripter->ValueToText(a)));
}
void StdToNumber(TZELMethodBody& B) {
  const Variant& a = Arg(B);
  if (IsUndefined(a)) return Return(B, Variant(0));
  if (a.VType == varBoolean) return Return(B, Variant(a.VBoolean ? 1 : 0));
  if (VarIsStr(a)) {
    double d = 0;
    return Return(B, TryStrToFloat(VarToStr(a), d) ? Variant(d) : Variant(0));
  }
  Return(B, Variant(VarToDouble(a)));
}
void StdToBoolean(TZELMethodBody& B) {
  const Variant& a = Arg(B);
  if (IsUndefined(a)) return Return(B, Variant(false));
  if (a.VType == varBoolean) return Return(B, Variant(a.VBoolean != 0));
  if (VarIsStr(a)) return Return(B, Variant(!VarToStr(a).empty()));
  if (IsObjectValue(a)) return Return(B, Variant(true));
  Return(B, Variant(VarToDouble(a) != 0));
}
void StdIsUndefined(TZELMethodBody& B) { Return(B, Variant(IsUndefined(Arg(B)))); }
void StdIsString(TZELMethodBody& B) {
  Return(B, Variant(VarIsStr(Arg(B)) || ClassNamed(B, Arg(B), u"String")));
}
void StdIsNumber(TZELMethodBody& B) {
  const Variant& a = Arg(B);
  Return(B, Variant(a.VType == varInteger || a.VType == varDouble || ClassNamed(B, a, u"Number")));
}
void StdIsBoolean(TZELMethodBody& B) {
  Return(B, Variant(Arg(B).VType == varBoolean || ClassNamed(B, Arg(B), u"Boolean")));
}
void StdIsObject(TZELMethodBody& B) { Return(B, Variant(IsObjectValue(Arg(B)))); }
void StdIsZelArray(TZELMethodBody& B) { Return(B, Variant(ArrayOf(B, Arg(B)) != nullptr)); }
void StdIsVBArray(TZELMethodBody& B) { Return(B, Variant(Arg(B).VType > varArray)); }
void StdPred(TZELMethodBody& B) {
  Variant r;
  VarSub(r, Arg(B), Variant(Byte(1)));
  Return(B, r);
}
void StdSucc(TZELMethodBody& B) {
  Variant r;
  VarAdd(r, Arg(B), Variant(Byte(1)));
  Return(B, r);
}
void Constant(const Char* Name, const Variant& V) { RegisterVariantConstant(Name, V, -1); }

}  // namespace

void RegisterStandardNamespace() {
  for (auto [name, target] : {std::pair{u"Longint", u"Integer"}, {u"LongWord", u"Cardinal"}, {u"DWord", u"LongWord"},
                              {u"UInt", u"DWord"}, {u"ULong", u"Cardinal"}, {u"THandle", u"Cardinal"},
                              {u"TDateTime", u"Double"}, {u"Real", u"Double"}})
    AddTypeAlias(name, target);
  const struct {
    const Char* Name;
    TZELStdRoutine F;
    Integer Params;
  } routines[] = {{u"Dump", &StdDump, 0},
                  {u"IOResult", &StdIOResult, 0},
                  {u"ScriptObjectListCount", &StdScriptObjectListCount, 0},
                  {u"Destroy", &StdDestroy, 1},
                  {u"GetTickCount", &StdGetTickCount, 0},
                  {u"GetTotalAllocated", &StdGetTotalAllocated, 0},
                  {u"Sleep", &StdSleep, 1},
                  {u"DoNotDestroy", &StdDoNotDestroy, 1},
                  {u"Assigned", &StdAssigned, 1},
                  {u"Keep", &StdDoNotDestroy, 1},
                  {u"CreateArray", &StdCreateArray, 1},
                  {u"PropExists", &StdPropExists, 2},
                  {u"toInteger", &StdToInteger, 1},
                  {u"toString", &StdToString, 1},
                  {u"toNumber", &StdToNumber, 1},
                  {u"toBoolean", &StdToBoolean, 1},
                  {u"isUndefined", &StdIsUndefined, 1},
                  {u"isString", &StdIsString, 1},
                  {u"isNumber", &StdIsNumber, 1},
                  {u"isBoolean", &StdIsBoolean, 1},
                  {u"isObject", &StdIsObject, 1},
                  {u"isZelArray", &StdIsZelArray, 1},
                  {u"isVBArray", &StdIsVBArray, 1},
                  {u"Prev", &StdPred, 1},
                  {u"Pred", &StdPred, 1},
                  {u"Succ", &StdSucc, 1}};
  for (const auto& r : routines) RegisterStdRoutine(r.Name, r.F, r.Params, -1);
  // SetLength, Length, High and Low serve strings and arrays alike.
  RegisterArrayRoutines();
  Constant(u"null", Variant());
  Constant(u"MaxInt", Variant(Integer(2147483647)));
  Constant(u"DEFAULT_CHARSET", Variant(Byte(1)));
  Constant(u"S_OK", Variant(Byte(0)));
  Constant(u"S_FALSE", Variant(Byte(1)));
  Constant(u"E_NOINTERFACE", Variant(Integer(0x80004002u)));
  Constant(u"E_UNEXPECTED", Variant(Integer(0x8000FFFFu)));
  Constant(u"E_NOTIMPL", Variant(Integer(0x80004001u)));
  const Char* vars[] = {u"varEmpty",   u"varNull",  u"varSmallInt", u"varInteger", u"varSingle",
                        u"varDouble",  u"varCurrency", u"varDate", u"varOleStr",  u"varDispatch",
                        u"varError",   u"varBoolean", u"varVariant", u"varUnknown"};
  for (Integer i = 0; i < 14; ++i) Constant(vars[i], Variant(Byte(i)));
  const Char* wide[] = {u"varShortInt", u"varByte", u"varWord", u"varLongWord", u"varInt64"};
  for (Integer i = 0; i < 5; ++i) Constant(wide[i], Variant(Byte(16 + i)));
  // "IUnknown" with its three methods, and IntfRefCount.
  RegisterStdInterfaces();
  StandardDefinitionCount = GlobalDefinitions->Count();
}
