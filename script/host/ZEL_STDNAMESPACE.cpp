/*
 * Fills GlobalDefinitions with the standard items of the script language: type aliases, TGUID, the
 * root class, built-in routines, constants and the array class. RegisterStandardNamespace does the
 * filling, and its routine table points at the Std callbacks, which read arguments through Arg and
 * answer through Return on the call's TZELMethodBody. The methods of the root and array classes
 * are registered as descriptions without an entry. CallRootMethod and CallArrayMethod carry them
 * out, taking arguments from the code's stack, storing the result in the slot of ResultId and
 * moving C.N past the call.
 */
#include "script/host/ZEL_STDNAMESPACE.h"

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
#define ZEL_ALLOCATOR_IS_SANITIZERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEL_ALLOCATOR_IS_SANITIZERS 1
#endif
#endif
#ifdef ZEL_ALLOCATOR_IS_SANITIZERS
// The sanitizer runtime's count of the bytes its allocator has handed out.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"
#include "script/core/BASE_CODE.h"
#include "script/host/ZEL_ARRAYS.h"
#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "script/objects/ZEL_INTERFACES.h"
#include "script/scripter/ZEL_SCRIPTER.h"

namespace {

TZelScripter* ScripterOf(TZELMethodBody& B) { return AsZelScripter(B.Scripter); }

// Follows references to the value itself. A parameter without a value yields a shared empty
// Variant, so callers can test the result without a null check.
const Variant& Arg(TZELMethodBody& B, Integer I = 0) {
  static const Variant empty{};
  TZELParameter& p = B.Param(I);
  return p.Value ? *Dereference(p.Value) : empty;
}

void Return(TZELMethodBody& B, const Variant& V) { B.Result.SetAsVariant(V); }

// A Variant can outlast the script object it points to, so the pointer counts only while the
// scripter's object list still knows it. Null covers a value that is no object, a freed object and
// a call without a scripter.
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

// Lets isString, isNumber and isBoolean accept script objects of the class String, Number or
// Boolean besides plain values.
bool ClassNamed(TZELMethodBody& B, const Variant& V, const Char* Name) {
  TZELScriptObject* o = LiveObject(B, V);
  return o && o->ClassRec && SameText(o->ClassRec->Name, Name);
}

// ZelArray(n1, n2, ...): a new array of that many elements in each dimension.
void StdZelArray(TZELMethodBody& B) {
  std::vector<Integer> bounds;
  // A bound is the highest index of its dimension, counted from 0, so ZelArray(3, 4) passes the
  // bounds 2 and 3. Zero and negative sizes become -1, a dimension without elements.
  for (Integer i = 0; i < B.ParamCount; ++i) bounds.push_back(std::max<Integer>(0, VarToInt(Arg(B, i))) - 1);
  Return(B, NewArrayValue(*ScripterOf(B), new TZELArray(bounds, 1)));
}
void StdHasProperty(TZELMethodBody& B) {
  TZelScripter* s = ScripterOf(B);
  Return(B, Variant(s && s->GetMemberId(VarToStr(Arg(B))) > 0));
}

void StdDump(TZELMethodBody& B) {
  if (B.Scripter) B.Scripter->DumpAll();
}
// The last file input/output error code of this thread, which the call clears.
void StdIOResult(TZELMethodBody& B) { Return(B, Variant(::IOResult())); }
void StdScriptObjectListCount(TZELMethodBody& B) {
  TZelScripter* s = ScripterOf(B);
  Return(B, Variant(s ? s->ScriptObjects().Count() : 0));
}
// The variable is cleared even when its value was no live object, so after the call it holds no
// pointer to a freed one.
void StdDestroy(TZELMethodBody& B) {
  if (TZELScriptObject* o = LiveObject(B, Arg(B))) ScripterOf(B)->ScriptObjects().FreeObject(o);
  if (TZELParameter& p = B.Param(0); p.Value) Dereference(p.Value)->Clear();
}
void StdGetTickCount(TZELMethodBody& B) { Return(B, Variant(Integer(GetTickCount()))); }
void StdGetTotalAllocated(TZELMethodBody& B) {
#ifdef ZEL_ALLOCATOR_IS_SANITIZERS
  // Under AddressSanitizer the allocator is the sanitizer's, which the C
  // library's statistics do not see.
  Return(B, Variant(Double(__sanitizer_get_current_allocated_bytes())));
#else
  // The C library counts blocks mapped directly from the system apart from those in its arenas, so
  // both figures are added. The sum is a Double because it can exceed the range of Integer.
  const struct mallinfo2 m = mallinfo2();
  Return(B, Variant(Double(m.uordblks + m.hblkhd)));
#endif
}
void StdSleep(TZELMethodBody& B) { Sleep(DWORD(std::max<Integer>(0, VarToInt(Arg(B))))); }
// Takes the object out of automatic collection. The routine table offers this under two names,
// DoNotDestroy and Keep, and a value that is no live object raises.
void StdDoNotDestroy(TZELMethodBody& B) { NeedObject(B, Arg(B))->Collectable = 0; }
// False for a freed object and also for a plain value such as a number or a string.
void StdAssigned(TZELMethodBody& B) { Return(B, Variant(LiveObject(B, Arg(B)) != nullptr)); }
void StdCreateArray(TZELMethodBody& B) {
  // The two bounds are inclusive: CreateArray(3) has the indexes 0 to 3, four elements.
  Return(B, VarArrayCreate({0, std::max<Integer>(0, VarToInt(Arg(B)))}, varVariant));
}

TZELArray* ArrayOf(TZELMethodBody& B, const Variant& V) {
  return LiveObject(B, V) ? ValueToArray(V) : nullptr;
}

void StdPropExists(TZELMethodBody& B) {
  TZELScriptObject* o = NeedObject(B, Arg(B));
  // A name the name table does not know gives a negative id, and the object is then not asked at
  // all.
  const Integer id = B.Scripter->Names()->Lookup(VarToStr(Arg(B, 1)));
  Return(B, Variant(id >= 0 && o->HasProperty(id)));
}

// Fractions are cut toward zero, so 3.9 gives 3 and -3.9 gives -3. Text is read as a
// floating-point number first, so '1E3' gives 1000, and text that is no number gives 0 instead of
// raising.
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
// Like toInteger but keeps the fraction. Booleans are handled before the general conversion so
// that True gives 1, whatever number that conversion would make of it.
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
// A string is judged by its length and not its content, so '0' and 'False' both give True. Objects
// are answered before the last line so that they never reach the numeric conversion.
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
// The type of an array Variant is varArray combined with its element type, and so is greater than
// varArray alone.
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
// Format(Fmt, Args): the platform's formatting over the elements of Args (a
// script array, a variant array or a single value).
void AppendFormatArgument(const Variant& E, std::vector<Variant>& Keep, std::vector<TVarRec>& Out) {
  const Variant& v = *Dereference(&E);
  switch (v.VType) {
    case varByte: case varShortInt: case varSmallint: case varWord: case varInteger:
      Out.emplace_back(int(VarToInt(v)));
      return;
    case varLongWord: case varInt64: Out.emplace_back(static_cast<long long>(VarToInt64(v))); return;
    case varSingle: case varDouble: case varDate: Out.emplace_back(VarToDouble(v)); return;
    case varBoolean: Out.emplace_back(v.VBoolean != 0); return;
    default: break;
  }
  if (VarIsStr(v) || IsUndefined(v)) {
    Out.emplace_back(VarToStr(v));
    return;
  }
  // A value with no simpler record form is copied into Keep and the record is built from the copy.
  // StdFormat reserves Keep for the full number of elements beforehand, so push_back never moves
  // copies that earlier records may refer to.
  Keep.push_back(v);
  Out.emplace_back(static_cast<const Variant&>(Keep.back()));
}

// A script or variant array gives one record for each element, a single value gives one, and an
// undefined Args gives none.
void StdFormat(TZELMethodBody& B) {
  const Variant& args = Arg(B, 1);
  std::vector<Variant> keep;
  std::vector<TVarRec> recs;
  if (TZELArray* a = ValueToArray(args)) {
    keep.reserve(size_t(a->Count));
    for (Integer i = 0; i < a->Count; ++i) AppendFormatArgument(a->At(i), keep, recs);
  } else if (VarIsArray(args)) {
    keep.reserve(size_t(VarArrayHighBound(args, 1) - VarArrayLowBound(args, 1) + 1));
    for (Integer i = VarArrayLowBound(args, 1); i <= VarArrayHighBound(args, 1); ++i)
      AppendFormatArgument(VarArrayGet(args, {i}), keep, recs);
  } else if (!IsUndefined(args)) {
    keep.reserve(1);
    AppendFormatArgument(args, keep, recs);
  }
  Return(B, Variant(Format(VarToStr(Arg(B)), recs)));
}

void Constant(const Char* Name, const Variant& V) { RegisterVariantConstant(Name, V, -1); }

// The class records from C up to the root.
template <class F>
bool EachAncestor(TZelScripter& S, const TZELClassRec* C, F Visit) {
  // Starts with C itself and stops at the first record Visit accepts. A visitor that keeps
  // returning false, like the field count of InstanceSize, sees the whole chain. The limit of 1000
  // ends a chain that loops back.
  for (Integer depth = 0; C && depth < 1000; ++depth, C = S.AncestorOf(C))
    if (Visit(C)) return true;
  return false;
}

}  // namespace

