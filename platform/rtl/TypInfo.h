// The platform's TypInfo unit: run-time type information for published members.
//
// One RTTI serves streaming, the object inspector, the designer and the script
// engine. A type is a TTypeInfo (Kind, Name) with its TTypeData; type infos live for
// the whole process and are never freed, so a PTypeInfo may be kept anywhere.
//
// Where the type infos come from:
// - built-in ones for the basic types (Integer, Cardinal, Byte, Word, SmallInt,
//   ShortInt, Int64, UInt64, Boolean, Char, WideChar, AnsiChar, Single, Double,
//   Extended, Currency, Comp, TDateTime, TDate, TTime, String, WideString,
//   AnsiString, ShortString, Variant, Pointer), found by name with TypeInfoOf(u"...");
// - declared ones (DeclareEnumType, DeclareSetType, DeclareOrdinalType,
//   DeclareFloatType, DeclareStringType, DeclareMethodType, DeclareInterfaceType,
//   DeclareRecordType): distinct named types even over one C++ type (TColor and
//   TCursor are both Integer in C++), because editors are registered by type name;
// - one tkClass type info per metaclass, made on demand (ClassTypeInfo).
// TypeInfoOf<T>() maps a C++ type to its type info: the basic types to the built-in
// ones, String to "String", a pointer to a TObject descendant to its class type, an
// event type to its method type, and enums, TSet<E>, interfaces and records to the
// type declared for that C++ type with the template forms of the Declare functions
// (the first declaration for a C++ type is its default). Types that are aliases in
// C++ (TDateTime is a double, TColor an Integer) are named explicitly where they are
// used: `.Property(u"When", &T::FWhen, &T::FWhen, TypeInfoOf(u"TDateTime"))`.
//
// Ordinal storage: OrdType gives the size of an ordinal in memory, and it is the
// C++ size: enums declared with DeclareEnumType<E> get the size of E (declare them
// `enum TAlign : Byte` to match the platform), Char is a UTF-16 unit (otUWord).
//
// Published members are declared in a class's `static void RegisterMembers()` with
// Published<T>() (see below) and built on first use, ancestors first, thread-safely.
#pragma once

#include <atomic>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rtl/Currency.h"
#include "platform/rtl/Sets.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/System.h"

class Variant;

// ---------------------------------------------------------------------------
// Kinds and type data (the platform's numbering).

enum TTypeKind : Byte {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray
};
using TTypeKinds = TSet<TTypeKind, 32>;
inline constexpr TTypeKinds tkAny = TTypeKinds::Range(tkUnknown, tkDynArray);
inline constexpr TTypeKinds tkMethods = TTypeKinds{tkMethod};
inline constexpr TTypeKinds tkProperties = tkAny - tkMethods - TTypeKinds{tkUnknown};

enum TOrdType : Byte { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType : Byte { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };
enum TMethodKind : Byte {
  mkProcedure,
  mkFunction,
  mkConstructor,
  mkDestructor,
  mkClassProcedure,
  mkClassFunction,
  mkSafeProcedure,
  mkSafeFunction
};
enum TParamFlag : Byte { pfVar, pfConst, pfArray, pfAddress, pfReference, pfOut };
using TParamFlags = TSet<TParamFlag, 8>;
enum TIntfFlag : Byte { ifHasGuid, ifDispInterface, ifDispatch };
using TIntfFlags = TSet<TIntfFlag, 8>;
// The calling convention a method type was declared with; kept as data (on this
// machine every host call goes through a typed invoker, see TMethodCode).
enum TCallConv : Byte { ccReg, ccCdecl, ccPascal, ccStdCall, ccSafeCall };

struct TTypeInfo;
using PTypeInfo = const TTypeInfo*;
using PPTypeInfo = const PTypeInfo*;

// One parameter of a method type.
struct TParamData {
  TParamFlags Flags;
  String ParamName;
  String TypeName;  // as declared ("" for an untyped var/const/out parameter)
  // The named type, looked up by TypeName now (nullptr when no such type is known,
  // e.g. a class whose type info was not made yet).
  PTypeInfo ParamType() const;
};

// The type data of every kind in one record; only the fields of the type's kind
// are meaningful.
struct TTypeData {
  // tkInteger, tkChar, tkWChar, tkEnumeration, tkSet: memory size and signedness.
  TOrdType OrdType = otSLong;
  // tkInteger, tkChar, tkWChar, tkEnumeration.
  Integer MinValue = 0;
  Integer MaxValue = 0;
  // tkEnumeration: the base enumeration (the type itself for a base type) and,
  // for a base type, the names of the values MinValue..MaxValue.
  PTypeInfo BaseType = nullptr;
  std::vector<String> NameList;
  String EnumUnitName;
  // tkSet: the element type.
  PTypeInfo CompType = nullptr;
  // tkFloat.
  TFloatType FloatType = ftDouble;
  // tkString: the declared length of a short string.
  Byte MaxLength = 255;
  // tkClass.
  TClass ClassType = nullptr;
  PTypeInfo ParentInfo = nullptr;
  String UnitName;
  // The number of published properties of the class, ancestors included.
  Integer PropCount() const;
  // tkMethod.
  TMethodKind MethodKind = mkProcedure;
  Byte ParamCount = 0;
  std::vector<TParamData> ParamList;
  String ResultType;  // type name of a function's result
  bool OfObject = false;
  TCallConv CC = ccReg;
  // tkInterface.
  PTypeInfo IntfParent = nullptr;
  TIntfFlags IntfFlags;
  TGUID Guid;
  String IntfUnit;
  // tkInt64.
  Int64 MinInt64Value = 0;
  Int64 MaxInt64Value = 0;
  // tkRecord, tkArray, tkDynArray: byte size of a value (0 when not known).
  std::size_t RecSize = 0;
};
using PTypeData = const TTypeData*;

struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  String Name;
  TTypeData Data;
};

inline PTypeData GetTypeData(PTypeInfo TypeInfo) {
  return TypeInfo ? &TypeInfo->Data : nullptr;
}

