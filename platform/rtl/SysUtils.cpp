#include "platform/rtl/SysUtils.h"

ZEL_IMPLEMENT_CLASS(Exception, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EAbort, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EConvertError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EInvalidCast, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EInvalidOperation, u"Controls")
ZEL_IMPLEMENT_CLASS(EInvalidPointer, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EOutOfMemory, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EInOutError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EExternal, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EIntError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EDivByZero, u"SysUtils")
ZEL_IMPLEMENT_CLASS(ERangeError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EIntOverflow, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EMathError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EInvalidOp, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EZeroDivide, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EOverflow, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EUnderflow, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EAccessViolation, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EStackOverflow, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EVariantError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EPropertyError, u"TypInfo")
ZEL_IMPLEMENT_CLASS(EPropertyConvertError, u"TypInfo")
ZEL_IMPLEMENT_CLASS(EIntfCastError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EOSError, u"SysUtils")
ZEL_IMPLEMENT_CLASS(ENotImplemented, u"SysUtils")
ZEL_IMPLEMENT_CLASS(EAssertionFailed, u"SysUtils")

const char* Exception::what() const noexcept {
  try {
    FWhat = StringToUtf8(Message);
  } catch (...) {
    return "exception";
  }
  return FWhat.c_str();
}
