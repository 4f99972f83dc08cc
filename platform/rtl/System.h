// The platform's System unit: basic types, the one string type, and TObject with
// its metaclass record.
//
// Strings are UTF-16 (String = std::u16string, Char = char16_t); offsets and lengths
// count UTF-16 units. "ANSI" text (AnsiString) holds bytes of a code page, Windows-1252
// by default; conversion between the two goes through the code-page helpers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

using Integer = std::int32_t;
using Cardinal = std::uint32_t;
using LongInt = std::int32_t;
using LongWord = std::uint32_t;
using SmallInt = std::int16_t;
using ShortInt = std::int8_t;
using Byte = std::uint8_t;
using Word = std::uint16_t;
using DWORD = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using NativeInt = std::intptr_t;
using NativeUInt = std::uintptr_t;
using Boolean = bool;
using Single = float;
using Double = double;
using Extended = long double;  // 80-bit x87 on this machine, as the platform's Extended
using Pointer = void*;
using Char = char16_t;
using WideChar = char16_t;
using AnsiChar = char;
using String = std::u16string;
using WideString = std::u16string;
using UnicodeString = std::u16string;
using AnsiString = std::string;  // bytes of a code page
using RawByteString = std::string;
using TDateTime = double;  // days since 1899-12-30, time as the fraction

// UTF-8 at the edges (files, console, X11). Invalid sequences become U+FFFD.
String Utf8ToString(std::string_view s);
std::string StringToUtf8(std::u16string_view s);
// Shorthand for literals and std::string in code that is not hot.
inline String S(const char* s) { return Utf8ToString(s ? std::string_view(s) : std::string_view()); }
inline String S(const std::string& s) { return Utf8ToString(s); }

// A method value: the platform's bound callback. Data is the receiving object; Code
// identifies the handler (a published-method entry or a generic invoker, see
// TypInfo). Equal when both fields are; empty when Code is null.
struct TMethod {
  Pointer Code = nullptr;
  Pointer Data = nullptr;
  bool operator==(const TMethod&) const = default;
  explicit operator bool() const { return Code != nullptr; }
};

struct TGUID {
  std::uint32_t D1 = 0;
  std::uint16_t D2 = 0, D3 = 0;
  std::uint8_t D4[8] = {};
  bool operator==(const TGUID&) const = default;
};

// The root of interfaces. Interfaces are abstract classes that derive from it
// virtually (`class IDesigner : public virtual IInterface`), so one object that
// implements several of them has one IInterface. Supports is dynamic_cast.
// Reference counting is used only where an object lives by its references; the
// default is no counting (-1).
class IInterface {
 public:
  virtual ~IInterface() = default;
  virtual Integer _AddRef() { return -1; }
  virtual Integer _Release() { return -1; }
};
using IUnknown = IInterface;

template <class I, class T>
I* Supports(T* Obj) {
  return Obj ? dynamic_cast<I*>(Obj) : nullptr;
}

class TObject;
struct TClassRec;
struct TTypeInfo;
using TClass = const TClassRec*;

// The metaclass record of a class: what the platform keeps in its class record.
// Records are created on first use (function-local statics), so no cross-file
// static-initialisation order is involved; registering classes by name happens in
// the units' start-up code.
struct TClassRec {
  const char16_t* Name;
  TClass Parent;          // nullptr for TObject
  const char16_t* UnitName;
  // Virtual construction: creates an instance of exactly this class. Arg is the
  // constructor argument of the class's root (the owner for components, the
  // collection for collection items, unused otherwise). nullptr for abstract classes.
  TObject* (*Factory)(void* Arg);
  // Declares the class's published members (see TypInfo); may be nullptr.
  void (*RegisterMembers)();
  // The class whose Notification this class's components run (the nearest class
  // with ZEL_DECLARE_CLASS that declares it), found at compile time; answers
  // nullptr for classes without a Notification, or with more than one overload.
  // Components use it to skip telling owned components of insertions that their
  // Notification is known to ignore.
  TClass (*NotificationClass)() = nullptr;
  // Published information built by TypInfo from RegisterMembers on first use
  // (ancestors first, under TypInfo's lock); owned there. MembersRegistered turns
  // true once it is complete, so readers that see true need no lock.
  mutable void* Published = nullptr;
  mutable std::atomic<bool> MembersRegistered{false};
  // The class's tkClass type info, made by TypInfo on first use.
  mutable std::atomic<const TTypeInfo*> TypeInfo{nullptr};
};

class TObject {
 public:
  using inherited = void;
  // The class that the nearest ZEL_DECLARE_CLASS named (each such class has its own
  // metaclass record).
  using ZelSelf = TObject;
  // Type of the argument that virtual construction passes to the constructor;
  // classes that are constructed with an argument redeclare it.
  using TCtorArg = void;