// Enumeration names. GetEnumName answers "" for a value outside the type's range;
// for tkInteger types it gives the number's text. GetEnumValue is case-insensitive
// and answers -1 when no element has that name (for tkInteger types: the number
// the text stands for, or -1).
String GetEnumName(PTypeInfo TypeInfo, Integer Value);
Integer GetEnumValue(PTypeInfo TypeInfo, const String& Name);
// The number of elements of an enumeration type.
Integer GetEnumNameCount(PTypeInfo EnumInfo);

// Size in bytes of an ordinal stored with the given OrdType.
std::size_t OrdTypeSize(TOrdType OrdType);
// Reads / writes an ordinal (tkInteger, tkChar, tkWChar, tkEnumeration, tkSet,
// tkInt64, tkClass as the pointer value) stored at P in the layout its type gives.
Int64 ReadOrdinal(const void* P, PTypeInfo TypeInfo);
void WriteOrdinal(void* P, PTypeInfo TypeInfo, Int64 Value);

// ---------------------------------------------------------------------------
// Named and declared types.

// The type info with that name (case-insensitive), or nullptr.
PTypeInfo TypeInfoOf(const String& Name);
// Every named type, in declaration order (built-in ones first).
std::vector<PTypeInfo> GetNamedTypes();

// An enumeration. Size is the C++ size of a value (1, 2 or 4). Declaring the same
// name again with the same names gives the existing type.
PTypeInfo DeclareEnumType(const String& Name, const std::vector<String>& Names, std::size_t Size = 1,
                          const String& UnitName = {});
// A subrange of an enumeration (TBorderStyle = bsNone..bsSingle of
// TFormBorderStyle): its own name and range, its base type's names. A property of
// the base's C++ type names it explicitly.
PTypeInfo DeclareEnumSubrange(const String& Name, PTypeInfo BaseType, Integer MinValue, Integer MaxValue);
// A set type over an enumeration or a small ordinal type (at most 256 elements;
// only sets of up to 32 elements have a 32-bit ordinal value).
PTypeInfo DeclareSetType(const String& Name, PTypeInfo CompType);
// A named ordinal type (tkInteger, tkChar, tkWChar; tkInt64 with any range).
PTypeInfo DeclareOrdinalType(const String& Name, TTypeKind Kind, TOrdType OrdType, Int64 MinValue,
                             Int64 MaxValue);
PTypeInfo DeclareFloatType(const String& Name, TFloatType FloatType);
// A named string type: tkLString, tkWString or tkString (with its MaxLength).
PTypeInfo DeclareStringType(const String& Name, TTypeKind Kind, Byte MaxLength = 255);
// A method type from its Pascal text, e.g.
//   "procedure(Sender: TObject; var Key: Char) of object"
//   "function(Sender: TObject; const S: string; X, Y: Integer): Boolean of object"
// Parameters may be var, const, out, untyped, or open arrays ("array of T"); a
// calling-convention directive may follow. Malformed text raises EConvertError.
PTypeInfo DeclareMethodType(const String& Name, const String& PascalText);
// The type data that DeclareMethodType would give, without declaring anything.
TTypeData ParseMethodType(const String& PascalText);
PTypeInfo DeclareInterfaceType(const String& Name, const TGUID& Guid, PTypeInfo Parent = nullptr,
                               const String& UnitName = {});
PTypeInfo DeclareRecordType(const String& Name, std::size_t Size);

// The tkClass type info of a metaclass (made on first use; nullptr for nullptr).
PTypeInfo ClassTypeInfo(TClass Cls);

// Whether a method (a published method's type, or a method type) fits an event's
// method type: the same kind, parameter count, by-reference flags (var/out) and
// type names (case-insensitive), and result type.
bool MethodTypesMatch(PTypeInfo Method, PTypeInfo EventType);

// The type info declared for a C++ type (enums, sets, interfaces, records).
template <class T>
struct TDeclaredType {
  static inline std::atomic<PTypeInfo> Info{nullptr};
};

// ---------------------------------------------------------------------------
// Method values and their invokers (the event mechanism's core; see Events.h).

// One argument of an event or method call: the address of the value (for a var
// parameter the caller's variable itself, so the handler writes back) and its type.
// A class-typed argument passed by value is the address of a TObject* slot.
struct TEventArg {
  void* Ptr = nullptr;
  PTypeInfo Type = nullptr;
  TTypeKind Kind = tkUnknown;
};

// What TMethod::Code points at: the handler's invoker. A published C++ method gets
// one generated from its member-function type (Data is then the receiving object as
// a TObject*, also when the streaming code sets it to a root found by name);
// the script engine makes its own with a generic Invoke that reads the arguments by
// the event's method type (Data is then whatever that invoker expects).
struct TMethodCode {
  // Calls the handler. Result is nullptr for a procedure; otherwise it is the
  // address where a function's result goes.
  using TInvoke = void (*)(const TMethodCode* Code, void* Data, TEventArg* Args, int ArgCount,
                           TEventArg* Result);
  TInvoke Invoke = nullptr;
  String Name;                     // the published name ("" for an unpublished binding)
  PTypeInfo MethodType = nullptr;  // the handler's method type
  void* Context = nullptr;         // free for a generic invoker
};

// Calls the method value M with packed arguments (nothing happens when M is empty).
void InvokeMethod(const TMethod& M, TEventArg* Args, int ArgCount, TEventArg* Result = nullptr);

// Reading and writing packed arguments by their type, for generic invokers.
Int64 GetOrdArg(const TEventArg& Arg);
void SetOrdArg(const TEventArg& Arg, Int64 Value);
Extended GetFloatArg(const TEventArg& Arg);
void SetFloatArg(const TEventArg& Arg, Extended Value);
String GetStrArg(const TEventArg& Arg);
void SetStrArg(const TEventArg& Arg, const String& Value);
TObject* GetObjectArg(const TEventArg& Arg);

