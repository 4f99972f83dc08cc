// The native call bridge: how scripts reach compiled code.
//
// Host methods and routines are C++ functions behind typed invokers: a
// definition registered with an invoker is called with its arguments converted
// to the declared engine types, and its var arguments are written back.
// Routines of shared libraries are called through libffi with the routine's
// declared types, found with dlopen/dlsym through the DLL list.
//
// The five calling conventions a declaration can name were conventions of a
// 32-bit machine (registers EAX, EDX, ECX, a downward stack). This machine has one
// C convention, and every one of the five maps onto it; the 32-bit frame layout
// is kept as data (LayoutFrame) because stored declarations and their callers
// are described in its terms. The one convention with a meaning beyond layout,
// safecall, keeps it: such a routine returns a status and hands its result
// through a last pointer argument, and a failing status raises.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/rtl/Types.h"
#include "platform/rtl/Units.h"
#include "script/host/ZEL_DEFINITIONS.h"
#include "script/objects/ZEL_INTERFACES.h"

class TZelScripter;

// The platform's RTTI has calling-convention names of its own (with other
// values), so the engine's live in a namespace.
namespace ZelCC {
enum TZELCallConv : Integer { ccRegister = 0, ccPascal = 1, ccCDecl = 2, ccStdCall = 3, ccSafeCall = 4 };
}  // namespace ZelCC
using ZelCC::TZELCallConv;

// ---- frame layout of the 32-bit conventions ---------------------------------------

// Size of the block a frame is built in; a frame that needs more is refused.
inline constexpr Integer ArgumentAreaSize = 10240;

// What occupies one register or stack cell. Source is an argument position
// (0-based) or one of the leading or hidden words below.
enum : Integer { fsClassRef = -1, fsConstructorFlag = -2, fsInstance = -3, fsHiddenResult = -4 };
struct TZELFrameCell {
  Integer Source = 0;
  Integer Part = 0;    // open arrays: 0 the data pointer, 1 the highest index
  Integer Offset = 0;  // bytes from the stack top (registers: 0)
  Integer Size = 4;
  bool operator==(const TZELFrameCell&) const = default;
};
struct TZELFrameLayout {
  std::vector<TZELFrameCell> Registers;  // EAX, EDX, ECX in that order, as used
  std::vector<TZELFrameCell> Stack;      // by ascending Offset
  Integer StackSize = 0;                 // bytes
  bool CallerCleans = false;
  bool HiddenResult = false;
};
// The frame of one call: Types, Kinds, ByRefs and Sizes hold P + 1 entries,
// entry P the result. Raises "Type mismatch!" (Exception) for an argument that
// cannot be passed by value, and refuses a frame larger than the argument area.
TZELFrameLayout LayoutFrame(Integer CallConv, bool IsConstructor, bool HasInstance, bool HasClassRef,
                            const std::vector<Integer>& Types, const std::vector<Integer>& Kinds,
                            const std::vector<bool>& ByRefs, const std::vector<Integer>& Sizes);

// ---- argument slots ----------------------------------------------------------------

// One argument (or the result) converted to an engine type for a native call.
struct TZELNativeArg {
  Integer TypeId = 0;  // the type used for this call (an untyped parameter takes its argument's)
  Int64 I = 0;         // ordinals, booleans, sets, characters (code), currency scaled by 10000
  Double D = 0;        // floating types
  void* P = nullptr;   // objects, classes, pointers
  String S;            // strings and characters
  Variant V;           // VARIANT, OLEVARIANT, open arrays (a variant array)
  std::vector<Byte> Bytes;  // records
  // The declared type's name (interfaces), owned by the definition; may be nil.
  const String* TypeName = nullptr;
};

