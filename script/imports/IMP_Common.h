// What the host import units share: constructors as typed host routines, and
// wrapper accessors that read or write one property of CurrentSelf.
#pragma once

#include "script/host/ZEL_NATIVE.h"
#include "script/host/ZEL_REGISTER.h"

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

}  // namespace zel_import

// Getter and setter wrappers around a class's own accessor methods.
#define ZEL_IMPORT_GETTER(Name, Class, Type, Getter) \
  static Type Name() { return zel_import::SelfAs<Class>()->Getter(); }
#define ZEL_IMPORT_SETTER(Name, Class, Type, Setter) \
  static void Name(Type Value) { zel_import::SelfAs<Class>()->Setter(Value); }