// The base of every typed event (see Events.h): a method value.
class TEventBase {
 public:
  TMethod FMethod;
  explicit operator bool() const { return FMethod.Code != nullptr; }
  const TMethod& Method() const { return FMethod; }
};

template <class T>
constexpr bool IsEventType = std::is_base_of_v<TEventBase, T> && !std::is_same_v<TEventBase, T>;

// ---------------------------------------------------------------------------
// Type info of C++ types.

namespace zel_detail {
enum TBuiltinType : int {
  btInteger,
  btCardinal,
  btByte,
  btWord,
  btSmallInt,
  btShortInt,
  btInt64,
  btUInt64,
  btBoolean,
  btChar,
  btWideChar,
  btAnsiChar,
  btSingle,
  btDouble,
  btExtended,
  btCurrency,
  btComp,
  btDateTime,
  btDate,
  btTime,
  btString,
  btWideString,
  btAnsiString,
  btShortString,
  btVariant,
  btPointer,
  btCount
};
PTypeInfo Builtin(TBuiltinType T);
PTypeInfo ClassTypeInfoOf(TClass Cls);

template <class T>
constexpr bool IsObjectPointer =
    std::is_pointer_v<T>&& std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<T>>>;
template <class T>
constexpr bool IsInterfacePointer =
    std::is_pointer_v<T>&& std::is_base_of_v<IInterface, std::remove_cv_t<std::remove_pointer_t<T>>>;
}  // namespace zel_detail

template <class T>
PTypeInfo TypeInfoOf() {
  using namespace zel_detail;
  using D = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<D, bool>)
    return Builtin(btBoolean);
  else if constexpr (std::is_same_v<D, char16_t>)
    return Builtin(btChar);
  else if constexpr (std::is_same_v<D, char>)
    return Builtin(btAnsiChar);
  else if constexpr (std::is_same_v<D, std::int8_t>)
    return Builtin(btShortInt);
  else if constexpr (std::is_same_v<D, std::uint8_t>)
    return Builtin(btByte);
  else if constexpr (std::is_same_v<D, std::int16_t>)
    return Builtin(btSmallInt);
  else if constexpr (std::is_same_v<D, std::uint16_t>)
    return Builtin(btWord);
  else if constexpr (std::is_same_v<D, std::int32_t>)
    return Builtin(btInteger);
  else if constexpr (std::is_same_v<D, std::uint32_t>)
    return Builtin(btCardinal);
  else if constexpr (std::is_integral_v<D> && std::is_signed_v<D> && sizeof(D) == 8)
    return Builtin(btInt64);
  else if constexpr (std::is_integral_v<D> && std::is_unsigned_v<D> && sizeof(D) == 8)
    return Builtin(btUInt64);
  else if constexpr (std::is_same_v<D, float>)
    return Builtin(btSingle);
  else if constexpr (std::is_same_v<D, double>)
    return Builtin(btDouble);
  else if constexpr (std::is_same_v<D, long double>)
    return Builtin(btExtended);
  else if constexpr (std::is_same_v<D, Currency>)
    return Builtin(btCurrency);
  else if constexpr (std::is_same_v<D, String>)
    return Builtin(btString);
  else if constexpr (std::is_same_v<D, Variant>)
    return Builtin(btVariant);
  else if constexpr (std::is_same_v<D, void*>)
    return Builtin(btPointer);
  else if constexpr (IsObjectPointer<D>)
    return ClassTypeInfoOf(std::remove_cv_t<std::remove_pointer_t<D>>::StaticClass());
  else if constexpr (IsEventType<D>)
    return D::TypeInfo();
  else if constexpr (IsInterfacePointer<D>)
    return TDeclaredType<std::remove_cv_t<std::remove_pointer_t<D>>>::Info.load();
  else
    return TDeclaredType<D>::Info.load();
}

namespace zel_detail {
// Makes T's type t unless T has one already; answers t.
template <class T>
PTypeInfo RememberDeclared(PTypeInfo t) {
  PTypeInfo expected = nullptr;
  TDeclaredType<T>::Info.compare_exchange_strong(expected, t);
  return t;
}
}  // namespace zel_detail

template <class E>
PTypeInfo DeclareEnumType(const String& Name, const std::vector<String>& Names, const String& UnitName = {}) {
  static_assert(std::is_enum_v<E>);
  return zel_detail::RememberDeclared<E>(DeclareEnumType(Name, Names, sizeof(E), UnitName));
}
// X is the set's C++ type (TSet<E, N>) or its element type E (then TSet<E>).
template <class X>
PTypeInfo DeclareSetType(const String& Name, PTypeInfo CompType) {
  using S = std::conditional_t<IsTSet<X>::value, X, TSet<X>>;
  return zel_detail::RememberDeclared<S>(DeclareSetType(Name, CompType));
}
template <class I>
PTypeInfo DeclareInterfaceType(const String& Name, const TGUID& Guid, PTypeInfo Parent = nullptr,
                               const String& UnitName = {}) {
  return zel_detail::RememberDeclared<I>(DeclareInterfaceType(Name, Guid, Parent, UnitName));
}
template <class R>
PTypeInfo DeclareRecordType(const String& Name) {
  return zel_detail::RememberDeclared<R>(DeclareRecordType(Name, sizeof(R)));
}

// ---------------------------------------------------------------------------
// Published properties.

// The platform's "no default" / "not indexed" marker. As on the platform, a set
// whose default is exactly its element 31 cannot be told from "no default".
inline constexpr Integer PropNoDefault = Integer(0x80000000u);

// How a property value crosses the type-erased accessor: the canonical C++ value
// for the property's storage (Int64 for ordinals, sets as masks, Int64; Extended for
// floats; String; TObject*; TMethod; IInterface*; the value itself otherwise).
enum class TPropStorage : Byte { Ordinal, Float, Str, Object, Method, Interface, Variant, Raw };