// The C++ side of a registered method or routine.
class TZELInvoker {
 public:
  virtual ~TZELInvoker() = default;
  // The number of C++ parameters; -1 when it takes any.
  virtual Integer Arity() const = 0;
  // Instance is nil for routines and class methods. Args holds Count converted
  // arguments; a var parameter's new value is stored back into its slot.
  virtual void Invoke(TObject* Instance, TZELNativeArg* Args, Integer Count, TZELNativeArg& Result) = 0;
  // The same call on a host interface (an interface method): by default on the
  // object that implements it.
  virtual void InvokeOn(IInterface* Intf, TZELNativeArg* Args, Integer Count, TZELNativeArg& Result) {
    Invoke(Intf ? dynamic_cast<TObject*>(Intf) : nullptr, Args, Count, Result);
  }
};
// Refuses an entry whose C++ parameter count differs from the header's.
void CheckInvokerFits(const TZELInvoker& Entry, const TZELMethodDefinition& Def);

namespace zel_native_detail {

template <class T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

[[noreturn]] void RaiseArgMismatch();
TObject* CheckedObject(void* P);
std::vector<Variant> VariantElements(const Variant& V);

// A pointer to an interface type; a class that implements interfaces (every
// component does) travels as an object.
template <class T>
inline constexpr bool IsIntfPointer =
    std::is_pointer_v<T> && std::is_base_of_v<IInterface, std::remove_cv_t<std::remove_pointer_t<T>>> &&
    !std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<T>>>;

template <class T>
Bare<T> ArgAs(TZELNativeArg& A) {
  using U = Bare<T>;
  if constexpr (std::is_same_v<U, bool>) {
    return A.I != 0;
  } else if constexpr (std::is_same_v<U, Char>) {
    return A.S.empty() ? Char(A.I) : A.S[0];
  } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
    return static_cast<U>(A.I);
  } else if constexpr (std::is_floating_point_v<U>) {
    return static_cast<U>(A.D);
  } else if constexpr (std::is_same_v<U, String>) {
    return A.S;
  } else if constexpr (std::is_same_v<U, Variant>) {
    return A.V;
  } else if constexpr (std::is_same_v<U, TClass>) {
    return static_cast<TClass>(A.P);
  } else if constexpr (IsIntfPointer<U>) {
    // Interfaces travel as their IInterface address.
    auto* i = static_cast<IInterface*>(A.P);
    if (!i) return nullptr;
    auto* t = dynamic_cast<U>(i);
    if (!t) RaiseArgMismatch();
    return t;
  } else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<TObject, std::remove_pointer_t<U>>) {
    TObject* o = CheckedObject(A.P);
    if (!o) return nullptr;
    auto* t = dynamic_cast<U>(o);
    if (!t) RaiseArgMismatch();
    return t;
  } else if constexpr (IsVector<U>::value) {
    U out;
    for (const Variant& v : VariantElements(A.V)) {
      TZELNativeArg e;
      e.V = v;
      e.S = VarIsStr(v) ? VarToStr(v) : String();
      if (VarIsNumeric(v)) {
        e.I = VarToInt64(v);
        e.D = VarToDouble(v);
      }
      out.push_back(ArgAs<typename U::value_type>(e));
    }
    return out;
  } else if constexpr (std::is_pointer_v<U>) {
    // Window handles and other host addresses (checked as the argument converted).
    return static_cast<U>(A.P);
  } else if constexpr (std::is_same_v<U, TPoint> || std::is_same_v<U, TRect>) {
    // Points and rectangles: their bytes, or an array of their coordinates.
    U r{};
    if (A.Bytes.size() == sizeof(U)) {
      std::memcpy(&r, A.Bytes.data(), sizeof(U));
      return r;
    }
    const std::vector<Variant> e = VariantElements(A.V);
    Integer f[4] = {};
    if (e.size() != sizeof(U) / sizeof(Integer)) RaiseArgMismatch();
    for (size_t k = 0; k < e.size(); ++k) f[k] = VarToInt(e[k]);
    std::memcpy(&r, f, sizeof(U));
    return r;
  } else {
    static_assert(std::is_trivially_copyable_v<U>, "no conversion for this parameter type");
    U r{};
    if (A.Bytes.size() != sizeof(U)) RaiseArgMismatch();
    std::memcpy(&r, A.Bytes.data(), sizeof(U));
    return r;
  }
}