namespace {
// The order matches the rm values in CallRootMethod, which casts a position in this table to the
// enum, so the two have to be changed together.
const Char* const RootMethodNames[] = {u"ClassType",    u"ClassParent", u"InheritsFrom",
                                       u"InstanceSize", u"ClassInfo",   u"GetInterface"};
constexpr Integer RootMethodCount = Integer(sizeof RootMethodNames / sizeof RootMethodNames[0]);
}

// The name of the type symbol pushed as the first argument of the current call,
// Fallback when the argument is not a type.
String PushedTypeName(TZelScripter& S, TZELCode& C, const String& Fallback) {
  // The name is recovered from the code, as a type symbol leaves no usable value on the stack. The
  // search goes back over at most eight instructions and not past a separator; with C.N at 50 it
  // covers 49 down to 42. The right push has the called symbol in Res and 1, the first argument,
  // in Arg2.
  const Integer callee = C.Current().Arg1;
  TZELSymbolTable& T = *S.SymbolTable();
  for (Integer p = C.N - 1; p >= 1 && p >= C.N - 8 && C.Item(p).Op != OP_SEPARATOR; --p) {
    const TZelInstruction& I = C.Item(p);
    if ((I.Op == OP_PUSH || I.Op == OP_PUSH_FOP) && I.Res == callee && I.Arg2 == 1)
      return I.Arg1 > 0 && T.Kind(I.Arg1) == KindTYPE ? T.NameText(I.Arg1) : Fallback;
  }
  return Fallback;
}