class TPropAccessor {
 public:
  virtual ~TPropAccessor() = default;
  // Out / In point at the canonical value for Storage. Instance is of the declaring
  // class (checked by the callers).
  virtual void Get(TObject* Instance, void* Out) const = 0;
  virtual void Set(TObject* Instance, const void* In) const = 0;
  TPropStorage Storage = TPropStorage::Raw;
  bool Readable = false;
  bool Writable = false;
};

enum class TStoredKind : Byte { Always, Never, Function };

struct TPropInfo {
  PTypeInfo PropType = nullptr;
  String Name;
  Integer Index = PropNoDefault;    // PropNoDefault when the property is not indexed
  Integer Default = PropNoDefault;  // ordinal default, PropNoDefault when none
  SmallInt NameIndex = 0;           // position in the declaring class's property list
  TClass DeclaringClass = nullptr;
  TStoredKind StoredKind = TStoredKind::Always;
  std::function<bool(TObject*)> StoredFunc;
  std::shared_ptr<const TPropAccessor> Access;

  bool IsReadable() const { return Access && Access->Readable; }
  bool IsWritable() const { return Access && Access->Writable; }
};
using PPropInfo = const TPropInfo*;
using TPropList = std::vector<PPropInfo>;

// Lookup (case-insensitive; nullptr when not found or not of the kinds given).
PPropInfo GetPropInfo(PTypeInfo TypeInfo, const String& PropName, TTypeKinds AKinds = tkAny);
PPropInfo GetPropInfo(TClass AClass, const String& PropName, TTypeKinds AKinds = tkAny);
PPropInfo GetPropInfo(TObject* Instance, const String& PropName, TTypeKinds AKinds = tkAny);
// As GetPropInfo, raising EPropertyError "Unknown property: '%s'" when not found.
PPropInfo FindPropInfo(TClass AClass, const String& PropName);
PPropInfo FindPropInfo(TObject* Instance, const String& PropName);

// Published properties in declaration order, ancestors first (a redeclared
// property keeps its ancestor's place, unless the class's Order moves it). The count+array forms fill List (when not
// nullptr, with room for the count) and answer the count; SortList sorts by name.
TPropList GetPropList(TClass AClass, TTypeKinds TypeKinds = tkAny, bool SortList = false);
TPropList GetPropList(PTypeInfo TypeInfo, TTypeKinds TypeKinds = tkAny, bool SortList = false);
TPropList GetPropList(TObject* Instance, TTypeKinds TypeKinds = tkAny, bool SortList = false);
Integer GetPropList(PTypeInfo TypeInfo, TTypeKinds TypeKinds, PPropInfo* List, bool SortList = true);
void GetPropInfos(PTypeInfo TypeInfo, PPropInfo* PropList);
void SortPropList(PPropInfo* PropList, Integer PropCount);

bool IsPublishedProp(TObject* Instance, const String& PropName);
bool IsPublishedProp(TClass AClass, const String& PropName);
bool PropIsType(TObject* Instance, const String& PropName, TTypeKind TypeKind);
bool PropIsType(TClass AClass, const String& PropName, TTypeKind TypeKind);
TTypeKind PropType(TObject* Instance, const String& PropName);
TTypeKind PropType(TClass AClass, const String& PropName);

bool IsStoredProp(TObject* Instance, PPropInfo PropInfo);
bool IsStoredProp(TObject* Instance, const String& PropName);
// Whether the property holds its default: an ordinal equal to its Default (never
// when it has none), a float 0, an empty string, Int64 0, a nil object or method,
// an empty interface or Variant. Streams write only values that are not default.
bool IsDefaultPropertyValue(TObject* Instance, PPropInfo PropInfo);
// The class of a tkClass property's type.
TClass GetObjectPropClass(PPropInfo PropInfo);

