// What the host import units share: constructors as typed host routines, and
// wrapper accessors that read or write one property of CurrentSelf.
#pragma once

#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"
#include "platform/win/WinTypes.h"

namespace zel_import {

// "constructor Create(AOwner: TComponent); override;" of class T (or of the
// ancestor whose constructor T inherits: the object made is still a T).
template <class T>
TObject* CreateWithOwner(TComponent* AOwner) {
  if constexpr (std::is_abstract_v<T>) {
    (void)AOwner;
    RaiseScriptFailure(u"Cannot create an instance of the abstract class " + String(T::StaticClass()->Name));
  } else {
    return new T(AOwner);
  }
}
template <class T>
void RegisterCreate(TClass Class) {
  RegisterMethod(Class, u"constructor Create(AOwner: TComponent); override;", HostRoutine(&CreateWithOwner<T>));
}

// CurrentSelf as T; a wrapper called on anything else is a script error.
template <class T>
T* SelfAs() {
  T* s = dynamic_cast<T*>(CurrentSelf());
  if (!s) RaiseScriptFailure(u"Wrapper called without an object of its class");
  return s;
}

// A wrapper-backed property in the generated style: "function C_GetP:T;",
// "procedure C_PutP(const Value: T);" (none when Put is null) and
// "property P:T read C_GetP write C_PutP;". Indexed ones take "Index: Integer"
// first.
void GeneratedProperty(TClass Class, const String& Prop, const String& Type, std::shared_ptr<TZELInvoker> Get,
                       std::shared_ptr<TZELInvoker> Put, bool Indexed = false);

// A set of up to 32 members as the 32-bit mask scripts hold it.
template <class S>
Integer SetMask(const S& Set) {
  return Integer(std::uint32_t(Set.Data()[0]));
}
template <class S>
S SetOfMask(Integer Mask) {
  S r;
  r.Data()[0] = std::uint32_t(Mask);
  return r;
}

// A window message a script gives: its number, or an array of the number, WParam
// and LParam.
TMessage MessageOf(const Variant& V);

// A method taking a window message, called with the message a script gives.
template <class T, auto Method>
auto MessageMethod(Variant& Message) {
  TMessage m = MessageOf(Message);
  return (SelfAs<T>()->*Method)(m);
}

// The RTTI type of that name, when the platform declares one.
void RegisterTypeNamed(const String& Name);
// "destructor Destroy; override;".
void RegisterDestroy(TClass Class);
// A method whose C++ side reaches its object through CurrentSelf.
template <class F>
void RegisterWrapped(TClass Class, const String& Header, F* Fn) {
  RegisterMethod(Class, Header, HostRoutine(Fn), true);
}
// A class of the namespace, without members yet.
template <class T>
TClass RegisterClassIn(Integer Ns) {
  RegisterClassType(T::StaticClass(), Ns);
  return T::StaticClass();
}

// A member with no meaning on this system; the error names it.
[[noreturn]] void RaiseNotHere(const String& Name, const String& Why);

// An object a POINTER argument stands for (nil for nil or a host buffer).
TObject* ObjectAt(void* P);

}  // namespace zel_import

// Wrapper accessors written in place: S is CurrentSelf as Class.
#define ZEL_GET(Class, Type, Expr) \
  HostRoutine(+[]() -> Type {      \
    Class* S = zel_import::SelfAs<Class>(); \
    return Expr;                   \
  })
#define ZEL_PUT(Class, Type, Stmt)    \
  HostRoutine(+[](Type Value) {       \
    Class* S = zel_import::SelfAs<Class>(); \
    Stmt;                             \
  })
#define ZEL_GET_AT(Class, Type, Expr)          \
  HostRoutine(+[](Integer Index) -> Type {     \
    Class* S = zel_import::SelfAs<Class>();    \
    return Expr;                               \
  })
#define ZEL_PUT_AT(Class, Type, Stmt)                \
  HostRoutine(+[](Integer Index, Type Value) {       \
    Class* S = zel_import::SelfAs<Class>();          \
    Stmt;                                            \
  })

// Getter and setter wrappers around a class's own accessor methods.
#define ZEL_IMPORT_GETTER(Name, Class, Type, Getter) \
  static Type Name() { return zel_import::SelfAs<Class>()->Getter(); }
#define ZEL_IMPORT_SETTER(Name, Class, Type, Setter) \
  static void Name(Type Value) { zel_import::SelfAs<Class>()->Setter(Value); }