  TObject();
  virtual ~TObject();

  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  String ClassName() const;
  TClass ClassParent() const;
  bool InheritsFrom(TClass AClass) const;
  static bool ClassInheritsFrom(TClass Cls, TClass Ancestor);

  // Called after the most derived constructor has run / before the destructor runs
  // when the object is made or freed through the platform's routines.
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}

 protected:
  // Objects are not values; only classes that must be copied (exceptions, which
  // C++ copies when thrown or caught) make these public. A copy is a new live object.
  TObject(const TObject&) : TObject() {}
  TObject& operator=(const TObject&) { return *this; }
};

// Null-safe release, as the platform's Free.
inline void Free(TObject* Obj) {
  if (Obj) {
    Obj->BeforeDestruction();
    delete Obj;
  }
}
template <class T>
void FreeAndNil(T*& Obj) {
  T* p = Obj;
  Obj = nullptr;
  Free(p);
}

// Live-object registry: every TObject registers itself while it lives, so code can
// ask whether a pointer is a live object without probing memory.
bool IsLiveObject(const void* P);
// Whether P is the metaclass record of a class (registered through ZEL_CLASS).
bool IsClassRec(const void* P);

namespace zel_detail {
template <class T>
TObject* FactoryFor(void* Arg) {
  if constexpr (std::is_abstract_v<T>) {
    return nullptr;
  } else if constexpr (std::is_void_v<typename T::TCtorArg>) {
    if constexpr (std::is_default_constructible_v<T>) {
      (void)Arg;
      T* obj = new T();
      obj->AfterConstruction();
      return obj;
    } else {
      return nullptr;
    }
  } else {
    if constexpr (std::is_constructible_v<T, typename T::TCtorArg>) {
      T* obj = new T(static_cast<typename T::TCtorArg>(Arg));
      obj->AfterConstruction();
      return obj;
    } else {
      return nullptr;
    }
  }
}
template <class T>
constexpr auto MembersOf() -> void (*)() {
  if constexpr (requires { T::RegisterMembers(); }) {
    return &T::RegisterMembers;
  } else {
    return nullptr;
  }
}
void NoteClassRec(TClass Cls);
// The metaclass record of the class that declares the member M points at.
template <class M>
struct MemberOwner;
template <class C, class R, class... A>
struct MemberOwner<R (C::*)(A...)> {
  using Type = C;
};
template <class M>
TClass DeclaringClassRec() {
  using C = typename MemberOwner<M>::Type;
  static_assert(std::is_same_v<typename C::ZelSelf, C>,
                "a class that overrides Notification needs ZEL_DECLARE_CLASS, or its components are not told of "
                "insertions");
  return C::StaticClass();
}
}  // namespace zel_detail

// In the class body: ZEL_DECLARE_CLASS(TButton, TButtonControl)
// Leaves the access at public. A class that declares published members defines
// `static void RegisterMembers();`, found by ZEL_IMPLEMENT_CLASS.
#define ZEL_DECLARE_CLASS(Self, Parent)                                                          \
 public:                                                                                         \
  using inherited = Parent;                                                                      \
  using ZelSelf = Self;                                                                          \
  static TClass StaticClass();                                                                   \
  TClass ClassType() const override { return Self::StaticClass(); }                              \
  /* In the class's scope, where a protected Notification can be named. */                       \
  template <class ZelT = Self>                                                                   \
  static TClass ZelNotificationClass() {                                                         \
    if constexpr (requires { &ZelT::Notification; })                                             \
      return ::zel_detail::DeclaringClassRec<decltype(&ZelT::Notification)>();                   \
    else                                                                                         \
      return nullptr;                                                                            \
  }

// In one .cpp file: ZEL_IMPLEMENT_CLASS(TButton, u"StdCtrls")
#define ZEL_IMPLEMENT_CLASS(Self, UnitNameLiteral)                                         \
  TClass Self::StaticClass() {                                                             \
    static const TClassRec rec = {u"" #Self, Self::inherited::StaticClass(), UnitNameLiteral, \
                                  &::zel_detail::FactoryFor<Self>,                         \
                                  ::zel_detail::MembersOf<Self>(),                         \
                                  &Self::template ZelNotificationClass<Self>};             \
    static const bool noted = (::zel_detail::NoteClassRec(&rec), true);                    \
    (void)noted;                                                                           \
    return &rec;                                                                           \
  }

// Creates an instance of Cls through its factory (nullptr when abstract).
TObject* CreateInstance(TClass Cls, void* Arg = nullptr);

template <class T>
bool Is(const TObject* Obj) {
  return Obj && Obj->InheritsFrom(T::StaticClass());
}