// Typed access. The PPropInfo forms take a property of Instance's class (anything
// else raises EPropertyError); the name forms look it up first ("Unknown property").
// Reading a property of another kind raises EPropertyError "Invalid property type".
Int64 GetOrdProp(TObject* Instance, PPropInfo PropInfo);
Int64 GetOrdProp(TObject* Instance, const String& PropName);
void SetOrdProp(TObject* Instance, PPropInfo PropInfo, Int64 Value);
void SetOrdProp(TObject* Instance, const String& PropName, Int64 Value);
String GetEnumProp(TObject* Instance, PPropInfo PropInfo);
String GetEnumProp(TObject* Instance, const String& PropName);
void SetEnumProp(TObject* Instance, PPropInfo PropInfo, const String& Value);
void SetEnumProp(TObject* Instance, const String& PropName, const String& Value);
String GetSetProp(TObject* Instance, PPropInfo PropInfo, bool Brackets = false);
String GetSetProp(TObject* Instance, const String& PropName, bool Brackets = false);
void SetSetProp(TObject* Instance, PPropInfo PropInfo, const String& Value);
void SetSetProp(TObject* Instance, const String& PropName, const String& Value);
// Set text: element names separated by commas, "[...]" optional on input.
String SetToString(PTypeInfo SetInfo, Integer Value, bool Brackets = false);
String SetToString(PPropInfo PropInfo, Integer Value, bool Brackets = false);
Integer StringToSet(PTypeInfo SetInfo, const String& Value);
Integer StringToSet(PPropInfo PropInfo, const String& Value);
String GetStrProp(TObject* Instance, PPropInfo PropInfo);
String GetStrProp(TObject* Instance, const String& PropName);
void SetStrProp(TObject* Instance, PPropInfo PropInfo, const String& Value);
void SetStrProp(TObject* Instance, const String& PropName, const String& Value);
WideString GetWideStrProp(TObject* Instance, PPropInfo PropInfo);
WideString GetWideStrProp(TObject* Instance, const String& PropName);
void SetWideStrProp(TObject* Instance, PPropInfo PropInfo, const WideString& Value);
void SetWideStrProp(TObject* Instance, const String& PropName, const WideString& Value);
Extended GetFloatProp(TObject* Instance, PPropInfo PropInfo);
Extended GetFloatProp(TObject* Instance, const String& PropName);
void SetFloatProp(TObject* Instance, PPropInfo PropInfo, Extended Value);
void SetFloatProp(TObject* Instance, const String& PropName, Extended Value);
Int64 GetInt64Prop(TObject* Instance, PPropInfo PropInfo);
Int64 GetInt64Prop(TObject* Instance, const String& PropName);
void SetInt64Prop(TObject* Instance, PPropInfo PropInfo, Int64 Value);
void SetInt64Prop(TObject* Instance, const String& PropName, Int64 Value);
// MinClass: nullptr answers for a non-matching object (platform behaviour).
TObject* GetObjectProp(TObject* Instance, PPropInfo PropInfo, TClass MinClass = nullptr);
TObject* GetObjectProp(TObject* Instance, const String& PropName, TClass MinClass = nullptr);
// A value not of the property's class raises EPropertyConvertError.
void SetObjectProp(TObject* Instance, PPropInfo PropInfo, TObject* Value);
void SetObjectProp(TObject* Instance, const String& PropName, TObject* Value);
TMethod GetMethodProp(TObject* Instance, PPropInfo PropInfo);
TMethod GetMethodProp(TObject* Instance, const String& PropName);
void SetMethodProp(TObject* Instance, PPropInfo PropInfo, const TMethod& Value);
void SetMethodProp(TObject* Instance, const String& PropName, const TMethod& Value);
IInterface* GetInterfaceProp(TObject* Instance, PPropInfo PropInfo);
IInterface* GetInterfaceProp(TObject* Instance, const String& PropName);
void SetInterfaceProp(TObject* Instance, PPropInfo PropInfo, IInterface* Value);
void SetInterfaceProp(TObject* Instance, const String& PropName, IInterface* Value);
Variant GetVariantProp(TObject* Instance, PPropInfo PropInfo);
Variant GetVariantProp(TObject* Instance, const String& PropName);
void SetVariantProp(TObject* Instance, PPropInfo PropInfo, const Variant& Value);
void SetVariantProp(TObject* Instance, const String& PropName, const Variant& Value);
// Any property as a Variant: enumerations and sets as text when PreferStrings
// (Boolean as a Boolean), integers, floats, strings, Int64, Variants; objects,
// methods and interfaces raise EPropertyError. An unknown name raises
// EPropertyError "Property %s does not exist".
Variant GetPropValue(TObject* Instance, const String& PropName, bool PreferStrings = true);
Variant GetPropValue(TObject* Instance, PPropInfo PropInfo, bool PreferStrings = true);
void SetPropValue(TObject* Instance, const String& PropName, const Variant& Value);
void SetPropValue(TObject* Instance, PPropInfo PropInfo, const Variant& Value);

// ---------------------------------------------------------------------------
// Published methods and fields.

// The code entry of a published method of the class or an ancestor
// (case-insensitive), or nullptr.
const TMethodCode* MethodAddress(TClass AClass, const String& Name);
// The published name of a code entry in the class or an ancestor, or "".
String MethodName(TClass AClass, const void* Code);
// Published methods in declaration order: ancestors first (a method redeclared by
// name keeps its ancestor's place), or only the class's own.
std::vector<const TMethodCode*> GetPublishedMethods(TClass AClass, bool IncludeAncestors = true);

struct TFieldInfo {
  String Name;
  TClass FieldClass = nullptr;  // the class of the field's declared pointer type
  TClass DeclaringClass = nullptr;
  // Instance is of the declaring class (checked by the callers); Set takes a value
  // of FieldClass (checked too).
  std::function<void*(TObject* Instance)> Address;
  std::function<TObject*(TObject* Instance)> Get;
  std::function<void(TObject* Instance, TObject* Value)> Set;
};
using PFieldInfo = const TFieldInfo*;
// The address of a published field (a T* member), or nullptr.
void* FieldAddress(TObject* Instance, const String& Name);
PFieldInfo GetFieldInfo(TClass AClass, const String& Name);
std::vector<PFieldInfo> GetPublishedFields(TClass AClass);
// Sets a published object field; false when there is no such field or Value is not
// of the field's class (the field is then left as it was).
bool SetFieldObject(TObject* Instance, const String& Name, TObject* Value);
TObject* GetFieldObject(TObject* Instance, const String& Name);

// ---------------------------------------------------------------------------
// The published-member builder.