template <class T>
void StoreArg(TZELNativeArg& A, const T& V) {
  using U = Bare<T>;
  if constexpr (std::is_same_v<U, bool>) {
    A.I = V ? 1 : 0;
  } else if constexpr (std::is_same_v<U, Char>) {
    A.I = V;
    A.S = String(1, V);
  } else if constexpr (std::is_integral_v<U> || std::is_enum_v<U>) {
    A.I = static_cast<Int64>(V);
    A.D = static_cast<Double>(A.I);
  } else if constexpr (std::is_floating_point_v<U>) {
    A.D = static_cast<Double>(V);
  } else if constexpr (std::is_same_v<U, String>) {
    A.S = V;
  } else if constexpr (std::is_same_v<U, Variant>) {
    A.V = V;
  } else if constexpr (std::is_same_v<U, TClass>) {
    A.P = const_cast<TClassRec*>(V);
  } else if constexpr (IsIntfPointer<U>) {
    A.P = static_cast<IInterface*>(const_cast<std::remove_cv_t<std::remove_pointer_t<U>>*>(V));
  } else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<TObject, std::remove_pointer_t<U>>) {
    A.P = static_cast<TObject*>(V);
  } else if constexpr (IsVector<U>::value) {
    std::vector<Variant> items;
    for (const auto& e : V) {
      TZELNativeArg t;
      StoreArg(t, e);
      items.push_back(t.V.VType != varEmpty ? t.V : (!t.S.empty() ? Variant(t.S) : Variant(t.I)));
    }
    A.V = VarArrayOf(items.data(), Integer(items.size()));
  } else if constexpr (std::is_pointer_v<U>) {
    A.P = const_cast<void*>(static_cast<const void*>(V));
  } else if constexpr (std::is_same_v<U, TPoint> || std::is_same_v<U, TRect>) {
    A.Bytes.resize(sizeof(U));
    std::memcpy(A.Bytes.data(), &V, sizeof(U));
    std::vector<Variant> e;
    if constexpr (std::is_same_v<U, TPoint>) e = {Variant(V.X), Variant(V.Y)};
    else e = {Variant(V.Left), Variant(V.Top), Variant(V.Right), Variant(V.Bottom)};
    A.V = VarArrayOf(e.data(), Integer(e.size()));
  } else {
    static_assert(std::is_trivially_copyable_v<U>, "no conversion for this result type");
    A.Bytes.resize(sizeof(U));
    std::memcpy(A.Bytes.data(), &V, sizeof(U));
  }
}

// A var parameter is a non-const lvalue reference.
template <class T>
inline constexpr bool IsVarParam = std::is_lvalue_reference_v<T> && !std::is_const_v<std::remove_reference_t<T>>;

template <class R, class... A, class F, size_t... K>
void CallWith(F&& Call, TZELNativeArg* Args, TZELNativeArg& Result, std::index_sequence<K...>) {
  std::tuple<Bare<A>...> locals{ArgAs<A>(Args[K])...};
  if constexpr (std::is_void_v<R>) {
    Call(std::get<K>(locals)...);
  } else {
    StoreArg(Result, Call(std::get<K>(locals)...));
  }
  (void(IsVarParam<A> ? (StoreArg(Args[K], std::get<K>(locals)), 0) : 0), ...);
}

template <class R, class... A>
class TRoutineInvoker : public TZELInvoker {
 public:
  explicit TRoutineInvoker(R (*F)(A...)) : FF(F) {}
  Integer Arity() const override { return Integer(sizeof...(A)); }
  void Invoke(TObject*, TZELNativeArg* Args, Integer, TZELNativeArg& Result) override {
    CallWith<R, A...>([this](auto&&... a) -> R { return FF(a...); }, Args, Result, std::index_sequence_for<A...>{});
  }

 private:
  R (*FF)(A...);
};

[[noreturn]] void RaiseNoInstance();