// The indexes an open array of Integer holds: a script array, a variant array
// or a single number.
std::vector<Integer> IndexList(const Variant& V) {
  // A single number becomes a list of one, so the index 5 and the one-element array [5] address
  // the same element.
  std::vector<Integer> out;
  if (TZELArray* a = ValueToArray(V)) {
    for (Integer i = 0; i < a->Count; ++i) out.push_back(VarToInt(*Dereference(&a->At(i))));
  } else if (VarIsArray(V)) {
    for (Integer i = VarArrayLowBound(V, 1); i <= VarArrayHighBound(V, 1); ++i) out.push_back(VarToInt(VarArrayGet(V, {i})));
  } else {
    out.push_back(VarToInt(V));
  }
  return out;
}

// Tests the name alone; CallRootMethod also checks the number of arguments.
bool IsRootMethodName(const String& Name) {
  for (const Char* n : RootMethodNames)
    if (SameText(Name, n)) return true;
  return false;
}

namespace {

// GetInterface(IID, Obj): Obj receives the interface of the id IID names when
// the object's host instance (or the interface it holds) supports it, and nil
// otherwise. The id is a TGUID, its text, or an interface type, which a call
// names as its type symbol.
bool GetInterfaceOf(TZelScripter& S, TZELCode& C, TZELScriptObject* O) {
  // Arguments come off the stack last first: the address of Obj, then IID. When there is no
  // variable to write to, scratch takes the object and the call still gives its answer.
  Variant* out = C.PopAddress();
  Variant iid, scratch;
  C.PopValue(iid);
  out = out && out != &Undefined ? Dereference(out) : &scratch;
  TGUID g{};
  bool named = GuidOfValue(S, iid, g);
  // An interface type named in the call has no value to read an id from, so its name is taken from
  // the code. Only a definition of ClassKind 4, an interface, supplies its Guid.
  if (!named && GlobalDefinitions) {
    TZELClassDefinition* d = GlobalDefinitions->FindClass(PushedTypeName(S, C, String()));
    if (d && d->ClassKind == 4) {
      g = d->Guid;
      named = true;
    }
  }
  if (!named) RaiseScriptFailure(errIncompatibleTypes);
  // The interface the object already holds goes before its host instance. The instance is checked
  // for life first, because a dynamic_cast on a destroyed object would read freed memory.
  IInterface* intf = O->Intf();
  if (!intf && O->Instance && IsLiveObject(O->Instance)) intf = dynamic_cast<IInterface*>(O->Instance);
  Variant obj = Null();
  const bool yes = intf && InterfaceSupports(intf, g);
  if (yes) {
    TZELClassDefinition* d = GlobalDefinitions ? GlobalDefinitions->FindInterface(g) : nullptr;
    obj = WrapInterface(S, intf, d ? d->Name : String());
    ValueToObject(obj)->IntfHeld = true;
  }
  // Has to run while the variable still holds its old value, which the assignment below replaces.
  ReleaseOverwrittenInterface(S, *out, obj);
  *out = obj;
  return yes;
}

}  // namespace