namespace zel_detail {
// Records a class's own published members (called during its RegisterMembers).
void AddPublishedProperty(TClass Cls, std::unique_ptr<TPropInfo> Info);
void AddPublishedMethod(TClass Cls, const String& Name, TMethodCode* Code);
void SetPublishedOrder(TClass Cls, std::vector<String> Names);
void AddPublishedField(TClass Cls, TFieldInfo Info);
// Builds a class's published information (ancestors first) unless built.
void EnsurePublished(TClass Cls);
[[noreturn]] void RaiseNoTypeInfo(const String& PropName);
[[noreturn]] void RaiseNoIndex(const String& PropName);
[[noreturn]] void RaiseInvalidValue();
[[noreturn]] void RaiseBadArgs(const TMethodCode* Code);
// The method type info of a C++ member-function type: parameter flags and type
// names from the C++ types (names are empty).
PTypeInfo MakeCppMethodType(TMethodKind Kind, std::vector<TParamData> Params, const String& ResultType);

template <class V>
constexpr TPropStorage StorageOf() {
  if constexpr (std::is_same_v<V, Variant>)
    return TPropStorage::Variant;
  else if constexpr (std::is_integral_v<V> || std::is_enum_v<V> || IsTSet<V>::value)
    return TPropStorage::Ordinal;
  else if constexpr (std::is_floating_point_v<V> || std::is_same_v<V, Currency>)
    return TPropStorage::Float;
  else if constexpr (std::is_same_v<V, String>)
    return TPropStorage::Str;
  else if constexpr (IsObjectPointer<V>)
    return TPropStorage::Object;
  else if constexpr (IsEventType<V>)
    return TPropStorage::Method;
  else if constexpr (IsInterfacePointer<V>)
    return TPropStorage::Interface;
  else
    return TPropStorage::Raw;
}

// Canonical value <-> C++ value.
template <class V>
void ToCanonical(const V& Value, void* Out) {
  constexpr TPropStorage st = StorageOf<V>();
  if constexpr (st == TPropStorage::Ordinal) {
    Int64 r;
    if constexpr (IsTSet<V>::value)
      r = Value.ToMask();
    else if constexpr (std::is_enum_v<V>)
      r = static_cast<Int64>(static_cast<std::underlying_type_t<V>>(Value));
    else
      r = static_cast<Int64>(Value);
    *static_cast<Int64*>(Out) = r;
  } else if constexpr (st == TPropStorage::Float) {
    if constexpr (std::is_same_v<V, Currency>)
      *static_cast<Extended*>(Out) = Extended(Value.Raw()) / Currency::Scale;
    else
      *static_cast<Extended*>(Out) = static_cast<Extended>(Value);
  } else if constexpr (st == TPropStorage::Object) {
    *static_cast<TObject**>(Out) = const_cast<TObject*>(static_cast<const TObject*>(Value));
  } else if constexpr (st == TPropStorage::Method) {
    *static_cast<TMethod*>(Out) = Value.FMethod;
  } else if constexpr (st == TPropStorage::Interface) {
    *static_cast<IInterface**>(Out) = Value;
  } else {
    *static_cast<V*>(Out) = Value;
  }
}
template <class V>
V FromCanonical(const void* In) {
  constexpr TPropStorage st = StorageOf<V>();
  if constexpr (st == TPropStorage::Ordinal) {
    Int64 v = *static_cast<const Int64*>(In);
    if constexpr (IsTSet<V>::value)
      return V::FromMask(static_cast<Cardinal>(v));
    else if constexpr (std::is_enum_v<V>)
      return static_cast<V>(static_cast<std::underlying_type_t<V>>(v));
    else
      return static_cast<V>(v);
  } else if constexpr (st == TPropStorage::Float) {
    Extended e = *static_cast<const Extended*>(In);
    if constexpr (std::is_same_v<V, Currency>)
      return Currency::FromDouble(double(e));
    else
      return static_cast<V>(e);
  } else if constexpr (st == TPropStorage::Object) {
    TObject* o = *static_cast<TObject* const*>(In);
    using U = std::remove_cv_t<std::remove_pointer_t<V>>;
    if (o && !o->InheritsFrom(U::StaticClass())) RaiseInvalidValue();
    return static_cast<V>(o);
  } else if constexpr (st == TPropStorage::Method) {
    V ev;
    ev.FMethod = *static_cast<const TMethod*>(In);
    return ev;
  } else if constexpr (st == TPropStorage::Interface) {
    IInterface* i = *static_cast<IInterface* const*>(In);
    V r = i ? dynamic_cast<V>(i) : nullptr;
    if (i && !r) RaiseInvalidValue();
    return r;
  } else {
    return *static_cast<const V*>(In);
  }
}

// The value type of a getter: a field V C::* or a member function returning V.
template <class G>
struct TGetterValue;
template <class G>
requires std::is_member_object_pointer_v<G>
struct TGetterValue<G> {
  template <class C, class V>
  static V Deduce(V C::*);
  using Type = std::remove_cvref_t<decltype(Deduce(std::declval<G>()))>;
};
template <class G>
requires std::is_member_function_pointer_v<G>
struct TGetterValue<G> {
  template <class C, class R, class... A>
  static R Deduce(R (C::*)(A...));
  template <class C, class R, class... A>
  static R Deduce(R (C::*)(A...) const);
  template <class C, class R, class... A>
  static R Deduce(R (C::*)(A...) noexcept);
  template <class C, class R, class... A>
  static R Deduce(R (C::*)(A...) const noexcept);
  using Type = std::remove_cvref_t<decltype(Deduce(std::declval<G>()))>;
};

template <class T, class V, class G, class S>
class TPropAccessorImpl final : public TPropAccessor {
 public:
  TPropAccessorImpl(G Get, S Set, Integer Index) : FGet(Get), FSet(Set), FIndex(Index) {
    Storage = StorageOf<V>();
    Readable = true;
    if constexpr (std::is_same_v<S, std::nullptr_t>)
      Writable = false;
    else
      Writable = Set != nullptr;
  }
  void Get(TObject* Instance, void* Out) const override {
    T* t = static_cast<T*>(Instance);
    if constexpr (std::is_member_object_pointer_v<G>) {
      ToCanonical<V>(t->*FGet, Out);
    } else if constexpr (std::is_invocable_v<G, T*, Integer>) {
      ToCanonical<V>((t->*FGet)(FIndex), Out);
    } else {
      ToCanonical<V>((t->*FGet)(), Out);
    }
  }
  void Set(TObject* Instance, const void* In) const override {
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      T* t = static_cast<T*>(Instance);
      if constexpr (std::is_member_object_pointer_v<S>) {
        t->*FSet = FromCanonical<V>(In);
      } else if constexpr (std::is_invocable_v<S, T*, Integer, V>) {
        (t->*FSet)(FIndex, FromCanonical<V>(In));
      } else {
        (t->*FSet)(FromCanonical<V>(In));
      }
    } else {
      (void)Instance;
      (void)In;
    }
  }

 private:
  G FGet;
  S FSet;
  Integer FIndex;
};

// C++ handlers: an invoker generated from the member-function type.
template <class P>
TParamData CppParam() {
  using D = std::remove_cvref_t<P>;
  TParamData p;
  if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>)
    p.Flags.Include(pfVar);
  else if constexpr (std::is_lvalue_reference_v<P>)
    p.Flags.Include(pfConst);
  if (PTypeInfo t = TypeInfoOf<D>()) p.TypeName = t->Name;
  return p;
}

template <class P>
constexpr bool IsVarParam = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;