template <class C, class M, class R, class... A>
class TMethodInvoker : public TZELInvoker {
 public:
  explicit TMethodInvoker(M F) : FF(F) {}
  Integer Arity() const override { return Integer(sizeof...(A)); }
  void Invoke(TObject* Instance, TZELNativeArg* Args, Integer, TZELNativeArg& Result) override {
    C* self = dynamic_cast<C*>(Instance);
    if (!self) RaiseNoInstance();
    CallWith<R, A...>([this, self](auto&&... a) -> R { return (self->*FF)(a...); }, Args, Result,
                      std::index_sequence_for<A...>{});
  }
  void InvokeOn(IInterface* Intf, TZELNativeArg* Args, Integer Count, TZELNativeArg& Result) override {
    if constexpr (std::is_base_of_v<IInterface, C>) {
      C* self = Intf ? dynamic_cast<C*>(Intf) : nullptr;
      if (!self) RaiseNoInstance();
      CallWith<R, A...>([this, self](auto&&... a) -> R { return (self->*FF)(a...); }, Args, Result,
                        std::index_sequence_for<A...>{});
    } else {
      TZELInvoker::InvokeOn(Intf, Args, Count, Result);
    }
  }

 private:
  M FF;
};

}  // namespace zel_native_detail

// A routine or a wrapper (which finds its object through CurrentSelf).
template <class R, class... A>
std::shared_ptr<TZELInvoker> HostRoutine(R (*F)(A...)) {
  return std::make_shared<zel_native_detail::TRoutineInvoker<R, A...>>(F);
}
// A member function of a host class, called on the instance the script names.
template <class C, class R, class... A>
std::shared_ptr<TZELInvoker> HostMethod(R (C::*F)(A...)) {
  return std::make_shared<zel_native_detail::TMethodInvoker<C, R (C::*)(A...), R, A...>>(F);
}
template <class C, class R, class... A>
std::shared_ptr<TZELInvoker> HostMethod(R (C::*F)(A...) const) {
  return std::make_shared<zel_native_detail::TMethodInvoker<C, R (C::*)(A...) const, R, A...>>(F);
}

// ---- conversions -------------------------------------------------------------------

// A Variant converted for a parameter of engine type TypeId. Integer types take
// doubles rounded, Cardinal takes its full range, an untyped parameter takes the
// argument's own type for this call only.
void VariantToNativeArg(TZelScripter* Scripter, const Variant& Source, Integer TypeId, const String& TypeName,
                        TZELNativeArg& Dest);
// The script value of a native argument or result of engine type A.TypeId.
void NativeArgToVariant(TZelScripter* Scripter, const TZELNativeArg& A, Variant& Dest);

// Native memory of engine type TypeId <-> Variant. Memory is this machine's: a
// STRING or WIDESTRING location holds a String, CLASS and POINTER locations a
// pointer, SHORTSTRING a length byte and ANSI characters, REAL48 six bytes.
void NativeToVariant(TZelScripter* Scripter, const void* Address, Integer TypeId, Variant& Dest,
                     const String& TypeName = String());
void VariantToNative(TZelScripter* Scripter, void* Address, const Variant& Source, Integer TypeId);
// The size of a native location of TypeId on this machine (0: none).
Integer NativeSize(Integer TypeId);
// A 0-based one-dimensional variant array of Count elements of ElementType.
void NativeArrayToVariantArray(TZelScripter* Scripter, const void* Data, Integer Count, Integer ElementType,
                               Variant& Dest);

// 6-byte reals.
Double Real48ToDouble(const Byte* R);
void DoubleToReal48(Double D, Byte* R);

// Sets of up to 32 members as 32-bit masks; the script value is a variant array
// of the member ordinals. Members beyond the set's range are refused.
Integer SetMaskOf(const Variant& V, const String& SetTypeName);
Variant SetValueOf(Integer Mask);

// ---- shared libraries --------------------------------------------------------------

struct TZelDllRec {
  String Name;
  void* Handle = nullptr;
};

