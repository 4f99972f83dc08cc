// Typed events: a method value (TMethod) called like a function.
//
// Every call goes one way: the arguments are packed into an array of TEventArg
// (typed references, so var parameters are written back) and handed to the
// handler's invoker (TMethodCode::Invoke, see TypInfo.h). A C++ handler's invoker is
// generated from its member-function type (Bind, Published<T>().Method); the script
// engine's event handler implements Invoke generically from the event's method
// type, reading and writing the arguments through GetOrdArg/SetOrdArg and friends.
//
// An event type is declared once with its Pascal text and its C++ signature:
//   ZEL_EVENT_TYPE(TKeyPressEvent, u"procedure(Sender: TObject; var Key: Char) of object",
//                  void(TObject* Sender, Char& Key))
// The Pascal text is the event's method type info (named after the event type);
// an event field's type info is that. Parameters declared var are C++ references,
// const ones const references or values, the others values. Each parameter's type
// in the text must have the C++ parameter's storage (checked on first use).
//
// Usage: `TNotifyEvent FOnClick; ... if (FOnClick) FOnClick(this);`
// `Button1->OnClick = Bind(Form1, &TForm1::Button1Click);`
// Calling an empty event does nothing (a function event then answers R{}).
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "platform/rtl/TypInfo.h"

namespace zel_detail {
// Resolves the type info of each parameter of an event's method type and checks
// it against the C++ parameter (kind and size); raises EInvalidOperation when the
// declaration does not fit the C++ signature. CppTypes/CppSizes describe the C++
// parameters (the result last, when HasResult); CppByRef tells the var ones.
void ResolveEventTypes(PTypeInfo MethodType, const PTypeInfo* CppTypes, const std::size_t* CppSizes,
                       const bool* CppByRef, std::size_t Count, bool HasResult, PTypeInfo* Out);

template <class A>
void PackEventArg(TEventArg& Arg, TObject*& Slot, PTypeInfo Type, A& Value) {
  using D = std::remove_cvref_t<A>;
  Arg.Type = Type;
  Arg.Kind = Type ? Type->Kind : tkUnknown;
  if constexpr (IsObjectPointer<D> && !IsVarParam<A>) {
    Slot = const_cast<TObject*>(static_cast<const TObject*>(Value));
    Arg.Ptr = &Slot;
  } else {
    (void)Slot;
    Arg.Ptr = const_cast<void*>(static_cast<const void*>(&Value));
  }
}
}  // namespace zel_detail

template <class Self, class Sig>
class TTypedEvent;

template <class Self, class R, class... A>
class TTypedEvent<Self, R(A...)> : public TEventBase {
 public:
  using TSignature = R(A...);
  static constexpr std::size_t ArgCount = sizeof...(A);

  TTypedEvent() = default;
  TTypedEvent(std::nullptr_t) {}
  TTypedEvent(const TMethod& M) { FMethod = M; }
  TTypedEvent& operator=(const TMethod& M) {
    FMethod = M;
    return *this;
  }
  TTypedEvent& operator=(std::nullptr_t) {
    FMethod = TMethod();
    return *this;
  }
  bool operator==(const TTypedEvent& O) const { return FMethod == O.FMethod; }
  operator TMethod() const { return FMethod; }

  // The event type's method type info, declared from Self::Declaration.
  static PTypeInfo TypeInfo() {
    static const PTypeInfo info = DeclareMethodType(Self::TypeName, Self::Declaration);
    return info;
  }

  R operator()(A... Args) const {
    if (!FMethod.Code) {
      if constexpr (std::is_void_v<R>)
        return;
      else
        return R{};
    }
    const auto& types = ArgTypes();
    TEventArg packed[ArgCount + 1];
    TObject* slots[ArgCount + 1];
    std::size_t i = 0;
    ((zel_detail::PackEventArg<A>(packed[i], slots[i], types[i], Args), ++i), ...);
    if constexpr (std::is_void_v<R>) {
      InvokeMethod(FMethod, packed, int(ArgCount), nullptr);
    } else {
      R result{};
      TObject* slot = nullptr;
      TEventArg res;
      zel_detail::PackEventArg<R>(res, slot, types[ArgCount], result);
      if constexpr (zel_detail::IsObjectPointer<R>) {
        InvokeMethod(FMethod, packed, int(ArgCount), &res);
        return static_cast<R>(slot);
      } else {
        InvokeMethod(FMethod, packed, int(ArgCount), &res);
        return result;
      }
    }
  }

 private:
  // Parameter types (and the result type last), resolved once per event type.
  static const std::array<PTypeInfo, ArgCount + 1>& ArgTypes() {
    static const std::array<PTypeInfo, ArgCount + 1> types = [] {
      std::array<PTypeInfo, ArgCount + 1> cpp{TypeInfoOf<std::remove_cvref_t<A>>()..., ResultCppType()};
      std::array<std::size_t, ArgCount + 1> sizes{sizeof(std::remove_cvref_t<A>)..., ResultSize()};
      std::array<bool, ArgCount + 1> byRef{zel_detail::IsVarParam<A>..., false};
      std::array<PTypeInfo, ArgCount + 1> out{};
      zel_detail::ResolveEventTypes(TypeInfo(), cpp.data(), sizes.data(), byRef.data(), ArgCount,
                                    !std::is_void_v<R>, out.data());
      return out;
    }();
    return types;
  }
  static PTypeInfo ResultCppType() {
    if constexpr (std::is_void_v<R>)
      return nullptr;
    else
      return TypeInfoOf<R>();
  }
  static constexpr std::size_t ResultSize() {
    if constexpr (std::is_void_v<R>)
      return 0;
    else
      return sizeof(R);
  }
};

#define ZEL_EVENT_TYPE(Name, DeclarationText, ...)                  \
  struct Name : TTypedEvent<Name, __VA_ARGS__> {                    \
    using TTypedEvent<Name, __VA_ARGS__>::TTypedEvent;              \
    using TTypedEvent<Name, __VA_ARGS__>::operator=;                \
    static constexpr const char16_t* TypeName = u"" #Name;          \
    static constexpr const char16_t* Declaration = DeclarationText; \
  };

// The platform's basic event types.
ZEL_EVENT_TYPE(TNotifyEvent, u"procedure(Sender: TObject) of object", void(TObject* Sender))
ZEL_EVENT_TYPE(TGetStrProc, u"procedure(const S: string) of object", void(const String& S))

// Declares the basic event types' method types by name (unit start-up).
void Events_Initialize();