// TypeInfoOf<D>() remembered once known (calls are hot; type infos never change).
template <class D>
PTypeInfo CachedTypeInfoOf() {
  static std::atomic<PTypeInfo> cache{nullptr};
  PTypeInfo t = cache.load(std::memory_order_acquire);
  if (!t && (t = TypeInfoOf<D>())) cache.store(t, std::memory_order_release);
  return t;
}

// Checks that a packed argument fits a C++ parameter type: the same kind and, for
// ordinals, the same size in memory (so nothing is read or written past a value).
template <class P>
bool ArgFits(const TEventArg& A) {
  using D = std::remove_cvref_t<P>;
  if (!A.Ptr) return false;
  PTypeInfo want = CachedTypeInfoOf<D>();
  if (!want || !A.Type) return true;  // a type without type info cannot be checked
  if (want->Kind != A.Kind) {
    // The platform's string kinds are one C++ type here.
    auto isStr = [](TTypeKind k) { return k == tkLString || k == tkWString || k == tkString; };
    auto isChar = [](TTypeKind k) { return k == tkChar || k == tkWChar; };
    if (!(isStr(want->Kind) && isStr(A.Kind)) && !(isChar(want->Kind) && isChar(A.Kind))) return false;
  }
  if constexpr (StorageOf<D>() == TPropStorage::Ordinal) {
    if (A.Kind != tkSet && A.Kind != tkInt64 && OrdTypeSize(A.Type->Data.OrdType) != sizeof(D)) return false;
  }
  if constexpr (IsObjectPointer<D>) {
    TObject* o = *static_cast<TObject* const*>(A.Ptr);
    using U = std::remove_cv_t<std::remove_pointer_t<D>>;
    if (o && !o->InheritsFrom(U::StaticClass())) return false;
  }
  return true;
}

template <class P>
decltype(auto) UnpackArg(TEventArg& A) {
  using D = std::remove_cvref_t<P>;
  if constexpr (IsObjectPointer<D> && !IsVarParam<P>) {
    return static_cast<D>(*static_cast<TObject* const*>(A.Ptr));
  } else if constexpr (IsVarParam<P>) {
    return *static_cast<D*>(A.Ptr);
  } else {
    return static_cast<const D&>(*static_cast<const D*>(A.Ptr));
  }
}

template <class T, class R, class... P>
struct TCppMethodCode final : TMethodCode {
  using TPtr = R (T::*)(P...);
  TPtr Ptr = nullptr;

  static void Call(const TMethodCode* Code, void* Data, TEventArg* Args, int ArgCount, TEventArg* Result) {
    auto* self = static_cast<const TCppMethodCode*>(Code);
    TObject* obj = static_cast<TObject*>(Data);
    if (ArgCount != int(sizeof...(P)) || !obj || !obj->InheritsFrom(T::StaticClass())) RaiseBadArgs(Code);
    CallWith(self, static_cast<T*>(obj), Args, Result, std::index_sequence_for<P...>{});
  }
  template <std::size_t... I>
  static void CallWith(const TCppMethodCode* self, T* obj, TEventArg* Args, TEventArg* Result,
                       std::index_sequence<I...>) {
    if (!(ArgFits<P>(Args[I]) && ...)) RaiseBadArgs(self);
    if constexpr (std::is_void_v<R>) {
      // A procedure cannot answer a function event.
      if (Result && Result->Ptr) RaiseBadArgs(self);
      (obj->*(self->Ptr))(UnpackArg<P>(Args[I])...);
    } else {
      if (Result && Result->Ptr && !ArgFits<R>(*Result)) RaiseBadArgs(self);
      R r = (obj->*(self->Ptr))(UnpackArg<P>(Args[I])...);
      if (Result && Result->Ptr) {
        if constexpr (IsObjectPointer<R>)
          *static_cast<TObject**>(Result->Ptr) = r;
        else
          *static_cast<R*>(Result->Ptr) = r;
      }
    }
  }
};

// Serialises the interning of C++ method codes.
std::mutex& MethodCodeLock();

// The one code entry of a member function (interned, so binding the same method
// twice gives equal method values). Entries live for the whole process.
template <class T, class R, class... P>
TMethodCode* CppMethodCode(R (T::*Ptr)(P...)) {
  using E = TCppMethodCode<T, R, P...>;
  static std::vector<E*>* entries = new std::vector<E*>();
  auto find = [&]() -> E* {
    for (E* e : *entries)
      if (e->Ptr == Ptr) return e;
    return nullptr;
  };
  {
    std::lock_guard<std::mutex> g(MethodCodeLock());
    if (E* e = find()) return e;
  }
  // The method type is made outside the lock: making it may take the type
  // registry's lock, which is held while classes register their members.
  std::vector<TParamData> params{CppParam<P>()...};
  String res;
  if constexpr (!std::is_void_v<R>)
    if (PTypeInfo t = TypeInfoOf<std::remove_cvref_t<R>>()) res = t->Name;
  PTypeInfo type = MakeCppMethodType(std::is_void_v<R> ? mkProcedure : mkFunction, std::move(params), res);
  std::lock_guard<std::mutex> g(MethodCodeLock());
  if (E* e = find()) return e;
  E* e = new E();
  e->Ptr = Ptr;
  e->Invoke = &E::Call;
  e->MethodType = type;
  entries->push_back(e);
  return e;
}
}  // namespace zel_detail

// A method value bound to a C++ member function: Bind(Form1, &TForm1::Button1Click).
template <class T, class C, class R, class... P>
requires std::is_base_of_v<C, T> && std::is_base_of_v<TObject, C> TMethod Bind(T* Obj, R (C::*Method)(P...)) {
  TMethod m;
  m.Code = zel_detail::CppMethodCode(Method);
  m.Data = Obj ? static_cast<TObject*>(static_cast<C*>(Obj)) : nullptr;
  return m;
}