bool CallRootMethod(TZelScripter& S, TZELCode& C, TZELScriptObject* O, const String& Name, Integer ArgCount,
                    Integer ResultId) {
  enum { rmClassType, rmClassParent, rmInheritsFrom, rmInstanceSize, rmClassInfo, rmGetInterface, rmNone } which =
      rmNone;
  for (Integer i = 0; i < RootMethodCount; ++i)
    if (SameText(Name, RootMethodNames[i])) which = decltype(which)(i);
  // InheritsFrom takes one argument, GetInterface two and the others none. A mismatch returns
  // before anything is popped, so the stack is left as the caller had it.
  if (which == rmNone || ArgCount != (which == rmInheritsFrom ? 1 : which == rmGetInterface ? 2 : 0)) return false;
  TZELClassRec* rec = O->ClassRec;
  // A destroyed host instance counts as none, and InheritsFrom then goes by the script class
  // records alone.
  TObject* instance = O->Instance && IsLiveObject(O->Instance) ? O->Instance : nullptr;
  Variant r;
  switch (which) {
    case rmClassType:
      if (!rec) return false;
      r = O->IsClassObject ? O->ToValue() : S.ClassObjectValue(rec);
      break;
    case rmClassParent:
      if (!rec) return false;
      // The root has no ancestor, so r stays an empty Variant and that is the result.
      if (TZELClassRec* up = S.AncestorOf(rec)) r = S.ClassObjectValue(up);
      break;
    case rmInheritsFrom: {
      Variant a;
      C.PopValue(a);
      TZELScriptObject* k = ValueToObject(a);
      String target = k && S.ScriptObjects().IsAlive(k) && k->ClassRec ? k->ClassRec->Name : VarToStr(a);
      // A class named directly (InheritsFrom(TBase)) is pushed as its type
      // symbol, which holds no value.
      if (!k) target = PushedTypeName(S, C, target);
      // The chain starts at the object's own class, so a class inherits from itself here. The host
      // class and its parents are tried by name after the script classes.
      bool yes = EachAncestor(S, rec, [&](const TZELClassRec* X) { return SameText(X->Name, target); });
      for (TClass h = instance ? instance->ClassType() : nullptr; h && !yes; h = h->Parent)
        yes = SameText(String(h->Name), target);
      r = Variant(yes);
      break;
    }
    case rmGetInterface: r = Variant(GetInterfaceOf(S, C, O)); break;
    case rmInstanceSize: {
      // A root instance holds a class reference; each field a Variant.
      Integer fields = 0;
      EachAncestor(S, rec, [&](const TZELClassRec* X) {
        for (const TZELMemberRec& m : X->Members)
          if (m.Id > 0 && S.SymbolTable()->Kind(m.Id) == KindVAR) ++fields;
        return false;
      });
      // Fields of the ancestors are included: a class with one field whose parent has two gives 4
      // + 16 * 3 = 52.
      r = Variant(Integer(4 + 16 * fields));
      break;
    }
    default:
      r = Variant(rec ? S.ClassObjectValue(rec) : Variant());
      break;
  }
  // A call made as a statement keeps no result.
  if (ResultId > 0) {
    S.SymbolTable()->SetKind(ResultId, KindVAR);
    *S.SymbolTable()->OwnSlot(ResultId) = r;
  }
  // The call has been carried out here, so execution goes on with the next instruction.
  ++C.N;
  return true;
}