// Libraries by the name a script gives, each loaded once. A bare name is looked
// up the system's way (never in the current directory first); a name with a
// path is loaded from exactly there.
class TZelDllList : public TObject {
  ZEL_DECLARE_CLASS(TZelDllList, TObject)
  ~TZelDllList() override;
  TZelDllRec* Find(const String& Name) const;
  // nil when the library cannot be loaded.
  TZelDllRec* Load(const String& Name);
  Integer Count() const { return Integer(FItems.size()); }
  TZelDllRec* Get(Integer I) const { return FItems[size_t(I)].get(); }

 private:
  std::vector<std::unique_ptr<TZelDllRec>> FItems;
};
TZelDllList* DllList();
void FreeDllList();
// The list is made on first use; the unit's finalisation unloads every library.
inline constexpr TUnitInfo ScriptNativeUnit = {"ScriptNative", nullptr, &FreeDllList};

// The address of ProcName in DllName; Loader (may be empty) is asked first.
// Raises "Cannot load dll %s " or "Function %s not found in dll %s".
using TZELDllLoader = std::function<void(const String& DllName, const String& ProcName, void*& Address)>;
void* FindDllRoutine(const String& DllName, const String& ProcName, const TZELDllLoader& Loader = {});

// Fills Def for the script routine SubId declared external: address, parameter
// types from the symbol table, calling convention. Returns true.
bool BindToDll(TZELMethodDefinition& Def, TZelScripter& Scripter, Integer SubId, const TZELDllLoader& Loader = {});

// Calls a C routine at Address with Args converted to Def's declared types (Def's
// per-parameter arrays; by-reference arguments are passed as pointers to their
// slots and read back). Under safecall a negative status raises.
void CallNativeRoutine(const TZELMethodDefinition& Def, void* Address, TZELNativeArg* Args, Integer Count,
                       TZELNativeArg& Result);

// ---- the entry for callers -----------------------------------------------------------

// Calls a registered host method, host routine or library routine by its
// definition. Args[0 .. ArgCount-1] are the argument Variants; missing trailing
// arguments take the declared defaults. Var arguments are written back into
// their Variants; the result goes to Result. Instance is the object a method
// runs on (nil for routines). Count errors raise "Not enough parameters" and
// "Too many parameters".
// Intf, when given, is the interface an interface method runs on.
void InvokeHostDefinition(TZelScripter* Scripter, TZELMethodDefinition& Def, TObject* Instance, Variant* const* Args,
                          Integer ArgCount, Variant& Result, IInterface* Intf = nullptr);

// ---- host interfaces ---------------------------------------------------------------

// An interface type declared with the platform's DeclareInterfaceType<I>: its
// definition (a class of kind 4 under the type's name, with the type's id and
// parent) and the test QueryInterface asks for its id. Returns the definition's
// index.
Integer RegisterInterfaceDefinition(PTypeInfo TypeInfo, Integer UserData);
template <class I>
Integer RegisterInterfaceType(PTypeInfo TypeInfo, Integer UserData = 0) {
  static_assert(std::is_base_of_v<IInterface, I>, "an interface type derives from IInterface");
  const Integer index = RegisterInterfaceDefinition(TypeInfo, UserData);
  RegisterInterfaceTest(GetTypeData(TypeInfo)->Guid,
                        [](IInterface* P) { return P && dynamic_cast<I*>(P) != nullptr; });
  return index;
}
// A method of a registered interface type, from its header, bound to a member
// function of the interface (HostMethod(&IFoo::Bar)). Its slot is counted after
// the methods of the interface's ancestors (the three of IUnknown are 1 to 3).
// Raises "Interface "%s" not imported" for a type that is not registered.
TZELMethodDefinition* RegisterInterfaceMethod(PTypeInfo IntfType, const String& Header,
                                              std::shared_ptr<TZELInvoker> Entry, Integer UserData = 0);
// The root interface "IUnknown" with QueryInterface, _AddRef and _Release, and
// the routine IntfRefCount (standard namespace).
void RegisterStdInterfaces();