// Options of a published property.
struct TDefaultOpt {
  Integer Value;
};
template <class V>
TDefaultOpt Default(V Value) {
  static_assert(std::is_integral_v<V> || std::is_enum_v<V> || IsTSet<V>::value,
                "a default is an ordinal value (the platform has none for other kinds)");
  if constexpr (IsTSet<V>::value)
    return {Integer(Value.ToMask())};
  else if constexpr (std::is_enum_v<V>)
    return {Integer(static_cast<std::underlying_type_t<V>>(Value))};
  else
    return {Integer(Value)};
}
struct TNoDefaultOpt {};
inline TNoDefaultOpt NoDefault() {
  return {};
}
struct TIndexOpt {
  Integer Value;
};
inline TIndexOpt Index(Integer Value) {
  return {Value};
}
template <class S>
struct TStoredOpt {
  S Value;
};
template <class S>
TStoredOpt<S> Stored(S Value) {
  return {Value};
}

// In a class's RegisterMembers:
//   Published<TButton>()
//       .Property(u"Caption", &TButton::GetCaption, &TButton::SetCaption)
//       .Property(u"Default", &TButton::FDefault, &TButton::SetDefault, Default(false))
//       .Property(u"Color", &TControl::GetColor, &TControl::SetColor, TypeInfoOf(u"TColor"),
//       Default(clWindow)) .Property(u"Handle", &TButton::GetHandle)   // read-only .Event(u"OnClick",
//       &TButton::FOnClick);
// Getters and setters are member functions or fields (of T or an ancestor); with
// Index(n) they take the index first. Options: a PTypeInfo (else derived from the
// C++ type), Default(v), NoDefault(), Stored(bool or &T::IsXStored), Index(n).
template <class T>
class Published {
 public:
  // T must have its own metaclass record, or its members would land in an
  // ancestor's.
  static_assert(std::is_same_v<typename T::ZelSelf, T>, "Published<T> needs ZEL_DECLARE_CLASS in T");
  Published() : FClass(T::StaticClass()) {}

  template <class G, class S = std::nullptr_t, class... Opts>
  Published& Property(const String& Name, G Getter, S Setter = nullptr, Opts... Options) {
    using V = typename zel_detail::TGetterValue<G>::Type;
    auto info = std::make_unique<TPropInfo>();
    info->Name = Name;
    info->DeclaringClass = FClass;
    info->PropType = TypeInfoOf<V>();
    (Apply(*info, Options), ...);
    if (!info->PropType) zel_detail::RaiseNoTypeInfo(Name);
    if constexpr (std::is_member_function_pointer_v<G> && std::is_invocable_v<G, T*, Integer>)
      if (info->Index == PropNoDefault) zel_detail::RaiseNoIndex(Name);
    info->Access = std::make_shared<zel_detail::TPropAccessorImpl<T, V, G, S>>(Getter, Setter, info->Index);
    zel_detail::AddPublishedProperty(FClass, std::move(info));
    return *this;
  }
  // The class's published section in its own order: the properties named, its own
  // and inherited ones, move after all others in this order (names it has not are
  // passed over). For a class whose ancestors here publish what it alone would
  // publish, so that streams list its properties where its section puts them.
  Published& Order(std::initializer_list<const char16_t*> Names) {
    std::vector<String> V;
    for (const char16_t* N : Names) V.emplace_back(N);
    zel_detail::SetPublishedOrder(FClass, std::move(V));
    return *this;
  }
  // An event property held in a field (read and written directly) or behind a getter
  // and setter.
  template <class G, class... Opts>
  Published& Event(const String& Name, G Getter, Opts... Options) {
    return Property(Name, Getter, Getter, Options...);
  }
  template <class G, class S, class... Opts>
  Published& Event(const String& Name, G Getter, S Setter, Opts... Options) {
    return Property(Name, Getter, Setter, Options...);
  }
  // A published method; MethodType, when given, replaces the type derived from the
  // C++ signature (whose parameters have no names).
  template <class C, class R, class... P>
  Published& Method(const String& Name, R (C::*Ptr)(P...), PTypeInfo MethodType = nullptr) {
    static_assert(std::is_base_of_v<C, T>);
    TMethodCode* code = zel_detail::CppMethodCode(Ptr);
    if (MethodType) code->MethodType = MethodType;
    zel_detail::AddPublishedMethod(FClass, Name, code);
    return *this;
  }
  // A published field holding a component (the reader sets it to the child of
  // that name).
  template <class C, class U>
  Published& Field(const String& Name, U* C::*Ptr) {
    static_assert(std::is_base_of_v<C, T> && std::is_base_of_v<TObject, U>);
    TFieldInfo f;
    f.Name = Name;
    f.FieldClass = U::StaticClass();
    f.DeclaringClass = FClass;
    f.Address = [Ptr](TObject* Instance) -> void* { return &(static_cast<T*>(Instance)->*Ptr); };
    f.Get = [Ptr](TObject* Instance) -> TObject* { return static_cast<T*>(Instance)->*Ptr; };
    f.Set = [Ptr](TObject* Instance, TObject* Value) {
      static_cast<T*>(Instance)->*Ptr = static_cast<U*>(Value);
    };
    zel_detail::AddPublishedField(FClass, std::move(f));
    return *this;
  }

 private:
  static void Apply(TPropInfo& I, PTypeInfo T2) { I.PropType = T2; }
  static void Apply(TPropInfo& I, TDefaultOpt D) { I.Default = D.Value; }
  static void Apply(TPropInfo& I, TNoDefaultOpt) { I.Default = PropNoDefault; }
  static void Apply(TPropInfo& I, TIndexOpt X) { I.Index = X.Value; }
  template <class S>
  static void Apply(TPropInfo& I, TStoredOpt<S> St) {
    if constexpr (std::is_same_v<S, bool>) {
      I.StoredKind = St.Value ? TStoredKind::Always : TStoredKind::Never;
    } else {
      S fn = St.Value;
      I.StoredKind = TStoredKind::Function;
      I.StoredFunc = [fn](TObject* Obj) { return bool((static_cast<T*>(Obj)->*fn)()); };
    }
  }

  TClass FClass;
};