void RegisterStandardNamespace() {
  // AddTypeAlias resolves a target at once, so LongWord has to come before DWord and DWord before
  // UInt; all three end at Cardinal.
  for (auto [name, target] : {std::pair{u"Longint", u"Integer"}, {u"LongWord", u"Cardinal"}, {u"DWord", u"LongWord"},
                              {u"UInt", u"DWord"}, {u"ULong", u"Cardinal"}, {u"THandle", u"Cardinal"},
                              {u"TDateTime", u"Double"}, {u"Real", u"Double"}})
    AddTypeAlias(name, target);
  // HRESULT, an integer type (which adds the alias HRESULT=INTEGER).
  PTypeInfo hresult = TypeInfoOf(u"HRESULT");
  // Declared only when no type information of that name exists yet. The lowest value is written as
  // a difference because the literal 0x80000000 would be unsigned.
  if (!hresult) hresult = DeclareOrdinalType(u"HRESULT", tkInteger, otSLong, -0x7FFFFFFF - 1, 0x7FFFFFFF);
  RegisterRTTIType(hresult);
  // Interface ids: D1, D2, D3 and the eight bytes D40 to D47.
  TZELClassDefinition* guid = GlobalDefinitions->AddRecordType(u"TGUID", 16, nullptr);
  GlobalDefinitions->AddRecordField(guid, u"D1", 0, u"Cardinal");
  GlobalDefinitions->AddRecordField(guid, u"D2", 4, u"Word");
  GlobalDefinitions->AddRecordField(guid, u"D3", 6, u"Word");
  // D1, D2 and D3 take 4 + 2 + 2 bytes, so the single bytes run from D40 at offset 8 to D47 at 15
  // and fill the 16 bytes of the record.
  for (Integer i = 0; i < 8; ++i) GlobalDefinitions->AddRecordField(guid, u"D4" + IntToStr(i), 8 + i, u"byte");
  AddTypeAlias(u"TCLSID", u"TGUID");
  // The root class with its methods. The engine answers these names itself for
  // every object (creating, freeing and the class queries), so a member lookup
  // never imports them: they describe the class to the host.
  RegisterClassType(TObject::StaticClass(), -1);
  // The null entry means that no invoker is checked or bound. The texts still go through the
  // header parser: class sets dfStatic, virtual sets dfVirtual, and the untyped out Obj becomes an
  // interface passed by reference.
  for (const Char* header :
       {u"constructor Create;", u"class function ClassInfo: Pointer;", u"class function ClassName: ShortString;",
        u"class function ClassParent: TClass;", u"function ClassType: TClass;", u"destructor Destroy; virtual;",
        u"destructor Free;", u"class function InheritsFrom(AClass: TClass): Boolean;",
        u"class function InstanceSize: Longint;", u"function GetInterface(const IID: TGUID; out Obj): Boolean;"})
    RegisterMethod(TObject::StaticClass(), header, nullptr);
  // Params of -1 allows any number of arguments, which ZelArray needs. A null F sends the name to
  // RegisterArrayRoutine instead, and Params is not used then.
  const struct {
    const Char* Name;
    TZELStdRoutine F;
    Integer Params;
  } routines[] = {{u"ZelArray", &StdZelArray, -1},
                  {u"Dump", &StdDump, 0},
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
                  // Length and SetLength serve strings and arrays alike.
                  {u"Length", nullptr, 0},
                  {u"SetLength", nullptr, 0},
                  {u"HasProperty", &StdHasProperty, 1},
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
                  {u"Succ", &StdSucc, 1},
                  {u"Low", nullptr, 0},
                  {u"High", nullptr, 0}};
  for (const auto& r : routines) {
    if (r.F)
      RegisterStdRoutine(r.Name, r.F, r.Params, -1);
    else
      RegisterArrayRoutine(r.Name);
  }
  Constant(u"null", Variant());
  Constant(u"MaxInt", Variant(Integer(2147483647)));
  Constant(u"DEFAULT_CHARSET", Variant(Byte(1)));
  Constant(u"S_OK", Variant(Byte(0)));
  Constant(u"S_FALSE", Variant(Byte(1)));
  // The codes have their top bit set and are stored as signed Integers, so E_NOINTERFACE reads as
  // -2147467262 in a script.
  Constant(u"E_NOINTERFACE", Variant(Integer(0x80004002u)));
  Constant(u"E_UNEXPECTED", Variant(Integer(0x8000FFFFu)));
  Constant(u"E_NOTIMPL", Variant(Integer(0x80004001u)));
  const Char* vars[] = {u"varEmpty",   u"varNull",  u"varSmallInt", u"varInteger", u"varSingle",
                        u"varDouble",  u"varCurrency", u"varDate", u"varOleStr",  u"varDispatch",
                        u"varError",   u"varBoolean", u"varVariant", u"varUnknown"};
  // The position in the table is the value of the constant: varDouble is 5 and varUnknown 13. The
  // second table starts at 16, which makes varInt64 20. A name inserted in the middle would shift
  // all those after it.
  for (Integer i = 0; i < 14; ++i) Constant(vars[i], Variant(Byte(i)));
  const Char* wide[] = {u"varShortInt", u"varByte", u"varWord", u"varLongWord", u"varInt64"};
  for (Integer i = 0; i < 5; ++i) Constant(wide[i], Variant(Byte(16 + i)));
  // The array class: its members are answered by the array methods, the
  // definitions describe them to the host.
  const Integer arrayClass = RegisterClassType(TZELArray::StaticClass(), -1);
  if (auto* k = dynamic_cast<TZELClassDefinition*>(GlobalDefinitions->Records(arrayClass))) k->ClassKind = 5;
  for (const Char* header :
       {u"constructor Create(Bounds: array of Integer);", u"function Get(const Indexes: array of Integer): Variant;",
        u"procedure Put(const Indexes: array of Integer; const Value: Variant);", u"procedure ClearIndexes;",
        u"function AddIndex(I: Integer): Integer;", u"function _Get: Variant;", u"procedure _Put(const Value: Variant);"})
    RegisterMethod(TZELArray::StaticClass(), header, nullptr);
  RegisterStdRoutine(u"Format", &StdFormat, 2, -1);
  // "IUnknown" with its three methods, and IntfRefCount.
  RegisterStdInterfaces();
  // Taken last so that it covers everything added above; definitions registered later have indexes
  // from this count on.
  StandardDefinitionCount = GlobalDefinitions->Count();
}

