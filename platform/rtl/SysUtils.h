// The platform's SysUtils unit: exceptions, string helpers, conversions, Format,
// dates, files and paths.
#pragma once

#include <exception>
#include <string>

#include "platform/rtl/System.h"

// The root of the platform's exceptions. Message is the user-visible text.
class Exception : public TObject, public std::exception {
  ZEL_DECLARE_CLASS(Exception, TObject)
  Exception() = default;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  explicit Exception(const String& Msg) : Message(Msg) {}
  String Message;
  int HelpContext = 0;
  const char* what() const noexcept override;

 private:
  mutable std::string FWhat;
};

#define ZEL_DECLARE_EXCEPTION(Name, Parent)                 \
  class Name : public Parent {                              \
    ZEL_DECLARE_CLASS(Name, Parent)                         \
    Name() = default;                                       \
    explicit Name(const String& Msg) : Parent(Msg) {}       \
  };

ZEL_DECLARE_EXCEPTION(EAbort, Exception)            // silent: not shown by HandleException
ZEL_DECLARE_EXCEPTION(EConvertError, Exception)
ZEL_DECLARE_EXCEPTION(EInvalidCast, Exception)
ZEL_DECLARE_EXCEPTION(EInvalidOperation, Exception)
ZEL_DECLARE_EXCEPTION(EInvalidPointer, Exception)
ZEL_DECLARE_EXCEPTION(EOutOfMemory, Exception)
ZEL_DECLARE_EXCEPTION(EInOutError, Exception)
ZEL_DECLARE_EXCEPTION(EExternal, Exception)
ZEL_DECLARE_EXCEPTION(EIntError, EExternal)
ZEL_DECLARE_EXCEPTION(EDivByZero, EIntError)
ZEL_DECLARE_EXCEPTION(ERangeError, EIntError)
ZEL_DECLARE_EXCEPTION(EIntOverflow, EIntError)
ZEL_DECLARE_EXCEPTION(EMathError, EExternal)
ZEL_DECLARE_EXCEPTION(EInvalidOp, EMathError)
ZEL_DECLARE_EXCEPTION(EZeroDivide, EMathError)
ZEL_DECLARE_EXCEPTION(EOverflow, EMathError)
ZEL_DECLARE_EXCEPTION(EUnderflow, EMathError)
ZEL_DECLARE_EXCEPTION(EAccessViolation, EExternal)
ZEL_DECLARE_EXCEPTION(EStackOverflow, EExternal)
ZEL_DECLARE_EXCEPTION(EVariantError, Exception)
ZEL_DECLARE_EXCEPTION(EPropertyError, Exception)
ZEL_DECLARE_EXCEPTION(EPropertyConvertError, Exception)
ZEL_DECLARE_EXCEPTION(EIntfCastError, Exception)
ZEL_DECLARE_EXCEPTION(EOSError, Exception)
ZEL_DECLARE_EXCEPTION(ENotImplemented, Exception)
ZEL_DECLARE_EXCEPTION(EAssertionFailed, Exception)

// The platform's `as`: the object itself when it is a T (or nil), else EInvalidCast.
template <class T>
T* As(TObject* Obj) {
  if (!Obj) return nullptr;
  if (!Obj->InheritsFrom(T::StaticClass()))
    throw EInvalidCast(u"Invalid class typecast");
  return static_cast<T*>(Obj);
}