Variant NewArrayFromBounds(TZelScripter& S, const Variant& Bounds) {
  // The numbers are used as highest indexes directly, without the 1 that ZelArray takes off, so
  // bounds of 2 and 3 give 3 by 4 elements.
  return NewArrayValue(S, new TZELArray(IndexList(Bounds), 1));
}

bool CallArrayMethod(TZelScripter& S, TZELCode& C, TZELArray& A, const String& Name, Integer ArgCount,
                     Integer ResultId) {
  // The position in this table is the case number in the switch below, with _Put falling to the
  // default, so both have to change together.
  static const struct {
    const Char* Name;
    Integer Args;
  } methods[] = {{u"Get", 1}, {u"Put", 2}, {u"ClearIndexes", 0}, {u"AddIndex", 1}, {u"_Get", 0}, {u"_Put", 1}};
  Integer which = -1;
  for (Integer i = 0; i < 6; ++i)
    if (SameText(Name, methods[i].Name) && ArgCount == methods[i].Args) which = i;
  // Name and argument count have to match before anything is popped, so a false result leaves the
  // stack untouched.
  if (which < 0) return false;
  Variant a1, a2, r;
  // The last argument lies on top, so for Put the value is popped into a2 first and the indexes
  // into a1 after it.
  if (ArgCount == 2) C.PopValue(a2);
  if (ArgCount >= 1) C.PopValue(a1);
  switch (which) {
    case 0: A.Get(IndexList(a1), r); break;
    case 1: A.Put(IndexList(a1), a2); break;
    case 2: A.ClearIndexes(); break;
    case 3: r = Variant(A.AddIndex(VarToInt(a1))); break;
    case 4: A.GetCurrent(r); break;
    default: A.PutCurrent(a1); break;
  }
  // Put, ClearIndexes and _Put leave r empty, so a result slot given to one of them receives an
  // empty Variant.
  if (ResultId != 0) {
    S.SymbolTable()->SetKind(ResultId, KindVAR);
    *S.SymbolTable()->OwnSlot(ResultId) = r;
  }
  ++C.N;
  return true;
}
